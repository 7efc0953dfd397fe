// Whole documents through the lexer, XMLParser and the plain builder: the
// tree each accepted document gives, or the one error of a refused one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/OsLib.hpp"
#include "xml_documents.hpp"
#include "xml/Builder.hpp"
#include "xml/Startup.hpp"
#include "xml/XMLLex.hpp"
#include "xml/XMLParser.hpp"

using namespace qzrt;
using xmldocs::Row;

namespace {

const _eHndl<Environment>& env() {
    static const _eHndl<Environment> e(new Environment(L"/opt/t/bin/prog"));
    return e;
}

std::string utf8(const _eSeq<wchar_t>& s) {
    std::string out;
    for (int i = 0; i < s.size(); ++i) {
        const auto c = static_cast<std::uint32_t>(s.at(i));
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string at(const _eHndl<Location>& l) {
    return "(" + std::to_string(l->line) + "," + std::to_string(l->column) + ")";
}

std::string errorText(const XMLError& e) {
    std::string s = std::to_string(e.kind) + at(e.location);
    for (int i = 0; i < e.arguments.size(); ++i) s += (i ? "," : ":") + utf8(e.arguments.at(i));
    return s;
}

std::string errorsOf(const _eSet<_eHndl<XMLError>>& errors) {
    std::string s;
    for (int i = 0; i < errors.size(); ++i) s += "!" + errorText(*errors.at(i));
    return s;
}

std::string summary(const XMLContentItem& item) {
    const ReferenceContext context;
    if (item.typeId() == typeid(XMLCharData)) return "\"" + utf8(static_cast<const XMLCharData&>(item).text) + "\"";
    if (item.typeId() == typeid(XMLCDSect)) return "[" + utf8(static_cast<const XMLCDSect&>(item).text) + "]";
    if (item.typeId() == typeid(XMLCharReference))
        return "&#" + std::to_string(static_cast<const XMLCharReference&>(item).value) + "=" +
               utf8(static_cast<const XMLReference&>(item).text(context)) + ";";
    if (item.typeId() == typeid(XMLEntityReference))
        return "&" + utf8(static_cast<const XMLEntityReference&>(item).name) + "=" +
               utf8(static_cast<const XMLReference&>(item).text(context)) + ";";
    const auto& e = dynamic_cast<const PlainElement&>(item);
    std::string s = "<" + utf8(e.name) + at(e.location) + at(e.content->location);
    for (int i = 0; i < e.attributes.size(); ++i) {
        const auto pair = e.attributes.pairAt(i);
        s += " " + utf8(pair.first) + "=" + utf8(pair.second->text(context));
    }
    s += errorsOf(e.errors) + ">";
    for (int i = 0; i < e.content->items.size(); ++i) s += summary(*e.content->items.at(i));
    return s + "</>";
}

struct Outcome {
    std::string tree;     // of an accepted document
    std::string errors;   // the parser's errors
    _eSet<_eHndl<XMLError>> errorSet;
};

Outcome parse(const std::string& bytes, const _eHndl<FileName>& name = nullptr) {
    _eHndl<XMLLex> lexer(new XMLLex(env(), 4));
    bool opened = false;
    lexer->openMemory(name, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), opened);
    EXPECT_TRUE(opened);
    _eHndl<XMLParser> parser(new XMLParser(_eHndl<ParseControl>(new ParseControl()), 0));
    for (std::size_t n = 0; !parser->finished && n <= bytes.size() + 1; ++n) parser->parseToken(lexer->nextToken());
    EXPECT_TRUE(parser->finished);
    Outcome out;
    out.errors = errorsOf(parser->errors);
    out.errorSet = parser->errors;
    const _eHndl<StackValue> result = parser->getResult();
    if (result) {
        const auto& doc = dynamic_cast<const PlainDocument&>(*result);
        out.tree = "doc" + at(doc.location) + summary(*doc.root);
    }
    return out;
}

class XMLDocuments : public ::testing::Test {
protected:
    void SetUp() override { startXml(); }
};

TEST_F(XMLDocuments, AcceptedDocumentsGiveTheirTrees) {
    for (const Row& r : xmldocs::accepted()) {
        SCOPED_TRACE(r.input);
        const Outcome o = parse(r.input);
        EXPECT_EQ(o.tree, r.tree);
        EXPECT_EQ(o.errors, "");
    }
}

TEST_F(XMLDocuments, RefusedDocumentsGiveOneLocatedError) {
    for (const Row& r : xmldocs::refused()) {
        SCOPED_TRACE(r.input);
        const Outcome o = parse(r.input);
        EXPECT_EQ(o.tree, "");
        EXPECT_EQ(o.errors, r.error);
    }
}

// A reference to a character XML does not allow is an error at the
// reference, naming it as written in decimal or hexadecimal; the document
// is read on (the reference stands for U+FFFD), each such reference its
// own error.  References to allowed characters are no errors.
TEST_F(XMLDocuments, ReferencesToCharactersXmlDoesNotAllowAreErrors) {
    const std::string U = xmldocs::U;
    const struct {
        std::string input;
        std::string errors;
    } cases[] = {
        {"<a>&#0;</a>", "!" + U + "(1,4):&#0;"},
        {"<a>x&#11;y&#27;</a>", "!" + U + "(1,5):&#11;!" + U + "(1,11):&#27;"},
        // Each as written: case, leading zeros, numbers past every code
        // point; a run of digits longer than a message shows is cut.
        {"<a b='&#x1b;'/>", "!" + U + "(1,7):&#x1b;"},
        {"<a b='&#x0000;'/>", "!" + U + "(1,7):&#x0000;"},
        {"<a>&#99999999999;</a>", "!" + U + "(1,4):&#99999999999;"},
        {"<a>&#x0110000;</a>", "!" + U + "(1,4):&#x0110000;"},
        {"<a>&#" + std::string(50, '9') + ";</a>", "!" + U + "(1,4):&#" + std::string(40, '9') + "...;"},
        {"<a>&#xD800;&#xDFFF;&#xFFFE;&#xFFFF;</a>",
         "!" + U + "(1,4):&#xD800;!" + U + "(1,12):&#xDFFF;!" + U + "(1,20):&#xFFFE;!" + U + "(1,28):&#xFFFF;"},
        {"<a>&#1114112;</a>", "!" + U + "(1,4):&#1114112;"},
        {"<!DOCTYPE a [<!ENTITY e \"&#8;\">]><a/>", "!" + U + "(1,26):&#8;"},
        {"<a b='&#9;&#10;&#13;'>&#32;&#xD7FF;&#xE000;&#xFFFD;&#x10000;&#x10FFFF;</a>", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const Outcome o = parse(c.input);
        EXPECT_NE(o.tree, "");
        EXPECT_EQ(o.errors, c.errors);
    }
}

// The declared encoding decides how the bytes after it read; positions are
// counted in characters whatever their bytes.  Each row reads the same body,
// in which 80 93 9D are the bytes windows-1252 gives to the euro sign, the
// left double quote and one of its unassigned codes, and C3 A9 is "é" in
// UTF-8: the attribute's text, the character data's, and the column of the
// empty element after it, or the one error of a refused input.
TEST_F(XMLDocuments, DeclaredEncodingDecidesTheCharacters) {
    const std::string body = "<a b='\x80\x93\xC3\xA9\x9D'>\x80\x93\xC3\xA9\x9D<c/></a>";
    const std::wstring asUtf8 = L"\x80\x93\xE9\x9D";
    const std::wstring asLatin1 = L"\x80\x93\xC3\xA9\x9D";
    const std::wstring asCp1252 = L"\x20AC\x201C\xC3\xA9\x9D";
    const std::string refused = std::to_string(XMLErrorType::encodingNotSupported) + "(1,1):";
    struct Case {
        std::string head;     // what comes before the body
        std::wstring text;    // of the attribute and of the character data
        std::string error;    // of a refused input
    };
    const auto decl = [](const std::string& name) { return "<?xml version='1.0' encoding='" + name + "'?>"; };
    const Case cases[] = {
        {"", asUtf8, ""},
        {"<?xml version='1.0'?>", asUtf8, ""},
        {"<?xml version='1.0' standalone='yes'?>", asUtf8, ""},
        {"\xEF\xBB\xBF", asUtf8, ""},
        {decl("UTF-8"), asUtf8, ""},
        {decl("utf-8"), asUtf8, ""},
        {decl("US-ASCII"), asUtf8, ""},
        {decl("us-ascii"), asUtf8, ""},
        {decl("ISO-8859-1"), asLatin1, ""},
        {"<?xml version=\"1.0\"  encoding = \"iso-8859-1\" ?>", asLatin1, ""},
        {decl("ISO_8859-1"), asLatin1, ""},
        {decl("Iso_8859-1"), asLatin1, ""},
        {decl("latin1"), asLatin1, ""},
        {decl("LATIN1"), asLatin1, ""},
        {decl("L1"), asLatin1, ""},
        {decl("l1"), asLatin1, ""},
        {"\xEF\xBB\xBF" + decl("latin1"), asLatin1, ""},
        {decl("windows-1252"), asCp1252, ""},
        {decl("Windows-1252"), asCp1252, ""},
        {decl("cp1252"), asCp1252, ""},
        {decl("CP1252"), asCp1252, ""},
        {decl("Shift_JIS"), L"", refused + "Shift_JIS"},
        {decl("UTF-16"), L"", refused + "UTF-16"},
        {decl("latin-1"), L"", refused + "latin-1"},
        {"\xFF\xFE<\0a\0/\0>\0", L"", refused + "UTF-16LE"},
        {"\xFE\xFF\0<\0a\0/\0>", L"", refused + "UTF-16BE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        const std::string bytes = c.head + body;
        _eHndl<XMLLex> lexer(new XMLLex(env(), 4));
        bool opened = false;
        lexer->openMemory(nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), opened);
        if (!c.error.empty()) {
            // Refused when opened: nothing is read and the one error names
            // the encoding.
            EXPECT_FALSE(opened);
            EXPECT_EQ(errorsOf(lexer->getErrors()), "!" + c.error);
            EXPECT_EQ(utf8(lexer->getErrors().at(0)->text(true)),
                      "<no file>: Fatal error! encoding '" + c.error.substr(refused.size()) + "' is not supported.");
            continue;
        }
        ASSERT_TRUE(opened);
        _eHndl<XMLParser> parser(new XMLParser(_eHndl<ParseControl>(new ParseControl()), 0));
        for (std::size_t n = 0; !parser->finished && n <= bytes.size() + 1; ++n) parser->parseToken(lexer->nextToken());
        EXPECT_EQ(errorsOf(parser->errors) + errorsOf(lexer->getErrors()), "");
        ASSERT_TRUE(parser->getResult());
        const auto& root = dynamic_cast<const PlainElement&>(*dynamic_cast<const PlainDocument&>(*parser->getResult()).root);
        const ReferenceContext context;
        const auto wideOf = [](const _eSeq<wchar_t>& t) {
            std::wstring w;
            for (int i = 0; i < t.size(); ++i) w += t.at(i);
            return w;
        };
        ASSERT_EQ(root.attributes.size(), 1);
        EXPECT_EQ(wideOf(root.attributes.pairAt(0).second->text(context)), c.text);
        ASSERT_EQ(root.content->items.size(), 2);
        EXPECT_EQ(wideOf(dynamic_cast<const XMLCharData&>(*root.content->items.at(0)).text), c.text);
        // The body's first line holds the head's declaration (a mark takes
        // no column); the empty element stands after the text's characters.
        const int declared = c.head.rfind("?>") == std::string::npos ? 0 : static_cast<int>(c.head.rfind("?>")) + 2 -
                                                                             (c.head.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0);
        const auto& empty = *root.content->items.at(1);
        EXPECT_EQ(empty.location->line, 1);
        EXPECT_EQ(empty.location->column, declared + 9 + 2 * static_cast<int>(c.text.size()));
    }
}

TEST_F(XMLDocuments, ErrorTextNamesTheFile) {
    const Outcome o = parse("<a/><b/>", FileName::fromPath(_eLiteral(L"/tmp/doc.xmi"), *env()));
    ASSERT_EQ(o.errorSet.size(), 1);
    EXPECT_EQ(utf8(o.errorSet.at(0)->text(true)), "doc.xmi (1,6): Fatal error! Syntax error at ''b''.");
}

}  // namespace
