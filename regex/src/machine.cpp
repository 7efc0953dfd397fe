// State machines built from the element tree.
//
// State 0 starts; a transition whose target equals the number of states
// accepts.  The order of each state's transitions is the order of trial, so
// the layouts below fix the dialect's preferences: a repetition tries its body
// again before leaving, an optional element tries its body before skipping
// it, and alternatives are tried left to right.  Builders never change their
// arguments: they share the states that need no change and make relocated
// copies of the others.
#include "regex/Regex.hpp"

namespace qzrt {

using regex::ChoiceElement;
using regex::GroupedElement;
using regex::PlainElement;
using regex::RepeatedElement;

namespace {

_eFrom<MatchType> emptyMatcher() { return _eFrom<MatchType>(MatchEmpty::shared()); }

_eHndl<StateMachine> machineOf(const _eSeq<_eHndl<State>>& states) {
    return _eHndl<StateMachine>(new StateMachine(states));
}

}  // namespace

// The new state carries no capture control, so entering it records nothing.
_eHndl<State> makeState(const _eFrom<MatchType>& matcher, int target) {
    return _eHndl<State>(new State(matcher, target, RecordingControl::nop));
}

// The added transition becomes the first one tried, and so is preferred over those the state
// already had. The capture control is carried over, and the given state stays as it was for
// machines that share it.
_eHndl<State> prependTransition(const _eHndl<State>& state, const _eFrom<MatchType>& matcher, int target) {
    return _eHndl<State>(
        new State(_eSeq<MachineTransition>::prepend1(state->transitions, MachineTransition(matcher, target)),
                  state->control));
}

_eHndl<State> prependEmptyTransition(const _eHndl<State>& state, int target) {
    return prependTransition(state, emptyMatcher(), target);
}

_eHndl<State> appendTransition(const _eHndl<State>& state, const _eFrom<MatchType>& matcher, int target) {
    return _eHndl<State>(
        new State(_eSeq<MachineTransition>::append1(state->transitions, MachineTransition(matcher, target)),
                  state->control));
}

_eHndl<State> appendEmptyTransition(const _eHndl<State>& state, int target) {
    return appendTransition(state, emptyMatcher(), target);
}

// Targets are compared in the old numbering, before the offset is added, while `newTarget` is
// taken as it stands and so must already be in the new numbering. With offset 3, old target 2 and
// new target 9, transitions to 0 and 2 become transitions to 3 and 9.
_eHndl<State> relocateState(const _eHndl<State>& state, int offset, int oldTarget, int newTarget) {
    _eSeq<MachineTransition> moved;
    const _eSeq<MachineTransition>& ways = state->transitions;
    for (int i = 0; i < ways.size(); ++i) {
        const MachineTransition t = ways.at(i);
        moved.append(MachineTransition(t.first, t.second == oldTarget ? newTarget : t.second + offset));
    }
    return _eHndl<State>(new State(moved, state->control));
}

// The -1 matches no target, since targets count from 0, so every one moves by the offset. The
// accepting target moves too, which is right only when these states end up last in the new
// machine: two states shifted by 1 accept at 3, the size of the three-state result.
_eSeq<_eHndl<State>> shiftStates(const _eHndl<StateMachine>& machine, int offset) {
    _eSeq<_eHndl<State>> out;
    const _eSeq<_eHndl<State>>& states = machine->states;
    for (int i = 0; i < states.size(); ++i) out.append(relocateState(states.at(i), offset, -1, -1));
    return out;
}

// For a machine that other states will follow. A plain shift would turn its accepting target into
// the index of the next machine's first state, so its accepting transitions go to `exit` instead,
// given in the final numbering.
_eSeq<_eHndl<State>> redirectStates(const _eHndl<StateMachine>& machine, int offset, int exit) {
    _eSeq<_eHndl<State>> out;
    const _eSeq<_eHndl<State>>& states = machine->states;
    const int n = states.size();
    for (int i = 0; i < n; ++i) out.append(relocateState(states.at(i), offset, n, exit));
    return out;
}

// The first machine's states are shared unchanged: its accepting target equals its size, which is
// now the index of the second's start. With sizes 2 and 3, target 2 leads into the second machine,
// whose accepting target 3 becomes 5.
_eHndl<StateMachine> concatMachines(const _eHndl<StateMachine>& first, const _eHndl<StateMachine>& second) {
    return machineOf(first->states.concat(shiftStates(second, first->states.size())));
}

_eHndl<StateMachine> addEntryState(const _eHndl<StateMachine>& machine, RecordingControl::_eEnum control) {
    _eSeq<_eHndl<State>> states = shiftStates(machine, 1);
    states.insert(0, _eHndl<State>(new State(emptyMatcher(), 1, control)));
    return machineOf(states);
}

// No state needs relocating, because the old accepting target n is now the index of the added
// state, which accepts through n + 1.
_eHndl<StateMachine> addExitState(const _eHndl<StateMachine>& machine, RecordingControl::_eEnum control) {
    const int n = machine->states.size();
    return machineOf(
        _eSeq<_eHndl<State>>::append1(machine->states, _eHndl<State>(new State(emptyMatcher(), n + 1, control))));
}

_eHndl<StateMachine> repeatMachine(const _eHndl<StateMachine>& machine) {
    const int n = machine->states.size();
    const _eHndl<StateMachine> withExit = addExitState(machine, RecordingControl::nop);
    _eSeq<_eHndl<State>> states = withExit->states.take(n);
    // The exit state already leads to acceptance, so the jump back to state 0 has to go in front
    // of it to be tried first. A one-state body gives state 0 to 1, then state 1 to 0 or 2. The
    // body is passed at least once.
    states.append(prependEmptyTransition(withExit->states.at(n), 0));
    return machineOf(states);
}

_eHndl<StateMachine> optionalMachine(const _eHndl<StateMachine>& machine) {
    const int n = machine->states.size();
    _eSeq<MachineTransition> ways;
    ways.append(MachineTransition(emptyMatcher(), 1));
    // With the entry state added there are n + 1 states, so this target accepts and skips the
    // body.
    ways.append(MachineTransition(emptyMatcher(), n + 1));
    _eSeq<_eHndl<State>> states = shiftStates(machine, 1);
    states.insert(0, _eHndl<State>(new State(ways, RecordingControl::nop)));
    return machineOf(states);
}

_eHndl<StateMachine> choiceMachine(const _eSeq<_eHndl<StateMachine>>& machines) {
    const int k = machines.size();
    std::vector<int> offsets(static_cast<std::size_t>(k) + 1);
    // Index 0 is kept for the entry state, so the first alternative starts at 1. Sizes 2 and 3
    // give offsets 1, 3 and 6, the last being both the total number of states and the shared
    // accepting target.
    offsets[0] = 1;
    for (int i = 0; i < k; ++i)
        offsets[static_cast<std::size_t>(i) + 1] = offsets[static_cast<std::size_t>(i)] + machines.at(i)->states.size();
    const int accept = offsets[static_cast<std::size_t>(k)];
    _eSeq<_eHndl<State>> states;
    _eSeq<MachineTransition> entry;
    for (int i = 0; i < k; ++i) {
        states.appendSeq(redirectStates(machines.at(i), offsets[static_cast<std::size_t>(i)], accept));
        entry.append(MachineTransition(emptyMatcher(), offsets[static_cast<std::size_t>(i)]));
    }
    states.insert(0, _eHndl<State>(new State(entry, RecordingControl::nop)));
    return machineOf(states);
}

// ---- The elements' machines and least capture counts -------------------------------

_eHndl<StateMachine> PlainElement::buildMachine() const {
    // Target 1 equals the number of states, so a match accepts at once.
    return machineOf(_eSeq<_eHndl<State>>::single(makeState(match, 1)));
}

_eHndl<StateMachine> RepeatedElement::buildMachine() const {
    const _eHndl<StateMachine> body = element->buildMachine();
    if (optional) return optionalMachine(body);
    if (oneOrMore) return repeatMachine(body);
    // Zero or more is one or more made optional. A one-state body becomes state 0 to 1 or 3, state
    // 1 to 2 by its matcher, and state 2 to 1 or 3, where 3 accepts.
    return optionalMachine(repeatMachine(body));
}

_eHndl<StateMachine> ChoiceElement::buildMachine() const {
    _eSeq<_eHndl<StateMachine>> machines;
    for (int i = 0; i < alternatives.size(); ++i) machines.append(alternatives.at(i)->buildMachine());
    return choiceMachine(machines);
}

_eHndl<StateMachine> GroupedElement::buildMachine() const {
    // Read without a check, so a group must have at least one element.
    _eHndl<StateMachine> m = elements.at(0)->buildMachine();
    if (elements.size() > 1) {
        // Joined in one pass: each further machine's states shifted by the
        // states placed before it (the same result as joining pairwise).
        _eSeq<_eHndl<State>> states = m->states;
        for (int i = 1; i < elements.size(); ++i) {
            const _eHndl<StateMachine> next = elements.at(i)->buildMachine();
            states.appendSeq(shiftStates(next, states.size()));
        }
        m = machineOf(states);
    }
    if (!capturing) return m;
    // The opening state goes in front and the closing one at the end, so every accepted path
    // through the group enters both, and nested groups close before the group around them.
    return addExitState(addEntryState(m, RecordingControl::beginRecording), RecordingControl::endRecording);
}

int GroupedElement::minCaptureCount() const {
    int sum = capturing ? 1 : 0;
    for (int i = 0; i < elements.size(); ++i) sum += elements.at(i)->minCaptureCount();
    return sum;
}

// A path goes through just one alternative, so only the smallest count is certain: alternatives
// with 2 and 0 captures give 0. The first is read without a check, so there must be at least one.
int ChoiceElement::minCaptureCount() const {
    int least = alternatives.at(0)->minCaptureCount();
    for (int i = 1; i < alternatives.size(); ++i) {
        const int c = alternatives.at(i)->minCaptureCount();
        if (c < least) least = c;
    }
    return least;
}

}  // namespace qzrt
