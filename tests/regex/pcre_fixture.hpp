// PCRE2 (32-bit code units) on patterns of the dialect, to compare the engine
// with it.  Matches are anchored at the start, "." takes line ends and "$" is
// the very end of the text.
#pragma once

#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>

#include "pcre_translate.hpp"

#include <string>
#include <vector>

namespace qztest {

// A compiled PCRE2 pattern with its match data.
class PcrePattern {
public:
    explicit PcrePattern(const std::wstring& dialectPattern, bool jit = false) {
        const std::wstring translated = toPcre(dialectPattern);
        int error = 0;
        PCRE2_SIZE offset = 0;
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(),
                             PCRE2_ANCHORED | PCRE2_DOTALL | PCRE2_DOLLAR_ENDONLY, &error, &offset, nullptr);
        if (code != nullptr) {
            data = pcre2_match_data_create_from_pattern(code, nullptr);
            if (jit) jitted = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
        }
    }
    ~PcrePattern() {
        pcre2_match_data_free(data);
        pcre2_code_free(code);
    }
    PcrePattern(const PcrePattern&) = delete;
    PcrePattern& operator=(const PcrePattern&) = delete;

    bool valid() const { return code != nullptr; }
    bool isJitted() const { return jitted; }

    // PCRE2's result code: above 0 for a match, PCRE2_ERROR_NOMATCH, or an
    // error (the match limit among them).  `groups` receives the set groups
    // in order.
    int match(const std::wstring& text, std::vector<std::wstring>* groups = nullptr) const {
        const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data, nullptr);
        if (rc > 0 && groups != nullptr) {
            groups->clear();
            const PCRE2_SIZE* v = pcre2_get_ovector_pointer(data);
            for (int g = 1; g < rc; ++g) {
                if (v[2 * g] == PCRE2_UNSET) continue;
                groups->push_back(text.substr(v[2 * g], v[2 * g + 1] - v[2 * g]));
            }
        }
        return rc;
    }

private:
    pcre2_code* code = nullptr;
    pcre2_match_data* data = nullptr;
    bool jitted = false;
};

}  // namespace qztest
