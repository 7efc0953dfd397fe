// Start-up of the XML layer: registers its modules with the runtime, so that
// a storage stream finds its storable classes by name.  Called once by the
// program's entry and by test mains, after the layers below have started;
// calling it again changes nothing.
#pragma once

namespace qzrt {

void xmlStartup();

}  // namespace qzrt
