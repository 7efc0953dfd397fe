// The regular-expression engine: patterns of the system's own small dialect
// are tokenised, parsed into an element tree, built into a state machine and
// run over texts by a backtracking matcher that returns the captured groups of
// the first accepted path.
//
// Everything here is a runtime value object (counted, shared, copied on write).
// Objects are immutable once built, except the run records (Recorder,
// MachineState, ExecutingMachine), which the matcher changes in place after
// making them unique.
//
// The dialect:
//   \x      the character x as a literal, whatever it is (also in sets)
//   ^ $     start and end of the text; only first / last in the whole pattern
//   .       any one character
//   [...]   a set, [^...] a negated set; a-b a range; "]" must be escaped
//   (...)   a group that does not capture; {...} a capturing group
//   |       alternatives, tried left to right
//   * + ?   after an atom: zero or more, one or more, zero or one
// Matching takes the first path in the order of trial, not the longest.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cpp/Any.hpp"
#include "cpp/EnumDecls.hpp"
#include "cpp/From.hpp"
#include "cpp/Module.hpp"
#include "cpp/Set.hpp"
#include "cpp/Tuple.hpp"
#include "cpp/TypeInfo.hpp"
#include "cpp/Wrappers"

namespace qzrt {

class StateMachine;

// Equality of two objects of class C: the same object, else a non-null other
// of exactly the same class whose fields are equal by C::equal.
template <class C>
bool _eRegexEquals(const C* self, const _eAnyBase* other) {
    if (other == self) return true;
    if (other == nullptr) return false;
    if (other->typeId() != self->typeId()) return false;
    return self->equal(*static_cast<const C*>(other));
}

#define QZ_REGEX_VALUE_CLASS(C)                                                              \
    QZRT_ALLOCATED_CLASS(C)                                                                  \
    const std::type_info& typeId() const override { return typeid(C); }                      \
    bool equals(const _eAnyBase* other) const override { return _eRegexEquals(this, other); }

// ---- Matchers ------------------------------------------------------------------

// The single step a transition tests.  Besides the two virtual operations,
// each matcher carries its kind, so that the run tests a flat text without a
// virtual call (matchFlat below); the virtual operations use the same code.
class MatchType : public _eAny {
public:
    enum class Kind : std::uint8_t { String, Set, AnyChar, Start, End, Empty };

    QZRT_CLASS_TYPE_INFO(regexModuleRecord(), 0)
    QZRT_ROOT_DESCRIPTOR(MatchType)
    const std::type_info& typeId() const override { return typeid(MatchType); }
    bool equals(const _eAnyBase* other) const override { return _eRegexEquals(this, other); }
    bool equal(const MatchType&) const { return true; }

    // Whether the matcher accepts the text at the position (0..length).
    virtual bool matchesAt(const _eSeq<wchar_t>& text, int position) const;
    // The number of characters consumed when it accepts.
    virtual int matchLength() const = 0;

    Kind kind() const noexcept { return matcherKind; }

protected:
    explicit MatchType(Kind k) noexcept : matcherKind(k) {}
    MatchType(const MatchType& other) = default;

private:
    Kind matcherKind;
};

class MatchString final : public MatchType {
public:
    QZ_REGEX_VALUE_CLASS(MatchString)
    QZRT_CLASS_TYPE_INFO(regexModuleRecord(), 1)
    QZRT_CHILD_DESCRIPTOR(MatchString, MatchType)
    explicit MatchString(const _eSeq<wchar_t>& text);
    MatchString(const MatchString& other) = default;
    _eAnyBase* clone() const override { return new MatchString(*this); }
    bool equal(const MatchString& other) const { return this == &other || literal == other.literal; }
    int matchLength() const override { return literal.size(); }

    // The literal stands in the text (length characters) at the position.
    bool matchesFlat(const wchar_t* text, int length, int position) const noexcept {
        return literalAt(chars.data(), static_cast<int>(chars.size()), text, length, position);
    }
    // The n characters of `lit` stand in the text at the position.
    static bool literalAt(const wchar_t* lit, int n, const wchar_t* text, int length, int position) noexcept {
        if (position < 0 || position > length || n > length - position) return false;
        for (int i = 0; i < n; ++i)
            if (lit[i] != text[position + i]) return false;
        return true;
    }
    const wchar_t* literalChars() const noexcept { return chars.data(); }

    _eSeq<wchar_t> literal;

private:
    std::wstring chars;  // the literal's characters, for comparing in place
};

class MatchSet final : public MatchType {
public:
    QZ_REGEX_VALUE_CLASS(MatchSet)
    QZRT_CLASS_TYPE_INFO(regexModuleRecord(), 2)
    QZRT_CHILD_DESCRIPTOR(MatchSet, MatchType)
    MatchSet(const _eSet<wchar_t>& members, const _eSet<_ePair<wchar_t, wchar_t>>& memberRanges, bool isNegated);
    MatchSet(const MatchSet& other) = default;
    _eAnyBase* clone() const override { return new MatchSet(*this); }
    bool equal(const MatchSet& other) const {
        return this == &other || (chars == other.chars && ranges == other.ranges && negated == other.negated);
    }
    int matchLength() const override { return 1; }

    // A character stands at the position and its membership differs from negated.
    bool matchesFlat(const wchar_t* text, int length, int position) const noexcept {
        if (position < 0 || position >= length) return false;
        const auto c = static_cast<std::uint32_t>(text[position]);
        if (c < 128) return ((ascii[c / 64] >> (c % 64)) & 1u) != 0;
        return isMember(text[position]) != negated;
    }
    bool isMember(wchar_t c) const noexcept;

    _eSet<wchar_t> chars;
    _eSet<_ePair<wchar_t, wchar_t>> ranges;
    bool negated;

private:
    // chars and ranges as plain arrays (chars sorted, ranges in stored order).
    std::vector<std::uint32_t> flatChars;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> flatRanges;
    std::uint64_t ascii[2] = {0, 0};  // whether each character below 128 is accepted (negation applied)
};

// The data-free matchers exist once each; `shared` gives a counted reference
// to the one instance (made on first use, released at exit).
class MatchAnyChar final : public MatchType {
public:
    QZ_REGEX_VALUE_CLASS(MatchAnyChar)
    QZRT_CLASS_TYPE_INFO(regexModuleRecord(), 3)
    QZRT_CHILD_DESCRIPTOR(MatchAnyChar, MatchType)
    MatchAnyChar() noexcept : MatchType(Kind::AnyChar) {}
    _eAnyBase* clone() const override { return new MatchAnyChar(); }
    bool equal(const MatchAnyChar&) const { return true; }
    int matchLength() const override { return 1; }
    static _eHndl<MatchAnyChar> shared();
};

class MatchStart final : public MatchType {
public:
    QZ_REGEX_VALUE_CLASS(MatchStart)
    QZRT_CLASS_TYPE_INFO(regexModuleRecord(), 4)
    QZRT_CHILD_DESCRIPTOR(MatchStart, MatchType)
    MatchStart() noexcept : MatchType(Kind::Start) {}
    _eAnyBase* clone() const override { return new MatchStart(); }
    bool equal(const MatchStart&) const { return true; }
    int matchLength() const override { return 0; }
    static _eHndl<MatchStart> shared();
};

class MatchEnd final : public MatchType {
public:
    QZ_REGEX_VALUE_CLASS(MatchEnd)
    QZRT_CLASS_TYPE_INFO(regexModuleRecord(), 5)
    QZRT_CHILD_DESCRIPTOR(MatchEnd, MatchType)
    MatchEnd() noexcept : MatchType(Kind::End) {}
    _eAnyBase* clone() const override { return new MatchEnd(); }
    bool equal(const MatchEnd&) const { return true; }
    int matchLength() const override { return 0; }
    static _eHndl<MatchEnd> shared();
};

class MatchEmpty final : public MatchType {
public:
    QZ_REGEX_VALUE_CLASS(MatchEmpty)
    QZRT_CLASS_TYPE_INFO(regexModuleRecord(), 6)
    QZRT_CHILD_DESCRIPTOR(MatchEmpty, MatchType)
    MatchEmpty() noexcept : MatchType(Kind::Empty) {}
    _eAnyBase* clone() const override { return new MatchEmpty(); }
    bool equal(const MatchEmpty&) const { return true; }
    int matchLength() const override { return 0; }
    static _eHndl<MatchEmpty> shared();
};

// Whether `m` accepts the flat text (length characters) at the position;
// `consumed` receives the characters it takes.
inline bool matchFlat(const MatchType* m, const wchar_t* text, int length, int position, int& consumed) noexcept {
    switch (m->kind()) {
        case MatchType::Kind::String: {
            const auto* s = static_cast<const MatchString*>(m);
            consumed = s->literal.size();
            return s->matchesFlat(text, length, position);
        }
        case MatchType::Kind::Set:
            consumed = 1;
            return static_cast<const MatchSet*>(m)->matchesFlat(text, length, position);
        case MatchType::Kind::AnyChar:
            consumed = 1;
            return position < length;
        case MatchType::Kind::Start:
            consumed = 0;
            return position == 0;
        case MatchType::Kind::End:
            consumed = 0;
            return position == length;
        case MatchType::Kind::Empty:
            consumed = 0;
            return true;
    }
    consumed = 0;
    return false;
}

using MachineTransition = _ePair<_eFrom<MatchType>, int>;

// ---- Automaton ------------------------------------------------------------------

class State final : public _eAny {
public:
    QZ_REGEX_VALUE_CLASS(State)
    QZRT_CLASS_TYPE_INFO(regexModuleRecord(), 8)
    QZRT_ROOT_DESCRIPTOR(State)
    explicit State(const _eSeq<MachineTransition>& ways, RecordingControl::_eEnum ctl = RecordingControl::nop)
        : transitions(ways), control(ctl) {}
    explicit State(RecordingControl::_eEnum ctl) : control(ctl) {}
    State(const _eFrom<MatchType>& matcher, int target, RecordingControl::_eEnum ctl);
    State(const State& other) = default;
    _eAnyBase* clone() const override { return new State(*this); }
    bool equal(const State& other) const {
        return this == &other || (transitions == other.transitions && control == other.control);
    }

    _eSeq<MachineTransition> transitions;
    RecordingControl::_eEnum control = RecordingControl::nop;
};

class StateMachine final : public _eAny {
public:
    QZ_REGEX_VALUE_CLASS(StateMachine)
    QZRT_CLASS_TYPE_INFO(regexModuleRecord(), 9)
    QZRT_ROOT_DESCRIPTOR(StateMachine)
    explicit StateMachine(const _eSeq<_eHndl<State>>& s) : states(s) {}
    StateMachine(const StateMachine& other) = default;
    _eAnyBase* clone() const override { return new StateMachine(*this); }
    bool equal(const StateMachine& other) const { return this == &other || states == other.states; }

    _eSeq<_eHndl<State>> states;
};

class Recorder final : public _eAny {
public:
    QZ_REGEX_VALUE_CLASS(Recorder)
    QZRT_CLASS_TYPE_INFO(regexModuleRecord(), 10)
    QZRT_ROOT_DESCRIPTOR(Recorder)
    explicit Recorder(int startPosition) noexcept : start(startPosition) {}
    Recorder(const Recorder& other) = default;
    _eAnyBase* clone() const override { return new Recorder(*this); }
    bool equal(const Recorder& other) const {
        return this == &other || (start == other.start && length == other.length && recording == other.recording);
    }
    // Ends the capture at the text position.
    void close(int position) noexcept {
        length = position - start;
        recording = false;
    }

    std::int32_t start;
    std::int32_t length = 0;
    bool recording = true;
};

class MachineState final : public _eAny {
public:
    QZ_REGEX_VALUE_CLASS(MachineState)
    QZRT_CLASS_TYPE_INFO(regexModuleRecord(), 11)
    QZRT_ROOT_DESCRIPTOR(MachineState)
    // An entry for state 0 at the position; opens a capture there when
    // recordFromStart is set.
    MachineState(int atPosition, bool recordFromStart);
    MachineState(const MachineState& other) = default;
    _eAnyBase* clone() const override { return new MachineState(*this); }
    // openRecorders is not compared: it follows from the recorders.
    bool equal(const MachineState& other) const {
        return this == &other || (state == other.state && nextTransition == other.nextTransition &&
                                  position == other.position && recorders == other.recorders);
    }

    // The transitions up to `index` have been tried.
    void markTried(int index) noexcept { nextTransition = index + 1; }
    // Begins a capture at the text position.
    void openRecorder(int at);
    // Ends the innermost open capture at the text position.
    void closeRecorder(int at);
    // The entry for entering state `target` from `top` by a transition of
    // `length` characters taken at `at`; `ctl` is the target's control.
    static _eHndl<MachineState> successor(const _eHndl<MachineState>& top, int target,
                                          RecordingControl::_eEnum ctl, int at, int length);

    std::int32_t state = 0;
    std::int32_t nextTransition = 0;
    std::int32_t position;
    _eSeq<_eHndl<Recorder>> recorders;
    _eSeq<int> openRecorders;
};

class ExecutingMachine final : public _eAny {
public:
    QZ_REGEX_VALUE_CLASS(ExecutingMachine)
    QZRT_CLASS_TYPE_INFO(regexModuleRecord(), 12)
    QZRT_ROOT_DESCRIPTOR(ExecutingMachine)
    // One attempt of the machine over the text from startIndex (0..length).
    ExecutingMachine(const _eHndl<StateMachine>& m, const _eSeq<wchar_t>& t, int start);
    ExecutingMachine(const ExecutingMachine& other) = default;
    _eAnyBase* clone() const override { return new ExecutingMachine(*this); }
    bool equal(const ExecutingMachine& other) const;

    // Whether the run may take the transition at the position: it matches,
    // and a zero-width one does not re-enter a state that the current path
    // (the top entries at the same position) already holds.
    bool mayTake(const MachineTransition& transition, int at) const;
    // Runs the attempt: `result` becomes none, or a new box of the captures
    // of the first accepted path.
    void runBacktracking(_eHndl<_eAny>& result);

    _eHndl<StateMachine> machine;
    _eSeq<_eHndl<MachineState>> stack;
    _eSeq<wchar_t> text;
    std::int32_t startIndex;
};

// ---- Element tree -------------------------------------------------------------------

// The element classes have a namespace of their own: other layers linked into
// the same program have classes of the same names (the XML builder's
// PlainElement), and two classes under one qualified name share their
// virtual tables, destructors and allocators at link time.
namespace regex {

class RegExElement : public _eAny {
public:
    QZRT_CLASS_TYPE_INFO(regexModuleRecord(), 13)
    QZRT_ROOT_DESCRIPTOR(RegExElement)
    const std::type_info& typeId() const override { return typeid(RegExElement); }
    bool equals(const _eAnyBase* other) const override { return _eRegexEquals(this, other); }
    bool equal(const RegExElement&) const { return true; }

    // A new state machine for the element.
    virtual _eHndl<StateMachine> buildMachine() const = 0;
    // The least number of captures that any match of the element records.
    virtual int minCaptureCount() const = 0;

protected:
    RegExElement() = default;
    RegExElement(const RegExElement&) = default;
};

using RegexElementSeq = _eSeq<_eFrom<RegExElement>>;

class PlainElement final : public RegExElement {
public:
    QZ_REGEX_VALUE_CLASS(PlainElement)
    QZRT_CLASS_TYPE_INFO(regexModuleRecord(), 14)
    QZRT_CHILD_DESCRIPTOR(PlainElement, RegExElement)
    explicit PlainElement(const _eFrom<MatchType>& m) : match(m) {}
    PlainElement(const PlainElement& other) = default;
    _eAnyBase* clone() const override { return new PlainElement(*this); }
    bool equal(const PlainElement& other) const {
        return this == &other || (other.match && other.match->equals(match.get()));
    }
    _eHndl<StateMachine> buildMachine() const override;
    int minCaptureCount() const override { return 0; }

    _eFrom<MatchType> match;
};

class GroupedElement final : public RegExElement {
public:
    QZ_REGEX_VALUE_CLASS(GroupedElement)
    QZRT_CLASS_TYPE_INFO(regexModuleRecord(), 15)
    QZRT_CHILD_DESCRIPTOR(GroupedElement, RegExElement)
    GroupedElement(const RegexElementSeq& parts, bool isCapturing) : elements(parts), capturing(isCapturing) {}
    GroupedElement(const GroupedElement& other) = default;
    _eAnyBase* clone() const override { return new GroupedElement(*this); }
    bool equal(const GroupedElement& other) const {
        return this == &other || (elements == other.elements && capturing == other.capturing);
    }
    _eHndl<StateMachine> buildMachine() const override;
    int minCaptureCount() const override;

    RegexElementSeq elements;
    bool capturing;
};

class ChoiceElement final : public RegExElement {
public:
    QZ_REGEX_VALUE_CLASS(ChoiceElement)
    QZRT_CLASS_TYPE_INFO(regexModuleRecord(), 16)
    QZRT_CHILD_DESCRIPTOR(ChoiceElement, RegExElement)
    explicit ChoiceElement(const RegexElementSeq& alts) : alternatives(alts) {}
    ChoiceElement(const ChoiceElement& other) = default;
    _eAnyBase* clone() const override { return new ChoiceElement(*this); }
    bool equal(const ChoiceElement& other) const { return this == &other || alternatives == other.alternatives; }
    _eHndl<StateMachine> buildMachine() const override;
    int minCaptureCount() const override;

    RegexElementSeq alternatives;
};

class RepeatedElement final : public RegExElement {
public:
    QZ_REGEX_VALUE_CLASS(RepeatedElement)
    QZRT_CLASS_TYPE_INFO(regexModuleRecord(), 17)
    QZRT_CHILD_DESCRIPTOR(RepeatedElement, RegExElement)
    // "*": neither flag; "+": oneOrMore; "?": optional.
    RepeatedElement(const _eFrom<RegExElement>& body, bool plus, bool question)
        : oneOrMore(plus), optional(question), element(body) {}
    RepeatedElement(const RepeatedElement& other) = default;
    _eAnyBase* clone() const override { return new RepeatedElement(*this); }
    bool equal(const RepeatedElement& other) const {
        return this == &other || (oneOrMore == other.oneOrMore && optional == other.optional && other.element &&
                                  other.element->equals(element.get()));
    }
    _eHndl<StateMachine> buildMachine() const override;
    int minCaptureCount() const override { return oneOrMore ? element->minCaptureCount() : 0; }

    bool oneOrMore;
    bool optional;
    _eFrom<RegExElement> element;
};

}  // namespace regex

using regex::RegexElementSeq;

// ---- Compilation -------------------------------------------------------------------

class PossiblyEscapedChar final : public _eAny {
public:
    QZ_REGEX_VALUE_CLASS(PossiblyEscapedChar)
    QZRT_CLASS_TYPE_INFO(regexModuleRecord(), 18)
    QZRT_ROOT_DESCRIPTOR(PossiblyEscapedChar)
    explicit PossiblyEscapedChar(wchar_t c, bool isEscaped = false) noexcept : character(c), escaped(isEscaped) {}
    PossiblyEscapedChar(const PossiblyEscapedChar& other) = default;
    _eAnyBase* clone() const override { return new PossiblyEscapedChar(*this); }
    bool equal(const PossiblyEscapedChar& other) const {
        return character == other.character && escaped == other.escaped;
    }
    bool isUnescaped(wchar_t c) const noexcept { return !escaped && character == c; }
    bool isUnescapedOneOf(const _eSeq<wchar_t>& set) const;

    wchar_t character;
    bool escaped;
};

// Whether the first `count` characters of the text end in an odd run of
// backslashes, that is whether character `count` (if any) is escaped.
bool hasOpenEscape(const _eSeq<wchar_t>& text, int count);

// A parse result: an element (null on failure) and a token index (after the
// construct, or where the fault was found).
struct RegexParseResult {
    _eFrom<regex::RegExElement> element;
    int index;
};
struct RegexSequenceResult {
    _eHndl<_eNonStorableWrapper<RegexElementSeq>> sequence;
    int index;
};

class RegularExpressionParser final : public _eAny {
public:
    QZ_REGEX_VALUE_CLASS(RegularExpressionParser)
    QZRT_CLASS_TYPE_INFO(regexModuleRecord(), 19)
    QZRT_ROOT_DESCRIPTOR(RegularExpressionParser)
    // The tokens of the pattern.
    explicit RegularExpressionParser(const _eSeq<wchar_t>& pattern);
    RegularExpressionParser(const RegularExpressionParser& other) = default;
    _eAnyBase* clone() const override { return new RegularExpressionParser(*this); }
    bool equal(const RegularExpressionParser& other) const { return this == &other || tokens == other.tokens; }

    // The root element, or an _eBasicTypeWrapper<int> holding the text
    // position of the first fault.
    _eHndl<_eAny> parseExpression() const;
    RegexParseResult parseChoice(int at) const;
    RegexSequenceResult parseSequence(int at) const;
    RegexParseResult parseRepeated(int at) const;
    RegexParseResult parseGroup(int at) const;
    RegexParseResult parseSet(int at) const;
    RegexParseResult parseLiteral(int at) const;
    // The number of pattern characters the first `count` tokens cover.
    int textPosition(int count) const;

    // Groups may be opened inside at most this many open groups.
    static constexpr int maxGroupDepth = 100;

    _eSeq<_eHndl<PossiblyEscapedChar>> tokens;

private:
    struct Token {
        wchar_t character;
        bool escaped;
    };
    bool unescapedAt(int at, wchar_t c) const noexcept;
    bool unescapedOneOfAt(int at, const wchar_t* set) const noexcept;
    RegexParseResult choiceAt(int at, int depth) const;
    RegexSequenceResult sequenceAt(int at, int depth) const;
    RegexParseResult repeatedAt(int at, int depth) const;
    RegexParseResult groupAt(int at, int depth) const;

    std::vector<Token> flat;          // the tokens as plain values
    std::vector<std::int32_t> widths;  // text position of each token index
};

// A new sequence: `first` followed by `rest`, a leading run of literal
// strings merged into one.
RegexElementSeq prependElement(const _eFrom<regex::RegExElement>& first, const RegexElementSeq& rest);

class RegularExpression final : public _eAny {
public:
    QZ_REGEX_VALUE_CLASS(RegularExpression)
    QZRT_CLASS_TYPE_INFO(regexModuleRecord(), 20)
    QZRT_ROOT_DESCRIPTOR(RegularExpression)
    explicit RegularExpression(const _eFrom<regex::RegExElement>& root);
    RegularExpression(const RegularExpression& other) = default;
    _eAnyBase* clone() const override { return new RegularExpression(*this); }
    bool equal(const RegularExpression& other) const;

    // Captures box (_eStorableWrapper<_eSeq<_eSeq<wchar_t>>>) or none.
    _eHndl<_eAny> runMachine(const _eSeq<wchar_t>& text, int startIndex) const;
    _eHndl<_eAny> matchCaptures(const _eSeq<wchar_t>& text) const;
    // (line index, captures) box or none.
    _eHndl<_eAny> matchFirstLine(const _eSeq<_eSeq<wchar_t>>& lines) const;
    // (start index, captures) box or none.
    _eHndl<_eAny> searchFirst(const _eSeq<wchar_t>& text) const;
    // (line index, start index, captures) box or none.
    _eHndl<_eAny> searchLines(const _eSeq<_eSeq<wchar_t>>& lines) const;

    _eHndl<StateMachine> machine;
    std::int32_t groupCount;

    struct Program;

private:
    std::shared_ptr<const Program> program;  // the machine in flat form for the runs
};

// A compiled pattern, or an _eBasicTypeWrapper<int> holding the text
// position of the first fault.
_eHndl<_eAny> compileChecked(const _eSeq<wchar_t>& pattern);
// A compiled pattern; raises _xCannotHappen ("Absurd method called") when the
// pattern does not parse.
_eHndl<RegularExpression> compileRegex(const _eSeq<wchar_t>& pattern);

// ---- Machine builders -------------------------------------------------------------------

_eHndl<State> makeState(const _eFrom<MatchType>& matcher, int target);
_eHndl<State> prependTransition(const _eHndl<State>& state, const _eFrom<MatchType>& matcher, int target);
_eHndl<State> prependEmptyTransition(const _eHndl<State>& state, int target);
_eHndl<State> appendTransition(const _eHndl<State>& state, const _eFrom<MatchType>& matcher, int target);
_eHndl<State> appendEmptyTransition(const _eHndl<State>& state, int target);
// Targets equal to oldTarget become newTarget; the others move by offset.
_eHndl<State> relocateState(const _eHndl<State>& state, int offset, int oldTarget, int newTarget);
_eSeq<_eHndl<State>> shiftStates(const _eHndl<StateMachine>& machine, int offset);
_eSeq<_eHndl<State>> redirectStates(const _eHndl<StateMachine>& machine, int offset, int exit);
_eHndl<StateMachine> concatMachines(const _eHndl<StateMachine>& first, const _eHndl<StateMachine>& second);
_eHndl<StateMachine> addEntryState(const _eHndl<StateMachine>& machine, RecordingControl::_eEnum control);
_eHndl<StateMachine> addExitState(const _eHndl<StateMachine>& machine, RecordingControl::_eEnum control);
_eHndl<StateMachine> repeatMachine(const _eHndl<StateMachine>& machine);
_eHndl<StateMachine> optionalMachine(const _eHndl<StateMachine>& machine);
_eHndl<StateMachine> choiceMachine(const _eSeq<_eHndl<StateMachine>>& machines);

// ---- Module ------------------------------------------------------------------------------

// Registers the module's type table with the runtime (once; later calls do
// nothing).  Called at start-up in layer order.
void regexModuleInit();
// A new RecordingControl wrapper holding beginRecording: the module's
// object factory for the runtime.
_eHndl<_eAny> newRecordingControl(std::int32_t classIndex);

// Test hook: the steps (transitions tried and entries left) of the runs since
// the counter was last reset.
std::uint64_t regexStepCount() noexcept;
void resetRegexStepCount() noexcept;

}  // namespace qzrt
