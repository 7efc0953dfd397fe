// The xmi.id dictionary of a document, the conversion context and element
// names.
#include <gtest/gtest.h>

#include <string>

#include "xmi_fixture.hpp"

namespace {

using namespace qzrt;
using namespace qzuml;
using qztest::readXmi;
using qztest::str;
using qztest::txt;

// Reads small XMI texts through the fixture's reader and checks what the built dictionary makes of
// their ids, how two dictionaries merge, and how contexts and element names come out. The
// dictionary has to be asked for: buildDictionary runs after the read, and then doc->dictionary is
// taken. indexOf does both steps for the dictionary tests; a text that cannot be read gives a
// recorded failure and an empty dictionary, so the caller's lookups still have an object to work
// on. The context and name tests read documents themselves, since they need the elements.
_eHndl<XMLDictionary> indexOf(const std::string& xml) {
    auto doc = readXmi(xml);
    EXPECT_TRUE(doc) << xml;
    if (!doc) return XMLDictionary::empty();
    doc->buildDictionary();
    return doc->dictionary;
}

// An element not found gives "<null>", which keeps it apart from an element found with an empty
// name, and the null handle is not dereferenced.
std::wstring nameOf(const _eHndl<XMLElement>& e) { return e ? str(e->nameText(false)) : L"<null>"; }

TEST(Dictionary, IdsResolveUnlessTheyClash) {
    struct Case {
        const char* xml;
        const wchar_t* id;
        const wchar_t* name;    // of the element found, or "<null>"
        // Whether the id ends up in duplicateIds. This is independent of the lookup: for the
        // nested pair below, Inner is still found although the id is recorded as met twice.
        bool duplicate;
    } cases[] = {
        {"<XMI><UML:Class xmi.id='c1' name='A'/><UML:Class xmi.id='c2' name='B'/></XMI>", L"c1", L"A", false},
        {"<XMI><UML:Class xmi.id='c1' name='A'/><UML:Class xmi.id='c2' name='B'/></XMI>", L"c2", L"B", false},
        {"<XMI><UML:Class xmi.id='c1' name='A'/><UML:Class xmi.id='c2' name='B'/></XMI>", L"C1", L"<null>", false},
        // Two siblings with one id: the id names nothing.
        {"<XMI><UML:Package><UML:Class xmi.id='c' name='A'/></UML:Package>"
         "<UML:Package><UML:Class xmi.id='c' name='B'/></UML:Package></XMI>",
         L"c", L"<null>", true},
        // An id inside its own subtree: the inner element is kept.
        {"<XMI><UML:Class xmi.id='c' name='Outer'><UML:Class xmi.id='c' name='Inner'/></UML:Class></XMI>", L"c",
         L"Inner", true},
        // Met twice inside an only child: kept until a merge above it.
        {"<XMI><UML:Package><UML:Class xmi.id='c' name='Outer'><UML:Class xmi.id='c' name='Inner'/>"
         "</UML:Class></UML:Package></XMI>",
         L"c", L"Inner", true},
        {"<XMI><UML:Package><UML:Class xmi.id='c' name='Outer'><UML:Class xmi.id='c' name='Inner'/>"
         "</UML:Class></UML:Package><UML:Package/></XMI>",
         L"c", L"<null>", true},
        // References do not register; an empty definition does.
        {"<XMI><UML:Class xmi.idref='c'/><UML:Class xmi.id='c' name='A'/></XMI>", L"c", L"A", false},
        // Ids compare exactly and are not trimmed.
        {"<XMI><UML:Class xmi.id=' c ' name='A'/></XMI>", L" c ", L"A", false},
        {"<XMI><UML:Class xmi.id=' c ' name='A'/></XMI>", L"c", L"<null>", false},
    };
    for (const Case& c : cases) {
        const auto d = indexOf(c.xml);
        EXPECT_EQ(nameOf(d->elementById(txt(c.id))), c.name) << c.xml;
        const auto found = d->duplicateIds.find(txt(c.id));
        EXPECT_EQ(found.first != found.second, c.duplicate) << c.xml;
    }
}

TEST(Dictionary, MergeRules) {
    const auto a = indexOf("<XMI><UML:Class xmi.id='x'/><UML:Class xmi.id='y'/></XMI>");
    const auto b = indexOf("<XMI><UML:Class xmi.id='y'/><UML:Class xmi.id='z'/></XMI>");
    // The id y is in both operands, so it leaves the map and goes into duplicateIds: {x, y} and
    // {y, z} give x and z. Both orders are tried because the result must not depend on which side
    // is merged into which.
    for (const auto& pair : {std::make_pair(a, b), std::make_pair(b, a)}) {
        const auto m = pair.first->merge(*pair.second);
        EXPECT_EQ(m->idMap.size(), 2);
        EXPECT_TRUE(m->elementById(txt(L"x")));
        EXPECT_FALSE(m->elementById(txt(L"y")));
        EXPECT_TRUE(m->elementById(txt(L"z")));
        EXPECT_EQ(m->duplicateIds.size(), 1);
    }
    // The operands are unchanged.
    EXPECT_EQ(a->idMap.size(), 2);
    EXPECT_EQ(b->idMap.size(), 2);

    const auto empty = XMLDictionary::empty();
    EXPECT_TRUE(*empty->merge(*empty) == *empty);
    EXPECT_TRUE(*a->merge(*empty) == *a);
    // An id recorded as met twice leaves the map at the next merge.
    const auto twice = indexOf("<XMI><UML:Class xmi.id='c'><UML:Class xmi.id='c'/></UML:Class></XMI>");
    // Without this the two checks after it would prove nothing: the id is still found, as in the
    // nested case above, until a merge drops it.
    ASSERT_TRUE(twice->elementById(txt(L"c")));
    EXPECT_FALSE(twice->merge(*empty)->elementById(txt(L"c")));
    EXPECT_FALSE(empty->merge(*twice)->elementById(txt(L"c")));
}

TEST(Dictionary, AssociationsAndGeneralizationsFiled) {
    const auto d = indexOf(
        "<XMI><UML:Namespace.ownedElement>"
        "<UML:Association xmi.id='a1'/><UML:Association xmi.id='a2'/><UML:Association xmi.id='a3'/>"
        "<UML:Generalization xmi.id='g1'/><UML:Class xmi.id='c'/>"
        "<UML:Association xmi.idref='a1'/>"
        "</UML:Namespace.ownedElement></XMI>");
    // Three, not four: the association with xmi.idref is a reference and is not filed. The loop
    // below also needs three entries to index.
    ASSERT_EQ(d->associations.size(), 3);
    // The runtime's set order: at each merge the union starts from the
    // larger operand, the second at equal sizes.
    const wchar_t* order[] = {L"a2", L"a1", L"a3"};
    // a1 and a2 are sets of one, so their union starts from the second: a2, a1. That set is larger
    // than the one holding a3 and leads the next union: a2, a1, a3.
    for (int i = 0; i < 3; ++i) {
        const auto& e = *d->associations.at(i);
        EXPECT_EQ(str(e.attributes.pairAt(0).second->text(*Context::defaultContext())), order[i]);
    }
    EXPECT_EQ(d->generalizations.size(), 1);
    EXPECT_EQ(d->idMap.size(), 5);
}

TEST(Context, ReferenceMarkersAndClassName) {
    const auto doc = readXmi("<XMI><UML:Class xmi.id='c' name='a&lt;b' v='a&e;b'/></XMI>");
    ASSERT_TRUE(doc);
    const auto& cls = dynamic_cast<const XMLElement&>(*dynamic_cast<const XMLElement&>(*doc->root).content->items.at(0));
    EXPECT_EQ(str(cls.nameText(false)), L"a<b");
    // The entity e is not declared in the text, so the context leaves a marker with its name
    // instead of dropping it.
    EXPECT_EQ(str(cls.attributes.pairAt(cls.attributes.findKey(txt(L"v")).first).second->text(Context())),
              L"a[[EntityRef'e']]b");
    EXPECT_EQ(str(Context().peReferenceText(txt(L"decl"))), L"[[PERef'decl']]");
    EXPECT_FALSE(Context::defaultContext()->elementById(txt(L"c")));

    doc->buildDictionary();
    const _eHndl<Context> shared(new Context(doc->dictionary));
    // A second handle on the same context. withClassName must therefore work on a copy, or the
    // holder would see its class name change from "?" to "A".
    const _eHndl<Context> holder = shared;
    const _eHndl<Context> named = Context::withClassName(shared, txt(L"A"));
    EXPECT_EQ(str(holder->className), L"?");
    EXPECT_EQ(str(named->className), L"A");
    EXPECT_EQ(named->dictionary.get(), holder->dictionary.get());
    EXPECT_EQ(str(named->endNamePrefix), L"my");
    EXPECT_TRUE(named->elementById(txt(L"c")));
    EXPECT_FALSE(*named == *holder);
    EXPECT_TRUE(*Context::withClassName(_eHndl<Context>(new Context(doc->dictionary)), txt(L"A")) == *named);
}

TEST(Names, FromAttributeOrNameChild) {
    struct Case {
        const char* xml;
        const wchar_t* plain;
        // The name with nameText's flag set: a name that is exactly a reserved word gets an
        // underscore, class to class_ and result to result_. Case counts, so Class stays, and so
        // does a reserved word inside a longer name, as in x_y_,result.
        const wchar_t* safe;
        // False for a blank name as well as for none, though the two differ in text: a blank name
        // gives "", no name gives the marker.
        bool has;
    } cases[] = {
        {"<UML:Class xmi.id='c' name='  A B  '/>", L"A B", L"A B", true},
        {"<UML:Class xmi.id='c' name='class'/>", L"class", L"class_", true},
        {"<UML:Class xmi.id='c' name='Class'/>", L"Class", L"Class", true},
        {"<UML:Class xmi.id='c' name='   '/>", L"", L"", false},
        // One name, its comma its own.
        {"<UML:Class xmi.id='c'><UML:ModelElement.name> x y ,result</UML:ModelElement.name></UML:Class>",
         L"x_y_,result", L"x_y_,result", true},
        {"<UML:Class xmi.id='c'><UML:ModelElement.name>result</UML:ModelElement.name></UML:Class>", L"result",
         L"result_", true},
        {"<UML:Class xmi.id='c'><UML:ModelElement.name> </UML:ModelElement.name></UML:Class>", L"", L"", false},
        {"<UML:Class xmi.id='c'/>", L"?[[Missing_Element_'UML:ModelElement.name']]",
         L"?[[Missing_Element_'UML:ModelElement.name']]", false},
    };
    for (const Case& c : cases) {
        const auto doc = readXmi(std::string("<XMI>") + c.xml + "</XMI>");
        ASSERT_TRUE(doc) << c.xml;
        const auto& e = dynamic_cast<const XMLElement&>(*dynamic_cast<const XMLElement&>(*doc->root).content->items.at(0));
        EXPECT_EQ(str(e.nameText(false)), c.plain) << c.xml;
        EXPECT_EQ(str(e.nameText(true)), c.safe) << c.xml;
        EXPECT_EQ(e.hasName(), c.has) << c.xml;
    }
}

TEST(Dictionary, FlatNamespaceOfManyClasses) {
    std::string xml = "<XMI><UML:Namespace.ownedElement>";
    // The ids c0 to c4999 are distinct, so no merge may drop one as a duplicate.
    for (int i = 0; i < 5000; ++i) xml += "<UML:Class xmi.id='c" + std::to_string(i) + "'/>";
    xml += "</UML:Namespace.ownedElement></XMI>";
    const auto d = indexOf(xml);
    EXPECT_EQ(d->idMap.size(), 5000);
    EXPECT_TRUE(d->elementById(txt(L"c4999")));
}

}  // namespace
