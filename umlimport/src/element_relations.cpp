// Which associations and generalizations concern a class: the typed ends of
// an association, the child of a generalization, and the dictionary's
// filters over them.
#include "umlimport/Dictionary.hpp"
#include "umlimport/XMLElements.hpp"

namespace qzuml {

using namespace qzrt;

namespace {

Text lit(const wchar_t* s) { return Text::fromCString(s); }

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

ElementIds FCAssociationElement::endTypeIds(const Context& ctx) const {
    ElementIds ids;
    const ElementList ends = content->descendantsAlong(endPath());
    for (int i = 0; i < ends.size(); ++i) {
        const ElementList types = ends.at(i)->content->childrenTagged(endTypeTag());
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

Text FCGeneralizationElement::childId(const Context& ctx) const {
    static const TagSet roles = [] {
        TagSet set;
        set.insert(lit(L"UML:Generalization.child"));
        set.insert(lit(L"UML:Generalization.subtype"));
        return set;
    }();
    static const TagSet classes = [] {
        TagSet set;
        set.insert(lit(L"UML:Class"));
        set.insert(lit(L"UML:GeneralizableElement"));
        return set;
    }();
    static const Text idref = lit(L"xmi.idref");
    return content->grandchildAttributeIn(roles, classes, idref, ctx);
}

bool FCGeneralizationElement::hasChildId(const Text& classId, const Context& ctx) const {
    return childId(ctx) == classId;
}

XMLDictionary::AssociationSet XMLDictionary::associationsOf(const Text& classId, const Context& ctx) const {
    AssociationSet out;
    for (int i = 0; i < associations.size(); ++i) {
        const _eHndl<FCAssociationElement> association = associations.at(i);
        if (association->hasEndOfType(classId, ctx)) out.insert(association);
    }
    return out;
}

XMLDictionary::GeneralizationSet XMLDictionary::generalizationsOf(const Text& classId, const Context& ctx) const {
    GeneralizationSet out;
    for (int i = 0; i < generalizations.size(); ++i) {
        const _eHndl<FCGeneralizationElement> generalization = generalizations.at(i);
        if (generalization->hasChildId(classId, ctx)) out.insert(generalization);
    }
    return out;
}

XMLDictionary::AssociationSet Context::associationsOf(const Text& classId) const {
    return dictionary ? dictionary->associationsOf(classId, *this) : XMLDictionary::AssociationSet();
}

XMLDictionary::GeneralizationSet Context::generalizationsOf(const Text& classId) const {
    return dictionary ? dictionary->generalizationsOf(classId, *this) : XMLDictionary::GeneralizationSet();
}

}  // namespace qzuml
