// Walks over the XMI element tree: the containers' children, the class list,
// attributes of single children, type references and the gathering of
// output and sections over children.
#include <vector>

#include "umlimport/ContentText.hpp"
#include "umlimport/Dictionary.hpp"
#include "umlimport/DocumentOutput.hpp"
#include "umlimport/TypeNames.hpp"
#include "umlimport/XMLElements.hpp"

namespace qzuml {

using namespace qzrt;

namespace {

// Null for an item that is not an element, such as text between tags, so callers must test the
// result.
const XMLElement* asElement(const _eFrom<XMLContentItem>& item) { return dynamic_cast<const XMLElement*>(item.get()); }

// The handle takes a non-const pointer while the walks hold const elements, hence the cast.
_eFrom<XMLElement> handleOf(const XMLElement& element) {
    return _eFrom<XMLElement>(_eHndl<XMLElement>(const_cast<XMLElement*>(&element)));
}

bool inSet(const TagSet& tags, const Text& tag) {
    const auto found = tags.find(tag);
    return found.first != found.second;
}

const Text& typeAttribute() {
    static const Text name = lit(L"type");
    return name;
}

const Text& xmiIdref() {
    static const Text name = lit(L"xmi.idref");
    return name;
}

const Text& ownedElementTag() {
    static const Text tag = lit(L"UML:Namespace.ownedElement");
    return tag;
}

const Text& dataTypeTag() {
    static const Text tag = lit(L"UML:DataType");
    return tag;
}

// Written in place of a type that cannot be found or whose name may not be written.
const Text& unknownType() {
    static const Text text = lit(L"?");
    return text;
}

ZorvaneOutput::Handle unknownTypeOutput() { return ZorvaneOutput::fromTokens(TokenList::single(unknownType())); }

// Class lists are united by name: a pair replaces an earlier one with the
// same name, so the class met later in the document is the one listed.
class ClassListBuilder {
public:
    void add(const ClassList& list) {
        for (int i = 0; i < list.size(); ++i) {
            const ClassEntry entry = list.at(i);
            byName.put(entry.first, entry.second);
        }
    }

    // Going through the map first leaves one entry per name, whichever lists the entries came
    // from.
    ClassList result() const {
        if (byName.size() == 0) return emptyClassList();
        ClassList out;
        for (int i = 0; i < byName.size(); ++i) {
            const auto pair = byName.pairAt(i);
            out.insert(ClassEntry(pair.first, pair.second));
        }
        return out;
    }

private:
    _eMap<Text, _eFrom<XMLElement>> byName;
};

// Output concatenated in order; the shared empty output when nothing
// contributes.
class OutputBuilder {
public:
    // The first contribution is kept as it is and concat starts with the second, so a single
    // contributing child costs no copying here.
    void add(const ZorvaneOutput::Handle& next) {
        if (!next || ZorvaneOutput::isEmpty(*next)) return;
        out = out ? ZorvaneOutput::concat(*out, *next) : next;
    }
    ZorvaneOutput::Handle result() const { return out ? out : ZorvaneOutput::empty(); }

private:
    // Null until something contributes, which is how result knows to give the shared empty output.
    ZorvaneOutput::Handle out;
};

}  // namespace

const ClassList& emptyClassList() {
    static const ClassList list;
    return list;
}

// A missing attribute yields a marker text and no exception. A caller that must tell the two apart
// has to check for the attribute first, as referencedTypeId does.
Text attributeText(const XMLElement& element, const Text& attribute, const Context& ctx) {
    const auto range = element.attributes.findKey(attribute);
    if (range.first == range.second) return missingAttributeMarker(attribute);
    return element.attributes.pairAt(range.first).second->text(ctx);
}

namespace {

// The value as an XML reader reads it: a tab, line feed or carriage return
// written in the value as it is becomes a blank, a carriage return and line
// feed pair one blank; a character reference keeps its character.
Text normalisedValue(const XMLAttributeValue& value, const ReferenceContext& context) {
    Text out;
    const int n = value.parts.size();
    for (int i = 0; i < n; ++i) {
        const XMLEntityValueElement* part = value.parts.at(i).get();
        if (!part) continue;
        // Anything but a plain character, such as a reference, is appended as its text and skips
        // the blank rule below. That is how a tab written as a character reference stays a tab.
        if (part->typeId() != typeid(XMLCharValue)) {
            out.appendSeq(part->text(context));
            continue;
        }
        const wchar_t c = static_cast<const XMLCharValue*>(part)->code;
        if (c != L'\t' && c != L'\n' && c != L'\r') {
            out.append(c);
            continue;
        }
        out.append(L' ');
        // The line feed of a pair is stepped over, as the blank for the carriage return already
        // stands for both. Carriage return, line feed, tab gives two blanks; line feed, carriage
        // return also gives two, since that order is no pair.
        if (c == L'\r' && i + 1 < n) {
            const XMLEntityValueElement* next = value.parts.at(i + 1).get();
            // The type is tested before the cast, and a line feed that comes from a reference is
            // therefore not swallowed.
            if (next && next->typeId() == typeid(XMLCharValue) && static_cast<const XMLCharValue*>(next)->code == L'\n')
                ++i;
        }
    }
    return out;
}

}  // namespace

// Differs from attributeText in the treatment of literal tabs and line ends; a missing attribute
// gives the same marker.
Text normalisedAttributeText(const XMLElement& element, const Text& attribute, const Context& ctx) {
    const auto range = element.attributes.findKey(attribute);
    if (range.first == range.second) return missingAttributeMarker(attribute);
    return normalisedValue(*element.attributes.pairAt(range.first).second, ctx);
}

// ---- attributes of single children ---------------------------------------------------------

Text XMLcontent::childAttribute(const Text& tag, const Text& attribute, const Context& ctx) const {
    const ElementList children = childrenTagged(tag);
    // Exactly one child is required, as there is no rule for choosing among several. The flag
    // tells the marker which case it is: true for no child, false for two or more.
    if (children.size() != 1) return elementMarker(tag, children.size() == 0);
    return attributeText(*children.at(0), attribute, ctx);
}

Text XMLcontent::childAttributeIn(const TagSet& tags, const Text& attribute, const Context& ctx) const {
    const ElementList children = childrenTaggedIn(tags);
    if (children.size() != 1) return elementMarkerIn(tags, children.size() == 0);
    return attributeText(*children.at(0), attribute, ctx);
}

Text XMLcontent::grandchildAttribute(const Text& outer, const Text& inner, const Text& attribute,
                                     const Context& ctx) const {
    // The outer child must be unique here, and childAttribute applies the same rule to the inner
    // one. The marker thus names the level at which the walk stopped.
    const ElementList children = childrenTagged(outer);
    if (children.size() != 1) return elementMarker(outer, children.size() == 0);
    return children.at(0)->content->childAttribute(inner, attribute, ctx);
}

Text XMLcontent::grandchildAttributeIn(const TagSet& outer, const TagSet& inner, const Text& attribute,
                                       const Context& ctx) const {
    const ElementList children = childrenTaggedIn(outer);
    if (children.size() != 1) return elementMarkerIn(outer, children.size() == 0);
    return children.at(0)->content->childAttributeIn(inner, attribute, ctx);
}

// ---- type references ------------------------------------------------------------------------

Text XMLcontent::referencedTypeId(const Context& ctx) const {
    const TagSet& tags = classifierTags();
    const ElementList children = childrenTaggedIn(tags);
    if (children.size() != 1) return elementMarkerIn(tags, children.size() == 0);
    const XMLElement& classifier = *children.at(0);
    // The reference comes in two shapes. A classifier with an idref is itself the reference;
    // otherwise the idref is looked for on a data type inside the classifier's owned elements.
    if (classifier.hasAttribute(xmiIdref())) return attributeText(classifier, xmiIdref(), ctx);
    return classifier.content->grandchildAttribute(ownedElementTag(), dataTypeTag(), xmiIdref(), ctx);
}

Text XMLcontent::referencedTypeName(const Context& ctx) const {
    // The id may be a marker when the reference is malformed, so the lookup result is tested and
    // an absent target is named "?".
    const _eHndl<XMLElement> target = ctx.elementById(referencedTypeId(ctx));
    return target ? typeName(*target) : unknownType();
}

Text XMLcontent::childReferencedTypeName(const Text& tag, const Context& ctx) const {
    const ElementList children = childrenTagged(tag);
    // No child or several give "?" here, not a marker, because the result is used as a type name.
    if (children.size() != 1) return unknownType();
    return children.at(0)->content->referencedTypeName(ctx);
}

// ---- gathering over children -------------------------------------------------------------------

ZorvaneOutput::Handle XMLcontent::outputChildren(const NameSet& names, const Text& tag, const Context& ctx) const {
    OutputBuilder out;
    const ElementList children = childrenTagged(tag);
    for (int i = 0; i < children.size(); ++i) out.add(children.at(i)->outputClasses(names, ctx));
    return out.result();
}

ZorvaneOutput::Handle XMLcontent::outputChildrenIn(const NameSet& names, const TagSet& tags,
                                                   const Context& ctx) const {
    OutputBuilder out;
    const ElementList children = childrenTaggedIn(tags);
    for (int i = 0; i < children.size(); ++i) out.add(children.at(i)->outputClasses(names, ctx));
    return out.result();
}

ZorvaneSections::Handle XMLcontent::memberSectionsOf(const Text& tag, const Context& ctx) const {
    const ElementList children = childrenTagged(tag);
    if (children.size() == 0) return ZorvaneSections::empty();
    // Starts from the first child's own sections, so merge runs only when there are at least two
    // children.
    ZorvaneSections::Handle out = children.at(0)->memberSections(ctx);
    for (int i = 1; i < children.size(); ++i)
        out = ZorvaneSections::merge(*out, *children.at(i)->memberSections(ctx));
    return out;
}

ClassList XMLcontent::classListOf(const Text& tag) const {
    ClassListBuilder out;
    const ElementList children = childrenTagged(tag);
    // Children are added in order, and of two classes with one name the later child's is kept.
    for (int i = 0; i < children.size(); ++i) out.add(children.at(i)->classList());
    return out.result();
}

ClassList XMLcontent::classListIn(const TagSet& tags) const {
    ClassListBuilder out;
    const ElementList children = childrenTaggedIn(tags);
    for (int i = 0; i < children.size(); ++i) out.add(children.at(i)->classList());
    return out.result();
}

// ---- containers -----------------------------------------------------------------------------------

const TagSet* XMLElement::walkedTags() const {
    static const TagSet rootTags = tagsOf({L"XMI.content"});
    static const TagSet contentTags = tagsOf({L"UML:Model"});
    static const TagSet modelTags = tagsOf({L"UML:Namespace.ownedElement"});
    // Nested packages are accepted directly under a package as well as inside its owned elements.
    static const TagSet packageTags = tagsOf({L"UML:Namespace.ownedElement", L"UML:Package"});
    // A model is a package: exporters put their classes in models nested
    // in the top model's owned elements.
    static const TagSet ownedTags = tagsOf({L"UML:Class", L"UML:Model", L"UML:Package"});
    // The exact type is compared, not the tag or a base class. A new container class needs a line
    // here, or its content is not walked.
    const std::type_info& type = typeId();
    if (type == typeid(XMIRootElement)) return &rootTags;
    if (type == typeid(XMIContentElement)) return &contentTags;
    if (type == typeid(Model_ManagementModelElement)) return &modelTags;
    if (type == typeid(Model_ManagementPackageElement)) return &packageTags;
    if (type == typeid(FCNamespaceOwnedElement)) return &ownedTags;
    // Null marks an element that is not a container; the walks below treat it as a leaf.
    return nullptr;
}

// Lists the leaves below this container depth first, in document order. If the owned elements hold
// class A, a package with class B, then class C, the result is A, B, C. Containers passed on the
// way are not listed. The walk keeps its own stack, so deep nesting of packages does not deepen
// the call stack.
ElementList XMLElement::reachedElements() const {
    ElementList out;
    const TagSet* tags = walkedTags();
    if (!tags) return out;
    // One container being read: its content, the tags accepted in it, and the position of the item
    // to read next when the walk comes back to it.
    struct Frame {
        const XMLcontent* content;
        const TagSet* tags;
        int next;
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{content.get(), tags, 0});
    while (!stack.empty()) {
        // Refers into the vector, so it is invalid once a frame is pushed. Each round fetches it
        // again and finishes with it before the push.
        Frame& top = stack.back();
        if (top.next >= top.content->items.size()) {
            stack.pop_back();
            continue;
        }
        // The position moves on before the child is looked at; otherwise returning from a nested
        // container would enter the same child again.
        const XMLElement* child = asElement(top.content->items.at(top.next++));
        // A child whose tag is not accepted here is passed over with everything below it, even if
        // it contains classes.
        if (!child || !inSet(*top.tags, child->tagName)) continue;
        // The tag lets a child in, but its type decides whether it is entered. An element tagged
        // UML:Package of a type walkedTags does not know is listed as a leaf.
        if (const TagSet* below = child->walkedTags())
            stack.push_back(Frame{child->content.get(), below, 0});
        else
            out.append(handleOf(*child));
    }
    return out;
}

ZorvaneOutput::Handle XMLElement::outputClasses(const NameSet& names, const Context& ctx) const {
    // Ends the recursion: reachedElements returns elements without walked tags, so a leaf that has
    // no version of its own arrives here and contributes nothing.
    if (!walkedTags()) return ZorvaneOutput::empty();
    OutputBuilder out;
    const ElementList reached = reachedElements();
    for (int i = 0; i < reached.size(); ++i) out.add(reached.at(i)->outputClasses(names, ctx));
    return out.result();
}

// The default for elements that hold no members, so memberSectionsOf can call it on whatever child
// carries the tag.
ZorvaneSections::Handle XMLElement::memberSections(const Context&) const { return ZorvaneSections::empty(); }

ClassList XMLElement::classList() const {
    // Follows the same walk as outputClasses, so both meet the same leaves in the same order.
    if (!walkedTags()) return emptyClassList();
    ClassListBuilder out;
    const ElementList reached = reachedElements();
    for (int i = 0; i < reached.size(); ++i) out.add(reached.at(i)->classList());
    return out.result();
}

// A class lists itself under its type name, and containers unite these single entries. Classes
// nested in its own content are not looked for here.
ClassList FCClassElement::classList() const {
    ClassList one;
    one.insert(ClassEntry(typeName(*this), handleOf(*this)));
    return one;
}

// Attributes are gathered before operations whatever their order in the document; within each kind
// the children keep the order in which they are found.
ZorvaneSections::Handle FCClassifierFeatureElement::memberSections(const Context& ctx) const {
    static const Text attributeTag = lit(L"UML:Attribute");
    static const Text operationTag = lit(L"UML:Operation");
    return ZorvaneSections::merge(*content->memberSectionsOf(attributeTag, ctx),
                                  *content->memberSectionsOf(operationTag, ctx));
}

// ---- type texts -------------------------------------------------------------------------------------

// A type whose name may not be written is named as an unknown one, as a
// refused class is.
ZorvaneOutput::Handle XMLElement::typeNameOutput(const Context& ctx) const {
    const Text name = referenceTypeName(*this);
    // The element goes along with the name, so the context can connect its decision with the place
    // the name came from.
    return ctx.typeNameWritten(name, *this) ? ZorvaneOutput::fromTokens(TokenList::single(name)) : unknownTypeOutput();
}

// Called on the element that holds the reference, while typeNameOutput runs on the element
// referred to.
ZorvaneOutput::Handle XMLElement::referencedTypeOutput(const Context& ctx) const {
    const _eHndl<XMLElement> target = ctx.elementById(content->referencedTypeId(ctx));
    return target ? target->typeNameOutput(ctx) : unknownTypeOutput();
}

ZorvaneOutput::Handle XMLElement::typeOutput(const Text& tag, const Context& ctx) const {
    const auto range = attributes.findKey(typeAttribute());
    // The type attribute takes precedence over the child element. If it is present but its id
    // finds no element, the result is "?" and the children are not tried.
    if (range.first != range.second) {
        const _eHndl<XMLElement> target = ctx.elementById(attributes.pairAt(range.first).second->text(ctx));
        return target ? target->typeNameOutput(ctx) : unknownTypeOutput();
    }
    const ElementList children = content->childrenTagged(tag);
    // Without the attribute, exactly one child with the tag is needed; none or several leave the
    // type unknown.
    if (children.size() != 1) return unknownTypeOutput();
    return children.at(0)->referencedTypeOutput(ctx);
}

}  // namespace qzuml
