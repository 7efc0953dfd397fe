// PCRE2 beside the regular-expression engine: the library's entry points,
// loaded at run time (libpcre2-32), a pattern compiled in the engine's
// dialect, and the generated tool output lines both sides match.  Without
// PCRE2's header at build time QZ_BENCH_PCRE2 is 0 and only the lines remain.
#pragma once

#include <dlfcn.h>

#if __has_include(<pcre2.h>)
#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>
#define QZ_BENCH_PCRE2 1
#else
#define QZ_BENCH_PCRE2 0
#endif

#include <string>
#include <vector>

#include "../tests/regex/pcre_translate.hpp"
#include "../tests/regex/regex_lines.hpp"
#include "cpp/Seq.hpp"

namespace benchpcre {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kLines = 5000;
#else
constexpr int kLines = 100000;
#endif

// A line in both forms: the flat text PCRE2 reads and the engine's sequence.
struct Line {
    std::wstring flat;
    qzrt::_eSeq<wchar_t> text;
};

inline Line makeLine(const std::wstring& s) {
    return Line{s, qzrt::_eSeq<wchar_t>::fromLiteral(static_cast<int>(s.size()), s.data())};
}

// kLines generated tool output lines, the same for every benchmark (fixed seed).
inline const std::vector<Line>& outputLines() {
    static const std::vector<Line> lines = [] {
        std::vector<Line> out;
        qztest::OutputLineMaker maker(20261217u);
        for (int i = 0; i < kLines; ++i) out.push_back(makeLine(maker.line()));
        return out;
    }();
    return lines;
}

#if QZ_BENCH_PCRE2

// The PCRE2 entry points, looked up in the shared library once.
struct Pcre {
    decltype(&pcre2_compile_32) compile = nullptr;
    decltype(&pcre2_jit_compile_32) jitCompile = nullptr;
    decltype(&pcre2_match_data_create_from_pattern_32) matchData = nullptr;
    decltype(&pcre2_match_32) match = nullptr;
    decltype(&pcre2_match_data_free_32) freeMatchData = nullptr;
    decltype(&pcre2_code_free_32) freeCode = nullptr;
    bool ok = false;

    static const Pcre& get() {
        static const Pcre instance;
        return instance;
    }

private:
    Pcre() {
        void* lib = dlopen("libpcre2-32.so.0", RTLD_NOW | RTLD_LOCAL);
        if (lib == nullptr) return;
        compile = reinterpret_cast<decltype(compile)>(dlsym(lib, "pcre2_compile_32"));
        jitCompile = reinterpret_cast<decltype(jitCompile)>(dlsym(lib, "pcre2_jit_compile_32"));
        matchData = reinterpret_cast<decltype(matchData)>(dlsym(lib, "pcre2_match_data_create_from_pattern_32"));
        match = reinterpret_cast<decltype(match)>(dlsym(lib, "pcre2_match_32"));
        freeMatchData = reinterpret_cast<decltype(freeMatchData)>(dlsym(lib, "pcre2_match_data_free_32"));
        freeCode = reinterpret_cast<decltype(freeCode)>(dlsym(lib, "pcre2_code_free_32"));
        ok = compile && jitCompile && matchData && match && freeMatchData && freeCode;
    }
};

// A pattern of the engine's dialect compiled by PCRE2: translated, anchored,
// "." taking line ends and "$" the very end.  `release` frees it.
struct PcrePattern {
    pcre2_code_32* code = nullptr;
    pcre2_match_data_32* data = nullptr;

    // False when PCRE2 is missing or does not take the pattern.
    bool compile(const std::wstring& pattern, bool jit) {
        const Pcre& p = Pcre::get();
        if (!p.ok) return false;
        const std::wstring translated = qztest::toPcre(pattern);
        int error = 0;
        PCRE2_SIZE offset = 0;
        code = p.compile(reinterpret_cast<PCRE2_SPTR32>(translated.data()), translated.size(),
                         PCRE2_ANCHORED | PCRE2_DOTALL | PCRE2_DOLLAR_ENDONLY, &error, &offset, nullptr);
        if (code == nullptr) return false;
        if (jit) p.jitCompile(code, PCRE2_JIT_COMPLETE);
        data = p.matchData(code, nullptr);
        return data != nullptr;
    }
    bool ok() const { return data != nullptr; }
    // PCRE2's result: above 0 for a match, else a PCRE2_ERROR_… code.
    int match(const std::wstring& line) const {
        return Pcre::get().match(code, reinterpret_cast<PCRE2_SPTR32>(line.data()), line.size(), 0, 0, data,
                                 nullptr);
    }
    void release() {
        const Pcre& p = Pcre::get();
        if (data != nullptr) p.freeMatchData(data);
        if (code != nullptr) p.freeCode(code);
        data = nullptr;
        code = nullptr;
    }
};

#endif

}  // namespace benchpcre
