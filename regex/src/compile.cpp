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

// The machine as plain arrays: per state its control and its run of
// transitions.  It keeps the machine (and so the matchers) alive.
struct RegularExpression::Program {
    struct StateInfo {
        std::int32_t first;
        std::int32_t count;
        RecordingControl::_eEnum control;
    };
    // A transition with what the run needs of its matcher at hand.
    struct Way {
        const MatchType* matcher;
        const wchar_t* literal;  // the characters of a string matcher
        std::int32_t target;
        std::int32_t length;     // characters consumed
        MatchType::Kind kind;
    };

    explicit Program(const _eHndl<StateMachine>& m) : machine(m) {
        const _eSeq<_eHndl<State>>& all = m->states;
        states.reserve(static_cast<std::size_t>(all.size()));
        for (int i = 0; i < all.size(); ++i) {
            const _eHndl<State> s = all.at(i);
            StateInfo info{static_cast<std::int32_t>(ways.size()), s->transitions.size(), s->control};
            for (int j = 0; j < s->transitions.size(); ++j) {
                const MachineTransition t = s->transitions.at(j);
                const MatchType* m = t.first.get();
                const bool isString = m->kind() == MatchType::Kind::String;
                ways.push_back(Way{m, isString ? static_cast<const MatchString*>(m)->literalChars() : nullptr,
                                   t.second, m->matchLength(), m->kind()});
            }
            states.push_back(info);
        }
    }

    _eHndl<StateMachine> machine;
    std::vector<StateInfo> states;
    std::vector<Way> ways;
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

struct Frame {
    std::int32_t state;
    std::int32_t position;
    std::int32_t next;
    std::uint32_t logLength;  // capture events before this state was entered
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

// The characters of the text, in the thread's text buffer.
const std::wstring& flatText(const _eSeq<wchar_t>& text) {
    std::wstring& out = scratch().text;
    out.clear();
    for (_eElementCursor<wchar_t> c(text.rootNode()); !c.done(); c.next()) out.push_back(c.current());
    return out;
}

// One attempt from `start`; on acceptance `captures` holds the captures of the
// accepted path in the order begun.
bool runProgram(const Program& program, const wchar_t* text, int length, int start, VisitedSet& visited,
                std::vector<Capture>& captures) {
    RunScratch& work = scratch();
    std::vector<std::int64_t>& log = work.log;
    std::vector<Frame>& frames = work.frames;
    log.clear();
    frames.clear();
    const int stateCount = static_cast<int>(program.states.size());
    std::uint64_t steps = 0;
    bool accepted = false;

    if (stateCount > 0 && visited.enter(0, start)) {
        if (program.states[0].control == RecordingControl::beginRecording) log.push_back(1 + std::int64_t{start});
        frames.push_back(Frame{0, start, 0, 0});
    }
    while (!frames.empty() && !accepted) {
        Frame& top = frames.back();
        const Program::StateInfo& s = program.states[static_cast<std::size_t>(top.state)];
        bool entered = false;
        while (top.next < s.count) {
            const Program::Way& way = program.ways[static_cast<std::size_t>(s.first + top.next)];
            ++top.next;
            ++steps;
            const int p = top.position;
            bool matches;
            if (way.kind == MatchType::Kind::Empty) {
                matches = true;
            } else if (way.kind == MatchType::Kind::Set) {
                matches = static_cast<const MatchSet*>(way.matcher)->matchesFlat(text, length, p);
            } else if (way.kind == MatchType::Kind::String) {
                matches = MatchString::literalAt(way.literal, way.length, text, length, p);
            } else {
                int consumed = 0;
                matches = matchFlat(way.matcher, text, length, p, consumed);
            }
            if (!matches) continue;
            const int at = p + way.length;
            if (way.target == stateCount) {
                accepted = true;
                break;
            }
            if (!visited.enter(way.target, at)) continue;
            const auto mark = static_cast<std::uint32_t>(log.size());
            const RecordingControl::_eEnum control = program.states[static_cast<std::size_t>(way.target)].control;
            if (control == RecordingControl::beginRecording)
                log.push_back(1 + std::int64_t{at});
            else if (control == RecordingControl::endRecording)
                log.push_back(-1 - std::int64_t{at});
            frames.push_back(Frame{way.target, at, 0, mark});
            entered = true;
            break;
        }
        if (accepted || entered) continue;
        log.resize(frames.back().logLength);
        frames.pop_back();
        ++steps;
    }
    stepCounter() += steps;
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
