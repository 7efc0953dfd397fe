// The task list of a job and the project manager's job operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpp/Except.hpp"
#include "model/CompilerTasksDetails.hpp"
#include "model/GuiServices.hpp"
#include "model/ProjectManager.hpp"
#include "model_fixture.hpp"
#include "os_fixture.hpp"
#include "services_fixture.hpp"

using namespace qztest;

namespace {

// Steps through the task list of a job, first on CompilerTasksDetails alone and then through
// ProjectManager with a project folder on disk. setup takes the request, paths and option groups
// and makes the first group current; nextTask moves on until no task is current, and firstTask
// starts again. groupsOf supplies n groups of one file each with matching arguments. The manager
// tests call prepareJobTasks before they ask for file names, progress text or a command line, or
// move generated files aside.
JobOptionGroups groupsOf(int n) {
    JobOptionGroups g;
    for (int i = 0; i < n; ++i) {
        _eSet<_eSeq<wchar_t>> set;
        set.insert(S((L"/p/f" + std::to_wstring(i) + L".qz").c_str()));
        g.groups.append(JobOptionGroup(set, S(L"-z1")));
        g.arguments.append(_eSeq<_eSeq<wchar_t>>::single(S(L"-z1")));
    }
    return g;
}

// Maps the empty handle to -1, so one comparison tells both whether a task is current and which
// one.
int current(const CompilerTasksDetails& t) { return t.currentTask ? t.currentTask->value : -1; }

TEST(CompilerTasksDetailsTest, WalkThroughThreeTasks) {
    CompilerTasksDetails t;
    EXPECT_FALSE(t.hasMoreTasks());
    // Moving on needs a current task; before any setup there is none.
    EXPECT_THROW(t.nextTask(), _xNoChoice);
    t.setup(InvocationInfo(OptionType::Build, false), S(L"/tool"), S(L"/home/u"), groupsOf(3));
    EXPECT_EQ(current(t), 0);
    t.nextTask();
    t.nextTask();
    EXPECT_EQ(current(t), 2);
    // Still true at index 2 of three tasks: it tells that a task is current, not that another one
    // follows.
    EXPECT_TRUE(t.hasMoreTasks());
    t.nextTask();
    EXPECT_EQ(current(t), -1);
    EXPECT_FALSE(t.hasMoreTasks());
    EXPECT_THROW(t.nextTask(), _xNoChoice);
    // The response file belongs to the current task, so asking for it after the last one throws
    // too.
    EXPECT_THROW(t.writeResponseFile(JobOptionArguments()), _xNoChoice);
    t.firstTask();
    EXPECT_EQ(current(t), 0);
    // The wording follows the request: a build without the rebuild flag gives "update build", and
    // no selected files gives "entire project".
    EXPECT_EQ(wide(t.progressTextOf()), L"Performing update build of entire project...");
}

// A setup without groups leaves the request, tool path and tasks of the previous job in place, but
// clears the current task and the recorded moves.
TEST(CompilerTasksDetailsTest, EmptySetupKeepsThePreviousRequest) {
    CompilerTasksDetails t;
    t.setup(InvocationInfo(OptionType::Prover), S(L"/tool"), S(L"/home/u"), groupsOf(2));
    t.movedFiles.moves.append(MovedFile(S(L"a"), S(L"b")));
    t.setup(InvocationInfo(OptionType::Build, true), S(L"/other"), S(L"/x"), JobOptionGroups());
    EXPECT_FALSE(t.hasMoreTasks());
    EXPECT_EQ(t.invocation.kind, OptionType::Prover);
    EXPECT_EQ(wide(t.toolPath), L"/tool");
    EXPECT_EQ(t.tasks.size(), 2);
    EXPECT_EQ(t.movedFiles.moves.size(), 0);
    t.firstTask();  // the earlier tasks start again
    EXPECT_TRUE(t.hasMoreTasks());
}

// While neither side has a current task, differing tasks and tool paths do not count. Once both
// have one, each of the fields changed below makes the objects unequal.
TEST(CompilerTasksDetailsTest, EqualityComparesTasksOnlyWithACurrentTask) {
    CompilerTasksDetails a, b;
    a.tasks = groupsOf(2).groups;
    a.toolPath = S(L"/a");
    b.toolPath = S(L"/b");
    EXPECT_TRUE(a.equals(&b));
    // Two separate handles holding the same number; the later equality shows that the identity of
    // the handles does not matter.
    a.currentTask = _eHndl<_eBasicTypeWrapper<int>>(new _eBasicTypeWrapper<int>(0));
    b.currentTask = _eHndl<_eBasicTypeWrapper<int>>(new _eBasicTypeWrapper<int>(0));
    EXPECT_FALSE(a.equals(&b));
    b.toolPath = S(L"/a");
    EXPECT_FALSE(a.equals(&b));  // the tasks differ
    b.tasks = groupsOf(2).groups;
    EXPECT_TRUE(a.equals(&b));
    b.invocation = InvocationInfo(OptionType::Check, true);
    EXPECT_FALSE(a.equals(&b));
    // Made equal again, so that the recorded move is the only difference left.
    b.invocation = a.invocation;
    b.movedFiles.moves.append(MovedFile(S(L"x"), S(L"y")));
    EXPECT_FALSE(a.equals(&b));
    const _eHndl<_eAnyBase> copy(a.clone());
    EXPECT_TRUE(a.equals(copy.get()));
    EXPECT_FALSE(a.equals(nullptr));
}

// A selection narrows the project's files to those requested. The names come out as a, c although
// they were requested as c, a, and the group's own file f0 plays no part.
TEST(CompilerTasksDetailsTest, TaskFileSetOfASelection) {
    _eHndl<ProjectFileSet> files(new ProjectFileSet);
    for (const wchar_t* n : {L"/p/a.qz", L"/p/b.qz", L"/p/c.qz"}) files->addFile(S(n));
    CompilerTasksDetails t;
    InvocationInfo request(OptionType::Prover);
    request.addFile(S(L"/p/c.qz"));
    request.addFile(S(L"/p/a.qz"));
    t.setup(request, S(L"/tool"), S(L"/h"), groupsOf(1));
    EXPECT_EQ(list(t.taskFileSet(files)->names()), (std::vector<std::wstring>{L"/p/a.qz", L"/p/c.qz"}));
    t.setup(InvocationInfo(OptionType::Prover), S(L"/tool"), S(L"/h"), groupsOf(1));
    // Without a selection the very same set object is returned, not a copy, so a change made
    // through the result would reach the project's set.
    EXPECT_EQ(t.taskFileSet(files).get(), files.get());
}

// ---- the manager's job operations on a project on disk ----

class ManagerJobs : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        ASSERT_EQ(::mkdir(path("p").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(path("home").c_str(), 0755), 0);
    }
    _eSeq<wchar_t> makeTempFileName(const _eSeq<wchar_t>& prefix) override {
        ::setenv("TMPDIR", dir.c_str(), 1);
        return createPrivateTempFile(prefix, env);
    }

    _eSeq<wchar_t> P(const std::string& name) { return S(wpath(name).c_str()); }
    // The flag chooses both the project's kind and its file name. result starts as an error, so a
    // call that never sets it fails the assertion. That assertion leaves only this helper, not the
    // calling test.
    void open(bool jqx) {
        PmResult::_eEnum result = PmResult::FileGeneralError;
        manager.newProject(P(jqx ? "p/c.qzp" : "p/z.qzp"), jqx, env, result);
        ASSERT_EQ(result, PmResult::Success);
    }
    // substitute is the extension that replaces the sources' own in the response file; by default
    // it is empty.
    void prepare(const InvocationInfo& request, const wchar_t* substitute = L"") {
        manager.prepareJobTasks(S(L"/opt/tool"), request, true, false, P("home"), S(L"/lib"), S(substitute), S(L""),
                                env);
    }

    Environment& env = testEnvironment();
    // Built anew for each test along with the fixture, so no project, option or task carries over.
    ProjectManager manager;
};

// The two views of one task differ: taskFileNames lists the .c sources to preprocess, while the
// response file for the tool lists the .i results.
TEST_F(ManagerJobs, CVerifierJobRunsOnPreprocessedNamesButPreprocessesTheSources) {
    open(true);
    // d.c is in the project but not in the request, and must appear in neither list.
    for (const char* n : {"p/a.c", "p/b.c", "p/d.c"}) manager.addFileToProject(P(n));
    InvocationInfo request(OptionType::Check, true);
    request.addFile(P("p/a.c"));
    request.addFile(P("p/b.c"));
    prepare(request, L".i");
    ASSERT_TRUE(manager.hasPendingTask());
    EXPECT_EQ(list(manager.taskFileNames()), (std::vector<std::wstring>{wpath("p/a.c"), wpath("p/b.c")}));
    EXPECT_EQ(wide(manager.taskProgressText()), L"Performing re-build-check of selected files...");

    TargetCompiler compiler;
    compiler.language = S(L"C");
    _eSeq<wchar_t> text;
    _eSeq<_eSeq<wchar_t>> arguments;
    bool ok = false;
    manager.buildCompilerCommandLine(compiler, env, text, arguments, ok);
    ASSERT_TRUE(ok) << wide(text);
    // Searching backwards from position 0 can match only at the start, so this compares just the
    // beginning of the command line.
    EXPECT_EQ(wide(text).rfind(L"/opt/tool -ll=C -ld=0 -lcs -lws -ls(", 0), 0u) << wide(text);
    ASSERT_GT(arguments.size(), 2);
    EXPECT_EQ(wide(arguments.at(0)), L"/opt/tool");
    const std::wstring last = wide(arguments.at(arguments.size() - 1));
    ASSERT_EQ(last.rfind(L"-@=", 0), 0u);
    // Skips the three characters "-@=" to leave the path. Each wide character is narrowed by
    // itself, which holds only for ASCII paths.
    const std::string responseFile(last.begin() + 3, last.end());
    EXPECT_EQ(qztest::readText(responseFile), std::string(path("p/a.i") + "\n" + path("p/b.i") + "\n"));

    // Both selected files share one task, so a single step ends the job.
    manager.nextTask();
    EXPECT_FALSE(manager.hasPendingTask());
    EXPECT_TRUE(manager.taskFileNames().size() == 0);
    EXPECT_THROW(manager.buildCompilerCommandLine(compiler, env, text, arguments, ok), _xNoChoice);

    // A job with nothing to do keeps the earlier request but has no task.
    InvocationInfo none(OptionType::Build, false);
    // The selection names a file the project does not have, so no group is formed and no task
    // becomes current.
    none.addFile(P("p/not-in-project.c"));
    prepare(none);
    EXPECT_FALSE(manager.hasPendingTask());
    EXPECT_EQ(manager.taskFileNames().size(), 0);
}

// The order matters: the backup records what it moves, the new output is written, and recovery
// then uses that record to put the old file back.
TEST_F(ManagerJobs, BuildJobMovesGeneratedFilesAsideAndRecoversThem) {
    ::setenv("HOME", path("home").c_str(), 1);
    open(false);
    qztest::writeAll(path("p/Stack.qz"), "class Stack\n");
    manager.addFileToProject(P("p/Stack.qz"));
    bool changed = false;
    // The relative folder is taken from the project's folder, giving p/Generated.
    manager.setOptionStringActive(OptionId::SetTargetPath, OptionType::Build, S(L"Generated"), true, nullptr, changed);
    ASSERT_EQ(::mkdir(path("p/Generated").c_str(), 0755), 0);
    qztest::writeAll(path("p/Generated/Stack.cpp"), "old");
    prepare(InvocationInfo(OptionType::Build, true));
    ASSERT_TRUE(manager.hasPendingTask());
    bool ok = false;
    manager.backupGeneratedFiles(env, ok);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(::access(path("p/Generated/Stack.cpp").c_str(), F_OK) == 0);
    // Plays the tool's part: a new file now occupies the old place, so recovery has to replace it
    // and not merely move the old one back.
    qztest::writeAll(path("p/Generated/Stack.cpp"), "new");
    manager.restoreGeneratedFileDates(true, true, env);
    manager.recoverOutputFiles(env, true, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(qztest::readText(path("p/Generated/Stack.cpp")), "old");
    manager.recoverOutputFiles(env, false, ok);  // nothing recorded any more
    EXPECT_TRUE(ok);
}

// Relative output settings are resolved against the project's folder, not the source's:
// p/src/queue.qz yields p/Proof/queue_proof.html.
TEST_F(ManagerJobs, OutputNamesAndReportPath) {
    open(false);
    bool changed = false;
    manager.setOptionString(OptionId::SetProofStyle, OptionType::Prover, S(L"html"), nullptr, changed);
    manager.setOptionString(OptionId::SetValidationOpDetail, OptionType::Prover, S(L"2"), nullptr, changed);
    manager.setOptionStringActive(OptionId::SetValidnProofMultiFileDir, OptionType::Prover, S(L"Proof"), true, nullptr,
                                  changed);
    const _eUnion name = manager.getOutputFileName(P("p/src/queue.qz"), true, env);
    // The result may be empty, so it is tested before its text is unboxed.
    ASSERT_TRUE(name);
    EXPECT_EQ(wide(unboxText(name.get())), wpath("p/Proof/queue_proof.html"));
    EXPECT_FALSE(manager.outputFileExists(P("p/src/queue.qz"), true, env));
    manager.setOptionString(OptionId::VerificationReportFile, OptionType::Prover, S(L"report.txt"), nullptr, changed);
    EXPECT_EQ(wide(manager.verificationReportPath(env)), wpath("p/report.txt"));
}

}  // namespace
