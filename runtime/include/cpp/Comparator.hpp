// Comparators: the ordering objects of sorted collections.
//
// _n1_Comparator<T> is the abstract order of keys of type T; its one
// concrete class _n1_SimpleComparator<T> is the natural order of T
// (_eNaturalOrder<T>): integers and enumerations signed, characters
// unsigned, strings character by character with a proper prefix first,
// references by their objects' compare with null first, pairs member by
// member, sets and maps by count, then the last, then the first key.
//
// compare(a, b) answers 0 (a before b), 1 (rank equal) or 2 (a after b).
// Comparators carry no state: one shared _n1_SimpleComparator<T> per key type
// serves every collection.
#pragma once

#include <typeinfo>

#include "cpp/Alloc.hpp"
#include "cpp/Btree_2"
#include "cpp/TypeInfo.hpp"

namespace qzrt {

template <class T>
class _n1_Comparator : public _eAnyBase {
public:
    using Key = T;

    // Class 0 of the comparator module, instantiated with T.  Built anew on
    // every call; the class descriptor keeps the result of one call.
    static _eTypeInfoHndl staticTypeInfo() {
        return _eRebuiltTypeInfo([] {
            return _eInstblTypeInfo::instantiate(_eClassTypeInfo(comparatorModuleRecord(), 0),
                                                 _eSeq<_eTypeInfoHndl>::append1(_eSeq<_eTypeInfoHndl>::empty(),
                                                                                _eTypeInfoOf<T>::get()));
        });
    }
    QZRT_ROOT_DESCRIPTOR(_n1_Comparator)

    _eAnyBase* clone() const override = 0;
    const std::type_info& typeId() const override { return typeid(_n1_Comparator); }
    // This very object, or another of exactly this class.
    bool equals(const _eAnyBase* other) const override {
        return other == this || (other != nullptr && other->typeId() == typeId());
    }

    // The order of two objects (by class), as every runtime object has.
    using _eAnyBase::compare;
    // The order of two keys.
    virtual int compare(const T& a, const T& b) const = 0;
};

template <class T>
class _n1_SimpleComparator final : public _n1_Comparator<T> {
public:
    QZRT_ALLOCATED_CLASS(_n1_SimpleComparator)

    // Class 1 of the comparator module, instantiated with T.
    static _eTypeInfoHndl staticTypeInfo() {
        return _eRebuiltTypeInfo([] {
            return _eInstblTypeInfo::instantiate(_eClassTypeInfo(comparatorModuleRecord(), 1),
                                                 _eSeq<_eTypeInfoHndl>::append1(_eSeq<_eTypeInfoHndl>::empty(),
                                                                                _eTypeInfoOf<T>::get()));
        });
    }
    QZRT_CHILD_DESCRIPTOR(_n1_SimpleComparator, _n1_Comparator<T>)

    _eAnyBase* clone() const override { return new _n1_SimpleComparator(); }
    const std::type_info& typeId() const override { return typeid(_n1_SimpleComparator); }
    bool equals(const _eAnyBase* other) const override {
        return other == this || (other != nullptr && other->typeId() == typeid(_n1_SimpleComparator));
    }

    using _eAnyBase::compare;
    int compare(const T& a, const T& b) const override { return _eNaturalOrder<T>::compare(a, b); }

    // A counted reference to the one shared comparator of T, made on the
    // first request and released at exit.
    static _eHndl<_n1_SimpleComparator> shared() {
        static _eHndl<_n1_SimpleComparator> held;
        static bool made = false;
        if (!made) {
            held = _eHndl<_n1_SimpleComparator>(new _n1_SimpleComparator());
            made = true;
        }
        return held;
    }
};

}  // namespace qzrt
