// The LR parser of XML documents: the engine bound to the XML grammar's
// generated tables and to its semantic actions.
//
//     _eHndl<XMLParser> parser(new XMLParser(control, 0));   // plain builder
//     parser->parseInput(*lexer);     // or, token by token:
//     while (!parser->finished) { parser.makeUnique(); parser->parseToken(lexer->nextToken()); }
//     result = parser->getResult();   // the document, or null
//     errors = parser->errors;        // one syntax or nesting error at most, and
//                                     // one for each character reference to a
//                                     // character XML does not allow
//
// The actions build names, texts, references, values and tags themselves and
// the content, elements and document through the builder (xml/Builder.hpp).
// A '+' reaches the grammar as the character '+' wherever its class code
// OtherChar has no entry.  At most maxStackEntries entries are stacked
// (about a thousand nested elements).
//
// Names of elements and attributes are held once: the tags and attributes
// made share one text for equal names (values compare by content, so
// nothing else tells).
//
// Going faster, with the same result.  Most characters of a document extend
// a name, a text or a value by one, or are white space between markup: for
// each of them the engine shifts the token, reduces by rules of one symbol
// that change nothing, then by the rule that appends the character, and
// comes back to the state it started from.  Unless it is made with
// Stepping::everyEntry, the parser
//   - steps by entries that skip the reductions that change nothing
//     (stepAction, stepGoto: derived once from the tables);
//   - finds out from the tables, for the state of the top stack entry, the
//     current state and a token code, whether a token ends in the same
//     configuration with at most one character appended to the top value
//     ("alike"), and then only appends it: for each token in parseToken,
//     and in parseInput for whole runs of characters, which it takes from
//     the lexer without making tokens for them.
// Trees, errors, locations, counts and the stack come out as token-by-token
// stepping through every table entry gives them.  The reduction location
// `location` is set only where something reads it (an action that locates
// its node, the error of a goto entry that is no move), and runs leave the
// token location `tokenLocation` to the next token, which sets it before
// anything reads it; an action that does nothing is not called.
#pragma once

#include <cstdint>
#include <memory>

#include "cpp/Any.hpp"
#include "cpp/TypeInfo.hpp"
#include "xml/Builder.hpp"
#include "xml/Parser.hpp"
#include "xml/Tables.hpp"

namespace qzrt {

class XMLCharReference;
class XMLLex;

// The module of the XML parser: 0 XMLParser.
_eModuleRecord* xmlParserModuleRecord();

class XMLParser final : public Parser, public XMLGrammarTables {
public:
    QZRT_ALLOCATED_CLASS(XMLParser)

    static constexpr std::int32_t maxStackEntries = 2048;
    // The number of the last semantic action.
    static constexpr std::int32_t lastAction = 89;
    // Terminal codes run from 0 to ControlChar.
    static constexpr int terminalCodes = ControlChar + 1;

    enum class Stepping {
        shortcuts,   // the faster ways above
        everyEntry,  // every table entry, one token at a time: the reference
    };

    // A null builder stands for a new PlainBuilder.
    XMLParser(const _eHndl<ParseControl>& control, std::int32_t initialState,
              const _eHndl<XMLBuilder>& builder = nullptr, Stepping stepping = Stepping::shortcuts);
    XMLParser(const XMLParser&) = default;

    // Parses what the lexer reads until the parse has finished or the first
    // EndOfInput has been parsed, as feeding it every token of the lexer
    // would; returns the last token fed (null when none was).
    _eHndl<Terminal> parseInput(XMLLex& lexer);
    // Parser::parseToken, with this grammar's operations bound.
    void parseToken(const _eHndl<Terminal>& token);

    ActionTableEntry action(std::int32_t terminal) const override;
    ActionTableEntry gotoAction(std::int32_t nonterminal) const override;
    // _xNoChoice for a rule outside 0..936.
    ReduceTableEntry reduceEntry(std::int32_t rule) const override;
    // _xNoChoice for a number outside 0..89, the stack unchanged.
    void semanticAction(std::int32_t actionNumber) override;
    TokenSetTable tokenSets() const override { return tokenSetTable(); }
    // '+' (43) for an OtherChar token of the character '+'.
    std::int32_t fallbackCode(const Terminal& token) const override;

    // What a semantic action leaves as the left-hand side's value.
    enum class ActionEffect {
        keepsFirst,    // nothing done: the first value (or an empty rule's placeholder) stays
        passesSecond,  // the second value
        appendsName,   // the first value, an XMLString, with the second's character appended
        appendsValue,  // the first value, an XMLAttributeValue, with a character part appended
        appendsText,   // the first value, an XMLCharData, with the second's character appended
        builds,        // anything else
    };
    static ActionEffect effectOf(std::int32_t actionNumber);
    // Whether the semantic action makes a node located at the reduction's
    // location.
    static bool readsLocation(std::int32_t actionNumber);

    _eAnyBase* clone() const override { return new XMLParser(*this); }
    const std::type_info& typeId() const override { return typeid(XMLParser); }

    QZRT_CLASS_TYPE_INFO(xmlParserModuleRecord(), 0)
    QZRT_CHILD_DESCRIPTOR(XMLParser, Parser)

    _eHndl<XMLBuilder> builder;
    Stepping stepping;

protected:
    ActionTableEntry stepAction(std::int32_t terminal) const override;
    ActionTableEntry stepGoto(std::int32_t nonterminal) const override;
    bool actionReadsLocation(std::int32_t actionNumber) const override;
    bool actionKeepsFirst(std::int32_t actionNumber) const override;
    bool takeAlike(const Terminal& token) override;

private:
    // The engine's steps call the operations above.
    friend class Parser;
    struct DenseTables;
    static const DenseTables& denseTables();
    struct ActionFacts;
    static const ActionFacts& actionFacts();

    // What a token of one code does in one configuration.
    enum Alike : std::uint8_t {
        notKnown = 0,
        notAlike,      // the engine's steps are needed
        keepsAll,      // consumed, nothing else changes
        addsToName,    // one character appended to the top value, by effect
        addsToValue,
        addsToText,
    };
    // The verdicts of each configuration (state of the top stack entry,
    // current state) met, one per token code, found on first need.
    struct AlikeRows;

    // The value of right-hand-side symbol k (1 = first), not copied.
    StackValue* rhs(int k) const { return stack.peek(k - 1).value.get(); }
    // The left-hand side's value.
    _eHndl<StackValue>& lhs() { return stack.entryAt(0).value; }
    // $$ made unique, to be changed in place.
    StackValue* extend();
    // Adds the error of a reference to a character XML does not allow.
    void refuseCharReference(const XMLCharReference& reference, const XMLNumber& number, bool hex);

    // The verdicts of the present configuration (the stack must not be
    // empty), terminalCodes of them.
    std::uint8_t* alikeRow();
    // The verdict of `code` (0 to terminalCodes - 1) in the present
    // configuration, whose row that is.
    std::uint8_t alike(std::uint8_t* row, std::int32_t code) const;
    // What the tables do with a token of `code` in a configuration.
    static Alike classify(std::int32_t entryState, std::int32_t topState, std::int32_t code);
    // Appends the characters to the top stack entry's value, as the
    // semantic actions of the verdict do for one token each.
    void appendAlike(Alike how, const wchar_t* chars, int n);
    // Takes the characters the lexer has next while they are alike here.
    void takeRun(XMLLex& lexer);
    // The text held for names equal to `name` (`name` itself the first time).
    _eSeq<wchar_t> sharedName(const _eSeq<wchar_t>& name);
    // takeAlike once it is known to apply.
    bool takeAlikeToken(const Terminal& token);

    // The tables spread out per state, shared by every parser.
    const DenseTables* dense;
    const ActionFacts* facts;
    // Shared by the copies of a parser: the verdicts follow from the tables.
    std::shared_ptr<AlikeRows> alikeRows;
    // The names met, shared by the copies of a parser.
    struct NameTable;
    std::shared_ptr<NameTable> names;
    // The token being parsed is the one a run has just stopped at.
    bool runStopped = false;
};

}  // namespace qzrt
