// Any bytes through the XML lexer and XMLParser with the plain builder.  The
// parse is over by the first EndOfInput, with a result and no parser error or
// with no result and exactly one error (a syntax error or too deep a
// nesting) located in the input or just after its end.  Every text of the
// tree is then read and the tree released.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "os/OsLib.hpp"
#include "xml/Builder.hpp"
#include "xml/Startup.hpp"
#include "xml/XMLLex.hpp"
#include "xml/XMLParser.hpp"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = (startXml(), true);
    (void)started;
    static const _eHndl<Environment> environment(new Environment(L"/fuzz/xml"));

    _eHndl<XMLLex> lexer(new XMLLex(environment, 4));
    bool opened = false;
    lexer->openMemory(nullptr, data, size, opened);
    if (!opened) {
        // Only an encoding the lexer does not read is refused when opened.
        check(lexer->getErrors().size() == 1 && lexer->getErrors().at(0)->kind == XMLErrorType::encodingNotSupported);
        return 0;
    }
    _eHndl<XMLParser> parser(new XMLParser(_eHndl<ParseControl>(new ParseControl()), 0));
    _eHndl<Location> end;
    while (!parser->finished) {
        const _eHndl<Terminal> token = lexer->nextToken();
        parser->parseToken(token);
        if (token->code == EndOfInput) {
            end = token->location;
            break;
        }
    }
    check(parser->finished);
    const _eHndl<StackValue> result = parser->getResult();
    if (result) {
        check(parser->errors.size() == 0);
        const auto* document = dynamic_cast<const PlainDocument*>(result.get());
        check(document != nullptr && document->root);
        const ReferenceContext context;
        (void)readTexts(*document->root, context);
    } else {
        check(parser->errors.size() == 1);
        const _eHndl<XMLError> error = parser->errors.at(0);
        check(error->kind == XMLErrorType::unexpectedToken || error->kind == XMLErrorType::nestingTooDeep);
        check(error->location && error->location->line >= 1 && error->location->column >= 1);
        if (end) check(compareLocations(*error->location, *end) != 2);
    }
    return 0;
}
