// The class list of XMI documents: which classes the container walks reach,
// the names they are listed under, and same-named classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "umlimport/TypeNames.hpp"
#include "xmi_fixture.hpp"

namespace {

using namespace qzrt;
using namespace qzuml;
using qztest::readXmi;
using qztest::str;
using qztest::txt;

// "name=id" for each pair of the document's class list, in list order.
std::vector<std::wstring> listed(const std::string& xml) {
    const auto doc = readXmi(xml);
    EXPECT_TRUE(doc) << xml;
    // EXPECT_TRUE only records the failure, and a fatal ASSERT needs a void function, so a null
    // document has to leave here before it is used.
    if (!doc) return {};
    // The class list stays empty until the dictionary is built, so this has to come before
    // getClassList.
    doc->buildDictionary();
    std::vector<std::wstring> out;
    const ClassList& list = doc->getClassList();
    for (int i = 0; i < list.size(); ++i) {
        const ClassEntry entry = list.at(i);
        // findKey gives a range of positions, which is empty when first equals second. A class
        // without xmi.id then gets an empty id, so one named A would be listed as "A=".
        const auto found = entry.second->attributes.findKey(txt(L"xmi.id"));
        const std::wstring id =
            found.first == found.second ? L"" : str(entry.second->attributes.pairAt(found.first).second->text(*Context::defaultContext()));
        out.push_back(str(entry.first) + L"=" + id);
    }
    return out;
}

// Wraps the elements in one content section and one model. The model carries the id 'm', which
// takes its own place in the id map beside the ids of the classes.
std::string model(const std::string& owned) {
    return "<XMI><XMI.content><UML:Model xmi.id='m'><UML:Namespace.ownedElement>" + owned +
           "</UML:Namespace.ownedElement></UML:Model></XMI.content></XMI>";
}

// The texts go in unescaped, so a quote or angle bracket in a name would break the document. An
// empty inner still gives a start tag and an end tag; the empty-tag form is written out by the
// tests that want it.
std::string cls(const std::string& id, const std::string& name, const std::string& inner = "") {
    return "<UML:Class xmi.id='" + id + "' name='" + name + "'>" + inner + "</UML:Class>";
}

// The package has neither id nor name, so it adds nothing to the id map and the expected map sizes
// need not count packages.
std::string package(const std::string& inner) {
    return "<UML:Package><UML:Namespace.ownedElement>" + inner + "</UML:Namespace.ownedElement></UML:Package>";
}

// A class is expected only when the walk gets to it through the owned elements of a model, or of
// packages and models nested there; a class owned by another class is left out. The list comes in
// name order, not document order, with capitals first: Double, bool, real. Equal names leave one
// entry, the later class. That holds after mapping too: an empty name and an all-space name both
// become "?", so of e and s only "?=s" remains.
TEST(ClassList, WhichClassesAreReached) {
    using List = std::vector<std::wstring>;
    struct Case {
        // Names the case in the failure message, since all cases share one EXPECT_EQ.
        const char* what;
        std::string xml;
        List expected;
    } cases[] = {
        {"owned elements of the model", model(cls("b", "B") + cls("a", "A")), List{L"A=a", L"B=b"}},
        {"class directly in XMI.content",
         "<XMI><XMI.content>" + cls("a", "A") + "<UML:Model/></XMI.content></XMI>", List{}},
        {"class directly under the model",
         "<XMI><XMI.content><UML:Model>" + cls("a", "A") + "</UML:Model></XMI.content></XMI>", List{}},
        {"packages three deep", model(package(package(package(cls("d", "Deep"))))), List{L"Deep=d"}},
        {"a package's owned elements directly in a package",
         model("<UML:Package><UML:Namespace.ownedElement><UML:Namespace.ownedElement>" + cls("p", "P") +
               "</UML:Namespace.ownedElement></UML:Namespace.ownedElement></UML:Package>"),
         List{}},
        {"a class inside a class", model(cls("o", "Outer", "<UML:Namespace.ownedElement>" + cls("i", "Inner") +
                                                              "</UML:Namespace.ownedElement>")),
         List{L"Outer=o"}},
        {"a model nested in the owned elements",
         model("<UML:Model xmi.id='v'><UML:Namespace.ownedElement>" + cls("n", "InView") +
               "</UML:Namespace.ownedElement></UML:Model>"),
         List{L"InView=n"}},
        {"a class written as an empty tag", model("<UML:Class xmi.id='e' name='Empty'/>"), List{L"Empty=e"}},
        {"references are not classes",
         model("<UML:Class xmi.idref='a'/><UML:Class xmi.idref='a'></UML:Class><UML:Class href='x#a'/>"), List{}},
        {"long element form",
         "<XMI><XMI.content><Model_Management.Model><Foundation.Core.Namespace.ownedElement>"
         "<Foundation.Core.Class xmi.id='l'><Foundation.Core.ModelElement.name>Long</Foundation.Core.ModelElement.name>"
         "</Foundation.Core.Class></Foundation.Core.Namespace.ownedElement></Model_Management.Model></XMI.content></XMI>",
         List{L"Long=l"}},
        {"primitive names are mapped, exactly",
         model(cls("d", "double") + cls("D", "Double") + cls("b", "boolean")), List{L"Double=D", L"bool=b", L"real=d"}},
        {"empty and all-space names are '?'", model(cls("e", "") + cls("s", "   ")), List{L"?=s"}},
        {"no name at all",
         model("<UML:Class xmi.id='x'></UML:Class>"), List{L"?[[Missing_Element_'UML:ModelElement.name']]=x"}},
        {"same names in sibling packages: the later one",
         model(package(cls("a1", "A")) + package(cls("a2", "A"))), List{L"A=a2"}},
        {"same names, the earlier package larger: still the later one",
         model(package(cls("a1", "A") + cls("b", "B")) + package(cls("a2", "A"))), List{L"A=a2", L"B=b"}},
        {"a document that is no XMI file", "<UML:Model/>", List{}},
        {"two content sections", "<XMI><XMI.content><UML:Model><UML:Namespace.ownedElement>" + cls("a", "A") +
                                     "</UML:Namespace.ownedElement></UML:Model></XMI.content><XMI.content><UML:Model>"
                                     "<UML:Namespace.ownedElement>" + cls("b", "B") +
                                     "</UML:Namespace.ownedElement></UML:Model></XMI.content></XMI>",
         List{L"A=a", L"B=b"}},
    };
    // A failing case does not stop the loop, so one run reports every case that differs.
    for (const Case& c : cases) EXPECT_EQ(listed(c.xml), c.expected) << c.what;
}

// Compares the list with the elements behind it. The three classes a1, a2 and b are reached in
// document order, but a1 and a2 share the name A, so the list has only two entries.
TEST(ClassList, ContainersAndClassesAnswerTheirOwnLists) {
    const auto doc = readXmi(model(package(cls("a1", "A")) + package(cls("a2", "A") + cls("b", "B"))));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->getClassList().size(), 0);  // not indexed yet
    // The cast is to a reference, so a root of another type throws std::bad_cast and fails the
    // test instead of being misread.
    const auto& root = dynamic_cast<const XMLElement&>(*doc->root);
    const ClassList fromRoot = root.classList();
    ASSERT_EQ(fromRoot.size(), 2);
    // The content's gathering over its children gives the same.
    EXPECT_EQ(root.content->classListOf(txt(L"XMI.content")), fromRoot);
    // The root's content has XMI.content as its child, and the model sits one level deeper, so
    // asking here for UML:Model gathers nothing.
    EXPECT_EQ(root.content->classListOf(txt(L"UML:Model")).size(), 0);

    // A class answers its own pair and nothing below it; other elements
    // answer the shared empty list.
    const ElementList classes = root.reachedElements();
    // Fatal, because the last check of this test reads position 1. Same-named classes are merged
    // only in the class list, not among the reached elements.
    ASSERT_EQ(classes.size(), 3);
    for (int i = 0; i < classes.size(); ++i) {
        const ClassList own = classes.at(i)->classList();
        ASSERT_EQ(own.size(), 1);
        EXPECT_EQ(own.at(0).first, typeName(*classes.at(i)));
        // Compares addresses: the entry has to refer to the very element that was reached, not to
        // an equal copy.
        EXPECT_EQ(own.at(0).second.get(), classes.at(i).get());
        EXPECT_EQ(classes.at(i)->content->classListIn(TagSet()).size(), 0);
    }
    // Entry 0 is the one named A, and reached element 1 is a2, so this shows that the later class
    // took the name.
    EXPECT_EQ(fromRoot.at(0).second.get(), classes.at(1).get());
}

TEST(ClassList, LongAndAttributeFormsListTheSame) {
    // One model as an XMI 1.0 exporter writes it (long tags, names as child
    // elements) and as an XMI 1.2 one does (short tags, name attributes,
    // empty tags for featureless classes).
    const std::string long10 =
        "<?xml version='1.0'?><XMI xmi.version='1.0'><XMI.header/><XMI.content>"
        "<Model_Management.Model xmi.id='M'><Foundation.Core.ModelElement.name>Shop</Foundation.Core.ModelElement.name>"
        "<Foundation.Core.Namespace.ownedElement>"
        "<Foundation.Core.Class xmi.id='C1'><Foundation.Core.ModelElement.name>Order</Foundation.Core.ModelElement.name>"
        "<Foundation.Core.Classifier.feature><Foundation.Core.Attribute xmi.id='A1'>"
        "<Foundation.Core.ModelElement.name>total</Foundation.Core.ModelElement.name></Foundation.Core.Attribute>"
        "</Foundation.Core.Classifier.feature></Foundation.Core.Class>"
        "<Model_Management.Package xmi.id='P'><Foundation.Core.ModelElement.name>people</Foundation.Core.ModelElement.name>"
        "<Foundation.Core.Namespace.ownedElement>"
        "<Foundation.Core.Class xmi.id='C2'><Foundation.Core.ModelElement.name>Customer</Foundation.Core.ModelElement.name>"
        "</Foundation.Core.Class></Foundation.Core.Namespace.ownedElement></Model_Management.Package>"
        "<Foundation.Data_Types.DataType xmi.id='D'><Foundation.Core.ModelElement.name>float"
        "</Foundation.Core.ModelElement.name></Foundation.Data_Types.DataType>"
        "</Foundation.Core.Namespace.ownedElement></Model_Management.Model></XMI.content></XMI>";
    const std::string short12 =
        "<?xml version='1.0'?><XMI xmi.version='1.2' xmlns:UML='org.omg.xmi.namespace.UML'><XMI.header/><XMI.content>"
        "<UML:Model xmi.id='M' name='Shop'><UML:Namespace.ownedElement>"
        "<UML:Class xmi.id='C1' name='Order'><UML:Classifier.feature><UML:Attribute xmi.id='A1' name='total'/>"
        "</UML:Classifier.feature></UML:Class>"
        "<UML:Package xmi.id='P' name='people'><UML:Namespace.ownedElement>"
        "<UML:Class xmi.id='C2' name='Customer'/></UML:Namespace.ownedElement></UML:Package>"
        "<UML:DataType xmi.id='D' name='float'/>"
        "</UML:Namespace.ownedElement></UML:Model></XMI.content></XMI>";
    // Customer comes first by name although Order is first in the document and Customer lies
    // inside a package. The attribute and the data type have ids but are no classes, so they are
    // missing here.
    const std::vector<std::wstring> expected{L"Customer=C2", L"Order=C1"};
    EXPECT_EQ(listed(long10), expected);
    EXPECT_EQ(listed(short12), expected);

    for (const std::string& xml : {long10, short12}) {
        const auto doc = readXmi(xml);
        ASSERT_TRUE(doc);
        doc->buildDictionary();
        std::vector<std::wstring> ids;
        // The id map is read by position and comes in id order, A1 to P. Unlike the class list it
        // also holds the model, the package, the attribute and the data type.
        for (int i = 0; i < doc->dictionary->idMap.size(); ++i) {
            const auto pair = doc->dictionary->idMap.pairAt(i);
            ids.push_back(str(pair.first) + L":" + str(elementName(*pair.second, false)));
        }
        // The parentheses around the vector are needed: the preprocessor would otherwise split the
        // macro's arguments at the commas inside the braces.
        EXPECT_EQ(ids, (std::vector<std::wstring>{L"A1:total", L"C1:Order", L"C2:Customer", L"D:float", L"M:Shop",
                                                  L"P:people"}));
    }
}

TEST(ClassList, DeepPackagesAreWalkedWithoutRecursion) {
    // Packages nested as deep as the reader allows: the walks loop over
    // their own stack, and the tree is released under the sanitizers.
    const int depth = 440;  // two elements per level
    // Written out instead of calling model(), whose id 'm' would make the id map hold three
    // entries and not two.
    std::string xml = "<XMI><XMI.content><UML:Model><UML:Namespace.ownedElement>";
    for (int i = 0; i < depth; ++i) xml += "<UML:Package><UML:Namespace.ownedElement>";
    xml += cls("deep", "Deep");
    for (int i = 0; i < depth; ++i) xml += "</UML:Namespace.ownedElement></UML:Package>";
    // Top stands after the whole nest, back in the model's own list, so it is found only if the
    // walk returns from 440 packages down and goes on with the remaining siblings.
    xml += cls("top", "Top") + "</UML:Namespace.ownedElement></UML:Model></XMI.content></XMI>";
    _eSet<_eHndl<XMLError>> errors;
    const auto doc = readXmi(xml, &errors);
    ASSERT_TRUE(doc);
    // Nesting beyond what the reader accepts should show up as an error here, apart from any fault
    // in the walks below.
    EXPECT_EQ(errors.size(), 0);
    doc->buildDictionary();
    EXPECT_EQ(doc->dictionary->idMap.size(), 2);
    ASSERT_EQ(doc->getClassList().size(), 2);
    EXPECT_EQ(str(doc->getClassList().at(0).first), L"Deep");
    const auto& root = dynamic_cast<const XMLElement&>(*doc->root);
    const ElementList reached = root.reachedElements();
    // Reached elements come in document order and list entries in name order; Deep is before Top
    // in both.
    ASSERT_EQ(reached.size(), 2);
    EXPECT_EQ(str(typeName(*reached.at(0))), L"Deep");
    EXPECT_EQ(str(typeName(*reached.at(1))), L"Top");
}

// A size test: 50 packages of 100 classes make 5000 entries, provided that no two classes share a
// name.
TEST(ClassList, FiveThousandClassesInFiftyPackages) {
    std::string owned;
    for (int p = 0; p < 50; ++p) {
        std::string inner;
        for (int c = 0; c < 100; ++c) {
            // Numbers run on across packages, from 0 to 49 * 100 + 99 = 4999, so ids and names are
            // unique. Restarting at 0 in each package would merge the names and leave 100 entries.
            const std::string n = std::to_string(p * 100 + c);
            inner += "<UML:Class xmi.id='c" + n + "' name='K" + n + "'/>";
        }
        owned += package(inner);
    }
    const auto doc = readXmi(model(owned));
    ASSERT_TRUE(doc);
    doc->buildDictionary();
    EXPECT_EQ(doc->getClassList().size(), 5000);
    // One more than the classes: the model's own id 'm' is in the map, while the packages have no
    // id.
    EXPECT_EQ(doc->dictionary->idMap.size(), 5001);
}

}  // namespace
