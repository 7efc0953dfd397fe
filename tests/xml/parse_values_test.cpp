// Parse values: equality across the class tree, token texts, and the error
// sets of document nodes.
#include <gtest/gtest.h>

#include <string>

#include "class_record.hpp"
#include "text.hpp"
#include "xml/ParseValues.hpp"

using namespace qzrt;
using qztest::wide;

namespace {

// Checks the values a parse keeps on its stack: equality, token texts, cloning, the error sets of
// nodes and the class records. at() makes a new Location on each call, so two calls with the same
// numbers give equal places held by different objects; error() puts such a place into an XMLError
// with one argument. The tests build their values on these handles, ask equals() where content
// counts, and compare pointers or sameRoot() where sharing counts. They share no state and can run
// in any order.
_eHndl<Location> at(int line, int column) { return _eHndl<Location>(new Location(line, column, nullptr)); }

_eHndl<XMLError> error(int line, int column, const wchar_t* argument) {
    return _eHndl<XMLError>(new XMLError(at(line, column), XMLErrorType::fileRead,
                                         _eSeq<_eSeq<wchar_t>>::single(_eSeq<wchar_t>::fromCString(argument))));
}

}  // namespace

TEST(ParseValuesTest, EqualityNeedsTheSameClassAndEqualFields) {
    const _eHndl<Location> here = at(2, 3);
    // Same numbers as here but another object, so a comparison of handles alone would tell the two
    // apart where equals() must not.
    const _eHndl<Location> hereAgain = at(2, 3);
    const _eHndl<Location> there = at(2, 4);
    const SimpleTerminal simple(here, 'a');
    // Given the same place and code as simple, so the class alone can make the two unequal.
    const ComplexTerminal complex(here, 'a', 'a');
    const StackValue plain(here);
    // The references keep the dynamic class of the values; members of type StackValue would slice
    // a SimpleTerminal, and the class checks would compare plain values.
    struct Case {
        const char* what;
        const StackValue& a;
        const StackValue& b;
        bool equal;
    };
    const SimpleTerminal simpleSameHandle(here, 'a');
    const SimpleTerminal simpleEqualPlace(hereAgain, 'a');
    const SimpleTerminal simpleOtherPlace(there, 'a');
    const SimpleTerminal simpleOtherCode(here, 'b');
    const ComplexTerminal complexOtherChar(here, 'a', 'b');
    const StackValue noPlace(nullptr);
    const StackValue noPlace2(nullptr);
    const NonTerminal nonTerminal(here);
    const NonTerminal nonTerminal2(hereAgain);
    const Case cases[] = {
        {"simple and complex at one place", simple, complex, false},
        {"simple and a plain value", simple, plain, false},
        {"plain value and simple", plain, simple, false},
        {"one location handle", simple, simpleSameHandle, true},
        {"equal locations", simple, simpleEqualPlace, true},
        {"other place", simple, simpleOtherPlace, false},
        {"other code", simple, simpleOtherCode, false},
        {"other character", complex, complexOtherChar, false},
        {"both without location", noPlace, noPlace2, true},
        {"with and without location", plain, noPlace, false},
        {"nonterminals at equal places", nonTerminal, nonTerminal2, true},
        {"nonterminal and plain value", nonTerminal, plain, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.a.equals(&c.b), c.equal) << c.what;
    EXPECT_TRUE(simple.equals(&simple));
    EXPECT_FALSE(simple.equals(nullptr));
}

// A simple token shows its code in quotes from 32 up, but EndOfInput, ErrorToken and 31 come out
// as character(n). A complex token shows its character bare, except that ControlChar uses the
// numeric form, so 0xFFFE gives character(65534). character() returns the code of a simple token
// and the stored character of a complex one.
TEST(ParseValuesTest, TokenTextsAndCharacters) {
    struct Case {
        _eHndl<Terminal> token;
        const wchar_t* text;
        int character;
    };
    const _eHndl<Location> l = at(1, 1);
    const Case cases[] = {
        {_eHndl<Terminal>(new SimpleTerminal(l, EndOfInput)), L"character(256)", 256},
        {_eHndl<Terminal>(new SimpleTerminal(l, ErrorToken)), L"character(257)", 257},
        {_eHndl<Terminal>(new SimpleTerminal(l, 31)), L"character(31)", 31},
        {_eHndl<Terminal>(new SimpleTerminal(l, 'a')), L"'a'", 'a'},
        {_eHndl<Terminal>(new SimpleTerminal(l, 32)), L"' '", 32},
        {_eHndl<Terminal>(new SimpleTerminal(l, 127)), L"'\x7f'", 127},
        {_eHndl<Terminal>(new ComplexTerminal(l, WhiteSpace, ' ')), L" ", ' '},
        {_eHndl<Terminal>(new ComplexTerminal(l, WhiteSpace, '\t')), L"\t", '\t'},
        {_eHndl<Terminal>(new ComplexTerminal(l, BaseChar, 0xE9)), L"\xE9", 0xE9},
        {_eHndl<Terminal>(new ComplexTerminal(l, BaseChar, 0x4E2D)), L"\x4E2D", 0x4E2D},
        {_eHndl<Terminal>(new ComplexTerminal(l, ControlChar, 1)), L"character(1)", 1},
        {_eHndl<Terminal>(new ComplexTerminal(l, ControlChar, 0)), L"character(0)", 0},
        {_eHndl<Terminal>(new ComplexTerminal(l, ControlChar, 0xFFFE)), L"character(65534)", 0xFFFE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wide(c.token->text()), c.text) << c.token->code;
        EXPECT_EQ(c.token->character(), c.character);
    }
    // Row 7 is the tab: its code stays WhiteSpace while character() gives 9.
    EXPECT_EQ(cases[7].token->code, WhiteSpace);
}

TEST(ParseValuesTest, ClonesKeepTheirClassAndFields) {
    const _eHndl<Location> l = at(4, 5);
    const SimpleTerminal simple(l, 'x');
    const ComplexTerminal complex(l, OtherChar, '+');
    const StackValue plain(l);
    // The casts give the braced list one element type, which the loop needs to deduce it; &plain
    // has that type already.
    for (const StackValue* v : {static_cast<const StackValue*>(&simple), static_cast<const StackValue*>(&complex),
                                &plain}) {
        const _eHndl<_eAnyBase> copy(v->clone());
        EXPECT_EQ(copy->typeId(), v->typeId());
        EXPECT_TRUE(v->equals(copy.get()));
        // The clone shares the Location object instead of copying it.
        EXPECT_EQ(static_cast<const StackValue&>(*copy).location.get(), l.get());
    }
    _eHndl<StackValue> moved(new StackValue(l));
    moved->setLocation(at(9, 9));
    EXPECT_EQ(moved->location->line, 9);
    EXPECT_EQ(moved->count(), 1);
}

TEST(ParseValuesTest, NodeErrorSets) {
    XMLNode node(at(1, 1));
    EXPECT_EQ(node.getErrors().size(), 0);
    // Adding a set to a node without errors shares that set.
    _eSet<_eHndl<XMLError>> set;
    set.insert(error(3, 1, L"x"));
    set.insert(error(2, 1, L"y"));
    node.addErrors(set);
    EXPECT_TRUE(node.getErrors().sameRoot(set));
    // Adding an empty set, or an error equal to one held, changes nothing.
    const _eSet<_eHndl<XMLError>> before = node.getErrors();
    node.addErrors(_eSet<_eHndl<XMLError>>());
    EXPECT_TRUE(node.getErrors().sameRoot(before));
    // A new object with the content of the first error; equality by content leaves the size at 2.
    node.addError(error(3, 1, L"x"));
    EXPECT_EQ(node.getErrors().size(), 2);
    // A different error at one place is kept, after the one already there.
    node.addError(error(3, 1, L"z"));
    ASSERT_EQ(node.getErrors().size(), 3);
    EXPECT_EQ(wide(node.getErrors().at(2)->arguments.at(0)), L"z");
    EXPECT_EQ(node.count(), 0);

    // The same errors added in another order: equal nodes.
    XMLNode other(at(1, 1));
    // x goes in before z, as in node, because errors at one place keep the order they were added
    // in; y may come last since its place sorts it first.
    other.addError(error(3, 1, L"x"));
    other.addError(error(3, 1, L"z"));
    other.addError(error(2, 1, L"y"));
    EXPECT_TRUE(node.equals(&other));
    other.addError(error(9, 9, L"w"));
    EXPECT_FALSE(node.equals(&other));
    const NonTerminal plain(at(1, 1));
    EXPECT_FALSE(XMLNode(at(1, 1)).equals(&plain));
}

TEST(ParseValuesTest, ClassRecords) {
    const _eHndl<Location> l = at(1, 1);
    const StackValue v(l);
    const NonTerminal n(l);
    const XMLNode x(l);
    const SimpleTerminal s(l, 'a');
    const ComplexTerminal c(l, BaseChar, 0xE9);
    // The fourth column tells apart the three classes in terminalModuleRecord (0, 1, 2). The fifth
    // is the depth in the class tree: StackValue 1, Terminal 2, SimpleTerminal 3. The last is the
    // parent's descriptor, null for StackValue.
    const qztest::ClassRecordCase cases[] = {
        {v.typeDescriptor(), L"StackValue", stackValueModuleRecord(), 0, 1, nullptr},
        {n.typeDescriptor(), L"NonTerminal", nonTerminalModuleRecord(), 0, 2, StackValue::classDescriptor()},
        {x.typeDescriptor(), L"XMLNode", xmlNodeModuleRecord(), 0, 3, NonTerminal::classDescriptor()},
        {Terminal::classDescriptor(), L"Terminal", terminalModuleRecord(), 0, 2, StackValue::classDescriptor()},
        {s.typeDescriptor(), L"SimpleTerminal", terminalModuleRecord(), 1, 3, Terminal::classDescriptor()},
        {c.typeDescriptor(), L"ComplexTerminal", terminalModuleRecord(), 2, 3, Terminal::classDescriptor()},
    };
    for (const auto& r : cases) qztest::expectClassRecord(r);
    // The class order puts an ancestor before its descendants.
    EXPECT_EQ(v.compare(&s), _eRankLess);
    EXPECT_EQ(s.compare(&v), _eRankGreater);
}
