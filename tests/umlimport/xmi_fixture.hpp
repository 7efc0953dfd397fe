// Reading small XMI texts into the importer's element tree for tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "os/OsLib.hpp"
#include "umlimport/Dictionary.hpp"
#include "umlimport/XMLElements.hpp"
#include "xml/XMLLex.hpp"
#include "xml/XMLParser.hpp"

namespace qztest {

using namespace qzrt;
using namespace qzuml;

// Copies the characters one at a time through at(), so an empty sequence gives an empty string.
inline std::wstring str(const _eSeq<wchar_t>& s) {
    std::wstring out;
    for (int i = 0; i < s.size(); ++i) out += s.at(i);
    return out;
}

inline Text txt(const wchar_t* s) { return Text::fromCString(s); }

// The document read from the bytes, or null; the parser's errors land in
// `errors`.
inline _eHndl<XMLDocument> readXmi(const std::string& bytes, _eSet<_eHndl<XMLError>>* errors = nullptr) {
    // Made on the first call and shared by later ones, while the lexer and the parser are new for
    // each text.
    static const _eHndl<Environment> env(new Environment(L"/opt/t/bin/prog"));
    _eHndl<XMLLex> lexer(new XMLLex(env, 4));
    bool opened = false;
    lexer->openMemory(nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), opened);
    EXPECT_TRUE(opened);
    _eHndl<XMLParser> parser(
        new XMLParser(_eHndl<ParseControl>(new ParseControl()), 0, _eHndl<XMLBuilder>(new UmlBuilder())));
    // The cap allows at most size + 2 tokens, so 3 bytes allow 5; a parser that never finishes
    // fails the expectation below instead of hanging the test.
    for (std::size_t n = 0; !parser->finished && n <= bytes.size() + 1; ++n) parser->parseToken(lexer->nextToken());
    EXPECT_TRUE(parser->finished);
    if (errors) *errors = parser->errors;
    const _eHndl<StackValue> result = parser->getResult();
    if (!result) return nullptr;
    // The cast to a reference throws std::bad_cast for a result of another class, so null is
    // returned just for a missing result.
    return _eHndl<XMLDocument>(&dynamic_cast<XMLDocument&>(*result));
}

}  // namespace qztest
