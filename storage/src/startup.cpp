/*
 * Exposes the wrapper storage binding as a single start-up call.
 */
#include "storage/Startup.hpp"

#include "storage/Storage.hpp"

namespace qzrt {

void startStorage() { _eBindWrapperStorage(); }

}  // namespace qzrt
