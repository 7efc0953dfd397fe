// Closed enumerations and their wrappers.
//
// Every closed enumeration of the system is a scope X holding the plain type
// X::_eEnum (ordinals 0 to n-1 in declaration order) and the wrapper class
// X::_eWrapper = _eEnumWrapper<X>, which boxes one ordinal as a runtime
// object.  The member names, the storage name (the type name under which
// values are written to storage streams), the declaring module and the class
// index of each enumeration are in one table, _eEnumTables, generated from
// the enumeration listing by tools/gen_enum_tables.py.
#pragma once

#include <cstdint>

#include "cpp/Module.hpp"
#include "cpp/TypeInfo.hpp"
#include "cpp/WrapperBase.hpp"

namespace qzrt {

enum class _eEnumModule : int;
enum class _eEnumId : int;

// What the runtime knows of one enumeration.
struct _eEnumTable {
    const wchar_t* enumName;     // the name in the code ("FileError", "_eSeparatorId")
    const wchar_t* typeName;     // the name in its module's type table ("FileError", "_SeparatorId")
    const wchar_t* storageName;  // the type name in storage streams ("_FileError")
    _eEnumModule module;         // the declaring module
    int classIndex;              // the place in that module's type table
    int memberCount;
    const wchar_t* const* memberNames;  // memberCount texts, by ordinal
};

// Indexed by _eEnumId.
extern const _eEnumTable _eEnumTables[];

inline const _eEnumTable& _eEnumTableOf(_eEnumId id) { return _eEnumTables[static_cast<int>(id)]; }

// The member name of an ordinal; for an ordinal outside the table (a damaged
// file can hold any) the placeholder "EnumName(ordinal)".
_eSeq<wchar_t> _eEnumMemberText(_eEnumId id, int ordinal);
// The storage name as a runtime string.
_eSeq<wchar_t> _eEnumStorageName(_eEnumId id);
// The enumeration whose storage name or type-table name is `name`; false
// when there is none.
bool _eEnumByStorageName(const _eSeq<wchar_t>& name, _eEnumId& id);

// The one shared type information of an enumeration that the runtime
// declares (and of _eSeparatorId): its class in its declaring module, built
// on first use and kept until exit.  The operating-system library's other
// enumerations hold theirs in X::staticTypeInfo.
_eTypeInfoHndl _eEnumSharedTypeInfo(_eEnumId id);

// The module whose type table lists the storage names that differ from the
// enumerations' type-table names ("_FileError", "_SocketMode", ...).
_eModuleRecord* enumStorageNamesModuleRecord() noexcept;

// The identifier of enumeration X (specialised for every enumeration).
template <class X>
struct _eEnumIdOf;

template <class X>
class _eEnumWrapper final : public _eStorableWrapperBase<typename X::_eEnum> {
    using Base = _eStorableWrapperBase<typename X::_eEnum>;

public:
    using Enum = typename X::_eEnum;
    static constexpr _eEnumId id = _eEnumIdOf<X>::id;

    // Ordinal 0: how the storage stream makes a wrapper that load then fills.
    _eEnumWrapper() : Base(Enum()) {}
    explicit _eEnumWrapper(const Enum& v) : Base(v) {}

    _eAnyBase* clone() const override { return new _eEnumWrapper(this->value); }

    // By ordinal (signed) against a wrapper of the same enumeration; else by class.
    int compare(const _eAnyBase* other) const override {
        const auto* same = dynamic_cast<const _eEnumWrapper*>(other);
        if (same == nullptr) return _eAnyBase::compare(other);
        return _eNaturalOrder<int>::compare(static_cast<int>(this->value), static_cast<int>(same->value));
    }

    _eSeq<wchar_t> toString() const override { return _eEnumMemberText(id, static_cast<int>(this->value)); }

    int ordinal() const { return static_cast<int>(this->value); }
};

}  // namespace qzrt
