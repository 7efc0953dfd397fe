// The table-driven LR parser and its stack.
#include "xml/Parser.hpp"

#include "cpp/EnumBase.hpp"
#include "cpp/Except.hpp"
#include "cpp/Module.hpp"
#include "cpp/StreamException.hpp"
#include "cpp/ToText.hpp"
#include "parser_steps.hpp"

namespace qzrt {

namespace {

// Holds the parts of the engine that do not depend on a grammar: the starting state, the default
// answers to a grammar's hooks, and the ways a parse is broken off. Tokens enter through
// parseToken, and stepToken and reduceWith do the stack work. refusePush and illegalGoto record an
// error and then call fail, whose finished flag stops those loops and makes later tokens be
// ignored.
_eModuleRecord parseStackRecord;

_eHndl<_eAny> newActionNameWrapper(std::int32_t classIndex) {
    // Index 0 is ActionName's place in the type table registered below. Any other index is
    // refused; 2, for example, raises an error whose text names class index 2.
    if (classIndex != 0) {
        _eSeq<wchar_t> text = _eLiteral(L"no object of class index ");
        text.appendSeq(_eIntToString(classIndex));
        text.appendSeq(_eLiteral(L" of the parser module can be made"));
        raiseStreamException(3, text);
    }
    return _eHndl<_eAny>(new ActionName::_eWrapper(ActionName::error));
}

}  // namespace

// The record is the runtime's, so that the enumeration can name it before
// this module registers.
_eModuleRecord* parserEngineModuleRecord() {
    static const _eModuleRegistration registration(
        *parserModuleRecord(), _eHeapTable(),
        _eTypeTableOf({_eTypeEntry(L"ActionName"), _eTypeEntry(L"ActionTableEntry"), _eTypeEntry(L"ReduceTableEntry"),
                       _eTypeEntry(L"Parser"), _eTypeEntry(L"ParseControl")}),
        _eInstantiationTable(), &newActionNameWrapper);
    return parserModuleRecord();
}

_eModuleRecord* parseStackModuleRecord() {
    static const _eModuleRegistration registration(
        parseStackRecord, _eHeapTable(), _eTypeTableOf({_eTypeEntry(L"StackEntry"), _eTypeEntry(L"ParseStack")}),
        _eInstantiationTable());
    return &parseStackRecord;
}

_eTypeInfoHndl StackEntry::staticTypeInfo() {
    // The index is the class's place in the type table above, StackEntry 0 and ParseStack 1, so
    // the table's order and these numbers must change together.
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(parseStackModuleRecord(), 0); });
}

_eTypeInfoHndl ParseStack::staticTypeInfo() {
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(parseStackModuleRecord(), 1); });
}

// Every parser starts with this one object in both of its location handles, so it must not be
// changed in place; the steps replace the handle instead.
const _eHndl<Location>& defaultParserLocation() {
    static const _eHndl<Location> shared(new Location());
    return shared;
}

Parser::Parser(const _eHndl<ParseControl>& control, std::int32_t initialState, std::int32_t maxEntries)
    : state(initialState),
      control(control),
      location(defaultParserLocation()),
      tokenLocation(defaultParserLocation()),
      maxEntries(maxEntries) {}

// A negative value means there is no second code to try, so lookupWith returns the entry for the
// token's own code even when that is an error.
std::int32_t Parser::fallbackCode(const Terminal&) const { return -1; }

bool Parser::takeAlike(const Terminal&) { return false; }

// True makes reduceWith set location for every non-empty rule. An override may answer false only
// for actions that do not read it.
bool Parser::actionReadsLocation(std::int32_t) const { return true; }

// With false, reduceWith calls semanticAction; true skips that call, which suits only actions that
// leave the first value as it is.
bool Parser::actionKeepsFirst(std::int32_t) const { return false; }

bool Parser::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (other == nullptr || other->typeId() != typeId()) return false;
    throw _xCannotHappen(L"Parser", 417, L"Absurd method called");
}

void Parser::addError(XMLErrorType::_eEnum kind, const _eHndl<Location>& at, _eSeq<_eSeq<wchar_t>> arguments) {
    errors.insert(_eHndl<XMLError>(new XMLError(at, kind, arguments)));
}

// Records no error itself, so a caller that has a reason to report adds it first; errors already
// gathered stay.
void Parser::fail() {
    finished = true;
    result = nullptr;
    tokenSetStack = _eSeq<_eSet<int>>();
    stack.trim();
}

bool Parser::refusePush() {
    addError(XMLErrorType::nestingTooDeep, tokenLocation, _eSeq<_eSeq<wchar_t>>::single(_eIntToString(maxEntries)));
    fail();
    return false;
}

void Parser::parseToken(const _eHndl<Terminal>& token) { stepToken(*this, token); }

void Parser::reduce(const Terminal& lookahead, ActionName::_eEnum a, std::int32_t rule) {
    reduceWith(*this, lookahead, a, rule);
}

void Parser::illegalGoto(ActionName::_eEnum a) {
    // Consistent tables never get here; the stack cannot be brought back in
    // line, so the parse ends.
    const _eMap<ActionName::_eEnum, _eSeq<wchar_t>> names = actionDisplayNames();
    const _eSeq<wchar_t> shown = names.containsKey(a) ? names.at(a) : _eIntToString(static_cast<int>(a));
    addError(XMLErrorType::illegalNonterminalAction, location,
             _eSeq<_eSeq<wchar_t>>::append2(_eSeq<_eSeq<wchar_t>>(), shown, _eIntToString(state)));
    fail();
}

}  // namespace qzrt
