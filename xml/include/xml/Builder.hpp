// How the XML parser builds a document's content, elements and document.
//
// The semantic actions make names, texts, references, attribute values and
// tags themselves; for the five steps below they call the builder given to
// XMLParser.  The UML importer supplies its own builder (its element classes
// chosen by tag); PlainBuilder makes generic nodes for tests, tools and
// benchmarks.
//
// Contract, for every builder:
//   makeContent          an empty content node at `at` (the first token after
//                        a start tag); any NonTerminal subclass.
//   appendItem           appends `item` (an element, XMLCharData, XMLCDSect
//                        or XMLReference) at the end of `content`, in place.
//                        `content` is a node that makeContent returned and the
//                        parser has made unique: nothing else holds it.
//   makeElement          an element (an XMLContentItem) from start tag,
//                        content and end tag, located at the start tag.
//   elementFromEmptyTag  an element from an empty-element tag, with an empty
//                        content at the tag's location.
//   makeDocument         the document (any StackValue; the parse result) of
//                        the root element, located at `at`.
// Both element operations call addElementChecks on the new element.  A
// builder reports nothing else and may raise only on exhausted memory.
#pragma once

#include "cpp/Any.hpp"
#include "cpp/Btree_2"
#include "cpp/From.hpp"
#include "cpp/TypeInfo.hpp"
#include "xml/Location.hpp"
#include "xml/ParseValues.hpp"
#include "xml/XMLNodes.hpp"

namespace qzrt {

class XMLBuilder : public _eAny {
public:
    XMLBuilder() = default;
    XMLBuilder(const XMLBuilder&) = default;

    virtual _eHndl<NonTerminal> makeContent(const _eHndl<Location>& at) = 0;
    virtual void appendItem(NonTerminal& content, const _eHndl<XMLContentItem>& item) = 0;
    virtual _eHndl<XMLContentItem> makeElement(const _eHndl<XMLSTag>& start, const _eHndl<NonTerminal>& content,
                                               const _eHndl<XMLETag>& end) = 0;
    virtual _eHndl<XMLContentItem> elementFromEmptyTag(const _eHndl<XMLEmptyElemTag>& tag) = 0;
    virtual _eHndl<StackValue> makeDocument(const _eHndl<Location>& at, const _eHndl<XMLContentItem>& root) = 0;

    const std::type_info& typeId() const override { return typeid(XMLBuilder); }
};

// The checks of a new element, added to its errors: one duplicateAttribute
// (at the tag's location) per name in the tag's set of repeated names, in the
// set's order; then, for a start tag whose name differs from the end tag's, a
// tagMismatch at the end tag's location with the end name, the start name
// and the start tag's position text.
void addElementChecks(XMLNode& element, const XMLSTag& start, const XMLETag& end);
void addElementChecks(XMLNode& element, const XMLEmptyElemTag& tag);

// The module of the plain builder's classes: 0 PlainBuilder, 1 PlainContent,
// 2 PlainElement, 3 PlainDocument.
_eModuleRecord* plainBuilderModuleRecord();

class PlainContent final : public NonTerminal {
public:
    QZRT_ALLOCATED_CLASS(PlainContent)

    explicit PlainContent(const _eHndl<Location>& at) : NonTerminal(at) {}
    PlainContent(const PlainContent&) = default;

    bool equalFields(const PlainContent& other) const;
    _eAnyBase* clone() const override { return new PlainContent(*this); }
    const std::type_info& typeId() const override { return typeid(PlainContent); }
    bool equals(const _eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(plainBuilderModuleRecord(), 1)
    QZRT_CHILD_DESCRIPTOR(PlainContent, NonTerminal)

    _eSeq<_eFrom<XMLContentItem>> items;
};

class PlainElement final : public XMLContentItem {
public:
    QZRT_ALLOCATED_CLASS(PlainElement)

    PlainElement(const _eHndl<Location>& at, const _eSeq<wchar_t>& name, const AttributeMap& attributes,
                 const _eHndl<PlainContent>& content)
        : XMLContentItem(at), name(name), attributes(attributes), content(content) {}
    PlainElement(const PlainElement&) = default;

    bool equalFields(const PlainElement& other) const;
    _eAnyBase* clone() const override { return new PlainElement(*this); }
    const std::type_info& typeId() const override { return typeid(PlainElement); }
    bool equals(const _eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(plainBuilderModuleRecord(), 2)
    QZRT_CHILD_DESCRIPTOR(PlainElement, XMLContentItem)

    _eSeq<wchar_t> name;
    AttributeMap attributes;
    _eHndl<PlainContent> content;
};

class PlainDocument final : public XMLNode {
public:
    QZRT_ALLOCATED_CLASS(PlainDocument)

    PlainDocument(const _eHndl<Location>& at, const _eHndl<XMLContentItem>& root) : XMLNode(at), root(root) {}
    PlainDocument(const PlainDocument&) = default;

    bool equalFields(const PlainDocument& other) const;
    _eAnyBase* clone() const override { return new PlainDocument(*this); }
    const std::type_info& typeId() const override { return typeid(PlainDocument); }
    bool equals(const _eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(plainBuilderModuleRecord(), 3)
    QZRT_CHILD_DESCRIPTOR(PlainDocument, XMLNode)

    _eHndl<XMLContentItem> root;
};

// Builds PlainContent, PlainElement and PlainDocument nodes.
class PlainBuilder final : public XMLBuilder {
public:
    QZRT_ALLOCATED_CLASS(PlainBuilder)

    PlainBuilder() = default;
    PlainBuilder(const PlainBuilder&) = default;

    _eHndl<NonTerminal> makeContent(const _eHndl<Location>& at) override;
    void appendItem(NonTerminal& content, const _eHndl<XMLContentItem>& item) override;
    _eHndl<XMLContentItem> makeElement(const _eHndl<XMLSTag>& start, const _eHndl<NonTerminal>& content,
                                       const _eHndl<XMLETag>& end) override;
    _eHndl<XMLContentItem> elementFromEmptyTag(const _eHndl<XMLEmptyElemTag>& tag) override;
    _eHndl<StackValue> makeDocument(const _eHndl<Location>& at, const _eHndl<XMLContentItem>& root) override;

    _eAnyBase* clone() const override { return new PlainBuilder(*this); }
    const std::type_info& typeId() const override { return typeid(PlainBuilder); }
    bool equals(const _eAnyBase* other) const override {
        return other == this || (other != nullptr && other->typeId() == typeId());
    }

    QZRT_CLASS_TYPE_INFO(plainBuilderModuleRecord(), 0)
    QZRT_ROOT_DESCRIPTOR(PlainBuilder)
};

}  // namespace qzrt
