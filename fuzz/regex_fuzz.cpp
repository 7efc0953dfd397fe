// The pattern parser on any bytes (UTF-8, invalid sequences as U+FFFD): it
// ends with a tree or a fault position between 0 and the pattern's length,
// and a tree has the shapes the machine builder relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "regex/Regex.hpp"
#include "regex/Startup.hpp"

using namespace qzrt;

namespace {

std::wstring decodeUtf8(const std::uint8_t* data, std::size_t size) {
    std::wstring out;
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t b = data[i];
        int extra = 0;
        std::uint32_t code = 0;
        std::uint32_t least = 0;
        if (b < 0x80) {
            code = b;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1, code = b & 0x1F, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, code = b & 0x0F, least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, code = b & 0x07, least = 0x10000;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= size || (data[j] & 0xC0) != 0x80) break;
            code = (code << 6) | (data[j] & 0x3F);
        }
        if (j != i + 1 + static_cast<std::size_t>(extra) || code < least || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF)) {
            out.push_back(0xFFFD);
            i = j > i + 1 ? j : i + 1;
            continue;
        }
        out.push_back(static_cast<wchar_t>(code));
        i = j;
    }
    return out;
}

_eSeq<wchar_t> runtimeString(const std::wstring& s) {
    return _eSeq<wchar_t>::fromLiteral(static_cast<int>(s.size()), s.data());
}

bool isLiteral(const RegExElement* e) {
    const auto* p = dynamic_cast<const PlainElement*>(e);
    return p != nullptr && p->match->kind() == MatchType::Kind::String;
}

// The shapes of a parsed tree; aborts on a violation.
void checkShape(const RegExElement* e, int depth) {
    if (e == nullptr || depth > 1000) std::abort();
    if (const auto* p = dynamic_cast<const PlainElement*>(e)) {
        if (!p->match || p->match->kind() == MatchType::Kind::Empty) std::abort();
        if (p->match->kind() == MatchType::Kind::String &&
            static_cast<const MatchString*>(p->match.get())->literal.size() < 1)
            std::abort();
    } else if (const auto* g = dynamic_cast<const GroupedElement*>(e)) {
        if (g->elements.size() < (g->capturing ? 1 : 2)) std::abort();
        for (int i = 0; i < g->elements.size(); ++i) {
            if (i > 0 && isLiteral(g->elements.at(i - 1).get()) && isLiteral(g->elements.at(i).get())) std::abort();
            checkShape(g->elements.at(i).get(), depth + 1);
        }
    } else if (const auto* c = dynamic_cast<const ChoiceElement*>(e)) {
        if (c->alternatives.size() < 2) std::abort();
        if (dynamic_cast<const ChoiceElement*>(c->alternatives.last().get()) != nullptr) std::abort();
        for (int i = 0; i < c->alternatives.size(); ++i) checkShape(c->alternatives.at(i).get(), depth + 1);
    } else if (const auto* r = dynamic_cast<const RepeatedElement*>(e)) {
        if (r->oneOrMore && r->optional) std::abort();
        checkShape(r->element.get(), depth + 1);
    } else {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    regexStartup();
    const std::wstring pattern = decodeUtf8(data, size);
    const _eHndl<RegularExpressionParser> parser(new RegularExpressionParser(runtimeString(pattern)));
    const _eHndl<_eAny> parsed = parser->parseExpression();
    if (const auto* root = dynamic_cast<const RegExElement*>(parsed.get())) {
        checkShape(root, 0);
    } else {
        const auto* fault = dynamic_cast<const _eBasicTypeWrapper<int>*>(parsed.get());
        if (fault == nullptr || fault->value < 0 || fault->value > static_cast<int>(pattern.size())) std::abort();
    }
    return 0;
}
