// The storage entries of the runtime's wrappers: bound once, when the first
// storage stream is made.
#include "cpp/WrapperStorage.hpp"

#include "cpp/SeparatorId.hpp"

namespace qzrt {

namespace {

// Binds storage entries for the plain values, the sequences built from them and the enumerations
// in one pass, which a function-local static in the public entry triggers; the result is a
// constant true, there only to give that static a value.
bool bindBuiltinValueStorage() {
    bindValueStorage<int>();
    bindValueStorage<bool>();
    bindValueStorage<wchar_t>();
    bindValueStorage<double>();
    bindValueStorage<unsigned char>();
    bindValueStorage<_eSeq<wchar_t>>();
    bindValueStorage<_eBytes>();
    bindValueStorage<_eSeq<_eSeq<wchar_t>>>();

    // The argument is the enclosing type, such as FileError rather than FileError::_eEnum, since
    // that is where storeEnum and loadEnum find the storageName.
    bindEnumStorage<PmResult>();
    bindEnumStorage<OptionId>();
    bindEnumStorage<ControlId>();
    bindEnumStorage<OptionType>();
    bindEnumStorage<RecordingControl>();
    bindEnumStorage<StatResult>();
    bindEnumStorage<WritableResult>();
    bindEnumStorage<CompilerErrorInfoType>();
    bindEnumStorage<DialogButtonChoice>();
    bindEnumStorage<FileError>();
    bindEnumStorage<FileModeType>();
    bindEnumStorage<FileAttribute>();
    bindEnumStorage<OsType>();
    bindEnumStorage<DebugType>();
    bindEnumStorage<_eSeparatorId>();
    bindEnumStorage<SerialErrorType>();
    bindEnumStorage<SocketMode>();
    bindEnumStorage<SocketError>();
    bindEnumStorage<ValidityStatus>();
    bindEnumStorage<ErrorSeverity>();
    bindEnumStorage<ActionName>();
    bindEnumStorage<XMLErrorType>();
    return true;
}

}  // namespace

void _eBindWrapperStorage() {
    // The initialiser runs on the first call only, and concurrent callers wait for it to finish;
    // if it throws, the next call runs the whole list again.
    static const bool bound = bindBuiltinValueStorage();
    (void)bound;
}

}  // namespace qzrt
