// Start-up of the runtime library.
//
// Every layer has a start-up function of its own, declared in the Startup.hpp
// of its include prefix, that registers the layer's modules and installs the
// hooks and factories the layer provides to those below it:
//
//     qzrt::startRuntime()   cpp/Startup.hpp
//     qzrt::startOsLib()     os/Startup.hpp
//     qzrt::startStorage()   storage/Startup.hpp
//     start<Layer>()         <prefix>/Startup.hpp of each layer above
//
// The program's entry and every test main call them in layer order, lowest
// first, before anything else runs; nothing relies on static initialisers
// surviving the linker.  Each function may be called again and then changes
// nothing.  A layer's start-up may assume that those of the layers below it
// have run; it never calls them itself.
//
// Next to it, each Startup.hpp has an inline startLayersThrough<Layer>() that
// starts the layers the layer builds on (those it links), lowest first, and
// then the layer itself: it calls the one of the layer below and then
// start<Layer>().  A main calls the one of the top layer it needs.
#pragma once

namespace qzrt {

// Registers the runtime's own modules and installs the basic-type wrappers'
// object factory.
void startRuntime();

inline void startLayersThroughRuntime() {
    startRuntime();
}

}  // namespace qzrt
