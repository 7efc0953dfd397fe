// The three ways of running XMLParser over a document, which must agree: the
// reference steps through every table entry one token at a time; the
// shortcuts are fed one token at a time; the shortcuts take whole runs of
// characters (parseInput).  Shared by the differential test and the fuzz
// target, so both compare the same things.
#pragma once

#include <cstdint>

#include "xml/XMLLex.hpp"
#include "xml/XMLParser.hpp"

namespace xmlways {

using namespace qzrt;

enum class Way { reference, tokens, runs };

struct Outcome {
    bool opened = false;
    bool finished = false;
    _eHndl<StackValue> result;
    _eSet<_eHndl<XMLError>> errors;
    _eSet<_eHndl<XMLError>> lexerErrors;
    std::uint64_t tokenCount = 0;
    std::int32_t state = 0;
    std::int32_t depth = 0;
    _eHndl<Location> endOfInput;  // of the first EndOfInput fed (token ways)
    _eHndl<Location> end;         // where the lexer stands at the end
};

// Parses what `lexer` has opened one of the ways; `out.opened` says whether
// the lexer opened its input.  A file the lexer read is closed after.
inline void run(XMLLex& lexer, Way way, Outcome& out) {
    _eHndl<XMLParser> parser(new XMLParser(_eHndl<ParseControl>(new ParseControl()), 0, nullptr,
                                           way == Way::reference ? XMLParser::Stepping::everyEntry
                                                                 : XMLParser::Stepping::shortcuts));
    if (out.opened) {
        if (way == Way::runs) {
            parser->parseInput(lexer);
        } else {
            while (!parser->finished) {
                const _eHndl<Terminal> token = lexer.nextToken();
                parser.makeUnique();
                parser->parseToken(token);
                if (token->code == EndOfInput) {
                    out.endOfInput = token->location;
                    break;
                }
            }
        }
        if (lexer.file) lexer.close();
    }
    out.finished = parser->finished;
    out.result = parser->getResult();
    out.errors = parser->errors;
    out.lexerErrors = lexer.getErrors();
    out.tokenCount = parser->tokenCount;
    out.state = parser->state;
    out.depth = parser->stack.depth();
    out.end = lexer.location;
}

}  // namespace xmlways
