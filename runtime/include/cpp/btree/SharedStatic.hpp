// Shared default objects: one object per use site (the shared empty leaf of
// an element type, a shared comparator, a default hook object, ...), built on
// first use and kept for the whole life of the process.
//
//   static _eHndl<C> shared() {
//       return _eHndl<C>(_eKeptObject<C>([] { return new C(); }));
//   }
//
// The object is built under the language's guard for function-local statics;
// when building it fails, the failure passes on and the next call builds again.
// The static holds one reference that is never given back, so the object
// outlives every value that may still release a reference to it while the
// process ends (statics are destroyed in no order that the runtime controls).
// A handle taken from it follows the handle rule: while the object is being
// changed in place (locked), the handle receives a clone.
#pragma once

#include "cpp/Any.hpp"

namespace qzrt {

// `make` returns a new object (count 0); each distinct `make` (each lambda)
// has its own object.
template <class C, class Make>
C* _eKeptObject(Make make) {
    static C* const object = [&make] {
        C* fresh = make();
        fresh->addRef();
        return fresh;
    }();
    return object;
}

}  // namespace qzrt
