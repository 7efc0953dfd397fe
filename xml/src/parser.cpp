// The table-driven LR parser and its stack.
#include "xml/Parser.hpp"

#include "cpp/EnumBase.hpp"
#include "cpp/Except.hpp"
#include "cpp/Module.hpp"
#include "cpp/StreamException.hpp"
#include "cpp/ToText.hpp"

namespace qzrt {

namespace {

_eModuleRecord parseStackRecord;

_eHndl<_eAny> newActionNameWrapper(std::int32_t classIndex) {
    if (classIndex != 0) {
        _eSeq<wchar_t> text = _eLiteral(L"no object of class index ");
        text.appendSeq(_eIntToString(classIndex));
        text.appendSeq(_eLiteral(L" of the parser module can be made"));
        raiseStreamException(3, text);
    }
    return _eHndl<_eAny>(new ActionName::_eWrapper(ActionName::error));
}

bool isReduction(ActionName::_eEnum a) { return a == ActionName::reduce || a == ActionName::sh_red; }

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
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(parseStackModuleRecord(), 0); });
}

_eTypeInfoHndl ParseStack::staticTypeInfo() {
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(parseStackModuleRecord(), 1); });
}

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

std::int32_t Parser::fallbackCode(const Terminal&) const { return -1; }

bool Parser::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (other == nullptr || other->typeId() != typeId()) return false;
    throw _xCannotHappen(L"Parser", 417, L"Absurd method called");
}

void Parser::addError(XMLErrorType::_eEnum kind, const _eHndl<Location>& at, _eSeq<_eSeq<wchar_t>> arguments) {
    errors.insert(_eHndl<XMLError>(new XMLError(at, kind, arguments)));
}

void Parser::fail() {
    finished = true;
    result = nullptr;
    tokenSetStack = _eSeq<_eSet<int>>();
    stack.trim();
}

bool Parser::pushChecked(std::int32_t entryState, const _eHndl<StackValue>& value) {
    if (maxEntries != unlimitedDepth && stack.depth() >= maxEntries) {
        addError(XMLErrorType::nestingTooDeep, tokenLocation, _eSeq<_eSeq<wchar_t>>::single(_eIntToString(maxEntries)));
        fail();
        return false;
    }
    stack.push(StackEntry(entryState, value));
    return true;
}

ActionTableEntry Parser::lookup(std::int32_t& code, std::int32_t ownCode, std::int32_t fallback) const {
    const ActionTableEntry e = action(code);
    if (e.action != ActionName::error || fallback < 0) return e;
    const std::int32_t other = code == ownCode ? fallback : ownCode;
    const ActionTableEntry f = action(other);
    if (f.action == ActionName::error) return e;
    code = other;
    return f;
}

void Parser::parseToken(const _eHndl<Terminal>& token) {
    _eLockGuard guard(this);
    if (finished || !token) return;
    const std::int32_t ownCode = token->code;

    // While skipping to a token set, nothing but the end of input is parsed.
    if (tokenSetStack.size() > 0 && ownCode != EndOfInput) {
        const _eSet<int> innermost = tokenSetStack.last();
        const auto found = innermost.find(ownCode);
        if (found.first != found.second) tokenSetStack.removeLast();
        return;
    }

    tokenLocation = token->location;
    _eHndl<Terminal> t = token;
    std::int32_t code = ownCode;
    const std::int32_t fallback = fallbackCode(*token);
    bool isErrorToken = false;

    while (!finished) {
        ActionTableEntry e = isErrorToken ? action(ErrorToken) : lookup(code, ownCode, fallback);
        if (e.action == ActionName::error) {
            if (recovering) {
                // Dropped silently; the end of input ends the parse.
                if (code == EndOfInput && !isErrorToken) fail();
                break;
            }
            addError(XMLErrorType::unexpectedToken, t->location, _eSeq<_eSeq<wchar_t>>::single(t->text()));
            e = action(ErrorToken);
            while (e.action == ActionName::error && !stack.isEmpty()) {
                stack.pop(1);
                state = stack.peek(0).state;
                e = action(ErrorToken);
            }
            stack.trim();
            t = _eHndl<Terminal>(new SimpleTerminal(tokenLocation, ErrorToken));
            isErrorToken = true;
            recovering = true;
        }
        switch (e.action) {
            case ActionName::shift:
                if (!pushChecked(state, t)) break;
                state = e.value;
                if (isErrorToken) continue;
                recovering = false;
                ++tokenCount;
                break;
            case ActionName::reduce:
                reduce(*t, ActionName::reduce, e.value);
                continue;
            case ActionName::sh_red:
                if (!pushChecked(state, t)) break;
                if (!isErrorToken) {
                    recovering = false;
                    ++tokenCount;
                }
                reduce(*t, ActionName::sh_red, e.value);
                if (isErrorToken) continue;
                break;
            case ActionName::skip:
                recovering = false;
                ++tokenCount;
                break;
            case ActionName::error:
                // No state on the stack acts on the error token.
                fail();
                break;
            default:
                throw _xNoChoice(L"Parser", 384);
        }
        break;
    }

    if (recovering && !finished) {
        const TokenSetTable sets = tokenSets();
        if (sets.containsKey(ownCode)) tokenSetStack.append(sets.at(ownCode));
    }
}

void Parser::reduce(const Terminal& lookahead, ActionName::_eEnum a, std::int32_t rule) {
    while (isReduction(a) && !finished) {
        const ReduceTableEntry r = reduceEntry(rule);
        if (r.rhsLength > 0) {
            stack.pop(r.rhsLength);
            const StackEntry& first = stack.peek(0);
            state = first.state;
            location = first.value->location;
        } else {
            location = lookahead.location;
            if (!pushChecked(state, _eHndl<StackValue>(new StackValue(location)))) return;
            stack.pop(1);
        }
        semanticAction(r.actionNumber);
        const ActionTableEntry g = gotoAction(r.lhs);
        a = g.action;
        switch (a) {
            case ActionName::halt:
                finished = true;
                result = stack.peek(0).value;
                stack.trim();
                break;
            case ActionName::shift:
                stack.repush();
                state = g.value;
                break;
            case ActionName::sh_red:
                stack.repush();
                rule = g.value;
                break;
            case ActionName::skip:
                stack.trim();
                break;
            default: {
                // Consistent tables never get here; the stack cannot be
                // brought back in line, so the parse ends.
                const _eMap<ActionName::_eEnum, _eSeq<wchar_t>> names = actionDisplayNames();
                const _eSeq<wchar_t> shown =
                    names.containsKey(a) ? names.at(a) : _eIntToString(static_cast<int>(a));
                addError(XMLErrorType::illegalNonterminalAction, location,
                         _eSeq<_eSeq<wchar_t>>::append2(_eSeq<_eSeq<wchar_t>>(), shown, _eIntToString(state)));
                fail();
                return;
            }
        }
    }
}

}  // namespace qzrt
