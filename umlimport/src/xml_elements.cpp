/*
 * Builds the tree of XML elements for the parser and answers questions about it. UmlBuilder is the
 * parser's way in: it makes an empty content, appends items to it, closes it into an element and
 * at last wraps the root in a document. The class of each element is chosen from its normalised
 * tag and from whether it carries an id or a reference attribute. Reading goes through XMLcontent,
 * which selects children by tag, follows tag paths and gathers text. Equality goes down the whole
 * tree, comparing exact types before fields.
 */
#include "umlimport/XMLElements.hpp"

#include "cpp/Except.hpp"
#include "umlimport/Dictionary.hpp"
#include "umlimport/ReservedWords.hpp"
#include "umlimport/WrittenNames.hpp"

namespace qzuml {

using namespace qzrt;

namespace {

// Null for character data, references and other items that are no elements, and for an empty
// handle, so callers test the result before they use it.
const XMLElement* asElement(const _eFrom<XMLContentItem>& item) { return dynamic_cast<const XMLElement*>(item.get()); }

// Two absent values are equal, and an absent one never equals a present one. The type is compared
// first because the equals methods here cast to their own class.
bool samePresent(const _eAnyBase* a, const _eAnyBase* b) {
    return a == b || (a && b && a->typeId() == b->typeId() && a->equals(b));
}

const Text& xmiIdName() {
    static const Text name = Text::fromCString(L"xmi.id");
    return name;
}

const Text& xmiIdrefName() {
    static const Text name = Text::fromCString(L"xmi.idref");
    return name;
}

// The five entities that XML itself defines. They need no declaration, so their text is known
// without a document type.
bool isPredefinedEntity(const Text& name) {
    static const TagSet names = tagsOf({L"amp", L"lt", L"gt", L"quot", L"apos"});
    const auto found = names.find(name);
    return found.first != found.second;
}

const ReferenceContext& plainReferences() {
    static const ReferenceContext context;
    return context;
}

// Looks at direct children only and keeps their order in the content. Items that are not elements
// are passed over before the test is asked, so it may rely on a real element.
template <class Keep>
ElementList selectChildren(const XMLcontent& content, Keep keep) {
    ElementList out;
    for (int i = 0; i < content.items.size(); ++i) {
        const _eFrom<XMLContentItem> item = content.items.at(i);
        const XMLElement* element = asElement(item);
        // The handle takes a pointer to a non-const element, while the content is read here as
        // const; hence the cast.
        if (element && keep(*element)) out.append(_eFrom<XMLElement>(_eHndl<XMLElement>(const_cast<XMLElement*>(element))));
    }
    return out;
}

bool inSet(const TagSet& tags, const Text& tag) {
    const auto found = tags.find(tag);
    return found.first != found.second;
}

template <class Element>
_eHndl<XMLElement> makeOf(const _eHndl<Location>& at, const Text& tag, const AttributeMap& attributes,
                          const _eHndl<XMLcontent>& content) {
    return _eHndl<XMLElement>(new Element(at, tag, attributes, content));
}

// The one place where an index becomes a C++ class. An index without a case of its own falls to
// the default and still yields an element, so a new element class needs its case here or it is
// built as an unrecognised one.
_eHndl<XMLElement> makeElementOf(ElementClassIndex index, const _eHndl<Location>& at, const Text& tag,
                                 const AttributeMap& attributes, const _eHndl<XMLcontent>& content) {
    switch (index) {
        case ElementClassIndex::xmiRootElement: return makeOf<XMIRootElement>(at, tag, attributes, content);
        case ElementClassIndex::xmiContentElement: return makeOf<XMIContentElement>(at, tag, attributes, content);
        case ElementClassIndex::modelManagementModelElement:
            return makeOf<Model_ManagementModelElement>(at, tag, attributes, content);
        case ElementClassIndex::fcNamespaceOwnedElement:
            return makeOf<FCNamespaceOwnedElement>(at, tag, attributes, content);
        case ElementClassIndex::modelManagementPackageElement:
            return makeOf<Model_ManagementPackageElement>(at, tag, attributes, content);
        case ElementClassIndex::fcClassElement: return makeOf<FCClassElement>(at, tag, attributes, content);
        case ElementClassIndex::fcClassifierFeatureElement:
            return makeOf<FCClassifierFeatureElement>(at, tag, attributes, content);
        case ElementClassIndex::fcAttributeElement: return makeOf<FCAttributeElement>(at, tag, attributes, content);
        case ElementClassIndex::fcOperationElement: return makeOf<FCOperationElement>(at, tag, attributes, content);
        case ElementClassIndex::fcAssociationElement:
            return makeOf<FCAssociationElement>(at, tag, attributes, content);
        case ElementClassIndex::fcGeneralizationElement:
            return makeOf<FCGeneralizationElement>(at, tag, attributes, content);
        default: return makeOf<UnrecognisedElement>(at, tag, attributes, content);
    }
}

bool mapHas(const AttributeMap& map, const Text& key) { return map.containsKey(key); }

}  // namespace

// ---- content --------------------------------------------------------------------------

void XMLcontent::append(const _eHndl<XMLContentItem>& item) {
    // The lock on this content is held until the item is in the list.
    _eLockGuard guard(this);
    items.append(_eFrom<XMLContentItem>(item));
}

ElementList XMLcontent::childrenTagged(const Text& tag) const {
    return selectChildren(*this, [&](const XMLElement& e) { return e.tagName == tag; });
}

ElementList XMLcontent::childrenTaggedIn(const TagSet& tags) const {
    return selectChildren(*this, [&](const XMLElement& e) { return inSet(tags, e.tagName); });
}

bool XMLcontent::hasChildTagged(const Text& tag) const {
    for (int i = 0; i < items.size(); ++i) {
        const XMLElement* element = asElement(items.at(i));
        if (element && element->tagName == tag) return true;
    }
    return false;
}

// Keeps all the elements reached so far and replaces them by their matching children at each step.
// With a path of two tags, two elements matching the first and holding one and two of the second
// give three results, those of the first parent in front. The path must have at least one tag, as
// the first is read without a test.
ElementList XMLcontent::descendantsAlong(const TagPath& path) const {
    // Iterative over the path, so deep paths need no deep recursion.
    ElementList level = childrenTagged(path.at(0));
    for (int step = 1; step < path.size(); ++step) {
        ElementList next;
        for (int i = 0; i < level.size(); ++i) next = next.concat(level.at(i)->content->childrenTagged(path.at(step)));
        level = next;
    }
    return level;
}

// Follows the path only while each step has exactly one matching child. With none or several it
// stops and returns a marker for that tag, whose flag tells a missing child (true) from a repeated
// one (false). An empty path gives this content's own text.
Text XMLcontent::textAlong(const TagPath& path) const {
    const XMLcontent* at = this;
    for (int step = 0; step < path.size(); ++step) {
        const ElementList children = at->childrenTagged(path.at(step));
        if (children.size() != 1) return elementMarker(path.at(step), children.size() == 0);
        at = children.at(0)->content.get();
    }
    return at->text();
}

// Joins the character data, CDATA sections and references directly in this content; text inside
// child elements is not included. Thus "a &lt; b" gives "a < b". An entity that is not predefined
// adds nothing. Spaces are trimmed once at the end, so those between two pieces survive.
Text XMLcontent::text() const {
    Text out;
    for (int i = 0; i < items.size(); ++i) {
        const XMLContentItem* item = items.at(i).get();
        if (!item) continue;
        const std::type_info& type = item->typeId();
        if (type == typeid(XMLCharData)) {
            out = out.concat(static_cast<const XMLCharData*>(item)->text);
        } else if (type == typeid(XMLCDSect)) {
            out = out.concat(static_cast<const XMLCDSect*>(item)->text);
        } else if (type == typeid(XMLCharReference)) {
            out = out.concat(static_cast<const XMLCharReference*>(item)->text(plainReferences()));
        } else if (type == typeid(XMLEntityReference)) {
            const auto* reference = static_cast<const XMLEntityReference*>(item);
            if (isPredefinedEntity(reference->name)) out = out.concat(reference->text(plainReferences()));
        }
    }
    return trimSpaces(out);
}

// Without exactly one name child the text is the marker from textAlong, and it goes through the
// same steps as a name. Otherwise "Order Line" becomes "Order_Line". The test for an operator has
// to come before the spaces are replaced.
Text XMLcontent::nameList(bool safe) const {
    // A name element's text is trimmed of all white space, which pretty
    // printers put around it; inside a name, line ends stay as they are.
    // It is one name, whatever it holds: a comma in it is the name's own
    // ("Map<K,V>"), and whether such a name may be written is the writer's
    // question (keepsStructure).
    const Text whole = trimWhiteSpace(textAlong(TagPath::single(modelElementNameTag())));
    // An operator's name ("operator ==", "+ =") keeps its spaces, as the
    // name attribute gives them: "operator_==" would be no operator's.
    if (isOperatorName(whole)) return safe ? safeIdentifier(whole) : whole;
    Text name;
    for (int k = 0; k < whole.size(); ++k) name.append(whole.at(k) == L' ' ? L'_' : whole.at(k));
    return safe ? safeIdentifier(name) : name;
}

// The same condition under which textAlong steps into the name element, so false means that
// nameList would be working on a marker.
bool XMLcontent::hasNameChild() const { return childrenTagged(modelElementNameTag()).size() == 1; }

// The item counts must agree before the loop, which uses one index for both lists. Order matters:
// the same items in another order make the contents unequal.
bool XMLcontent::operator==(const XMLcontent& other) const {
    if (this == &other) return true;
    if (!NonTerminal::equalFields(other) || items.size() != other.items.size()) return false;
    for (int i = 0; i < items.size(); ++i)
        if (!samePresent(items.at(i).get(), other.items.at(i).get())) return false;
    return true;
}

// The exact type check makes the cast below it valid and keeps objects of different classes
// unequal.
bool XMLcontent::equals(const _eAnyBase* other) const {
    return other == this || (other && other->typeId() == typeId() && *this == static_cast<const XMLcontent&>(*other));
}

// ---- elements ---------------------------------------------------------------------------

_eHndl<XMLElement> XMLElement::create(const XMLSTag& start, const _eHndl<XMLcontent>& content, const XMLETag& end,
                                      TagNameTable& tagNames) {
    // The reference attribute is looked up in the attributes as they were read; the element itself
    // receives the fitted map.
    const AttributeMap& attributes = start.attributeList->attributes;
    const Text tag = tagNames.normalised(start.name);
    _eHndl<XMLElement> element = makeElementOf(classForStartTag(tag, mapHas(attributes, xmiIdrefName())),
                                               start.location, tag, fittedAttributeMap(attributes), content);
    // The checks need both tags and the finished element, so they run last.
    addElementChecks(*element, start, end);
    return element;
}

// An empty tag also passes on whether it has an id, since with no content its attributes must show
// whether it defines something or refers to it. The element gets a content without items, not a
// null one, so path walks can step into it as into any other.
_eHndl<XMLElement> XMLElement::fromEmptyTag(const XMLEmptyElemTag& tag, TagNameTable& tagNames) {
    const AttributeMap& attributes = tag.attributeList->attributes;
    const Text name = tagNames.normalised(tag.name);
    const ElementClassIndex index =
        classForEmptyTag(name, mapHas(attributes, xmiIdName()), mapHas(attributes, xmiIdrefName()));
    _eHndl<XMLElement> element =
        makeElementOf(index, tag.location, name, fittedAttributeMap(attributes),
                      _eHndl<XMLcontent>(new XMLcontent(tag.location)));
    addElementChecks(*element, tag);
    return element;
}

bool XMLElement::hasAttribute(const Text& name) const { return mapHas(attributes, name); }

// Contents that are the same object, or both absent, are equal without a walk. Otherwise the
// comparison goes down through the items and comes back here for each child element.
bool XMLElement::equalFields(const XMLElement& other) const {
    if (this == &other) return true;
    const bool sameContent =
        content.get() == other.content.get() || (content && other.content && *content == *other.content);
    return XMLNode::equalFields(other) && tagName == other.tagName &&
           equalAttributeMaps(attributes, other.attributes) && sameContent;
}

bool XMLElement::equals(const _eAnyBase* other) const {
    return other == this ||
           (other && other->typeId() == typeId() && equalFields(static_cast<const XMLElement&>(*other)));
}

// ---- document ---------------------------------------------------------------------------

bool XMLDocument::operator==(const XMLDocument& other) const {
    return this == &other || (XMLNode::equalFields(other) && samePresent(root.get(), other.root.get()));
}

bool XMLDocument::equals(const _eAnyBase* other) const {
    return other == this || (other && other->typeId() == typeId() && *this == static_cast<const XMLDocument&>(*other));
}

// ---- builder ----------------------------------------------------------------------------

_eHndl<NonTerminal> UmlBuilder::makeContent(const _eHndl<Location>& at) {
    return _eHndl<NonTerminal>(new XMLcontent(at));
}

// The parser knows contents only as NonTerminal. The exact type test guards the cast; content made
// by another builder ends in an exception.
void UmlBuilder::appendItem(NonTerminal& content, const _eHndl<XMLContentItem>& item) {
    if (content.typeId() != typeid(XMLcontent)) throw _xCannotHappen(L"UmlBuilder", __LINE__, L"not element content");
    static_cast<XMLcontent&>(content).append(item);
}

// The builder's tag name table is passed to every element it makes, so start tags and empty tags
// are normalised by the same table.
_eHndl<XMLContentItem> UmlBuilder::makeElement(const _eHndl<XMLSTag>& start, const _eHndl<NonTerminal>& content,
                                               const _eHndl<XMLETag>& end) {
    if (content->typeId() != typeid(XMLcontent)) throw _xCannotHappen(L"UmlBuilder", __LINE__, L"not element content");
    return XMLElement::create(*start, _eHndl<XMLcontent>(static_cast<XMLcontent*>(content.get())), *end, *tagNames);
}

_eHndl<XMLContentItem> UmlBuilder::elementFromEmptyTag(const _eHndl<XMLEmptyElemTag>& tag) {
    return XMLElement::fromEmptyTag(*tag, *tagNames);
}

_eHndl<StackValue> UmlBuilder::makeDocument(const _eHndl<Location>& at, const _eHndl<XMLContentItem>& root) {
    return _eHndl<StackValue>(new XMLDocument(at, root));
}

}  // namespace qzuml
