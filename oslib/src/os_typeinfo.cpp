// Type information of the operating-system library's enumerations: classes
// of the library's module (its record belongs to the runtime, because the
// runtime's separator ids are one of its classes), the module's object
// factory and its registration; and the string utilities' module.
#include "cpp/Module.hpp"
#include "cpp/StreamException.hpp"
#include "cpp/ToText.hpp"
#include "cpp/TypeInfo.hpp"
#include "cpp/Wrappers"
#include "os/OsEnums.hpp"
#include "os/OsLib.hpp"

namespace qzrt {

// The last argument is the class's index in the module. It must agree with the position in the
// type table of _eRegisterOsLibraryModule and, for storable classes, with the case in
// makeOsLibraryObject: FileModeType is 2 in all three.
QZRT_ENUM_TYPE_INFO_DEF(FileModeType, osLibraryModuleRecord(), 2)
QZRT_ENUM_TYPE_INFO_DEF(FileError, osLibraryModuleRecord(), 3)
QZRT_ENUM_TYPE_INFO_DEF(FileAttribute, osLibraryModuleRecord(), 4)
QZRT_ENUM_TYPE_INFO_DEF(OsType, osLibraryModuleRecord(), 5)
QZRT_ENUM_TYPE_INFO_DEF(DebugType, osLibraryModuleRecord(), 8)
QZRT_ENUM_TYPE_INFO_DEF(SerialErrorType, osLibraryModuleRecord(), 11)
QZRT_ENUM_TYPE_INFO_DEF(SocketMode, osLibraryModuleRecord(), 13)
QZRT_ENUM_TYPE_INFO_DEF(SocketError, osLibraryModuleRecord(), 14)

namespace {

// The class record of the storable base class, the parent of the library's
// storable classes.
const _eClassDescriptor* storableRecord() {
    // Any storable object will do to reach the base class's record. The qualified call switches
    // off virtual dispatch; a plain call would land in Time::typeDescriptor, which itself names
    // this function as the source of its parent.
    const Time blank;
    return blank._eStorable::typeDescriptor();
}

}  // namespace

_eTypeInfoHndl Time::staticTypeInfo() {
    return _eSharedTypeInfo([] { return _eClassTypeInfo(osLibraryModuleRecord(), 1); });
}
// The parent is passed as a function rather than as a finished record, so this code does not
// depend on the order in which static objects are built.
const _eClassDescriptor* Time::typeDescriptor() const {
    return _eDescriptorOf<Time>(&Time::staticTypeInfo, &storableRecord);
}

_eTypeInfoHndl OsInfo::staticTypeInfo() {
    return _eSharedTypeInfo([] { return _eClassTypeInfo(osLibraryModuleRecord(), 6); });
}
const _eClassDescriptor* OsInfo::typeDescriptor() const {
    return _eDescriptorOf<OsInfo>(&OsInfo::staticTypeInfo, &storableRecord);
}

_eTypeInfoHndl FilePath::staticTypeInfo() {
    return _eSharedTypeInfo([] { return _eClassTypeInfo(osLibraryModuleRecord(), 0); });
}
// A null parent function means that no storable base is named, in line with the object factory,
// which refuses index 0.
const _eClassDescriptor* FilePath::typeDescriptor() const {
    return _eDescriptorOf<FilePath>(&FilePath::staticTypeInfo, nullptr);
}

_eTypeInfoHndl FileStats::staticTypeInfo() {
    return _eSharedTypeInfo([] { return _eClassTypeInfo(osLibraryModuleRecord(), 9); });
}
const _eClassDescriptor* FileStats::typeDescriptor() const {
    return _eDescriptorOf<FileStats>(&FileStats::staticTypeInfo, nullptr);
}

// Described as a basic type, not as a class of the module, which is why FileRef has no entry in
// the module's type table and no case in the factory. Environment is handled the same way.
_eTypeInfoHndl FileRef::staticTypeInfo() {
    return _eSharedTypeInfo([] { return _eInstblTypeInfo::forBasicType(21); });
}
const _eClassDescriptor* FileRef::typeDescriptor() const {
    return _eDescriptorOf<FileRef>(&FileRef::staticTypeInfo, nullptr);
}

_eTypeInfoHndl Environment::staticTypeInfo() {
    return _eSharedTypeInfo([] { return _eInstblTypeInfo::forBasicType(19); });
}
const _eClassDescriptor* Environment::typeDescriptor() const {
    return _eDescriptorOf<Environment>(&Environment::staticTypeInfo, nullptr);
}

namespace {

// The string utilities' record lives here, while the operating-system library's is reached through
// osLibraryModuleRecord().
_eModuleRecord stringUtilsRecord;

}  // namespace

_eModuleRecord* stringUtilsModuleRecord() noexcept { return &stringUtilsRecord; }

// Index 0 is the single entry of the table registered in _eRegisterStringUtilsModule.
_eTypeInfoHndl StringUtils::staticTypeInfo() {
    return _eSharedTypeInfo([] { return _eClassTypeInfo(stringUtilsModuleRecord(), 0); });
}

_eTypeInfoHndl typeInfoOfLowLevelSupport() {
    return _eRebuiltTypeInfo([] { return _eInstblTypeInfo::forBasicType(22); });
}

namespace {

// A blank object of class `index` of the module, for the loader to fill.
// FilePath (0), FileMode (7), FileStats (9) and the environment's support
// class (12) are never stored, so a stream naming one of them is damaged.
_eHndl<_eAny> makeOsLibraryObject(std::int32_t index) {
    // The case numbers are the positions in the registered type table. Enumeration values are not
    // objects themselves, so each is made as its wrapper, which the handle can hold.
    switch (index) {
        case 1: return _eHndl<_eAny>(new Time());
        case 2: return _eHndl<_eAny>(new FileModeType::_eWrapper());
        case 3: return _eHndl<_eAny>(new FileError::_eWrapper());
        case 4: return _eHndl<_eAny>(new FileAttribute::_eWrapper());
        case 5: return _eHndl<_eAny>(new OsType::_eWrapper());
        case 6: return _eHndl<_eAny>(new OsInfo());
        case 8: return _eHndl<_eAny>(new DebugType::_eWrapper());
        case 10: return _eHndl<_eAny>(new _eEnumWrapper<_eSeparatorId>());
        case 11: return _eHndl<_eAny>(new SerialErrorType::_eWrapper());
        case 13: return _eHndl<_eAny>(new SocketMode::_eWrapper());
        case 14: return _eHndl<_eAny>(new SocketError::_eWrapper());
        default: break;
    }
    // Reached for the unstorable classes and for numbers outside the table, negative ones
    // included. Index 7 gives "no object of class index 7 of the operating-system library can be
    // made".
    _eSeq<wchar_t> text = _eLiteral(L"no object of class index ");
    text.appendSeq(_eIntToString(index));
    text.appendSeq(_eLiteral(L" of the operating-system library can be made"));
    raiseStreamException(3, text);
}

}  // namespace

void _eRegisterOsLibraryModule() {
    // A local static is built on the first call and left alone by later ones, so calling this
    // again does not register the module twice. The order of the names is the numbering used
    // above, from FilePath at 0 to SocketError at 14; inserting a name in the middle would shift
    // each index after it.
    static const _eModuleRegistration osLibraryModule(
        *osLibraryModuleRecord(), _eHeapTable(),
        _eTypeTableOf({_eTypeEntry(L"FilePath"), _eTypeEntry(L"Time"), _eTypeEntry(L"FileModeType"),
                       _eTypeEntry(L"FileError"), _eTypeEntry(L"FileAttribute"), _eTypeEntry(L"OsType"),
                       _eTypeEntry(L"OsInfo"), _eTypeEntry(L"FileMode"), _eTypeEntry(L"DebugType"),
                       _eTypeEntry(L"FileStats"), _eTypeEntry(L"_SeparatorId"), _eTypeEntry(L"SerialErrorType"),
                       _eTypeEntry(L"_eEnvironmentSupport"), _eTypeEntry(L"SocketMode"), _eTypeEntry(L"SocketError")}),
        _eInstantiationTable(), &makeOsLibraryObject);
}

void _eRegisterStringUtilsModule() {
    // No object factory is given, unlike the registration above.
    static const _eModuleRegistration stringUtilsModule(stringUtilsRecord, _eHeapTable(),
                                                        _eTypeTableOf({_eTypeEntry(L"StringUtils")}),
                                                        _eInstantiationTable());
}

}  // namespace qzrt
