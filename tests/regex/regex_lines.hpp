// Patterns and lines shared by the regular-expression tests, the fuzz target
// and the benchmark: the system's own patterns, generated tool output and
// hostile lines.
#pragma once

#include <string>
#include <vector>

namespace qztest {

// The patterns the system itself uses: the four message-line patterns, the
// desktop-message pattern and the word pattern.
inline const std::vector<std::wstring>& systemPatterns() {
    static const std::vector<std::wstring> patterns = {
        LR"RE(^{([A-Za-z]:)?[^:*?"<>|]*\.(qz|QZ|cpp|CPP|hpp|HPP|c|C|h|H|java|JAVA|cs|CS|i|pre|inl)} ?(:{[0-9]+}|\({[0-9]+}(,{[0-9]+})?\)) ?: .*$)RE",
        LR"RE(^([A-Za-z]:)?[^:*?"<>|]*\.(qz|QZ|c|C|cpp|CPP|h|H|hpp|HPP|i|pre|inl) \([0-9]+,[0-9]+\): .*(\(defined at {.*\.(qz|QZ|c|C|cpp|CPP|h|H|hpp|HPP)} \({[0-9]+},{[0-9]+}\)\).*|(, declared at|Clashing declarations|, see) +\[{.*\.(qz|QZ|c|C|cpp|CPP|h|H|hpp|HPP)} \({[0-9]+},{[0-9]+}\)\][^\]]*)$)RE",
        LR"RE(^([A-Za-z]:)?[^:*?"<>|]*\.(qz|QZ|c|C|cpp|CPP|h|H|hpp|HPP|i|pre|inl) \([0-9]+,[0-9]+\): .* in context of class .* \[{.*\.(qz|QZ|c|C|cpp|CPP|h|H|hpp|HPP)} \({[0-9]+},{[0-9]+}\)\].*$)RE",
        LR"RE(^([A-Za-z]:)?[^:*?"<>|]*\.(qz|QZ|c|C|cpp|CPP|h|H|hpp|HPP|i|pre|inl) \([0-9]+,[0-9]+\): .*\(see {.*\.html?\#[0-9]+}\).*$)RE",
        LR"RE(^WX_DDE#{[^#]+}#[^#]*#[^#]*#{[^,]+},.*$)RE",
        LR"RE(( *{([^ "]|"[^"]*["$])+})*)RE",
    };
    return patterns;
}

// Tool output lines for the message-line patterns, from a fixed seed:
// message lines with each kind of location (drive letters, blanks and
// parentheses in paths included) and progress lines.
class OutputLineMaker {
public:
    explicit OutputLineMaker(unsigned seed) : state(seed ? seed : 1u) {}

    std::wstring line() {
        switch (pick(8)) {
            case 0: return L"Compiling " + path() + L" ...";
            case 1: return L"Done: " + number() + L" files, " + number() + L" warnings.";
            case 2: return location() + L": Error: type mismatch (defined at " + path() + L" (" + number() + L"," +
                           number() + L")) in expression";
            case 3: return location() + L": Warning: name clash" +
                           (pick(2) ? L", see" : L", declared at") + L" [" + path() + L" (" + number() + L"," +
                           number() + L")] here";
            case 4: return location() + L": Error: precondition failed in context of class Account [" + path() +
                           L" (" + number() + L"," + number() + L")]";
            case 5: return location() + L": Warning: unproven (see out/report" + number() + L".htm" +
                           (pick(2) ? L"l" : L"") + L"#" + number() + L") details";
            case 6: return path() + (pick(2) ? L":" + number() : L"(" + number() + L")") + L": error: missing ;";
            default: return location() + L": Error: undeclared identifier 'x" + number() + L"'";
        }
    }

private:
    unsigned next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int pick(int n) { return static_cast<int>(next() % static_cast<unsigned>(n)); }
    std::wstring number() { return std::to_wstring(1 + pick(2000)); }
    std::wstring path() {
        static const wchar_t* const dirs[] = {L"src/", L"C:\\My Files (x86)\\proj\\", L"lib/util/", L"D:/work/",
                                              L"", L"/home/user/project dir/"};
        static const wchar_t* const names[] = {L"main", L"account", L"list (copy)", L"x"};
        static const wchar_t* const exts[] = {L".qz", L".cpp", L".h", L".hpp", L".c", L".QZ"};
        return std::wstring(dirs[pick(6)]) + names[pick(4)] + exts[pick(6)];
    }
    std::wstring location() { return path() + L" (" + number() + L"," + number() + L")"; }

    unsigned state;
};

// A hostile line of about `length` characters for each message-line pattern:
// a location, then one fragment repeated.
inline std::wstring hostileLine(int kind, int length) {
    static const wchar_t* const fragments[] = {L"a.qz (1,", L", see [a.qz (1,1)]x]", L" in context of class [a.qz (1,x",
                                               L"(see a.htm#1x"};
    std::wstring line = L"src/main.qz (12,5): ";
    while (static_cast<int>(line.size()) < length) line += fragments[kind];
    line.resize(static_cast<std::size_t>(length));
    return line;
}

}  // namespace qztest
