// The element checks every builder makes, and the plain builder.
#include "xml/Builder.hpp"

#include "cpp/Except.hpp"
#include "cpp/Module.hpp"

namespace qzrt {

namespace {

// Turns the tags and content that the semantic actions hand over into a tree of plain nodes, and
// compares such nodes. The calls come bottom up: makeContent starts an empty content, appendItem
// adds one item per reduction, makeElement joins the content to its two tags, and makeDocument
// wraps the root. Repeated attributes and mismatched tags become errors on the element itself, so
// the element is still built and the parse goes on.
_eModuleRecord plainBuilderRecord;

void addRepeatedNames(XMLNode& element, const _eHndl<Location>& at, const XMLAttributeList* list) {
    // A tag without an attribute list has nothing to report. Otherwise each entry of repeatedNames
    // gives one error, placed at the tag and not at the attribute.
    if (list == nullptr) return;
    for (int i = 0; i < list->repeatedNames.size(); ++i)
        element.addError(_eHndl<XMLError>(new XMLError(at, XMLErrorType::duplicateAttribute,
                                                       _eSeq<_eSeq<wchar_t>>::single(list->repeatedNames.at(i)))));
}

}  // namespace

_eModuleRecord* plainBuilderModuleRecord() {
    static const _eModuleRegistration registration(
        plainBuilderRecord, _eHeapTable(),
        _eTypeTableOf({_eTypeEntry(L"PlainBuilder"), _eTypeEntry(L"PlainContent"), _eTypeEntry(L"PlainElement"),
                       _eTypeEntry(L"PlainDocument")}),
        _eInstantiationTable());
    return &plainBuilderRecord;
}

void addElementChecks(XMLNode& element, const XMLSTag& start, const XMLETag& end) {
    addRepeatedNames(element, start.location, start.attributeList.get());
    // The repeated names were added before this return, so they are reported even when the two tag
    // names agree.
    if (start.name == end.name) return;
    _eSeq<_eSeq<wchar_t>> arguments;
    // The order of the arguments is fixed: end name, start name, start position. For a start tag a
    // closed by b they are b, a and the position of a, while the error itself is placed at the end
    // tag.
    arguments.append(end.name);
    arguments.append(start.name);
    // A start tag without a location falls back to the text of a default Location, so the message
    // still gets its third argument.
    arguments.append(start.location ? start.location->positionText() : Location().positionText());
    element.addError(_eHndl<XMLError>(new XMLError(end.location, XMLErrorType::tagMismatch, arguments)));
}

void addElementChecks(XMLNode& element, const XMLEmptyElemTag& tag) {
    addRepeatedNames(element, tag.location, tag.attributeList.get());
}

// ---- plain nodes --------------------------------------------------------------------

bool PlainContent::equalFields(const PlainContent& other) const {
    return this == &other || (NonTerminal::equalFields(other) && items == other.items);
}

bool PlainContent::equals(const _eAnyBase* other) const {
    return other == this ||
           (other && other->typeId() == typeId() && equalFields(static_cast<const PlainContent&>(*other)));
}

bool PlainElement::equalFields(const PlainElement& other) const {
    if (this == &other) return true;
    // The same content object, or null on both sides, counts as equal; null on one side only does
    // not. Two separate contents are compared field by field.
    const bool sameContent = content.get() == other.content.get() ||
                             (content && other.content && content->equalFields(*other.content));
    return XMLNode::equalFields(other) && name == other.name && equalAttributeMaps(attributes, other.attributes) &&
           sameContent;
}

bool PlainElement::equals(const _eAnyBase* other) const {
    return other == this ||
           (other && other->typeId() == typeId() && equalFields(static_cast<const PlainElement&>(*other)));
}

bool PlainDocument::equalFields(const PlainDocument& other) const {
    return this == &other || (XMLNode::equalFields(other) && root == other.root);
}

bool PlainDocument::equals(const _eAnyBase* other) const {
    return other == this ||
           (other && other->typeId() == typeId() && equalFields(static_cast<const PlainDocument&>(*other)));
}

// ---- the plain builder ------------------------------------------------------------

_eHndl<NonTerminal> PlainBuilder::makeContent(const _eHndl<Location>& at) {
    return _eHndl<NonTerminal>(new PlainContent(at));
}

void PlainBuilder::appendItem(NonTerminal& content, const _eHndl<XMLContentItem>& item) {
    // The static_cast below is valid only for PlainContent, so content made by another builder
    // class is refused before it is touched. The lock is taken on the content, since that is the
    // object being changed.
    if (content.typeId() != typeid(PlainContent)) throw _xCannotHappen(L"PlainBuilder", __LINE__, L"not plain content");
    PlainContent& c = static_cast<PlainContent&>(content);
    _eLockGuard guard(&c);
    c.items.append(_eFrom<XMLContentItem>(item));
}

_eHndl<XMLContentItem> PlainBuilder::makeElement(const _eHndl<XMLSTag>& start, const _eHndl<NonTerminal>& content,
                                                 const _eHndl<XMLETag>& end) {
    if (content->typeId() != typeid(PlainContent)) throw _xCannotHappen(L"PlainBuilder", __LINE__, L"not plain content");
    const _eHndl<PlainContent> plain(static_cast<PlainContent*>(content.get()));
    // The element holds the same content object that appendItem filled, not a copy. The start tag
    // must have an attribute list, because its attributes are read here before the checks run.
    _eHndl<PlainElement> element(new PlainElement(start->location, start->name, start->attributeList->attributes, plain));
    addElementChecks(*element, *start, *end);
    return element;
}

_eHndl<XMLContentItem> PlainBuilder::elementFromEmptyTag(const _eHndl<XMLEmptyElemTag>& tag) {
    // An empty tag gets a content with no items instead of a null one, so its element has the same
    // shape as one built from a start and an end tag.
    const _eHndl<PlainContent> empty(new PlainContent(tag->location));
    _eHndl<PlainElement> element(new PlainElement(tag->location, tag->name, tag->attributeList->attributes, empty));
    addElementChecks(*element, *tag);
    return element;
}

_eHndl<StackValue> PlainBuilder::makeDocument(const _eHndl<Location>& at, const _eHndl<XMLContentItem>& root) {
    return _eHndl<StackValue>(new PlainDocument(at, root));
}

}  // namespace qzrt
