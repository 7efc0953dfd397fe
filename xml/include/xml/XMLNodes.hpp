// The nodes of a parsed XML document: names and numbers read by the
// grammar, the content items (character data, CDATA sections, character and
// entity references), the values of attributes and entity declarations with
// their parts, attributes, attribute lists and the three kinds of tag.
//
// The semantic actions build them and grow names, texts, values and lists in
// place while they sit on the parse stack.  Entities are never expanded: an
// entity reference keeps its name and its text is a marker that the
// reference context makes, except for the five entities every XML processor
// knows (amp, lt, gt, quot, apos), which give their character.
//
// Equality holds only between objects of exactly the same class with equal
// fields (locations included).
#pragma once

#include <cstdint>

#include "cpp/Any.hpp"
#include "cpp/Btree_2"
#include "cpp/From.hpp"
#include "cpp/TypeInfo.hpp"
#include "xml/Location.hpp"
#include "xml/ParseValues.hpp"

namespace qzrt {

// The module of the twenty node classes: 0 XMLEntityValueElement,
// 1 XMLCharValue, 2 XMLReferenceValue, 3 XMLPEReferenceValue,
// 4 XMLContentItem, 5 XMLString, 6 XMLNumber, 7 XMLPEReference,
// 8 XMLEmptyElemTag, 9 XMLSTag, 10 XMLETag, 11 XMLAttribute,
// 12 XMLAttributeList, 13 XMLEntityValue, 14 XMLReference,
// 15 XMLEntityReference, 16 XMLCharReference, 17 XMLAttributeValue,
// 18 XMLCharData, 19 XMLCDSect.  It registers on the first call.
_eModuleRecord* xmlTreeModuleRecord();

// What references read as text.  The importer's conversion context derives
// from it; this base gives the markers "[[EntityRef'name']]" and
// "[[PERef'name']]".
class ReferenceContext : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(ReferenceContext)

    ReferenceContext() = default;
    ReferenceContext(const ReferenceContext&) = default;

    virtual _eSeq<wchar_t> entityReferenceText(const _eSeq<wchar_t>& name) const;
    virtual _eSeq<wchar_t> peReferenceText(const _eSeq<wchar_t>& name) const;

    _eAnyBase* clone() const override { return new ReferenceContext(*this); }
    const std::type_info& typeId() const override { return typeid(ReferenceContext); }
    bool equals(const _eAnyBase* other) const override {
        return other == this || (other != nullptr && other->typeId() == typeId());
    }
};

// ---- names, numbers and parameter-entity references ----------------------------

class XMLString final : public NonTerminal {
public:
    QZRT_ALLOCATED_CLASS(XMLString)

    // At t1's location, the characters of the tokens in order.
    explicit XMLString(const Terminal& t1);
    XMLString(const Terminal& t1, const Terminal& t2);
    XMLString(const Terminal& t1, const Terminal& t2, const Terminal& t3);
    XMLString(const Terminal& t1, const Terminal& t2, const Terminal& t3, const Terminal& t4);
    XMLString(const XMLString&) = default;

    // Appends the token's character, in place.
    void addChar(const Terminal& t);
    // Appends n characters, in place, as n calls of addChar would.
    void addChars(const wchar_t* chars, int n);

    bool equalFields(const XMLString& other) const;
    _eAnyBase* clone() const override { return new XMLString(*this); }
    const std::type_info& typeId() const override { return typeid(XMLString); }
    bool equals(const _eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(xmlTreeModuleRecord(), 5)
    QZRT_CHILD_DESCRIPTOR(XMLString, NonTerminal)

    _eSeq<wchar_t> text;
};

class XMLNumber final : public NonTerminal {
public:
    QZRT_ALLOCATED_CLASS(XMLNumber)

    // The digit's value, at its location.
    explicit XMLNumber(const Terminal& digit);
    XMLNumber(const XMLNumber&) = default;

    // value * (16 or 10) + the digit's value; the value stops growing once it
    // passes the largest code point, so no number wraps round.
    void addDigit(const Terminal& digit, bool hex);
    // '0'..'9' give 0..9, 'a'..'z' 10..35, other codes c - 55 ('A' is 10).
    static int digitValue(int c);

    bool equalFields(const XMLNumber& other) const;
    _eAnyBase* clone() const override { return new XMLNumber(*this); }
    const std::type_info& typeId() const override { return typeid(XMLNumber); }
    bool equals(const _eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(xmlTreeModuleRecord(), 6)
    QZRT_CHILD_DESCRIPTOR(XMLNumber, NonTerminal)

    // At most 0x110000: one past the largest code point stands for every
    // larger number.
    std::int32_t value;
    // The digits as written (their case, leading zeros and all), for
    // messages: at most writtenLimit + 1 of them are kept, so that a longer
    // run shows as cut.
    static constexpr int writtenLimit = 40;
    _eSeq<wchar_t> written;
};

class XMLPEReference final : public NonTerminal {
public:
    QZRT_ALLOCATED_CLASS(XMLPEReference)

    // The name is shared with the XMLString.
    XMLPEReference(const _eHndl<Location>& location, const XMLString& name)
        : NonTerminal(location), name(name.text) {}
    XMLPEReference(const XMLPEReference&) = default;

    _eSeq<wchar_t> text(const ReferenceContext& context) const { return context.peReferenceText(name); }

    bool equalFields(const XMLPEReference& other) const;
    _eAnyBase* clone() const override { return new XMLPEReference(*this); }
    const std::type_info& typeId() const override { return typeid(XMLPEReference); }
    bool equals(const _eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(xmlTreeModuleRecord(), 7)
    QZRT_CHILD_DESCRIPTOR(XMLPEReference, NonTerminal)

    _eSeq<wchar_t> name;
};

// ---- content items ------------------------------------------------------------------

// The base of everything element content holds; the importer's elements
// derive from it too.
class XMLContentItem : public XMLNode {
public:
    explicit XMLContentItem(const _eHndl<Location>& location) : XMLNode(location) {}
    XMLContentItem(const XMLContentItem&) = default;

    bool operator==(const XMLContentItem& other) const { return this == &other || XMLNode::equalFields(other); }

    const std::type_info& typeId() const override { return typeid(XMLContentItem); }
    bool equals(const _eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(xmlTreeModuleRecord(), 4)
    QZRT_CHILD_DESCRIPTOR(XMLContentItem, XMLNode)
};

class XMLCharData final : public XMLContentItem {
public:
    QZRT_ALLOCATED_CLASS(XMLCharData)

    // One character, at the token's location.
    explicit XMLCharData(const Terminal& t);
    // Empty, at the location given.
    explicit XMLCharData(const _eHndl<Location>& location) : XMLContentItem(location) {}
    XMLCharData(const XMLCharData&) = default;

    // Appends the token's character, in place.
    virtual void addChar(const Terminal& t);
    // Appends n characters, in place, as n calls of addChar would.
    void addChars(const wchar_t* chars, int n);

    bool equalFields(const XMLCharData& other) const;
    _eAnyBase* clone() const override { return new XMLCharData(*this); }
    const std::type_info& typeId() const override { return typeid(XMLCharData); }
    bool equals(const _eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(xmlTreeModuleRecord(), 18)
    QZRT_CHILD_DESCRIPTOR(XMLCharData, XMLContentItem)

    _eSeq<wchar_t> text;
};

class XMLCDSect final : public XMLContentItem {
public:
    QZRT_ALLOCATED_CLASS(XMLCDSect)

    // The data collected up to the closing delimiter, without its "]]".
    XMLCDSect(const _eHndl<Location>& location, const XMLCharData& content);
    XMLCDSect(const XMLCDSect&) = default;

    bool equalFields(const XMLCDSect& other) const;
    _eAnyBase* clone() const override { return new XMLCDSect(*this); }
    const std::type_info& typeId() const override { return typeid(XMLCDSect); }
    bool equals(const _eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(xmlTreeModuleRecord(), 19)
    QZRT_CHILD_DESCRIPTOR(XMLCDSect, XMLContentItem)

    _eSeq<wchar_t> text;
};

class XMLReference : public XMLContentItem {
public:
    explicit XMLReference(const _eHndl<Location>& location) : XMLContentItem(location) {}
    XMLReference(const XMLReference&) = default;

    virtual _eSeq<wchar_t> text(const ReferenceContext& context) const = 0;

    const std::type_info& typeId() const override { return typeid(XMLReference); }
    bool equals(const _eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(xmlTreeModuleRecord(), 14)
    QZRT_CHILD_DESCRIPTOR(XMLReference, XMLContentItem)
};

class XMLCharReference final : public XMLReference {
public:
    QZRT_ALLOCATED_CLASS(XMLCharReference)

    XMLCharReference(const _eHndl<Location>& location, const XMLNumber& number)
        : XMLReference(location), value(number.value) {}
    XMLCharReference(const XMLCharReference&) = default;

    // The character; U+FFFD for a code XML does not allow (a reference the
    // parser reports as an error).
    _eSeq<wchar_t> text(const ReferenceContext& context) const override;
    static bool isXmlChar(std::int32_t code);

    bool equalFields(const XMLCharReference& other) const;
    _eAnyBase* clone() const override { return new XMLCharReference(*this); }
    const std::type_info& typeId() const override { return typeid(XMLCharReference); }
    bool equals(const _eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(xmlTreeModuleRecord(), 16)
    QZRT_CHILD_DESCRIPTOR(XMLCharReference, XMLReference)

    std::int32_t value;
};

class XMLEntityReference final : public XMLReference {
public:
    QZRT_ALLOCATED_CLASS(XMLEntityReference)

    // The name is shared with the XMLString.
    XMLEntityReference(const _eHndl<Location>& location, const XMLString& name)
        : XMLReference(location), name(name.text) {}
    XMLEntityReference(const XMLEntityReference&) = default;

    // The character of amp, lt, gt, quot and apos; the context's marker for
    // every other name.
    _eSeq<wchar_t> text(const ReferenceContext& context) const override;

    bool equalFields(const XMLEntityReference& other) const;
    _eAnyBase* clone() const override { return new XMLEntityReference(*this); }
    const std::type_info& typeId() const override { return typeid(XMLEntityReference); }
    bool equals(const _eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(xmlTreeModuleRecord(), 15)
    QZRT_CHILD_DESCRIPTOR(XMLEntityReference, XMLReference)

    _eSeq<wchar_t> name;
};

// ---- parts of attribute and entity values -----------------------------------------

class XMLEntityValueElement : public _eAny {
public:
    XMLEntityValueElement() = default;
    XMLEntityValueElement(const XMLEntityValueElement&) = default;

    virtual _eSeq<wchar_t> text(const ReferenceContext& context) const = 0;

    const std::type_info& typeId() const override { return typeid(XMLEntityValueElement); }
    bool equals(const _eAnyBase* other) const override {
        return other == this || (other != nullptr && other->typeId() == typeId());
    }

    QZRT_CLASS_TYPE_INFO(xmlTreeModuleRecord(), 0)
    QZRT_ROOT_DESCRIPTOR(XMLEntityValueElement)
};

// One character of a value.  Never changed once made: values share the
// parts of the Latin-1 characters.
class XMLCharValue final : public XMLEntityValueElement {
public:
    QZRT_ALLOCATED_CLASS(XMLCharValue)

    explicit XMLCharValue(wchar_t code) : code(code) {}
    XMLCharValue(const XMLCharValue&) = default;

    _eSeq<wchar_t> text(const ReferenceContext&) const override { return _eSeq<wchar_t>::single(code); }

    _eAnyBase* clone() const override { return new XMLCharValue(*this); }
    const std::type_info& typeId() const override { return typeid(XMLCharValue); }
    bool equals(const _eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(xmlTreeModuleRecord(), 1)
    QZRT_CHILD_DESCRIPTOR(XMLCharValue, XMLEntityValueElement)

    wchar_t code;
};

class XMLReferenceValue final : public XMLEntityValueElement {
public:
    QZRT_ALLOCATED_CLASS(XMLReferenceValue)

    explicit XMLReferenceValue(const _eHndl<XMLReference>& reference) : reference(reference) {}
    XMLReferenceValue(const XMLReferenceValue&) = default;

    _eSeq<wchar_t> text(const ReferenceContext& context) const override { return reference->text(context); }

    _eAnyBase* clone() const override { return new XMLReferenceValue(*this); }
    const std::type_info& typeId() const override { return typeid(XMLReferenceValue); }
    bool equals(const _eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(xmlTreeModuleRecord(), 2)
    QZRT_CHILD_DESCRIPTOR(XMLReferenceValue, XMLEntityValueElement)

    _eHndl<XMLReference> reference;
};

class XMLPEReferenceValue final : public XMLEntityValueElement {
public:
    QZRT_ALLOCATED_CLASS(XMLPEReferenceValue)

    explicit XMLPEReferenceValue(const _eHndl<XMLPEReference>& reference) : reference(reference) {}
    XMLPEReferenceValue(const XMLPEReferenceValue&) = default;

    _eSeq<wchar_t> text(const ReferenceContext& context) const override { return reference->text(context); }

    _eAnyBase* clone() const override { return new XMLPEReferenceValue(*this); }
    const std::type_info& typeId() const override { return typeid(XMLPEReferenceValue); }
    bool equals(const _eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(xmlTreeModuleRecord(), 3)
    QZRT_CHILD_DESCRIPTOR(XMLPEReferenceValue, XMLEntityValueElement)

    _eHndl<XMLPEReference> reference;
};

using ValueParts = _eSeq<_eFrom<XMLEntityValueElement>>;

// Two part lists: the same parts, each of the same class and equal.
bool equalParts(const ValueParts& a, const ValueParts& b);

class XMLEntityValue final : public NonTerminal {
public:
    QZRT_ALLOCATED_CLASS(XMLEntityValue)

    explicit XMLEntityValue(const _eHndl<Location>& location) : NonTerminal(location) {}
    XMLEntityValue(const XMLEntityValue&) = default;

    // Each appends one part, in place.
    void addChar(const Terminal& t);
    void addPEReference(const _eHndl<XMLPEReference>& reference);
    void addReference(const _eHndl<XMLReference>& reference);

    bool operator==(const XMLEntityValue& other) const;
    _eAnyBase* clone() const override { return new XMLEntityValue(*this); }
    const std::type_info& typeId() const override { return typeid(XMLEntityValue); }
    bool equals(const _eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(xmlTreeModuleRecord(), 13)
    QZRT_CHILD_DESCRIPTOR(XMLEntityValue, NonTerminal)

    ValueParts parts;
};

class XMLAttributeValue final : public NonTerminal {
public:
    QZRT_ALLOCATED_CLASS(XMLAttributeValue)

    explicit XMLAttributeValue(const _eHndl<Location>& location) : NonTerminal(location) {}
    XMLAttributeValue(const XMLAttributeValue&) = default;

    // The texts of the parts, in order.
    _eSeq<wchar_t> text(const ReferenceContext& context) const;
    // Each appends one part, in place.
    void addChar(const Terminal& t);
    void addReference(const _eHndl<XMLReference>& reference);
    // Appends the parts of n characters, in place, as n calls of addChar would.
    void addChars(const wchar_t* chars, int n);

    bool operator==(const XMLAttributeValue& other) const;
    _eAnyBase* clone() const override { return new XMLAttributeValue(*this); }
    const std::type_info& typeId() const override { return typeid(XMLAttributeValue); }
    bool equals(const _eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(xmlTreeModuleRecord(), 17)
    QZRT_CHILD_DESCRIPTOR(XMLAttributeValue, NonTerminal)

    ValueParts parts;
};

// ---- attributes and tags -----------------------------------------------------------

using AttributeMap = _eMap<_eSeq<wchar_t>, _eHndl<XMLAttributeValue>>;

// Two attribute maps: the same names with equal values.
bool equalAttributeMaps(const AttributeMap& a, const AttributeMap& b);

// The same map, held in a node of exactly its size when it is one node with
// room to spare.  A map grows by steps that leave room for pairs to come;
// one that is kept unchanged from then on (an element's attributes) gives
// the room back this way.
AttributeMap fittedAttributeMap(const AttributeMap& map);

class XMLAttribute final : public NonTerminal {
public:
    QZRT_ALLOCATED_CLASS(XMLAttribute)

    // At the name's location; name and value shared.
    XMLAttribute(const XMLString& name, const _eHndl<XMLAttributeValue>& value)
        : NonTerminal(name.location), name(name.text), value(value) {}
    XMLAttribute(const XMLAttribute&) = default;

    bool operator==(const XMLAttribute& other) const;
    _eAnyBase* clone() const override { return new XMLAttribute(*this); }
    const std::type_info& typeId() const override { return typeid(XMLAttribute); }
    bool equals(const _eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(xmlTreeModuleRecord(), 11)
    QZRT_CHILD_DESCRIPTOR(XMLAttribute, NonTerminal)

    _eSeq<wchar_t> name;
    _eHndl<XMLAttributeValue> value;
};

class XMLAttributeList final : public NonTerminal {
public:
    QZRT_ALLOCATED_CLASS(XMLAttributeList)

    explicit XMLAttributeList(const _eHndl<Location>& location) : NonTerminal(location) {}
    XMLAttributeList(const XMLAttributeList&) = default;

    // Adds the attribute in place; a name already there keeps its first
    // value and goes into repeatedNames.
    void addAttribute(const XMLAttribute& attribute);

    bool operator==(const XMLAttributeList& other) const;
    _eAnyBase* clone() const override { return new XMLAttributeList(*this); }
    const std::type_info& typeId() const override { return typeid(XMLAttributeList); }
    bool equals(const _eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(xmlTreeModuleRecord(), 12)
    QZRT_CHILD_DESCRIPTOR(XMLAttributeList, NonTerminal)

    // By name, in the runtime's string order.
    AttributeMap attributes;
    _eSet<_eSeq<wchar_t>> repeatedNames;
};

class XMLSTag final : public NonTerminal {
public:
    QZRT_ALLOCATED_CLASS(XMLSTag)

    XMLSTag(const _eHndl<Location>& location, const XMLString& name, const _eHndl<XMLAttributeList>& attributeList)
        : NonTerminal(location), name(name.text), attributeList(attributeList) {}
    XMLSTag(const XMLSTag&) = default;

    bool operator==(const XMLSTag& other) const;
    _eAnyBase* clone() const override { return new XMLSTag(*this); }
    const std::type_info& typeId() const override { return typeid(XMLSTag); }
    bool equals(const _eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(xmlTreeModuleRecord(), 9)
    QZRT_CHILD_DESCRIPTOR(XMLSTag, NonTerminal)

    _eSeq<wchar_t> name;
    _eHndl<XMLAttributeList> attributeList;
};

class XMLETag final : public NonTerminal {
public:
    QZRT_ALLOCATED_CLASS(XMLETag)

    XMLETag(const _eHndl<Location>& location, const XMLString& name) : NonTerminal(location), name(name.text) {}
    XMLETag(const XMLETag&) = default;

    bool operator==(const XMLETag& other) const;
    _eAnyBase* clone() const override { return new XMLETag(*this); }
    const std::type_info& typeId() const override { return typeid(XMLETag); }
    bool equals(const _eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(xmlTreeModuleRecord(), 10)
    QZRT_CHILD_DESCRIPTOR(XMLETag, NonTerminal)

    _eSeq<wchar_t> name;
};

class XMLEmptyElemTag final : public NonTerminal {
public:
    QZRT_ALLOCATED_CLASS(XMLEmptyElemTag)

    XMLEmptyElemTag(const _eHndl<Location>& location, const XMLString& name,
                    const _eHndl<XMLAttributeList>& attributeList)
        : NonTerminal(location), name(name.text), attributeList(attributeList) {}
    XMLEmptyElemTag(const XMLEmptyElemTag&) = default;

    bool operator==(const XMLEmptyElemTag& other) const;
    _eAnyBase* clone() const override { return new XMLEmptyElemTag(*this); }
    const std::type_info& typeId() const override { return typeid(XMLEmptyElemTag); }
    bool equals(const _eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(xmlTreeModuleRecord(), 8)
    QZRT_CHILD_DESCRIPTOR(XMLEmptyElemTag, NonTerminal)

    _eSeq<wchar_t> name;
    _eHndl<XMLAttributeList> attributeList;
};

// The node classes of content lists, value parts and attribute maps,
// instantiated once in instances.cpp.
QZRT_NODE_INSTANCES(extern, _eFrom<XMLContentItem>)
QZRT_NODE_INSTANCES(extern, _eFrom<XMLEntityValueElement>)
QZRT_NODE_INSTANCES(extern, _ePair<_eSeq<wchar_t> QZRT_COMMA _eHndl<XMLAttributeValue>>)

}  // namespace qzrt
