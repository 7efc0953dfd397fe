// Class declarations, and the members and parents that associations and
// generalizations give a class.
#include <initializer_list>

#include "umlimport/ContentText.hpp"
#include "umlimport/Dictionary.hpp"
#include "umlimport/DocumentOutput.hpp"
#include "umlimport/MemberOutput.hpp"
#include "umlimport/ReservedWords.hpp"
#include "umlimport/TypeNames.hpp"

namespace qzuml {

using namespace qzrt;

namespace {

TokenList tokens(std::initializer_list<Text> words) {
    TokenList list;
    for (const Text& w : words) list.append(w);
    return list;
}

ZorvaneOutput::Handle out(std::initializer_list<Text> words) { return ZorvaneOutput::fromTokens(tokens(words)); }

bool is(const Text& text, const wchar_t* word) { return text == lit(word); }

const Text& xmiId() {
    static const Text name = lit(L"xmi.id");
    return name;
}

const Text& endTypeTag() {
    static const Text tag = lit(L"UML:AssociationEnd.type");
    return tag;
}

const Text& navigableAttribute() {
    static const Text name = lit(L"isNavigable");
    return name;
}

const Text& navigableTag() {
    static const Text tag = lit(L"UML:AssociationEnd.isNavigable");
    return tag;
}

// find gives a range of positions; both ends are equal when the word is not in the set.
bool contains(const TagSet& set, const Text& word) {
    const auto found = set.find(word);
    return found.first != found.second;
}

// The element's name as the text of another class refers to it as a type
// (referenceTypeName); "?" for a type whose name may not be written, as for
// a refused class.
Text referenceName(const XMLElement& type, const Context& ctx) {
    // The typeid test takes exactly FCClassElement. Such a class goes through writtenClassName, so
    // that a reference follows any renaming the class scope settled; every other element is named
    // by referenceTypeName alone.
    const Text name =
        type.typeId() == typeid(FCClassElement) ? ctx.writtenClassName(type, false) : referenceTypeName(type);
    // A name refused here is noted in typeWarnings and leaves refusedNames as it was, unlike a
    // refusal in writtenName. Code that compares refusedNames before and after therefore does not
    // see it.
    return ctx.typeNameWritten(name, type) ? name : lit(L"?");
}

// The type the single child tagged `tag` refers to (referencedTypeId), or
// null.
_eHndl<XMLElement> childReferencedType(const XMLElement& element, const Text& tag, const Context& ctx) {
    const ElementList children = element.content->childrenTagged(tag);
    // With no such child, or with several, no single type can be named. The result is also null
    // when the dictionary holds no element under the id, which includes ids that clashed when
    // dictionaries were merged.
    if (children.size() != 1) return nullptr;
    return ctx.elementById(children.at(0)->content->referencedTypeId(ctx));
}

// A section keyword and its members.
ZorvaneOutput::Handle section(const wchar_t* keyword, const ZorvaneOutput::Handle& members) {
    return ZorvaneOutput::prependTokens(*members, tokens({lit(keyword)}));
}

}  // namespace

// ---- classes ------------------------------------------------------------------------------

bool isLeaf(const XMLElement& classElement, const Context& ctx) {
    // Only the exact text "true" counts; whatever else propertyValue gives reads as not leaf.
    return is(propertyValue(classElement, lit(L"isLeaf"), lit(L"UML:GeneralizableElement.isLeaf"), ctx), L"true");
}

bool isAbstract(const XMLElement& classElement, const Context& ctx) {
    return is(propertyValue(classElement, lit(L"isAbstract"), lit(L"UML:GeneralizableElement.isAbstract"), ctx),
              L"true");
}

// Merges what each association of the class gives it. Associations are found by the class's
// "xmi.id", so a class without that attribute gets nothing from them.
ZorvaneSections::Handle associationSections(const XMLElement& classElement, const Context& ctx) {
    if (!classElement.hasAttribute(xmiId())) return ZorvaneSections::empty();
    const Text id = attributeText(classElement, xmiId(), ctx);
    const XMLDictionary::AssociationSet associations = ctx.associationsOf(id);
    // The early return keeps at(0) below within range; the loop then starts at the second
    // association.
    if (associations.size() == 0) return ZorvaneSections::empty();
    ZorvaneSections::Handle all = associations.at(0)->endSections(id, ctx);
    for (int i = 1; i < associations.size(); ++i)
        all = ZorvaneSections::merge(*all, *associations.at(i)->endSections(id, ctx));
    return all;
}

// Each parent brings its own lead word: "inherits" before the first, a comma before the others.
// Parents A and B give "inherits A , B", and a class without parents gives no tokens at all.
ZorvaneOutput::Handle inheritsClause(const XMLElement& classElement, const Context& ctx) {
    if (!classElement.hasAttribute(xmiId())) return ZorvaneOutput::empty();
    const Text id = attributeText(classElement, xmiId(), ctx);
    const XMLDictionary::GeneralizationSet parents = ctx.generalizationsOf(id);
    if (parents.size() == 0) return ZorvaneOutput::empty();
    ZorvaneOutput::Handle clause = ZorvaneOutput::empty();
    for (int i = 0; i < parents.size(); ++i) {
        // A parent that cannot be resolved or whose name is refused still yields "?", so no lead
        // word is left without a name after it.
        const ZorvaneOutput::Handle parent = parents.at(i)->parentTypeOutput(ctx);
        clause = ZorvaneOutput::concat(*clause, *ZorvaneOutput::prependTokens(*parent, tokens({lit(i == 0 ? L"inherits" : L",")})));
    }
    return clause;
}

// The names of the class's members as a scope: its attributes and
// operations, and the named ends of its associations (both ends of each,
// the class's own among them: a scope a little wider than the members).
NameScope classMemberScope(const XMLElement& classElement, const Context& ctx) {
    NameScope scope;
    // (A member without a name of its own adds the importer's "?" or
    // marker, which no mapping changes.)
    auto add = [&](const XMLElement& member) {
        // Both forms are needed: the scope looks a member up by its model name and compares the
        // mapped one to find the names that would meet.
        const Text model = elementName(member, false);
        scope.add(model, safeIdentifier(model));
    };
    static const Text featureTag = lit(L"UML:Classifier.feature");
    static const TagSet memberTags = tagsOf({L"UML:Attribute", L"UML:Operation"});
    const ElementList features = classElement.content->childrenTagged(featureTag);
    for (int i = 0; i < features.size(); ++i) {
        const ElementList members = features.at(i)->content->childrenTaggedIn(memberTags);
        for (int k = 0; k < members.size(); ++k) add(*members.at(k));
    }
    if (classElement.hasAttribute(xmiId())) {
        const XMLDictionary::AssociationSet associations = ctx.associationsOf(attributeText(classElement, xmiId(), ctx));
        for (int i = 0; i < associations.size(); ++i) {
            const ElementList ends = typedEnds(*associations.at(i));
            for (int k = 0; k < ends.size(); ++k) add(*ends.at(k));
        }
    }
    // Must follow the last add: settle works out the renamings from the names gathered so far and
    // then clears that list.
    scope.settle();
    return scope;
}


// Writes the whole declaration of one class, or nothing if the class is not among the names asked
// for or its own name is refused. The name is settled first, then the members are made under a
// context of their own, and last the head, the parents and the sections are joined.
ZorvaneOutput::Handle FCClassElement::outputClasses(const NameSet& names, const Context& ctx) const {
    const Text name = typeName(*this);
    if (!contains(names, name)) return ZorvaneOutput::empty();
    // The members are made under a context that names this class, by which
    // operations know its constructors and refused names their class.
    const _eHndl<Context> memberContext = Context::withClassName(_eHndl<Context>(new Context(ctx)), name);
    // A class whose own name may not be written is left out, as a member
    // is left out of its class: the refusal names it.
    const int refusedBefore = memberContext->refusedNames;
    // The place "class" keeps writtenName from looking in a member scope; writtenClassName has
    // already applied the class scope. Only a refusal can raise the count between the two
    // readings.
    const Text declared = memberContext->writtenName(ctx.writtenClassName(*this, true), L"class", *this);
    if (memberContext->refusedNames != refusedBefore) return ZorvaneOutput::empty();
    Text met;
    // Asked again only for met, the name that forced a renaming. If class "end" is mapped to
    // "end_" while the model has another class "end_" that keeps its name, the first is declared
    // as "end__" and met is "end_". Without such a clash met stays empty and no warning is noted.
    if (ctx.classScope) ctx.classScope->written(name, classTypeName(*this), &met);
    if (met.size() != 0 && ctx.typeWarnings) {
        NameRefusal renamed = NameRefusal::of(lit(L"class"), elementName(*this, false), name, location);
        renamed.writtenAs = declared;
        renamed.met = met;
        renamed.part = classTypeName(*this);
        renamed.scopeKind = lit(L"class");
        ctx.typeWarnings->push_back(renamed);
    }
    // writtenName needs memberClass to build the scope of member names, which it does at the first
    // name ending in "_". The copied context may carry a scope built for another class, so it is
    // dropped here, before any member is written.
    memberContext->memberClass = this;
    memberContext->memberScope.reset();
    const ZorvaneSections::Handle fromAssociations = associationSections(*this, *memberContext);
    static const Text featureTag = lit(L"UML:Classifier.feature");
    const ZorvaneSections::Handle features = content->memberSectionsOf(featureTag, *memberContext);
    const ZorvaneSections::Handle sections = ZorvaneSections::merge(*features, *fromAssociations);

    TokenList head;
    // Leaf is tested first: a class marked both leaf and abstract is written as "final", without
    // "deferred".
    if (isLeaf(*this, ctx))
        head.append(lit(L"final"));
    else if (isAbstract(*this, ctx))
        head.append(lit(L"deferred"));
    head.appendSeq(tokens({lit(L"class"), declared, lit(L"^=")}));

    ZorvaneOutput::Handle text = ZorvaneOutput::concat(*ZorvaneOutput::fromTokens(head), *inheritsClause(*this, ctx));
    const bool noAbstract = ZorvaneOutput::isEmpty(*sections->abstractPart);
    const bool noConfined = ZorvaneOutput::isEmpty(*sections->confinedPart);
    if (!noAbstract) text = ZorvaneOutput::concat(*text, *section(L"abstract", sections->abstractPart));
    if (!noConfined) text = ZorvaneOutput::concat(*text, *section(L"confined", sections->confinedPart));
    // The interface section is written even when empty if the other two are empty, so that a class
    // has at least one section. A class Foo without parents or members becomes "class Foo ^=
    // interface end ;".
    if (!ZorvaneOutput::isEmpty(*sections->interfacePart) || (noAbstract && noConfined))
        text = ZorvaneOutput::concat(*text, *section(L"interface", sections->interfacePart));
    return ZorvaneOutput::appendTokens(*text, tokens({lit(L"end"), lit(L";")}));
}

// The class as a type in a declaration: a leaf class by its name alone, any other as "from" and
// its name. A refused name gives "?" without "from".
ZorvaneOutput::Handle FCClassElement::typeNameOutput(const Context& ctx) const {
    const Text name = ctx.writtenClassName(*this, false);
    if (!ctx.typeNameWritten(name, *this)) return out({lit(L"?")});
    return isLeaf(*this, ctx) ? out({name}) : out({lit(L"from"), name});
}

// ---- generalizations ------------------------------------------------------------------------

ZorvaneOutput::Handle FCGeneralizationElement::parentTypeOutput(const Context& ctx) const {
    static const TagSet roles = tagsOf({L"UML:Generalization.parent", L"UML:Generalization.supertype"});
    static const TagSet classes = tagsOf({L"UML:Class", L"UML:GeneralizableElement"});
    static const Text idref = lit(L"xmi.idref");
    // The parent is only referred to by "xmi.idref", so it has to be looked up in the dictionary,
    // and an id not found there ends as "?".
    const _eHndl<XMLElement> parent = ctx.elementById(content->grandchildAttributeIn(roles, classes, idref, ctx));
    return out({parent ? referenceName(*parent, ctx) : lit(L"?")});
}

// ---- associations ---------------------------------------------------------------------------

ElementList typedEnds(const XMLElement& association) {
    static const TagPath endPath = [] {
        TagPath path;
        path.append(lit(L"UML:Association.connection"));
        path.append(lit(L"UML:AssociationEnd"));
        return path;
    }();
    const ElementList ends = association.content->descendantsAlong(endPath);
    ElementList typed;
    for (int i = 0; i < ends.size(); ++i)
        if (ends.at(i)->content->hasChildTagged(endTypeTag())) typed.append(ends.at(i));
    return typed;
}

// The member that farEnd gives the class with id classId, provided ownEnd is the end attached to
// that class. It is empty when ownEnd does not have exactly one type, when that type is another
// class, or when farEnd is not navigable.
ZorvaneSections::Handle endPairSections(const XMLElement& ownEnd, const XMLElement& farEnd, const Text& classId,
                                        const Context& ctx) {
    const ElementList types = ownEnd.content->childrenTagged(endTypeTag());
    if (types.size() != 1 || types.at(0)->content->referencedTypeId(ctx) != classId) return ZorvaneSections::empty();
    if (!is(propertyValue(farEnd, navigableAttribute(), navigableTag(), ctx), L"true")) return ZorvaneSections::empty();
    static const TagSet wholes = tagsOf({L"composite", L"aggregate"});
    // ref is false only if both hold: ownEnd is not navigable, and its aggregation is "composite"
    // or "aggregate". A composite own end that is navigable still gives true.
    const bool ref = is(propertyValue(ownEnd, navigableAttribute(), navigableTag(), ctx), L"true") ||
                     !contains(wholes, propertyValue(ownEnd, lit(L"aggregation"),
                                                     lit(L"UML:AssociationEnd.aggregation"), ctx));
    return endAttributeSections(farEnd, ref, ctx);
}

ZorvaneSections::Handle endAttributeSections(const XMLElement& farEnd, bool ref, const Context& ctx) {
    // Both counts are taken before any name is written, so that memberUnlessRefused can be told
    // where this member began. Read later, they would already include its own refusals.
    const int refusedBefore = ctx.refusedNames;
    const std::size_t notedBefore = ctx.refusals ? ctx.refusals->size() : 0;
    // An end without a name is named after its type, as written.
    const _eHndl<XMLElement> farType = farEnd.hasName() ? nullptr : childReferencedType(farEnd, endTypeTag(), ctx);
    // With the default prefix "my", an unnamed end of type Wheel becomes "myWheel"; if the type is
    // not found or its name is refused, it becomes "my?".
    const Text name = farEnd.hasName() ? ctx.writtenName(elementName(farEnd, true), L"association end", farEnd)
                                       : ctx.endNamePrefix.concat(farType ? referenceName(*farType, ctx) : lit(L"?"));
    const ZorvaneOutput::Handle type =
        typeWithMultiplicity(farEnd, lit(L"UML:AssociationEnd.multiplicity"), endTypeTag(), ref, ctx);
    const ZorvaneOutput::Handle declaration = ZorvaneOutput::concat(
        *out({lit(L"var"), name, lit(L":")}), *ZorvaneOutput::appendTokens(*type, tokens({lit(L";")})));
    // Two forms go to visibilitySections: the full "var" declaration and a "selector" line with
    // the same name.
    return memberUnlessRefused(
        visibilitySections(visibility(farEnd, ctx), declaration, out({lit(L"selector"), name, lit(L";")})),
        refusedBefore, notedBefore, L"association end", elementName(farEnd, false), ctx);
}

// Tries each end in turn as the class's own. In an association of a class with itself both calls
// can give a member, one for each end. Anything other than two typed ends gives nothing.
ZorvaneSections::Handle FCAssociationElement::endSections(const Text& classId, const Context& ctx) const {
    const ElementList ends = typedEnds(*this);
    if (ends.size() != 2) return ZorvaneSections::empty();
    return ZorvaneSections::merge(*endPairSections(*ends.at(0), *ends.at(1), classId, ctx),
                                  *endPairSections(*ends.at(1), *ends.at(0), classId, ctx));
}

}  // namespace qzuml
