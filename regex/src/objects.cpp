// The engine's objects: matchers, states, run records, and the module's
// registration with the runtime.
#include <algorithm>

#include "regex/Regex.hpp"

namespace qzrt {

// ---- Matchers ------------------------------------------------------------------

bool MatchType::matchesAt(const _eSeq<wchar_t>& text, int position) const {
    // The text is a tree-based sequence, so every call copies all of it into a flat string before
    // testing one position. The number of characters consumed is computed by matchFlat but dropped
    // here; callers get only yes or no.
    std::wstring flat;
    flat.reserve(static_cast<std::size_t>(text.size()));
    for (_eElementCursor<wchar_t> c(text.rootNode()); !c.done(); c.next()) flat.push_back(c.current());
    int consumed = 0;
    return matchFlat(this, flat.data(), static_cast<int>(flat.size()), position, consumed);
}

// The characters are held twice: literal keeps the sequence form, which the parser concatenates
// when it merges literals, and chars is a flat copy. Both must always spell the same text.
MatchString::MatchString(const _eSeq<wchar_t>& text) : MatchType(Kind::String), literal(text) {
    chars.reserve(static_cast<std::size_t>(text.size()));
    for (_eElementCursor<wchar_t> c(text.rootNode()); !c.done(); c.next()) chars.push_back(c.current());
}

MatchSet::MatchSet(const _eSet<wchar_t>& members, const _eSet<_ePair<wchar_t, wchar_t>>& memberRanges,
                   bool isNegated)
    : MatchType(Kind::Set), chars(members), ranges(memberRanges), negated(isNegated) {
    flatChars.reserve(static_cast<std::size_t>(chars.size()));
    for (int i = 0; i < chars.size(); ++i) flatChars.push_back(static_cast<std::uint32_t>(chars.at(i)));
    // The set's order is the unsigned order of the characters.
    std::sort(flatChars.begin(), flatChars.end());
    flatRanges.reserve(static_cast<std::size_t>(ranges.size()));
    for (int i = 0; i < ranges.size(); ++i) {
        const _ePair<wchar_t, wchar_t> r = ranges.at(i);
        flatRanges.emplace_back(static_cast<std::uint32_t>(r.first), static_cast<std::uint32_t>(r.second));
    }
    // This must come after flatChars and flatRanges are filled, because isMember reads both.
    // Negation is already folded into the table: a set bit means the matcher accepts the
    // character. For example 'A' is 65, which is bit 1 of ascii[1].
    for (std::uint32_t c = 0; c < 128; ++c)
        if (isMember(static_cast<wchar_t>(c)) != negated) ascii[c / 64] |= std::uint64_t{1} << (c % 64);
}

// Answers plain membership and ignores negated, so callers apply the negation themselves. Both
// ends of a range belong to it, and a range whose first character is above its second contains
// nothing.
bool MatchSet::isMember(wchar_t c) const noexcept {
    const auto u = static_cast<std::uint32_t>(c);
    if (std::binary_search(flatChars.begin(), flatChars.end(), u)) return true;
    for (const auto& r : flatRanges)
        if (r.first <= u && u <= r.second) return true;
    return false;
}

namespace {

// The one instance of a data-free matcher, made on first use.
template <class M>
_eHndl<M> sharedMatcher() {
    // The static handle holds a reference of its own, so the shared matcher outlives every element
    // that uses it and then lets go.
    static const _eHndl<M> instance(new M());
    return instance;
}

}  // namespace

_eHndl<MatchAnyChar> MatchAnyChar::shared() { return sharedMatcher<MatchAnyChar>(); }
_eHndl<MatchStart> MatchStart::shared() { return sharedMatcher<MatchStart>(); }
_eHndl<MatchEnd> MatchEnd::shared() { return sharedMatcher<MatchEnd>(); }
_eHndl<MatchEmpty> MatchEmpty::shared() { return sharedMatcher<MatchEmpty>(); }

// ---- Automaton and run records ------------------------------------------------

State::State(const _eFrom<MatchType>& matcher, int target, RecordingControl::_eEnum ctl)
    : transitions(_eSeq<MachineTransition>::single(MachineTransition(matcher, target))), control(ctl) {}

MachineState::MachineState(int atPosition, bool recordFromStart) : position(atPosition) {
    if (recordFromStart) openRecorder(atPosition);
}

void MachineState::openRecorder(int at) {
    // The index is taken before the append, so it is exactly the slot the new recorder lands in.
    // openRecorders works as a stack of such indices, innermost last.
    openRecorders.append(recorders.size());
    recorders.append(_eHndl<Recorder>(new Recorder(at)));
}

void MachineState::closeRecorder(int at) {
    if (openRecorders.size() == 0) return;  // machines from the builders never close what is not open
    const int k = openRecorders.last();
    // The recorder is closed on a clone, so any other machine state holding the same recorder
    // still sees it open when the run falls back to it.
    _eHndl<Recorder> closed(static_cast<Recorder*>(recorders.at(k)->clone()));
    closed->close(at);
    // Removing and inserting at the same k leaves the other recorders in their slots, which keeps
    // the indices in openRecorders valid.
    recorders.removeAt(k);
    recorders.insert(k, closed);
    openRecorders.removeLast();
}

_eHndl<MachineState> MachineState::successor(const _eHndl<MachineState>& top, int target,
                                              RecordingControl::_eEnum ctl, int at, int length) {
    // Works on a clone, so top stays as it was. Recording starts or ends after the consumed
    // characters: with at 3 and length 2, both the new position and the recorder's boundary are 5.
    _eHndl<MachineState> next(static_cast<MachineState*>(top->clone()));
    next->state = target;
    next->nextTransition = 0;
    next->position = at + length;
    if (ctl == RecordingControl::beginRecording)
        next->openRecorder(at + length);
    else if (ctl == RecordingControl::endRecording)
        next->closeRecorder(at + length);
    return next;
}

ExecutingMachine::ExecutingMachine(const _eHndl<StateMachine>& m, const _eSeq<wchar_t>& t, int start)
    : machine(m), text(t), startIndex(start) {
    // The first state is entered without a transition, so successor never gets to apply its
    // control. Its recorder is opened here instead; the size test covers a machine without states.
    const bool recordFromStart =
        machine->states.size() > 0 && machine->states.at(0)->control == RecordingControl::beginRecording;
    stack.append(_eHndl<MachineState>(new MachineState(start, recordFromStart)));
}

bool ExecutingMachine::equal(const ExecutingMachine& other) const {
    if (this == &other) return true;
    const bool sameMachine = machine.get() == other.machine.get() ||
                             (machine && other.machine && machine->equal(*other.machine));
    return sameMachine && stack == other.stack && text == other.text && startIndex == other.startIndex;
}

// Keeps zero-length transitions from looping. A matcher that consumes characters always moves on,
// but an empty one may only enter a state that is not yet on the stack at this position.
bool ExecutingMachine::mayTake(const MachineTransition& transition, int at) const {
    if (!transition.first->matchesAt(text, at)) return false;
    if (transition.first->matchLength() != 0) return true;
    for (int i = stack.size() - 1; i >= 0; --i) {
        const _eHndl<MachineState> entry = stack.at(i);
        // Only the topmost entries that share this position matter; the first entry at another
        // position ends the scan.
        if (entry->position != at) return true;
        if (entry->state == transition.second) return false;
    }
    return true;
}

// ---- Registration ----------------------------------------------------------------

_eHndl<_eAny> newRecordingControl(std::int32_t) {
    return _eHndl<_eAny>(new RecordingControl::_eWrapper(RecordingControl::beginRecording));
}

void regexModuleInit() {
    // A function-local static, so repeated calls register the module once.
    static const _eModuleRegistration registration(
        *regexModuleRecord(), _eHeapTable(),
        _eTypeTableOf({_eTypeEntry(L"MatchType"), _eTypeEntry(L"MatchString"), _eTypeEntry(L"MatchSet"),
                       _eTypeEntry(L"MatchAnyChar"), _eTypeEntry(L"MatchStart"), _eTypeEntry(L"MatchEnd"),
                       _eTypeEntry(L"MatchEmpty"), _eTypeEntry(L"RecordingControl"), _eTypeEntry(L"State"),
                       _eTypeEntry(L"StateMachine"), _eTypeEntry(L"Recorder"), _eTypeEntry(L"MachineState"),
                       _eTypeEntry(L"ExecutingMachine"), _eTypeEntry(L"RegExElement"),
                       _eTypeEntry(L"PlainElement"), _eTypeEntry(L"GroupedElement"),
                       _eTypeEntry(L"ChoiceElement"), _eTypeEntry(L"RepeatedElement"),
                       _eTypeEntry(L"PossiblyEscapedChar"), _eTypeEntry(L"RegularExpressionParser"),
                       _eTypeEntry(L"RegularExpression")}),
        _eInstantiationTable(), &newRecordingControl);
}

}  // namespace qzrt
