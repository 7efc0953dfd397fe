// The names the class list and the writers give to elements and types.
#pragma once

#include "cpp/Btree_2"
#include "umlimport/XMLElements.hpp"

namespace qzuml {

// The element's nameText with the flag, or "?" when that is empty.
Text elementName(const XMLElement& element, bool safe);
// elementName (not made safe), with the UML primitive types mapped to
// their generated names.
Text typeName(const XMLElement& element);
// "boolean" -> "bool", "float" -> "real", "double" -> "real"; keys compared
// exactly.  Built once.
const qzrt::_eMap<Text, Text>& primitiveTypeMap();

}  // namespace qzuml
