#include "cpp/EnumDecls.hpp"

namespace qzrt {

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
