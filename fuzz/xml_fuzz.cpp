// Any bytes through the XML lexer and XMLParser with the plain builder,
// three ways: stepping through every table entry one token at a time (the
// reference), with the parser's shortcuts one token at a time, and with the
// shortcuts over whole runs of characters (parseInput).  The three must give
// the same tree (compared by value, locations included), the same parser and
// lexer errors, counts, state and final position.  The reference parse is
// over by the first EndOfInput, with a result and no parser error or with no
// result and exactly one error (a syntax error or too deep a nesting)
// located in the input or just after its end; besides, each reference to a
// character XML does not allow is an error of its own ("&#...;"), which
// leaves the parse going.  Every text of the tree is then read and the trees
// released.  Input in an encoding the lexer does not read is refused when
// opened, with one error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "os/OsLib.hpp"
#include "xml/Builder.hpp"
#include "xml/Startup.hpp"
#include "xml/XMLLex.hpp"
#include "xml/XMLParser.hpp"
#include "xml_ways.hpp"

using namespace qzrt;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

std::size_t readTexts(const XMLContentItem& item, const ReferenceContext& context) {
    if (item.typeId() == typeid(XMLCharData)) return static_cast<std::size_t>(static_cast<const XMLCharData&>(item).text.size());
    if (item.typeId() == typeid(XMLCDSect)) return static_cast<std::size_t>(static_cast<const XMLCDSect&>(item).text.size());
    if (const auto* ref = dynamic_cast<const XMLReference*>(&item))
        return static_cast<std::size_t>(ref->text(context).size());
    const auto* element = dynamic_cast<const PlainElement*>(&item);
    check(element != nullptr);
    std::size_t n = static_cast<std::size_t>(element->name.size());
    for (int i = 0; i < element->attributes.size(); ++i) n += element->attributes.pairAt(i).second->text(context).size();
    for (int i = 0; i < element->content->items.size(); ++i) n += readTexts(*element->content->items.at(i), context);
    return n;
}

using xmlways::Outcome;
using xmlways::Way;

Outcome parse(const std::uint8_t* data, std::size_t size, Way way) {
    static const _eHndl<Environment> environment(new Environment(L"/fuzz/xml"));
    Outcome out;
    _eHndl<XMLLex> lexer(new XMLLex(environment, 4));
    lexer->openMemory(nullptr, data, size, out.opened);
    xmlways::run(*lexer, way, out);
    return out;
}

void checkSame(const Outcome& reference, const Outcome& other) {
    check(other.opened == reference.opened && other.finished == reference.finished);
    check(!other.result == !reference.result);
    if (reference.result) check(reference.result->equals(other.result.get()));
    check(other.errors == reference.errors);
    check(other.lexerErrors == reference.lexerErrors);
    check(other.tokenCount == reference.tokenCount && other.state == reference.state && other.depth == reference.depth);
    check(other.end && reference.end && *other.end == *reference.end);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = (startXml(), true);
    (void)started;

    const Outcome reference = parse(data, size, Way::reference);
    checkSame(reference, parse(data, size, Way::tokens));
    checkSame(reference, parse(data, size, Way::runs));

    if (!reference.opened) {
        // Only an encoding the lexer does not read is refused when opened.
        check(reference.lexerErrors.size() == 1 &&
              reference.lexerErrors.at(0)->kind == XMLErrorType::encodingNotSupported);
        return 0;
    }
    check(reference.finished);
    _eHndl<XMLError> ending;
    int endings = 0;
    for (int i = 0; i < reference.errors.size(); ++i) {
        const _eHndl<XMLError> error = reference.errors.at(i);
        check(error->location && error->location->line >= 1 && error->location->column >= 1);
        if (reference.endOfInput) check(compareLocations(*error->location, *reference.endOfInput) != 2);
        const bool characterReference = error->kind == XMLErrorType::unexpectedToken &&
                                        error->arguments.size() == 1 &&
                                        error->arguments.at(0).startsWith(_eSeq<wchar_t>::fromCString(L"&#"));
        if (characterReference) continue;
        ending = error;
        ++endings;
    }
    if (reference.result) {
        check(endings == 0);
        const auto* document = dynamic_cast<const PlainDocument*>(reference.result.get());
        check(document != nullptr && document->root);
        const ReferenceContext context;
        (void)readTexts(*document->root, context);
    } else {
        check(endings == 1);
        check(ending->kind == XMLErrorType::unexpectedToken || ending->kind == XMLErrorType::nestingTooDeep);
    }
    return 0;
}
