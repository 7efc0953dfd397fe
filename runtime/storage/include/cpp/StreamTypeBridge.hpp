// The link between the storage stream's view of a type (a name with its
// parameter count, separators, arguments and flags) and the runtime's type
// information and module registry.  Kept apart from the stream's own headers
// so that the runtime's type headers need not meet the library's.
#pragma once

#include <string>
#include <vector>

#include "cpp/Any.hpp"

namespace qzrt {

// A type as the stream writes it, with the runtime's type information (held
// as an _eAny) when there is one.
struct _eBridgeType {
    std::wstring name;
    int params = 0;
    std::vector<int> separators;
    std::vector<_eBridgeType> args;
    bool from = false;
    bool ref = false;
    _eHndl<_eAny> runtime;
};

// The runtime's type information of a class listed by a registered module;
// raises the stream exception of kind 5, naming the type, when none lists it.
_eHndl<_eAny> runtimeClassByName(const std::wstring& name, int params, const std::vector<int>& separators);
// The generic runtime type instantiated over the arguments' runtime types
// (each with its flags); null when an argument has none.
_eHndl<_eAny> runtimeInstance(const _eHndl<_eAny>& generic, const std::vector<_eBridgeType>& args);
// A blank object of the runtime type (raises kind 3 or 5 when the program
// cannot make one).
_eHndl<_eAnyBase> runtimeNewObject(const _eHndl<_eAny>& type);
// The type of a value from its class descriptor; false when it has none.
bool runtimeTypeOfValue(const _eAnyBase& value, _eBridgeType& out);
// The stream's view of a runtime type information; false for a null one.
bool runtimeTypeToBridge(const _eHndl<_eInstblTypeInfo>& type, _eBridgeType& out);

}  // namespace qzrt
