// Reading the XMI tree: attributes of single children, type references and
// the type texts, and gathering over children.
#include <gtest/gtest.h>

#include <string>

#include "umlimport/TypeNames.hpp"
#include "xmi_fixture.hpp"

namespace {

using namespace qzrt;
using namespace qzuml;
using qztest::readXmi;
using qztest::str;
using qztest::txt;

// A document and its dictionary, and the elements picked out of it by id.
struct Indexed {
    // Both handles stay null when the text cannot be read. ctx is made from doc's dictionary, so
    // doc is kept beside it for as long as the tests look elements up.
    _eHndl<XMLDocument> doc;
    _eHndl<Context> ctx;

    // The root element XMI is added here, so inner may hold several sibling elements. A failed
    // read is recorded as a test failure and returns early, before anything is taken from the null
    // document.
    explicit Indexed(const std::string& inner) {
        doc = readXmi("<XMI>" + inner + "</XMI>");
        EXPECT_TRUE(doc) << inner;
        if (!doc) return;
        // The dictionary has to be built before the Context is made from it, because elementById
        // finds elements by their xmi.id through that Context.
        doc->buildDictionary();
        ctx = _eHndl<Context>(new Context(doc->dictionary));
    }
    // The id must be present in the document: the expectation prints the id that was looked for,
    // and the reference is then taken from the handle. The reference points into the tree held by
    // doc, so it must not outlive this Indexed.
    const XMLElement& byId(const wchar_t* id) const {
        const _eHndl<XMLElement> e = ctx->elementById(txt(id));
        EXPECT_TRUE(e) << str(txt(id));
        return *e;
    }
};

// Joins the tokens with single spaces, so a class name and the tokens around it compare as one
// string. A null output, an output without elements and an empty token list all give an empty
// string, so this helper cannot tell them apart.
std::wstring tokensOf(const ZorvaneOutput::Handle& out) {
    std::wstring s;
    if (!out || !out->elements) return s;
    const TokenList& tokens = out->elements->tokens;
    for (int i = 0; i < tokens.size(); ++i) s += (i ? L" " : L"") + str(tokens.at(i));
    return s;
}

TagSet tags(std::initializer_list<const wchar_t*> list) {
    TagSet set;
    for (const wchar_t* t : list) set.insert(txt(t));
    return set;
}

// The element e offers one child of each sort: A occurs once with the attribute, B twice, C once
// without it, and Z is absent. O, P, Q and G repeat this one level down. What cannot be read comes
// back as a text starting with ?[[ that names the cause, not as a failure.
TEST(TreeReading, AttributesOfSingleChildren) {
    const Indexed t(
        "<E xmi.id='e'>"
        "<A k='1'/><B k='2'/><B k='3'/><C/>"
        "<O><I k='in&lt;'/></O><P><I k='x'/><I k='y'/></P><Q/><Q/>"
        "<G><J k='j'/></G>"
        "</E>");
    const XMLcontent& c = *t.byId(L"e").content;
    const Context& ctx = *t.ctx;
    const Text k = txt(L"k");
    // With a set of tags the count runs over the whole set: A and C occur once each, yet together
    // they are a duplicate. A tag without any element does no harm, so Z with A still gives 1. The
    // names in a message are joined with 'or', and for grandchildren the message names the level
    // at which the search stopped.
    struct Case {
        Text got;
        const wchar_t* expected;
    } cases[] = {
        {c.childAttribute(txt(L"A"), k, ctx), L"1"},
        {c.childAttribute(txt(L"B"), k, ctx), L"?[[Duplicate Element 'B']]"},
        {c.childAttribute(txt(L"Z"), k, ctx), L"?[[Missing Element 'Z']]"},
        {c.childAttribute(txt(L"C"), k, ctx), L"?[[Missing Attribute 'k']]"},
        {c.childAttributeIn(tags({L"A", L"C"}), k, ctx), L"?[[Duplicate Element 'A' or 'C']]"},
        {c.childAttributeIn(tags({L"Z", L"A"}), k, ctx), L"1"},
        {c.childAttributeIn(tags({L"Y", L"Z"}), k, ctx), L"?[[Missing Element 'Y' or 'Z']]"},
        // Predefined entities in attribute values are characters.
        {c.grandchildAttribute(txt(L"O"), txt(L"I"), k, ctx), L"in<"},
        {c.grandchildAttribute(txt(L"P"), txt(L"I"), k, ctx), L"?[[Duplicate Element 'I']]"},
        {c.grandchildAttribute(txt(L"Q"), txt(L"I"), k, ctx), L"?[[Duplicate Element 'Q']]"},
        {c.grandchildAttribute(txt(L"Z"), txt(L"I"), k, ctx), L"?[[Missing Element 'Z']]"},
        {c.grandchildAttributeIn(tags({L"G", L"O"}), tags({L"I", L"J"}), k, ctx), L"?[[Duplicate Element 'G' or 'O']]"},
        {c.grandchildAttributeIn(tags({L"G", L"Z"}), tags({L"I", L"J"}), k, ctx), L"j"},
        {c.grandchildAttributeIn(tags({L"G"}), tags({L"I"}), k, ctx), L"?[[Missing Element 'I']]"},
        {c.grandchildAttributeIn(tags({L"Y"}), tags({L"I"}), k, ctx), L"?[[Missing Element 'Y']]"},
    };
    for (const Case& cs : cases) EXPECT_EQ(str(cs.got), cs.expected);
    // attributeText reads the attribute of the element itself, where the calls above read one of
    // its children.
    EXPECT_EQ(str(attributeText(t.byId(L"e"), txt(L"xmi.id"), ctx)), L"e");
}

// Typed features whose type child refers to a classifier in each of the
// ways exporters write it.
const char* const typedFeatures =
    "<XMI.content><UML:Model><UML:Namespace.ownedElement>"
    "<UML:Class xmi.id='C' name='Customer'/>"
    "<UML:Class xmi.id='L' name='Leaf'/>"
    "<UML:DataType xmi.id='D' name='double'/>"
    "</UML:Namespace.ownedElement></UML:Model></XMI.content>"
    "<F xmi.id='byRef'><UML:Class xmi.idref='C'/></F>"
    "<F xmi.id='byData'><UML:DataType xmi.idref='D'/></F>"
    "<F xmi.id='nested'><UML:Classifier><UML:Namespace.ownedElement><UML:DataType xmi.idref='D'/>"
    "</UML:Namespace.ownedElement></UML:Classifier></F>"
    "<F xmi.id='nestedNoType'><UML:Classifier><UML:Namespace.ownedElement/></UML:Classifier></F>"
    "<F xmi.id='nestedNoOwned'><UML:Classifier/></F>"
    "<F xmi.id='none'><Other/></F>"
    "<F xmi.id='two'><UML:Class xmi.idref='C'/><UML:DataType xmi.idref='D'/></F>"
    "<F xmi.id='unknown'><UML:Interface xmi.idref='nowhere'/></F>";

// Each feature F is asked for the id, the name and the output of its type. A failed search puts
// its message in the id, while the name and the output are then a plain question mark.
TEST(TreeReading, ReferencedTypes) {
    const Indexed t(typedFeatures);
    const Context& ctx = *t.ctx;
    // The message lists the classifier tags that are accepted as a type child, in sorted order. A
    // tag added to that set changes this text.
    const std::wstring missingClassifier =
        L"?[[Missing Element 'UML:AssociationClass' or 'UML:Class' or 'UML:Classifier' or 'UML:DataType' or "
        L"'UML:Data_Types.Enumeration' or 'UML:Data_Types.Primitive' or 'UML:Data_Types.Structure' or "
        L"'UML:Interface']]";
    // The first ten characters are ?[[Missing, so substr(10) keeps the text from the blank before
    // Element onwards and the two messages differ in their first word alone.
    const std::wstring duplicateClassifier = L"?[[Duplicate" + missingClassifier.substr(10);
    // In the row unknown the id is still returned as written, since reading the reference does not
    // need its target; the name does, and becomes a question mark. D is named double, which as a
    // type name reads real.
    struct Case {
        const wchar_t* feature;
        std::wstring id;
        const wchar_t* name;
    } cases[] = {
        {L"byRef", L"C", L"Customer"},
        {L"byData", L"D", L"real"},
        {L"nested", L"D", L"real"},
        {L"nestedNoType", L"?[[Missing Element 'UML:DataType']]", L"?"},
        {L"nestedNoOwned", L"?[[Missing Element 'UML:Namespace.ownedElement']]", L"?"},
        {L"none", missingClassifier, L"?"},
        {L"two", duplicateClassifier, L"?"},
        {L"unknown", L"nowhere", L"?"},
    };
    for (const Case& c : cases) {
        const XMLElement& f = t.byId(c.feature);
        EXPECT_EQ(str(f.content->referencedTypeId(ctx)), c.id) << c.feature;
        EXPECT_EQ(str(f.content->referencedTypeName(ctx)), c.name) << c.feature;
        // The type text is the target's typeNameOutput (a class's comes
        // with the class writer).
        const _eHndl<XMLElement> target = ctx.elementById(txt(c.id.c_str()));
        // When id holds a message or an unknown id, no element is found under it, target is null
        // and the expected text is the question mark.
        EXPECT_EQ(tokensOf(f.referencedTypeOutput(ctx)), target ? tokensOf(target->typeNameOutput(ctx)) : L"?")
            << c.feature;
    }
    // Through a single child with the tag.
    const Indexed wrapped("<W xmi.id='w'><T><UML:Class xmi.idref='C'/></T>" + std::string(typedFeatures) +
                          "</W><W xmi.id='w2'><T/><T/></W>");
    const Context& wctx = *wrapped.ctx;
    // The typed child is looked up inside the single T: w has one, which leads to class C. A
    // missing Z and the two T elements of w2 both end in a question mark, without the message that
    // says which it was.
    EXPECT_EQ(str(wrapped.byId(L"w").content->childReferencedTypeName(txt(L"T"), wctx)), L"Customer");
    EXPECT_EQ(str(wrapped.byId(L"w").content->childReferencedTypeName(txt(L"Z"), wctx)), L"?");
    EXPECT_EQ(str(wrapped.byId(L"w2").content->childReferencedTypeName(txt(L"T"), wctx)), L"?");
}

// A type can be given by the attribute type, holding an id, or by a child with the tag typeTag.
// The cases cover each way alone, both together, and neither.
TEST(TreeReading, TypeOutputByAttributeOrChild) {
    const Indexed t(std::string(typedFeatures) +
                    "<A xmi.id='attr' type='C'><UML:StructuralFeature.type><UML:DataType xmi.idref='D'/>"
                    "</UML:StructuralFeature.type></A>"
                    "<A xmi.id='attrUnknown' type='X'><UML:StructuralFeature.type><UML:Class xmi.idref='C'/>"
                    "</UML:StructuralFeature.type></A>"
                    "<A xmi.id='child'><UML:StructuralFeature.type><UML:DataType xmi.idref='D'/>"
                    "</UML:StructuralFeature.type></A>"
                    "<A xmi.id='twoChildren'><UML:StructuralFeature.type><UML:Class xmi.idref='C'/>"
                    "</UML:StructuralFeature.type><UML:StructuralFeature.type><UML:Class xmi.idref='C'/>"
                    "</UML:StructuralFeature.type></A>"
                    "<A xmi.id='noType'/>");
    const Context& ctx = *t.ctx;
    const Text typeTag = txt(L"UML:StructuralFeature.type");
    // The expected tokens come from the class's own output instead of a literal, so this test does
    // not fix how a class is written as a type. The check below makes sure that they do name
    // Customer, as two question marks would also compare equal.
    const std::wstring customer = tokensOf(t.byId(L"C").typeNameOutput(ctx));
    EXPECT_NE(customer.find(L"Customer"), std::wstring::npos);
    struct Case {
        const wchar_t* id;
        std::wstring tokens;
    } cases[] = {
        {L"attr", customer},     // the attribute wins over the child
        {L"attrUnknown", L"?"},  // even when the child would resolve
        {L"child", L"real"},
        {L"twoChildren", L"?"},
        {L"noType", L"?"},
    };
    for (const Case& c : cases) EXPECT_EQ(tokensOf(t.byId(c.id).typeOutput(typeTag, ctx)), c.tokens) << c.id;
    // Any element used as a type gives its type name.
    EXPECT_EQ(tokensOf(t.byId(L"D").typeNameOutput(ctx)), L"real");
    // Without the document's dictionary nothing resolves.
    EXPECT_EQ(tokensOf(t.byId(L"attr").typeOutput(typeTag, *Context::defaultContext())), L"?");
}

// The comparisons are of pointers, not of contents: a gathering that finds nothing has to hand
// back the one shared empty object, and a newly made empty one would fail here.
TEST(TreeReading, GatheringWithoutContributionsGivesSharedEmptyValues) {
    const Indexed t(typedFeatures);
    // The cast to a reference throws std::bad_cast if the root is not an element, which ends the
    // test instead of reading a wrong object.
    const auto& root = dynamic_cast<const XMLElement&>(*t.doc->root);
    const NameSet names = NameSet::add(NameSet(), txt(L"Customer"));
    // No child has the tag Nothing, and the empty tag set in the next call matches no tag at all,
    // so these calls reach the empty result in two different ways.
    EXPECT_EQ(root.content->outputChildren(names, txt(L"Nothing"), *t.ctx).get(), ZorvaneOutput::empty().get());
    EXPECT_EQ(root.content->outputChildrenIn(names, TagSet(), *t.ctx).get(), ZorvaneOutput::empty().get());
    EXPECT_EQ(root.content->memberSectionsOf(txt(L"Nothing"), *t.ctx).get(), ZorvaneSections::empty().get());
    EXPECT_EQ(root.content->classListOf(txt(L"Nothing")).size(), 0);
    // C and D have no children, so there is nothing in them to gather from.
    EXPECT_EQ(t.byId(L"C").memberSections(*t.ctx).get(), ZorvaneSections::empty().get());
    EXPECT_EQ(t.byId(L"D").outputClasses(names, *t.ctx).get(), ZorvaneOutput::empty().get());
}

}  // namespace
