// The natural order of the runtime's key types.
//
// _eNaturalOrder<T>::compare(a, b) ranks two keys: _eRankLess (0) when a
// orders before b, _eRankSame (1) when they rank equal, _eRankGreater (2) when
// a orders after b.  Sets and maps keep their elements in this order and
// search by it; the order may rank unequal keys equal (two objects of a class
// without an order of its own), so the ordered collections decide presence by
// element equality inside the range of keys that rank equal.
//
// Integers and enumerations compare as signed 32-bit values, characters and
// untyped pointers as unsigned values, object handles by the objects' own
// compare with null first, pairs and triples member by member.  Sequences,
// sets and maps add their orders beside their classes.
#pragma once

#include <cstdint>
#include <type_traits>

#include "cpp/Any.hpp"
#include "cpp/Tuple.hpp"

namespace qzrt {

template <class T, class Enable = void>
struct _eNaturalOrder;

namespace detail {
template <class U>
inline int rankValues(U a, U b) {
    return a < b ? _eRankLess : (b < a ? _eRankGreater : _eRankSame);
}
}  // namespace detail

// Signed integers and enumerations (by ordinal).
template <class T>
struct _eNaturalOrder<T, std::enable_if_t<(std::is_integral_v<T> && std::is_signed_v<T> &&
                                           !std::is_same_v<T, wchar_t>) ||
                                          std::is_enum_v<T>>> {
    static int compare(T a, T b) {
        if constexpr (std::is_enum_v<T>) {
            using U = std::underlying_type_t<T>;
            return detail::rankValues(static_cast<std::int64_t>(static_cast<U>(a)),
                                      static_cast<std::int64_t>(static_cast<U>(b)));
        } else {
            return detail::rankValues(a, b);
        }
    }
};

// Characters, bytes and other unsigned values: codes compared unsigned, so a
// code with the top bit set sorts after every code without it.
template <class T>
struct _eNaturalOrder<T, std::enable_if_t<std::is_same_v<T, wchar_t> ||
                                          (std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>)>> {
    static int compare(T a, T b) {
        return detail::rankValues(static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<T>>(a)),
                                  static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<T>>(b)));
    }
};

// Untyped pointers: by address.
template <>
struct _eNaturalOrder<const void*> {
    static int compare(const void* a, const void* b) {
        return detail::rankValues(reinterpret_cast<std::uintptr_t>(a), reinterpret_cast<std::uintptr_t>(b));
    }
};

// Two optional handles: null before everything, two nulls equal, otherwise
// the left object's compare with the right one.
template <class X, class Y>
int compareOptionalHandles(const _eHndl<X>& a, const _eHndl<Y>& b) {
    if (a.isNull()) return b.isNull() ? _eRankSame : _eRankLess;
    if (b.isNull()) return _eRankGreater;
    return a->compare(b.get());
}

// Object handles: as compareOptionalHandles.
template <class X>
struct _eNaturalOrder<_eHndl<X>> {
    static int compare(const _eHndl<X>& a, const _eHndl<X>& b) { return compareOptionalHandles(a, b); }
};

template <class A, class B>
struct _eNaturalOrder<_ePair<A, B>> {
    static int compare(const _ePair<A, B>& a, const _ePair<A, B>& b) {
        const int r = _eNaturalOrder<A>::compare(a.first, b.first);
        return r != _eRankSame ? r : _eNaturalOrder<B>::compare(a.second, b.second);
    }
};

template <class A, class B, class C>
struct _eNaturalOrder<_eTriple<A, B, C>> {
    static int compare(const _eTriple<A, B, C>& a, const _eTriple<A, B, C>& b) {
        int r = _eNaturalOrder<A>::compare(a.first, b.first);
        if (r != _eRankSame) return r;
        r = _eNaturalOrder<B>::compare(a.second, b.second);
        return r != _eRankSame ? r : _eNaturalOrder<C>::compare(a.third, b.third);
    }
};

}  // namespace qzrt
