// The values of the importer's output side: the options, the syntax
// elements' list operations, the token outputs, their class records and the
// banner of a generated file.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "class_record.hpp"
#include "cpp/TypeInfo.hpp"
#include "uml_fixture.hpp"
#include "umlimport/ImportOptions.hpp"
#include "umlimport/Modules.hpp"
#include "umlimport/Startup.hpp"
#include "umlimport/ZorvaneElements.hpp"
#include "umlimport/ZorvaneOutput.hpp"

using namespace qzrt;
using namespace qzuml;
using qztest::tokens;

namespace {

std::vector<std::wstring> words(const TokenList& list) {
    std::vector<std::wstring> out;
    for (int i = 0; i < list.size(); ++i) out.push_back(stdWide(list.at(i)));
    return out;
}
// Reads through `elements`, so the output must have some. One built from an empty handle, as in
// the EmptyOutputs test, must not be passed here.
std::vector<std::wstring> words(const ZorvaneOutput& output) { return words(output.elements->tokens); }

TEST(ImportOptionsTest, DefaultsEqualityAndClone) {
    const _eHndl<ImportOptions> a(new ImportOptions());
    EXPECT_EQ(a->lineWidth, 100);
    EXPECT_EQ(stdWide(a->indent), L"\t");
    EXPECT_EQ(stdWide(a->commentPrefix), L"//");
    EXPECT_EQ(a->fileNamePrefix.size(), 0);

    const _eHndl<ImportOptions> b(new ImportOptions());
    EXPECT_TRUE(*a == *b);
    EXPECT_TRUE(a->equals(b.get()));
    EXPECT_TRUE(a->indent.sameRoot(b->indent)) << "the default indent is one shared string";
    const _eHndl<_eAnyBase> copy(a->clone());
    // The clone comes back behind a base class handle, so `equals` has to recognise the class by
    // itself; it is asked from both sides.
    EXPECT_TRUE(a->equals(copy.get()));
    EXPECT_TRUE(copy->equals(a.get()));

    EXPECT_FALSE(a->equals(nullptr));
    const ZorvaneOutput other;
    EXPECT_FALSE(a->equals(&other));

    // Each row departs from the defaults in one field, in the order line width, indent, comment
    // prefix and file name prefix, so a field left out of the comparison makes its row fail.
    const std::vector<ImportOptions> different = {
        ImportOptions(99, runtimeString(L"\t"), runtimeString(L"//"), _eSeq<wchar_t>()),
        ImportOptions(100, runtimeString(L"  "), runtimeString(L"//"), _eSeq<wchar_t>()),
        ImportOptions(100, runtimeString(L"\t"), runtimeString(L"#"), _eSeq<wchar_t>()),
        ImportOptions(100, runtimeString(L"\t"), runtimeString(L"//"), runtimeString(L"gen_")),
    };
    for (const ImportOptions& d : different) {
        EXPECT_FALSE(*a == d);
        EXPECT_FALSE(a->equals(&d));
    }
    EXPECT_TRUE(*a == ImportOptions(100, runtimeString(L"\t"), runtimeString(L"//"), _eSeq<wchar_t>()));

    const _eHndl<ImportOptions> shared = ImportOptions::shared();
    // `shared` hands out one object and not a new one for each call; its values are the defaults.
    EXPECT_EQ(shared.get(), ImportOptions::shared().get());
    EXPECT_TRUE(*shared == *a);
}

TEST(ZorvaneElementsTest, ListOperations) {
    const Token a = runtimeString(L"a");
    const Token sep = runtimeString(L",");
    EXPECT_EQ(ZorvaneElements::count(ZorvaneElements()), 0);
    EXPECT_EQ(words(ZorvaneElements(a).tokens), (std::vector<std::wstring>{L"a"}));
    EXPECT_EQ(words(ZorvaneElements(a, tokens({L"b", L"c"})).tokens), (std::vector<std::wstring>{L"a", L"b", L"c"}));

    const ZorvaneElements ab(tokens({L"a", L"b"}));
    const ZorvaneElements c(tokens({L"c"}));
    EXPECT_EQ(words(ZorvaneElements::appendTokens(ab, tokens({L"x"}))->tokens),
              (std::vector<std::wstring>{L"a", L"b", L"x"}));
    EXPECT_EQ(words(ZorvaneElements::concat(ab, c)->tokens), (std::vector<std::wstring>{L"a", L"b", L"c"}));
    EXPECT_EQ(ZorvaneElements::count(*ZorvaneElements::concat(ab, c)), 3);

    // `list` grows through the test: first empty, then one item, then three with an empty one in
    // the middle. Each check holds only for the length at its point, so the order of the steps
    // matters.
    ZorvaneElements::List list;
    EXPECT_EQ(ZorvaneElements::count(*ZorvaneElements::flatten(list)), 0);
    EXPECT_EQ(ZorvaneElements::count(*ZorvaneElements::join(list, sep)), 0);
    list.append(ZorvaneElements::Handle(new ZorvaneElements(ab)));
    EXPECT_EQ(words(ZorvaneElements::join(list, sep)->tokens), (std::vector<std::wstring>{L"a", L"b"}));
    list.append(ZorvaneElements::empty());
    list.append(ZorvaneElements::Handle(new ZorvaneElements(c)));
    EXPECT_EQ(words(ZorvaneElements::flatten(list)->tokens), (std::vector<std::wstring>{L"a", L"b", L"c"}));
    // `join` puts a separator between each two neighbours without regard to whether they hold
    // tokens: `a b`, nothing and `c` give two separators in a row. `flatten` above shows no trace
    // of the empty item.
    EXPECT_EQ(words(ZorvaneElements::join(list, sep)->tokens),
              (std::vector<std::wstring>{L"a", L"b", L",", L",", L"c"}));

    // Operands keep their tokens.
    EXPECT_EQ(words(ab.tokens), (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(ZorvaneElements::count(*ZorvaneElements::empty()), 0);
    EXPECT_EQ(ZorvaneElements::empty().get(), ZorvaneElements::empty().get());
}

TEST(ZorvaneElementsTest, Equality) {
    const ZorvaneElements ab(tokens({L"a", L"b"}));
    // Built by joining two lists, so equality has to rest on the tokens and not on the object or
    // the way it was made.
    const _eHndl<ZorvaneElements> same = ZorvaneElements::concat(ZorvaneElements(tokens({L"a"})),
                                                                 ZorvaneElements(tokens({L"b"})));
    EXPECT_TRUE(ab == *same);
    EXPECT_TRUE(ab.equals(same.get()));
    EXPECT_FALSE(ab == ZorvaneElements(tokens({L"a", L"c"})));
    EXPECT_FALSE(ab == ZorvaneElements(tokens({L"a"})));
    EXPECT_FALSE(ab.equals(nullptr));
    const ZorvaneOutput output(ZorvaneElements::Handle(new ZorvaneElements(ab)));
    EXPECT_FALSE(ab.equals(&output));
    const _eHndl<_eAnyBase> copy(ab.clone());
    EXPECT_TRUE(ab.equals(copy.get()));
    // Asked through the base class handle, the copy still reports the derived class, so cloning
    // does not cut it down to its base.
    EXPECT_EQ(copy->typeId(), typeid(ZorvaneElements));
}

TEST(ZorvaneOutputTest, EqualTokensGiveEqualOutputs) {
    const TokenList abc = tokens({L"a", L"b", L"c"});
    const ZorvaneOutput::Handle a = ZorvaneOutput::fromTokens(tokens({L"a"}));
    const ZorvaneOutput::Handle bc = ZorvaneOutput::fromTokens(tokens({L"b", L"c"}));
    const ZorvaneOutput::Handle c = ZorvaneOutput::fromTokens(tokens({L"c"}));
    const ZorvaneOutput::Handle ab = ZorvaneOutput::fromTokens(tokens({L"a", L"b"}));

    // Seven ways to the same three tokens, with the pieces cut at different places and one chain
    // starting from the empty output. Each is compared with each, itself included, which makes 49
    // pairs.
    const std::vector<ZorvaneOutput::Handle> built = {
        ZorvaneOutput::fromTokens(abc),
        ZorvaneOutput::concat(*a, *bc),
        ZorvaneOutput::concat(*ZorvaneOutput::concat(*ZorvaneOutput::empty(), *ab), *c),
        ZorvaneOutput::appendTokens(*a, tokens({L"b", L"c"})),
        ZorvaneOutput::prependTokens(*c, tokens({L"a", L"b"})),
        ZorvaneOutput::appendElements(*ab, ZorvaneElements(runtimeString(L"c"))),
        ZorvaneOutput::fromElements(ZorvaneElements::Handle(new ZorvaneElements(abc))),
    };
    for (const ZorvaneOutput::Handle& x : built) {
        EXPECT_EQ(words(*x), (std::vector<std::wstring>{L"a", L"b", L"c"}));
        for (const ZorvaneOutput::Handle& y : built) {
            EXPECT_TRUE(*x == *y);
            // Two handles to different objects are equal when the objects are. A check for the
            // same object has to compare `get()`, as the EmptyOutputs test does.
            EXPECT_TRUE(x == y) << "handles compare through equals";
        }
        EXPECT_FALSE(*x == *ab);
        EXPECT_FALSE(ZorvaneOutput::isEmpty(*x));
    }
    // Operands are unchanged.
    EXPECT_EQ(words(*a), std::vector<std::wstring>{L"a"});
    EXPECT_EQ(words(*bc), (std::vector<std::wstring>{L"b", L"c"}));
    EXPECT_EQ(words(*c), std::vector<std::wstring>{L"c"});
    EXPECT_EQ(words(*ab), (std::vector<std::wstring>{L"a", L"b"}));
}

TEST(ZorvaneOutputTest, EmptyOutputs) {
    const ZorvaneOutput::Handle shared = ZorvaneOutput::empty();
    EXPECT_EQ(shared.get(), ZorvaneOutput::empty().get());
    EXPECT_TRUE(ZorvaneOutput::isEmpty(*shared));
    EXPECT_TRUE(ZorvaneOutput::isEmpty(ZorvaneOutput()));
    EXPECT_TRUE(ZorvaneOutput::isEmpty(*ZorvaneOutput::fromTokens(TokenList())));
    EXPECT_TRUE(ZorvaneOutput() == *shared);
    EXPECT_TRUE(*ZorvaneOutput::fromTokens(TokenList()) == *shared);

    // Outputs without elements: equal to each other, not to one with elements.
    const ZorvaneOutput none{ZorvaneElements::Handle()};
    // The braces are needed: with parentheses this line would declare a function and not an
    // object.
    const ZorvaneOutput alsoNone{ZorvaneElements::Handle()};
    EXPECT_TRUE(ZorvaneOutput::isEmpty(none));
    EXPECT_TRUE(none == alsoNone);
    // There are two kinds of empty output, one without elements and one whose elements hold no
    // tokens. `isEmpty` accepts both, but equality keeps them apart.
    EXPECT_FALSE(none == *shared);
    // Appending treats missing elements like an empty list, and the result has elements of its
    // own.
    EXPECT_EQ(words(*ZorvaneOutput::appendTokens(none, tokens({L"x"}))), std::vector<std::wstring>{L"x"});

    const _eHndl<_eAnyBase> copy(shared->clone());
    EXPECT_TRUE(shared->equals(copy.get()));
    EXPECT_FALSE(shared->equals(nullptr));
    // Neither side holds a token, but they are of different classes, and that alone makes them
    // unequal.
    EXPECT_FALSE(shared->equals(ZorvaneElements::empty().get()));
}

TEST(UmlImportModulesTest, ClassRecordsNameTheClasses) {
    // Comes first, as the checks below read the class records and look for the modules in the
    // registry.
    startUmlImport();
    // The third value of a row is the module record and the last one the base class. ElementBase
    // and ZorvaneElements share a module, and only ZorvaneElements names a base.
    const std::vector<qztest::ClassRecordCase> cases = {
        {ImportOptions::classDescriptor(), L"ImportOptions", importOptionsModuleRecord(), 0, 1, nullptr},
        {ElementBase::classDescriptor(), L"ElementBase", syntaxElementsModuleRecord(), 0, 1, nullptr},
        {ZorvaneElements::classDescriptor(), L"ZorvaneElements", syntaxElementsModuleRecord(), 1, 2,
         ElementBase::classDescriptor()},
        {ZorvaneOutput::classDescriptor(), L"ZorvaneOutput", zorvaneOutputModuleRecord(), 0, 1, nullptr},
    };
    for (const auto& c : cases) qztest::expectClassRecord(c);
    EXPECT_EQ(ImportOptions().typeDescriptor(), ImportOptions::classDescriptor());
    EXPECT_EQ(ZorvaneElements().typeDescriptor(), ZorvaneElements::classDescriptor());
    EXPECT_EQ(ZorvaneOutput().typeDescriptor(), ZorvaneOutput::classDescriptor());
    EXPECT_EQ(ImportOptions::staticTypeInfo().get(), ImportOptions::staticTypeInfo().get()) << "built once";

    // Each module is in the runtime's registry.
    for (_eModuleRecord* record :
         {importOptionsModuleRecord(), syntaxElementsModuleRecord(), zorvaneOutputModuleRecord()}) {
        bool found = false;
        // Walks back from the last record through `previous` until the reference is no longer
        // valid. `found` keeps a hit while the walk goes on to the end.
        for (_eModuleRef m = lastModuleRecord(); m.isValid(); m = m.previous()) found = found || m.record() == record;
        EXPECT_TRUE(found);
    }
}

TEST(ZorvaneOutputTest, Banner) {
    Environment environment(L"/opt/qz/bin/qzgui");
    const std::wstring banner = stdWide(
        ZorvaneOutput::banner(runtimeString(L"/tmp/m/Shop.qz"), runtimeString(L"/tmp/m/caf\u00e9.xmi"), environment));
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = banner.find(L'\n', start)) != std::wstring::npos; start = nl + 1)
        lines.push_back(banner.substr(start, nl - start));
    EXPECT_EQ(start, banner.size());
    ASSERT_EQ(lines.size(), 7u);
    // Two slashes and 95 stars make 97 characters, which stays within the default width of 100.
    const std::wstring frame = L"//" + std::wstring(95, L'*');
    EXPECT_EQ(lines[0], frame);
    EXPECT_EQ(lines[1], L"//* File: '/tmp/m/Shop.qz'");
    EXPECT_EQ(lines[2], L"//* Generated by Zorvane UML Importer version 0.00");
    EXPECT_EQ(lines[3], L"//* XMI source filename was '/tmp/m/caf\u00e9.xmi'.");
    // The time changes from run to run, so only its form is checked, and regex_match wants the
    // whole line to fit. The day has no leading zero, as in `1st`, and the seconds may go beyond
    // 59, which lets in a leap second of 60.
    EXPECT_TRUE(std::regex_match(
        qztest::utf8(lines[4]),
        std::regex("//\\* File generated at [0-2][0-9]:[0-5][0-9]:[0-6][0-9] on "
                   "(Sunday|Monday|Tuesday|Wednesday|Thursday|Friday|Saturday) "
                   "(January|February|March|April|May|June|July|August|September|October|November|December) "
                   "([0-9]|[12][0-9]|3[01])(st|nd|rd|th) [0-9]{4} UTC")))
        << qztest::utf8(lines[4]);
    EXPECT_EQ(lines[5], frame);
    // The seventh line is empty because the banner ends in two line feeds, so whatever is written
    // after it is set off by a blank line.
    EXPECT_EQ(lines[6], L"");
}

}  // namespace
