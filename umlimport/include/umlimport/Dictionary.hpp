// The index of one XMI document (which element each "xmi.id" names, which
// ids were met more than once, its associations and generalizations) and the
// context that accompanies every conversion of its elements into text.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cpp/Alloc.hpp"
#include "cpp/Any.hpp"
#include "cpp/Btree_2"
#include "cpp/From.hpp"
#include "cpp/TypeInfo.hpp"
#include "umlimport/WrittenNames.hpp"
#include "umlimport/XMLElements.hpp"

namespace qzuml {

class XMLDictionary final : public qzrt::_eAny {
public:
    QZRT_ALLOCATED_CLASS(XMLDictionary)

    using IdMap = qzrt::_eMap<Text, qzrt::_eFrom<XMLElement>>;
    using AssociationSet = qzrt::_eSet<qzrt::_eHndl<FCAssociationElement>>;
    using GeneralizationSet = qzrt::_eSet<qzrt::_eHndl<FCGeneralizationElement>>;

    XMLDictionary() = default;
    XMLDictionary(const IdMap& idMap, const TagSet& duplicateIds, const AssociationSet& associations,
                  const GeneralizationSet& generalizations)
        : idMap(idMap), duplicateIds(duplicateIds), associations(associations), generalizations(generalizations) {}
    // Copies the four collections; the relation index is built afresh.
    XMLDictionary(const XMLDictionary& other)
        : _eAny(other),
          idMap(other.idMap),
          duplicateIds(other.duplicateIds),
          associations(other.associations),
          generalizations(other.generalizations) {}

    // The shared empty dictionary.
    static qzrt::_eHndl<XMLDictionary> empty();

    // A new dictionary with the element registered under the id: an id
    // already present keeps its first element and is recorded as met twice;
    // associations and generalizations (exactly those classes) are filed.
    qzrt::_eHndl<XMLDictionary> withElement(const Text& id, const qzrt::_eHndl<XMLElement>& element) const;
    // A new dictionary of this one and the other: ids that are in both, or
    // recorded as met twice in either, name no element and are recorded;
    // the element sets are united.
    qzrt::_eHndl<XMLDictionary> merge(const XMLDictionary& other) const;
    // merge, made in this dictionary, which nothing else may hold; the work
    // follows the smaller of the two maps.
    void mergeInPlace(const XMLDictionary& other);

    // The element registered under the id (compared exactly), or null.
    qzrt::_eHndl<XMLElement> elementById(const Text& id) const;

    // The associations with a typed end of the class id, and the
    // generalizations whose child is that class, each in the order of their
    // set here.  Answered from an index of the class ids the associations'
    // ends and the generalizations' children name, built on the first
    // question (the ids read the same under every context).
    AssociationSet associationsOf(const Text& classId, const Context& ctx) const;
    GeneralizationSet generalizationsOf(const Text& classId, const Context& ctx) const;

    bool operator==(const XMLDictionary& other) const;
    qzrt::_eAnyBase* clone() const override { return new XMLDictionary(*this); }
    const std::type_info& typeId() const override { return typeid(XMLDictionary); }
    bool equals(const qzrt::_eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(dictionaryModuleRecord(), 0)
    QZRT_ROOT_DESCRIPTOR(XMLDictionary)

    IdMap idMap;
    TagSet duplicateIds;
    AssociationSet associations;
    GeneralizationSet generalizations;

private:
    struct RelationIndex;
    const RelationIndex& relationIndex(const Context& ctx) const;
    // Built on first use; never copied, so a changed copy cannot answer
    // from the index of the dictionary it was copied from.
    mutable std::shared_ptr<const RelationIndex> index;
};

// A name that a class's text would hold but that may not be written (it
// holds a control character, holdsControlCharacter, or would change the
// text's structure, keepsStructure): what it names ("attribute",
// "operation", ..., "type"), the name itself, the class whose text it was
// for, and the element holding it.  A name within a member (the member's
// own, a parameter's, a constant's value) leaves the member out of the
// class's text: `memberKind` and `memberName` then name it ("operation",
// "op"); both are empty for a class's own name, which refuses the class,
// and for a type.
//
// The same record tells of a name written other than it was mapped, as it
// met another name of its scope (NameScope): `writtenAs` is then the name
// written, `met` the other name's, and `name` the model's.
struct NameRefusal {
    Text place;
    Text name;
    Text className;
    qzrt::_eHndl<qzrt::Location> at;
    Text memberKind;
    Text memberName;
    // The part of the name that would change the text (refusedPart, or
    // the control character); empty for a name written other than mapped.
    Text part;
    Text writtenAs;
    Text met;
    // What the other names of the scope are: "class", "member", "parameter".
    Text scopeKind;

    // The record of the place, the name, the class and the element.
    static NameRefusal of(const Text& place, const Text& name, const Text& className,
                          const qzrt::_eHndl<qzrt::Location>& at) {
        NameRefusal refusal;
        refusal.place = place;
        refusal.name = name;
        refusal.className = className;
        refusal.at = at;
        return refusal;
    }
};
using NameRefusals = std::vector<NameRefusal>;

// The names of one scope (the classes of a document, the members of a
// class, the parameters of an operation), each as the model gives it and
// as the mappings make it (reserved words, "double" as "real").  No two
// model names of the scope are written alike: a mapped name that meets
// another name of the scope (as the model gives it, or as another mapped
// name is written) takes one more "_" until it meets none.  The mapped
// names are settled in the order of their model names, so the outcome
// depends on the names alone.  A model name the scope holds more than once
// (overloads) is one name.
class NameScope {
public:
    void add(const Text& model, const Text& mapped);
    // Settles the written names; call once, after the last add.
    void settle();
    // The name written for the model name, mapped as given: the settled
    // name, or `mapped` for a name the scope does not hold.  `met` becomes
    // the model name of the other name it met, or empty.
    Text written(const Text& model, const Text& mapped, Text* met = nullptr) const;
    // Whether any name of the scope is written other than mapped (most
    // scopes hold no mapped name at all, and are settled at once).
    bool renamesAny() const { return !settled.empty(); }

private:
    std::vector<std::pair<Text, Text>> added;
    bool anyMapped = false;
    std::map<std::wstring, std::wstring> mappedOf;
    struct Settled {
        std::wstring written;
        std::wstring met;
    };
    std::map<std::wstring, Settled> settled;
};

// The conversion context: the document's dictionary, the name of the class
// being generated ("?" at first) and the prefix of unnamed association ends
// ("my").  References in attribute values read as markers.
class Context final : public qzrt::ReferenceContext {
public:
    QZRT_ALLOCATED_CLASS(Context)

    // Over the shared empty dictionary.
    Context();
    explicit Context(const qzrt::_eHndl<XMLDictionary>& dictionary);
    Context(const Context&) = default;

    // The shared context over the empty dictionary.
    static const qzrt::_eHndl<Context>& defaultContext();

    qzrt::_eHndl<XMLElement> elementById(const Text& id) const;
    XMLDictionary::AssociationSet associationsOf(const Text& classId) const;
    XMLDictionary::GeneralizationSet generalizationsOf(const Text& classId) const;
    // This context (copied first when it is shared) with the class name
    // replaced.
    static qzrt::_eHndl<Context> withClassName(qzrt::_eHndl<Context> context, const Text& className);

    // The name as the generated text holds it at `place`: the name of the
    // element `at` (made safe of reserved words where asked), written when
    // it holds no control character (holdsControlCharacter) and keeps the
    // text's structure where a name of that use stands (keepsStructure),
    // else "?", counted in refusedNames and, when the context collects
    // refusals, noted as a refusal of the place and the element for the
    // context's class.  An element without a name of its own gives the
    // importer's "?" or marker, which is written as it is.
    Text writtenName(const Text& name, const wchar_t* place, const XMLElement& at,
                     NameUse use = NameUse::name) const;
    // As writtenName for a constant's value as written, which
    // valueKeepsStructure checks; a refusal names the model's value.
    Text writtenValue(const Text& value, const Text& modelValue, const XMLElement& at) const;
    // Whether `name`, the name of the type `type` as the generated text
    // would hold it, may be written as writtenName would write it; when not,
    // the type is written as "?" and, when the context collects warnings,
    // its warning noted.
    bool typeNameWritten(const Text& name, const XMLElement& type) const;
    // The name of the class `classElement` as the text declares it (where
    // `declared`) or refers to it as a type: a class the class list keeps
    // out as a built-in type ("real", "bool", "set", a "float" or
    // "boolean" mapped to one) is referred to as that type; any other is
    // classTypeName made distinct among the document's classes (classScope).
    Text writtenClassName(const XMLElement& classElement, bool declared) const;

    // "[[EntityRef'name']]" and "[[PERef'name']]".
    Text entityReferenceText(const Text& name) const override;
    Text peReferenceText(const Text& name) const override;

    bool operator==(const Context& other) const;
    qzrt::_eAnyBase* clone() const override { return new Context(*this); }
    const std::type_info& typeId() const override { return typeid(Context); }
    bool equals(const qzrt::_eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(contextModuleRecord(), 0)
    QZRT_ROOT_DESCRIPTOR(Context)

    qzrt::_eHndl<XMLDictionary> dictionary;
    Text className;
    Text endNamePrefix;
    // Where writtenName notes the names it refuses, and typeNameWritten the
    // types it writes as "?"; none when null.  Shared by the copies of the
    // context, not owned, and not compared.
    NameRefusals* refusals = nullptr;
    NameRefusals* typeWarnings = nullptr;
    // How many names writtenName and writtenValue refused through this
    // context, noted or not: a member's writer tells by it whether the
    // member holds one.  Not compared.
    mutable int refusedNames = 0;
    // The names of the document's classes, of the members of the class
    // being written and of the parameters of the operation being written,
    // by which writtenName keeps them distinct; none when null.  Not owned
    // and not compared.
    // The scopes of members and parameters are made when a mapped name
    // first asks for them (mapped names are rare): of the class `memberClass`
    // and of the parameters `parameterList`.
    std::shared_ptr<const NameScope> classScope;
    const XMLElement* memberClass = nullptr;
    mutable std::shared_ptr<const NameScope> memberScope;
    mutable const ElementList* parameterList = nullptr;
    mutable std::shared_ptr<const NameScope> parameterScope;
};

// The scope of the names of the members of the class (its attributes and
// operations, and the named ends of its associations, both ends of each: a
// scope a little wider than the members), and of the parameters.
NameScope classMemberScope(const XMLElement& classElement, const Context& ctx);
NameScope parameterNameScope(const ElementList& parameters);

// The root of a parsed XMI file.
class XMLDocument final : public qzrt::XMLNode {
public:
    QZRT_ALLOCATED_CLASS(XMLDocument)

    XMLDocument(const qzrt::_eHndl<qzrt::Location>& at, const qzrt::_eHndl<qzrt::XMLContentItem>& root)
        : XMLNode(at), root(root) {}
    XMLDocument(const XMLDocument&) = default;

    // Indexes the tree, in place: `dictionary` and `classList` become the
    // root's.
    void buildDictionary();
    // The classes of the document, shared; empty before buildDictionary.
    const ClassList& getClassList() const { return classList; }

    // Equal node parts and equal roots; the index is not compared.
    bool operator==(const XMLDocument& other) const;
    qzrt::_eAnyBase* clone() const override { return new XMLDocument(*this); }
    const std::type_info& typeId() const override { return typeid(XMLDocument); }
    bool equals(const qzrt::_eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(documentModuleRecord(), 0)
    QZRT_CHILD_DESCRIPTOR(XMLDocument, qzrt::XMLNode)

    const qzrt::_eHndl<qzrt::XMLContentItem> root;
    // Null until buildDictionary.
    qzrt::_eHndl<XMLDictionary> dictionary;
    ClassList classList;
    // The names of the classes of the class list as a scope, made on first
    // use (classNameScope).
    mutable std::shared_ptr<const NameScope> classNames;
};

// The document's class names as a NameScope: every name of the class list
// with its classTypeName, made once per indexed document.
std::shared_ptr<const NameScope> classNameScope(const XMLDocument& document);

}  // namespace qzuml
