// Wrappers: plain values as runtime objects.
//
// A wrapper holds one plain value (a basic value, a collection, a tuple or an
// enumeration ordinal) inline and answers the generic operations of runtime
// objects for it: compare, equals, clone, typeId, text, store and load.  Its
// class reports the wrapped type as its own: typeId is the native type
// identity of T and the class descriptor holds T's type information.
//
// Wrappers come from the ordinary heap (not the runtime allocator) and start
// with reference count 0; the handle that receives one takes the first
// reference.
//
//   _eStorable > _eWrapperBase<T> > _eStorableWrapperBase<T> > _eBasicTypeWrapper<T>
//                                                            > _eStorableWrapper<T>
//                                                            > X::_eWrapper (enumerations)
//              _eWrapperBase<T> > _eNonStorableWrapper<T>
#pragma once

#include <cmath>
#include <typeinfo>

#include "cpp/Any.hpp"
#include "cpp/Btree_2"
#include "cpp/Except.hpp"
#include "cpp/TypeInfo.hpp"

namespace qzrt {

template <class T>
struct _eWrapperDescriptorTag {};

// Source name of the exceptions that the wrappers raise.
#define QZRT_WRAPPERS_SOURCE L"include/cpp/Wrappers"

// ---- Text of values ------------------------------------------------------------

// The text of a value: basic values by the _e...ToString conversions,
// sequences as "seq{" + the elements' texts joined by "," + "}", tuples as
// "(" + the members' texts joined by "," + ")".
template <class T, class Enable = void>
struct _eValueText;

template <>
struct _eValueText<int> {
    static _eSeq<wchar_t> of(int v) { return _eIntToString(v); }
};
template <>
struct _eValueText<bool> {
    static _eSeq<wchar_t> of(bool v) { return _eBoolToString(v); }
};
template <>
struct _eValueText<wchar_t> {
    static _eSeq<wchar_t> of(wchar_t v) { return _eCharToString(v); }
};
template <>
struct _eValueText<double> {
    static _eSeq<wchar_t> of(double v) { return _eRealToString(v); }
};
template <>
struct _eValueText<unsigned char> {
    static _eSeq<wchar_t> of(unsigned char v) { return _eByteToString(v); }
};

template <class E>
struct _eValueText<_eSeq<E>> {
    static _eSeq<wchar_t> of(const _eSeq<E>& s) {
        _eSeq<wchar_t> text = _eSeq<wchar_t>::fromCString(L"seq{");
        const int n = s.size();
        for (int i = 0; i < n; ++i) {
            if (i > 0) text.append(L',');
            text.appendSeq(_eValueText<E>::of(s.rootNode()->at(i)));
        }
        text.append(L'}');
        return text;
    }
};

template <class A, class B>
struct _eValueText<_ePair<A, B>> {
    static _eSeq<wchar_t> of(const _ePair<A, B>& p) {
        _eSeq<wchar_t> text = _eSeq<wchar_t>::single(L'(');
        text.appendSeq(_eValueText<A>::of(p.first));
        text.append(L',');
        text.appendSeq(_eValueText<B>::of(p.second));
        text.append(L')');
        return text;
    }
};

template <class A, class B, class C>
struct _eValueText<_eTriple<A, B, C>> {
    static _eSeq<wchar_t> of(const _eTriple<A, B, C>& t) {
        _eSeq<wchar_t> text = _eSeq<wchar_t>::single(L'(');
        text.appendSeq(_eValueText<A>::of(t.first));
        text.append(L',');
        text.appendSeq(_eValueText<B>::of(t.second));
        text.append(L',');
        text.appendSeq(_eValueText<C>::of(t.third));
        text.append(L')');
        return text;
    }
};

// ---- Class descriptors of wrappers ------------------------------------------------

// The class descriptor shared by every wrapper class of T: T's own type
// information, level 1, no parent.  So a wrapper reports the wrapped type as
// its class (typeInfo of a wrapper of int is the type int).
template <class T>
const _eClassDescriptor* _eWrapperDescriptor() {
    return _eDescriptorOf<_eWrapperDescriptorTag<T>>(&_eTypeInfoOf<T>::get, nullptr);
}

// ---- The bases -------------------------------------------------------------------

template <class T>
class _eWrapperBase : public _eStorable {
public:
    using Value = T;

    explicit _eWrapperBase(const T& v) : value(v) {}
    _eWrapperBase(const _eWrapperBase& other) : _eStorable(other), value(other.value) {}
    _eWrapperBase& operator=(const _eWrapperBase&) = delete;
    ~_eWrapperBase() override = default;

    // The wrapped type's identity and descriptor, whatever the wrapper class.
    const std::type_info& typeId() const override { return typeid(T); }
    const _eClassDescriptor* typeDescriptor() const override { return _eWrapperDescriptor<T>(); }
    static _eTypeInfoHndl staticTypeInfo() { return _eTypeInfoOf<T>::get(); }

    // A wrapper is written whole by store, never field by field.
    void storeFields(_eStoreStream&) const override {
        throw _xCannotHappen(QZRT_WRAPPERS_SOURCE, detail::fixedLine::wrapperStoreFields,
                             L"Absurd method called");
    }

    T value;
};

template <class T>
class _eStorableWrapperBase : public _eWrapperBase<T> {
public:
    using _eWrapperBase<T>::_eWrapperBase;

    // Another wrapper of the same type holding an equal value.  Wrappers of
    // different types are never equal, even of numerically equal values.
    bool equals(const _eAnyBase* other) const override {
        if (other == nullptr) return false;
        if (other->typeId() != typeid(T)) return false;
        const auto* same = dynamic_cast<const _eStorableWrapperBase*>(other);
        return same != nullptr && same->value == this->value;
    }

    // The value through the storage entries of the storage stream
    // (_eValueStorage<T>); raises _xCannotHappen when none is bound for T.
    void store(_eStoreStream& stream) const override;
    void load(_eFillStream& stream) override;
};

// How values of type T go to and come from a storage stream.  The runtime
// does not know the storage stream, so the storage layer binds these: the
// basic values, the strings and byte sequences and every closed enumeration
// when the first storage stream is made, other types (tuples) through
// bindValueStorage<T>() of storage/WrapperStorage.hpp.
template <class T>
struct _eValueStorage {
    using StoreFn = void (*)(_eStoreStream&, const T&);
    using LoadFn = void (*)(_eFillStream&, T&);
    static StoreFn& storeFn() noexcept {
        static StoreFn fn = nullptr;
        return fn;
    }
    static LoadFn& loadFn() noexcept {
        static LoadFn fn = nullptr;
        return fn;
    }
};

template <class T>
void _eStorableWrapperBase<T>::store(_eStoreStream& stream) const {
    const auto fn = _eValueStorage<T>::storeFn();
    if (fn == nullptr) throw _xCannotHappen(QZRT_WRAPPERS_SOURCE, __LINE__, L"no storage entry for the value type");
    fn(stream, this->value);
}
template <class T>
void _eStorableWrapperBase<T>::load(_eFillStream& stream) {
    const auto fn = _eValueStorage<T>::loadFn();
    if (fn == nullptr) throw _xCannotHappen(QZRT_WRAPPERS_SOURCE, __LINE__, L"no storage entry for the value type");
    fn(stream, this->value);
}

// ---- Basic values ------------------------------------------------------------------

// Order of two basic values: int signed, bool false before true, wchar_t
// unsigned, double numeric (a NaN on either side ranks equal), unsigned
// char unsigned.
template <class T>
inline int _eBasicRank(T a, T b) {
    if constexpr (std::is_same_v<T, double>) {
        if (std::isnan(a) || std::isnan(b)) return _eRankSame;
        return a < b ? _eRankLess : (b < a ? _eRankGreater : _eRankSame);
    } else if constexpr (std::is_same_v<T, bool>) {
        return a == b ? _eRankSame : (a ? _eRankGreater : _eRankLess);
    } else {
        return _eNaturalOrder<T>::compare(a, b);
    }
}

template <class T>
class _eBasicTypeWrapper final : public _eStorableWrapperBase<T> {
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, bool> || std::is_same_v<T, wchar_t> ||
                      std::is_same_v<T, double> || std::is_same_v<T, unsigned char>,
                  "basic wrappers exist for int, bool, wchar_t, double and unsigned char");

public:
    explicit _eBasicTypeWrapper(T v = T()) : _eStorableWrapperBase<T>(v) {}

    _eAnyBase* clone() const override { return new _eBasicTypeWrapper(this->value); }

    // By value against a wrapper of the same type; otherwise by class.
    int compare(const _eAnyBase* other) const override {
        const auto* same = dynamic_cast<const _eBasicTypeWrapper*>(other);
        if (same == nullptr) return _eAnyBase::compare(other);
        return _eBasicRank<T>(this->value, same->value);
    }

    _eSeq<wchar_t> toString() const override { return _eValueText<T>::of(this->value); }
};

// ---- Collections and tuples ----------------------------------------------------------

// A storable collection or tuple.  Constructing and cloning share the
// collections (copy-on-write handles); compare is the order by class.
template <class T>
class _eStorableWrapper final : public _eStorableWrapperBase<T> {
public:
    _eStorableWrapper() : _eStorableWrapperBase<T>(T()) {}
    explicit _eStorableWrapper(const T& v) : _eStorableWrapperBase<T>(v) {}

    _eAnyBase* clone() const override { return new _eStorableWrapper(this->value); }
    _eSeq<wchar_t> toString() const override { return _eValueText<T>::of(this->value); }
};

// A collection that is never stored: store and load do nothing, and it has no
// text of its own.
template <class T>
class _eNonStorableWrapper final : public _eWrapperBase<T> {
public:
    _eNonStorableWrapper() : _eWrapperBase<T>(T()) {}
    explicit _eNonStorableWrapper(const T& v) : _eWrapperBase<T>(v) {}

    _eAnyBase* clone() const override { return new _eNonStorableWrapper(this->value); }
    bool equals(const _eAnyBase* other) const override {
        if (other == nullptr) return false;
        if (other->typeId() != typeid(T)) return false;
        const auto* same = dynamic_cast<const _eNonStorableWrapper*>(other);
        return same != nullptr && same->value == this->value;
    }
    void store(_eStoreStream&) const override {}
    void load(_eFillStream&) override {}
};

// ---- Exact class test ----------------------------------------------------------------

// The object is not null and its type identity is exactly `type` (a class
// derived from it does not count).
inline bool isExactType(const _eAnyBase* object, const std::type_info& type) {
    return object != nullptr && object->typeId() == type;
}

}  // namespace qzrt
