// Which associations and generalizations concern a class.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "xmi_fixture.hpp"

namespace {

using namespace qzrt;
using namespace qzuml;
using qztest::readXmi;
using qztest::str;
using qztest::txt;

// The class id goes into the markup unescaped, and nothing here needs a class with that id to
// exist; a later test uses 'C9', which no class element declares.
std::string end(const std::string& classId) {
    return "<UML:AssociationEnd><UML:AssociationEnd.type><UML:Class xmi.idref='" + classId +
           "'/></UML:AssociationEnd.type></UML:AssociationEnd>";
}

// The ends are spliced in as ready markup, so a caller can join one, two or three end() results or
// write ends of another shape.
std::string association(const std::string& id, const std::string& ends) {
    return "<UML:Association xmi.id='" + id + "'><UML:Association.connection>" + ends +
           "</UML:Association.connection></UML:Association>";
}

// The role completes the tag's name and refTag is the kind of element the reference uses, so the
// same helper makes usable children and references that must not count.
std::string generalization(const std::string& id, const std::string& role, const std::string& refTag,
                           const std::string& childId) {
    return "<UML:Generalization xmi.id='" + id + "'><UML:Generalization." + role + "><" + refTag + " xmi.idref='" +
           childId + "'/></UML:Generalization." + role + "></UML:Generalization>";
}

// By typed ends, C1 is in S1 and S5, C2 in S1, S2 and S5, and C3 in S2, S3 and S5, while S4
// concerns no class. By usable child, C2 has G1 and C3 has G2 and G3. The lists and sizes expected
// below rest on this, so a relation added here changes them.
const std::string relations =
    "<XMI><XMI.content><UML:Model><UML:Namespace.ownedElement>"
    "<UML:Class xmi.id='C1' name='A'/><UML:Class xmi.id='C2' name='B'/><UML:Class xmi.id='C3' name='C'/>" +
    association("S1", end("C1") + end("C2")) + association("S2", end("C2") + end("C3")) +
    association("S3", end("C3") + end("C3")) +
    // Ends typed only by an attribute are no typed ends.
    association("S4", "<UML:AssociationEnd type='C1'/><UML:AssociationEnd type='C2'/>") +
    // A ternary association, one end typed through a nested data type.
    association("S5", end("C1") + end("C2") +
                          "<UML:AssociationEnd><UML:AssociationEnd.type><UML:Classifier><UML:Namespace.ownedElement>"
                          "<UML:DataType xmi.idref='C3'/></UML:Namespace.ownedElement></UML:Classifier>"
                          "</UML:AssociationEnd.type></UML:AssociationEnd>") +
    generalization("G1", "child", "UML:Class", "C2") + generalization("G2", "subtype", "UML:GeneralizableElement", "C3") +
    generalization("G3", "child", "UML:Class", "C3") +
    // No usable child: two child roles, or a reference of another kind.
    "<UML:Generalization xmi.id='G4'><UML:Generalization.child><UML:Class xmi.idref='C1'/></UML:Generalization.child>"
    "<UML:Generalization.subtype><UML:Class xmi.idref='C1'/></UML:Generalization.subtype></UML:Generalization>" +
    generalization("G5", "child", "UML:Interface", "C1") +
    "</UML:Namespace.ownedElement></UML:Model></XMI.content></XMI>";

// The element must carry an xmi.id: the position findKey gives is used without asking whether the
// key was found.
std::wstring idOf(const XMLElement& e) {
    const auto found = e.attributes.findKey(txt(L"xmi.id"));
    return str(e.attributes.pairAt(found.first).second->text(*Context::defaultContext()));
}

template <class Set>
std::vector<std::wstring> ids(const Set& set) {
    // The set's own order is kept, so a caller that only cares about membership has to sort the
    // result.
    std::vector<std::wstring> out;
    for (int i = 0; i < set.size(); ++i) out.push_back(idOf(*set.at(i)));
    return out;
}

// The elements of the dictionary's set that satisfy the predicate, in the
// set's order.
template <class Set, class Keep>
std::vector<std::wstring> filtered(const Set& set, Keep keep) {
    std::vector<std::wstring> out;
    for (int i = 0; i < set.size(); ++i)
        if (keep(*set.at(i))) out.push_back(idOf(*set.at(i)));
    return out;
}

TEST(Relations, AssociationsAndGeneralizationsOfAClass) {
    const auto doc = readXmi(relations);
    ASSERT_TRUE(doc);
    doc->buildDictionary();
    // The context is made after buildDictionary so that it is given the built dictionary.
    const _eHndl<Context> ctx(new Context(doc->dictionary));
    const XMLDictionary& dict = *doc->dictionary;
    // S4, G4 and G5 are counted too: a relation is registered even when it leads to no class, and
    // only the questions below leave it out.
    ASSERT_EQ(dict.associations.size(), 5);
    ASSERT_EQ(dict.generalizations.size(), 5);

    using Ids = std::vector<std::wstring>;
    // These checks are about membership alone, so both sides are put in id order; the set's order
    // is compared further down.
    const auto sorted = [](Ids v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(ids(ctx->associationsOf(txt(L"C1")))), (Ids{L"S1", L"S5"}));
    EXPECT_EQ(sorted(ids(ctx->associationsOf(txt(L"C2")))), (Ids{L"S1", L"S2", L"S5"}));
    // S3 has C3 at both ends and is still listed once; S5 counts through its nested data type.
    EXPECT_EQ(sorted(ids(ctx->associationsOf(txt(L"C3")))), (Ids{L"S2", L"S3", L"S5"}));
    // An id that no relation mentions gives an empty set, not an error.
    EXPECT_EQ(ids(ctx->associationsOf(txt(L"C4"))), Ids{});
    // G2 counts although its role is 'subtype' and its reference a GeneralizableElement.
    EXPECT_EQ(sorted(ids(ctx->generalizationsOf(txt(L"C3")))), (Ids{L"G2", L"G3"}));
    EXPECT_EQ(ids(ctx->generalizationsOf(txt(L"C2"))), Ids{L"G1"});
    // C1 is referred to by G4, which has two child roles, and by G5, as an interface; neither
    // makes it a child.
    EXPECT_EQ(ids(ctx->generalizationsOf(txt(L"C1"))), Ids{});

    // Each answer is the dictionary's set filtered by the element's own
    // test, in the set's order.
    for (const wchar_t* id : {L"C1", L"C2", L"C3", L"C4", L"?"}) {
        const Text classId = txt(id);
        // No sorting here: the dictionary's answer must match the filtered set in order as well as
        // in content, also for ids without a class such as 'C4' and '?'.
        EXPECT_EQ(ids(dict.associationsOf(classId, *ctx)), filtered(dict.associations, [&](const FCAssociationElement& a) {
                      return a.hasEndOfType(classId, *ctx);
                  })) << str(classId);
        EXPECT_EQ(ids(dict.generalizationsOf(classId, *ctx)),
                  filtered(dict.generalizations,
                           [&](const FCGeneralizationElement& g) { return g.hasChildId(classId, *ctx); }))
            << str(classId);
    }
    // The cast is to a reference, so an element of another type throws instead of giving a null
    // pointer.
    const auto& g4 = dynamic_cast<const FCGeneralizationElement&>(*ctx->elementById(txt(L"G4")));
    // With both roles present the child id is an error text, which is why G4 matches no class id.
    EXPECT_EQ(str(g4.childId(*ctx)), L"?[[Duplicate Element 'UML:Generalization.child' or 'UML:Generalization.subtype']]");
    const auto& s4 = dynamic_cast<const FCAssociationElement&>(*ctx->elementById(txt(L"S4")));
    EXPECT_EQ(s4.endTypeIds(*ctx).size(), 0);

    // A default context knows no relations.
    EXPECT_EQ(Context::defaultContext()->associationsOf(txt(L"C1")).size(), 0);
}

TEST(Relations, ADictionaryChangedAfterAQuestionAnswersForItself) {
    const auto doc = readXmi(relations);
    ASSERT_TRUE(doc);
    doc->buildDictionary();
    const _eHndl<Context> ctx(new Context(doc->dictionary));
    // S1 and S5. The question is asked before the merge so that an answer the dictionary might
    // keep would show up in the counts below.
    EXPECT_EQ(doc->dictionary->associationsOf(txt(L"C1"), *ctx).size(), 2);
    // A new association of C1 registered in a copy after the first question.
    const auto more = readXmi("<XMI>" + association("S9", end("C1") + end("C9")) + "</XMI>");
    ASSERT_TRUE(more);
    more->buildDictionary();
    // The merge gives a dictionary of its own and must leave the one it is called on as it was.
    const _eHndl<XMLDictionary> merged = doc->dictionary->merge(*more->dictionary);
    // S1 and S5 plus the new S9. The context is still the one made from the first dictionary, so
    // the count has to come from the dictionary asked.
    EXPECT_EQ(merged->associationsOf(txt(L"C1"), *ctx).size(), 3);
    EXPECT_EQ(merged->associationsOf(txt(L"C9"), *ctx).size(), 1);
    EXPECT_EQ(doc->dictionary->associationsOf(txt(L"C1"), *ctx).size(), 2);
}

// The association set of an element's dictionary as the runtime's set
// union gives it, merging the children's sets in document order.
XMLDictionary::AssociationSet unitedAssociations(const XMLElement& e) {
    using Set = XMLDictionary::AssociationSet;
    Set acc;
    bool first = true;
    for (int i = 0; i < e.content->items.size(); ++i) {
        // Content that is not an element, such as text, takes no part.
        const auto* child = dynamic_cast<const XMLElement*>(e.content->items.at(i).get());
        if (!child) continue;
        const Set below = unitedAssociations(*child);
        // The first child's set is taken as it is, not united with an empty set; after that the
        // accumulated set is always the left operand.
        acc = first ? below : Set::unite(acc, below);
        first = false;
    }
    // The exact type is asked for, and an association without an id is left out. It is added after
    // its children's sets, so the walk is bottom-up.
    if (e.typeId() == typeid(FCAssociationElement) && e.hasAttribute(txt(L"xmi.id")))
        acc = Set::add(acc, _eHndl<FCAssociationElement>(
                                const_cast<FCAssociationElement*>(static_cast<const FCAssociationElement*>(&e))));
    return acc;
}

TEST(Relations, AssociationOrderIsTheRuntimeUnionOrder) {
    // Packages of uneven sizes, nested, so that merges meet larger and
    // smaller operands and equal sizes.
    std::string xml = "<XMI><XMI.content><UML:Model><UML:Namespace.ownedElement>";
    int n = 0;
    for (int p = 0; p < 12; ++p) {
        xml += "<UML:Package><UML:Namespace.ownedElement>";
        // The counts run 0, 5, 3, 1, 6, 4, 2 and then repeat, 36 associations in all; package 7
        // stays empty.
        for (int a = 0; a < (p * 5) % 7; ++a) xml += association("S" + std::to_string(n++), end("C1"));
        // Packages 0, 3, 6 and 9 hold an inner package of two, 8 more.
        if (p % 3 == 0) {
            xml += "<UML:Package><UML:Namespace.ownedElement>";
            for (int a = 0; a < 2; ++a) xml += association("S" + std::to_string(n++), end("C1"));
            xml += "</UML:Namespace.ownedElement></UML:Package>";
        }
        xml += "</UML:Namespace.ownedElement></UML:Package>";
        // After packages 1, 5 and 9 an association stands beside the packages, which makes 47 in
        // total.
        if (p % 4 == 1) xml += association("S" + std::to_string(n++), end("C1"));
    }
    xml += "</UML:Namespace.ownedElement></UML:Model></XMI.content></XMI>";
    const auto doc = readXmi(xml);
    ASSERT_TRUE(doc);
    doc->buildDictionary();
    const auto expected = unitedAssociations(dynamic_cast<const XMLElement&>(*doc->root));
    // Each id is used once, so an equal size means that no association was lost or merged with
    // another.
    ASSERT_EQ(expected.size(), n);
    EXPECT_EQ(ids(doc->dictionary->associations), ids(expected));
    const _eHndl<Context> ctx(new Context(doc->dictionary));
    // Every association here ends at C1, so the answer must be the whole set in the same order.
    EXPECT_EQ(ids(ctx->associationsOf(txt(L"C1"))), ids(expected));
}

}  // namespace
