// The names the class list and the writers give to elements and types.
#pragma once

#include "cpp/Btree_2"
#include "umlimport/ContentText.hpp"
#include "umlimport/XMLElements.hpp"

namespace qzuml {

// The element's nameText with the flag, or "?" when that is empty.
Text elementName(const XMLElement& element, bool safe);
// elementName (not made safe), with the UML primitive types mapped to
// their generated names.
Text typeName(const XMLElement& element);
// The name a class is declared by and referred to as a type in generated
// text: its elementName made safe of reserved words, with the UML primitive
// types mapped (a class named "end" is "end_", one named "double" "real").
Text classTypeName(const XMLElement& classElement);
// The names of the classes that the class list keeps out as the language's
// built-in types (a class list name, so "float" is among them as "real").
const TagSet& builtinTypeNames();
bool isBuiltinTypeName(const Text& name);
// The name another declaration refers to the element by as a type: for a
// class, its typeName when that is a built-in type's (builtinTypeNames: a
// class "float" is referred to as "real", one "set" as "set"), else
// classTypeName; else typeName with "_" appended to a keyword
// of the language (a data type named "const" is "const_"); the language's
// type names ("int", "string") stay, as they name its own types.
Text referenceTypeName(const XMLElement& element);
// "boolean" -> "bool", "float" -> "real", "double" -> "real"; keys compared
// exactly.  Built once.
const qzrt::_eMap<Text, Text>& primitiveTypeMap();

}  // namespace qzuml
