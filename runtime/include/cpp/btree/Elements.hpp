// Element kinds of the B-tree nodes.
//
// A node never handles an element through the element's own C++ type.  Every
// element type T has a traits class `_eElementTraits<T>` that names the record
// the nodes store (`Stored`, a trivially copyable record of raw pointers and
// plain values, so elements move between and inside blocks as raw bytes) and
// the five things the nodes do with an element:
//
//   copyIn(slot, src)   make a new element in a slot that holds zero bytes
//   store(slot, src)    put a copy over whatever the slot holds
//   release(slot)       end an element's life; its counted members become null
//   equal(a, b)         the element type's equality
//   view(value)         the stored form of a value, borrowed (no count changes)
//   copyOut(stored)     a value of type T that owns new references
//
// There are three kinds of element:
//   plain      no counted reference (characters, numbers, enumerations,
//              untyped pointers, and records made only of such values);
//   counted    exactly one counted reference (handles, collection values,
//              union values);
//   composite  a record of members, at least one of them counted.
//
// Copying a counted reference takes a new reference; when the object is locked
// (an in-place operation is changing it) the copy refers to a clone instead.
// Releasing drops the reference and destroys the object when it was the last.
//
// New element types join by specialising `_eElementTraits`:
//   - plain records:  : _ePlainElementTraits<R> {}
//   - counted values: : _eCountedElementTraits<V, Hooks> {} with
//       static _eAnyBase* refOf(const V&);       the pointer the value holds
//       static V adopt(_eAnyBase* counted);      a value taking over a reference
//       static bool equalRefs(const _eAnyBase*, const _eAnyBase*);
//   - records and pairs: : _eRecordElementTraits<R, &R::a, &R::b[, &R::c]> {}
//     (R is built back with R{a, b[, c]}; members released last to first).
#pragma once

#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "cpp/Any.hpp"

namespace qzrt {

enum class _eElementKind { plain, counted, composite };

// The copy rule of one counted reference: null stays null, a locked object is
// replaced by its clone, then the object kept gains one reference.  A failing
// clone passes on with no count changed.
inline _eAnyBase* _eTakeRef(_eAnyBase* object) {
    if (!object) return nullptr;
    _eAnyBase* held = object->isLocked() ? object->clone() : object;
    held->addRef();
    return held;
}

// Releases one counted reference and clears it; the object is destroyed when
// that was its last reference.
inline void _eDropRef(_eAnyBase*& ref) noexcept {
    _eAnyBase* object = ref;
    ref = nullptr;
    if (object && object->dropRef()) delete object;
}

// Equality of two counted references by the handle rule: the same object (or
// both null), else both non-null, of the same class, and equal by `equals`.
inline bool _eSameOrEqual(const _eAnyBase* a, const _eAnyBase* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    if (b->typeId() != a->typeId()) return false;
    return a->equals(b);
}

template <class T, class Enable = void>
struct _eElementTraits;  // every element type specialises it (see above)

// ---- plain elements -------------------------------------------------------

template <class T>
struct _ePlainElementTraits {
    using Value = T;
    using Stored = T;
    static constexpr _eElementKind kind = _eElementKind::plain;
    static constexpr bool hasCounted = false;
    static_assert(std::is_trivially_copyable_v<T>, "a plain element is copied as bytes");

    static Stored view(const T& value) noexcept { return value; }
    static T copyOut(const Stored& s) noexcept { return s; }
    static void copyIn(Stored& slot, const Stored& src) noexcept { slot = src; }
    static void store(Stored& slot, const Stored& src) noexcept { slot = src; }
    static void release(Stored&) noexcept {}
    static bool equal(const Stored& a, const Stored& b) { return a == b; }
};

// Numbers, characters, enumeration values and untyped pointers are plain.
template <class T>
struct _eElementTraits<T, std::enable_if_t<std::is_arithmetic_v<T> || std::is_enum_v<T>>>
    : _ePlainElementTraits<T> {};

template <>
struct _eElementTraits<const void*> : _ePlainElementTraits<const void*> {};

// ---- counted elements -----------------------------------------------------

// The stored form of one counted reference.
struct _eCountedSlot {
    _eAnyBase* ref;
};

template <class T, class Hooks>
struct _eCountedElementTraits {
    using Value = T;
    using Stored = _eCountedSlot;
    static constexpr _eElementKind kind = _eElementKind::counted;
    static constexpr bool hasCounted = true;

    static Stored view(const T& value) noexcept { return Stored{Hooks::refOf(value)}; }
    static T copyOut(const Stored& s) { return Hooks::adopt(_eTakeRef(s.ref)); }
    static void copyIn(Stored& slot, const Stored& src) { slot.ref = _eTakeRef(src.ref); }
    // New reference first, then the old one released, then the slot written.
    static void store(Stored& slot, const Stored& src) {
        _eAnyBase* fresh = _eTakeRef(src.ref);
        _eDropRef(slot.ref);
        slot.ref = fresh;
    }
    static void release(Stored& slot) noexcept { _eDropRef(slot.ref); }
    static bool equal(const Stored& a, const Stored& b) { return Hooks::equalRefs(a.ref, b.ref); }
};

template <class X>
struct _eHndlElementHooks {
    static _eAnyBase* refOf(const _eHndl<X>& h) noexcept { return h.get(); }
    static _eHndl<X> adopt(_eAnyBase* counted) noexcept {
        return _eHndl<X>::adopt(static_cast<X*>(counted));
    }
    static bool equalRefs(const _eAnyBase* a, const _eAnyBase* b) { return _eSameOrEqual(a, b); }
};

template <class X>
struct _eElementTraits<_eHndl<X>> : _eCountedElementTraits<_eHndl<X>, _eHndlElementHooks<X>> {};

// A counted raw pointer to a runtime object: the child references of a branch.
// It is copied and released like a handle; equality is the handle rule.
template <class N>
struct _eElementTraits<N*, std::enable_if_t<std::is_base_of_v<_eAnyBase, N>>> {
    using Value = N*;
    using Stored = N*;
    static constexpr _eElementKind kind = _eElementKind::counted;
    static constexpr bool hasCounted = true;

    static N* take(N* p) { return static_cast<N*>(_eTakeRef(p)); }
    static Stored view(N* value) noexcept { return value; }
    static N* copyOut(const Stored& s) { return take(s); }
    static void copyIn(Stored& slot, const Stored& src) { slot = take(src); }
    static void store(Stored& slot, const Stored& src) {
        N* fresh = take(src);
        release(slot);
        slot = fresh;
    }
    static void release(Stored& slot) noexcept {
        N* object = slot;
        slot = nullptr;
        if (object && object->dropRef()) delete object;
    }
    static bool equal(const Stored& a, const Stored& b) { return _eSameOrEqual(a, b); }
};

// ---- composite elements ---------------------------------------------------

// Two stored members laid one after the other; nested for longer records.
template <class A, class B>
struct _eStoredPair {
    A first;
    B second;
};

// The element handling of two members in declaration order.
template <class TA, class TB>
struct _eJoinedElementOps {
    using Stored = _eStoredPair<typename TA::Stored, typename TB::Stored>;
    static constexpr bool hasCounted = TA::hasCounted || TB::hasCounted;
    static constexpr _eElementKind kind =
        hasCounted ? _eElementKind::composite : _eElementKind::plain;

    // Members in order; when a later member fails, the earlier ones are
    // released again, last first, and the slot is left zero.
    static void copyIn(Stored& slot, const Stored& src) {
        TA::copyIn(slot.first, src.first);
        try {
            TB::copyIn(slot.second, src.second);
        } catch (...) {
            TA::release(slot.first);
            throw;
        }
    }
    // Member by member: each member's new value is copied before its old one is
    // released, so a failing copy leaves that member as it was.
    static void store(Stored& slot, const Stored& src) {
        TA::store(slot.first, src.first);
        TB::store(slot.second, src.second);
    }
    // Last member first.
    static void release(Stored& slot) noexcept {
        TB::release(slot.second);
        TA::release(slot.first);
    }
    static bool equal(const Stored& a, const Stored& b) {
        return TA::equal(a.first, b.first) && TB::equal(a.second, b.second);
    }
};

template <class M>
struct _eMemberType;
template <class C, class M>
struct _eMemberType<M C::*> {
    using type = M;
};

template <auto Member>
using _eMemberTraits = _eElementTraits<typename _eMemberType<decltype(Member)>::type>;

template <class R, auto... Members>
struct _eRecordElementTraits;

// A record of one member (a handle wrapped in a record): handled as its member.
template <class R, auto M1>
struct _eRecordElementTraits<R, M1> {
    using TA = _eMemberTraits<M1>;
    using Value = R;
    using Stored = typename TA::Stored;
    static constexpr bool hasCounted = TA::hasCounted;
    static constexpr _eElementKind kind =
        hasCounted ? _eElementKind::composite : _eElementKind::plain;

    static Stored view(const R& value) { return TA::view(value.*M1); }
    static R copyOut(const Stored& s) { return R{TA::copyOut(s)}; }
    static void copyIn(Stored& slot, const Stored& src) { TA::copyIn(slot, src); }
    static void store(Stored& slot, const Stored& src) { TA::store(slot, src); }
    static void release(Stored& slot) noexcept { TA::release(slot); }
    static bool equal(const Stored& a, const Stored& b) { return TA::equal(a, b); }
};

template <class R, auto M1, auto M2>
struct _eRecordElementTraits<R, M1, M2>
    : _eJoinedElementOps<_eMemberTraits<M1>, _eMemberTraits<M2>> {
    using TA = _eMemberTraits<M1>;
    using TB = _eMemberTraits<M2>;
    using Value = R;
    using Stored = typename _eJoinedElementOps<TA, TB>::Stored;

    static Stored view(const R& value) { return Stored{TA::view(value.*M1), TB::view(value.*M2)}; }
    // Braced initialisation runs left to right; a failing later member
    // destroys the earlier ones, which releases their references.
    static R copyOut(const Stored& s) { return R{TA::copyOut(s.first), TB::copyOut(s.second)}; }
};

template <class R, auto M1, auto M2, auto M3>
struct _eRecordElementTraits<R, M1, M2, M3>
    : _eJoinedElementOps<_eMemberTraits<M1>,
                         _eJoinedElementOps<_eMemberTraits<M2>, _eMemberTraits<M3>>> {
    using TA = _eMemberTraits<M1>;
    using TB = _eMemberTraits<M2>;
    using TC = _eMemberTraits<M3>;
    using Tail = _eJoinedElementOps<TB, TC>;
    using Value = R;
    using Stored = typename _eJoinedElementOps<TA, Tail>::Stored;

    static Stored view(const R& value) {
        return Stored{TA::view(value.*M1), {TB::view(value.*M2), TC::view(value.*M3)}};
    }
    static R copyOut(const Stored& s) {
        return R{TA::copyOut(s.first), TB::copyOut(s.second.first), TC::copyOut(s.second.second)};
    }
};

}  // namespace qzrt
