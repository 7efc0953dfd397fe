// The node classes of option values and option maps, compiled once here (the
// headers declare them extern, see model/ModelInstances.hpp).
#include "model/OptionItem.hpp"

namespace qzrt {

QZ_MODEL_OPTION_NODE_INSTANCES()

}  // namespace qzrt
