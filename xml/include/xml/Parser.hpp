// The grammar-independent, table-driven LR parser.
//
// A caller feeds a Parser one token at a time (parseToken) until `finished`
// is set, then takes getResult() and reads `errors`.  A grammar is a subclass
// that answers five questions: the action-table entry of the current state
// for a terminal, the goto-table entry for a nonterminal, the reduce-table
// entry of a rule, the semantic action of a reduction and the token sets of
// error recovery.
//
// Syntax errors are data: each error that starts a recovery adds one
// unexpectedToken error; with a grammar that has no error productions the
// first syntax error ends the parse without a result.  A push beyond the
// parser's limit of stack entries ends it with one nestingTooDeep error.
#pragma once

#include <cstdint>

#include "cpp/Any.hpp"
#include "cpp/Btree_2"
#include "cpp/TypeInfo.hpp"
#include "xml/Location.hpp"
#include "xml/ParseStack.hpp"
#include "xml/ParseValues.hpp"
#include "xml/Tables.hpp"
#include "xml/XMLError.hpp"

namespace qzrt {

// The engine's module, the runtime's "parser" module: 0 ActionName,
// 1 ActionTableEntry, 2 ReduceTableEntry, 3 Parser, 4 ParseControl.  It
// registers on the first call.
_eModuleRecord* parserEngineModuleRecord();

// The object a parser's owner hands to it; it holds nothing and the parser
// never calls it.  All ParseControls are equal.
class ParseControl final : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(ParseControl)

    ParseControl() = default;
    ParseControl(const ParseControl&) = default;

    _eAnyBase* clone() const override { return new ParseControl(); }
    const std::type_info& typeId() const override { return typeid(ParseControl); }
    bool equals(const _eAnyBase* other) const override {
        return other == this || (other != nullptr && other->typeId() == typeid(ParseControl));
    }

    QZRT_CLASS_TYPE_INFO(parserEngineModuleRecord(), 4)
    QZRT_ROOT_DESCRIPTOR(ParseControl)
};

class Parser : public _eAny {
public:
    // No limit on the number of stack entries.
    static constexpr std::int32_t unlimitedDepth = 0;

    // An empty stack in `initialState`.  `maxEntries` bounds the stack
    // (unlimitedDepth: only memory does).
    Parser(const _eHndl<ParseControl>& control, std::int32_t initialState,
           std::int32_t maxEntries = unlimitedDepth);
    Parser(const Parser&) = default;
    ~Parser() override = default;

    // Feeds one token.  The token is consumed or dropped before the call
    // returns; after `finished` is set nothing is parsed.  Raises _xNoChoice
    // for a Halt (or unknown) entry in the action table.
    void parseToken(const _eHndl<Terminal>& token);
    // The accepted value; null unless the grammar accepted.
    _eHndl<StackValue> getResult() const { return result; }

    // The grammar's operations.
    virtual ActionTableEntry action(std::int32_t terminal) const = 0;
    virtual ActionTableEntry gotoAction(std::int32_t nonterminal) const = 0;
    virtual ReduceTableEntry reduceEntry(std::int32_t rule) const = 0;
    // Runs one semantic action: the right-hand side is stack.valueAt(0) ..
    // valueAt(n - 1), the reduction's location `location`; the action leaves
    // the left-hand side's value in stack.entryAt(0).value.
    virtual void semanticAction(std::int32_t actionNumber) = 0;
    virtual TokenSetTable tokenSets() const = 0;
    // A second code under which a token may be parsed when its own code has
    // no entry in the current state; -1 for none.
    virtual std::int32_t fallbackCode(const Terminal& token) const;

    // Object identity; two distinct parsers of one class raise _xCannotHappen.
    bool equals(const _eAnyBase* other) const override;
    const std::type_info& typeId() const override { return typeid(Parser); }

    QZRT_CLASS_TYPE_INFO(parserEngineModuleRecord(), 3)
    QZRT_ROOT_DESCRIPTOR(Parser)

    ParseStack stack;
    std::int32_t state;
    bool finished = false;
    bool recovering = false;
    _eHndl<ParseControl> control;
    // Location of the reduction in progress.
    _eHndl<Location> location;
    // Location of the last token that reached the parser.
    _eHndl<Location> tokenLocation;
    _eSet<_eHndl<XMLError>> errors;
    // Real tokens shifted, shift-reduced or skipped (the error token's skips too).
    std::uint64_t tokenCount = 0;
    _eSeq<_eSet<int>> tokenSetStack;
    _eHndl<StackValue> result;
    std::int32_t maxEntries;

protected:
    // The reduction loop, from an action-table entry of kind Reduce or
    // Shift Reduce on `lookahead`.
    void reduce(const Terminal& lookahead, ActionName::_eEnum action, std::int32_t rule);

    // parseToken and reduce with the grammar's operations called on
    // `grammar`, the parser itself (xml/src/parser_steps.hpp): a final
    // grammar class that calls them with itself has its operations bound.
    template <class Grammar>
    void stepToken(Grammar& grammar, const _eHndl<Terminal>& token);
    template <class Grammar>
    void reduceWith(Grammar& grammar, const Terminal& lookahead, ActionName::_eEnum action, std::int32_t rule);

    // What a grammar may answer to go faster without changing any result.
    // The entries the engine steps by for a real token and after a
    // reduction: action and gotoAction by default.  A grammar may answer an
    // entry that ends where the table's entry ends after further steps that
    // change nothing but the parser's `location` (a Shift Reduce by a rule
    // of one symbol whose action keeps that symbol's value, followed by the
    // goto entry of its left-hand side).
    virtual ActionTableEntry stepAction(std::int32_t terminal) const { return action(terminal); }
    virtual ActionTableEntry stepGoto(std::int32_t nonterminal) const { return gotoAction(nonterminal); }
    // Whether a semantic action reads the reduction location, and whether
    // it does nothing at all (the first value stays): the engine then sets
    // no location, resp. calls no action.  By default every action reads
    // it and does something.
    virtual bool actionReadsLocation(std::int32_t actionNumber) const;
    virtual bool actionKeepsFirst(std::int32_t actionNumber) const;
    // Takes a real token whose whole effect the grammar knows without
    // engine steps (see XMLParser): true when it has done what the steps
    // would have done to the stack, `state` and the values.  Asked only
    // outside error recovery.  The engine then counts the token and takes
    // its location as `tokenLocation`.
    virtual bool takeAlike(const Terminal& token);

private:
    // While a syntax error is being recovered from, a token whose code is a
    // key of the grammar's token sets starts skipping to that key's set
    // (nested within any skip under way).
    template <class Grammar>
    void pushTokenSetOf(const Grammar& grammar, std::int32_t code);
    // The step entry for `code`; when it is Error, that of the token's other
    // code (its fallback, or its own after a fallback), which then stays in
    // use.
    template <class Grammar>
    ActionTableEntry lookupWith(const Grammar& grammar, std::int32_t& code, std::int32_t ownCode,
                                std::int32_t fallback) const;
    // Pushes, or ends the parse with nestingTooDeep when the stack is full;
    // false then.
    bool pushChecked(std::int32_t entryState, const _eHndl<StackValue>& value) {
        if (maxEntries != unlimitedDepth && stack.depth() >= maxEntries) return refusePush();
        stack.push(StackEntry(entryState, value));
        return true;
    }
    bool refusePush();
    // A goto entry that is no move on a nonterminal: an error, and the end.
    void illegalGoto(ActionName::_eEnum action);
    static bool isNonterminalMove(ActionName::_eEnum action) {
        return action == ActionName::shift || action == ActionName::sh_red || action == ActionName::skip ||
               action == ActionName::halt;
    }
    // Ends the parse without a result.
    void fail();
    void addError(XMLErrorType::_eEnum kind, const _eHndl<Location>& at, _eSeq<_eSeq<wchar_t>> arguments);
};

// A location shared by every fresh parser: line 0, column 0, no file.
const _eHndl<Location>& defaultParserLocation();

}  // namespace qzrt
