// Start-up of the regular-expression layer.
#include "regex/Startup.hpp"

#include "regex/Regex.hpp"

namespace qzrt {

void startRegex() { regexModuleInit(); }

}  // namespace qzrt
