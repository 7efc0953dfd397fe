// The dialect translated for PCRE2: "{...}" becomes "(...)", "(...)" becomes
// "(?:...)", "\\#" becomes "#"; sets are copied as they stand.
#pragma once

#include <string>

namespace qztest {

// Rewrites a pattern in one pass from left to right, with inSet as the only state carried between
// characters.
inline std::wstring toPcre(const std::wstring& pattern) {
    std::wstring out;
    bool inSet = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const wchar_t c = pattern[i];
        // Escaped pairs are handled before the set state is looked at, so an escaped ] doesn't end
        // a set. A backslash at the very end has no partner and is copied as it is.
        if (c == L'\\' && i + 1 < pattern.size()) {
            const wchar_t next = pattern[++i];
            if (next == L'#')
                out += L'#';
            else
                (out += L'\\') += next;
            continue;
        }
        if (inSet) {
            if (c == L']') inSet = false;
            out += c;
        } else if (c == L'[') {
            inSet = true;
            out += c;
            if (i + 1 < pattern.size() && pattern[i + 1] == L'^') out += pattern[++i];
        } else if (c == L'{') {
            out += L'(';
        } else if (c == L'}') {
            out += L')';
        } else if (c == L'(') {
            out += L"(?:";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace qztest
