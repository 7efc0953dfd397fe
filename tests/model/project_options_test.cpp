// Option questions and changes of a project, path conversion and the
// splitting of option texts into words.
#include <climits>

#include "project_fixture.hpp"

using namespace qztest;

namespace {

std::vector<std::wstring> words(const _eSeq<_eSeq<wchar_t>>& list) {
    std::vector<std::wstring> out;
    for (int i = 0; i < list.size(); ++i) out.push_back(wide(list.at(i)));
    return out;
}

// Describes one option as text, from the global map when file is null and otherwise from that
// file's own map. In the result a plus sign marks an entry whose flag is on and a bare minus an
// entry without a value, so {2:-+} is active but valueless.
std::wstring shapeOf(const ProjectData& p, OptionId::_eEnum id, const _eSeq<wchar_t>* file = nullptr) {
    const OptionMap map = file ? p.projectFiles->localOptions(*file) : p.globalOptions;
    if (!map.containsKey(id)) return L"absent";
    return shape(*optionAt(map, id));
}

TEST(ProjectOptionChanges, Table) {
    const _eSeq<wchar_t> a = S(L"/p/a.qz");
    const _eSeq<wchar_t> b = S(L"/p/b.qz");
    const _eSeq<wchar_t> unknown = S(L"/p/zz.qz");
    const struct {
        const char* name;
        const _eSeq<wchar_t>* file;
        OptionId::_eEnum id;
        _eHndl<OptionItem> item;
        bool changed;
        const wchar_t* after;  // the item's shape afterwards
        OptionType::_eEnum type;
    } cases[] = {
        // SetTargetPath is removed from the fixture first: a new option
        // reaches every configuration.
        {"new global option spreads", nullptr, OptionId::SetTargetPath, single(OptionType::Build, T(L"out")), true,
         L"{0:'out'+,1:'out'+,2:'out'+}", OptionType::Build},
        {"existing global option: active configuration and kind", nullptr, OptionId::SetMaxErrors,
         single(OptionType::Build, T(L"9")), true, L"{0:'shared'+,1:'shared'+,2:'9'+}", OptionType::Build},
        {"same value and flag", nullptr, OptionId::SetMaxErrors, single(OptionType::All, T(L"7"), false), false,
         L"{0:'shared'+,1:'shared'+,2:'7'}", OptionType::All},
        {"flag only", nullptr, OptionId::SetMaxErrors, single(OptionType::All, _eUnion(), true), true,
         L"{0:'shared'+,1:'shared'+,2:-+}", OptionType::All},
        {"new local option spreads", &a, OptionId::SetMaxErrors, single(OptionType::All, T(L"3")), true,
         L"{0:'3'+,1:'3'+,2:'3'+}", OptionType::All},
        {"existing local option: active configuration", &a, OptionId::SetTargetLanguage,
         single(OptionType::Build, T(L"C++")), true, L"{0:'Java'+,1:'C',2:'C++'+}", OptionType::Build},
        {"cross-reference file alone for a file without options", &b, OptionId::SetXrefFile,
         single(OptionType::Xref, T(L"x.txt")), false, L"absent", OptionType::Xref},
        {"file that is not in the project", &unknown, OptionId::SetMaxErrors, single(OptionType::All, T(L"3")),
         false, L"absent", OptionType::All},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _eHndl<ProjectData> p = richProject(false);
        p->globalOptions.removeKey(OptionId::SetTargetPath);
        // The removal comes before the clone, so the snapshot lacks the option too and a later
        // equality check sees nothing but the effect of setOption.
        const _eHndl<ProjectData> before(static_cast<ProjectData*>(p->clone()));
        // Starts as the opposite of the expected answer, so setOption has to write the flag even
        // when nothing changed.
        bool changed = !c.changed;
        p->setOption(c.id, c.item, c.file, changed);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(p->bProjectChanged, c.changed);
        // The std::wstring on the right makes this a comparison of characters, not of pointers.
        // Rows that are turned down must leave the project equal to its snapshot.
        if (!c.changed && c.after == std::wstring(L"absent")) {
            EXPECT_TRUE(p->equals(before.get()));
        }
        // Rows with a file are read back from the local map, rows without one from the global map.
        // The two rejected rows have no local item to look up, so the equality check above covers
        // them.
        if (c.file && !p->isNewFile(*c.file) && c.after != std::wstring(L"absent")) {
            EXPECT_EQ(shapeOf(*p, c.id, c.file), c.after);
            EXPECT_EQ(optionAt(p->projectFiles->localOptions(*c.file), c.id)->type, c.type);
        } else if (!c.file) {
            EXPECT_EQ(shapeOf(*p, c.id), c.after);
            EXPECT_EQ(optionAt(p->globalOptions, c.id)->type, c.type);
        }
    }
}

// setOption keeps a cross-reference value yet clears the flag, while the same kind of option
// arriving in one map with a real change does not hide that change.
TEST(ProjectOptionChanges, CrossReferenceOptionsAloneAreStoredButNotReported) {
    for (OptionId::_eEnum id : {OptionId::SetXrefFile, OptionId::SetXrefUnref}) {
        _eHndl<ProjectData> p = richProject(false);
        bool changed = true;
        p->setOption(id, single(OptionType::Xref, T(L"refs.txt")), nullptr, changed);
        EXPECT_FALSE(changed);
        EXPECT_FALSE(p->bProjectChanged);
        EXPECT_EQ(wide(p->getGlobalOptionValue(id)), L"refs.txt");
        // Together with another option the change is reported.
        OptionMap both = OptionMap::single(id, single(OptionType::Xref, T(L"other.txt")));
        both.put(OptionId::SetMaxErrors, single(OptionType::All, T(L"4")));
        p->setGlobalOptions(both, p->activeConfig, changed);
        EXPECT_TRUE(changed);
        EXPECT_TRUE(p->bProjectChanged);
    }
}

// Unlike setOption, which rewrites just the active entry of an existing option, putGlobalOption
// replaces the entries of all configurations and turns their flags off. For SetMaxErrors the
// fixture's {0:'shared'+,1:'shared'+,2:'7'} becomes {0:-,1:-,2:-}.
TEST(ProjectOptionChanges, PutGlobalOptionSpreadsInactiveWithoutMarking) {
    _eHndl<ProjectData> p = richProject(false);
    p->putGlobalOption(OptionId::SetJavaPkgName, OptionType::Build, T(L"pkg"));
    EXPECT_EQ(shapeOf(*p, OptionId::SetJavaPkgName), L"{0:'pkg',1:'pkg',2:'pkg'}");
    p->putGlobalOption(OptionId::SetMaxErrors, OptionType::None, _eUnion());
    EXPECT_EQ(shapeOf(*p, OptionId::SetMaxErrors), L"{0:-,1:-,2:-}");
    EXPECT_FALSE(p->bProjectChanged);
}

// A question asked with a file does not fall back to the global map: the empty text and false
// stand for "not set here", even where the project has a value.
TEST(ProjectOptionQuestions, FileReadsOnlyItsOwnOptions) {
    _eHndl<ProjectData> p = richProject(false);
    const _eSeq<wchar_t> a = S(L"/p/a.qz");
    const _eSeq<wchar_t> missing = S(L"/p/zz.qz");
    // Configuration 2 is active: the global SetMaxErrors holds "7".
    EXPECT_EQ(wide(p->getOptionValue(OptionId::SetMaxErrors)), L"7");
    EXPECT_EQ(wide(p->getOptionValue(OptionId::SetMaxErrors, &a)), L"");
    EXPECT_FALSE(p->isOptionActiveFor(OptionId::SetMaxErrors, &a));
    EXPECT_FALSE(p->fileHasLocalOption(a, OptionId::SetMaxErrors));
    EXPECT_EQ(wide(p->getOptionValue(OptionId::SetTargetLanguage, &a)), L"shared");
    EXPECT_TRUE(p->isOptionActiveFor(OptionId::SetTargetLanguage, &a));
    EXPECT_EQ(wide(p->getOptionValue(OptionId::SetTargetLanguage, &missing)), L"");
    EXPECT_FALSE(p->isFileOptionActive(missing, OptionId::SetTargetLanguage));
    // An entry without a value reads as the empty text.
    p->activeConfig = 0;
    EXPECT_EQ(wide(p->getOptionValue(OptionId::SetOpWidth)), L"");
    // The flag and the value are separate: entry 0 of SetOpWidth is active although it has no
    // value.
    EXPECT_TRUE(p->isOptionActive(OptionId::SetOpWidth));
    EXPECT_TRUE(p->isOptionActiveRef(OptionId::SetOpWidth));
    EXPECT_EQ(wide(p->getGlobalOptionValueRef(OptionId::SetMaxErrors)), L"shared");
    p->globalOptions.removeKey(OptionId::SetMaxErrors);
    EXPECT_EQ(wide(p->getGlobalOptionValue(OptionId::SetMaxErrors)), L"");
    EXPECT_FALSE(p->isOptionActive(OptionId::SetMaxErrors));
}

// The text has to be digits from end to end; a sign, a point, a letter or a blank gives 0, and so
// does the empty text. Leading zeros are accepted, and a number too large for int is held at
// INT_MAX: "2147483648" is one past it and still reads as 2147483647.
TEST(ProjectOptionValues, NumbersFromTexts) {
    const struct {
        const wchar_t* text;
        int expected;
    } cases[] = {
        {L"12", 12}, {L"007", 7}, {L"", 0}, {L"2a", 0}, {L"-1", 0}, {L"1.5", 0}, {L" 7", 0}, {L"7 ", 0},
        {L"2147483647", INT_MAX}, {L"2147483648", INT_MAX}, {L"99999999999", INT_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(wide(S(c.text)));
        _eHndl<ProjectData> p(new ProjectData(false));
        bool changed = false;
        p->setOption(OptionId::SetValidationOpDetail, single(OptionType::Prover, T(c.text)), nullptr, changed);
        EXPECT_EQ(p->getOptionInt(OptionId::SetValidationOpDetail), c.expected);
        EXPECT_EQ(p->getValidationOutputDetail(p->globalOptions), c.expected);
    }
}

// getValidationOutputDetail needs an active entry, while getOptionInt reads the value whatever the
// flag says; hence 0 against 12 for the inactive text "12". With no value or no option, both give
// 0.
TEST(ProjectOptionValues, InactiveMissingOrValuelessDetail) {
    _eHndl<ProjectData> p(new ProjectData(false));
    bool changed = false;
    p->setOption(OptionId::SetValidationOpDetail, single(OptionType::Prover, T(L"12"), false), nullptr, changed);
    EXPECT_EQ(p->getValidationOutputDetail(p->globalOptions), 0);
    EXPECT_EQ(p->getOptionInt(OptionId::SetValidationOpDetail), 12);  // the value, active or not
    p->setOption(OptionId::SetValidationOpDetail, single(OptionType::Prover, _eUnion(), true), nullptr, changed);
    EXPECT_EQ(p->getValidationOutputDetail(p->globalOptions), 0);
    EXPECT_EQ(p->getOptionInt(OptionId::SetValidationOpDetail), 0);
    p->globalOptions.removeKey(OptionId::SetValidationOpDetail);
    EXPECT_EQ(p->getValidationOutputDetail(p->globalOptions), 0);
    EXPECT_EQ(p->getOptionInt(OptionId::SetValidationOpDetail), 0);
}

// Blanks separate words unless they stand between double quotes, and the quotes stay in the word.
// An opening quote without a partner takes the rest of the text, runs of blanks make no empty
// words, and a dollar sign inside quotes is an ordinary character. So a"b c"d e gives a"b c"d and
// e.
TEST(SplitArguments, Words) {
    const struct {
        const wchar_t* text;
        std::vector<std::wstring> expected;
    } cases[] = {
        {L"", {}},
        {L"-a -b", {L"-a", L"-b"}},
        {L"-x=\"a b\" -y", {L"-x=\"a b\"", L"-y"}},
        {L"-x=\"a b", {L"-x=\"a b"}},
        {L"-x=\"a$b c", {L"-x=\"a$b c"}},
        {L"-x=\"a$b\" -y", {L"-x=\"a$b\"", L"-y"}},
        {L"  -a  -b  ", {L"-a", L"-b"}},
        {L"a\"b c\"d e", {L"a\"b c\"d", L"e"}},
        {L"\"", {L"\""}},
        {L"   ", {}},
    };
    for (const auto& c : cases) {
        const _eSeq<wchar_t> text = S(c.text);
        EXPECT_EQ(words(ProjectData::splitArguments(&text)), c.expected) << "[" << wide(text) << "]";
    }
    EXPECT_TRUE(words(ProjectData::splitArguments(nullptr)).empty());
}

// A project in /p/ with two files, every path option and two include
// folders.
_eHndl<ProjectData> pathProject() {
    _eHndl<ProjectData> p(new ProjectData(false));
    p->addFile(S(L"/p/src/a.qz"));
    // Lies outside /p/, so a conversion with that folder must leave it alone.
    p->addFile(S(L"/q/b.qz"));
    bool changed = false;
    const OptionIdSet paths = getPathOptionSet();
    for (int i = 0; i < paths.size(); ++i)
        p->setOption(paths.at(i), single(OptionType::All, T(L"/p/out")), nullptr, changed);
    p->setOption(OptionId::IncludeDirs, single(OptionType::Build, T(L"/p/inc\n/p/lib/h")), nullptr, changed);
    // Looks like a path but is no path option, which shows that conversion goes by identifier and
    // not by the look of the text.
    p->setOption(OptionId::SetJavaPkgName, single(OptionType::Build, T(L"/p/not/a/path")), nullptr, changed);
    // The setOption calls above set the change mark; clearing it lets a test see whether
    // convertPaths sets it.
    p->clearProjectChanged();
    return p;
}

TEST(ProjectPaths, ConvertAndBack) {
    _eHndl<ProjectData> p = pathProject();
    const _eHndl<ProjectData> original = p;
    const _eHndl<ProjectData> absolute(static_cast<ProjectData*>(p->clone()));
    // A clone converted: the original stays as it was.
    _eHndl<ProjectData> copy(static_cast<ProjectData*>(p->clone()));
    // False turns names below the folder into ones starting with "./", so /p/src/a.qz becomes
    // ./src/a.qz; true, used further down, puts the folder back.
    copy->convertPaths(S(L"/p/"), false, testEnvironment());
    EXPECT_TRUE(p->equals(absolute.get()));
    EXPECT_EQ(words(copy->projectFiles->names()), (std::vector<std::wstring>{L"./src/a.qz", L"/q/b.qz"}));
    const OptionIdSet paths = getPathOptionSet();
    // Pins the size of the set; the loop alone would also pass on an empty one.
    ASSERT_EQ(paths.size(), 7);
    for (int i = 0; i < paths.size(); ++i) EXPECT_EQ(wide(copy->getGlobalOptionValue(paths.at(i))), L"./out");
    EXPECT_EQ(wide(copy->getGlobalOptionValue(OptionId::IncludeDirs)), L"./inc\n./lib/h");
    EXPECT_EQ(wide(copy->getGlobalOptionValue(OptionId::SetJavaPkgName)), L"/p/not/a/path");
    EXPECT_FALSE(copy->bProjectChanged);
    copy->convertPaths(S(L"/p/"), true, testEnvironment());
    EXPECT_TRUE(copy->equals(absolute.get()));
}

TEST(ProjectPaths, EmptyFolderChangesNothing) {
    _eHndl<ProjectData> p = pathProject();
    const _eHndl<ProjectData> before(static_cast<ProjectData*>(p->clone()));
    p->convertPaths(S(L""), false, testEnvironment());
    EXPECT_TRUE(p->equals(before.get()));
}

}  // namespace
