/*
 * Brings the spellings of a UML tag name to one form and chooses the element class that represents
 * the tag. The long prefixes are replaced by the short one, and the table of recognised tags is
 * written in the short form, so a name has to be normalised before a class is asked for.
 * TagNameTable does the same conversion as the free function but remembers results for repeated
 * names. A tag outside the table, or one that merely refers to another element, becomes an
 * unrecognised element.
 */
#include "umlimport/ElementTags.hpp"

namespace qzuml {

using namespace qzrt;

namespace {

using Text = _eSeq<wchar_t>;

bool beginsWith(const Text& name, const Text& prefix) {
    if (name.size() < prefix.size()) return false;
    for (int i = 0; i < prefix.size(); ++i)
        if (name.at(i) != prefix.at(i)) return false;
    return true;
}

// Returned as a reference to the array, which keeps its length for the range loop in longPrefixOf.
// No prefix here begins another, so their order does not affect the match.
const Text (&longPrefixes())[3] {
    static const Text prefixes[3] = {Text::fromCString(L"Model_Management."),
                                     Text::fromCString(L"Foundation.Core."),
                                     Text::fromCString(L"Foundation.Data_Types.")};
    return prefixes;
}

const Text& shortPrefix() {
    static const Text prefix = Text::fromCString(L"UML:");
    return prefix;
}

struct TagClass {
    Text tag;
    ElementClassIndex index;
};

// The tags the importer interprets, in the order they are compared.
const TagClass (&recognisedTags())[11] {
    // The length stands here and in the return type; a further entry needs both raised.
    static const TagClass table[11] = {
        {Text::fromCString(L"XMI"), ElementClassIndex::xmiRootElement},
        {Text::fromCString(L"XMI.content"), ElementClassIndex::xmiContentElement},
        {Text::fromCString(L"UML:Model"), ElementClassIndex::modelManagementModelElement},
        {Text::fromCString(L"UML:Package"), ElementClassIndex::modelManagementPackageElement},
        {Text::fromCString(L"UML:Namespace.ownedElement"), ElementClassIndex::fcNamespaceOwnedElement},
        {Text::fromCString(L"UML:Class"), ElementClassIndex::fcClassElement},
        {Text::fromCString(L"UML:Classifier.feature"), ElementClassIndex::fcClassifierFeatureElement},
        {Text::fromCString(L"UML:Attribute"), ElementClassIndex::fcAttributeElement},
        {Text::fromCString(L"UML:Operation"), ElementClassIndex::fcOperationElement},
        {Text::fromCString(L"UML:Association"), ElementClassIndex::fcAssociationElement},
        {Text::fromCString(L"UML:Generalization"), ElementClassIndex::fcGeneralizationElement},
    };
    return table;
}

// The long prefix the name begins with, or null.
const Text* longPrefixOf(const Text& name) {
    for (const Text& prefix : longPrefixes())
        if (beginsWith(name, prefix)) return &prefix;
    return nullptr;
}

// The name must begin with longPrefix, as the characters are dropped by count:
// Foundation.Core.Class loses 16 and becomes UML:Class.
Text withShortPrefix(const Text& name, const Text& longPrefix) {
    return shortPrefix().concat(name.drop(longPrefix.size()));
}

}  // namespace

Text normaliseTagName(const Text& name) {
    const Text* prefix = longPrefixOf(name);
    return prefix ? withShortPrefix(name, *prefix) : name;
}

Text TagNameTable::normalised(const Text& name) {
    // A name without a long prefix is its own normal form: nothing is made.
    const Text* prefix = longPrefixOf(name);
    if (!prefix) return name;
    // A very long name is converted anew each time and not stored, which bounds the size of the
    // names the table keeps.
    if (name.size() > heldNameLimit) return withShortPrefix(name, *prefix);
    auto found = byName.find(name);
    if (found == byName.end()) found = byName.emplace(name, withShortPrefix(name, *prefix)).first;
    return found->second;
}

// An element with an idref stands for one defined elsewhere, so it is not given a class of its own
// even when its tag is in the table. The comparison is exact, and a long-prefixed name would not
// match.
ElementClassIndex classForStartTag(const Text& normalisedName, bool hasIdref) {
    if (hasIdref) return ElementClassIndex::unrecognisedElement;
    for (const TagClass& entry : recognisedTags())
        if (entry.tag == normalisedName) return entry.index;
    return ElementClassIndex::unrecognisedElement;
}

// An empty tag must carry an id to count as a definition: UML:Class with an id and no idref is a
// class, while the same tag without an id is unrecognised. The idref case is settled here, hence
// the false passed on.
ElementClassIndex classForEmptyTag(const Text& normalisedName, bool hasId, bool hasIdref) {
    if (!hasId || hasIdref) return ElementClassIndex::unrecognisedElement;
    return classForStartTag(normalisedName, false);
}

}  // namespace qzuml
