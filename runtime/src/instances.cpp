// The node classes of the element types used most, instantiated once here.
// The headers declare them `extern template` (the first group at the end of
// Seq.hpp, the tables' in Module.hpp, the type argument lists' in
// TypeInfo.hpp), so other translation units do not compile them again; the
// second group are the runtime's own tables and lists, whose node classes take
// their type information from here.
#include "cpp/Btree_2"
#include "cpp/Module.hpp"
#include "cpp/TypeInfo.hpp"
#include "cpp/TypeMatch.hpp"

namespace qzrt {

QZRT_EACH_NODE_INSTANCE()

QZRT_NODE_INSTANCES(, _eFrom<_eTypeInfo>)
QZRT_NODE_INSTANCES(, _eFrom<_eTemplateArgActual>)
QZRT_NODE_INSTANCES(, _eHeapTableEntry)
QZRT_NODE_INSTANCES(, _eTypeTableEntry)
QZRT_NODE_INSTANCES(, _eInstantiationTableEntry)
QZRT_NODE_INSTANCES(, _eSeparatorId::_eEnum)
QZRT_NODE_INSTANCES(, _eHndl<_eUninstblTypeInfo>)
QZRT_NODE_INSTANCES(, _eHndl<_eModuleDescriptorData>)
QZRT_NODE_INSTANCES(, _eHndl<_eCandidateMDAnode>)

}  // namespace qzrt
