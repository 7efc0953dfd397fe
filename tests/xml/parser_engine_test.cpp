// The LR engine over a small grammar written by hand:
//
//   0  Start ::= List EndOfInput      (goto Halt in state 0)
//   1  List  ::= List Stmt
//   2  List  ::= (empty)
//   3  Stmt  ::= 'a' ';'               action 1
//   4  Stmt  ::= error ';'             action 2
//   5  Odd   ::= 'm'                   (no goto: a broken table)
//
// State 1 also skips 'b' and holds a Halt entry on 'h'; '(' starts skipping
// to ')' while the parser recovers, also while it skips already.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpp/Except.hpp"
#include "xml/Parser.hpp"
#include "xml/Startup.hpp"

using namespace qzrt;

namespace {

constexpr int Start = 0, List = 1, Stmt = 2, Odd = 3;

ActionRow row(std::initializer_list<ActionTableEntry> entries) {
    ActionRow r;
    for (const ActionTableEntry& e : entries) r.append(e);
    return r;
}

const ActionTable& actions() {
    static const ActionTable table = [] {
        ActionTable t;
        t.append(row({{';', ActionName::reduce, 2}, {'a', ActionName::reduce, 2}, {'b', ActionName::reduce, 2},
                      {'h', ActionName::reduce, 2}, {'m', ActionName::reduce, 2}, {'x', ActionName::reduce, 2},
                      {EndOfInput, ActionName::reduce, 2}}));
        t.append(row({{'a', ActionName::shift, 2}, {'b', ActionName::skip, 0}, {'h', ActionName::halt, 0},
                      {'m', ActionName::sh_red, 5}, {EndOfInput, ActionName::sh_red, 0},
                      {ErrorToken, ActionName::shift, 3}}));
        t.append(row({{';', ActionName::sh_red, 3}}));
        t.append(row({{';', ActionName::sh_red, 4}}));
        return t;
    }();
    return table;
}

const ActionTable& gotos() {
    static const ActionTable table = [] {
        ActionTable t;
        t.append(row({{Start, ActionName::halt, 0}, {List, ActionName::shift, 1}}));
        t.append(row({{Stmt, ActionName::sh_red, 1}}));
        t.append(ActionRow());
        t.append(ActionRow());
        return t;
    }();
    return table;
}

const ReduceTableEntry rules[] = {{Start, 2, 0}, {List, 2, 0}, {List, 0, 0}, {Stmt, 2, 1}, {Stmt, 2, 2}, {Odd, 1, 0}};

class TinyParser final : public Parser {
public:
    QZRT_ALLOCATED_CLASS(TinyParser)

    explicit TinyParser(std::int32_t maxEntries = unlimitedDepth)
        : Parser(_eHndl<ParseControl>(new ParseControl()), 0, maxEntries) {}
    TinyParser(const TinyParser&) = default;

    ActionTableEntry action(std::int32_t terminal) const override { return lookupRow(state, actions(), terminal); }
    ActionTableEntry gotoAction(std::int32_t nonterminal) const override {
        return lookupRow(state, gotos(), nonterminal);
    }
    ReduceTableEntry reduceEntry(std::int32_t rule) const override { return rules[rule]; }
    void semanticAction(std::int32_t n) override {
        if (n == 0) return;
        const StackEntry first = stack.valueAt(0);
        log.push_back((n == 1 ? "stmt@" : "recovered@") + std::to_string(first.value->location->column));
    }
    TokenSetTable tokenSets() const override {
        TokenSetTable sets;
        sets.put('(', _eSet<int>::add(_eSet<int>(), ')'));
        return sets;
    }

    _eAnyBase* clone() const override { return new TinyParser(*this); }
    const std::type_info& typeId() const override { return typeid(TinyParser); }

    std::vector<std::string> log;
};

// Tokens at line 1, column 1, 2, ...; '$' stands for EndOfInput.
std::vector<_eHndl<Terminal>> tokens(const std::string& text) {
    std::vector<_eHndl<Terminal>> result;
    int column = 0;
    for (char c : text) {
        const int code = c == '$' ? static_cast<int>(EndOfInput) : static_cast<int>(static_cast<unsigned char>(c));
        result.emplace_back(new SimpleTerminal(_eHndl<Location>(new Location(1, ++column, nullptr)), code));
    }
    return result;
}

void feed(Parser& p, const std::string& text) {
    for (const _eHndl<Terminal>& t : tokens(text)) p.parseToken(t);
}

// The errors as "kind(line,column):arguments".
std::vector<std::string> errorList(const Parser& p) {
    std::vector<std::string> out;
    for (int i = 0; i < p.errors.size(); ++i) {
        const _eHndl<XMLError> e = p.errors.at(i);
        std::string s = std::to_string(e->kind) + "(" + std::to_string(e->location->line) + "," +
                        std::to_string(e->location->column) + ")";
        for (int k = 0; k < e->arguments.size(); ++k) {
            s += ":";
            const _eSeq<wchar_t> a = e->arguments.at(k);
            for (int j = 0; j < a.size(); ++j) s += static_cast<char>(a.at(j));
        }
        out.push_back(s);
    }
    return out;
}

std::string unexpected(int column, const std::string& text) {
    return std::to_string(XMLErrorType::unexpectedToken) + "(1," + std::to_string(column) + "):" + text;
}

class ParserEngine : public ::testing::Test {
protected:
    void SetUp() override { startXml(); }
};

struct Case {
    const char* input;
    bool accepted;
    std::vector<std::string> log;
    std::vector<std::string> errors;
};

TEST_F(ParserEngine, ParsesRecoversAndSkipsByTable) {
    const Case cases[] = {
        // Reductions, a skip and acceptance.
        {"a;ba;$", true, {"stmt@1", "stmt@4"}, {}},
        // One error per recovery: tokens without an action are dropped
        // silently until ';' is shifted; a later error reports again.
        {"xaa;a;x;$", true, {"recovered@1", "stmt@5", "recovered@7"}, {unexpected(1, "'x'"), unexpected(7, "'x'")}},
        // A token that state 3 would skip elsewhere is dropped as well.
        {"xb;$", true, {"recovered@1"}, {unexpected(1, "'x'")}},
        // '(' while recovering: everything up to ')' passes unparsed.
        {"x(;;);a;$", true, {"recovered@1", "stmt@7"}, {unexpected(1, "'x'")}},
        // A '(' met while skipping starts a nested skip: the first ')'
        // ends only that one, and the tokens up to the second pass as well.
        {"x(();a;);a;$", true, {"recovered@1", "stmt@10"}, {unexpected(1, "'x'")}},
        // The end of input ends a recovery, also while skipping to a set,
        // nested or not.
        {"x$", false, {}, {unexpected(1, "'x'")}},
        {"x(a$", false, {}, {unexpected(1, "'x'")}},
        {"x((;);a;$", false, {}, {unexpected(1, "'x'")}},
        // An error where no state acts on the error token ends the parse.
        {"z$", false, {}, {unexpected(1, "'z'")}},
        // A goto missing for the uncovered state.
        {"m$", false, {}, {std::to_string(XMLErrorType::illegalNonterminalAction) + "(1,1):Error:1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        TinyParser p;
        feed(p, c.input);
        EXPECT_TRUE(p.finished);
        EXPECT_EQ(!p.getResult().isNull(), c.accepted);
        EXPECT_EQ(p.log, c.log);
        EXPECT_EQ(errorList(p), c.errors);
        EXPECT_EQ(p.tokenSetStack.size(), 0);
        if (!c.accepted) {
            EXPECT_EQ(p.stack.held(), p.stack.depth());
        }
    }
}

TEST_F(ParserEngine, EmptyRulePlaceholderTakesTheLookaheadsLocation) {
    TinyParser p;
    feed(p, "a;$");
    const _eHndl<StackValue> result = p.getResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->typeId(), typeid(StackValue));
    EXPECT_EQ(result->location->column, 1);
    EXPECT_EQ(p.tokenCount, 3u);
    // Nothing is parsed after the end.
    feed(p, "a;$");
    EXPECT_EQ(p.getResult().get(), result.get());
    EXPECT_EQ(p.tokenCount, 3u);
}

TEST_F(ParserEngine, HaltInTheActionTableRaises) {
    TinyParser p;
    feed(p, "a;");
    EXPECT_THROW(feed(p, "h"), _xNoChoice);
    EXPECT_FALSE(p.isLocked());
}

TEST_F(ParserEngine, StackLimitEndsTheParseAtTheToken) {
    TinyParser p(2);
    feed(p, "a;a;$");
    EXPECT_TRUE(p.finished);
    EXPECT_TRUE(p.getResult().isNull());
    EXPECT_EQ(errorList(p), std::vector<std::string>{std::to_string(XMLErrorType::nestingTooDeep) + "(1,2):2"});
    EXPECT_EQ(p.stack.held(), p.stack.depth());
}

TEST_F(ParserEngine, CopiesAreIndependent) {
    _eHndl<TinyParser> first(new TinyParser());
    feed(*first, "a");
    _eHndl<TinyParser> second = first;
    second.makeUnique();
    ASSERT_NE(first.get(), second.get());
    feed(*second, ";$");
    EXPECT_TRUE(second->finished);
    EXPECT_FALSE(first->finished);
    EXPECT_EQ(first->state, 2);
    EXPECT_EQ(first->stack.depth(), 2);
    feed(*first, "x");
    EXPECT_EQ(first->errors.size(), 1);
    EXPECT_EQ(second->errors.size(), 0);
    EXPECT_TRUE(second->getResult());
}

TEST_F(ParserEngine, EqualityIsIdentity) {
    TinyParser a, b;
    EXPECT_TRUE(a.equals(&a));
    EXPECT_FALSE(a.equals(nullptr));
    const ParseControl other;
    EXPECT_FALSE(a.equals(&other));
    EXPECT_THROW(a.equals(&b), _xCannotHappen);
    EXPECT_TRUE(other.equals(a.control.get()));
}

}  // namespace

namespace {

TEST(ParseStackTest, PopKeepsEntriesUntilRepushOrTrim) {
    const _eHndl<StackValue> v[3] = {_eHndl<StackValue>(new StackValue(nullptr)),
                                     _eHndl<StackValue>(new StackValue(nullptr)),
                                     _eHndl<StackValue>(new StackValue(nullptr))};
    for (const bool repush : {true, false}) {
        ParseStack s;
        for (int i = 0; i < 3; ++i) s.push(StackEntry(i, v[i]));
        s.pop(2);
        EXPECT_EQ(s.depth(), 1);
        EXPECT_EQ(s.valueAt(0).value.get(), v[1].get());
        EXPECT_EQ(s.valueAt(1).state, 2);
        if (repush) {
            s.repush();
            EXPECT_EQ(s.held(), 2);
            EXPECT_EQ(s.valueAt(-1).value.get(), v[1].get());
        } else {
            s.trim();
            EXPECT_EQ(s.held(), 1);
        }
        EXPECT_EQ(s.valueAt(-s.depth()).value.get(), v[0].get());
    }
    ParseStack empty;
    empty.trim();
    EXPECT_TRUE(empty.isEmpty());
}

}  // namespace
