// Response files, generated files moved aside and back, and their dates,
// in a temporary project folder with its own home folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "model/GuiServices.hpp"
#include "model/JobFiles.hpp"
#include "model/ProjectData.hpp"
#include "model_fixture.hpp"
#include "os_fixture.hpp"

using namespace qztest;

namespace {

// Answers the questions from a script and records them.
class ScriptedServices : public GuiServices {
public:
    bool yieldToGui() override { return true; }
    // Hands out the scripted answers in order. Once they run out it says IdIgnore, so a test
    // without a script continues past a failed move and can still count the questions.
    DialogButtonChoice::_eEnum askStopBuildOrIgnore(const _eSeq<wchar_t>& message) override {
        questions.push_back(wide(message));
        if (answers.empty()) return DialogButtonChoice::IdIgnore;
        const DialogButtonChoice::_eEnum a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    // Recorded in the same list as the other questions, so a check for an empty list covers this
    // kind too. It does not use up a scripted answer.
    DialogButtonChoice::_eEnum askYesNoAlert(const _eSeq<wchar_t>& message) override {
        questions.push_back(wide(message));
        return DialogButtonChoice::IdCancel;
    }
    // Alerts are not recorded, so an empty question list says nothing about them.
    DialogButtonChoice::_eEnum showAlert(const _eSeq<wchar_t>&) override { return DialogButtonChoice::IdOk; }
    DialogButtonChoice::_eEnum showDebugMessage(const _eSeq<wchar_t>&) override { return DialogButtonChoice::IdOk; }
    _eSeq<wchar_t> makeTempFileName(const _eSeq<wchar_t>&) override { return _eSeq<wchar_t>(); }

    // Consumed from the front, one for each askStopBuildOrIgnore call.
    std::vector<DialogButtonChoice::_eEnum> answers;
    std::vector<std::wstring> questions;
};

// The two dates are far apart, so a test can tell from a file's date whether it was taken from the
// source or kept from the old generated file.
constexpr std::time_t kSourceTime = 1700000000;
constexpr std::time_t kOldTime = 1600000000;

class JobFilesTest : public qztest::TempDirTest {
protected:
    // The base class goes first because path() needs its temporary folder. Parent folders are
    // listed before their children, as mkdir makes one level at a time.
    void SetUp() override {
        qztest::TempDirTest::SetUp();
        for (const char* d : {"p", "p/src", "p/Generated", "home", "bak", "elsewhere"})
            ASSERT_EQ(::mkdir(path(d).c_str(), 0755), 0);
        // The previous services are kept for TearDown, since the installed pointer refers to a
        // member that is gone once the test object is destroyed.
        previous = installGuiServices(&services);
        // The tool runs in the project folder; the program's own folder is
        // somewhere else.
        ASSERT_EQ(::chdir(path("elsewhere").c_str()), 0);
    }
    void TearDown() override {
        installGuiServices(previous);
        qztest::TempDirTest::TearDown();
    }

    _eSeq<wchar_t> P(const std::string& name) { return S(wpath(name).c_str()); }
    // Access and modification time are both set to the given moment. The ASSERT here leaves this
    // helper alone, so a failure is reported but the calling test runs on.
    void write(const std::string& name, const std::string& content, std::time_t when) {
        qztest::writeAll(path(name), content);
        ASSERT_EQ(FilePath::setTimes(env, P(name), at(when), at(when)), FileError::success);
    }
    // Breaks the moment down in UTC and adjusts two fields: struct tm counts months from 0 and
    // years from 1900, while Time is given the usual numbers. For kSourceTime, tm_mon 10 becomes
    // 11 and tm_year 123 becomes 2023.
    static _eHndl<Time> at(std::time_t t) {
        std::tm tm{};
        ::gmtime_r(&t, &tm);
        return _eHndl<Time>(
            new Time(tm.tm_sec, tm.tm_min, tm.tm_hour, tm.tm_wday, tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900));
    }
    // A missing file gives -1, which equals none of the expected dates, so a date check also fails
    // when the file is not there.
    std::time_t mtime(const std::string& name) {
        struct stat st;
        return ::stat(path(name).c_str(), &st) == 0 ? st.st_mtime : -1;
    }
    bool exists(const std::string& name) { return ::access(path(name).c_str(), F_OK) == 0; }

    // A project in dir/p with the given target language, generated-files
    // folder and backup folder ("" leaves an option out).
    _eHndl<ProjectData> project(const wchar_t* language, const wchar_t* target, const std::wstring& backup,
                                std::initializer_list<const char*> sources) {
        _eHndl<ProjectData> p(new ProjectData(false));
        OptionMap map;
        map.put(OptionId::QZuserXtraOpts, single(OptionType::All, T(L"")));
        map.put(OptionId::SetTargetLanguage, single(OptionType::Build, T(language)));
        // With an empty target the option is left out altogether, and the tests then find the
        // generated files beside their sources.
        if (*target) map.put(OptionId::SetTargetPath, single(OptionType::Build, T(target)));
        if (!backup.empty()) map.put(OptionId::QZfileBackupDir, single(OptionType::None, boxText(S(backup.c_str()))));
        p->globalOptions = map;
        p->projectFiles = _eHndl<ProjectFileSet>(new ProjectFileSet);
        for (const char* s : sources) p->projectFiles->addFile(P(s));
        return p;
    }
    // Fills the fixture's record, which visitRecordedFiles later uses to put the moved files back
    // or remove them. The home folder passed in is the one made for the test, so the user's real
    // one is not used.
    bool backup(const ProjectData& p) {
        return backupGeneratedFiles(record, *p.projectFiles, p, P("home"), P("p/"), env);
    }
    // The defaults are the usual case: keep the old date of unchanged declarations and give the
    // others their source's date. The call gets the project and its files but not the record of
    // moves.
    void restore(const ProjectData& p, bool keepUnchanged = true, bool useSourceDate = true) {
        restoreGeneratedFileDates(keepUnchanged, useSourceDate, *p.projectFiles, p, P("p/"), env);
    }
    // Lists the original paths in the order of the moves, so comparing it also checks the order in
    // which the suffixes are tried.
    std::vector<std::wstring> movedFrom() {
        std::vector<std::wstring> out;
        for (int i = 0; i < record.moves.size(); ++i) out.push_back(wide(record.moves.at(i).first));
        return out;
    }

    Environment& env = testEnvironment();
    ScriptedServices services;
    GuiServices* previous = nullptr;
    MovedFilesRecord record;
};

TEST_F(JobFilesTest, BuildRunWithBackupFolderKeepsUnchangedDeclarationDates) {
    write("p/src/Stack.qz", "class Stack\n", kSourceTime);
    write("p/Generated/Stack.cpp", "// made at 1\nint x;\n", kOldTime);
    write("p/Generated/Stack_0.hpp", "// made at 1\nint f();\n", kOldTime);
    write("p/Generated/Stack_1.hpp", "int g();\n", kOldTime);
    const auto p = project(L"C++", L"Generated", wpath("bak"), {"p/src/Stack.qz"});

    ASSERT_TRUE(backup(*p));
    EXPECT_EQ(movedFrom(), (std::vector<std::wstring>{wpath("p/Generated/Stack.cpp"), wpath("p/Generated/Stack_0.hpp"),
                                                      wpath("p/Generated/Stack_1.hpp")}));
    EXPECT_TRUE(exists("bak/Stack_0.hpp"));
    EXPECT_FALSE(exists("p/Generated/Stack_0.hpp"));
    // The target folder is a relative path and must be resolved against the project folder, not
    // against the current folder, which is "elsewhere" here.
    EXPECT_FALSE(exists("elsewhere/Generated"));

    // The tool writes the new files now.
    const std::time_t toolTime = kSourceTime + 500;
    // toolTime equals neither of the two expected dates, so a file the date step skipped would be
    // noticed.
    write("p/Generated/Stack.cpp", "// made at 2\nint x;\n", toolTime);
    write("p/Generated/Stack_0.hpp", "// made at 2\nint f();\n", toolTime);      // only the stamp differs
    write("p/Generated/Stack_1.hpp", "int g();\nint h();\n", toolTime);          // a line more
    write("p/Generated/Stack_2.hpp", "int k();\n", toolTime);                    // no old one
    restore(*p);
    EXPECT_EQ(mtime("p/Generated/Stack.cpp"), kSourceTime);
    // The differing first lines are both comments and the rest is equal, so the file counts as
    // unchanged and keeps its old date.
    EXPECT_EQ(mtime("p/Generated/Stack_0.hpp"), kOldTime);
    EXPECT_EQ(mtime("p/Generated/Stack_1.hpp"), kSourceTime);
    // With no old file to compare against, the new one is treated as changed and takes the
    // source's date.
    EXPECT_EQ(mtime("p/Generated/Stack_2.hpp"), kSourceTime);
    EXPECT_TRUE(services.questions.empty());
}

// The target language decides which neighbours of a source count as generated. For Java,
// Stack.java is moved and dated while Stack.cpp stays untouched; for C there are no suffixes, so
// neither step does anything.
TEST_F(JobFilesTest, JavaHasOneSuffixAndCNone) {
    write("p/src/Stack.qz", "x", kSourceTime);
    write("p/src/Stack.java", "old", kOldTime);
    write("p/src/Stack.cpp", "other", kOldTime);
    const auto java = project(L"Java", L"", L"", {"p/src/Stack.qz"});
    ASSERT_TRUE(backup(*java));
    EXPECT_EQ(movedFrom(), (std::vector<std::wstring>{wpath("p/src/Stack.java")}));
    write("p/src/Stack.java", "new", kSourceTime + 9);
    restore(*java);
    EXPECT_EQ(mtime("p/src/Stack.java"), kSourceTime);
    EXPECT_EQ(mtime("p/src/Stack.cpp"), kOldTime);
    // Removes the moved copy and empties the record, so the run for C below starts without
    // left-over moves.
    EXPECT_TRUE(visitRecordedFiles(record, false, java.get(), env));

    const auto c = project(L"C", L"", L"", {"p/src/Stack.qz"});
    ASSERT_TRUE(backup(*c));
    EXPECT_TRUE(movedFrom().empty());
    restore(*c);
    EXPECT_EQ(mtime("p/src/Stack.cpp"), kOldTime);
}

// Two lines that differ are accepted when both are comment lines. Everything else must be the
// same, down to the line feed at the end: "x" and "x\n" do not match.
TEST_F(JobFilesTest, FilesMatchIgnoresOnlyCommentLinesBothSidesHave) {
    struct Case {
        const char* a;
        const char* b;
        bool match;
    } cases[] = {
        {"// t1\nx\n", "// t2\nx\n", true},
        {"x\n", "x\n", true},
        {"", "", true},
        {"x\n", "x\ny\n", false},      // one file ends a line earlier
        {"x\ny\n", "x\n", false},
        {"// t\nx\n", "x\nx\n", false},  // only one side is a comment
        {"x\n", "y\n", false},
        {"x", "x\n", false},
    };
    for (const Case& c : cases) {
        qztest::writeAll(path("a"), c.a);
        qztest::writeAll(path("b"), c.b);
        EXPECT_EQ(filesMatch(P("a"), P("b"), env), c.match) << c.a << "|" << c.b;
    }
    // A file that cannot be found never counts as equal, whichever side it is on. A declaration
    // without an old version therefore cannot be taken for unchanged.
    EXPECT_FALSE(filesMatch(P("a"), P("missing"), env));
    EXPECT_FALSE(filesMatch(P("missing"), P("a"), env));
}

// For each source the suffixes are tried in the order .cpp, _0.hpp, _1.hpp. A.cpp is moved,
// A_0.hpp fails, and the answer to stop ends the walk before A_1.hpp and the whole of B.
TEST_F(JobFilesTest, StopBuildOnSecondSuffixEndsTheBackup) {
    for (const char* s : {"p/src/A.qz", "p/src/B.qz"}) write(s, "x", kSourceTime);
    for (const char* g : {"p/Generated/A.cpp", "p/Generated/A_0.hpp", "p/Generated/A_1.hpp", "p/Generated/B.cpp"})
        write(g, "old", kOldTime);
    ASSERT_EQ(::mkdir(path("bak/A_0.hpp").c_str(), 0755), 0);  // a folder in the way: the move fails
    // The file inside keeps the folder from being replaced or removed as an empty one, so the move
    // is bound to fail.
    qztest::writeAll(path("bak/A_0.hpp/keep"), "k");
    const auto p = project(L"C++", L"Generated", wpath("bak"), {"p/src/A.qz", "p/src/B.qz"});
    services.answers = {DialogButtonChoice::IdAbort};
    EXPECT_FALSE(backup(*p));
    ASSERT_EQ(services.questions.size(), 1u);
    EXPECT_EQ(services.questions[0], L"WARNING: Failed to backup file\n'" + wpath("p/Generated/A_0.hpp") +
                                         L"'\nDate retention may malfunction!\nWhat action do you wish to take?");
    // The move made before the stop stays recorded, so the file can still be put back.
    EXPECT_EQ(movedFrom(), (std::vector<std::wstring>{wpath("p/Generated/A.cpp")}));
    EXPECT_TRUE(exists("p/Generated/A_0.hpp"));  // nothing deleted after the failure
    EXPECT_TRUE(exists("bak/A_0.hpp/keep"));
    EXPECT_TRUE(exists("p/Generated/A_1.hpp"));  // not reached
    EXPECT_TRUE(exists("p/Generated/B.cpp"));
}

// Both moves run into a folder of the same name, but the first answer covers the second failure as
// well. The backup still succeeds, and a failed move leaves no entry in the record.
TEST_F(JobFilesTest, IgnoreAllAsksOnce) {
    for (const char* s : {"p/src/A.qz", "p/src/B.qz"}) write(s, "x", kSourceTime);
    for (const char* g : {"p/Generated/A.cpp", "p/Generated/B.cpp"}) write(g, "old", kOldTime);
    for (const char* d : {"bak/A.cpp", "bak/B.cpp"}) ASSERT_EQ(::mkdir(path(d).c_str(), 0755), 0);
    const auto p = project(L"C++", L"Generated", wpath("bak"), {"p/src/A.qz", "p/src/B.qz"});
    services.answers = {DialogButtonChoice::IdIgnoreAll};
    EXPECT_TRUE(backup(*p));
    EXPECT_EQ(services.questions.size(), 1u);
    EXPECT_TRUE(movedFrom().empty());
}

// Source and destination of the move are the same path here. Treating that as a normal move, with
// the old destination deleted first, would destroy the only copy; instead the failure is put to
// the user and the content stays.
TEST_F(JobFilesTest, BackupFolderEqualToGeneratedFolderDeletesNothing) {
    write("p/src/A.qz", "x", kSourceTime);
    write("p/Generated/A.cpp", "precious", kOldTime);
    const auto p = project(L"C++", L"Generated", wpath("p/Generated"), {"p/src/A.qz"});
    EXPECT_TRUE(backup(*p));
    EXPECT_EQ(services.questions.size(), 1u);  // ignored
    EXPECT_EQ(qztest::readText(path("p/Generated/A.cpp")), "precious");
}

// Without a backup folder the files go to a private folder under the home folder. Two sources
// named Stack would collide there by base name, and a file of the user's own with that name must
// not be touched by moving, putting back or removing.
TEST_F(JobFilesTest, HomeFilesSurviveAndEqualBaseNamesAreKeptApart) {
    ASSERT_EQ(::setenv("HOME", path("home").c_str(), 1), 0);
    write("home/Stack.cpp", "mine", kOldTime);
    for (const char* d : {"p/a", "p/b"}) ASSERT_EQ(::mkdir(path(d).c_str(), 0755), 0);
    write("p/a/Stack.qz", "x", kSourceTime);
    write("p/b/Stack.qz", "x", kSourceTime);
    write("p/a/Stack.cpp", "old a", kOldTime);
    write("p/b/Stack.cpp", "old b", kOldTime);
    const auto p = project(L"C++", L"", L"", {"p/a/Stack.qz", "p/b/Stack.qz"});

    ASSERT_TRUE(backup(*p));
    ASSERT_EQ(record.moves.size(), 2);
    // If both moves had the same destination, the second would overwrite the first and "old a"
    // would be lost.
    EXPECT_FALSE(record.moves.at(0).second == record.moves.at(1).second);
    // Copied now because the record's own folder name is emptied when the files are put back, and
    // the last check still needs the path.
    const std::wstring folder = wide(record.privateFolder);
    EXPECT_EQ(folder.rfind(wpath("home/"), 0), 0u);
    write("p/a/Stack.cpp", "new a", kSourceTime);
    write("p/b/Stack.cpp", "new b", kSourceTime);
    // With true the old files go back to their places and replace what the tool wrote in the
    // meantime.
    EXPECT_TRUE(visitRecordedFiles(record, true, p.get(), env));
    EXPECT_EQ(qztest::readText(path("p/a/Stack.cpp")), "old a");
    EXPECT_EQ(qztest::readText(path("p/b/Stack.cpp")), "old b");
    EXPECT_EQ(qztest::readText(path("home/Stack.cpp")), "mine");
    // The record must end up empty, or a second visit would try to handle the same files again.
    EXPECT_EQ(record.moves.size(), 0);
    EXPECT_EQ(record.privateFolder.size(), 0);  // the empty folder is gone
    EXPECT_NE(::access(std::string(folder.begin(), folder.end()).c_str(), F_OK), 0);

    // Removal after a successful build takes only what the job moved.
    ASSERT_TRUE(backup(*p));
    // With false the moved copies are deleted and nothing is put back.
    EXPECT_TRUE(visitRecordedFiles(record, false, p.get(), env));
    EXPECT_FALSE(exists("p/a/Stack.cpp"));  // the tool would have made new ones
    EXPECT_EQ(qztest::readText(path("home/Stack.cpp")), "mine");
    EXPECT_TRUE(visitRecordedFiles(record, false, p.get(), env));  // empty record
}

// A.cpp is the name the tool would generate from A.qz, but it is also listed as a project file.
// Being listed protects it in both steps: it is neither moved aside nor given the source's date.
TEST_F(JobFilesTest, ProjectFilesAreNeverMovedOrDated) {
    write("p/src/A.qz", "x", kSourceTime);
    write("p/src/A.cpp", "hand-written", kOldTime);
    const auto p = project(L"C++", L"", wpath("bak"), {"p/src/A.qz", "p/src/A.cpp"});
    ASSERT_TRUE(backup(*p));
    EXPECT_TRUE(movedFrom().empty());
    restore(*p);
    EXPECT_EQ(mtime("p/src/A.cpp"), kOldTime);
    EXPECT_EQ(qztest::readText(path("p/src/A.cpp")), "hand-written");
}

// The second pair has no file to put back. The walk reports failure through its result but still
// handles the third pair, and it empties the record, so the failed pair is not tried again.
TEST_F(JobFilesTest, FailingPairMidWalkLeavesTheOthersHandled) {
    write("one.moved", "1", kOldTime);
    write("three.moved", "3", kOldTime);
    record.moves.append(MovedFile(P("one"), P("one.moved")));
    record.moves.append(MovedFile(P("two"), P("two.moved")));  // nothing there any more
    record.moves.append(MovedFile(P("three"), P("three.moved")));
    EXPECT_FALSE(visitRecordedFiles(record, true, nullptr, env));
    EXPECT_EQ(qztest::readText(path("one")), "1");
    EXPECT_EQ(qztest::readText(path("three")), "3");
    EXPECT_EQ(record.moves.size(), 0);
}

// A first build has nothing to move aside, so the date step must find the generated file from the
// project and its sources alone.
TEST_F(JobFilesTest, SourceWithoutGeneratedFileGetsTheDateAfterTheRun) {
    write("p/src/New.qz", "x", kSourceTime);
    const auto p = project(L"C++", L"Generated", wpath("bak"), {"p/src/New.qz"});
    ASSERT_TRUE(backup(*p));
    EXPECT_TRUE(movedFrom().empty());
    write("p/Generated/New.cpp", "fresh", kSourceTime + 77);
    restore(*p, true, true);
    EXPECT_EQ(mtime("p/Generated/New.cpp"), kSourceTime);
    // Without the source's date the time of the call is used.
    write("p/Generated/New.cpp", "fresh", kOldTime);
    // The file was just given kOldTime, so passing shows that a new date was set. One second of
    // slack allows for file times that lag slightly behind or are cut to whole seconds.
    const std::time_t before = std::time(nullptr);
    restore(*p, true, false);
    EXPECT_GE(mtime("p/Generated/New.cpp"), before - 1);
}

// ---- response file ----

TEST_F(JobFilesTest, ResponseFileIsPrivateAndListsTheNames) {
    ASSERT_EQ(::setenv("TMPDIR", path("").c_str(), 1), 0);
    const _eSeq<wchar_t> name = createPrivateTempFile(S(L"tvfiles_"), env);
    ::unsetenv("TMPDIR");
    const std::wstring w = wide(name);
    ASSERT_EQ(w.rfind(wpath("tvfiles_"), 0), 0u) << w;
    const std::string file(w.begin(), w.end());
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask leaves the permission bits: read and write for the owner, nothing for anybody else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(wide(createPrivateTempFile(S(L"tvfiles_"), env)), w);  // a new name each time

    _eSeq<_eSeq<wchar_t>> names;
    for (const wchar_t* n : {L"/p/a.qz", L"/p/my dir/b.qz", L"/p/\u00e9.qz"}) names.append(S(n));
    // Writes into the file that createPrivateTempFile has already made; the next test shows that
    // it does not make one itself.
    ASSERT_TRUE(writeFileList(name, names));
    // Quotes appear just around the name with a blank. The accented letter becomes the two bytes
    // c3 a9, so the test needs a locale whose encoding is UTF-8.
    EXPECT_EQ(qztest::readText(file), "/p/a.qz\n\"/p/my dir/b.qz\"\n/p/\xc3\xa9.qz\n");
}

// Three refusals, and none may change anything on disk: a name with a line feed, which would read
// as two names, a file that does not exist yet, and a path that is a symbolic link.
TEST_F(JobFilesTest, ResponseFileRefusesWhatItCannotWriteFaithfully) {
    qztest::writeAll(path("list"), "stale");
    _eSeq<_eSeq<wchar_t>> bad;
    bad.append(S(L"/p/a.qz"));
    bad.append(S(L"/p/two\nlines.qz"));
    EXPECT_FALSE(writeFileList(P("list"), bad));
    EXPECT_EQ(qztest::readText(path("list")), "stale");  // refused before the file was touched

    _eSeq<_eSeq<wchar_t>> good;
    good.append(S(L"/p/a.qz"));
    EXPECT_FALSE(writeFileList(P("absent"), good));  // never created anew
    EXPECT_FALSE(exists("absent"));
    // The link points to an existing ordinary file and the names are fine, so the link itself is
    // the reason for the refusal.
    ASSERT_EQ(::symlink(path("list").c_str(), path("link").c_str()), 0);
    EXPECT_FALSE(writeFileList(P("link"), good));  // never through a link
    EXPECT_EQ(qztest::readText(path("list")), "stale");
}

// The comparison is exact, including case: "C++" has four suffixes and "c++" none. The order
// matters as well, because the backup moves the files of a source in this order.
TEST_F(JobFilesTest, SuffixesByTargetLanguage) {
    struct Case {
        const wchar_t* language;
        std::vector<std::wstring> suffixes;
    } cases[] = {
        {L"C++", {L".cpp", L"_0.hpp", L"_1.hpp", L"_2.hpp"}},
        {L"EmbeddedC++", {L".cpp", L"_0.hpp", L"_1.hpp", L"_2.hpp"}},
        {L"Ada95", {L".adb", L".ads"}},
        {L"SPARK", {L".adb", L".ads"}},
        {L"Java", {L".java"}},
        {L"C#", {L".cs"}},
        {L"c++", {}},
        {L"C", {}},
    };
    for (const Case& c : cases) {
        const auto s = generatedFileSuffixes(*project(c.language, L"", L"", {}));
        std::vector<std::wstring> got;
        for (int i = 0; i < s.size(); ++i) got.push_back(wide(s.at(i)));
        EXPECT_EQ(got, c.suffixes) << c.language;
    }
}

}  // namespace
