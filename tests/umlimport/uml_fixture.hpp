// Helpers for the importer's tests: token lists from literals, and the text
// a layout or a writer puts into a stream held in memory.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "os/OsLib.hpp"
#include "umlimport/ImportOptions.hpp"
#include "umlimport/ZorvaneElements.hpp"

namespace qztest {

// Each word becomes one token as it stands, without being split at blanks, and the order is kept.
inline qzuml::TokenList tokens(std::initializer_list<std::wstring> words) {
    qzuml::TokenList list;
    for (const std::wstring& w : words) list.append(qzrt::runtimeString(w));
    return list;
}

// The UTF-8 bytes of a wide text.
inline std::string utf8(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        // Each wchar_t is taken as a whole code point, which holds where it has 32 bits, as on
        // Linux. Surrogate pairs are not joined.
        const auto u = static_cast<std::uint32_t>(c);
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            // For U+00E9 the upper bits give 0xC0 | 3 = 0xC3 and the lower six 0x80 | 0x29 = 0xA9.
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (u >> 18));
            out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

// What ElementBase::writeTo writes for the elements, and its result.
struct Layout {
    std::string text;
    // Starts as success, because writeTo receives it by reference as its place for the outcome.
    qzrt::FileError::_eEnum result = qzrt::FileError::success;
};

inline Layout layOut(const qzuml::ElementBase& elements, const qzuml::ImportOptions& options) {
    // The C library turns wide characters into bytes by the current locale, so it is set before
    // the stream is opened. The setting is for the whole process and stays after the call.
    std::setlocale(LC_ALL, "C.UTF-8");
    char* buffer = nullptr;
    std::size_t length = 0;
    std::FILE* stream = ::open_memstream(&buffer, &length);
    Layout out;
    if (!stream) {
        ADD_FAILURE() << "open_memstream failed";
        return out;
    }
    {
        // The inner block ends the life of file before the stream below it is closed.
        qzrt::Environment environment(L"/opt/qz/bin/qzgui");
        qzrt::FileRef file(stream, true);
        elements.writeTo(environment, file, options, out.result);
    }
    // open_memstream brings buffer and length up to date on a flush or a close, so they are read
    // after fclose. The buffer then belongs to the caller and is released with free.
    std::fclose(stream);
    out.text.assign(buffer, length);
    std::free(buffer);
    return out;
}

inline std::string layOut(std::initializer_list<std::wstring> words,
                          const qzuml::ImportOptions& options = qzuml::ImportOptions()) {
    // The result is dropped here; a test that needs it calls the overload above.
    return layOut(qzuml::ZorvaneElements(tokens(words)), options).text;
}

}  // namespace qztest
