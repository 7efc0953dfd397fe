// The option text and argument vector of a job, its groups of files, the
// out-of-date filter, extension replacement and verification output names.
#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "model/InvocationInfo.hpp"
#include "model/JobOptions.hpp"
#include "model/ProjectData.hpp"
#include "model_fixture.hpp"
#include "os_fixture.hpp"

using namespace qztest;

namespace {

// A project of one configuration holding only the options given (and the
// extra-options entry every project has).
_eHndl<ProjectData> projectWith(std::initializer_list<std::pair<OptionId::_eEnum, _eHndl<OptionItem>>> options,
                                const wchar_t* extra = L"") {
    // The extra-options entry is put first, so an entry for the same id in options would replace
    // it. The file set starts without files; tests that need some add them later.
    _eHndl<ProjectData> p(new ProjectData(false));
    OptionMap map;
    map.put(OptionId::QZuserXtraOpts, single(OptionType::All, T(extra)));
    for (const auto& o : options) map.put(o.first, o.second);
    p->globalOptions = map;
    p->projectFiles = _eHndl<ProjectFileSet>(new ProjectFileSet);
    return p;
}

// Renders the project's own global map. The folder /lib/ goes straight before the value of the
// built-in path option. raise and low are both bool, so swapping them in a call would still
// compile.
std::wstring textOf(const ProjectData& p, OptionType::_eEnum kind, bool low = false, const wchar_t* geometry = L"",
                    bool raise = false) {
    return wide(p.buildOptionText(p.globalOptions, raise, kind, S(L"/lib/"), low, S(geometry)));
}

std::vector<std::wstring> vectorOf(const _eSeq<_eSeq<wchar_t>>& arguments) {
    std::vector<std::wstring> out;
    for (int i = 0; i < arguments.size(); ++i) out.push_back(wide(arguments.at(i)));
    return out;
}

std::vector<std::wstring> names(const _eSet<_eSeq<wchar_t>>& set) { return vectorOf(set.asSeq()); }

TEST(JobOptionText, ExtraOptionsAreFilteredPerJobKind) {
    const auto p = projectWith({}, L"-gfoo -vbar -xbaz -q a-gb \"-g x\"");
    // Words are chosen by how they begin: -g is kept for Build, -v for Prover and -x for Xref,
    // while Check loses all three. The remaining words go to all four kinds: a-gb has -g only in
    // its middle, and "-g x" begins with its quote.
    struct Case {
        OptionType::_eEnum kind;
        const wchar_t* text;
    } cases[] = {
        {OptionType::Build, L"-z1 -gfoo -q a-gb \"-g x\""},
        {OptionType::Prover, L"-z1 -vbar -q a-gb \"-g x\""},  // a quoted word does not begin with "-g"
        {OptionType::Xref, L"-z1 -xbaz -q a-gb \"-g x\""},
        {OptionType::Check, L"-z1 -q a-gb \"-g x\""},
    };
    for (const Case& c : cases) EXPECT_EQ(textOf(*p, c.kind), c.text);
}

TEST(JobOptionText, FilteredItemIsActiveInEveryConfiguration) {
    // Both entries start inactive and come back active. For Build, -vx is dropped from
    // configuration 0, which leaves -q, and the missing value of configuration 1 becomes an empty
    // text.
    const auto item = itemOf(OptionType::All, {{0, data(T(L"-vx -q"), false)}, {1, data(_eUnion(), false)}});
    EXPECT_EQ(shape(*filterUserExtraOptions(*item, OptionType::Build)), L"{0:'-q'+,1:''+}");
}

TEST(JobOptionText, ValidationDetailChoosesTheReportOptions) {
    // The detail has two independent parts: 2 gives the three -vp options, 1 the three -vu
    // options, and 3 both. 0, an empty text and 3x give neither. With 3 the two sets are
    // interleaved, because options come out in order of their ids and are not grouped by report.
    struct Case {
        const wchar_t* detail;
        const wchar_t* text;
    } cases[] = {
        {L"2", L"-z1 -vps=html -vpd=P -vpl=1"},
        {L"1", L"-z1 -vud=U -vus=text -vul=2"},
        {L"3", L"-z1 -vps=html -vpd=P -vud=U -vus=text -vpl=1 -vul=2"},
        {L"0", L"-z1"},
        {L"", L"-z1"},
        {L"3x", L"-z1"},
    };
    for (const Case& c : cases) {
        const auto p = projectWith({
            {OptionId::SetValidationOpDetail, single(OptionType::Prover, T(c.detail))},
            {OptionId::SetProofStyle, single(OptionType::Prover, T(L"html"))},
            {OptionId::SetValidnProofMultiFileDir, single(OptionType::Prover, T(L"P"))},
            {OptionId::SetValidnProofDetail, single(OptionType::Prover, T(L"1"))},
            {OptionId::SetValidnUnprvMultiFileDir, single(OptionType::Prover, T(L"U"))},
            {OptionId::SetUnprovenStyle, single(OptionType::Prover, T(L"text"))},
            {OptionId::SetValidnUnprovenDetail, single(OptionType::Prover, T(L"2"))},
        });
        EXPECT_EQ(textOf(*p, OptionType::Prover), c.text) << c.detail;
    }
}

TEST(JobOptionText, SelectionAndRendering) {
    const auto p = projectWith({
        {OptionId::SetOptionsFromFile, single(OptionType::All, T(L"opts.txt"))},  // never rendered
        {OptionId::SetMaxErrors, single(OptionType::All, T(L"10"))},
        {OptionId::SetOpWidth, single(OptionType::Build, T(L"80"))},
        {OptionId::SetXrefFile, single(OptionType::Xref, T(L"x ref.txt"))},
        {OptionId::SetTargetPath, single(OptionType::Build, T(L"Gen"), false)},  // inactive
        {OptionId::SetReportingLevel, single(OptionType::All, T(L""))},           // empty value: no argument
        {OptionId::DoRunQuietly, single(OptionType::All, _eUnion())},             // no value: bare switch
        {OptionId::SetBuiltinPathname, single(OptionType::All, T(L"builtin.qz"))},
        {OptionId::SetGenClassInvarChks, single(OptionType::Build, T(L"0"))},
    });
    // Five of the nine options reach the text. The Xref file drops out because of its kind. The
    // text 0 is a value and not an empty one, so -gdc=0 stays. -q follows -sb although it was put
    // earlier, so the order of the puts has no effect.
    EXPECT_EQ(textOf(*p, OptionType::Build), L"-z1 -em=10 -gw=80 -gdc=0 -sb=/lib/builtin.qz -q");
}

TEST(JobOptionText, JobEntriesAndEdgeForms) {
    const auto p = projectWith({{OptionId::SetGenClassInvarChks, single(OptionType::Build, T(L"0"))}});
    EXPECT_EQ(textOf(*p, OptionType::Build), L"-z1 -gdc=0");
    // With raise set, the 0 of this option is rendered as 1.
    EXPECT_EQ(textOf(*p, OptionType::Build, false, L"", true), L"-z1 -gdc=1");
    EXPECT_EQ(textOf(*p, OptionType::Prover), L"-z1");
    // -mp comes from the low flag and -mg from the geometry text, not from the option map. The
    // geometry is quoted because it holds a blank. -gdc is missing since its kind is Build.
    EXPECT_EQ(textOf(*p, OptionType::Prover, true, L"a4 paper"), L"-z1 -mp -mg=\"a4 paper\"");
}

TEST(JobOptionText, ArgumentVectorIsTheTextWithoutDisplayQuotes) {
    const auto p = projectWith({{OptionId::SetXrefFile, single(OptionType::Xref, T(L"my refs.txt"))},
                                {OptionId::SetBuiltinPathname, single(OptionType::All, T(L"b.qz"))}},
                               L"-xq \"-D=a b\" plain");
    const JobOptionArguments a =
        p->buildOptionArguments(p->globalOptions, false, OptionType::Xref, S(L"/my lib/"), false, S(L""));
    // In the text a value with a blank is quoted after its equals sign, as in -xf="my refs.txt";
    // the vector holds the same argument as one element without quotes. The extra word arrives
    // quoted as a whole, keeps that form in the text and loses the quotes in the vector. Both
    // forms list the same six arguments in the same order.
    EXPECT_EQ(wide(a.text), L"-z1 -sb=\"/my lib/b.qz\" -xf=\"my refs.txt\" -xq \"-D=a b\" plain");
    EXPECT_EQ(vectorOf(a.arguments),
              (std::vector<std::wstring>{L"-z1", L"-sb=/my lib/b.qz", L"-xf=my refs.txt", L"-xq", L"-D=a b", L"plain"}));
    // The displayed text of one option is the same rule's display form.
    EXPECT_EQ(wide(optionToArgument(*optionAt(p->globalOptions, OptionId::SetXrefFile), OptionId::SetXrefFile, false,
                                    S(L""), 0)),
              L"-xf=\"my refs.txt\"");
}

TEST(JobOptionText, MapWithoutExtraOptionsHasNoExtraWords) {
    auto p = projectWith({{OptionId::SetMaxErrors, single(OptionType::All, T(L"5"))}});
    // This map lacks the extra-options entry that projectWith puts into the global one. Neither
    // the text nor the selection may fail on the missing key or add it.
    OptionMap local;
    local.put(OptionId::SetMaxErrors, single(OptionType::All, T(L"5")));
    EXPECT_EQ(wide(p->buildOptionText(local, false, OptionType::Build, S(L""), false, S(L""))), L"-z1 -em=5");
    EXPECT_FALSE(p->selectJobOptions(local, OptionType::Build).containsKey(OptionId::QZuserXtraOpts));
}

TEST(JobOptionText, EntriesSpreadOverConfigurations) {
    // An entry pairs an option id with an item that repeats one value for the given number of
    // configurations. An empty geometry is inactive, a non-empty one active. The run priority has
    // no value, so the active mark alone carries its state.
    const auto geometry = ProjectData::latexGeometryEntry(S(L""), 2);
    EXPECT_EQ(geometry.first, OptionId::SetLatexGeometry);
    EXPECT_EQ(shape(*geometry.second), L"{0:'',1:''}");
    EXPECT_EQ(geometry.second->type, OptionType::All);
    EXPECT_EQ(shape(*ProjectData::latexGeometryEntry(S(L"a4"), 1).second), L"{0:'a4'+}");
    const auto priority = ProjectData::runPriorityEntry(true, 3);
    EXPECT_EQ(priority.first, OptionId::QZrunPriority);
    EXPECT_EQ(shape(*priority.second), L"{0:-+,1:-+,2:-+}");
}

// ---- replaceExtension ----

TEST(JobFiles, ReplaceExtension) {
    // Only a dot after the last slash starts an extension, so a.b/c gains .i and is not cut at
    // a.b. Of several dots the last one counts: x.y.qz becomes x.y.cpp. A name that begins with
    // its only dot is all extension, so .hidden becomes .x. An empty new extension leaves the old
    // one in place.
    struct Case {
        const wchar_t* name;
        const wchar_t* ext;
        const wchar_t* result;
    } cases[] = {
        {L"a/b.c", L".i", L"a/b.i"},       {L"a.b/c", L".i", L"a.b/c.i"},   {L"noext", L".i", L"noext.i"},
        {L"/p/x.y.qz", L".cpp", L"/p/x.y.cpp"}, {L"a/b.c", L"", L"a/b.c"}, {L"proj.d/file", L".o", L"proj.d/file.o"},
        {L".hidden", L".x", L".x"},
    };
    for (const Case& c : cases) EXPECT_EQ(wide(ProjectData::replaceExtension(S(c.name), S(c.ext))), c.result);
}

// ---- out-of-date files and groups on disk ----

class JobFilesOnDisk : public qztest::TempDirTest {
protected:
    Environment& env = testEnvironment();
    _eSeq<wchar_t> projectDir() { return S(wpath("").c_str()); }
    _eSeq<wchar_t> file(const std::string& name) { return S(wpath(name).c_str()); }
    // The times are set after the write, because writing would move the modification time to now.
    // Calling it again on an existing file gives that file a new age. ASSERT_EQ needs a void
    // function, and its failure leaves only touch, not the calling test.
    void touch(const std::string& name, std::time_t when) {
        qztest::writeAll(path(name), "x");
        ASSERT_EQ(FilePath::setTimes(env, file(name), _eHndl<Time>(timeAt(when)), _eHndl<Time>(timeAt(when))),
                  FileError::success);
    }
    // Works in UTC, so the machine's time zone plays no part. The C library counts months from 0
    // and years from 1900: 1700000000 gives month 10 and year 123, which become 11 and 2023. The
    // caller owns the new object; touch puts it into a handle at once.
    static Time* timeAt(std::time_t t) {
        std::tm tm{};
        ::gmtime_r(&t, &tm);
        return new Time(tm.tm_sec, tm.tm_min, tm.tm_hour, tm.tm_wday, tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
    }
    // Puts three names into the project without making the files on disk; that is left to touch.
    // With targetActive false the project holds a folder name that must be ignored.
    _eHndl<ProjectData> project(const wchar_t* language, const wchar_t* targetPath, bool targetActive) {
        auto p = projectWith({{OptionId::SetTargetLanguage, single(OptionType::Build, T(language))},
                              {OptionId::SetTargetPath, single(OptionType::Build, T(targetPath), targetActive)}});
        for (const char* n : {"a.qz", "b.qz", "c.qz"}) p->projectFiles->addFile(file(n));
        return p;
    }
    // exact demands equal times, where otherwise a newer generated file is enough. The false after
    // it is the forcing flag, which would return the set unfiltered.
    std::vector<std::wstring> outOfDate(const ProjectData& p, bool exact) {
        return vectorOf(p.outOfDateFiles(p.projectFiles, exact, false, projectDir(), env)->names());
    }
    std::wstring w(const std::string& name) { return wpath(name); }
};

TEST_F(JobFilesOnDisk, OutOfDateByGeneratedFileTimes) {
    ASSERT_EQ(::mkdir(path("Gen").c_str(), 0755), 0);
    // Offsets from this base decide the outcome. With a.cpp at t + 60, a.qz is listed only in
    // exact mode; b.cpp at t passes both modes; c.qz is listed in both. Moving b.cpp to t - 60
    // then lists b.qz even without exact mode.
    const std::time_t t = 1700000000;
    touch("a.qz", t);
    touch("Gen/a.cpp", t + 60);  // newer: up to date unless exact dates are asked for
    touch("b.qz", t);
    touch("Gen/b.cpp", t);  // equal: up to date either way
    touch("c.qz", t);       // no generated file
    const auto p = project(L"C++", L"Gen", true);  // relative: taken in the project folder
    EXPECT_EQ(outOfDate(*p, false), (std::vector<std::wstring>{w("c.qz")}));
    EXPECT_EQ(outOfDate(*p, true), (std::vector<std::wstring>{w("a.qz"), w("c.qz")}));
    touch("Gen/b.cpp", t - 60);  // older than its source
    EXPECT_EQ(outOfDate(*p, false), (std::vector<std::wstring>{w("b.qz"), w("c.qz")}));
    // Forced: the set itself.
    EXPECT_EQ(p->outOfDateFiles(p->projectFiles, false, true, projectDir(), env).get(), p->projectFiles.get());
}

TEST_F(JobFilesOnDisk, OutOfDateWithoutUsableTargetFolderOrLanguage) {
    const std::time_t t = 1700000000;
    for (const char* n : {"a.qz", "b.qz", "c.qz"}) touch(n, t);
    touch("a.java", t + 5);  // next to the source
    // This test makes no Gen folder, so a.qz can count as up to date only if the inactive folder
    // is ignored and a.java is found beside the source.
    const auto inactive = project(L"Java", L"Gen", false);
    EXPECT_EQ(outOfDate(*inactive, false), (std::vector<std::wstring>{w("b.qz"), w("c.qz")}));
    const auto empty = project(L"Java", L"", true);  // active but empty: next to the source, not "/"
    EXPECT_EQ(outOfDate(*empty, false), (std::vector<std::wstring>{w("b.qz"), w("c.qz")}));
    // For C, a.java does not count as the generated file, so a.qz is listed as well.
    const auto other = project(L"C", L"", false);
    EXPECT_EQ(outOfDate(*other, false).size(), 3u);
}

TEST_F(JobFilesOnDisk, RelativeTargetFolderIgnoresTheCurrentFolder) {
    ASSERT_EQ(::mkdir(path("Gen").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(path("elsewhere").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(path("elsewhere/Gen").c_str(), 0755), 0);
    const std::time_t t = 1700000000;
    for (const char* n : {"a.qz", "b.qz", "c.qz"}) touch(n, t);
    touch("elsewhere/Gen/a.cpp", t + 5);  // found only if taken against the current folder
    // chdir acts on the whole process. Gen in the project folder stays empty, so all three files
    // must be listed; a lookup from the current folder would find the newer a.cpp and leave two.
    ASSERT_EQ(::chdir(path("elsewhere").c_str()), 0);
    const auto p = project(L"C++", L"Gen", true);
    EXPECT_EQ(outOfDate(*p, false).size(), 3u);
}

TEST_F(JobFilesOnDisk, GroupsOfAJob) {
    const std::time_t t = 1700000000;
    for (const char* n : {"a.qz", "b.qz", "c.qz"}) touch(n, t);
    // Only a.qz has a generated file, and a newer one, so its presence in a group shows that the
    // job was not filtered.
    touch("a.cpp", t + 5);
    auto p = project(L"C++", L"", false);
    p->globalOptions.put(OptionId::SetGenClassInvarChks, single(OptionType::Build, T(L"0")));

    // Update build: only what is out of date, one group of the global text.
    JobOptionGroups g = p->buildJobOptionGroups(InvocationInfo(OptionType::Build, false), false, false, S(L"/lib"),
                                                S(L""), S(L""), projectDir(), env);
    ASSERT_EQ(g.groups.size(), 1);
    EXPECT_EQ(names(g.groups.at(0).first), (std::vector<std::wstring>{w("b.qz"), w("c.qz")}));
    EXPECT_EQ(wide(g.groups.at(0).second), L"-z1 -gl=C++ -gdc=0");
    EXPECT_EQ(vectorOf(g.arguments.at(0)), (std::vector<std::wstring>{L"-z1", L"-gl=C++", L"-gdc=0"}));

    // Verification never filters; a selection keeps only project files.
    InvocationInfo verify(OptionType::Prover);
    // a.qz is up to date for a build and still comes through, while zz.qz is dropped because the
    // project does not hold it.
    verify.addFile(file("a.qz"));
    verify.addFile(file("zz.qz"));
    g = p->buildJobOptionGroups(verify, false, false, S(L"/lib"), S(L""), S(L""), projectDir(), env);
    ASSERT_EQ(g.groups.size(), 1);
    EXPECT_EQ(names(g.groups.at(0).first), (std::vector<std::wstring>{w("a.qz")}));
    EXPECT_EQ(wide(g.groups.at(0).second), L"-z1");

    // A file with options of its own: one group per file in name order.
    OptionMap local;
    // The local map replaces the global one and is not merged with it: it has no target language,
    // so the text of b.qz lacks -gl=C++ and its vector has two elements, not three. The true flag
    // of the invocation brings in a.qz although a.cpp is newer. The stored 0 comes out as -gdc=1
    // in all three texts, unlike in the first job.
    local.put(OptionId::QZuserXtraOpts, single(OptionType::All, T(L"")));
    local.put(OptionId::SetGenClassInvarChks, single(OptionType::Build, T(L"0")));
    p->projectFiles->files.put(file("b.qz"), local);
    g = p->buildJobOptionGroups(InvocationInfo(OptionType::Build, true), false, false, S(L"/lib"), S(L""), S(L""),
                                projectDir(), env);
    ASSERT_EQ(g.groups.size(), 3);
    const wchar_t* texts[] = {L"-z1 -gl=C++ -gdc=1", L"-z1 -gdc=1", L"-z1 -gl=C++ -gdc=1"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g.groups.at(i).first.size(), 1);
        EXPECT_EQ(wide(g.groups.at(i).second), texts[i]) << i;
        EXPECT_EQ(g.arguments.at(i).size(), i == 1 ? 2 : 3);
    }

    // Nothing to do: no groups.
    p->projectFiles->files.put(file("b.qz"), OptionMap());
    InvocationInfo none(OptionType::Build, false);
    none.addFile(file("missing.qz"));
    EXPECT_EQ(p->buildJobOptionGroups(none, false, false, S(L""), S(L""), S(L""), projectDir(), env).groups.size(), 0);
}

TEST_F(JobFilesOnDisk, CVerifierGroupsCarryTheSubstitutedNames) {
    auto p = projectWith({{OptionId::IsJqxProject, single(OptionType::None, T(L"1"))}});
    // With .i as the extension, a/b.c becomes a/b.i, while a.b/c and noext have no extension to
    // replace and gain one. Names are ordered by character code, where a dot comes before a slash,
    // so a.b/c stands ahead of a/b.c. The second call passes an empty extension and gets the names
    // unchanged.
    for (const wchar_t* n : {L"a/b.c", L"a.b/c", L"noext"}) p->projectFiles->addFile(S(n));
    JobOptionGroups g = p->buildJobOptionGroups(InvocationInfo(OptionType::Build, false), false, false, S(L""),
                                                S(L".i"), S(L""), projectDir(), env);
    ASSERT_EQ(g.groups.size(), 1);
    EXPECT_EQ(names(g.groups.at(0).first), (std::vector<std::wstring>{L"a.b/c.i", L"a/b.i", L"noext.i"}));
    g = p->buildJobOptionGroups(InvocationInfo(OptionType::Build, false), false, false, S(L""), S(L""), S(L""),
                                projectDir(), env);
    EXPECT_EQ(names(g.groups.at(0).first), (std::vector<std::wstring>{L"a.b/c", L"a/b.c", L"noext"}));
}

TEST_F(JobFilesOnDisk, EmptyGlobalMapGivesAnEmptyText) {
    auto p = projectWith({});
    // The new map also removes the extra-options entry that projectWith added. With nothing in the
    // map even -z1 is left out, yet the file still gets its group.
    p->globalOptions = OptionMap();
    p->projectFiles->addFile(file("a.qz"));
    const JobOptionGroups g = p->buildJobOptionGroups(InvocationInfo(OptionType::Prover), false, false, S(L""),
                                                      S(L""), S(L""), projectDir(), env);
    ASSERT_EQ(g.groups.size(), 1);
    EXPECT_EQ(wide(g.groups.at(0).second), L"");
    EXPECT_EQ(g.arguments.at(0).size(), 0);
}

// ---- verification output names ----

TEST_F(JobFilesOnDisk, OutputFileNames) {
    // Level 3 gives both names, 2 only the proof, 1 only the unproven one, and 0, 4 or an empty
    // text none. The style chooses the ending: html gives .html, text .txt and tex .tex, while rtf
    // and an empty style give no name. Only the last extension is cut, so a.b.qz gives
    // a.b_proof.html. An active folder, taken in the project folder, replaces the folder of the
    // source: /x/src/queue.qz gives /home/u/p/Proof/queue_proof.html.
    struct Case {
        const wchar_t* proofStyle;
        const wchar_t* unprovenStyle;
        const wchar_t* level;
        bool proofDir;
        const wchar_t* source;
        const wchar_t* proof;     // null: none
        const wchar_t* unproven;  // null: none
    } cases[] = {
        {L"html", L"text", L"3", false, L"src/queue.qz", L"src/queue_proof.html", L"src/queue_unproven.txt"},
        {L"html", L"text", L"2", false, L"src/queue.qz", L"src/queue_proof.html", nullptr},
        {L"html", L"text", L"1", false, L"src/queue.qz", nullptr, L"src/queue_unproven.txt"},
        {L"html", L"text", L"0", false, L"q.qz", nullptr, nullptr},
        {L"html", L"text", L"4", false, L"q.qz", nullptr, nullptr},
        {L"html", L"text", L"", false, L"q.qz", nullptr, nullptr},
        {L"rtf", L"tex", L"3", false, L"q.qz", nullptr, L"q_unproven.tex"},
        {L"html", L"", L"3", false, L"a.b.qz", L"a.b_proof.html", nullptr},
        {L"html", L"text", L"3", true, L"/x/src/queue.qz", L"/home/u/p/Proof/queue_proof.html",
         L"/x/src/queue_unproven.txt"},
    };
    for (const Case& c : cases) {
        const auto p = projectWith({
            {OptionId::SetProofStyle, single(OptionType::Prover, T(c.proofStyle))},
            {OptionId::SetUnprovenStyle, single(OptionType::Prover, T(c.unprovenStyle))},
            {OptionId::SetValidationOpDetail, single(OptionType::Prover, T(c.level), false)},  // read when inactive
            {OptionId::SetValidnProofMultiFileDir, single(OptionType::Prover, T(L"Proof"), c.proofDir)},
        });
        for (const bool isProof : {true, false}) {
            // An empty result means that this report has no file, so it must be checked before the
            // text is unboxed.
            const _eUnion name = p->getOutputFileName(S(c.source), isProof, S(L"/home/u/p/"), env);
            const wchar_t* expected = isProof ? c.proof : c.unproven;
            if (expected == nullptr)
                EXPECT_FALSE(name) << c.source << isProof;
            else
                EXPECT_EQ(wide(unboxText(name.get())), expected);
        }
    }
}

TEST_F(JobFilesOnDisk, OutputFileExists) {
    const auto p = projectWith({{OptionId::SetProofStyle, single(OptionType::Prover, T(L"html"))},
                                {OptionId::SetValidationOpDetail, single(OptionType::Prover, T(L"2"))}});
    // The test never makes q.qz itself; only the report counts. Level 2 yields no unproven name,
    // and the last call must answer false for that instead of raising.
    EXPECT_FALSE(p->outputFileExists(file("q.qz"), true, projectDir(), env));
    qztest::writeAll(path("q_proof.html"), "x");
    EXPECT_TRUE(p->outputFileExists(file("q.qz"), true, projectDir(), env));
    EXPECT_FALSE(p->outputFileExists(file("q.qz"), false, projectDir(), env));
}

}  // namespace
