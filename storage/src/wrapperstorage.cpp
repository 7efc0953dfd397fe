// The storage entries of the runtime's wrappers, bound once when the first
// storage stream is made, and the module through which a reader makes the
// wrappers a universal union may hold.
#include "storage/WrapperStorage.hpp"

#include "cpp/SeparatorId.hpp"
#include "cpp/TemplateArgs.hpp"
#include "cpp/ToText.hpp"
#include "os/OsLib.hpp"
#include "storage/StreamModule.hpp"

namespace qzrt {

namespace {

bool bindBuiltinValueStorage() {
    bindValueStorage<int>();
    bindValueStorage<bool>();
    bindValueStorage<wchar_t>();
    bindValueStorage<double>();
    bindValueStorage<unsigned char>();
    bindValueStorage<_eSeq<wchar_t>>();
    bindValueStorage<_eBytes>();
    bindValueStorage<_eSeq<_eSeq<wchar_t>>>();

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

// ---- the storage layer's module ------------------------------------------------
//
// What a universal union can hold beyond the values the other modules make:
//   - the enumerations of the layers above the storage streams, listed under
//     their storage names (type table), so that their items are written and
//     read back whether or not their own modules have registered, and the
//     name "_eRank" under which rank values are written;
//   - strings, byte sequences and lists of strings (instantiation table).

// The enumerations listed, in type-table order; "_eRank" follows them.
struct ListedEnum {
    _eEnumId id;
    _eHndl<_eAny> (*make)();
};

template <class X>
_eHndl<_eAny> makeEnumWrapper() {
    return _eHndl<_eAny>(new typename X::_eWrapper());
}

const ListedEnum listedEnums[] = {
    {_eEnumId::PmResult, &makeEnumWrapper<PmResult>},
    {_eEnumId::RecordingControl, &makeEnumWrapper<RecordingControl>},
    {_eEnumId::StatResult, &makeEnumWrapper<StatResult>},
    {_eEnumId::WritableResult, &makeEnumWrapper<WritableResult>},
    {_eEnumId::CompilerErrorInfoType, &makeEnumWrapper<CompilerErrorInfoType>},
    {_eEnumId::DialogButtonChoice, &makeEnumWrapper<DialogButtonChoice>},
    {_eEnumId::ValidityStatus, &makeEnumWrapper<ValidityStatus>},
    {_eEnumId::ErrorSeverity, &makeEnumWrapper<ErrorSeverity>},
    {_eEnumId::ActionName, &makeEnumWrapper<ActionName>},
    {_eEnumId::XMLErrorType, &makeEnumWrapper<XMLErrorType>},
};
constexpr int listedEnumCount = static_cast<int>(sizeof listedEnums / sizeof listedEnums[0]);

_eTypeTable valueTypeTable() {
    _eTypeTable table;
    for (const ListedEnum& e : listedEnums) table.append(_eTypeEntry(_eEnumTableOf(e.id).storageName));
    table.append(_eTypeEntry(L"_eRank"));
    return table;
}

_eInstantiationTableEntry seqOf(const _eFrom<_eTemplateArgActual>& argument) {
    return _eInstantiationTableEntry(_eLiteral(L"seq"), _eSeparatorList(),
                                     _eSeq<_eFrom<_eTemplateArgActual>>::single(argument));
}

_eFrom<_eTemplateArgActual> simpleArg(const wchar_t* name) {
    return _eFrom<_eTemplateArgActual>(new _eSimpleTypeArg(_eLiteral(name), false, false));
}

// 0 seq of char, 1 seq of byte, 2 seq of (seq of char).
_eInstantiationTable valueInstantiations() {
    _eInstantiationTable table;
    table.append(seqOf(simpleArg(L"char")));
    table.append(seqOf(simpleArg(L"byte")));
    table.append(seqOf(_eFrom<_eTemplateArgActual>(new _eTemplateTypeArg(0, false, false))));
    return table;
}

[[noreturn]] void cannotMake(const wchar_t* what, std::int32_t index) {
    _eSeq<wchar_t> text = _eLiteral(what);
    text.appendSeq(_eIntToString(index));
    raiseStreamException(3, text);
}

_eHndl<_eAny> makeValueObject(std::int32_t index) {
    if (index >= 0 && index < listedEnumCount) return listedEnums[index].make();
    cannotMake(L"no object factory for class index ", index);
}

_eHndl<_eAny> makeValueInstance(std::int32_t index) {
    switch (index) {
        case 0: return _eHndl<_eAny>(new _eStorableWrapper<_eSeq<wchar_t>>());
        case 1: return _eHndl<_eAny>(new _eStorableWrapper<_eBytes>());
        case 2: return _eHndl<_eAny>(new _eStorableWrapper<_eSeq<_eSeq<wchar_t>>>());
        default: cannotMake(L"no instance factory for instantiation entry ", index);
    }
}

_eModuleRecord valueModuleRecord;

// Registered by the layer's start-up, before any lookup by name, and by the
// first storage stream made.
void registerValueModule() {
    static const _eModuleRegistration valueModule(valueModuleRecord, _eHeapTable(), valueTypeTable(),
                                                  valueInstantiations(), &makeValueObject, &makeValueInstance);
}

}  // namespace

void _eBindWrapperStorage() {
    static const bool bound = bindBuiltinValueStorage();
    (void)bound;
    registerValueModule();
    _eBindOsStorage();
    // The loader makes basic values and the library's objects through their
    // modules' factories; installing them here also links them into every
    // program that reads streams.
    _eInstallBasicWrapperFactory();
    _eRegisterOsLibraryModule();
    _eRegisterStorageModules();
}

}  // namespace qzrt
