// The node classes of the importer's own element types, instantiated once
// here; XMLElements.hpp declares them `extern template`.
#include "umlimport/XMLElements.hpp"

namespace qzrt {

QZRT_NODE_INSTANCES(, _eFrom<qzuml::XMLElement>)
QZRT_NODE_INSTANCES(, qzuml::ClassEntry)
QZRT_NODE_INSTANCES(, _eHndl<qzuml::FCAssociationElement>)
QZRT_NODE_INSTANCES(, _eHndl<qzuml::FCGeneralizationElement>)

}  // namespace qzrt
