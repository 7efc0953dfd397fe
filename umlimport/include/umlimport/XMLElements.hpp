// The tree the XML reader builds from an XMI file: element content, the
// element classes chosen by tag, and the builder that makes them.
#pragma once

#include "cpp/Alloc.hpp"
#include "cpp/Any.hpp"
#include "cpp/Btree_2"
#include "cpp/From.hpp"
#include "cpp/TypeInfo.hpp"
#include "umlimport/ContentText.hpp"
#include "umlimport/ElementTags.hpp"
#include "umlimport/Modules.hpp"
#include "xml/Builder.hpp"
#include "xml/XMLNodes.hpp"

namespace qzuml {

class XMLElement;
class XMLDictionary;

using Text = qzrt::_eSeq<wchar_t>;
using ElementList = qzrt::_eSeq<qzrt::_eFrom<XMLElement>>;
using TagPath = qzrt::_eSeq<Text>;

// The items between an element's start and end tag, in document order.
class XMLcontent final : public qzrt::NonTerminal {
public:
    QZRT_ALLOCATED_CLASS(XMLcontent)

    explicit XMLcontent(const qzrt::_eHndl<qzrt::Location>& at) : NonTerminal(at) {}
    XMLcontent(const XMLcontent&) = default;

    // Appends the item in place.
    void append(const qzrt::_eHndl<qzrt::XMLContentItem>& item);

    // Direct child elements only; other items are skipped.
    ElementList childrenTagged(const Text& tag) const;
    ElementList childrenTaggedIn(const TagSet& tags) const;
    bool hasChildTagged(const Text& tag) const;
    // The elements reached by following the tags of the path (one or more)
    // through every matching child, in document order.
    ElementList descendantsAlong(const TagPath& path) const;
    // The text of the element reached through single children along the
    // path; the "Missing"/"Duplicate" marker of the first tag that does not
    // match exactly one child.
    Text textAlong(const TagPath& path) const;
    // Character data, CDATA sections, character references and the five
    // predefined entities in document order, spaces trimmed; other entity
    // references and elements give nothing.
    Text text() const;
    // The names of the "UML:ModelElement.name" child: split at commas, each
    // trimmed with inner spaces turned into "_", made safe when asked,
    // joined by ", ".
    Text nameList(bool safe) const;
    bool hasNameChild() const;
    // The dictionaries of the child elements merged in document order; the
    // shared empty dictionary when there is no child element.
    qzrt::_eHndl<XMLDictionary> buildDictionary() const;

    // The same object, or equal locations and pairwise equal items.
    bool operator==(const XMLcontent& other) const;
    qzrt::_eAnyBase* clone() const override { return new XMLcontent(*this); }
    const std::type_info& typeId() const override { return typeid(XMLcontent); }
    bool equals(const qzrt::_eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(contentModuleRecord(), 1)
    QZRT_CHILD_DESCRIPTOR(XMLcontent, qzrt::NonTerminal)

    qzrt::_eSeq<qzrt::_eFrom<qzrt::XMLContentItem>> items;
};

// An element of the XMI tree.  The concrete classes add no fields.
class XMLElement : public qzrt::XMLContentItem {
public:
    XMLElement(const qzrt::_eHndl<qzrt::Location>& at, const Text& tagName, const qzrt::AttributeMap& attributes,
               const qzrt::_eHndl<XMLcontent>& content)
        : XMLContentItem(at), tagName(tagName), attributes(attributes), content(content) {}
    XMLElement(const XMLElement&) = default;

    // The element for a start tag, its content and end tag: its class
    // chosen by the normalised tag name, its warnings added.
    static qzrt::_eHndl<XMLElement> create(const qzrt::XMLSTag& start, const qzrt::_eHndl<XMLcontent>& content,
                                           const qzrt::XMLETag& end);
    // The element for an empty-element tag, with empty content.
    static qzrt::_eHndl<XMLElement> fromEmptyTag(const qzrt::XMLEmptyElemTag& tag);

    bool hasAttribute(const Text& name) const;
    // The element's name: its "name" attribute, spaces trimmed, else the
    // names of its "UML:ModelElement.name" child; made safe when asked.
    Text nameText(bool makeSafe) const;
    // A name attribute or a name child, giving a name that is not empty.
    bool hasName() const;
    // The dictionary of the element's subtree: its children's, merged in
    // document order, with the element registered under its "xmi.id".
    qzrt::_eHndl<XMLDictionary> buildDictionary() const;

    // Same class (checked by equals), location, errors, tag, attributes and
    // content.
    bool equalFields(const XMLElement& other) const;
    const std::type_info& typeId() const override { return typeid(XMLElement); }
    bool equals(const qzrt::_eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(elementModuleRecord(), 0)
    QZRT_CHILD_DESCRIPTOR(XMLElement, qzrt::XMLContentItem)

    const Text tagName;
    const qzrt::AttributeMap attributes;
    const qzrt::_eHndl<XMLcontent> content;
};

#define QZUML_ELEMENT_CLASS(Name, Index)                                                                      \
    class Name final : public XMLElement {                                                                    \
    public:                                                                                                   \
        QZRT_ALLOCATED_CLASS(Name)                                                                            \
        using XMLElement::XMLElement;                                                                         \
        Name(const Name&) = default;                                                                          \
        qzrt::_eAnyBase* clone() const override { return new Name(*this); }                                   \
        const std::type_info& typeId() const override { return typeid(Name); }                               \
        QZRT_CLASS_TYPE_INFO(elementModuleRecord(), Index)                                                    \
        QZRT_CHILD_DESCRIPTOR(Name, XMLElement)                                                               \
    };

QZUML_ELEMENT_CLASS(UnrecognisedElement, 2)
QZUML_ELEMENT_CLASS(XMIRootElement, 3)
QZUML_ELEMENT_CLASS(XMIContentElement, 4)
QZUML_ELEMENT_CLASS(Model_ManagementModelElement, 5)
QZUML_ELEMENT_CLASS(FCNamespaceOwnedElement, 6)
QZUML_ELEMENT_CLASS(Model_ManagementPackageElement, 7)
QZUML_ELEMENT_CLASS(FCClassElement, 8)
QZUML_ELEMENT_CLASS(FCClassifierFeatureElement, 9)
QZUML_ELEMENT_CLASS(FCAttributeElement, 10)
QZUML_ELEMENT_CLASS(FCOperationElement, 11)
QZUML_ELEMENT_CLASS(FCAssociationElement, 12)
QZUML_ELEMENT_CLASS(FCGeneralizationElement, 13)

#undef QZUML_ELEMENT_CLASS

// Builds XMLcontent, the element classes and XMLDocument (Dictionary.hpp)
// while the XML parser reads an XMI file.
class UmlBuilder final : public qzrt::XMLBuilder {
public:
    QZRT_ALLOCATED_CLASS(UmlBuilder)

    UmlBuilder() = default;
    UmlBuilder(const UmlBuilder&) = default;

    qzrt::_eHndl<qzrt::NonTerminal> makeContent(const qzrt::_eHndl<qzrt::Location>& at) override;
    void appendItem(qzrt::NonTerminal& content, const qzrt::_eHndl<qzrt::XMLContentItem>& item) override;
    qzrt::_eHndl<qzrt::XMLContentItem> makeElement(const qzrt::_eHndl<qzrt::XMLSTag>& start,
                                                   const qzrt::_eHndl<qzrt::NonTerminal>& content,
                                                   const qzrt::_eHndl<qzrt::XMLETag>& end) override;
    qzrt::_eHndl<qzrt::XMLContentItem> elementFromEmptyTag(const qzrt::_eHndl<qzrt::XMLEmptyElemTag>& tag) override;
    qzrt::_eHndl<qzrt::StackValue> makeDocument(const qzrt::_eHndl<qzrt::Location>& at,
                                                const qzrt::_eHndl<qzrt::XMLContentItem>& root) override;

    qzrt::_eAnyBase* clone() const override { return new UmlBuilder(*this); }
    const std::type_info& typeId() const override { return typeid(UmlBuilder); }
    bool equals(const qzrt::_eAnyBase* other) const override {
        return other == this || (other != nullptr && other->typeId() == typeId());
    }

    QZRT_CLASS_TYPE_INFO(builderModuleRecord(), 0)
    QZRT_ROOT_DESCRIPTOR(UmlBuilder)
};

}  // namespace qzuml
