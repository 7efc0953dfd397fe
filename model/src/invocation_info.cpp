/*
 * Describes one requested job: its kind, whether it is forced, and whether it covers all files or
 * a selection. The texts shown for the job are derived from these fields on demand. While allFiles
 * is set the selection has no meaning, and force counts only for builds and checks; comparison
 * follows the same rules.
 */
#include "model/InvocationInfo.hpp"

#include "cpp/Except.hpp"

namespace qzrt {

namespace {

_eModuleRecord jobRequestRecord;

_eSeq<wchar_t> text(const wchar_t* literal) { return _eSeq<wchar_t>::fromCString(literal); }

bool readsForce(OptionType::_eEnum kind) { return kind == OptionType::Build || kind == OptionType::Check; }

}  // namespace

_eModuleRecord* jobRequestModuleRecord() noexcept { return &jobRequestRecord; }

// Index 0 in the job request module.
_eTypeInfoHndl InvocationInfo::staticTypeInfo() {
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(jobRequestModuleRecord(), 0); });
}

void InvocationInfo::addFile(const _eSeq<wchar_t>& path) {
    // The first file added to a job for all files turns it into a job for that file alone;
    // anything left in the selection is dropped first.
    if (allFiles) {
        selectedFiles = _eSet<_eSeq<wchar_t>>();
        allFiles = false;
    }
    selectedFiles.insert(path);
}

_eSeq<wchar_t> InvocationInfo::progressText() const {
    switch (kind) {
        case OptionType::Prover:
            return text(L"Performing verification...");
        case OptionType::Xref:
            return text(L"Performing cross-reference...");
        case OptionType::Build:
        case OptionType::Check: {
            // A forced check of chosen files gives "Performing re-build-check of selected
            // files...".
            _eSeq<wchar_t> result = text(force ? L"Performing re-build" : L"Performing update build");
            if (kind == OptionType::Check) result.appendSeq(text(L"-check"));
            result.appendSeq(text(L" of "));
            result.appendSeq(text(allFiles ? L"entire project" : L"selected files"));
            result.appendSeq(text(L"..."));
            return result;
        }
        default:
            break;
    }
    // Reached for kinds that have no progress text.
    throw _xNoChoice(L"InvocationInfo", __LINE__);
}

_eSeq<wchar_t> InvocationInfo::fileListText() const {
    if (allFiles) return text(L"All files!");
    return selectedFiles.asSeq().join(text(L","));
}

// Fields without effect are left out: two jobs for all files are equal whatever their selections
// hold, and two prover jobs whatever their force flags say.
bool InvocationInfo::equals(const InvocationInfo& other) const {
    if (allFiles != other.allFiles || kind != other.kind) return false;
    if (!allFiles && !(selectedFiles == other.selectedFiles)) return false;
    return !readsForce(kind) || force == other.force;
}

}  // namespace qzrt
