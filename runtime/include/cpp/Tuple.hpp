// Pairs and triples: the tuple values of the runtime.
//
// A tuple is a plain structure held by value, not a runtime object.  Its
// members lie one after another in declaration order; a counted member (a
// handle, a collection, a union) owns one reference, which the tuple copies
// in member order and releases from the last member to the first (the order
// in which C++ constructs and destroys members).  A pair nested as a member
// lies in place inside the outer tuple.
#pragma once

#include <utility>

#include "cpp/btree/Elements.hpp"

namespace qzrt {

template <class A, class B>
struct _ePair {
    A first;
    B second;

    _ePair() = default;
    _ePair(const A& a, const B& b) : first(a), second(b) {}
    _ePair(const _ePair&) = default;
    _ePair(_ePair&&) = default;
    _ePair& operator=(const _ePair&) = default;
    _ePair& operator=(_ePair&&) = default;
    ~_ePair() = default;

    // Both members equal, each by its own type's equality.  The first members
    // decide first; the second members are compared only when those are equal.
    // Each member comparison takes the right-hand member as its left operand.
    friend bool operator==(const _ePair& a, const _ePair& b) {
        return b.first == a.first && b.second == a.second;
    }
    friend bool operator!=(const _ePair& a, const _ePair& b) { return !(a == b); }
};

template <class A, class B, class C>
struct _eTriple {
    A first;
    B second;
    C third;

    _eTriple() = default;
    // Copies first, then second, then third; a failing copy releases what was
    // copied before it.
    _eTriple(const A& a, const B& b, const C& c) : first(a), second(b), third(c) {}
    _eTriple(const _eTriple&) = default;
    _eTriple(_eTriple&&) = default;
    _eTriple& operator=(const _eTriple&) = default;
    _eTriple& operator=(_eTriple&&) = default;
    ~_eTriple() = default;

    friend bool operator==(const _eTriple& a, const _eTriple& b) {
        return b.first == a.first && b.second == a.second && b.third == a.third;
    }
    friend bool operator!=(const _eTriple& a, const _eTriple& b) { return !(a == b); }
};

// As elements of collections, tuples are records of their members.
template <class A, class B>
struct _eElementTraits<_ePair<A, B>>
    : _eRecordElementTraits<_ePair<A, B>, &_ePair<A, B>::first, &_ePair<A, B>::second> {};

template <class A, class B, class C>
struct _eElementTraits<_eTriple<A, B, C>>
    : _eRecordElementTraits<_eTriple<A, B, C>, &_eTriple<A, B, C>::first, &_eTriple<A, B, C>::second,
                            &_eTriple<A, B, C>::third> {};

}  // namespace qzrt
