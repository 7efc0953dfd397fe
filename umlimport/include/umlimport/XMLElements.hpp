// The tree the XML reader builds from an XMI file: element content, the
// element classes chosen by tag, and the builder that makes them.
#pragma once

#include <memory>

#include "cpp/Alloc.hpp"
#include "cpp/Any.hpp"
#include "cpp/Btree_2"
#include "cpp/From.hpp"
#include "cpp/TypeInfo.hpp"
#include "umlimport/ContentText.hpp"
#include "umlimport/ElementTags.hpp"
#include "umlimport/Modules.hpp"
#include "umlimport/ZorvaneSections.hpp"
#include "xml/Builder.hpp"
#include "xml/XMLNodes.hpp"

namespace qzuml {

class XMLElement;
class XMLDictionary;
class Context;

using Text = qzrt::_eSeq<wchar_t>;
using ElementList = qzrt::_eSeq<qzrt::_eFrom<XMLElement>>;
using TagPath = qzrt::_eSeq<Text>;
// Names of the classes chosen for generation.
using NameSet = qzrt::_eSet<Text>;
// Pairs of class name and class element, one pair per name.
using ClassEntry = qzrt::_ePair<Text, qzrt::_eFrom<XMLElement>>;
using ClassList = qzrt::_eSet<ClassEntry>;
using ElementIds = qzrt::_eSeq<Text>;

}  // namespace qzuml

namespace qzrt {
// Elements rank by their runtime compare: by class, so that all elements of
// one class rank equal.
template <>
struct _eNaturalOrder<_eFrom<qzuml::XMLElement>> {
    static int compare(const _eFrom<qzuml::XMLElement>& a, const _eFrom<qzuml::XMLElement>& b) {
        return compareOptionalHandles(a, b);
    }
};
}  // namespace qzrt

namespace qzuml {

// The shared empty class list.
const ClassList& emptyClassList();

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
    // The name of the "UML:ModelElement.name" child: its text trimmed of
    // white space, inner spaces turned into "_", made safe when asked.  One
    // name, commas and all.
    Text nameList(bool safe) const;
    bool hasNameChild() const;
    // The dictionaries of the child elements merged in document order; the
    // shared empty dictionary when there is no child element.
    qzrt::_eHndl<XMLDictionary> buildDictionary() const;

    // Reading attributes of single children.  Where one child is needed and
    // none or several match, the "Missing"/"Duplicate" marker of the tag (or
    // the tag set) stands in; a missing attribute gives its own marker.
    Text childAttribute(const Text& tag, const Text& attribute, const Context& ctx) const;
    Text childAttributeIn(const TagSet& tags, const Text& attribute, const Context& ctx) const;
    // childAttribute (inner, ...) on the content of the single child tagged
    // `outer`.
    Text grandchildAttribute(const Text& outer, const Text& inner, const Text& attribute, const Context& ctx) const;
    Text grandchildAttributeIn(const TagSet& outer, const TagSet& inner, const Text& attribute,
                               const Context& ctx) const;

    // The "xmi.idref" of the single classifier child; for a classifier child
    // without one, that of the "UML:DataType" in its single
    // "UML:Namespace.ownedElement"; a marker otherwise.
    Text referencedTypeId(const Context& ctx) const;
    // typeName of the element referencedTypeId names, or "?".
    Text referencedTypeName(const Context& ctx) const;
    // referencedTypeName of the single child tagged `tag`, or "?".
    Text childReferencedTypeName(const Text& tag, const Context& ctx) const;

    // Gathering over the children with the tag (or a tag in the set), in
    // document order; no such child gives the shared empty value.
    ZorvaneOutput::Handle outputChildren(const NameSet& names, const Text& tag, const Context& ctx) const;
    ZorvaneOutput::Handle outputChildrenIn(const NameSet& names, const TagSet& tags, const Context& ctx) const;
    ZorvaneSections::Handle memberSectionsOf(const Text& tag, const Context& ctx) const;
    // The union of the children's class lists; of two pairs with the same
    // name the later child's is kept.
    ClassList classListOf(const Text& tag) const;
    ClassList classListIn(const TagSet& tags) const;

    // The same object, or equal locations and pairwise equal items.
    bool operator==(const XMLcontent& other) const;
    qzrt::_eAnyBase* clone() const override { return new XMLcontent(*this); }
    const std::type_info& typeId() const override { return typeid(XMLcontent); }
    bool equals(const qzrt::_eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(contentModuleRecord(), 1)
    QZRT_CHILD_DESCRIPTOR(XMLcontent, qzrt::NonTerminal)

    qzrt::_eSeq<qzrt::_eFrom<qzrt::XMLContentItem>> items;
};

// The attribute's text under the context, or "?[[Missing Attribute 'name']]".
Text attributeText(const XMLElement& element, const Text& attribute, const Context& ctx);
// attributeText as an XML reader reads the value: a tab, line feed or
// carriage return written in it as it is becomes a blank, a carriage return
// and line feed pair one blank; a character reference keeps its character.
Text normalisedAttributeText(const XMLElement& element, const Text& attribute, const Context& ctx);

// An element of the XMI tree.  The concrete classes add no fields.
//
// The walks over the tree never recurse through the containers (the XMI
// root, its content, models, packages and owned-element lists): they loop
// over an explicit stack, so a deeply nested file cannot exhaust the stack.
class XMLElement : public qzrt::XMLContentItem {
public:
    XMLElement(const qzrt::_eHndl<qzrt::Location>& at, const Text& tagName, const qzrt::AttributeMap& attributes,
               const qzrt::_eHndl<XMLcontent>& content)
        : XMLContentItem(at), tagName(tagName), attributes(attributes), content(content) {}
    XMLElement(const XMLElement&) = default;

    // The element for a start tag, its content and end tag: its class
    // chosen by the normalised tag name (taken from `tagNames`), its
    // warnings added.
    static qzrt::_eHndl<XMLElement> create(const qzrt::XMLSTag& start, const qzrt::_eHndl<XMLcontent>& content,
                                           const qzrt::XMLETag& end, TagNameTable& tagNames);
    // The element for an empty-element tag, with empty content.
    static qzrt::_eHndl<XMLElement> fromEmptyTag(const qzrt::XMLEmptyElemTag& tag, TagNameTable& tagNames);

    bool hasAttribute(const Text& name) const;
    // The element's name: its "name" attribute as XML reads it (a raw tab,
    // line feed or carriage return a blank, a CR LF pair one), spaces
    // trimmed, else the names of its "UML:ModelElement.name" child, white
    // space trimmed; made safe when asked.
    Text nameText(bool makeSafe) const;
    // A name attribute or a name child, giving a name that is not empty.
    bool hasName() const;
    // The dictionary of the element's subtree: its children's, merged in
    // document order, with the element registered under its "xmi.id".
    qzrt::_eHndl<XMLDictionary> buildDictionary() const;

    // The tags of the children a container's walks visit; null for an
    // element that is no container.
    const TagSet* walkedTags() const;
    // The elements a container's walks reach, in document order: its
    // visited children, and in place of each visited child that is itself a
    // container, what that one reaches.  Empty for other elements.
    ElementList reachedElements() const;

    // The text of every chosen class reached, in document order.  Empty but
    // for containers and classes.
    virtual ZorvaneOutput::Handle outputClasses(const NameSet& names, const Context& ctx) const;
    // The member declarations the element gives its class.
    virtual ZorvaneSections::Handle memberSections(const Context& ctx) const;
    // The element as a type where another declaration uses it: the one token
    // typeName.
    virtual ZorvaneOutput::Handle typeNameOutput(const Context& ctx) const;
    // typeNameOutput of the element the content's referencedTypeId names,
    // or ["?"].
    ZorvaneOutput::Handle referencedTypeOutput(const Context& ctx) const;
    // The type given by the "type" attribute (an xmi.id), or else by the
    // single child tagged `tag`; ["?"] when it cannot be resolved.
    ZorvaneOutput::Handle typeOutput(const Text& tag, const Context& ctx) const;
    // The classes reached, one pair (typeName, class) per name: of two
    // classes with the same name the later one in the document is kept.
    // Classes inside a class are not reached.
    virtual ClassList classList() const;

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

#define QZUML_ELEMENT_CLASS(Name, Index, ...)                                                                 \
    class Name final : public XMLElement {                                                                    \
    public:                                                                                                   \
        QZRT_ALLOCATED_CLASS(Name)                                                                            \
        using XMLElement::XMLElement;                                                                         \
        Name(const Name&) = default;                                                                          \
        qzrt::_eAnyBase* clone() const override { return new Name(*this); }                                   \
        const std::type_info& typeId() const override { return typeid(Name); }                               \
        QZRT_CLASS_TYPE_INFO(elementModuleRecord(), Index)                                                    \
        QZRT_CHILD_DESCRIPTOR(Name, XMLElement)                                                               \
        __VA_ARGS__                                                                                           \
    };

QZUML_ELEMENT_CLASS(UnrecognisedElement, 2)
QZUML_ELEMENT_CLASS(XMIRootElement, 3)
QZUML_ELEMENT_CLASS(XMIContentElement, 4)
QZUML_ELEMENT_CLASS(Model_ManagementModelElement, 5)
QZUML_ELEMENT_CLASS(FCNamespaceOwnedElement, 6)
QZUML_ELEMENT_CLASS(Model_ManagementPackageElement, 7)
// The class text and the class as a type come with the class writer.
QZUML_ELEMENT_CLASS(
    FCClassElement, 8,
    ZorvaneOutput::Handle outputClasses(const NameSet& names, const Context& ctx) const override;
    ZorvaneOutput::Handle typeNameOutput(const Context& ctx) const override;
    // The one pair (typeName, this class).
    ClassList classList() const override;)
// The sections of the "UML:Attribute" children merged, then those of the
// "UML:Operation" children: attributes before operations in every section.
QZUML_ELEMENT_CLASS(FCClassifierFeatureElement, 9,
                    ZorvaneSections::Handle memberSections(const Context& ctx) const override;)
QZUML_ELEMENT_CLASS(FCAttributeElement, 10,
                    ZorvaneSections::Handle memberSections(const Context& ctx) const override;)
QZUML_ELEMENT_CLASS(FCOperationElement, 11,
                    ZorvaneSections::Handle memberSections(const Context& ctx) const override;)
QZUML_ELEMENT_CLASS(
    FCAssociationElement, 12,
    // Whether a typed end ("UML:AssociationEnd" under
    // "UML:Association.connection" with a "UML:AssociationEnd.type" child)
    // refers to the class id.
    virtual bool hasEndOfType(const Text& classId, const Context& ctx) const;
    // The members the association gives the class of that id.
    virtual ZorvaneSections::Handle endSections(const Text& classId, const Context& ctx) const;
    // The ids the typed ends refer to, in end order.
    ElementIds endTypeIds(const Context& ctx) const;)
QZUML_ELEMENT_CLASS(
    FCGeneralizationElement, 13,
    // The parent as a type name.
    virtual ZorvaneOutput::Handle parentTypeOutput(const Context& ctx) const;
    // Whether the child (subtype) reference names the class id.
    virtual bool hasChildId(const Text& classId, const Context& ctx) const;
    // The "xmi.idref" of the single class reference in the single child
    // role, or a marker.
    Text childId(const Context& ctx) const;)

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

    // The elements' tag names, shared by the copies of a builder.
    std::shared_ptr<TagNameTable> tagNames = std::make_shared<TagNameTable>();
};

}  // namespace qzuml

// The node classes of element lists, class lists and the dictionary's
// relation sets, instantiated once in instances.cpp.
namespace qzrt {
QZRT_NODE_INSTANCES(extern, _eFrom<qzuml::XMLElement>)
QZRT_NODE_INSTANCES(extern, qzuml::ClassEntry)
QZRT_NODE_INSTANCES(extern, _eHndl<qzuml::FCAssociationElement>)
QZRT_NODE_INSTANCES(extern, _eHndl<qzuml::FCGeneralizationElement>)
}  // namespace qzrt
