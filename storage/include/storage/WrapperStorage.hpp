// Storing and loading wrapped values.
//
// A storable wrapper writes its value with the storage entry of the value's
// type (storeValue / loadValue, storeEnum / loadEnum for enumerations).  The
// wrappers live in the runtime, below the storage stream, so they reach those
// entries through _eValueStorage<T>, which the functions here bind.  The
// basic values, strings, byte sequences, lists of strings and all closed
// enumerations are bound when the first storage stream is made; a program
// that stores wrappers of tuples binds them once with bindValueStorage<T>()
// before storing or loading any.
#pragma once

#include <type_traits>

#include "storage/Storage.hpp"
#include "cpp/Wrappers"

namespace qzrt {

// Binds the storage entries of T to the wrappers of T.
template <class T>
void bindValueStorage() {
    _eValueStorage<T>::storeFn() = [](_eStoreStream& s, const T& v) { storeValue(s, v); };
    _eValueStorage<T>::loadFn() = [](_eFillStream& s, T& v) { loadValue(s, v); };
}

template <class X, class = void>
struct _eHasStorageName : std::false_type {};
template <class X>
struct _eHasStorageName<X, std::void_t<decltype(X::storageName)>> : std::true_type {};

// An enumeration X without a storageName member of its own: written under the
// storage name of its table.
template <class X>
struct _eTableEnumName {
    static constexpr _eEnumId id = _eEnumIdOf<X>::id;
    static const wchar_t* get() { return _eEnumTableOf(id).storageName; }
};

// Binds storeEnum / loadEnum of enumeration X to its wrappers.  An
// enumeration without a storage name of its own is written under its table's
// storage name, which a registered module lists (the enumerations of the
// layers above the storage streams are listed by the storage layer's own
// module, so their values are written and read back whether or not their
// modules are registered).
template <class X>
void bindEnumStorage() {
    using E = typename X::_eEnum;
    if constexpr (_eHasStorageName<X>::value) {
        _eValueStorage<E>::storeFn() = [](_eStoreStream& s, const E& v) { storeEnum<X>(s, v); };
        _eValueStorage<E>::loadFn() = [](_eFillStream& s, E& v) { loadEnum<X>(s, v); };
    } else {
        _eValueStorage<E>::storeFn() = [](_eStoreStream& s, const E& v) {
            _eLockGuard guard(&s);
            s.writeEnum(_eTableEnumName<X>::get(), static_cast<int>(v));
        };
        _eValueStorage<E>::loadFn() = [](_eFillStream& s, E& v) {
            _eLockGuard guard(&s);
            const int ordinal = s.readEnum(_eTableEnumName<X>::get());
            v = static_cast<E>(ordinal);
        };
    }
}

}  // namespace qzrt
