// The engine's steps for one token, written once for every grammar: the
// grammar's operations are called on `grammar`, which is the parser itself,
// seen as its own class.  Parser::parseToken steps with the grammar's
// virtual operations; a final grammar class that steps through
// stepToken(*this, ...) has its own operations bound, and inlined where they
// are visible.  Included by parser.cpp and the grammars' sources.
#pragma once

#include "cpp/Except.hpp"
#include "cpp/ToText.hpp"
#include "xml/Parser.hpp"

namespace qzrt {

template <class Grammar>
ActionTableEntry Parser::lookupWith(const Grammar& grammar, std::int32_t& code, std::int32_t ownCode,
                                    std::int32_t fallback) const {
    const ActionTableEntry e = grammar.stepAction(code);
    if (e.action != ActionName::error || fallback < 0) return e;
    const std::int32_t other = code == ownCode ? fallback : ownCode;
    const ActionTableEntry f = grammar.stepAction(other);
    if (f.action == ActionName::error) return e;
    code = other;
    return f;
}

template <class Grammar>
void Parser::stepToken(Grammar& grammar, const _eHndl<Terminal>& token) {
    _eLockGuard guard(this);
    if (finished || !token) return;
    const std::int32_t ownCode = token->code;

    // While skipping to a token set, nothing but the end of input is parsed:
    // a token of the innermost set ends that skip, and a key token (below)
    // starts a nested one.
    const bool skipping = tokenSetStack.size() > 0;
    if (skipping && ownCode != EndOfInput) {
        const _eSet<int> innermost = tokenSetStack.last();
        const auto found = innermost.find(ownCode);
        if (found.first != found.second) tokenSetStack.removeLast();
        pushTokenSetOf(grammar, ownCode);
        return;
    }

    if (!recovering && !skipping && grammar.takeAlike(*token)) {
        tokenLocation = token->location;
        ++tokenCount;
        return;
    }

    tokenLocation = token->location;
    _eHndl<Terminal> t = token;
    std::int32_t code = ownCode;
    const std::int32_t fallback = grammar.fallbackCode(*token);
    bool isErrorToken = false;

    while (!finished) {
        ActionTableEntry e = isErrorToken ? grammar.action(ErrorToken) : lookupWith(grammar, code, ownCode, fallback);
        if (e.action == ActionName::error) {
            if (recovering) {
                // Dropped silently; the end of input ends the parse.
                if (code == EndOfInput && !isErrorToken) fail();
                break;
            }
            addError(XMLErrorType::unexpectedToken, t->location, _eSeq<_eSeq<wchar_t>>::single(t->text()));
            e = grammar.action(ErrorToken);
            while (e.action == ActionName::error && !stack.isEmpty()) {
                stack.pop(1);
                state = stack.peek(0).state;
                e = grammar.action(ErrorToken);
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
                reduceWith(grammar, *t, ActionName::reduce, e.value);
                continue;
            case ActionName::sh_red:
                if (!pushChecked(state, t)) break;
                if (!isErrorToken) {
                    recovering = false;
                    ++tokenCount;
                }
                reduceWith(grammar, *t, ActionName::sh_red, e.value);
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

    pushTokenSetOf(grammar, ownCode);
}

template <class Grammar>
void Parser::pushTokenSetOf(const Grammar& grammar, std::int32_t code) {
    if (!recovering || finished) return;
    const TokenSetTable sets = grammar.tokenSets();
    if (sets.containsKey(code)) tokenSetStack.append(sets.at(code));
}

template <class Grammar>
void Parser::reduceWith(Grammar& grammar, const Terminal& lookahead, ActionName::_eEnum a, std::int32_t rule) {
    while ((a == ActionName::reduce || a == ActionName::sh_red) && !finished) {
        const ReduceTableEntry r = grammar.reduceEntry(rule);
        ActionTableEntry g;
        if (r.rhsLength > 0) {
            stack.pop(r.rhsLength);
            const StackEntry& first = stack.peek(0);
            state = first.state;
            g = grammar.stepGoto(r.lhs);
            // The reduction location is set where something reads it: the
            // action, or the error of a goto entry that is no move.
            if (grammar.actionReadsLocation(r.actionNumber) || !isNonterminalMove(g.action))
                location = first.value->location;
        } else {
            location = lookahead.location;
            if (!pushChecked(state, _eHndl<StackValue>(new StackValue(location)))) return;
            stack.pop(1);
            g = grammar.stepGoto(r.lhs);
        }
        if (!grammar.actionKeepsFirst(r.actionNumber)) grammar.semanticAction(r.actionNumber);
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
            default:
                illegalGoto(a);
                return;
        }
    }
}

}  // namespace qzrt
