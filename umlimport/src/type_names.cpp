/*
 * Works out the type name written for a model element. The element's name is read, with "?" for an
 * empty one, and passed through a small map of primitive names. References build on this: a class
 * may keep a built-in name or take its safe name, and another element's name is kept apart from
 * the keywords. Both tables are built on first use.
 */
#include "umlimport/TypeNames.hpp"

#include "umlimport/ContentText.hpp"
#include "umlimport/ReservedWords.hpp"

namespace qzuml {

using namespace qzrt;

const _eMap<Text, Text>& primitiveTypeMap() {
    static const _eMap<Text, Text> map = [] {
        _eMap<Text, Text> m;
        m.put(Text::fromCString(L"boolean"), Text::fromCString(L"bool"));
        m.put(Text::fromCString(L"float"), Text::fromCString(L"real"));
        m.put(Text::fromCString(L"double"), Text::fromCString(L"real"));
        return m;
    }();
    return map;
}

Text elementName(const XMLElement& element, bool safe) {
    const Text name = element.nameText(safe);
    return name.size() == 0 ? Text::fromCString(L"?") : name;
}

namespace {

// One exact lookup, not repeated on its result: "double" gives "real", while "Double" has no entry
// and stays as it is.
Text mapped(const Text& name) {
    const _eMap<Text, Text>& map = primitiveTypeMap();
    return map.containsKey(name) ? map.at(name) : name;
}

}  // namespace

Text typeName(const XMLElement& element) { return mapped(elementName(element, false)); }

Text classTypeName(const XMLElement& classElement) { return mapped(elementName(classElement, true)); }

const TagSet& builtinTypeNames() {
    static const TagSet names = tagsOf({L"Boolean", L"Byte", L"Character", L"Double", L"Integer", L"String", L"bag",
                                         L"bool", L"map", L"pair", L"real", L"seq", L"set", L"triple"});
    return names;
}

bool isBuiltinTypeName(const Text& name) {
    const auto found = builtinTypeNames().find(name);
    return found.first != found.second;
}

// A class named "float" is listed as "real", a built-in name, and keeps it; one named "Order" gets
// its safe name instead.
Text referenceTypeName(const XMLElement& element) {
    if (element.typeId() == typeid(FCClassElement)) {
        const Text listed = typeName(element);
        return isBuiltinTypeName(listed) ? listed : classTypeName(element);
    }
    // The language's own type names stand for its types; a keyword would
    // be read as one.
    const Text name = typeName(element);
    return isZorvaneKeyword(name) ? name.concat(Text::fromCString(L"_")) : name;
}

}  // namespace qzuml
