// _eFrom<X>: a counted reference to an object of class X or of any class
// derived from X.  It is held, copied and compared like _eHndl<X>; the type
// information of _eFrom<X> is X's with the "from" flag set.
#pragma once

#include <cstddef>
#include <utility>

#include "cpp/Any.hpp"
#include "cpp/btree/Elements.hpp"

namespace qzrt {

template <class X>
class _eFrom : public _eHndl<X> {
public:
    _eFrom() noexcept = default;
    _eFrom(std::nullptr_t) noexcept {}
    explicit _eFrom(X* object) : _eHndl<X>(object) {}
    _eFrom(const _eHndl<X>& h) : _eHndl<X>(h) {}
    _eFrom(_eHndl<X>&& h) noexcept : _eHndl<X>(std::move(h)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, X*>>>
    _eFrom(const _eHndl<U>& h) : _eHndl<X>(h.get()) {}

    // Takes ownership of an already-counted pointer.
    static _eFrom adopt(X* counted) noexcept { return _eFrom(_eHndl<X>::adopt(counted)); }
};

template <class X>
struct _eFromElementHooks {
    static _eAnyBase* refOf(const _eFrom<X>& h) noexcept { return h.get(); }
    static _eFrom<X> adopt(_eAnyBase* counted) noexcept { return _eFrom<X>::adopt(static_cast<X*>(counted)); }
    static bool equalRefs(const _eAnyBase* a, const _eAnyBase* b) { return _eSameOrEqual(a, b); }
};

template <class X>
struct _eElementTraits<_eFrom<X>> : _eCountedElementTraits<_eFrom<X>, _eFromElementHooks<X>> {};

}  // namespace qzrt
