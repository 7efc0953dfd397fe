// The engine on any bytes: a pattern and, after the first NUL byte, a subject
// (both UTF-8, invalid sequences as U+FFFD).  The parse ends with a tree or a
// fault position between 0 and the pattern's length, and a tree has the
// shapes the machine builder relies on.  A pattern that compiles is matched
// and searched over the subject: captures are substrings of the subject, and the
// plain backtracking search agrees wherever it ends within its budget.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "regex/Regex.hpp"
#include "cpp/Startup.hpp"
#include "cpp/StdText.hpp"
#include "os/Startup.hpp"
#include "regex/Startup.hpp"
#include "storage/Startup.hpp"
#include "reference_walker.hpp"

using namespace qzrt;
using namespace qzrt::regex;

namespace {

// Each round of the loop appends one character and moves i on by at least one byte, so the
// decoding ends and the result is never longer than the input.
std::wstring decodeUtf8(const std::uint8_t* data, std::size_t size) {
    std::wstring out;
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t b = data[i];
        int extra = 0;
        std::uint32_t code = 0;
        // The smallest code a sequence of this length may carry. C0 80 decodes to 0, which is
        // below 0x80, so this overlong form becomes U+FFFD and not a NUL.
        std::uint32_t least = 0;
        if (b < 0x80) {
            code = b;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1, code = b & 0x1F, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, code = b & 0x0F, least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            // The mask also admits F5 to F7, and F4 90 80 80 gives 0x110000; the upper limit
            // tested below turns these into U+FFFD.
            extra = 3, code = b & 0x07, least = 0x10000;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        for (int k = 0; k < extra; ++k, ++j) {
            // Stopping here leaves j on the byte that broke the sequence, so that byte is decoded
            // afresh in the next round. E2 82 41 gives one U+FFFD for the first two bytes, then
            // 'A'.
            if (j >= size || (data[j] & 0xC0) != 0x80) break;
            code = (code << 6) | (data[j] & 0x3F);
        }
        if (j != i + 1 + static_cast<std::size_t>(extra) || code < least || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF)) {
            out.push_back(0xFFFD);
            i = j > i + 1 ? j : i + 1;
            continue;
        }
        out.push_back(static_cast<wchar_t>(code));
        i = j;
    }
    return out;
}

// A null element or one of another class counts as no literal, since the cast then yields null.
bool isLiteral(const RegExElement* e) {
    const auto* p = dynamic_cast<const PlainElement*>(e);
    return p != nullptr && p->match->kind() == MatchType::Kind::String;
}

// The shapes of a parsed tree; aborts on a violation.
void checkShape(const RegExElement* e, int depth) {
    // The null test has to come before the casts below, which would otherwise send a null child to
    // the last branch; the depth limit bounds this function's own recursion.
    if (e == nullptr || depth > 1000) std::abort();
    if (const auto* p = dynamic_cast<const PlainElement*>(e)) {
        if (!p->match || p->match->kind() == MatchType::Kind::Empty) std::abort();
        if (p->match->kind() == MatchType::Kind::String &&
            static_cast<const MatchString*>(p->match.get())->literal.size() < 1)
            std::abort();
    } else if (const auto* g = dynamic_cast<const GroupedElement*>(e)) {
        // A group that captures nothing must join at least two elements, while a capturing one may
        // hold a single element.
        if (g->elements.size() < (g->capturing ? 1 : 2)) std::abort();
        for (int i = 0; i < g->elements.size(); ++i) {
            // Neighbouring literals must have been merged into one. The test looks back one place,
            // so it starts at the second element.
            if (i > 0 && isLiteral(g->elements.at(i - 1).get()) && isLiteral(g->elements.at(i).get())) std::abort();
            checkShape(g->elements.at(i).get(), depth + 1);
        }
    } else if (const auto* c = dynamic_cast<const ChoiceElement*>(e)) {
        if (c->alternatives.size() < 2) std::abort();
        // Only the last alternative is barred from being a choice itself: a|b|c has to be one list
        // of three, not a followed by a nested b|c.
        if (dynamic_cast<const ChoiceElement*>(c->alternatives.last().get()) != nullptr) std::abort();
        for (int i = 0; i < c->alternatives.size(); ++i) checkShape(c->alternatives.at(i).get(), depth + 1);
    } else if (const auto* r = dynamic_cast<const RepeatedElement*>(e)) {
        if (r->oneOrMore && r->optional) std::abort();
        checkShape(r->element.get(), depth + 1);
    } else {
        std::abort();
    }
}

std::vector<std::wstring> capturesOf(const _eSeq<_eSeq<wchar_t>>& list) {
    std::vector<std::wstring> out;
    for (int i = 0; i < list.size(); ++i) {
        std::wstring chunk;
        const _eSeq<wchar_t> s = list.at(i);
        for (int k = 0; k < s.size(); ++k) chunk.push_back(s.at(k));
        out.push_back(chunk);
    }
    return out;
}

// Compares text, not position: an empty capture passes for any subject, because find then returns
// 0.
void checkSubstrings(const std::vector<std::wstring>& captures, const std::wstring& subject) {
    for (const std::wstring& c : captures)
        if (subject.find(c) == std::wstring::npos) std::abort();
}

void checkMatching(const RegularExpression& re, const std::wstring& subject) {
    const _eSeq<wchar_t> text = runtimeString(subject);
    const _eHndl<_eAny> matched = re.matchCaptures(text);
    if (matched) checkSubstrings(qztest::boxedCaptures(matched), subject);
    const _eHndl<_eAny> found = re.searchFirst(text);
    int foundAt = -1;
    std::vector<std::wstring> foundCaptures;
    if (found) {
        const auto* box = dynamic_cast<const _eStorableWrapper<_ePair<int, _eSeq<_eSeq<wchar_t>>>>*>(found.get());
        // A position equal to the subject's length is allowed, as an empty match can lie at the
        // very end.
        if (box == nullptr || box->value.first < 0 || box->value.first > static_cast<int>(subject.size()))
            std::abort();
        foundAt = box->value.first;
        foundCaptures = capturesOf(box->value.second);
        checkSubstrings(foundCaptures, subject);
    }
    // Longer subjects and larger machines get only the checks above. Within the limits there are
    // at most 49 start indexes, each with its own budget.
    if (subject.size() > 48 || re.machine->states.size() > 200) return;

    // The plain search, start index by start index, within its budget.
    const long budget = 4000;
    // Turns false when a start index runs over budget before any match is known, because the first
    // match might lie there. If index 0 is undecided and index 2 matches, the search may rightly
    // report either, so the final comparison is skipped; the runs at the decided indexes are still
    // compared.
    bool searchKnown = true;
    int expectedAt = -1;
    std::vector<std::wstring> expectedCaptures;
    for (int start = 0; start <= static_cast<int>(subject.size()); ++start) {
        std::vector<std::wstring> captures;
        const qztest::WalkOutcome outcome = qztest::referenceRun(re.machine, text, start, budget, captures);
        if (outcome == qztest::WalkOutcome::OverBudget) {
            if (expectedAt < 0) searchKnown = false;
            continue;
        }
        // Every decided start index is compared, also those after the first match, which the
        // search result alone would not cover.
        const _eHndl<_eAny> run = re.runMachine(text, start);
        if (static_cast<bool>(run) != (outcome == qztest::WalkOutcome::Match)) std::abort();
        if (run && qztest::boxedCaptures(run) != captures) std::abort();
        if (run && expectedAt < 0 && searchKnown) {
            expectedAt = start;
            expectedCaptures = captures;
        }
    }
    // With no match anywhere both positions stay -1 and both capture lists empty, so agreement on
    // failure is checked too.
    if (searchKnown && (expectedAt != foundAt || expectedCaptures != foundCaptures)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    // The comma expression runs the starts from left to right, once, when the first input within
    // the size limit arrives.
    static const bool started = (startRuntime(), startOsLib(), startStorage(), startRegex(), true);
    (void)started;
    // Only the first NUL divides the input; later ones belong to the subject. The bytes 61 2B 00
    // 62 61 61 give the pattern a+ and the subject baa, of 6 - 2 - 1 = 3 bytes.
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    const std::size_t patternSize = nul != nullptr ? static_cast<std::size_t>(nul - data) : size;
    const std::wstring pattern = decodeUtf8(data, patternSize);
    const std::wstring subject =
        nul != nullptr ? decodeUtf8(nul + 1, size - patternSize - 1) : std::wstring();

    const _eHndl<RegularExpressionParser> parser(new RegularExpressionParser(runtimeString(pattern)));
    const _eHndl<_eAny> parsed = parser->parseExpression();
    if (const auto* root = dynamic_cast<const RegExElement*>(parsed.get())) {
        checkShape(root, 0);
    } else {
        const auto* fault = dynamic_cast<const _eBasicTypeWrapper<int>*>(parsed.get());
        // The limit counts decoded characters, not bytes. A null parse result also ends here,
        // since both casts then give null.
        if (fault == nullptr || fault->value < 0 || fault->value > static_cast<int>(pattern.size())) std::abort();
    }
    const _eHndl<_eAny> compiled = compileChecked(runtimeString(pattern));
    if (const auto* re = dynamic_cast<const RegularExpression*>(compiled.get())) {
        // The check goes one way: what compiles must have parsed to a tree, but a tree that does
        // not compile is accepted.
        if (dynamic_cast<const RegExElement*>(parsed.get()) == nullptr) std::abort();
        checkMatching(*re, subject);
    }
    return 0;
}
