// The node classes of file maps, option sets and run-time-check values,
// compiled once here (see model/ModelInstances.hpp).
#include "model/ProjectFileSet.hpp"
#include "model/SettingsTrackers.hpp"

namespace qzrt {

QZ_MODEL_OTHER_NODE_INSTANCES()

}  // namespace qzrt
