// Which associations and generalizations concern a class: the typed ends of
// an association, the child of a generalization, and the dictionary's
// filters over them.
#include "umlimport/ContentText.hpp"
#include "umlimport/Dictionary.hpp"
#include "umlimport/XMLElements.hpp"

namespace qzuml {

using namespace qzrt;

namespace {

// The two steps from an association to its ends: the connection child, then the ends inside it.
// descendantsAlong takes the tags in this order, outermost first.
const TagPath& endPath() {
    static const TagPath path = [] {
        TagPath p;
        p.append(lit(L"UML:Association.connection"));
        p.append(lit(L"UML:AssociationEnd"));
        return p;
    }();
    return path;
}

const Text& endTypeTag() {
    static const Text tag = lit(L"UML:AssociationEnd.type");
    return tag;
}

}  // namespace

// Collects the type id of the association's ends, in the order the ends are found. An id is kept
// even when it repeats, so an association from a class to itself gives that id twice. Where an
// end's type reference cannot be followed, referencedTypeId supplies a marker text, and that goes
// into the list like an id.
ElementIds FCAssociationElement::endTypeIds(const Context& ctx) const {
    ElementIds ids;
    const ElementList ends = content->descendantsAlong(endPath());
    for (int i = 0; i < ends.size(); ++i) {
        const ElementList types = ends.at(i)->content->childrenTagged(endTypeTag());
        // The first type child counts and further ones are ignored. An end without one adds
        // nothing, so positions in ids need not match positions in ends.
        if (types.size() > 0) ids.append(types.at(0)->content->referencedTypeId(ctx));
    }
    return ids;
}

bool FCAssociationElement::hasEndOfType(const Text& classId, const Context& ctx) const {
    const ElementIds ids = endTypeIds(ctx);
    for (int i = 0; i < ids.size(); ++i)
        if (ids.at(i) == classId) return true;
    return false;
}

// Needs exactly one child or subtype role holding exactly one class reference. Otherwise the
// result is a marker text and not an id, so callers cannot take a non-empty result as proof of a
// class.
Text FCGeneralizationElement::childId(const Context& ctx) const {
    static const TagSet roles = tagsOf({L"UML:Generalization.child", L"UML:Generalization.subtype"});
    static const TagSet classes = tagsOf({L"UML:Class", L"UML:GeneralizableElement"});
    static const Text idref = lit(L"xmi.idref");
    return content->grandchildAttributeIn(roles, classes, idref, ctx);
}

bool FCGeneralizationElement::hasChildId(const Text& classId, const Context& ctx) const {
    return childId(ctx) == classId;
}

// Relations filed by the class id they mention, so that a lookup need not go through all of them.
// The keys are the texts endTypeIds and childId return, markers included.
struct XMLDictionary::RelationIndex {
    _eMap<Text, AssociationSet> associationsByClass;
    _eMap<Text, GeneralizationSet> generalizationsByClass;
};

namespace {

template <class T>
void file(_eMap<Text, _eSet<T>>& index, const Text& classId, const T& element) {
    const auto range = index.findKey(classId);
    if (range.first == range.second) {
        index.put(classId, _eSet<T>::add(_eSet<T>(), element));
        return;
    }
    // The set is extended outside the map and put back under the same key, since put is what
    // stores the new content.
    _eSet<T> set = index.pairAt(range.first).second;
    set.insert(element);
    index.put(classId, set);
}

}  // namespace

// Builds the index on the first call and returns the same one afterwards. The context matters for
// that first call only: later calls ignore theirs. An association with ends typed c1 and c2 is
// filed under both ids, a generalization under its child alone.
const XMLDictionary::RelationIndex& XMLDictionary::relationIndex(const Context& ctx) const {
    if (index) return *index;
    auto built = std::make_shared<RelationIndex>();
    // In set order, so that every filed set keeps the dictionary's order.
    for (int i = 0; i < associations.size(); ++i) {
        const _eHndl<FCAssociationElement> association = associations.at(i);
        const ElementIds ids = association->endTypeIds(ctx);
        for (int k = 0; k < ids.size(); ++k) file(built->associationsByClass, ids.at(k), association);
    }
    for (int i = 0; i < generalizations.size(); ++i) {
        const _eHndl<FCGeneralizationElement> generalization = generalizations.at(i);
        file(built->generalizationsByClass, generalization->childId(ctx), generalization);
    }
    // Stored once complete: if reading an id throws, the member stays null and the next call
    // starts again.
    index = built;
    return *index;
}

// Gives the associations hasEndOfType would accept, without reading their ends again; an id that
// was never filed gives an empty set.
XMLDictionary::AssociationSet XMLDictionary::associationsOf(const Text& classId, const Context& ctx) const {
    const auto& byClass = relationIndex(ctx).associationsByClass;
    const auto range = byClass.findKey(classId);
    return range.first == range.second ? AssociationSet() : byClass.pairAt(range.first).second;
}

XMLDictionary::GeneralizationSet XMLDictionary::generalizationsOf(const Text& classId, const Context& ctx) const {
    const auto& byClass = relationIndex(ctx).generalizationsByClass;
    const auto range = byClass.findKey(classId);
    return range.first == range.second ? GeneralizationSet() : byClass.pairAt(range.first).second;
}

XMLDictionary::AssociationSet Context::associationsOf(const Text& classId) const {
    return dictionary ? dictionary->associationsOf(classId, *this) : XMLDictionary::AssociationSet();
}

XMLDictionary::GeneralizationSet Context::generalizationsOf(const Text& classId) const {
    return dictionary ? dictionary->generalizationsOf(classId, *this) : XMLDictionary::GeneralizationSet();
}

}  // namespace qzuml
