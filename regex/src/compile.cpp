// Compiling patterns, the backtracking run and the match and search
// operations.
//
// The run is a depth-first search over (state, position) on an explicit
// stack, trying each state's transitions in order and stopping at the first
// path that reaches the accepting target.  Its work is bounded: a transition
// into a state already entered at the same position during the run (or, in a
// search, during an earlier failed attempt of the same text) is not taken.
// Matchers depend neither on the captures nor on the start index, so such a
// pair, having once failed to lead to acceptance, never leads to it later;
// the first accepted path and its captures are those of the plain search,
// which refuses only zero-width re-entry along the current path.  A run takes
// at most (transitions) x (length - start + 1) steps.
#include "cpp/Except.hpp"
#include "regex/Regex.hpp"

namespace qzrt {

using regex::RegExElement;

namespace {

std::uint64_t& stepCounter() noexcept {
    static std::uint64_t steps = 0;
    return steps;
}

}  // namespace

std::uint64_t regexStepCount() noexcept { return stepCounter(); }
void resetRegexStepCount() noexcept { stepCounter() = 0; }

// The machine as plain arrays for the runs: per state its control and its
// run of steps.  It keeps the machine (and so the matchers) alive.
//
// Most empty transitions are folded away here.  In place of a state's empty
// transition to state T, its steps hold an inline entry of T followed by T's
// own steps (folded the same way), so that the run goes on through T without
// pushing an entry for it.  The inline entry does what entering T does: it
// marks (T, position) as entered, and skips T's steps when the pair had been
// entered before, so that a zero-width loop still never comes back to a state
// at the same position; and it records T's capture control, which a leave
// step after T's steps drops again when they have all failed, as leaving T's
// entry would.  The steps keep the machine's order of trial, so a run tries
// the same transitions in the same order, enters the same pairs and accepts
// the same path with the same captures, only with fewer entries pushed.
//
// An inline entry need not mark its pair when this transition is the only way
// into T (and T is not the start state): T is then entered only through it,
// and its source at most once per position.
struct RegularExpression::Program {
    enum class Op : std::uint8_t { Char, String, Set, AnyChar, Start, End, Empty, Inline, Leave };

    struct StateInfo {
        std::int32_t first;  // the state's steps: [first, end)
        std::int32_t end;
        RecordingControl::_eEnum control;
    };
    // A transition of the machine (Char to Empty), an inline entry or a leave
    // step.
    struct Step {
        const void* data;      // the MatchSet of Set, the characters of String
        std::int32_t target;   // the state entered (a transition) or entered inline
        std::int32_t operand;  // characters consumed (a transition), steps to skip (Inline)
        std::uint32_t character;  // the one character of Char
        Op op;
        RecordingControl::_eEnum control;  // of the target
        bool marks;                        // Inline: marks and checks the pair
    };

    explicit Program(const _eHndl<StateMachine>& m) : machine(m) {
        const _eSeq<_eHndl<State>>& all = m->states;
        const int n = all.size();
        std::vector<std::vector<MachineTransition>> transitions(static_cast<std::size_t>(n));
        std::vector<RecordingControl::_eEnum> controls(static_cast<std::size_t>(n));
        std::vector<int> waysIn(static_cast<std::size_t>(n), 0);
        if (n > 0) waysIn[0] = 1;  // the start
        for (int i = 0; i < n; ++i) {
            const _eHndl<State> s = all.at(i);
            controls[static_cast<std::size_t>(i)] = s->control;
            for (int j = 0; j < s->transitions.size(); ++j) {
                const MachineTransition t = s->transitions.at(j);
                transitions[static_cast<std::size_t>(i)].push_back(t);
                if (t.second >= 0 && t.second < n) ++waysIn[static_cast<std::size_t>(t.second)];
            }
        }
        Builder builder{transitions, controls, waysIn, steps, std::vector<char>(static_cast<std::size_t>(n), 0), 0};
        states.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const auto first = static_cast<std::int32_t>(steps.size());
            builder.limit = steps.size() + kStepsPerState;
            builder.onPath[static_cast<std::size_t>(i)] = 1;
            builder.append(i);
            builder.onPath[static_cast<std::size_t>(i)] = 0;
            const auto end = static_cast<std::int32_t>(steps.size());
            states.push_back(StateInfo{first, end, controls[static_cast<std::size_t>(i)]});
        }
    }

    _eHndl<StateMachine> machine;
    std::vector<StateInfo> states;
    std::vector<Step> steps;

private:
    // A state's steps stop growing by folding at this many.
    static constexpr std::size_t kStepsPerState = 64;

    struct Builder {
        const std::vector<std::vector<MachineTransition>>& transitions;
        const std::vector<RecordingControl::_eEnum>& controls;
        const std::vector<int>& waysIn;
        std::vector<Step>& out;
        std::vector<char> onPath;  // the states being folded, from the one whose steps these are
        std::size_t limit;

        // Appends the steps of state `s`, folding its empty transitions to
        // states not on the path while the limit allows.
        void append(int s) {
            const int n = static_cast<int>(controls.size());
            for (const MachineTransition& t : transitions[static_cast<std::size_t>(s)]) {
                const MatchType* m = t.first.get();
                const int target = t.second;
                if (m->kind() == MatchType::Kind::Empty && target < n && !onPath[static_cast<std::size_t>(target)] &&
                    out.size() < limit && fold(target))
                    continue;
                out.push_back(transition(m, target, target < n ? controls[static_cast<std::size_t>(target)]
                                                               : RecordingControl::nop));
            }
        }

        // Appends the inline entry of `target` with its steps; false, with
        // nothing appended, when they would pass the limit.
        bool fold(int target) {
            const std::size_t at = out.size();
            const RecordingControl::_eEnum control = controls[static_cast<std::size_t>(target)];
            const bool marks = waysIn[static_cast<std::size_t>(target)] > 1;
            out.push_back(Step{nullptr, target, 0, 0, Op::Inline, control, marks});
            onPath[static_cast<std::size_t>(target)] = 1;
            append(target);
            onPath[static_cast<std::size_t>(target)] = 0;
            if (control != RecordingControl::nop) out.push_back(Step{nullptr, target, 0, 0, Op::Leave, control, false});
            if (out.size() > limit) {
                out.resize(at);
                return false;
            }
            out[at].operand = static_cast<std::int32_t>(out.size() - at - 1);
            return true;
        }

        static Step transition(const MatchType* m, int target, RecordingControl::_eEnum control) {
            Step step{m, target, m->matchLength(), 0, Op::Empty, control, false};
            switch (m->kind()) {
                case MatchType::Kind::String: {
                    const wchar_t* chars = static_cast<const MatchString*>(m)->literalChars();
                    if (step.operand == 1) {
                        step.op = Op::Char;
                        step.character = static_cast<std::uint32_t>(chars[0]);
                    } else {
                        step.op = Op::String;
                        step.data = chars;
                    }
                    break;
                }
                case MatchType::Kind::Set: step.op = Op::Set; break;
                case MatchType::Kind::AnyChar: step.op = Op::AnyChar; break;
                case MatchType::Kind::Start: step.op = Op::Start; break;
                case MatchType::Kind::End: step.op = Op::End; break;
                case MatchType::Kind::Empty: step.op = Op::Empty; break;
            }
            return step;
        }
    };
};

namespace {

using Program = RegularExpression::Program;

// Which (state, position) pairs a run or a search has entered, as bits in
// storage that the thread reuses from run to run.
class VisitedSet {
public:
    VisitedSet(std::vector<std::uint64_t>& storage, std::size_t stateCount, int textLength)
        : stride(static_cast<std::size_t>(textLength) + 1), bits(storage) {
        bits.assign((stateCount * stride + 63) / 64, 0);
    }
    // Marks the pair; false when it was marked already.
    bool enter(int state, int position) noexcept {
        const std::size_t i = static_cast<std::size_t>(state) * stride + static_cast<std::size_t>(position);
        const std::uint64_t bit = std::uint64_t{1} << (i % 64);
        std::uint64_t& word = bits[i / 64];
        if (word & bit) return false;
        word |= bit;
        return true;
    }

private:
    std::size_t stride;
    std::vector<std::uint64_t>& bits;
};

struct Capture {
    int start;
    int length;
};

// An entry of the run below the current one: where it resumes.
struct Frame {
    std::int32_t state;
    std::int32_t position;
    std::int32_t next;        // its next step
    std::uint32_t logLength;  // capture events before its state was entered
};

// Working storage of the runs, kept by the thread so that a run allocates
// nothing once the buffers have grown.
struct RunScratch {
    std::vector<std::int64_t> log;  // capture events: +1 + position opens, -1 - position closes
    std::vector<Frame> frames;
    std::vector<std::uint64_t> visited;
    std::vector<std::size_t> open;
    std::wstring text;
    std::vector<Capture> captures;
};

RunScratch& scratch() {
    static thread_local RunScratch buffers;
    return buffers;
}

// The characters of the text, in the thread's text buffer, copied a leaf at a
// time.
const std::wstring& flatText(const _eSeq<wchar_t>& text) {
    std::wstring& out = scratch().text;
    out.clear();
    for (_eElementCursor<wchar_t> c(text.rootNode()); !c.done(); c.moveTo(c.leafEnd()))
        out.append(c.here(), c.leafEnd());
    return out;
}

// The capture event of entering a state with `control` at `position`.
void recordControl(std::vector<std::int64_t>& log, RecordingControl::_eEnum control, int position) {
    if (control == RecordingControl::beginRecording)
        log.push_back(1 + std::int64_t{position});
    else if (control == RecordingControl::endRecording)
        log.push_back(-1 - std::int64_t{position});
}

// One attempt from `start`; on acceptance `captures` holds the captures of the
// accepted path in the order begun.  The current entry lives in locals; the
// entries below it are on the frame stack.
bool runProgram(const Program& program, const wchar_t* text, int length, int start, VisitedSet& visited,
                std::vector<Capture>& captures) {
    using Op = Program::Op;
    RunScratch& work = scratch();
    std::vector<std::int64_t>& log = work.log;
    std::vector<Frame>& frames = work.frames;
    log.clear();
    frames.clear();
    const int stateCount = static_cast<int>(program.states.size());
    if (stateCount == 0 || !visited.enter(0, start)) return false;
    const Program::StateInfo* const states = program.states.data();
    const Program::Step* const steps = program.steps.data();
    std::uint64_t count = 0;
    bool accepted = false;

    // Only a capture's start acts at the start; no transition has led here.
    if (states[0].control == RecordingControl::beginRecording) recordControl(log, states[0].control, start);
    std::int32_t state = 0;
    int p = start;
    std::uint32_t logLength = 0;
    const Program::Step* step = steps + states[0].first;
    const Program::Step* end = steps + states[0].end;
    for (;;) {
        if (step == end) {
            // Every step of the entry failed: back to the entry below.
            ++count;
            if (frames.empty()) break;
            log.resize(logLength);
            const Frame& below = frames.back();
            state = below.state;
            p = below.position;
            step = steps + below.next;
            logLength = below.logLength;
            end = steps + states[state].end;
            frames.pop_back();
            continue;
        }
        const Program::Step& s = *step++;
        ++count;
        int at = p;
        switch (s.op) {
            case Op::Char:
                if (p >= length || static_cast<std::uint32_t>(text[p]) != s.character) continue;
                at = p + 1;
                break;
            case Op::String:
                if (!MatchString::literalAt(static_cast<const wchar_t*>(s.data), s.operand, text, length, p)) continue;
                at = p + s.operand;
                break;
            case Op::Set:
                if (!static_cast<const MatchSet*>(s.data)->matchesFlat(text, length, p)) continue;
                at = p + 1;
                break;
            case Op::AnyChar:
                if (p >= length) continue;
                at = p + 1;
                break;
            case Op::Start:
                if (p != 0) continue;
                break;
            case Op::End:
                if (p != length) continue;
                break;
            case Op::Empty:
                break;
            case Op::Inline:
                if (s.marks && !visited.enter(s.target, p))
                    step += s.operand;
                else if (s.control != RecordingControl::nop)
                    recordControl(log, s.control, p);
                continue;
            case Op::Leave:
                log.pop_back();
                continue;
        }
        if (s.target == stateCount) {
            accepted = true;
            break;
        }
        if (!visited.enter(s.target, at)) continue;
        frames.push_back(Frame{state, p, static_cast<std::int32_t>(step - steps), logLength});
        logLength = static_cast<std::uint32_t>(log.size());
        if (s.control != RecordingControl::nop) recordControl(log, s.control, at);
        state = s.target;
        p = at;
        step = steps + states[state].first;
        end = steps + states[state].end;
    }
    stepCounter() += count;
    if (!accepted) return false;

    captures.clear();
    std::vector<std::size_t>& open = work.open;
    open.clear();
    for (const std::int64_t event : log) {
        if (event > 0) {
            open.push_back(captures.size());
            captures.push_back(Capture{static_cast<int>(event - 1), 0});
        } else if (!open.empty()) {
            Capture& c = captures[open.back()];
            c.length = static_cast<int>(-event - 1) - c.start;
            open.pop_back();
        }
    }
    return true;
}

_eSeq<_eSeq<wchar_t>> captureTexts(const std::wstring& text, const std::vector<Capture>& captures) {
    _eSeq<_eSeq<wchar_t>> out;
    for (const Capture& c : captures)
        out.append(_eSeq<wchar_t>::fromLiteral(c.length, text.data() + c.start));
    return out;
}

using Captures = _eSeq<_eSeq<wchar_t>>;

_eHndl<_eAny> capturesBox(const Captures& captures) {
    return _eHndl<_eAny>(new _eStorableWrapper<Captures>(captures));
}

// The first start index of the text at which an attempt is accepted, with its
// captures; -1 when there is none.  One visited set serves every attempt.
int searchText(const Program& program, const std::wstring& text, Captures& captures) {
    const int length = static_cast<int>(text.size());
    VisitedSet visited(scratch().visited, program.states.size(), length);
    std::vector<Capture>& found = scratch().captures;
    for (int start = 0; start <= length; ++start) {
        if (runProgram(program, text.data(), length, start, visited, found)) {
            captures = captureTexts(text, found);
            return start;
        }
    }
    return -1;
}

const Captures& capturesOf(const _eHndl<_eAny>& box) {
    return static_cast<const _eStorableWrapper<Captures>*>(box.get())->value;
}

}  // namespace

// ---- Compiled expressions --------------------------------------------------------------

RegularExpression::RegularExpression(const _eFrom<RegExElement>& root)
    : machine(root->buildMachine()), groupCount(root->minCaptureCount()),
      program(std::make_shared<const Program>(machine)) {}

bool RegularExpression::equal(const RegularExpression& other) const {
    if (this == &other) return true;
    const bool sameMachine = machine.get() == other.machine.get() ||
                             (machine && other.machine && machine->equal(*other.machine));
    return sameMachine && groupCount == other.groupCount;
}

_eHndl<_eAny> compileChecked(const _eSeq<wchar_t>& pattern) {
    const int length = pattern.size();
    if (length == 0) return _eHndl<_eAny>(new _eBasicTypeWrapper<int>(0));
    if (hasOpenEscape(pattern, length)) return _eHndl<_eAny>(new _eBasicTypeWrapper<int>(length));
    _eHndl<_eAny> parsed;
    {
        const _eHndl<RegularExpressionParser> parser(new RegularExpressionParser(pattern));
        parsed = parser->parseExpression();
    }
    if (auto* root = dynamic_cast<RegExElement*>(parsed.get()))
        return _eHndl<_eAny>(new RegularExpression(_eFrom<RegExElement>(root)));
    return parsed;
}

_eHndl<RegularExpression> compileRegex(const _eSeq<wchar_t>& pattern) {
    _eHndl<_eAny> parsed;
    {
        const _eHndl<RegularExpressionParser> parser(new RegularExpressionParser(pattern));
        parsed = parser->parseExpression();
    }
    auto* root = dynamic_cast<RegExElement*>(parsed.get());
    if (root == nullptr) throw _xCannotHappen(L"regex/src/compile.cpp", __LINE__, L"Absurd method called");
    return _eHndl<RegularExpression>(new RegularExpression(_eFrom<RegExElement>(root)));
}

// ---- Runs ---------------------------------------------------------------------------------

void ExecutingMachine::runBacktracking(_eHndl<_eAny>& result) {
    const _eLockGuard lock(this);
    result = nullptr;
    const Program program(machine);
    const std::wstring& flat = flatText(text);
    const int length = static_cast<int>(flat.size());
    if (startIndex < 0 || startIndex > length) return;
    VisitedSet visited(scratch().visited, program.states.size(), length);
    std::vector<Capture>& found = scratch().captures;
    if (runProgram(program, flat.data(), length, startIndex, visited, found))
        result = capturesBox(captureTexts(flat, found));
}

_eHndl<_eAny> RegularExpression::runMachine(const _eSeq<wchar_t>& text, int startIndex) const {
    const std::wstring& flat = flatText(text);
    const int length = static_cast<int>(flat.size());
    if (startIndex < 0 || startIndex > length) throw _xNoChoice(L"regex/src/compile.cpp", __LINE__);
    VisitedSet visited(scratch().visited, program->states.size(), length);
    std::vector<Capture>& found = scratch().captures;
    if (!runProgram(*program, flat.data(), length, startIndex, visited, found)) return nullptr;
    return capturesBox(captureTexts(flat, found));
}

_eHndl<_eAny> RegularExpression::matchCaptures(const _eSeq<wchar_t>& text) const { return runMachine(text, 0); }

_eHndl<_eAny> RegularExpression::matchFirstLine(const _eSeq<_eSeq<wchar_t>>& lines) const {
    for (int i = 0; i < lines.size(); ++i) {
        const _eHndl<_eAny> r = matchCaptures(lines.at(i));
        if (r) return _eHndl<_eAny>(new _eStorableWrapper<_ePair<int, Captures>>(_ePair<int, Captures>(i, capturesOf(r))));
    }
    return nullptr;
}

_eHndl<_eAny> RegularExpression::searchFirst(const _eSeq<wchar_t>& text) const {
    Captures captures;
    const int start = searchText(*program, flatText(text), captures);
    if (start < 0) return nullptr;
    return _eHndl<_eAny>(new _eStorableWrapper<_ePair<int, Captures>>(_ePair<int, Captures>(start, captures)));
}

_eHndl<_eAny> RegularExpression::searchLines(const _eSeq<_eSeq<wchar_t>>& lines) const {
    for (int i = 0; i < lines.size(); ++i) {
        Captures captures;
        const int start = searchText(*program, flatText(lines.at(i)), captures);
        if (start >= 0)
            return _eHndl<_eAny>(new _eStorableWrapper<_eTriple<int, int, Captures>>(
                _eTriple<int, int, Captures>(i, start, captures)));
    }
    return nullptr;
}

}  // namespace qzrt
