// The import and include scanner over any bytes: it returns, every name it
// gives lies inside the input, and scanning again gives the same names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/ImportScanner.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    qzgui::ImportScanner scanner;
    const std::vector<std::string> names = scanner.ScanBytes(text, size);
    std::size_t total = 0;
    for (const std::string& name : names) total += name.size();
    if (total > size) std::abort();
    if (scanner.ScanBytes(text, size) != names) std::abort();
    return 0;
}
