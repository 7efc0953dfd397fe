// The request for one job, and an optional one: what the main frame keeps as
// its current job request.
#pragma once

#include <cstdint>

#include "cpp/Btree_2"

namespace qzrt {

struct InvocationInfo {
    // 1 when the job covers all files of the project; cleared when the first
    // file is added.
    std::uint8_t wholeProject = 1;
    // The selected source files (empty for a whole-project job).
    _eSeq<_eSeq<wchar_t>> files;
    // The job kind: 1 build, 2 verify, 3 cross-reference, 5 check.
    std::int32_t kind = 0;
    // Build everything instead of only what changed (for build jobs).
    std::uint8_t rebuild = 0;
};

struct OptionalInvocationInfo {
    // Nothing held.
    OptionalInvocationInfo() = default;
    // A held copy of `info` (the file list is shared).
    explicit OptionalInvocationInfo(const InvocationInfo& info)
        : wholeProject(info.wholeProject), files(info.files), kind(info.kind), rebuild(info.rebuild), present(1) {}
    OptionalInvocationInfo(const OptionalInvocationInfo&) = default;
    // Takes the new file list before letting go of the old one, so assigning
    // a record to itself keeps everything.
    OptionalInvocationInfo& operator=(const OptionalInvocationInfo& other) {
        _eSeq<_eSeq<wchar_t>> list(other.files);
        files = list;
        wholeProject = other.wholeProject;
        kind = other.kind;
        rebuild = other.rebuild;
        present = other.present;
        return *this;
    }

    std::uint8_t wholeProject = 0;
    _eSeq<_eSeq<wchar_t>> files;
    std::int32_t kind = 0;
    std::uint8_t rebuild = 0;
    std::uint8_t present = 0;
};

}  // namespace qzrt
