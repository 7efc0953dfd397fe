// The debug text of a project.
#include "model/ProjectData.hpp"
#include "os/OsLib.hpp"

namespace qzrt {

namespace {

_eSeq<wchar_t> lit(const wchar_t* text) { return _eSeq<wchar_t>::fromCString(text); }

}  // namespace

// Builds the text section by section in a fixed order, appending to one sequence that is returned
// at the end. Options appear in the order the map holds them, one line apiece, made of the enum
// member's text and the text of the item itself. No newline is added after the closing time line.
_eSeq<wchar_t> ProjectData::toString() const {
    _eSeq<wchar_t> text = lit(L"*** Global options ***\n");
    const int n = globalOptions.size();
    for (int i = 0; i < n; ++i) {
        const OptionMap::Pair p = globalOptions.pairAt(i);
        text.appendSeq(lit(L"\tOption '"));
        text.appendSeq(_eEnumMemberText(_eEnumId::OptionId, static_cast<int>(p.first)));
        text.appendSeq(lit(L"' "));
        text.appendSeq(p.second->toString());
        text.append(L'\n');
    }
    text.appendSeq(lit(L"*** Files ***\n"));
    // projectFiles may be null; the section then holds just its heading and the newline appended
    // below.
    if (projectFiles) text.appendSeq(projectFiles->toString());
    text.append(L'\n');
    text.appendSeq(lit(L"*** Configuration summary ***\n"));
    text.appendSeq(lit(L"activeConfig: "));
    text.appendSeq(_eIntToString(activeConfig));
    text.append(L'\n');
    text.appendSeq(lit(L"registeredConfigs: "));
    text.appendSeq(registeredConfigs.join(lit(L", ")));
    text.append(L'\n');
    text.appendSeq(lit(L"*** Other data ***\n"));
    text.appendSeq(lit(L"revision: "));
    text.appendSeq(_eIntToString(revision));
    text.append(L'\n');
    text.appendSeq(lit(bRequireNorm ? L"bRequireNorm: true\n" : L"bRequireNorm: false\n"));
    text.appendSeq(lit(bProjectChanged ? L"bProjectChanged: true\n" : L"bProjectChanged: false\n"));
    text.appendSeq(lit(L"lastSettingsChangeTime: "));
    // The time is optional, so the handle is tested before it is dereferenced.
    if (lastSettingsChangeTime)
        text.appendSeq(StringUtils::formatDateTime(*lastSettingsChangeTime));
    else
        text.appendSeq(lit(L"(not stored)"));
    return text;
}

}  // namespace qzrt
