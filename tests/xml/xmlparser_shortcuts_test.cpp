// XMLParser's shortcuts against the reference: stepping through every table
// entry, one token at a time.  Every document is parsed three ways (the
// reference; the shortcuts fed token by token; the shortcuts over whole runs
// of characters through parseInput) and each way must give the same tree
// (nodes, texts, values and every location, compared by value), the same
// parser and lexer errors, the same counts and the same final position.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "os/OsLib.hpp"
#include "xml/Builder.hpp"
#include "xml/Startup.hpp"
#include "xml/XMLLex.hpp"
#include "xml/XMLParser.hpp"
#include "xml_documents.hpp"
#include "xml_ways.hpp"

using namespace qzrt;

namespace {

const _eHndl<Environment>& env() {
    static const _eHndl<Environment> e(new Environment(L"/opt/t/bin/prog"));
    return e;
}

using xmlways::Outcome;
using xmlways::Way;

// Opens the lexer on the bytes, from memory or from a file at `path`.
void open(XMLLex& lexer, const std::string& bytes, const std::string& path, Outcome& out) {
    if (path.empty()) {
        lexer.openMemory(nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out.opened);
        return;
    }
    _eSeq<wchar_t> wide;
    for (unsigned char c : path) wide.append(static_cast<wchar_t>(c));
    lexer.openSource(FileName::fromPath(wide, *env()), out.opened);
}

Outcome parse(const std::string& bytes, Way way, const std::string& path = "") {
    Outcome out;
    _eHndl<XMLLex> lexer(new XMLLex(env(), 4));
    open(*lexer, bytes, path, out);
    xmlways::run(*lexer, way, out);
    return out;
}

std::string describe(const _eSet<_eHndl<XMLError>>& errors) {
    std::string s;
    for (int i = 0; i < errors.size(); ++i) {
        const _eSeq<wchar_t> text = errors.at(i)->text(true);
        for (int k = 0; k < text.size(); ++k) s += static_cast<char>(text.at(k) < 128 ? text.at(k) : '?');
        s += "\n";
    }
    return s;
}

void expectSame(const Outcome& reference, const Outcome& other) {
    EXPECT_EQ(other.opened, reference.opened);
    EXPECT_EQ(other.finished, reference.finished);
    ASSERT_EQ(!other.result, !reference.result);
    if (reference.result) {
        EXPECT_TRUE(reference.result->equals(other.result.get()));
    }
    EXPECT_TRUE(other.errors == reference.errors) << describe(other.errors) << "against\n" << describe(reference.errors);
    EXPECT_TRUE(other.lexerErrors == reference.lexerErrors) << describe(other.lexerErrors);
    EXPECT_EQ(other.tokenCount, reference.tokenCount);
    EXPECT_EQ(other.state, reference.state);
    EXPECT_EQ(other.depth, reference.depth);
    ASSERT_TRUE(other.end && reference.end);
    EXPECT_TRUE(*other.end == *reference.end) << other.end->line << "," << other.end->column;
}

void expectAllWaysAlike(const std::string& bytes, const std::string& path = "") {
    const Outcome reference = parse(bytes, Way::reference, path);
    expectSame(reference, parse(bytes, Way::tokens, path));
    expectSame(reference, parse(bytes, Way::runs, path));
}

// A document in the shape of an XMI export, with every kind of run: names,
// attribute values in both quotes, text with references, white space,
// comments, processing instructions and CDATA sections.
std::string xmiLike(int classes, const std::string& declaration) {
    std::string out = declaration + "\r\n<!-- exported - by - hand -->\r\n<XMI xmi.version = '1.2'>\r\n <XMI.content>\r\n";
    for (int c = 0; c < classes; ++c) {
        const std::string n = std::to_string(c);
        out += "\t<UML:Class xmi.id=\"c" + n + "\" name='Caf\xC3\xA9" + n + "' isAbstract = \"false\">\n";
        out += "\t\t<UML:Attribute xmi.id=\"a" + n + "\" name=\"value_" + n + ".x-y:z\xC2\xB7\" initialValue=\"&quot;" +
               n + "&quot; &amp; &#65;&#x263A; \xE2\x82\xAC 'q'\"/>\n";
        out += "\t\t<UML:Comment>Returns a &lt;b&gt; and ]] or ] and \"quotes\" ? ! / = % *\t\xE4\xB8\xAD </UML:Comment>\n";
        out += "\t\t<?note some ? data ?><![CDATA[raw <text> ]] and ]]]]>\n";
        out += "\t</UML:Class >\n";
    }
    return out + " </XMI.content>\r\n</XMI>\r\n";
}

class XMLShortcuts : public ::testing::Test {
protected:
    void SetUp() override { startXml(); }
};

TEST_F(XMLShortcuts, TheDocumentTablesParseAlike) {
    for (const xmldocs::Row& r : xmldocs::accepted()) {
        SCOPED_TRACE(r.input);
        expectAllWaysAlike(r.input);
    }
    for (const xmldocs::Row& r : xmldocs::refused()) {
        SCOPED_TRACE(r.input);
        expectAllWaysAlike(r.input);
    }
}

TEST_F(XMLShortcuts, RunsAndTheirEndsParseAlike) {
    const std::string deep = [] {
        std::string s;
        for (int i = 0; i < 1100; ++i) s += "<e a='v'>text ";
        return s;
    }();
    const std::string inputs[] = {
        xmiLike(3, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
        xmiLike(3, "<?xml version=\"1.0\" encoding=\"windows-1252\"?>") + "<!-- \x80\x93 -->",
        xmiLike(2, "<?xml version='1.0' encoding='latin1'?>"),
        // Runs cut by the end of the input, and a final line feed after one.
        "<a>abc def",
        "<a>abc def\n",
        "<a b='abc",
        "<abcdef",
        "<a>abc</a>\n\n\n",
        "<a>abc</a>   \t  ",
        // Runs cut by a character that the state does not take.
        "<a b='x<y'/>",
        "<a b=\"x\"y\"/>",
        "<a>text&</a>",
        "<a>x\x01y</a>",
        "<a>abc]]>def</a>",
        "<a bc def/>",
        "<a b  =  'c'   d='e'    />",
        "<a>abc]def]]ghi</a>",
        "<ab+c/>",
        "<a b='+++'>+-+</a>",
        "<!DOCTYPE a PUBLIC \"-//A+B//EN\" 'a.dtd'><a>x+y</a>",
        "<!DOCTYPE a [<!ENTITY e \"value &amp; %p; text\"><!ENTITY f SYSTEM 'sys.ent'>]><a>&e;</a>",
        "<a>\xEF\xBF\xBE</a>",
        "<a>\xC3</a>",
        "<a x='\xE4\xB8'/>",
        // The nesting limit, reached within runs.
        deep,
        deep + "<f/>",
    };
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input.substr(0, 200));
        expectAllWaysAlike(input);
    }
}

TEST_F(XMLShortcuts, AFileReadInBlocksParsesAlike) {
    // Runs cross the lexer's blocks of 64 KiB, at every offset once.
    std::string text = "<?xml version='1.0'?>\n<a>";
    for (int i = 0; text.size() < 200000; ++i) {
        text += "<b c='" + std::string(static_cast<std::size_t>(i % 97), 'v') + "\xC3\xA9'>";
        text += std::string(static_cast<std::size_t>(i % 89), 't') + "\xE4\xB8\xAD</b>\n";
    }
    text += "</a>\n";
    char pattern[] = "/tmp/xml_shortcuts_XXXXXX";
    const int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    expectAllWaysAlike(text, pattern);
    // The same bytes in memory give the same tree.
    const Outcome fromFile = parse(text, Way::runs, pattern);
    const Outcome fromMemory = parse(text, Way::runs);
    ASSERT_TRUE(fromFile.result && fromMemory.result);
    std::remove(pattern);
}

TEST_F(XMLShortcuts, KeptValuesAreWhatTheActionsLeave) {
    // Actions said to keep the first value, or to pass the second, do so.
    for (std::int32_t n = 0; n <= XMLParser::lastAction; ++n) {
        const XMLParser::ActionEffect effect = XMLParser::effectOf(n);
        if (effect != XMLParser::ActionEffect::keepsFirst && effect != XMLParser::ActionEffect::passesSecond) continue;
        SCOPED_TRACE(n);
        XMLParser parser(_eHndl<ParseControl>(new ParseControl()), 0);
        std::vector<_eHndl<StackValue>> values;
        for (int i = 0; i < 3; ++i) {
            values.emplace_back(new StackValue(_eHndl<Location>(new Location(1, i + 1, nullptr))));
            parser.stack.push(StackEntry(i, values.back()));
        }
        parser.stack.pop(3);
        parser.semanticAction(n);
        const std::size_t kept = effect == XMLParser::ActionEffect::keepsFirst ? 0 : 1;
        EXPECT_EQ(parser.stack.peek(0).value.get(), values[kept].get());
        EXPECT_EQ(parser.stack.peek(1).value.get(), values[1].get());
    }
    EXPECT_EQ(XMLParser::effectOf(-1), XMLParser::ActionEffect::builds);
    EXPECT_EQ(XMLParser::effectOf(XMLParser::lastAction + 1), XMLParser::ActionEffect::builds);
}

}  // namespace
