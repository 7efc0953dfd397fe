// Member sections of a class body, and the reserved words of generated
// sources.
#include "umlimport/ZorvaneSections.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "class_record.hpp"
#include "cpp/TypeInfo.hpp"
#include "uml_fixture.hpp"
#include "umlimport/Modules.hpp"
#include "umlimport/ReservedWords.hpp"
#include "umlimport/Startup.hpp"
#include "umlimport/WrittenNames.hpp"

using namespace qzrt;
using namespace qzuml;
using qztest::tokens;

namespace {

// Turns an output into plain strings, one for each token, so that parts can be compared with a
// list and printed on failure.
std::vector<std::wstring> words(const ZorvaneOutput::Handle& output) {
    std::vector<std::wstring> out;
    const TokenList& list = output->elements->tokens;
    for (int i = 0; i < list.size(); ++i) out.push_back(stdWide(list.at(i)));
    return out;
}

using Words = std::vector<std::wstring>;

// The lists go in the constructor's order, abstract, confined, interface; mixing them up would put
// words in the wrong part without any error.
ZorvaneSections::Handle sections(std::initializer_list<std::wstring> a, std::initializer_list<std::wstring> c,
                                 std::initializer_list<std::wstring> i) {
    return ZorvaneSections::Handle(new ZorvaneSections(ZorvaneOutput::fromTokens(tokens(a)),
                                                       ZorvaneOutput::fromTokens(tokens(c)),
                                                       ZorvaneOutput::fromTokens(tokens(i))));
}

// Each part is joined only with the same part of the other operand, the left operand's tokens
// first.
TEST(ZorvaneSectionsTest, MergeKeepsOrderInEveryPart) {
    const ZorvaneSections::Handle a = sections({L"A"}, {L"ca"}, {});
    const ZorvaneSections::Handle b = sections({L"B"}, {}, {L"ib"});
    const ZorvaneSections::Handle ab = ZorvaneSections::merge(*a, *b);
    EXPECT_EQ(words(ab->abstractPart), (Words{L"A", L"B"}));
    EXPECT_EQ(words(ab->confinedPart), (Words{L"ca"}));
    EXPECT_EQ(words(ab->interfacePart), (Words{L"ib"}));
    // Swapping the operands gives B before A, so merging is not commutative and callers must keep
    // their order.
    const ZorvaneSections::Handle ba = ZorvaneSections::merge(*b, *a);
    EXPECT_EQ(words(ba->abstractPart), (Words{L"B", L"A"}));
    EXPECT_FALSE(*ab == *ba);
    // Operands unchanged.
    EXPECT_EQ(words(a->abstractPart), Words{L"A"});
    // The merge builds a new object; had it appended to an operand, the second merge above would
    // already have seen the longer part.
    EXPECT_EQ(words(b->abstractPart), Words{L"B"});

    // The empty sections from either side.
    for (const ZorvaneSections::Handle& m :
         {ZorvaneSections::merge(*ZorvaneSections::empty(), *a), ZorvaneSections::merge(*a, ZorvaneSections())}) {
        // Both the shared empty sections and a default-constructed object are neutral, on the left
        // as on the right, so merging can start from either.
        EXPECT_TRUE(*m == *a);
        EXPECT_EQ(words(m->confinedPart), Words{L"ca"});
        EXPECT_TRUE(ZorvaneOutput::isEmpty(*m->interfacePart));
    }
}

TEST(ZorvaneSectionsTest, EqualityAndShared) {
    // Two separately built objects are equal, so the comparison is by content and not by address.
    EXPECT_TRUE(*sections({L"x"}, {}, {L"y"}) == *sections({L"x"}, {}, {L"y"}));
    // The same words in different parts are not equal: 'y' is an interface token on one side and a
    // confined one on the other.
    EXPECT_FALSE(*sections({L"x"}, {}, {L"y"}) == *sections({L"x"}, {L"y"}, {}));
    EXPECT_FALSE(*sections({L"x"}, {}, {}) == *sections({L"x"}, {}, {L"y"}));
    const ZorvaneSections::Handle e = ZorvaneSections::empty();
    // The empty sections are one shared object, and their parts are the shared empty output.
    EXPECT_EQ(e.get(), ZorvaneSections::empty().get());
    EXPECT_EQ(e->abstractPart.get(), ZorvaneOutput::empty().get());
    EXPECT_TRUE(ZorvaneSections() == *e);
    // Null parts become the empty output.
    const ZorvaneSections nulls{ZorvaneOutput::Handle(), ZorvaneOutput::Handle(), ZorvaneOutput::Handle()};
    // A caller may pass null handles: they compare equal to the empty parts, so the comparison
    // needs no null case of its own.
    EXPECT_TRUE(nulls == *e);
    // clone() gives a pointer to the base type, and the handle takes it over; equals() then has to
    // find the values the same through that base.
    const _eHndl<_eAnyBase> copy(e->clone());
    EXPECT_TRUE(e->equals(copy.get()));
    EXPECT_FALSE(e->equals(nullptr));
    // An empty output and empty sections are both empty but of different types, so they are not
    // equal.
    EXPECT_FALSE(e->equals(ZorvaneOutput::empty().get()));
    EXPECT_TRUE(ZorvaneSections::Handle(new ZorvaneSections()) == e) << "handles compare by value";

    startUmlImport();
    qztest::expectClassRecord(
        {ZorvaneSections::classDescriptor(), L"ZorvaneSections", contentModuleRecord(), 0, 1, nullptr});
}

TEST(ReservedWordsTest, TheTable) {
    const _eSet<_eSeq<wchar_t>>& set = reservedWords();
    // Each call returns the same set, so a reference to it can be kept.
    EXPECT_EQ(&set, &reservedWords());
    // The size is fixed here, so adding or removing a reserved word means changing this number,
    // and possibly the first and last word below.
    ASSERT_EQ(set.size(), 118);
    EXPECT_EQ(stdWide(set.at(0)), L"abstract");
    EXPECT_EQ(stdWide(set.at(117)), L"yield");
    for (int i = 0; i < reservedWordCount; ++i) {
        EXPECT_EQ(stdWide(set.at(i)), reservedWordTable[i]) << "the table is in the set's order";
        if (i > 0) {
            // Strictly ascending by character code, which also rules out a word entered twice. A
            // new word must go in at its sorted place.
            EXPECT_LT(std::wstring(reservedWordTable[i - 1]), std::wstring(reservedWordTable[i]));
        }
    }
    // find() gives a range that is empty when the word is missing, so differing bounds mean that
    // the word is reserved.
    for (const wchar_t* w : {L"result", L"self", L"value", L"name", L"tag", L"fi", L"storable", L"nonmember"})
        EXPECT_NE(set.find(runtimeString(w)).first, set.find(runtimeString(w)).second) << w;
}

// One table serves the editor's lexer and the importer: every keyword and
// type name the lexer knows is reserved, and the reserved words are those
// and "external", "name" and "public".
TEST(ReservedWordsTest, EveryWordTheLexerKnowsIsReserved) {
    std::set<std::wstring> known;
    for (const char* text : {zorvaneKeywordText, zorvaneTypeText}) {
        std::istringstream words(text);
        // The texts are lists divided by blanks. Widening byte by byte is enough only while the
        // words are ASCII.
        for (std::string w; words >> w;) known.insert(std::wstring(w.begin(), w.end()));
    }
    // The set drops repeats, so this equality holds only if no word stands twice in a text or in
    // both texts.
    EXPECT_EQ(known.size(), static_cast<std::size_t>(zorvaneKeywordCount + zorvaneTypeCount));
    for (const wchar_t* further : {L"external", L"name", L"public"}) known.insert(further);
    std::set<std::wstring> reserved;
    for (const wchar_t* w : reservedWordTable) reserved.insert(w);
    // Equal in both directions: a word added to the lexer alone fails here, and so does one added
    // to the reserved words alone.
    EXPECT_EQ(reserved, known);
    // The keywords the lexer knew before the importer did.
    for (const wchar_t* w : {L"var", L"identity", L"trace", L"yield", L"implements", L"pragma", L"exempt",
                             L"associative", L"commutative", L"idempotent", L"nat", L"string"})
        EXPECT_EQ(stdWide(safeIdentifier(runtimeString(w))), std::wstring(w) + L"_") << w;
    // Types: a keyword is mapped, a type name of the language stays.
    EXPECT_TRUE(isZorvaneKeyword(runtimeString(L"const")));
    // Being reserved and being a keyword are separate questions. 'string' becomes 'string_' as an
    // identifier above but is no keyword here, since it is a type's name, and 'name' is reserved
    // without being either.
    EXPECT_TRUE(isZorvaneKeyword(runtimeString(L"yield")));
    EXPECT_FALSE(isZorvaneKeyword(runtimeString(L"int")));
    EXPECT_FALSE(isZorvaneKeyword(runtimeString(L"string")));
    EXPECT_FALSE(isZorvaneKeyword(runtimeString(L"name")));
}

TEST(ReservedWordsTest, SafeIdentifier) {
    // The match is on the whole word and its case: 'class' is mapped, while 'Class', 'classes' and
    // the cut-off 'abstrac' stay. An empty name stays empty.
    const struct {
        const wchar_t* name;
        const wchar_t* safe;
    } cases[] = {
        {L"class", L"class_"}, {L"result", L"result_"}, {L"Class", L"Class"}, {L"classes", L"classes"},
        {L"", L""},            {L"class_", L"class_"},  {L"within", L"within_"}, {L"abstrac", L"abstrac"},
    };
    for (const auto& c : cases) EXPECT_EQ(stdWide(safeIdentifier(runtimeString(c.name))), c.safe) << c.name;
    const _eSeq<wchar_t> plain = runtimeString(L"balance");
    // The result shares its storage with the argument, so an unreserved name costs no copy.
    EXPECT_TRUE(safeIdentifier(plain).sameRoot(plain)) << "a name that is not reserved is shared";
    // A mapped name is not reserved itself, so mapping it again changes nothing: 'tag' gives
    // 'tag_' both times.
    EXPECT_EQ(stdWide(safeIdentifier(safeIdentifier(runtimeString(L"tag")))), L"tag_");
}

}  // namespace

namespace {

// Whether a name may be written where a name or an operation's name stands,
// as the editor's lexer reads it there.
TEST(WrittenNamesTest, ANameIsOneNameWhereItStands) {
    using qzuml::NameUse;
    // The two flags are the answers for an ordinary name and for an operation's name. For the
    // brackets, 'a<b' passes because nothing in it needs the bracket, 'a<b,c' fails because its
    // comma lies in no closed pair, and in 'k[a<b, c]' the closed '[' covers the comma although
    // the '<' stays open.
    const struct {
        const wchar_t* name;
        bool asName;
        bool asOperation;
    } cases[] = {
        // Qualified names, C++ type expressions, bracketed bounds.
        {L"gml:CodeType", true, true},
        {L"Icon_Utils::Icon_Type", true, true},
        {L"Uml :: ID :: Type", true, true},
        {L"::std::string", true, true},
        {L"const Settings::OptionState&", true, true},
        {L"QPainter*", true, true},
        {L"Map<K,V>", true, true},
        {L"QMap< A *, B * >", true, true},
        {L"String[]", true, true},
        {L"k[0,1]", true, true},
        {L"~ Name", true, true},
        // Operators name operations only.
        {L"operator ==", false, true},
        {L"operator +=", false, true},
        {L"operator=", false, true},
        {L"<=", false, true},
        {L"=", false, true},
        {L"operator !=", false, true},
        {L"+", true, true},
        {L"operator[]", true, true},
        {L"operator ^=", false, false},
        {L"operator ()", false, false},
        {L"operator ,", false, false},
        {L"operator ;", false, false},
        {L"operator //", false, false},
        {L":", false, false},
        // A list, a type given, a declaration ended or joined.
        {L"x, y", false, false},
        {L"a > b, c", false, false},
        {L"x: Evil", false, false},
        {L"x:", false, false},
        {L":x", false, false},
        {L"x = y", false, false},
        {L"x; y", false, false},
        {L"x ^= y", false, false},
        {L"x || y", false, false},
        {L"!x", false, false},
        {L"f(x)", false, false},
        {L"[x", false, false},
        {L"x]", false, false},
        {L"<x]", false, false},
        {L"x \"y", false, false},
        {L"x`y", false, false},
        {L"a//b", false, false},
        {L"x end", false, false},
        {L".", false, false},
        // A '<' or '[' is a bracket only where the name closes it.
        {L"a<b, var c", false, false},
        {L"a<b,c", false, false},
        {L"a<b>c, d", false, false},
        {L"k[a<b, c]", true, true},
        {L"a<b", true, true},
        {L"Map<K, Map<A,B>>", true, true},
    };
    for (const auto& c : cases) {
        const qzrt::_eSeq<wchar_t> name = runtimeString(c.name);
        EXPECT_EQ(qzuml::keepsStructure(name), c.asName) << c.name;
        // Operation use lets through more, such as '<=' and 'operator ==', but still refuses
        // 'operator ^='.
        EXPECT_EQ(qzuml::keepsStructure(name, NameUse::operation), c.asOperation) << c.name;
        // refusedPart() answers for ordinary names only, so 'operator ==' has a refused part
        // although it can name an operation.
        EXPECT_EQ(qzuml::refusedPart(name).size() == 0, c.asName) << c.name;
    }
}

// The part of a name a refusal names: what would change the text.
TEST(WrittenNamesTest, TheRefusedPartIsWhatChangesTheText) {
    // Only the first offending piece is given: 'a<b, var c' yields the comma and not the later
    // 'var'. In the first case the blank after the colon belongs to the part, and 'Class' with a
    // capital is no reserved word. An acceptable name yields an empty part.
    const struct {
        const wchar_t* name;
        const wchar_t* part;
    } cases[] = {
        {L"Figure 12: Class GridCoverage", L": "}, {L"class 1", L"class"},   {L"AppSchema (DDL)", L"("},
        {L"conformance class", L"class"},          {L"a<b, var c", L","},     {L"x ^= y", L"^="},
        {L"a//b", L"//"},                          {L"[x", L"["},             {L"x]", L"]"},
        {L".", L"."},                              {L"x \"y", L"\""},         {L"Map<K,V>", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stdWide(qzuml::refusedPart(runtimeString(c.name))), std::wstring(c.part)) << c.name;
}

}  // namespace
