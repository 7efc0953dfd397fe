// Tool output lines of any content (each byte one character, so every value
// up to 255 occurs): each of the four location kinds is looked for; a found
// file is a substring of the line, numbers are not negative, the report
// reference has line and column 0, and a line that names a declaration, a
// class context or a report also has a location of its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cpp/Startup.hpp"
#include "model/JobMessages.hpp"
#include "model/Startup.hpp"
#include "os/Startup.hpp"
#include "regex/Startup.hpp"
#include "storage/Startup.hpp"

using namespace qzrt;

namespace {

std::wstring flat(const _eSeq<wchar_t>& s) {
    std::wstring out;
    for (int i = 0; i < s.size(); ++i) out += s.at(i);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = (startRuntime(), startOsLib(), startStorage(), startRegex(), startModel(), true);
    (void)started;
    std::wstring line;
    for (std::size_t i = 0; i < size; ++i) line.push_back(static_cast<wchar_t>(data[i]));
    CompilerErrorInfo info(_eSeq<wchar_t>::fromLiteral(static_cast<int>(line.size()), line.data()));
    bool any = false;
    for (int k = 0; k < CompilerErrorInfo::kindCount; ++k) {
        const auto kind = static_cast<CompilerErrorInfoType::_eEnum>(k);
        const bool found = info.parseErrorLine(kind);
        if (found != info.hasLocation(kind)) std::abort();
        if (!found) {
            if (info.locationFile(kind).size() != 0) std::abort();
            continue;
        }
        if (k > 0) any = true;
        const CompilerErrorLocation loc = info.getLocationByType(kind);
        if (loc.line < 0 || loc.column < 0) std::abort();
        if (kind == CompilerErrorInfoType::unprovenFileLoc && (loc.line != 0 || loc.column != 0)) std::abort();
        if (line.find(flat(loc.file)) == std::wstring::npos) std::abort();
    }
    if (any && !info.hasLocation(CompilerErrorInfoType::errorLoc)) std::abort();
    return 0;
}
