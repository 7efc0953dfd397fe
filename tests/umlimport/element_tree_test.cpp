// The element tree the XML reader builds from XMI text: classes by tag,
// warnings, content selection and text.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "os/OsLib.hpp"
#include "xmi_fixture.hpp"

namespace {

using namespace qzrt;
using namespace qzuml;
using qztest::readXmi;
using qztest::str;
using qztest::txt;

// Parses small XMI texts and looks at the element tree that comes out: which class and tag name an
// element gets, which warnings it carries, how its content is searched and turned into text, and
// how the reader copes with deep nesting. Several tests go through onlyChild, which wraps the
// given text in an XMI element and hands back its single child element; the others read a whole
// document and mostly start at rootOf. rootOf casts by reference, so a root of another type ends
// the test with an exception instead of being read wrongly.
const XMLElement& rootOf(const _eHndl<XMLDocument>& doc) { return dynamic_cast<const XMLElement&>(*doc->root); }

// The only child element of the root.
_eHndl<XMLElement> onlyChild(const std::string& inner) {
    const auto doc = readXmi("<XMI>" + inner + "</XMI>");
    EXPECT_TRUE(doc);
    if (!doc) return nullptr;
    ElementList children;
    // Text between the tags is also an item of the content; the cast in the loop passes over it
    // and keeps the elements.
    const XMLcontent& c = *rootOf(doc).content;
    for (int i = 0; i < c.items.size(); ++i)
        if (auto* e = dynamic_cast<XMLElement*>(c.items.at(i).get())) children.append(_eFrom<XMLElement>(_eHndl<XMLElement>(e)));
    EXPECT_EQ(children.size(), 1) << inner;
    // The element is handed back in a handle of its own, as the document read here goes out of
    // scope. Null stands for no child or several, and the callers stop on it with ASSERT_TRUE.
    return children.size() == 1 ? _eHndl<XMLElement>(children.at(0).get()) : nullptr;
}

TEST(ElementTree, ClassAndTagChosenByFactory) {
    struct Case {
        const char* xml;
        // Compared with typeId() of the element, so the exact class counts: an FCClassElement does
        // not pass as one of its bases.
        const std::type_info& type;
        const wchar_t* tag;
    } cases[] = {
        {"<Foundation.Core.Class xmi.id='c'></Foundation.Core.Class>", typeid(FCClassElement), L"UML:Class"},
        {"<UML:Class xmi.id='c'></UML:Class>", typeid(FCClassElement), L"UML:Class"},
        {"<uml:Class xmi.id='c'></uml:Class>", typeid(UnrecognisedElement), L"uml:Class"},
        {"<Foundation.Data_Types.Multiplicity></Foundation.Data_Types.Multiplicity>", typeid(UnrecognisedElement),
         L"UML:Multiplicity"},
        {"<Model_Management.></Model_Management.>", typeid(UnrecognisedElement), L"UML:"},
        {"<Model_Management.Model></Model_Management.Model>", typeid(Model_ManagementModelElement), L"UML:Model"},
        {"<UML:Package></UML:Package>", typeid(Model_ManagementPackageElement), L"UML:Package"},
        {"<XMI.content></XMI.content>", typeid(XMIContentElement), L"XMI.content"},
        {"<UML:Namespace.ownedElement/>", typeid(UnrecognisedElement), L"UML:Namespace.ownedElement"},
        {"<UML:Classifier.feature></UML:Classifier.feature>", typeid(FCClassifierFeatureElement),
         L"UML:Classifier.feature"},
        {"<UML:Attribute xmi.id='a'/>", typeid(FCAttributeElement), L"UML:Attribute"},
        {"<UML:Operation xmi.id='o'/>", typeid(FCOperationElement), L"UML:Operation"},
        {"<UML:Association xmi.id='s'></UML:Association>", typeid(FCAssociationElement), L"UML:Association"},
        {"<UML:Generalization xmi.id='g'></UML:Generalization>", typeid(FCGeneralizationElement),
         L"UML:Generalization"},
        // References stay unrecognised, in either form.
        {"<UML:Class xmi.idref='c'></UML:Class>", typeid(UnrecognisedElement), L"UML:Class"},
        {"<UML:Class xmi.idref='c'/>", typeid(UnrecognisedElement), L"UML:Class"},
        {"<UML:Class xmi.id='c' xmi.idref='d'/>", typeid(UnrecognisedElement), L"UML:Class"},
        {"<UML:Class href='x.xmi#c'/>", typeid(UnrecognisedElement), L"UML:Class"},
        // A definition written as an empty tag is the element itself.
        {"<UML:Class xmi.id='c' name='A'/>", typeid(FCClassElement), L"UML:Class"},
    };
    for (const Case& c : cases) {
        const auto e = onlyChild(c.xml);
        ASSERT_TRUE(e) << c.xml;
        EXPECT_EQ(e->typeId(), c.type) << c.xml;
        EXPECT_EQ(str(e->tagName), c.tag) << c.xml;
        EXPECT_EQ(e->getErrors().size(), 0) << c.xml;
        ASSERT_TRUE(e->content) << c.xml;
    }
    const auto doc = readXmi("<XMI xmi.version='1.2'/>");
    ASSERT_TRUE(doc);
    // An empty tag defines an element when it carries an xmi.id. This root has none and stays
    // unrecognised, while the start-tag form below gives the root class.
    EXPECT_EQ(doc->root->typeId(), typeid(UnrecognisedElement));
    EXPECT_EQ(readXmi("<XMI></XMI>")->root->typeId(), typeid(XMIRootElement));
}

// The elements of a document hold one text per tag name, in the long form
// too, whose normalised names are made by the importer: a large model
// must not carry a copy of its tag name in every element.
TEST(ElementTree, EqualTagNamesShareOneText) {
    const std::string longName = "Foundation.Core." + std::string(60, 'x');
    const std::string longTag = "<" + longName + "></" + longName + ">";
    const auto doc = readXmi(
        "<XMI><Foundation.Core.Class xmi.id='a'></Foundation.Core.Class>"
        "<Foundation.Core.Class xmi.id='b'/>"
        "<Foundation.Core.Class xmi.idref='a'></Foundation.Core.Class>"
        "<UML:Attribute xmi.id='t'/><UML:Attribute xmi.id='u'></UML:Attribute>" +
        longTag + longTag + "</XMI>");
    ASSERT_TRUE(doc);
    std::vector<_eHndl<XMLElement>> children;
    const XMLcontent& c = *rootOf(doc).content;
    for (int i = 0; i < c.items.size(); ++i)
        if (auto* e = dynamic_cast<XMLElement*>(c.items.at(i).get())) children.emplace_back(e);
    ASSERT_EQ(children.size(), 7u);
    // Child 0 is a start tag, 1 an empty tag and 2 a reference; the three forms must end in one
    // text, not merely in equal ones.
    for (int i : {1, 2}) {
        EXPECT_EQ(str(children[i]->tagName), L"UML:Class") << i;
        EXPECT_TRUE(children[i]->tagName.sameRoot(children[0]->tagName)) << i;
    }
    EXPECT_EQ(str(children[3]->tagName), L"UML:Attribute");
    EXPECT_TRUE(children[4]->tagName.sameRoot(children[3]->tagName));
    // A name too long to be held is still normalised.
    for (int i : {5, 6}) EXPECT_EQ(str(children[i]->tagName), L"UML:" + std::wstring(60, L'x')) << i;
}

// Elements are kept unchanged once read: their attribute maps hold no room
// for attributes to come, in either tag form.
TEST(ElementTree, AttributesHoldNoSpareRoom) {
    const auto doc = readXmi(
        "<XMI><UML:Class xmi.id='a'></UML:Class><UML:Class xmi.id='b' name='B'/>"
        "<UML:Attribute xmi.id='c' name='C' visibility='public' ownerScope='instance' changeability='frozen'/>"
        "<UML:Operation xmi.id='d' name='D' visibility='public' isQuery='false' isRoot='false'></UML:Operation>"
        "</XMI>");
    ASSERT_TRUE(doc);
    const XMLcontent& c = *rootOf(doc).content;
    const int sizes[] = {1, 2, 5, 5};
    ASSERT_EQ(c.items.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const auto* e = dynamic_cast<const XMLElement*>(c.items.at(i).get());
        ASSERT_TRUE(e) << i;
        ASSERT_EQ(e->attributes.size(), sizes[i]) << i;
        // Level 0 means the root node is itself a leaf. The static_cast below relies on it, so the
        // test stops here otherwise.
        ASSERT_EQ(e->attributes.rootNode()->level(), 0) << i;
        const auto& held = static_cast<const _eLeafNode<AttributeMap::Pair>*>(e->attributes.rootNode())->items;
        EXPECT_EQ(held.capacity, held.count) << i;
        EXPECT_TRUE(e->hasAttribute(txt(L"xmi.id"))) << i;
    }
}

TEST(ElementTree, BuildWarnings) {
    {
        // Both names normalise to UML:Class, yet the pair is a mismatch: the tags are compared as
        // written. The start tag alone chooses the class.
        const auto e = onlyChild("<Foundation.Core.Class xmi.id='c'></UML:Class>");
        ASSERT_TRUE(e);
        EXPECT_EQ(e->typeId(), typeid(FCClassElement));
        ASSERT_EQ(e->getErrors().size(), 1);
        EXPECT_EQ(e->getErrors().at(0)->kind, XMLErrorType::tagMismatch);
    }
    {
        const auto e = onlyChild("<UML:Class name='A' name='B' name='C'></UML:Class>");
        ASSERT_TRUE(e);
        // One warning for a repeated name, not one for each repetition: three name attributes give
        // a single warning. The first value, A, is kept.
        ASSERT_EQ(e->getErrors().size(), 1);
        EXPECT_EQ(e->getErrors().at(0)->kind, XMLErrorType::duplicateAttribute);
        EXPECT_EQ(str(e->attributes.pairAt(0).second->text(ReferenceContext())), L"A");
    }
    {
        const auto e = onlyChild("<UML:Class a='1' a='2' b='1' b='2'></UML:Klass>");
        ASSERT_TRUE(e);
        // One for a, one for b and one for the end tag UML:Klass.
        EXPECT_EQ(e->getErrors().size(), 3);
    }
}

TEST(ElementTree, ContentSelectionAndText) {
    const auto e = onlyChild(
        "<UML:Class xmi.id='c'>"
        "<UML:ModelElement.name>  first one , b,class </UML:ModelElement.name>"
        "<UML:A><UML:B>1</UML:B><UML:B>2</UML:B></UML:A>x"
        "<UML:A><UML:B>3</UML:B><UML:B>4</UML:B><UML:C/></UML:A>"
        "</UML:Class>");
    ASSERT_TRUE(e);
    const XMLcontent& c = *e->content;
    EXPECT_TRUE(c.hasNameChild());
    // One name: a comma in it makes no list.
    EXPECT_EQ(str(c.nameList(false)), L"first_one_,_b,class");
    // The flag changes nothing here: the reserved word class is the end of a longer name, not the
    // name itself.
    EXPECT_EQ(str(c.nameList(true)), L"first_one_,_b,class");
    EXPECT_EQ(c.childrenTagged(txt(L"UML:A")).size(), 2);
    EXPECT_FALSE(c.hasChildTagged(txt(L"UML:B")));

    TagPath path;
    path.append(txt(L"UML:A"));
    path.append(txt(L"UML:B"));
    const ElementList found = c.descendantsAlong(path);
    // descendantsAlong follows both UML:A branches and joins their matches in document order: 1
    // and 2 from the first, 3 and 4 from the second. UML:C is passed over.
    ASSERT_EQ(found.size(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(str(found.at(i)->content->text()), std::wstring(1, L'1' + i));
    // textAlong needs a single match at a step. The first step already has two, so the marker
    // names UML:A and not the UML:B elements below it.
    EXPECT_EQ(str(c.textAlong(path)), L"?[[Duplicate Element 'UML:A']]");
    EXPECT_EQ(str(c.textAlong(TagPath::single(txt(L"UML:Z")))), L"?[[Missing Element 'UML:Z']]");

    const auto bare = onlyChild("<UML:Class xmi.id='c'>text only &amp; more</UML:Class>");
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->content->hasNameChild());
    EXPECT_EQ(bare->content->childrenTagged(txt(L"UML:A")).size(), 0);
    // nameList turns the blanks of its text into underscores, those of the marker included;
    // compare the marker of textAlong above.
    EXPECT_EQ(str(bare->content->nameList(false)), L"?[[Missing_Element_'UML:ModelElement.name']]");
}

TEST(ElementTree, TextKeepsEscapedCharacters) {
    struct Case {
        const char* inner;
        // Spaces at the ends are trimmed, tabs and line ends are not: "  a&lt;b  " gives a<b,
        // while "\t name\n" comes back whole, with the space behind its tab. An entity without a
        // definition leaves nothing, and text inside a child element does not count.
        const wchar_t* text;
    } cases[] = {
        {"  a&lt;b  ", L"a<b"},
        {"&#65;&amp;&gt;&quot;&apos;", L"A&>\"'"},
        {"<![CDATA[x<y]]> z", L"x<y z"},
        {"a&custom;b", L"ab"},
        {"\t name\n", L"\t name\n"},
        {"a<UML:Inner>skipped</UML:Inner>b", L"ab"},
        {"", L""},
    };
    for (const Case& c : cases) {
        const auto e = onlyChild(std::string("<UML:N>") + c.inner + "</UML:N>");
        ASSERT_TRUE(e) << c.inner;
        EXPECT_EQ(str(e->content->text()), c.text) << c.inner;
    }
}

TEST(ElementTree, EqualityFollowsStructure) {
    const std::string xml = "<XMI><UML:Class xmi.id='c' name='A'><UML:Attribute xmi.id='a'/></UML:Class></XMI>";
    const auto a = readXmi(xml);
    const auto b = readXmi(xml);
    // Differs from the other two in one attribute value, B against A, so equals must go down to
    // the attributes; a and b are separate trees.
    const auto other = readXmi("<XMI><UML:Class xmi.id='c' name='B'><UML:Attribute xmi.id='a'/></UML:Class></XMI>");
    ASSERT_TRUE(a && b && other);
    EXPECT_TRUE(a->equals(b.get()));
    EXPECT_FALSE(a->equals(other.get()));
}

TEST(ElementTree, DeepNestingBuildsAndReleases) {
    std::string xml;
    // Close to the reader's nesting limit.
    const int depth = 900;
    for (int i = 0; i < depth; ++i) xml += "<UML:Package>";
    for (int i = 0; i < depth; ++i) xml += "</UML:Package>";
    _eSet<_eHndl<XMLError>> errors;
    const auto doc = readXmi(xml, &errors);
    ASSERT_TRUE(doc);
    EXPECT_EQ(errors.size(), 0);
    const XMLElement* at = &rootOf(doc);
    int levels = 1;
    // levels starts at 1 for the root. Each step goes into the single child, and the innermost
    // package, with no items, ends the loop, so 900 nested packages give 900.
    while (at->content->items.size() == 1) {
        at = &dynamic_cast<const XMLElement&>(*at->content->items.at(0));
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    auto indexed = doc;
    // Indexing has to get through the same 900 levels; no package has an id, so the map stays
    // empty.
    indexed->buildDictionary();
    EXPECT_EQ(indexed->dictionary->idMap.size(), 0);
}

}  // namespace

namespace {

TEST(ElementTree, NestingBeyondLimitIsRefused) {
    std::string xml;
    for (int i = 0; i < 3000; ++i) xml += "<UML:Package>";
    for (int i = 0; i < 3000; ++i) xml += "</UML:Package>";
    _eSet<_eHndl<XMLError>> errors;
    // Past the limit the reader gives a null document and at least one error, rather than a tree
    // cut off at some depth.
    EXPECT_FALSE(readXmi(xml, &errors));
    EXPECT_GT(errors.size(), 0);
}

}  // namespace
