// The closed enumerations of the operating-system library.
//
// Each enumeration X is a class holding the enumeration type X::_eEnum (members
// numbered 0, 1, 2 ... in the listed order), the name text of every member and
// the type name under which a member is written to a storage stream.
#pragma once

#include "cpp/SeparatorId.hpp"

// GNU dialects predefine `linux`, which is a member name below.
#ifdef linux
#undef linux
#endif

namespace qzrt {

// Declared only, which is enough for the _eWrapper aliases below; code that creates a wrapper
// needs the full definition from cpp/Wrappers.
template <class X> class _eEnumWrapper;

// Name text of an ordinal of enumeration E, or null when the ordinal is not a member.
template <class E>
constexpr const wchar_t* enumMemberName(int ordinal) {
    // Both bounds are tested because an _eEnum has int as its underlying type and can hold numbers
    // that are no member. For FileError, 4 gives "fileNotOpen", while -1 and 17 give null.
    return ordinal >= 0 && ordinal < E::memberCount ? E::memberNames[ordinal] : nullptr;
}

// The ordinals also serve as bit positions: modeBit in os/Native.hpp shifts 1 by the member, so
// append with text is 4 + 8 = 12. Moving a member changes those masks.
struct FileModeType {
    using _eWrapper = _eEnumWrapper<FileModeType>;  // cpp/Wrappers
    enum _eEnum : int { read, create, append, text };
    // Has to be kept equal to the number of members by hand. It sizes the name array and bounds
    // the lookup, so a member added without raising it would have no name.
    static constexpr int memberCount = 4;
    // Names pair with members by position alone. One name too many does not compile, but one too
    // few leaves a null entry at the end without any error.
    static constexpr const wchar_t* memberNames[memberCount] = {L"read", L"create", L"append", L"text"};
    // Differs from the C++ name by its leading underscore. Since it is written to storage streams,
    // changing it affects streams that already exist.
    static constexpr const wchar_t* storageName = L"_FileModeType";
    static constexpr const wchar_t* name(int ordinal) { return enumMemberName<FileModeType>(ordinal); }
    QZRT_ENUM_TYPE_INFO_DECL
};

struct FileError {
    using _eWrapper = _eEnumWrapper<FileError>;  // cpp/Wrappers
    // success has to stay first: the native layer returns these ordinals and promises 0 for a call
    // that worked. New errors are best added at the end, which keeps the existing numbers.
    enum _eEnum : int {
        success,
        endOfFile,
        fileNotFound,
        directoryNotFound,
        fileNotOpen,
        diskFull,
        readError,
        writeError,
        flushError,
        seekError,
        deleteError,
        attribError,
        fileSpecError,
        permError,
        createError,
        closeError,
        otherError
    };
    static constexpr int memberCount = 17;
    // Laid out in rows of uneven length, so count by position when adding a name: the seventh
    // entry, "readError", belongs to ordinal 6.
    static constexpr const wchar_t* memberNames[memberCount] = {
        L"success",    L"endOfFile",  L"fileNotFound", L"directoryNotFound", L"fileNotOpen", L"diskFull",
        L"readError",  L"writeError", L"flushError",   L"seekError",         L"deleteError", L"attribError",
        L"fileSpecError", L"permError", L"createError", L"closeError",       L"otherError"};
    static constexpr const wchar_t* storageName = L"_FileError";
    static constexpr const wchar_t* name(int ordinal) { return enumMemberName<FileError>(ordinal); }
    QZRT_ENUM_TYPE_INFO_DECL
};

// Like the file modes, these become bits through attributeBit in os/Native.hpp: read is 1, write
// is 2 and directory is 64. A readable and writable directory is thus 67. The status call there
// reports just these three of the seven.
struct FileAttribute {
    using _eWrapper = _eEnumWrapper<FileAttribute>;  // cpp/Wrappers
    enum _eEnum : int { read, write, execute, archive, system, hidden, directory };
    static constexpr int memberCount = 7;
    static constexpr const wchar_t* memberNames[memberCount] = {L"read",   L"write",  L"execute",  L"archive",
                                                                L"system", L"hidden", L"directory"};
    static constexpr const wchar_t* storageName = L"_FileAttribute";
    static constexpr const wchar_t* name(int ordinal) { return enumMemberName<FileAttribute>(ordinal); }
    QZRT_ENUM_TYPE_INFO_DECL
};

struct OsType {
    using _eWrapper = _eEnumWrapper<OsType>;  // cpp/Wrappers
    // unknown is 0, so a zero-initialised value names no system. The member linux compiles only
    // because the macro is undefined above; a header that defines it again later would break uses
    // of OsType::linux.
    enum _eEnum : int { unknown, windows95, windows98, windowsNT, linux };
    static constexpr int memberCount = 5;
    static constexpr const wchar_t* memberNames[memberCount] = {L"unknown", L"windows95", L"windows98",
                                                                L"windowsNT", L"linux"};
    static constexpr const wchar_t* storageName = L"_OsType";
    static constexpr const wchar_t* name(int ordinal) { return enumMemberName<OsType>(ordinal); }
    QZRT_ENUM_TYPE_INFO_DECL
};

// Each member names one kind of run-time check. None stands for "no check", so ordinal 0 is
// already a real kind, preConditions.
struct DebugType {
    using _eWrapper = _eEnumWrapper<DebugType>;  // cpp/Wrappers
    enum _eEnum : int {
        preConditions,
        postConditions,
        loopInvariants,
        loopVariants,
        specVariants,
        impVariants,
        embAsserts,
        postAsserts,
        lastChoices,
        classInvariants,
        constraints
    };
    static constexpr int memberCount = 11;
    // Same order as the members: ordinal 8 gives "lastChoices", 10 gives "constraints", and 11 is
    // out of range and gives null.
    static constexpr const wchar_t* memberNames[memberCount] = {
        L"preConditions", L"postConditions", L"loopInvariants", L"loopVariants",
        L"specVariants",  L"impVariants",    L"embAsserts",     L"postAsserts",
        L"lastChoices",   L"classInvariants", L"constraints"};
    static constexpr const wchar_t* storageName = L"_DebugType";
    static constexpr const wchar_t* name(int ordinal) { return enumMemberName<DebugType>(ordinal); }
    QZRT_ENUM_TYPE_INFO_DECL
};

// _eSeparatorId belongs to the runtime (cpp/SeparatorId.hpp).

struct SerialErrorType {
    using _eWrapper = _eEnumWrapper<SerialErrorType>;  // cpp/Wrappers
    // There is no success member: 0 is writeError, so a zero test cannot tell success from failure
    // here. Some names also occur in FileError with other numbers, such as readError, which is 2
    // here and 6 there; ordinals must not be carried from one to the other.
    enum _eEnum : int {
        writeError,
        internalError,
        readError,
        systemVersionError,
        userVersionError,
        streamError,
        missingInstantiation,
        missingHeap,
        missingType,
        unexpectedType,
        corruptStream,
        unspecifiedError
    };
    static constexpr int memberCount = 12;
    static constexpr const wchar_t* memberNames[memberCount] = {
        L"writeError",  L"internalError",        L"readError",   L"systemVersionError",
        L"userVersionError", L"streamError",     L"missingInstantiation", L"missingHeap",
        L"missingType", L"unexpectedType",       L"corruptStream", L"unspecifiedError"};
    static constexpr const wchar_t* storageName = L"_SerialErrorType";
    static constexpr const wchar_t* name(int ordinal) { return enumMemberName<SerialErrorType>(ordinal); }
    QZRT_ENUM_TYPE_INFO_DECL
};

struct SocketMode {
    using _eWrapper = _eEnumWrapper<SocketMode>;  // cpp/Wrappers
    // Both ordinals are real modes, so a zero-initialised value means client and not "unset".
    enum _eEnum : int { client, server };
    static constexpr int memberCount = 2;
    static constexpr const wchar_t* memberNames[memberCount] = {L"client", L"server"};
    static constexpr const wchar_t* storageName = L"_SocketMode";
    static constexpr const wchar_t* name(int ordinal) { return enumMemberName<SocketMode>(ordinal); }
    QZRT_ENUM_TYPE_INFO_DECL
};

struct SocketError {
    using _eWrapper = _eEnumWrapper<SocketError>;  // cpp/Wrappers
    // As in FileError, 0 is success and every other member is a failure. The two enumerations
    // share no further numbering, so a SocketError ordinal has to be looked up with this class's
    // own name().
    enum _eEnum : int {
        success,
        unknownHost,
        ioError,
        generalError,
        invalidAddress,
        initError,
        invalidSocket,
        wrongType,
        connectionNotOpen
    };
    static constexpr int memberCount = 9;
    static constexpr const wchar_t* memberNames[memberCount] = {
        L"success",   L"unknownHost",   L"ioError",   L"generalError",     L"invalidAddress",
        L"initError", L"invalidSocket", L"wrongType", L"connectionNotOpen"};
    static constexpr const wchar_t* storageName = L"_SocketError";
    static constexpr const wchar_t* name(int ordinal) { return enumMemberName<SocketError>(ordinal); }
    QZRT_ENUM_TYPE_INFO_DECL
};

// The library's type table, in class-index order.  Every entry has no
// template parameters and an empty separator list.
struct OsLibraryClass {
    // A member's position is its class index, so an insertion in the middle renumbers all classes
    // after it. Inside this struct names such as FileError mean the index, here 3, and hide the
    // enumeration class of the same name.
    enum _eEnum : int {
        FilePath,
        Time,
        FileModeType,
        FileError,
        FileAttribute,
        OsType,
        OsInfo,
        FileMode,
        DebugType,
        FileStats,
        SeparatorId,
        SerialErrorType,
        EnvironmentSupport,
        SocketMode,
        SocketError
    };
    static constexpr int memberCount = 15;
    // Two texts differ from their members: index 10 gives "_SeparatorId" and index 12 gives
    // "_eEnvironmentSupport". A lookup by text has to use these spellings. Unlike the enumerations
    // above, this table has no wrapper and no storage name.
    static constexpr const wchar_t* memberNames[memberCount] = {
        L"FilePath",  L"Time",      L"FileModeType",    L"FileError",  L"FileAttribute",
        L"OsType",    L"OsInfo",    L"FileMode",        L"DebugType",  L"FileStats",
        L"_SeparatorId", L"SerialErrorType", L"_eEnvironmentSupport", L"SocketMode", L"SocketError"};
    static constexpr const wchar_t* name(int ordinal) { return enumMemberName<OsLibraryClass>(ordinal); }
};

}  // namespace qzrt
