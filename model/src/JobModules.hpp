// Registration of the build-job modules of the model layer (the job request
// and the SupportCode module); called by startModel.
#pragma once

namespace qzrt {

void startJobModules();

}  // namespace qzrt
