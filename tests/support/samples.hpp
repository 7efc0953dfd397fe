// Sample element values made from a number, for the collection and node
// tests, and the number read back.
//
//   qztest::Sample<T>::make(i)       a value of T made from the number i
//   qztest::Sample<T>::key(v)        the number back from a value (-1 when
//                                    the value is not one make gives)
//   qztest::Sample<T>::slotKey(s)    the number back from the value's stored
//                                    slot (_eElementTraits<T>::Stored)
//   qztest::Sample<T>::slotRefs(s, out)
//                                    appends the use counts of the objects
//                                    the slot holds (none for plain values)
//
// The element types of the runtime itself are given here; a test's own
// stand-in types specialise Sample next to their definition.
#pragma once

#include <cstdint>
#include <vector>

#include "cpp/Btree_2"
#include "support.hpp"

namespace qztest {

template <class T>
struct Sample;

template <>
struct Sample<int> {
    static int make(int i) { return i; }
    static int key(const int& v) { return v; }
    static int slotKey(const int& s) { return s; }
    static void slotRefs(const int&, std::vector<std::int32_t>&) {}
};

// Bytes keep the number modulo 256.
template <>
struct Sample<unsigned char> {
    static unsigned char make(int i) { return static_cast<unsigned char>(i); }
    static int key(const unsigned char& v) { return v; }
    static int slotKey(const unsigned char& s) { return s; }
    static void slotRefs(const unsigned char&, std::vector<std::int32_t>&) {}
};

// Handles to a Probe holding the number.  makeOrNull gives a null handle for
// every 50th number (49, 99, ...), for tests that also meet null slots.
template <>
struct Sample<qzrt::_eHndl<Probe>> {
    using H = qzrt::_eHndl<Probe>;
    static H make(int i) { return H(new Probe(i)); }
    static H makeOrNull(int i) { return i % 50 == 49 ? H() : make(i); }
    static int key(const H& v) { return v ? v->value : -1; }
    static int slotKey(const qzrt::_eCountedSlot& s) { return s.ref ? static_cast<const Probe*>(s.ref)->value : -1; }
    static void slotRefs(const qzrt::_eCountedSlot& s, std::vector<std::int32_t>& out) {
        out.push_back(s.ref ? s.ref->count() : 0);
    }
};

}  // namespace qztest
