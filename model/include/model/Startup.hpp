// Start-up of the project-model layer: registers its modules (the result
// codes and the option values) with the runtime.  Called once, after the
// lower layers' start-up, by the program entry and the test mains; further
// calls do nothing.
#pragma once

namespace qzrt {

void startModelLayer();

}  // namespace qzrt
