#include "cpp/EnumDecls.hpp"

#include <cwchar>

#include "cpp/StreamException.hpp"

namespace qzrt {

namespace {

// The option-identifier module declares the three option enumerations and
// nothing else; its objects are their wrappers, ordinal 0.
_eHndl<_eAny> makeOptionEnumWrapper(std::int32_t classIndex) {
    switch (classIndex) {
        case 0:
            return _eHndl<_eAny>(new OptionId::_eWrapper());
        case 1:
            return _eHndl<_eAny>(new ControlId::_eWrapper());
        case 2:
            return _eHndl<_eAny>(new OptionType::_eWrapper());
        default: {
            _eSeq<wchar_t> text = _eSeq<wchar_t>::fromCString(L"no object factory for class index ");
            text.appendSeq(_eIntToString(classIndex));
            raiseStreamException(3, text);
        }
    }
}


// Enumerations stored under a name other than their type-table name (the
// operating-system library's "_FileError" beside "FileError"): a module of
// their storage names, so that a stream naming such a type finds it.
_eTypeTable storageNameTable() {
    _eTypeTable table;
    for (int i = 0; i < _eEnumCount; ++i) {
        const _eEnumTable& e = _eEnumTables[i];
        if (std::wcscmp(e.storageName, e.typeName) != 0) table.append(_eTypeEntry(e.storageName));
    }
    return table;
}

_eModuleRecord storageNamesRecord;

}  // namespace

_eTypeInfoHndl _eEnumSharedTypeInfo(_eEnumId id) {
    const int i = static_cast<int>(id);
    if (i < 0 || i >= _eEnumCount) throw _xNoChoice(QZRT_WRAPPERS_SOURCE, __LINE__);
    // _eSeparatorId's comes with the module tables; the other enumerations of
    // the operating-system library hold theirs (X::staticTypeInfo).
    if (id == _eEnumId::SeparatorId) return _eSeparatorId::staticTypeInfo();
    if (_eEnumTables[i].module == _eEnumModule::OsLibrary) throw _xNoChoice(QZRT_WRAPPERS_SOURCE, __LINE__);
    static _eTypeInfoHndl shared[_eEnumCount];
    if (!shared[i]) {
        const _eEnumTable& table = _eEnumTables[i];
        shared[i] = _eClassTypeInfo(_eEnumModuleRecord(table.module), table.classIndex);
    }
    return shared[i];
}

_eModuleRecord* enumStorageNamesModuleRecord() noexcept { return &storageNamesRecord; }

void _eRegisterEnumModules() {
    static const _eModuleRegistration optionIdsModule(
        *optionIdsModuleRecord(), _eHeapTable(),
        _eTypeTableOf({_eTypeEntry(L"OptionId"), _eTypeEntry(L"ControlId"), _eTypeEntry(L"OptionType")}),
        _eInstantiationTable(), &makeOptionEnumWrapper);
    static const _eModuleRegistration storageNamesModule(storageNamesRecord, _eHeapTable(), storageNameTable(),
                                                         _eInstantiationTable());
}

_eSeq<wchar_t> _eEnumMemberText(_eEnumId id, int ordinal) {
    const _eEnumTable& table = _eEnumTableOf(id);
    if (ordinal >= 0 && ordinal < table.memberCount) return _eSeq<wchar_t>::fromCString(table.memberNames[ordinal]);
    _eSeq<wchar_t> text = _eSeq<wchar_t>::fromCString(table.enumName);
    text.append(L'(');
    text.appendSeq(_eIntToString(ordinal));
    text.append(L')');
    return text;
}

_eSeq<wchar_t> _eEnumStorageName(_eEnumId id) { return _eSeq<wchar_t>::fromCString(_eEnumTableOf(id).storageName); }

bool _eEnumByStorageName(const _eSeq<wchar_t>& name, _eEnumId& id) {
    for (int i = 0; i < _eEnumCount; ++i) {
        const _eEnumTable& table = _eEnumTables[i];
        if (name == _eSeq<wchar_t>::fromCString(table.storageName) ||
            name == _eSeq<wchar_t>::fromCString(table.typeName)) {
            id = static_cast<_eEnumId>(i);
            return true;
        }
    }
    return false;
}

}  // namespace qzrt
