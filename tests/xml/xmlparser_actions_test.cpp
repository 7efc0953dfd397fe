// XMLParser beyond single documents: its class and tables, action numbers
// out of range, growing texts in place, and the nesting limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "class_record.hpp"
#include "cpp/Alloc.hpp"
#include "cpp/Except.hpp"
#include "os/OsLib.hpp"
#include "xml/Builder.hpp"
#include "xml/Startup.hpp"
#include "xml/XMLLex.hpp"
#include "xml/XMLParser.hpp"

using namespace qzrt;

namespace {

const _eHndl<Environment>& env() {
    static const _eHndl<Environment> e(new Environment(L"/opt/t/bin/prog"));
    return e;
}

// The returned lexer has its input open but no file name, so errors built from its tokens carry no
// file.
_eHndl<XMLLex> lexerOver(const std::string& bytes) {
    _eHndl<XMLLex> lexer(new XMLLex(env(), 4));
    bool opened = false;
    lexer->openMemory(nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), opened);
    EXPECT_TRUE(opened);
    return lexer;
}

_eHndl<XMLParser> newParser() { return _eHndl<XMLParser>(new XMLParser(_eHndl<ParseControl>(new ParseControl()), 0)); }

// Feeds tokens until the parser says it is finished, which happens on acceptance and on a refusing
// error alike; callers tell the two apart by getResult and errors. A document that stops early
// ends the loop too, as its EndOfInput is then an error.
_eHndl<XMLParser> parse(const std::string& bytes) {
    _eHndl<XMLLex> lexer = lexerOver(bytes);
    _eHndl<XMLParser> parser = newParser();
    while (!parser->finished) parser->parseToken(lexer->nextToken());
    return parser;
}

// Calls of _eAllocate made by `op`.
template <class Op>
unsigned long allocationsOf(Op op) {
    // The fault countdown serves as a counter. Starting from 2 to the 40th it stays far from zero,
    // so no allocation fails, and what is missing from it afterwards is the number of allocations:
    // a countdown three lower means three calls.
    const unsigned long armed = 1ul << 40;
    setAllocationFault(armed);
    op();
    // Has to be read before the next line, which resets the countdown and switches the fault off.
    const unsigned long left = allocationFaultCountdown();
    setAllocationFault(0);
    return armed - left;
}

class XMLParserClass : public ::testing::Test {
protected:
    void SetUp() override { startXml(); }
};

TEST_F(XMLParserClass, ReduceEntriesAndTokenSets) {
    const _eHndl<XMLParser> p = newParser();
    const struct {
        int rule;
        ReduceTableEntry entry;
    } rows[] = {{0, {0, 1, 0}}, {594, {20, 2, 1}}, {601, {23, 0, 6}}, {867, {116, 17, 73}}, {935, {143, 15, 89}},
                {936, {144, 9, 34}}};
    for (const auto& r : rows) EXPECT_EQ(p->reduceEntry(r.rule), r.entry) << r.rule;
    // Rule numbers outside the table, on either side, must raise rather than read a neighbouring
    // entry.
    EXPECT_THROW(p->reduceEntry(972), _xNoChoice);
    EXPECT_THROW(p->reduceEntry(-1), _xNoChoice);
    EXPECT_EQ(p->tokenSets().size(), 0);
}

TEST_F(XMLParserClass, ActionsAreThoseOfTheActionTable) {
    const _eHndl<XMLParser> p = newParser();
    const ActionTable table = XMLParser::actionTable();
    for (int s = 0; s < XMLParser::stateCount; ++s) {
        p->state = s;
        // Runs from one code below zero to one past ControlChar, so that codes outside the range
        // are compared as well. The parser's own lookup must give the same answer as a plain
        // search of the table row in each state.
        for (int code = -1; code <= ControlChar + 1; ++code)
            ASSERT_EQ(p->action(code), lookupRow(s, table, code)) << "state " << s << " code " << code;
    }
}

TEST_F(XMLParserClass, ActionNumbersOutOfRangeRaiseAndLeaveTheStack) {
    const std::string text = "<a><b x='1'>te";
    _eHndl<XMLLex> lexer = lexerOver(text);
    _eHndl<XMLParser> p = newParser();
    // The lexer gives one token per character, so this feeds the 14 characters and leaves
    // EndOfInput unread. The parser stops with two elements open and a text begun, which puts
    // unfinished values on the stack.
    for (std::size_t i = 0; i < text.size(); ++i) p->parseToken(lexer->nextToken());
    const int depth = p->stack.depth();
    const int held = p->stack.held();
    const StackValue* top = p->stack.peek(-1).value.get();
    // The last value is the smallest int, written as a subtraction because 2147483648 does not fit
    // an int before the sign is applied.
    for (const int n : {90, 91, -1, -2147483647 - 1}) {
        SCOPED_TRACE(n);
        EXPECT_THROW(p->semanticAction(n), _xNoChoice);
        EXPECT_EQ(p->stack.depth(), depth);
        EXPECT_EQ(p->stack.held(), held);
        // Compares the address, so the top must still be the same object and not an equal copy.
        EXPECT_EQ(p->stack.peek(-1).value.get(), top);
        EXPECT_FALSE(p->isLocked());
    }
    // Feeds the EndOfInput left over from above. One ordinary error shows that the four exceptions
    // left the parser able to go on.
    p->parseToken(lexer->nextToken());
    EXPECT_TRUE(p->finished);  // the end of input inside an element
    EXPECT_EQ(p->errors.size(), 1);
}

TEST_F(XMLParserClass, ClassRecordsAndIdentity) {
    // The first number is the class's index in its module record, and the second is its depth in
    // the hierarchy, one more than its base's: XMLContentItem has 4, XMLReference 5 and
    // XMLEntityReference 6. Inserting a class shifts the indexes of those after it.
    const qztest::ClassRecordCase records[] = {
        {XMLParser::classDescriptor(), L"XMLParser", xmlParserModuleRecord(), 0, 2, Parser::classDescriptor()},
        {Parser::classDescriptor(), L"Parser", parserEngineModuleRecord(), 3, 1, nullptr},
        {ParseControl::classDescriptor(), L"ParseControl", parserEngineModuleRecord(), 4, 1, nullptr},
        {XMLEntityValueElement::classDescriptor(), L"XMLEntityValueElement", xmlTreeModuleRecord(), 0, 1, nullptr},
        {XMLCharValue::classDescriptor(), L"XMLCharValue", xmlTreeModuleRecord(), 1, 2,
         XMLEntityValueElement::classDescriptor()},
        {XMLReferenceValue::classDescriptor(), L"XMLReferenceValue", xmlTreeModuleRecord(), 2, 2,
         XMLEntityValueElement::classDescriptor()},
        {XMLPEReferenceValue::classDescriptor(), L"XMLPEReferenceValue", xmlTreeModuleRecord(), 3, 2,
         XMLEntityValueElement::classDescriptor()},
        {XMLContentItem::classDescriptor(), L"XMLContentItem", xmlTreeModuleRecord(), 4, 4,
         XMLNode::classDescriptor()},
        {XMLString::classDescriptor(), L"XMLString", xmlTreeModuleRecord(), 5, 3, NonTerminal::classDescriptor()},
        {XMLNumber::classDescriptor(), L"XMLNumber", xmlTreeModuleRecord(), 6, 3, NonTerminal::classDescriptor()},
        {XMLPEReference::classDescriptor(), L"XMLPEReference", xmlTreeModuleRecord(), 7, 3,
         NonTerminal::classDescriptor()},
        {XMLEmptyElemTag::classDescriptor(), L"XMLEmptyElemTag", xmlTreeModuleRecord(), 8, 3,
         NonTerminal::classDescriptor()},
        {XMLSTag::classDescriptor(), L"XMLSTag", xmlTreeModuleRecord(), 9, 3, NonTerminal::classDescriptor()},
        {XMLETag::classDescriptor(), L"XMLETag", xmlTreeModuleRecord(), 10, 3, NonTerminal::classDescriptor()},
        {XMLAttribute::classDescriptor(), L"XMLAttribute", xmlTreeModuleRecord(), 11, 3,
         NonTerminal::classDescriptor()},
        {XMLAttributeList::classDescriptor(), L"XMLAttributeList", xmlTreeModuleRecord(), 12, 3,
         NonTerminal::classDescriptor()},
        {XMLEntityValue::classDescriptor(), L"XMLEntityValue", xmlTreeModuleRecord(), 13, 3,
         NonTerminal::classDescriptor()},
        {XMLReference::classDescriptor(), L"XMLReference", xmlTreeModuleRecord(), 14, 5,
         XMLContentItem::classDescriptor()},
        {XMLEntityReference::classDescriptor(), L"XMLEntityReference", xmlTreeModuleRecord(), 15, 6,
         XMLReference::classDescriptor()},
        {XMLCharReference::classDescriptor(), L"XMLCharReference", xmlTreeModuleRecord(), 16, 6,
         XMLReference::classDescriptor()},
        {XMLAttributeValue::classDescriptor(), L"XMLAttributeValue", xmlTreeModuleRecord(), 17, 3,
         NonTerminal::classDescriptor()},
        {XMLCharData::classDescriptor(), L"XMLCharData", xmlTreeModuleRecord(), 18, 5,
         XMLContentItem::classDescriptor()},
        {XMLCDSect::classDescriptor(), L"XMLCDSect", xmlTreeModuleRecord(), 19, 5, XMLContentItem::classDescriptor()},
    };
    for (const auto& r : records) qztest::expectClassRecord(r);

    _eHndl<XMLParser> a = parse("<a/>");
    _eHndl<XMLParser> b = newParser();
    EXPECT_TRUE(a->equals(a.get()));
    EXPECT_FALSE(a->equals(nullptr));
    EXPECT_FALSE(a->equals(a->control.get()));
    // Two distinct parsers cannot be compared by value: where null and an object of another class
    // just give false, this raises.
    EXPECT_THROW(a->equals(b.get()), _xCannotHappen);
    const _eHndl<XMLParser> copy(static_cast<XMLParser*>(a->clone()));
    EXPECT_EQ(copy->state, a->state);
    EXPECT_EQ(copy->finished, a->finished);
    // The clone is shallow here: it refers to the same result and builder objects as the original.
    EXPECT_EQ(copy->result.get(), a->result.get());
    EXPECT_EQ(copy->builder.get(), a->builder.get());
}

// A text run, an attribute value and a name each grow one node in place:
// the parser allocates far less than one block per character (an attribute
// value adds one part object per character), and linearly in the length.
TEST_F(XMLParserClass, LongRunsGrowInPlace) {
    const struct {
        const char* label;
        std::string open, fill, close;
        // Upper bound for allocations per character. With 10000 characters, text must stay below
        // 2000 and an attribute value below 12000, the latter allowing for its one part object per
        // character.
        double perChar;
    } shapes[] = {
        {"text", "<a>", "x", "</a>", 0.2},
        {"attribute", "<a b='", "x", "'/>", 1.2},
        {"name", "<a", "x", "/>", 0.2},
    };
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.label);
        // What is made once, on first use, is made before the counting.
        parse(s.open + s.fill + s.close);
        unsigned long parsed[2];
        const int sizes[2] = {10000, 100000};
        for (int k = 0; k < 2; ++k) {
            std::string text = s.open;
            for (int i = 0; i < sizes[k]; ++i) text += s.fill;
            text += s.close;
            std::vector<_eHndl<Terminal>> tokens;
            _eHndl<XMLLex> lexer = lexerOver(text);
            // All tokens are made before the counting starts, so that only the parser's own
            // allocations are measured.
            do tokens.push_back(lexer->nextToken());
            while (tokens.back()->code != EndOfInput);
            _eHndl<XMLParser> p = newParser();
            parsed[k] = allocationsOf([&] {
                for (const _eHndl<Terminal>& t : tokens) p->parseToken(t);
            });
            // Without this a document refused early would pass with a low count.
            ASSERT_TRUE(p->getResult());
            EXPECT_LT(static_cast<double>(parsed[k]) / sizes[k], s.perChar);
        }
        // The input grows tenfold, so linear cost gives about 10 and quadratic cost would give
        // about 100. Fixed costs pull the ratio down: with 200 blocks plus 0.1 per character it
        // would be 10200 / 1200 = 8.5.
        const double growth = static_cast<double>(parsed[1]) / static_cast<double>(parsed[0]);
        EXPECT_GT(growth, 8.0);
        EXPECT_LT(growth, 11.0);
    }
}

std::string nested(int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += "<a>";
    for (int i = 0; i < levels; ++i) text += "</a>";
    return text;
}

TEST_F(XMLParserClass, NestingIsLimited) {
    {
        const _eHndl<XMLParser> p = parse(nested(1000));
        EXPECT_EQ(p->errors.size(), 0);
        ASSERT_TRUE(p->getResult());
    }
    // The limit is pinned only to the range between these two depths: 1000 levels pass and 1100 do
    // not.
    const _eHndl<XMLParser> p = parse(nested(1100));
    EXPECT_TRUE(p->getResult().isNull());
    ASSERT_EQ(p->errors.size(), 1);
    const _eHndl<XMLError> e = p->errors.at(0);
    EXPECT_EQ(e->kind, XMLErrorType::nestingTooDeep);
    // In the opening tags, past the thousandth.
    EXPECT_EQ(e->location->line, 1);
    // Each opening tag is three columns wide, so the first thousand fill columns 1 to 3000 and all
    // 1100 end at 3300. The error must lie between, before any closing tag is read.
    EXPECT_GT(e->location->column, 3 * 1000);
    EXPECT_LE(e->location->column, 3 * 1100);
    // After the refusal the stack holds exactly as many entries as its depth says, with none left
    // over above the top.
    EXPECT_EQ(p->stack.held(), p->stack.depth());
}

}  // namespace
