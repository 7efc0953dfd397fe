/*
 * Matches a compiler message against four regular expressions, one per kind of location, and keeps
 * the file, line and column found for each. parseErrorLine runs the pattern of one kind over the
 * message and fills that kind's entry; the reading methods only return what is stored there, so
 * parsing has to come first. An unknown kind raises when parsing or asking for a pattern, while
 * reading takes a kind that is too high as the last one.
 */
#include "model/JobMessages.hpp"

#include <climits>
#include <cstdint>

#include "cpp/Except.hpp"
#include "cpp/Wrappers"
#include "regex/Regex.hpp"

namespace qzrt {

namespace {

const wchar_t* const sourceName = L"SupportCode";

// One pattern per kind, in the order of CompilerErrorInfoType.
const wchar_t* const patternTexts[CompilerErrorInfo::kindCount] = {
    LR"re(^{([A-Za-z]:)?[^:*?"<>|]*\.(qz|QZ|cpp|CPP|hpp|HPP|c|C|h|H|java|JAVA|cs|CS|i|pre|inl)} ?(:{[0-9]+}|\({[0-9]+}(,{[0-9]+})?\)) ?: .*$)re",
    LR"re(^([A-Za-z]:)?[^:*?"<>|]*\.(qz|QZ|c|C|cpp|CPP|h|H|hpp|HPP|i|pre|inl) \([0-9]+,[0-9]+\): .*(\(defined at {.*\.(qz|QZ|c|C|cpp|CPP|h|H|hpp|HPP)} \({[0-9]+},{[0-9]+}\)\).*|(, declared at|Clashing declarations|, see) +\[{.*\.(qz|QZ|c|C|cpp|CPP|h|H|hpp|HPP)} \({[0-9]+},{[0-9]+}\)\][^\]]*)$)re",
    LR"re(^([A-Za-z]:)?[^:*?"<>|]*\.(qz|QZ|c|C|cpp|CPP|h|H|hpp|HPP|i|pre|inl) \([0-9]+,[0-9]+\): .* in context of class .* \[{.*\.(qz|QZ|c|C|cpp|CPP|h|H|hpp|HPP)} \({[0-9]+},{[0-9]+}\)\].*$)re",
    LR"re(^([A-Za-z]:)?[^:*?"<>|]*\.(qz|QZ|c|C|cpp|CPP|h|H|hpp|HPP|i|pre|inl) \([0-9]+,[0-9]+\): .*\(see {.*\.html?\#[0-9]+}\).*$)re",
};

int checkedKind(CompilerErrorInfoType::_eEnum kind) {
    const int k = static_cast<int>(kind);
    if (k < 0 || k >= CompilerErrorInfo::kindCount) throw _xNoChoice(sourceName, __LINE__);
    return k;
}

// Kinds above the last one read the last one; negative kinds raise.
int readKind(CompilerErrorInfoType::_eEnum kind) {
    const int k = static_cast<int>(kind);
    if (k < 0) throw _xNoChoice(sourceName, __LINE__);
    return k < CompilerErrorInfo::kindCount ? k : CompilerErrorInfo::kindCount - 1;
}

_eSeq<wchar_t> textOf(const wchar_t* p) {
    int n = 0;
    while (p[n] != L'\0') ++n;
    return _eSeq<wchar_t>::fromLiteral(n, p);
}

// The four patterns compiled once, released at exit.
const _eHndl<RegularExpression>& compiledPattern(int kind) {
    struct Table {
        _eHndl<RegularExpression> patterns[CompilerErrorInfo::kindCount];
        Table() {
            for (int k = 0; k < CompilerErrorInfo::kindCount; ++k) patterns[k] = compileRegex(textOf(patternTexts[k]));
        }
    };
    // Built on the first call, and only once even with several threads. If a pattern raises while
    // compiling, the table does not count as built and the next call tries again.
    static const Table table;
    return table.patterns[kind];
}

// The value of the leading decimal digits, INT_MAX when it does not fit.
std::int32_t numberOf(const _eSeq<wchar_t>& digits) {
    // The wider type leaves room for the step before the test: the value is at most INT_MAX when
    // it is multiplied by ten. The text 12a gives 12, an empty text 0, and 2147483648 gives
    // INT_MAX.
    std::int64_t value = 0;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        const wchar_t c = digits.at(i);
        if (c < L'0' || c > L'9') break;
        value = value * 10 + (c - L'0');
        if (value > INT_MAX) return INT_MAX;
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

bool locationEquals(const CompilerErrorLocation& a, const CompilerErrorLocation& b) {
    return a.column == b.column && a.line == b.line && a.file == b.file;
}

_eSeq<wchar_t> compilerMessagePattern(CompilerErrorInfoType::_eEnum kind) {
    return textOf(patternTexts[checkedKind(kind)]);
}

bool CompilerErrorInfo::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    // The exact type is compared, which makes the cast below valid.
    if (other == nullptr || other->typeId() != typeid(CompilerErrorInfo)) return false;
    const auto& o = *static_cast<const CompilerErrorInfo*>(other);
    if (!(message == o.message)) return false;
    for (int k = 0; k < kindCount; ++k) {
        if (found[k] != o.found[k]) return false;
        // Locations count only where both sides have found one; contents of an entry not found do
        // not matter.
        if (found[k] && !locationEquals(locations[k], o.locations[k])) return false;
    }
    return true;
}

// Without a match the entry of this kind stays as it was, so an earlier result is not cleared.
bool CompilerErrorInfo::parseErrorLine(CompilerErrorInfoType::_eEnum kind) {
    const int k = checkedKind(kind);
    const _eHndl<_eAny> result = compiledPattern(k)->matchCaptures(message);
    if (!result) return false;
    const auto& captures = static_cast<const _eStorableWrapper<_eSeq<_eSeq<wchar_t>>>*>(result.get())->value;
    const int count = captures.size();
    CompilerErrorLocation found_;
    // The braces in the patterns mark the captures, in the order file, line, column.
    if (count > 0) found_.file = captures.at(0);
    switch (k) {
        case CompilerErrorInfoType::errorLoc:
            if (count > 1) found_.line = numberOf(captures.at(1));
            // Captures a.cpp, 12 and 5 give column 5; with only a.cpp and 12 the column becomes 1.
            found_.column = count > 2 ? numberOf(captures.at(2)) : 1;
            break;
        case CompilerErrorInfoType::declarationLoc:
        case CompilerErrorInfoType::contextLoc:
            if (count > 1) found_.line = numberOf(captures.at(1));
            if (count > 2) found_.column = numberOf(captures.at(2));
            break;
        // The last pattern captures page and #number as one text, which stays whole in the file
        // field.
        default:
            break;
    }
    locations[k] = found_;
    found[k] = true;
    return true;
}

bool CompilerErrorInfo::hasLocation(CompilerErrorInfoType::_eEnum kind) const { return found[readKind(kind)]; }

CompilerErrorLocation CompilerErrorInfo::getLocationByType(CompilerErrorInfoType::_eEnum kind) const {
    return locations[readKind(kind)];
}

_eSeq<wchar_t> CompilerErrorInfo::locationFile(CompilerErrorInfoType::_eEnum kind) const {
    return locations[readKind(kind)].file;
}

}  // namespace qzrt
