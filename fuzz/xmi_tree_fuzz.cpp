// Any bytes through the XML reader with the UML importer's builder.  A
// document is indexed and its class list taken; then every element of the
// tree is read by the importer's tree operations (names, texts, child
// attributes, type references, type texts, walks) and every class is asked
// for its associations and generalizations.  The answers are checked
// against each other: the class list is ordered by name with one class per
// name, the dictionary finds each registered element under its id, and the
// relation index answers as the elements' own tests do.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "os/OsLib.hpp"
#include "umlimport/Dictionary.hpp"
#include "umlimport/Startup.hpp"
#include "umlimport/TypeNames.hpp"
#include "umlimport/XMLElements.hpp"
#include "xml/Startup.hpp"
#include "xml/XMLLex.hpp"
#include "xml/XMLParser.hpp"

using namespace qzrt;
using namespace qzuml;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

Text lit(const wchar_t* s) { return Text::fromCString(s); }

// Every element of the tree, parents before children, without recursion.
std::vector<const XMLElement*> allElements(const XMLElement& root) {
    std::vector<const XMLElement*> out;
    std::vector<const XMLElement*> pending{&root};
    while (!pending.empty()) {
        const XMLElement* e = pending.back();
        pending.pop_back();
        out.push_back(e);
        const XMLcontent& content = *e->content;
        for (int i = content.items.size() - 1; i >= 0; --i)
            if (const auto* child = dynamic_cast<const XMLElement*>(content.items.at(i).get())) pending.push_back(child);
    }
    return out;
}

void readElement(const XMLElement& e, const Context& ctx, const NameSet& names) {
    static const Text typeTag = lit(L"UML:StructuralFeature.type");
    static const Text nameAttribute = lit(L"name");
    static const TagSet someTags = [] {
        TagSet set;
        set.insert(lit(L"UML:Class"));
        set.insert(lit(L"UML:Attribute"));
        return set;
    }();
    (void)e.nameText(true);
    const Text name = elementName(e, false);
    check(name.size() > 0);
    if (e.hasName()) check(e.nameText(false) == name);
    (void)typeName(e);
    (void)e.getErrors();
    const XMLcontent& c = *e.content;
    (void)c.text();
    (void)c.nameList(true);
    (void)c.childAttribute(typeTag, nameAttribute, ctx);
    (void)c.childAttributeIn(someTags, nameAttribute, ctx);
    (void)c.grandchildAttributeIn(someTags, someTags, nameAttribute, ctx);
    (void)c.referencedTypeName(ctx);
    (void)c.childReferencedTypeName(typeTag, ctx);
    (void)e.typeOutput(typeTag, ctx);
    (void)e.referencedTypeOutput(ctx);
    (void)e.typeNameOutput(ctx);
    (void)e.memberSections(ctx);
    (void)e.outputClasses(names, ctx);
    const ClassList list = e.classList();
    for (int i = 0; i < list.size(); ++i) check(list.at(i).second->typeId() == typeid(FCClassElement));
    if (const auto* association = dynamic_cast<const FCAssociationElement*>(&e)) (void)association->endTypeIds(ctx);
    if (const auto* generalization = dynamic_cast<const FCGeneralizationElement*>(&e))
        (void)generalization->childId(ctx);
}

void checkIndex(const XMLDocument& doc, const Context& ctx) {
    const XMLDictionary& dict = *doc.dictionary;
    for (int i = 0; i < dict.idMap.size(); ++i) {
        const auto pair = dict.idMap.pairAt(i);
        check(dict.elementById(pair.first).get() == pair.second.get());
    }

    const ClassList& list = doc.getClassList();
    for (int i = 1; i < list.size(); ++i) check(_eNaturalOrder<Text>::compare(list.at(i - 1).first, list.at(i).first) == _eRankLess);
    for (int i = 0; i < list.size(); ++i) {
        const ClassEntry entry = list.at(i);
        check(entry.first == typeName(*entry.second));
        const auto found = entry.second->attributes.findKey(lit(L"xmi.id"));
        if (found.first == found.second) continue;
        const Text id = entry.second->attributes.pairAt(found.first).second->text(ctx);
        const XMLDictionary::AssociationSet associations = ctx.associationsOf(id);
        int expected = 0;
        for (int k = 0; k < dict.associations.size(); ++k)
            if (dict.associations.at(k)->hasEndOfType(id, ctx)) {
                check(expected < associations.size() && associations.at(expected).get() == dict.associations.at(k).get());
                ++expected;
            }
        check(expected == associations.size());
        const XMLDictionary::GeneralizationSet generalizations = ctx.generalizationsOf(id);
        expected = 0;
        for (int k = 0; k < dict.generalizations.size(); ++k)
            if (dict.generalizations.at(k)->hasChildId(id, ctx)) {
                check(expected < generalizations.size() &&
                      generalizations.at(expected).get() == dict.generalizations.at(k).get());
                ++expected;
            }
        check(expected == generalizations.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = (startXml(), startUmlImport(), true);
    (void)started;
    static const _eHndl<Environment> environment(new Environment(L"/fuzz/xmi_tree"));

    _eHndl<XMLLex> lexer(new XMLLex(environment, 4));
    bool opened = false;
    lexer->openMemory(nullptr, data, size, opened);
    if (!opened) {
        // Only an encoding the lexer does not read is refused when opened.
        check(lexer->getErrors().size() == 1 && lexer->getErrors().at(0)->kind == XMLErrorType::encodingNotSupported);
        return 0;
    }
    _eHndl<XMLParser> parser(
        new XMLParser(_eHndl<ParseControl>(new ParseControl()), 0, _eHndl<XMLBuilder>(new UmlBuilder())));
    // As the import session parses.
    parser->parseInput(*lexer);
    const _eHndl<StackValue> result = parser->getResult();
    if (!result) return 0;
    _eHndl<XMLDocument> doc(&dynamic_cast<XMLDocument&>(*result));
    doc->buildDictionary();
    check(!doc->dictionary.isNull());
    const _eHndl<Context> ctx(new Context(doc->dictionary));
    const auto* root = dynamic_cast<const XMLElement*>(doc->root.get());
    check(root != nullptr);

    NameSet names;
    for (int i = 0; i < doc->getClassList().size(); ++i) names.insert(doc->getClassList().at(i).first);
    const std::vector<const XMLElement*> elements = allElements(*root);
    for (const XMLElement* e : elements) readElement(*e, *ctx, names);
    checkIndex(*doc, *ctx);
    return 0;
}
