// A reference run of a state machine: the plain backtracking search, step by
// step on the engine's run records (the stack of machine states, their
// successors and the zero-width check), with no memory of failed pairs and a
// budget of steps.  The engine's own run must agree with it wherever it ends
// within the budget.
#pragma once

#include <string>
#include <vector>

#include "regex/Regex.hpp"

namespace qztest {

enum class WalkOutcome { NoMatch, Match, OverBudget };

inline WalkOutcome referenceRun(const qzrt::_eHndl<qzrt::StateMachine>& machine, const qzrt::_eSeq<wchar_t>& text,
                                int start, long budget, std::vector<std::wstring>& captures) {
    using namespace qzrt;
    const _eHndl<ExecutingMachine> run(new ExecutingMachine(machine, text, start));
    const int n = machine->states.size();
    int s = 0;
    int p = start;
    long steps = 0;
    while (s != n) {
        if (++steps > budget) return WalkOutcome::OverBudget;
        const _eHndl<State> state = machine->states.at(s);
        const _eHndl<MachineState> top = run->stack.last();
        int taken = -1;
        for (int j = top->nextTransition; j < state->transitions.size(); ++j) {
            if (run->mayTake(state->transitions.at(j), p)) {
                taken = j;
                break;
            }
        }
        if (taken >= 0) {
            _eHndl<MachineState> marked(static_cast<MachineState*>(top->clone()));
            marked->markTried(taken);
            run->stack.removeLast();
            run->stack.append(marked);
            const MachineTransition t = state->transitions.at(taken);
            const int length = t.first->matchLength();
            s = t.second;
            if (s < n) run->stack.append(MachineState::successor(marked, s, machine->states.at(s)->control, p, length));
            p += length;
        } else {
            if (run->stack.size() < 2) return WalkOutcome::NoMatch;
            run->stack.removeLast();
            const _eHndl<MachineState> back = run->stack.last();
            s = back->state;
            p = back->position;
        }
    }
    captures.clear();
    const _eHndl<MachineState> last = run->stack.last();
    for (int i = 0; i < last->recorders.size(); ++i) {
        const _eHndl<Recorder> r = last->recorders.at(i);
        std::wstring chunk;
        for (int k = 0; k < r->length; ++k) chunk.push_back(text.at(r->start + k));
        captures.push_back(chunk);
    }
    return WalkOutcome::Match;
}

// The captures of a result box of runMachine / matchCaptures.
inline std::vector<std::wstring> boxedCaptures(const qzrt::_eHndl<qzrt::_eAny>& box) {
    using namespace qzrt;
    std::vector<std::wstring> out;
    const auto* c = dynamic_cast<const _eStorableWrapper<_eSeq<_eSeq<wchar_t>>>*>(box.get());
    if (c == nullptr) return out;
    for (int i = 0; i < c->value.size(); ++i) {
        std::wstring chunk;
        const _eSeq<wchar_t> s = c->value.at(i);
        for (int k = 0; k < s.size(); ++k) chunk.push_back(s.at(k));
        out.push_back(chunk);
    }
    return out;
}

}  // namespace qztest
