// The request for one compiler/verifier job: its kind, whether it covers the
// whole project or the files selected in the project tree, and whether every
// file is processed whatever its state.  A plain value record: the main frame
// holds its current request by value and the task list keeps a copy.
#pragma once

#include "cpp/Btree_2"
#include "cpp/EnumDecls.hpp"
#include "cpp/TypeInfo.hpp"

namespace qzrt {

struct InvocationInfo {
    // Kind None, whole project; assigned from one of the constructors below
    // before it is read.
    InvocationInfo() = default;
    // The whole project, the kind and the force flag.
    InvocationInfo(OptionType::_eEnum jobKind, bool forceAll) : kind(jobKind), force(forceAll) {}
    // The whole project and the kind (verification, cross-reference).
    explicit InvocationInfo(OptionType::_eEnum jobKind) : kind(jobKind) {}

    // Adds one selected source file: the first one turns a whole-project
    // request into one for the selected files only.
    void addFile(const _eSeq<wchar_t>& path);

    // "Performing verification...", "Performing cross-reference...", or for
    // builds and checks "Performing update build of entire project...",
    // "Performing re-build-check of selected files..." and the like.  A kind
    // other than Build, Prover, Xref or Check raises _xNoChoice.
    _eSeq<wchar_t> progressText() const;
    // "All files!", or the selected names in set order joined with ",".
    _eSeq<wchar_t> fileListText() const;
    // Same scope and kind; the selected files only when not the whole
    // project; the force flag only for Build and Check.
    bool equals(const InvocationInfo& other) const;

    // Class 0 of the job-request module.
    static _eTypeInfoHndl staticTypeInfo();

    // The job covers every file of the project (selectedFiles is not read).
    bool allFiles = true;
    _eSet<_eSeq<wchar_t>> selectedFiles;
    // Build, Prover (verification), Xref (cross-reference) or Check.
    OptionType::_eEnum kind = OptionType::None;
    // Every file whatever its state (re-build all, check); read for Build
    // and Check only.
    bool force = false;
};

// What the main frame keeps as its current job request: a request or none.
struct OptionalInvocationInfo {
    OptionalInvocationInfo() = default;
    explicit OptionalInvocationInfo(const InvocationInfo& held) : info(held), present(true) {}

    InvocationInfo info;
    bool present = false;
};

// The record of the job-request module: 0 "InvocationInfo".
_eModuleRecord* jobRequestModuleRecord() noexcept;

}  // namespace qzrt
