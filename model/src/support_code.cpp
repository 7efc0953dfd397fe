/*
 * Small helpers that turn file status, enumeration indexes and message texts into values for the
 * rest of the program. The two status functions read the same attribute set, and a null status
 * means the file could not be examined. The functions are independent of each other and need no
 * order of calls.
 */
#include "model/SupportCode.hpp"

#include "cpp/Wrappers"
#include "os/OsLib.hpp"
#include "regex/Regex.hpp"

namespace qzrt {

namespace {

bool hasAttribute(const FileStats& stats, FileAttribute::_eEnum attribute) {
    // find gives a range; an empty one, with both ends equal, means the attribute is absent.
    const auto r = stats.attributes.find(attribute);
    return r.first != r.second;
}

}  // namespace

StatResult::_eEnum statResultOf(const FileStats* stats) {
    if (stats == nullptr) return StatResult::Error;
    return hasAttribute(*stats, FileAttribute::directory) ? StatResult::Directory : StatResult::File;
}

WritableResult::_eEnum writableResultOf(const FileStats* stats) {
    if (stats == nullptr) return WritableResult::Error;
    // Tested before the write attribute, because a directory may be writable too.
    if (hasAttribute(*stats, FileAttribute::directory)) return WritableResult::NotAFile;
    return hasAttribute(*stats, FileAttribute::write) ? WritableResult::WritableFile : WritableResult::NonWritableFile;
}

_eHndl<_eAny> makeEnumWrapper(std::int32_t index) {
    switch (index) {
        case 2:
            return _eHndl<_eAny>(new StatResult::_eWrapper());
        case 3:
            return _eHndl<_eAny>(new WritableResult::_eWrapper());
        case 4:
            return _eHndl<_eAny>(new CompilerErrorInfoType::_eWrapper());
        default:
            // Every index other than 2, 3 and 4 ends here, negative ones included.
            return _eHndl<_eAny>(new DialogButtonChoice::_eWrapper());
    }
}

// Returns the first braced group of a matching text and any other text unchanged:
// "WX_DDE#a.tex#1#2#b,c" gives "a.tex".
_eSeq<wchar_t> ddeMessageToUrl(const _eSeq<wchar_t>& text) {
    static const _eHndl<RegularExpression> pattern =
        compileRegex(_eSeq<wchar_t>::fromCString(L"^WX_DDE#{[^#]+}#[^#]*#[^#]*#{[^,]+},.*$"));
    const _eHndl<_eAny> result = pattern->matchCaptures(text);
    if (!result) return text;
    const auto& captures = static_cast<const _eStorableWrapper<_eSeq<_eSeq<wchar_t>>>*>(result.get())->value;
    return captures.size() > 0 ? captures.at(0) : text;
}

}  // namespace qzrt
