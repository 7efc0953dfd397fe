// The node classes of the model's collections are compiled once, in the
// model library; other translation units use them.
#pragma once

#include "cpp/Btree_2"

namespace qzrt {

class OptionItemData;
class OptionItem;

// Option values and option maps (model_instances.cpp).
#define QZ_MODEL_OPTION_NODE_INSTANCES(prefix)                                                  \
    QZRT_NODE_INSTANCES(prefix, _ePair<int QZRT_COMMA _eHndl<OptionItemData>>)                  \
    QZRT_NODE_INSTANCES(prefix, _ePair<OptionId::_eEnum QZRT_COMMA _eHndl<OptionItem>>)         \
    QZRT_NODE_INSTANCES(prefix, _eHndl<_eAnyBase>)
// File maps, option sets and run-time-check values (model_instances2.cpp).
#define QZ_MODEL_OTHER_NODE_INSTANCES(prefix)                                                   \
    QZRT_NODE_INSTANCES(prefix,                                                                 \
                        _ePair<_eSeq<wchar_t> QZRT_COMMA _eMap<OptionId::_eEnum QZRT_COMMA _eHndl<OptionItem>>>) \
    QZRT_NODE_INSTANCES(prefix, _ePair<OptionId::_eEnum QZRT_COMMA _eHndl<_eAnyBase>>)          \
    QZRT_NODE_INSTANCES(prefix, OptionId::_eEnum)

QZ_MODEL_OPTION_NODE_INSTANCES(extern)
QZ_MODEL_OTHER_NODE_INSTANCES(extern)

}  // namespace qzrt
