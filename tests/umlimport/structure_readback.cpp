// Generated files read back with the editor's reading of Zorvane (its
// lexer and folding): the structure of a generated text comes from the
// model's shape alone.  Each file a model gives is compared with the file
// the same model gives with one name replaced by a plain identifier: the
// same lines, the same comments and strings on them, the same declarations
// (the word a line starts with and the punctuation that divides and ends
// declarations) and the same blocks.  A name that would change them is
// refused with its class (an error naming the class and the name escaped),
// leaves its member out (a warning naming the member, its place and the
// name escaped), or, as a type, is written as "?" with a warning naming it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cwctype>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cpp/StdText.hpp"
#include "editor/ZorvaneLexer.hpp"
#include "generation_fixture.hpp"
#include "uml_fixture.hpp"
#include "umlimport/DocumentOutput.hpp"

namespace {

using namespace qztest;

// Every generation syncs what it writes; in a folder of memory that costs
// nothing, and the tables below write some thousand files.  A TMPDIR of the
// caller's own is kept.
const bool inMemoryFolders = [] {
    struct stat st;
    if (std::getenv("TMPDIR") == nullptr && ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) &&
        ::access("/dev/shm", W_OK) == 0)
        ::setenv("TMPDIR", "/dev/shm", 0);
    return true;
}();

// ---- the reading -------------------------------------------------------------------------

// What a name must not change in a generated text, as the editor reads it:
// per line its indentation, the word it starts with (a keyword as itself,
// any other word as "w"), its comments ("C") and strings or character
// literals ("S"), and the punctuation that divides, groups and ends
// declarations; and the fold level of every line.
struct Reading {
    std::vector<std::string> lines;
    std::vector<int> folds;
    bool operator==(const Reading& other) const { return lines == other.lines && folds == other.folds; }
};

std::ostream& operator<<(std::ostream& os, const Reading& r) {
    for (const std::string& line : r.lines) os << "[" << line << "]\n";
    os << "folds:";
    for (int f : r.folds) os << " " << std::hex << f << std::dec;
    return os;
}

// Line ends as some reader of the text takes them: LF, a CR, NEL, and the
// line and paragraph separators.
std::size_t lineEndLength(const std::string& text, std::size_t i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || c == '\r') return 1;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) return 2;
    if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9))
        return 3;
    return 0;
}

Reading read(const std::string& text) {
    std::vector<unsigned char> styles(text.size());
    qzgui::StyleZorvane(text.data(), text.size(), qzgui::ZorvaneLanguageWords(), styles.data());
    Reading r;
    qzgui::FoldZorvane(text.data(), styles.data(), text.size(), qzgui::kZvFoldBase, false, r.folds);
    std::string line;
    bool atStart = true;
    bool firstWord = true;
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t end = lineEndLength(text, i)) {
            r.lines.push_back(line);
            line.clear();
            atStart = firstWord = true;
            i += end;
            continue;
        }
        const char c = text[i];
        const unsigned char style = styles[i];
        if (style == qzgui::kZvDefault) {
            if (atStart) line += c;
            ++i;
            continue;
        }
        if (atStart) line += "|";
        atStart = false;
        std::size_t j = i + 1;
        if (style != qzgui::kZvOperator)
            while (j < text.size() && styles[j] == style && lineEndLength(text, j) == 0) ++j;
        if (style == qzgui::kZvCommentLine) {
            line += " C";
        } else if (style >= qzgui::kZvChar && style <= qzgui::kZvStringEol) {
            line += " S";
        } else if (style == qzgui::kZvOperator) {
            if (std::string(";:,(){}^=!|").find(c) != std::string::npos) line += std::string(" ") + c;
        } else if (firstWord) {
            line += style == qzgui::kZvKeyword ? " " + text.substr(i, j - i) : std::string(" w");
        }
        if (style != qzgui::kZvOperator) firstWord = false;
        i = j;
    }
    if (!line.empty()) r.lines.push_back(line);
    return r;
}

// The reading without the punctuation inside declarations, which an
// expression has of its own: lines, their first words, comments, strings and
// the ends of declarations.
Reading declarations(Reading r) {
    for (std::string& line : r.lines) {
        std::string kept;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == ' ' && i + 1 < line.size() && std::string(":,(){}^=!|").find(line[i + 1]) != std::string::npos &&
                (i + 2 == line.size() || line[i + 2] == ' ')) {
                ++i;
                continue;
            }
            kept += line[i];
        }
        line = kept;
    }
    return r;
}

// ---- models ------------------------------------------------------------------------------

// The name as an XML attribute value holds it: UTF-8, markup characters
// and control characters as references.
std::string xmlValue(const std::wstring& name) {
    std::string out;
    for (wchar_t c : name) {
        if (c == L'&') out += "&amp;";
        else if (c == L'<') out += "&lt;";
        else if (c == L'"') out += "&quot;";
        else if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) out += "&#" + std::to_string(static_cast<int>(c)) + ";";
        else out += utf8(std::wstring(1, c));
    }
    return out;
}

std::string attributeOf(const std::string& name, const std::string& type, const std::string& extra = "") {
    return "<UML:Attribute xmi.id=\"a" + name + "\" name=\"" + name + "\" visibility=\"public\" type=\"" + type +
           "\"" + extra + "/>";
}

std::string parameterOf(const std::string& id, const std::string& attributes) {
    return "<UML:Parameter xmi.id=\"" + id + "\" " + attributes + "/>";
}

std::string operationOf(const std::string& name, const std::string& parameters) {
    return "<UML:Operation xmi.id=\"o\" name=\"" + name + "\" visibility=\"public\"><UML:BehavioralFeature.parameter>" +
           parameters + "</UML:BehavioralFeature.parameter></UML:Operation>";
}

std::string endOf(const std::string& attributes, const std::string& typeId) {
    return "<UML:AssociationEnd " + attributes + "><UML:AssociationEnd.type><UML:Class xmi.idref=\"" + typeId +
           "\"/></UML:AssociationEnd.type></UML:AssociationEnd>";
}

// A place a name takes in a model: the owned elements holding the name (as
// XML writes it), the names of the classes the model's files are made for,
// and the XMI file's name.
struct Place {
    const char* place;
    // A type's name never refuses a class: the type is written as "?".
    bool type;
    std::string (*owned)(const std::string& name);
    // Whether the name is the XMI file's.
    bool fileName;
    // For a member's name: the owned elements without the member (a name
    // that cannot be written leaves it out), and what the warning says is
    // left out.
    std::string (*without)() = nullptr;
    const char* leftOut = nullptr;
};

const std::string ret = parameterOf("r", "kind=\"return\" type=\"int\"");

std::string emptyClass() { return featureClass("c", "C", ""); }

const std::vector<Place>& places() {
    static const std::vector<Place> all = {
        {"class", false,
         [](const std::string& n) {
             return "<UML:Class xmi.id=\"c\" name=\"" + n + "\"/>\n" +
                    featureClass("u", "User", attributeOf("a", "c")) +
                    "<UML:Generalization xmi.id=\"g\"><UML:Generalization.child><UML:Class xmi.idref=\"u\"/>"
                    "</UML:Generalization.child><UML:Generalization.parent><UML:Class xmi.idref=\"c\"/>"
                    "</UML:Generalization.parent></UML:Generalization>\n";
         },
         false},
        {"attribute", false, [](const std::string& n) { return featureClass("c", "C", attributeOf(n, "int")); },
         false, emptyClass, "attribute"},
        {"operation", false,
         [](const std::string& n) {
             return featureClass("c", "C",
                                 operationOf(n, parameterOf("p", "name=\"p\" kind=\"in\" type=\"int\"") + ret));
         },
         false, emptyClass, "operation"},
        {"operation", false,
         [](const std::string& n) { return featureClass("c", "C", operationOf(n, "")); }, false, emptyClass,
         "operation"},
        {"parameter", false,
         [](const std::string& n) {
             return featureClass("c", "C",
                                 operationOf("op", parameterOf("p", "name=\"" + n + "\" kind=\"in\" type=\"int\"")));
         },
         false, emptyClass, "operation"},
        {"association end", false,
         [](const std::string& n) {
             return "<UML:Class xmi.id=\"c\" name=\"C\"/>\n<UML:Class xmi.id=\"d\" name=\"D\"/>\n"
                    "<UML:Association xmi.id=\"as\"><UML:Association.connection>" +
                    endOf("isNavigable=\"true\"", "c") +
                    endOf("name=\"" + n + "\" isNavigable=\"true\" visibility=\"public\"", "d") +
                    "</UML:Association.connection></UML:Association>\n";
         },
         false,
         [] {
             // The end is not navigable from C: C gets nothing, D as before.
             return std::string("<UML:Class xmi.id=\"c\" name=\"C\"/>\n<UML:Class xmi.id=\"d\" name=\"D\"/>\n"
                                "<UML:Association xmi.id=\"as\"><UML:Association.connection>") +
                    endOf("isNavigable=\"true\"", "c") +
                    endOf("name=\"Plain\" isNavigable=\"false\" visibility=\"public\"", "d") +
                    "</UML:Association.connection></UML:Association>\n";
         },
         "association end"},
        {"data type", true,
         [](const std::string& n) {
             return "<UML:DataType xmi.id=\"t\" name=\"" + n + "\"/>\n" +
                    featureClass("c", "C",
                                 attributeOf("a", "t") +
                                     operationOf("op", parameterOf("p", "name=\"p\" kind=\"in\" type=\"t\"") +
                                                           parameterOf("r", "kind=\"return\" type=\"t\"")));
         },
         false},
        {"interface", true,
         [](const std::string& n) {
             return "<UML:Interface xmi.id=\"t\" name=\"" + n + "\"/>\n" +
                    featureClass("c", "C",
                                 attributeOf("a", "t") +
                                     operationOf("op", parameterOf("p", "name=\"p\" kind=\"in\" type=\"t\"")));
         },
         false},
        {"XMI file name", false,
         [](const std::string&) { return featureClass("c", "C", attributeOf("a", "int")); }, true},
    };
    return all;
}

// The files one model gives: one per class, in the order of the other
// classes' names after the class named by the name itself, then the common
// file of all, each "" when it was not written; and the texts of the errors
// each call added.
struct Generated {
    std::vector<std::string> files;
    std::vector<std::vector<std::string>> errors;
    bool imported = false;
};

Generated generate(const Place& p, const std::wstring& name, bool without = false) {
    std::setlocale(LC_ALL, "C.UTF-8");
    TempFolder dir;
    const std::string out = dir.make("out") + "/";
    const std::wstring file = p.fileName ? name + L".xmi" : L"model.xmi";
    dir.write(utf8(file), model(without ? p.without() : p.owned(xmlValue(p.fileName ? L"N" : name))));
    XMLImporter session(environment());
    Generated g;
    session.importFile(rt(dir.path() + "/").concat(runtimeString(file)), rt(""), g.imported);
    if (!g.imported) return g;
    std::set<std::string> seen;
    for (int i = 0; i < session.getErrors().size(); ++i)
        seen.insert(utf8(stdWide(session.getErrors().at(i)->text(true))));
    auto take = [&](bool ok) {
        std::string text;
        for (const std::string& f : listFolder(out)) {
            if (ok) text = readFile(out + f);
            removeTree(out + f);
        }
        g.files.push_back(text);
        std::vector<std::string> added;
        for (int i = 0; i < session.getErrors().size(); ++i) {
            const std::string e = utf8(stdWide(session.getErrors().at(i)->text(true)));
            if (seen.insert(e).second) added.push_back(e);
        }
        g.errors.push_back(added);
    };
    XMLImporter::TextList classes;
    const XMLImporter::TextList list = session.getClassNames();
    for (bool subject : {true, false})
        for (int i = 0; i < list.size(); ++i)
            if ((list.at(i) == runtimeString(name)) == subject) classes.append(list.at(i));
    TagSet all;
    for (int i = 0; i < classes.size(); ++i) {
        bool ok = false;
        session.generateClassFile(rt(out), classes.at(i), ok);
        take(ok);
        all.insert(classes.at(i));
    }
    bool ok = false;
    session.generateCombinedFile(rt(out), rt("All"), all, ok);
    take(ok);
    return g;
}

// The plain name a name is compared with: an identifier, or for an
// operation not named like one (written as an operator) the operator "+".
std::wstring plainFor(const Place& p, const std::wstring& name) {
    const bool identifier = !name.empty() && (std::iswalpha(name[0]) || name[0] == L'_');
    return std::string(p.place) == "operation" && !identifier ? L"+" : L"Plain";
}

// generate() of the plain name, made once for each place and plain name.
const Generated& plainGenerated(const Place& p, const std::wstring& name) {
    static std::map<std::pair<const Place*, std::wstring>, Generated> made;
    const auto key = std::make_pair(&p, plainFor(p, name));
    auto found = made.find(key);
    if (found == made.end()) found = made.emplace(key, generate(p, key.second)).first;
    return found->second;
}

// generate() of the model without the member, made once for each place.
const Generated& withoutGenerated(const Place& p) {
    static std::map<const Place*, Generated> made;
    auto found = made.find(&p);
    if (found == made.end()) found = made.emplace(&p, generate(p, L"Plain", true)).first;
    return found->second;
}

std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += t + "\n";
    return out;
}

// ---- names models hold ------------------------------------------------------------------

// Names that are no identifiers but hold no structure of the text, as
// models from the usual tools hold them, with the line each gives in the
// file of the class holding it (a file of its own and the common file):
// written as they are.
TEST(StructureReadback, NamesModelsHoldAreWrittenAsTheyAre) {
    struct Case {
        std::wstring name;
        int place;  // index into places()
        std::string line;
    };
    const std::vector<Case> cases = {
        {L"unsigned long", 6, "\tvar a: unsigned long;"},
        {L"unsigned long", 6, "\tfunction op (p: unsigned long): unsigned long ^= ?;"},
        {L"QPainter*", 6, "\tvar a: QPainter*;"},
        {L"QPainter*", 7, "\tschema !op (p: QPainter*) post ?;"},
        {L"const X&", 6, "\tfunction op (p: const X&): const X& ^= ?;"},
        {L"String[]", 6, "\tvar a: String[];"},
        {L"java.lang.String", 7, "\tvar a: java.lang.String;"},
        {L"~ Name", 2, "\toperator ~ Name (p: int): int ^= ?;"},
        {L"~ Name", 3, "\tschema !~ Name post ?;"},
        {L"~Name", 3, "\tschema !~Name post ?;"},
        {L"F\u00e4hre", 0, "class F\u00e4hre ^="},
        {L"F\u00e4hre", 1, "\tvar F\u00e4hre: int;"},
        {L"F\u00e4hre", 4, "\tschema !op (F\u00e4hre: int) post ?;"},
        {L"F\u00e4hre", 5, "\tvar F\u00e4hre: from D;"},
        {L"F\u00e4hre", 6, "\tvar a: F\u00e4hre;"},
        {L"Two words", 0, "class Two words ^="},
        {L"my value", 1, "\tvar my value: int;"},
        {L"+", 2, "\toperator + (p: int): int ^= ?;"},
        {L"operator[]", 2, "\tfunction operator[] (p: int): int ^= ?;"},
        {L"Customer's", 1, "\tvar Customer's: int;"},
        {L"?", 6, "\tvar a: ?;"},
        {L"Sim\\nple", 0, "class Sim\\nple ^="},
    };
    for (const Case& c : cases) {
        const Place& p = places()[c.place];
        SCOPED_TRACE(std::string(p.place) + " " + utf8(c.name));
        const Generated g = generate(p, c.name);
        ASSERT_TRUE(g.imported);
        const Generated& plain = plainGenerated(p, c.name);
        ASSERT_EQ(g.files.size(), plain.files.size());
        for (std::size_t i = 0; i < g.files.size(); ++i) {
            EXPECT_EQ(read(g.files[i]), read(plain.files[i])) << g.files[i];
            EXPECT_TRUE(g.errors[i].empty()) << joined(g.errors[i]);
        }
        const std::string& common = g.files.back();
        EXPECT_NE(common.find("\n" + c.line + "\n"), std::string::npos) << common;
    }
}

// Names as the usual tools write them into models (C++ type expressions,
// qualified names, operators, bracketed bounds), in every place they take
// and both kinds of generation: written as the model holds them, with no
// error or warning, and each file read back with the same lines,
// declarations, comments, strings and blocks as the file of a plain name.
TEST(StructureReadback, NamesOfTheUsualToolsAreWrittenAsModelsHoldThem) {
    const std::vector<std::wstring> names = {
        L"gml:CodeType",     L"xml:lang",        L"dsig:KeyInfoType", L"Icon_Utils::Icon_Type",
        L"const Icon_Utils::Icon_Type",          L"const Settings::OptionState&",
        L"const X&",         L"QPainter*",       L"Map<K,V>",
        L"QMap< K *, Uml :: ID >",
        L"String[]",         L"k[0,1]",          L"numDerivativeInterior[0..1]", L"::std::string",
    };
    const std::vector<std::wstring> operators = {L"operator ==", L"operator =", L"operator +=", L"<=",
                                                 L"=",           L"operator[]", L"operator !=", L"operator<<"};
    struct Case {
        std::wstring name;
        std::size_t place;
    };
    std::vector<Case> cases;
    for (const std::wstring& n : names)
        for (std::size_t p = 0; p < places().size(); ++p)
            // (A class name with two dots in a row names no file.)
            if (!places()[p].fileName && !(p == 0 && n.find(L"..") != std::wstring::npos)) cases.push_back({n, p});
    for (const std::wstring& n : operators)
        for (std::size_t p : {2u, 3u}) cases.push_back({n, p});
    for (const Case& c : cases) {
        const Place& p = places()[c.place];
        SCOPED_TRACE(std::string(p.place) + " " + utf8(c.name));
        const Generated g = generate(p, c.name);
        ASSERT_TRUE(g.imported);
        const Generated& plain = plainGenerated(p, c.name);
        ASSERT_EQ(g.files.size(), plain.files.size());
        for (std::size_t i = 0; i < g.files.size(); ++i) {
            ASSERT_FALSE(g.files[i].empty()) << joined(g.errors[i]);
            EXPECT_EQ(declarations(read(g.files[i])), declarations(read(plain.files[i]))) << g.files[i];
            EXPECT_TRUE(g.errors[i].empty()) << joined(g.errors[i]);
        }
        EXPECT_NE(g.files.back().find(utf8(c.name) + (p.type ? ";" : "")), std::string::npos) << g.files.back();
    }
}

// Every keyword and type name the editor's lexer knows takes the
// reserved-word mapping wherever a name stands: a class, an attribute, an
// operation, a parameter, an association end; and a type named like a
// keyword too ("const_"), while one named like a type of the language
// ("string") names that type.  Each file reads as the file of a plain name.
TEST(StructureReadback, KeywordsTakeTheReservedWordMappingInEveryPlace) {
    const std::vector<std::wstring> words = {L"var",    L"identity", L"trace",  L"yield", L"implements",
                                             L"pragma", L"exempt",   L"const",  L"string"};
    for (const std::wstring& w : words) {
        const bool typeName = w == L"string";
        for (const Place& p : places()) {
            if (p.fileName) continue;
            SCOPED_TRACE(std::string(p.place) + " " + utf8(w));
            const Generated g = generate(p, w);
            ASSERT_TRUE(g.imported);
            const Generated& plain = plainGenerated(p, w);
            ASSERT_EQ(g.files.size(), plain.files.size());
            for (std::size_t i = 0; i < g.files.size(); ++i) {
                ASSERT_FALSE(g.files[i].empty()) << joined(g.errors[i]);
                EXPECT_EQ(read(g.files[i]), read(plain.files[i])) << g.files[i];
                EXPECT_TRUE(g.errors[i].empty()) << joined(g.errors[i]);
            }
            const std::string written = utf8(w) + (p.type && typeName ? "" : "_");
            const std::string line = p.type ? "var a: " + written + ";" : written;
            EXPECT_NE(g.files.back().find(line), std::string::npos) << g.files.back();
        }
    }
}

// Names that would change the structure of the text they are written
// into, in every place and both kinds of generation: each file written
// reads as the file of the plain name does, or, for a member's name, as the
// file of the class without that member; a class of such a name is refused
// a file of its own (an error shows the name escaped) and is left out of
// the common file (a warning names it), a member holding such a name is left
// out with a warning naming its place and the name escaped, a type of such
// a name is written as "?" with a warning naming it, and a name that is
// exactly a reserved word is written with "_" appended.  The XMI file's name
// is only ever written escaped into the header comment.
TEST(StructureReadback, NamesThatWouldChangeTheStructureNeverReachTheText) {
    struct Case {
        std::wstring name;
        bool reserved;
    };
    const std::vector<Case> cases = {
        {L"int: int; var Evil", false}, {L"Operation: int; var Evil", false},
        {L"attr1//Evil", false},        {L"//Evil", false},
        {L"x; Evil", false},            {L"x, Evil", false},
        {L"x = Evil", false},           {L"x ^= Evil", false},
        {L"x \"Evil", false},           {L"x\"Evil", false},
        {L"x `Evil", false},            {L"f(Evil)", false},
        {L"Evil)", false},              {L"{Evil}", false},
        {L"Evil]", false},              {L"[Evil", false},
        {L"!Evil", false},              {L"x || Evil", false},
        {L"Evil end", false},           {L"x class Evil", false},
        {L"x interface Evil", false},   {L"begin Evil", false},
        {L"x when y", false},           {L".", false},
        {L"Vec\u202Erot", false},       {L"x\u2066Evil", false},
        {L"x\u200fEvil", false},        {L"x\u061cEvil", false},
        {L"x\nEvil", false},            {L"x\u2028Evil", false},
        {L"end", true},                 {L"interface", true},
        {L"class", true},               {L"via", true},
    };
    for (const Case& c : cases) {
        for (const Place& p : places()) {
            // (A file name holds no '/', and "..xmi" names no file to read.)
            if (p.fileName && (c.name.find(L'/') != std::wstring::npos || c.name == L".")) continue;
            SCOPED_TRACE(std::string(p.place) + " " + utf8(c.name));
            const Generated g = generate(p, c.name);
            EXPECT_TRUE(g.imported);
            const bool leftOut = p.without && !c.reserved;
            const Generated& expected = leftOut ? withoutGenerated(p) : plainGenerated(p, c.name);
            ASSERT_EQ(g.files.size(), expected.files.size());
            const std::string shown = utf8(stdWide(escapedName(runtimeString(c.name))));
            const bool written = p.fileName || p.type || c.reserved || p.without;
            std::string errors;
            for (std::size_t i = 0; i < g.files.size(); ++i) {
                errors += joined(g.errors[i]);
                // A refused class is left out of the common file, which
                // then reads as the file of the other class.
                const std::string& want = !written && i + 1 == g.files.size() ? g.files[1] : expected.files[i];
                if (!g.files[i].empty()) {
                    EXPECT_EQ(read(g.files[i]), read(want)) << g.files[i];
                }
            }
            EXPECT_FALSE(g.files.back().empty()) << errors;
            if (p.type && c.reserved) {
                // A type named like a keyword takes the mapping too.
                EXPECT_NE(g.files.back().find("var a: " + utf8(c.name) + "_;"), std::string::npos) << g.files.back();
                EXPECT_EQ(errors, "");
            } else if (p.type) {
                EXPECT_NE(errors.find("Warning! Type name '" + shown + "'"), std::string::npos) << errors;
                EXPECT_NE(g.files.back().find("var a: ?;"), std::string::npos) << g.files.back();
            } else if (leftOut) {
                // The file of C says what is left out (the session holds
                // each warning once: the common file's is the same).
                const std::string warning = "Warning! The name of " + std::string(p.place) + " '" + shown + "' of ";
                const std::string end = "would change the generated text and the " + std::string(p.leftOut) +
                                        " is left out.";
                int warned = 0;
                for (const std::vector<std::string>& added : g.errors)
                    for (const std::string& e : added)
                        if (e.find(warning) != std::string::npos && e.find(end) != std::string::npos) ++warned;
                EXPECT_EQ(warned, 1) << errors;
                for (const std::string& f : g.files) EXPECT_EQ(f.find("Evil"), std::string::npos) << f;
            } else if (!written) {
                EXPECT_NE(errors.find("for file '" + shown + ".qz'"), std::string::npos) << errors;
                EXPECT_NE(errors.find("of the name of class '" + shown + "' would change the generated text and the "
                                      "class is left out."),
                          std::string::npos)
                    << errors;
                // The other classes and the common file are written, naming
                // a refused class "?".
                int made = 0;
                for (const std::string& f : g.files) made += f.empty() ? 0 : 1;
                EXPECT_EQ(made, static_cast<int>(g.files.size()) - 1) << errors;
            }
            if (c.reserved && !p.type && !p.fileName) {
                EXPECT_NE(g.files.back().find(utf8(c.name) + "_"), std::string::npos) << g.files.back();
            }
        }
    }
}

// A constant's value is an expression of the model's: its literals and
// brackets are its own, closed within it, and it ends no declaration,
// starts no comment and holds no block word; a value that would leaves
// the constant out of its class, with a warning.  Each file written reads as the file of the value "0"
// does, but for the literals the value holds.
TEST(StructureReadback, ConstantValuesKeepToTheirDeclaration) {
    struct Case {
        std::wstring value;
        const char* written;  // the declaration, or null when refused
        int literals;
    };
    const std::vector<Case> cases = {
        {L"100", "const k ^= 100;", 0},
        {L"\"Canvas; main // x\"", "const k ^= \"Canvas; main // x\";", 1},
        {L"'c'", "const k ^= `c`;", 1},
        {L"'it''s'", "const k ^= `it''s`;", 1},
        {L"new java.util.ArrayList()", "const k ^= new java.util.ArrayList();", 0},
        {L"{1, (2 + 3) * x[4]}", "const k ^= {1, (2 + 3) * x[4]};", 0},
        {L"a = b", "const k ^= a = b;", 0},
        {L"\"a\" + `b`", "const k ^= \"a\" + `b`;", 2},
        {L"1; var Evil: int", nullptr, 0},
        {L"1 // Evil", nullptr, 0},
        {L"//Evil", nullptr, 0},
        {L"\"open", nullptr, 0},
        {L"x\"a\"", nullptr, 0},
        {L"`open", nullptr, 0},
        {L"'a`b'", nullptr, 0},
        {L"(1", nullptr, 0},
        {L"1)", nullptr, 0},
        {L"[1)", nullptr, 0},
        {L"1 ^= 2", nullptr, 0},
        {L"x end", nullptr, 0},
        {L".", nullptr, 0},
        {L"1\u202e2", nullptr, 0},
    };
    static const Place constant = {
        "initial value", false,
        [](const std::string& v) {
            return featureClass("c", "C",
                                "<UML:Attribute xmi.id=\"k\" name=\"k\" changeability=\"frozen\">"
                                "<UML:Attribute.initialValue><UML:Expression body=\"" + v +
                                    "\"/></UML:Attribute.initialValue></UML:Attribute>");
         },
        false};
    const Generated plain = generate(constant, L"0");
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.value));
        const Generated g = generate(constant, c.value);
        EXPECT_TRUE(g.imported);
        ASSERT_EQ(g.files.size(), 2u);
        const std::string shown = utf8(stdWide(escapedName(runtimeString(c.value))));
        for (std::size_t i = 0; i < g.files.size(); ++i) {
            if (!c.written) {
                // The constant is left out; its class is written.  (The
                // session holds each warning once.)
                EXPECT_EQ(bodyOf(g.files[i]), "class C ^=\ninterface\nend;\n");
                if (i > 0) continue;
                EXPECT_NE(joined(g.errors[i]).find("Warning! The initial value '" + shown +
                                                   "' of attribute 'k' of class 'C' would change the generated "
                                                   "text and the attribute is left out."),
                          std::string::npos)
                    << joined(g.errors[i]);
                continue;
            }
            EXPECT_NE(g.files[i].find("\n\t" + std::string(c.written) + "\n"), std::string::npos) << g.files[i];
            Reading expected = declarations(read(plain.files[i]));
            for (std::string& line : expected.lines)
                if (line.find("const") != std::string::npos)
                    for (int n = 0; n < c.literals; ++n) line.insert(line.size() - 2, " S");
            EXPECT_EQ(declarations(read(g.files[i])), expected) << g.files[i];
        }
    }
}

}  // namespace

namespace {

// Every file a model gives (one per class of the class list, by name, and
// "All.qz" for all of them) and the texts of all the warnings and errors.
struct AllWritten {
    std::map<std::string, std::string> files;
    std::string errors;
};

AllWritten writeAll(const std::string& owned) {
    std::setlocale(LC_ALL, "C.UTF-8");
    TempFolder dir;
    const std::string out = dir.make("out") + "/";
    dir.write("model.xmi", model(owned));
    XMLImporter session(environment());
    bool ok = false;
    session.importFile(rt(dir.path() + "/model.xmi"), rt(""), ok);
    EXPECT_TRUE(ok);
    AllWritten w;
    if (!ok) return w;
    const XMLImporter::TextList list = session.getClassNames();
    TagSet all;
    for (int i = 0; i < list.size(); ++i) {
        session.generateClassFile(rt(out), list.at(i), ok);
        all.insert(list.at(i));
    }
    session.generateCombinedFile(rt(out), rt("All"), all, ok);
    EXPECT_TRUE(ok);
    for (const std::string& f : listFolder(out)) w.files[f] = readFile(out + f);
    for (int i = 0; i < session.getErrors().size(); ++i)
        w.errors += utf8(stdWide(session.getErrors().at(i)->text(true))) + "\n";
    return w;
}

}  // namespace

// Names keep their meaning through the mappings, and the generated text
// keeps its structure: a class the class list keeps out as a built-in type
// is referred to as that type; a mapped name that meets another name of its
// scope (classes, a class's members, an operation's parameters) takes one
// more "_", with a warning naming both; an operator's name is the same from
// a name element as from a name attribute and stands apart from the "!" and
// ":" around it; an unclosed '<' or '[' holds no ',' of the name's own.
// Each common file reads (lines, declarations, blocks) as the common file
// of the plain model.
TEST(StructureReadback, NamesKeepTheirMeaningThroughTheMappings) {
    auto attr = [](const std::string& name, const std::string& type) { return attributeOf(name, type); };
    auto longOperation = [](const std::string& name, const std::string& parameters) {
        return "<UML:Operation xmi.id=\"o\" visibility=\"public\"><UML:ModelElement.name>" + name +
               "</UML:ModelElement.name><UML:BehavioralFeature.parameter>" + parameters +
               "</UML:BehavioralFeature.parameter></UML:Operation>";
    };
    const std::string in = parameterOf("p", "name=\"a\" kind=\"in\" type=\"int\"");
    const std::string inout = [] { return parameterOf("p", "name=\"a\" kind=\"inout\" type=\"int\""); }();
    const std::string ret = parameterOf("r", "kind=\"return\" type=\"int\"");
    std::string builtins;
    std::string builtinAttributes;
    std::string plainAttributes;
    int n = 0;
    for (const char* b : {"real", "float", "double", "bool", "boolean", "set", "seq", "map", "pair", "bag", "triple"}) {
        const std::string id = "b" + std::to_string(n++);
        builtins += "<UML:Class xmi.id=\"" + id + "\" name=\"" + b + "\"/>\n";
        builtinAttributes += attr(std::string("x") + b, id);
        plainAttributes += attr(std::string("x") + b, "p");
    }
    struct Case {
        const char* what;
        std::string owned, plain;
        std::vector<std::string> lines;   // in All.qz, each as written
        std::vector<std::string> absent;  // in All.qz
        std::vector<std::string> warned;
    };
    const std::vector<Case> cases = {
        {"classes named like the built-ins", builtins + featureClass("c", "C", builtinAttributes),
         "<UML:Class xmi.id=\"p\" name=\"Integer\"/>\n" + featureClass("c", "C", plainAttributes),
         {"var xreal: from real;", "var xfloat: from real;", "var xdouble: from real;", "var xbool: from bool;",
          "var xboolean: from bool;", "var xset: from set;", "var xseq: from seq;", "var xmap: from map;",
          "var xpair: from pair;", "var xbag: from bag;", "var xtriple: from triple;"},
         {"_;"},
         {}},
        {"classes meeting their mapped names",
         "<UML:Class xmi.id=\"e\" name=\"end\"/>\n<UML:Class xmi.id=\"f\" name=\"end_\"/>\n" +
             featureClass("c", "C", attr("a", "e") + attr("b", "f")),
         "<UML:Class xmi.id=\"e\" name=\"E\"/>\n<UML:Class xmi.id=\"f\" name=\"F\"/>\n" +
             featureClass("c", "C", attr("a", "e") + attr("b", "f")),
         {"class end__ ^=", "class end_ ^=", "var a: from end__;", "var b: from end_;"},
         {},
         {"Writing class 'end' as 'end_', the name of class 'end_', would change the generated text and it is "
          "written 'end__'."}},
        {"members meeting their mapped names",
         featureClass("c", "C", attr("end", "int") + attr("end_", "int") + attr("end__", "int")),
         featureClass("c", "C", attr("a", "int") + attr("b", "int") + attr("d", "int")),
         {"var end___: int;", "var end_: int;", "var end__: int;", "selector end___;", "selector end_;"},
         {},
         {"Writing attribute 'end' of class 'C' as 'end_', the name of member 'end_', would change the generated "
          "text and it is written 'end___'."}},
        {"parameters meeting their mapped names",
         featureClass("c", "C",
                      operationOf("op", parameterOf("p", "name=\"set\" kind=\"in\" type=\"int\"") +
                                            parameterOf("q", "name=\"set_\" kind=\"in\" type=\"int\""))),
         featureClass("c", "C",
                      operationOf("op", parameterOf("p", "name=\"a\" kind=\"in\" type=\"int\"") +
                                            parameterOf("q", "name=\"b\" kind=\"in\" type=\"int\""))),
         {"schema !op (set__: int, set_: int) post ?;"},
         {},
         {"Writing parameter 'set' of class 'C' as 'set_', the name of parameter 'set_', would change the generated "
          "text and it is written 'set__'."}},
        {"operators in both forms",
         featureClass("c", "C",
                      operationOf("operator ==", in + ret) + longOperation("operator +=", in + ret) +
                          longOperation("-", in + ret) + longOperation("=", in) + operationOf("!", ret)),
         // The same operations with name attributes: the same text.
         featureClass("c", "C",
                      operationOf("operator ==", in + ret) + operationOf("operator +=", in + ret) +
                          operationOf("-", in + ret) + operationOf("=", in) + operationOf("!", ret)),
         {"function operator == (a: int): int ^= ?;", "function operator += (a: int): int ^= ?;",
          "operator - (a: int): int ^= ?;", "schema ! = (a: int) post ?;", "operator ! : int ^= ?;"},
         {"operator_", "!=", "!:"},
         {}},
        {"unclosed brackets",
         featureClass("c", "C",
                      attr("a&lt;b, var c", "int") + attr("x[a, b", "int") + attr("a&lt;b&gt;c, d", "int") +
                          attr("Map&lt;K,V&gt;", "int") + attr("k[0,1]", "int") + attr("a&lt;b", "int") +
                          operationOf("op", parameterOf("p", "name=\"a&lt;b, var c\" kind=\"inout\" type=\"int\"")) +
                          operationOf("op2", inout)),
         // The class without the members left out.
         featureClass("c", "C",
                      attr("Map&lt;K,V&gt;", "int") + attr("k[0,1]", "int") + attr("a&lt;b", "int") +
                          operationOf("op2", inout)),
         {"var Map<K,V>: int;", "var k[0,1]: int;", "var a<b: int;", "schema op2 (a !: int) post ?;"},
         {"var c", "c, d", "x[a"},
         {"The name of attribute 'a<b, var c' of class 'C' would change the generated text and the attribute is left "
          "out.",
          "The name of attribute 'x[a, b' of class 'C' would change",
          "The name of attribute 'a<b>c, d' of class 'C' would change",
          "The name of parameter 'a<b, var c' of operation 'op' of class 'C' would change the generated text and the "
          "operation is left out."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AllWritten w = writeAll(c.owned);
        const AllWritten plain = writeAll(c.plain);
        ASSERT_EQ(w.files.count("All.qz"), 1u) << w.errors;
        ASSERT_EQ(plain.files.count("All.qz"), 1u) << plain.errors;
        const std::string& all = w.files.at("All.qz");
        EXPECT_EQ(read(all), read(plain.files.at("All.qz"))) << all;
        if (std::string(c.what) == "operators in both forms") {
            EXPECT_EQ(bodyOf(all), bodyOf(plain.files.at("All.qz")));
        }
        for (const std::string& line : c.lines) EXPECT_NE(all.find(line), std::string::npos) << line << "\n" << all;
        for (const std::string& part : c.absent) EXPECT_EQ(all.find(part), std::string::npos) << part << "\n" << all;
        for (const std::string& warning : c.warned)
            EXPECT_NE(w.errors.find(warning), std::string::npos) << warning << "\n" << w.errors;
        // Each class's own file reads as its part of the common file.
        for (const auto& file : w.files) {
            if (file.first == "All.qz") continue;
            EXPECT_NE(all.find(bodyOf(file.second)), std::string::npos) << file.first;
        }
    }
}
