// The node classes of the XML layer's own element types, instantiated once
// here; the headers that complete the types declare them `extern template`.
#include "xml/Tables.hpp"
#include "xml/XMLError.hpp"
#include "xml/XMLNodes.hpp"

namespace qzrt {

QZRT_NODE_INSTANCES(, _eHndl<XMLError>)
QZRT_NODE_INSTANCES(, ActionTableEntry)
QZRT_NODE_INSTANCES(, ActionRow)
QZRT_NODE_INSTANCES(, ReduceTableEntry)
QZRT_NODE_INSTANCES(, _eFrom<XMLContentItem>)
QZRT_NODE_INSTANCES(, _eFrom<XMLEntityValueElement>)
QZRT_NODE_INSTANCES(, _ePair<_eSeq<wchar_t> QZRT_COMMA _eHndl<XMLAttributeValue>>)

}  // namespace qzrt
