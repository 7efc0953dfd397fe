// Small shared pieces of the build-job support: what exists at a path, as the
// project dialogs and the overwrite confirmation classify it; the wrapper
// factory of the module's enumerations; and the address carried by a
// document-open message of the desktop.
#pragma once

#include <cstdint>

#include "cpp/Any.hpp"
#include "cpp/EnumDecls.hpp"
#include "cpp/Seq.hpp"

namespace qzrt {

class FileStats;

// A path's status as FileStats::ofPath gave it (null when it could not be
// read): Error, Directory, or File.
StatResult::_eEnum statResultOf(const FileStats* stats);
// Error; NotAFile for a directory; else WritableFile or NonWritableFile by
// the write attribute.
WritableResult::_eEnum writableResultOf(const FileStats* stats);

// A new wrapper holding ordinal 0 for the module's type index: 2 StatResult,
// 3 WritableResult, 4 CompilerErrorInfoType, any other DialogButtonChoice.
_eHndl<_eAny> makeEnumWrapper(std::int32_t index);

// "WX_DDE#<address>#...#...#<verb>,..." gives the address; any other text is
// returned as it is.
_eSeq<wchar_t> ddeMessageToUrl(const _eSeq<wchar_t>& text);

}  // namespace qzrt
