// The child-process runner with the stand-in tool: order of output and end,
// exact exit codes, start checks, kills of whole process groups, nothing
// lost, bounded output in flight.  No display is needed.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "runner_fixture.hpp"

using namespace std::chrono_literals;
using qzgui::ProcessRunner;
using qztest::CollectingSink;
using qztest::SinkEvent;
using qztest::StandInScript;

namespace {

// Output of each stream joined, and whether the end came last.
std::string joined(const std::vector<SinkEvent>& events, int stream)
{
    // Pieces are joined in arrival order and the order between the two streams is lost. The end
    // event has stream -1, so asking for 0 or 1 leaves it out.
    std::string text;
    for (const SinkEvent& e : events)
        if (e.stream == stream)
            text += e.bytes;
    return text;
}

class Runner : public testing::Test {
protected:
    // The two objects need each other: the runner is built with the sink it delivers to, and the
    // sink learns of the runner only here, so no child may be started before Attach.
    Runner() : m_runner(m_sink) { m_sink.Attach(m_runner); }

    bool Start(const std::string& script, std::vector<std::string> args = {})
    {
        args.insert(args.begin(), QZ_STANDIN);
        return m_runner.Start(args, m_script.Dir(), m_script.Environment(script));
    }

    // Runs the script to its end; gives the events.
    std::vector<SinkEvent> Run(const std::string& script)
    {
        // WaitForEnds counts all ends since the sink was made, so the second Run of a test waits
        // for 2. Waiting for 1 again would return at once with the new child still running. A test
        // that calls Start after Run must count the same way.
        int ends = static_cast<int>(m_endsSeen) + 1;
        EXPECT_TRUE(Start(script)) << m_runner.GetFailureReason();
        EXPECT_TRUE(m_sink.WaitForEnds(ends));
        m_endsSeen = static_cast<std::size_t>(ends);
        EXPECT_FALSE(m_runner.IsRunning());
        return m_sink.Events();
    }

    // Waits until the child's standard output so far is `text`.
    bool WaitForOutput(const std::string& text)
    {
        // Polls for at most about 10 seconds (2000 times 5 ms). The match is exact, not a prefix,
        // so a script that prints more than `text` can be missed and then fails after the full
        // wait.
        for (int i = 0; i < 2000 && joined(m_sink.Events(), 0) != text; ++i)
            std::this_thread::sleep_for(5ms);
        return joined(m_sink.Events(), 0) == text;
    }

    // Members are destroyed in reverse order: the runner goes first, while the sink it delivers to
    // and the script's folder still exist. Keep this order.
    StandInScript m_script;
    CollectingSink m_sink;
    ProcessRunner m_runner;
    std::size_t m_endsSeen = 0;
};

// Waits up to about 5 seconds for the process to vanish or become a zombie; false means it was
// still alive at the last look.
bool processGone(pid_t pid)
{
    // A killed grandchild may stay a zombie until its new parent reaps it.
    for (int i = 0; i < 500; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        if (!stat)
            return true;
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The command name stands in parentheses and may itself hold blanks or parentheses, so the
        // last ')' is the one to search for. The state letter is two places on: in "123 (qzc) Z 1"
        // the ')' is at 8 and the 'Z' at 10.
        std::size_t close = text.rfind(')');
        if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z')
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// A file that does not exist yet gives an empty list, so callers can poll until enough children
// have entered themselves.
std::vector<pid_t> readPids(const std::string& path)
{
    std::vector<pid_t> pids;
    std::ifstream in(path);
    pid_t pid;
    while (in >> pid)
        pids.push_back(pid);
    return pids;
}

// Linux lists each thread of the process as an entry of this folder; "." and ".." are skipped.
// Gives 0 if the folder cannot be opened.
int threadCount()
{
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                ++count;
        ::closedir(dir);
    }
    return count;
}

TEST_F(Runner, OutputThenTheEndInOrder)
{
    std::vector<SinkEvent> events = Run("out abc\n");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].stream, 0);
    EXPECT_EQ(events[0].bytes, "abc");
    EXPECT_EQ(events[1].stream, -1);
    // Output and end carry the serial of the same start, which ties both to one child.
    EXPECT_EQ(events[0].serial, events[1].serial);
    EXPECT_EQ(m_runner.GetExitCode(), 0);

    // Standard error only; raw bytes arrive unchanged; standard input is at
    // its end at once.
    events = Run("err \\xC3\\xA9 on stderr\nstdin\n");
    // The sink still holds the output and the end of the first run; without dropping these two,
    // "abc" would be joined to the second run's output.
    events.erase(events.begin(), events.begin() + 2);
    EXPECT_EQ(joined(events, 1), "\xC3\xA9 on stderr");
    EXPECT_EQ(joined(events, 0), "stdin: 0 bytes\n");
    EXPECT_EQ(events.back().stream, -1);
    EXPECT_EQ(events.back().serial, m_runner.GetSerial());
}

// A normal exit gives its code unchanged up to 255; death by a signal gives the negated signal
// number, so signal 9 reads as -9 and cannot be taken for exit code 9.
TEST_F(Runner, ExitCodesAreExact)
{
    const struct {
        const char* script;
        int code;
    } cases[] = {{"exit 0\n", 0}, {"exit 3\n", 3}, {"exit 200\n", 200}, {"exit 255\n", 255},
                 {"signal 9\n", -9}, {"signal 11\n", -11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        Run(c.script);
        EXPECT_EQ(m_runner.GetExitCode(), c.code);
    }
}

TEST_F(Runner, ArgumentsEnvironmentAndFolderReachTheChild)
{
    std::vector<std::string> env = m_script.Environment("args\nenv QZ_RUNNER_EXTRA\ncwd\n");
    // Changes only this copy of the environment; the getenv check below shows that the test's own
    // process never gets the variable.
    ProcessRunner::SetVariable(env, "QZ_RUNNER_EXTRA", "only the child's");
    ASSERT_TRUE(m_runner.Start({QZ_STANDIN, "a b", "\"q\"", ""}, m_script.Dir(), env));
    ASSERT_TRUE(m_sink.WaitForEnds(1));
    // The child prints its folder with symbolic links resolved, so the expected path must be
    // resolved too.
    char real[4096];
    ASSERT_NE(::realpath(m_script.Dir().c_str(), real), nullptr);
    EXPECT_EQ(joined(m_sink.Events(), 0), std::string("arg[0]=") + QZ_STANDIN +
                                             "\narg[1]=a b\narg[2]=\"q\"\narg[3]=\n"
                                             "QZ_RUNNER_EXTRA=only the child's\n" +
                                             real + "\n");
    EXPECT_EQ(std::getenv("QZ_RUNNER_EXTRA"), nullptr);
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::string(cwd), real);  // the GUI process moved there too
}

TEST_F(Runner, ProgramIsLookedUpInTheChildsPath)
{
    std::string bin = m_script.Path("bin");
    ::mkdir(bin.c_str(), 0700);
    ASSERT_EQ(::symlink(QZ_STANDIN, (bin + "/qzc").c_str()), 0);
    std::vector<std::string> env = m_script.Environment("line found\n");
    // The first entry does not exist and must be passed over. The tool can be found only through
    // the PATH given to the child, as `bin` was made for this test.
    ProcessRunner::SetVariable(env, "PATH", "/nonexistent:" + bin);
    ASSERT_TRUE(m_runner.Start({"qzc"}, m_script.Dir(), env)) << m_runner.GetFailureReason();
    ASSERT_TRUE(m_sink.WaitForEnds(1));
    EXPECT_EQ(joined(m_sink.Events(), 0), "found\n");
}

TEST_F(Runner, StartFailsBeforeLaunchWithAReason)
{
    std::string plain = m_script.Path("plain.txt");
    std::ofstream(plain) << "not a program\n";
    ::chmod(plain.c_str(), 0644);
    // This folder becomes the whole PATH below. It holds a `qzc` without execute permission, which
    // separates "found but not executable" from "not found at all".
    std::string noPath = m_script.Path("bin");
    ::mkdir(noPath.c_str(), 0700);
    std::string inPath = noPath + "/qzc";
    std::ofstream(inPath) << "x";
    ::chmod(inPath.c_str(), 0644);
    std::string locked = m_script.Path("locked");
    ::mkdir(locked.c_str(), 0000);

    // The third case names a folder as the program: its execute bits only permit entering it, so
    // it must be refused as well.
    const struct {
        std::string program;
        std::string folder;
        std::string reason;
    } cases[] = {
        {"/nonexistent/qzc", m_script.Dir(), "'/nonexistent/qzc' does not exist"},
        {plain, m_script.Dir(), "'" + plain + "' is not executable"},
        {m_script.Dir(), m_script.Dir(), "'" + m_script.Dir() + "' is not executable"},
        {"qzc", m_script.Dir(), "'" + inPath + "' is not executable"},
        {"no-such-tool", m_script.Dir(), "'no-such-tool' was not found in the PATH"},
        {QZ_STANDIN, m_script.Path("missing"), "the folder '" + m_script.Path("missing") + "' cannot be entered"},
    };
    std::vector<std::string> env = m_script.Environment("line x\n");
    ProcessRunner::SetVariable(env, "PATH", noPath);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_FALSE(m_runner.Start({c.program}, c.folder, env));
        EXPECT_EQ(m_runner.GetState(), ProcessRunner::stateCannotExecute);
        // Only the beginning is compared, so the reason may go on with further text.
        EXPECT_EQ(m_runner.GetFailureReason().substr(0, c.reason.size()), c.reason);
        EXPECT_FALSE(m_runner.IsRunning());
    }
    // Root may enter a folder of mode 0000, so this refusal can be tested only as another user.
    if (::geteuid() != 0) {
        EXPECT_FALSE(m_runner.Start({QZ_STANDIN}, locked, env));
        EXPECT_EQ(m_runner.GetState(), ProcessRunner::stateCannotExecute);
    }
    ::chmod(locked.c_str(), 0700);
    EXPECT_TRUE(m_sink.Events().empty());  // no reader ever ran
    EXPECT_EQ(m_runner.GetExitCode(), -1);
}

TEST_F(Runner, StartWhileRunningAndKillWithoutChild)
{
    EXPECT_TRUE(m_runner.Kill());  // no child at all
    EXPECT_EQ(m_runner.GetExitCode(), -1);
    Run("exit 3\n");
    EXPECT_TRUE(m_runner.Kill());  // its end was delivered
    EXPECT_EQ(m_runner.GetExitCode(), 3);

    ASSERT_TRUE(Start("ready\n"));
    // The child has read its script before the refused start writes another.
    ASSERT_TRUE(WaitForOutput("ready\n"));
    // Taken before the refused start, to show afterwards that the first child still runs under the
    // same process id.
    pid_t pid = m_runner.GetPid();
    EXPECT_FALSE(Start("line second\n"));
    EXPECT_EQ(m_runner.GetState(), ProcessRunner::stateBusy);
    EXPECT_EQ(::kill(pid, 0), 0);  // left alone
    // The child stays alive after "ready", so a short wait must time out and report false.
    EXPECT_FALSE(m_runner.WaitUntilReaped(50ms));
    EXPECT_TRUE(m_runner.Kill());
    EXPECT_TRUE(m_runner.WaitUntilReaped(5s));
    // The second end of this sink: the first came from the "exit 3" run. Reaping the child and
    // delivering its end are waited for separately.
    ASSERT_TRUE(m_sink.WaitForEnds(2));
    EXPECT_EQ(m_runner.GetExitCode(), -9);
}

TEST_F(Runner, NothingIsLost)
{
    const struct {
        const char* what;
        const char* script;
        std::vector<std::wstring> lines;
    } cases[] = {
        {"last line without newline", "line one\nout two\n", {L"one\n", L"two\n"}},
        {"line split across pieces", "out ab\nsleep 30\nout c\\nd\nsleep 30\nout e\\n\n", {L"abc\n", L"de\n"}},
        {"written the instant before exit", "lines 3\nexit 4\n", {L"line 1\n", L"line 2\n", L"line 3\n"}},
        {"grandchild writes after the child ended", "line parent\ngrandchild group 150 late\\n\n",
         {L"parent\n", L"late\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh objects for each case, so that lines and ends count from zero. They are declared
        // in the fixture's order for the same reason: the runner must go before its sink.
        StandInScript script;
        CollectingSink sink;
        ProcessRunner runner(sink);
        sink.Attach(runner);
        ASSERT_TRUE(runner.Start({QZ_STANDIN}, script.Dir(), script.Environment(c.script)));
        ASSERT_TRUE(sink.WaitForEnds(1));
        // Unfinished text is held until its newline or the end: "ab", "c\nd" and "e\n" give "abc"
        // and "de", and a last "two" without newline still comes out as a line.
        EXPECT_EQ(sink.Lines(), c.lines);
        EXPECT_EQ(sink.Events().back().stream, -1);
    }
}

TEST_F(Runner, AMillionLinesArriveInOrder)
{
    std::size_t expected = 1;
    // A flag rather than a check per line: after one lost line every later number is off, which
    // would report up to a million failures.
    bool inOrder = true;
    m_sink.CountLinesOnly([&](const std::vector<std::wstring>& lines) {
        for (const std::wstring& line : lines) {
            if (line != L"line " + std::to_wstring(expected) + L"\n")
                inOrder = false;
            ++expected;
        }
    });
    ASSERT_TRUE(Start("lines 1000000\n"));
    ASSERT_TRUE(m_sink.WaitForEnds(1, 120s));
    EXPECT_EQ(m_sink.LineCount(), 1000000u);
    EXPECT_TRUE(inOrder);
}

TEST_F(Runner, OutputInFlightIsBounded)
{
    StandInScript script;
    // As nothing is handled, delivered bytes stay counted as in flight, and the child's output has
    // to back up behind the limit.
    CollectingSink sink(false);  // handles nothing until told
    ProcessRunner runner(sink);
    sink.Attach(runner);
    ASSERT_TRUE(runner.Start({QZ_STANDIN}, script.Dir(), script.Environment("lines 200000\nerrline done\n")));
    // The readers stop at the limit and wait.
    std::size_t outstanding = sink.WaitForOutstanding(ProcessRunner::inFlightLimit, 10s);
    EXPECT_EQ(outstanding, ProcessRunner::inFlightLimit);
    // Gives the readers time to deliver more than they may; the sum below must still be exactly
    // the limit.
    std::this_thread::sleep_for(100ms);
    std::size_t total = 0;
    for (const SinkEvent& e : sink.Events())
        total += e.bytes.size();
    EXPECT_EQ(total, ProcessRunner::inFlightLimit);
    // Handling lets the rest through.
    while (!sink.WaitForEnds(1, 5ms))
        sink.Handled();
    // Nothing was dropped while the readers waited; the standard-error line, written last, arrives
    // too.
    EXPECT_EQ(sink.Lines().size(), 200000u);
    EXPECT_EQ(sink.Stderr(), "done\n");
}

TEST_F(Runner, KillEndsTheGroupAndGivesUpOnPipesHeldOutside)
{
    std::string pids = m_script.Path("pids");
    ASSERT_TRUE(Start("pids " + pids + "\ngrandchild group 60000 x\ngrandchild session 60000 y\nready\n"));
    ASSERT_TRUE(WaitForOutput("ready\n"));
    // In starting order: the child, the grandchild in its group, and the grandchild in a session
    // of its own.
    std::vector<pid_t> started = readPids(pids);
    ASSERT_EQ(started.size(), 3u);

    auto killed = std::chrono::steady_clock::now();
    EXPECT_TRUE(m_runner.Kill());
    ASSERT_TRUE(m_sink.WaitForEnds(1, 10s));
    auto took = m_sink.EndTime() - killed;
    // The end cannot come from the pipes closing, so it comes when the runner gives up. The bounds
    // leave 100 ms below and 1500 ms above for timing.
    EXPECT_GE(took, ProcessRunner::giveUpTime - 100ms);  // the session grandchild holds the pipes
    EXPECT_LE(took, ProcessRunner::giveUpTime + 1500ms);
    EXPECT_EQ(m_runner.GetExitCode(), -9);
    EXPECT_TRUE(processGone(started[0]));
    EXPECT_TRUE(processGone(started[1]));
    // Signal 0 sends nothing and only asks whether the process exists. Kill does not reach this
    // one, so the test has to end it itself.
    EXPECT_EQ(::kill(started[2], 0), 0);  // outside the group
    ::kill(started[2], SIGKILL);
}

TEST_F(Runner, KillAfterTheChildEndedReachesItsGroup)
{
    std::string pids = m_script.Path("pids");
    ASSERT_TRUE(Start("pids " + pids + "\nline parent\ngrandchild group 60000 late\n"));
    // The child may exit before the grandchild has entered itself, so both ids are awaited, for at
    // most about 5 seconds.
    for (int i = 0; i < 1000 && readPids(pids).size() < 2; ++i)
        std::this_thread::sleep_for(5ms);
    std::vector<pid_t> started = readPids(pids);
    ASSERT_EQ(started.size(), 2u);
    ASSERT_TRUE(processGone(started[0]));  // the child itself ended
    EXPECT_TRUE(m_runner.IsRunning());     // its grandchild keeps the pipes
    EXPECT_TRUE(m_runner.Kill());
    ASSERT_TRUE(m_sink.WaitForEnds(1, 10s));
    EXPECT_TRUE(processGone(started[1]));
    // The child had already exited with 0; the later kill of its group must not turn that into -9.
    EXPECT_EQ(m_runner.GetExitCode(), 0);
}

// Does not use the fixture, whose own runner would live until after the last thread count.
TEST(RunnerLifetime, DestroyingTheRunnerLeavesNoThreadOrChild)
{
    // Counted before any runner exists, as the number to return to.
    int before = threadCount();
    StandInScript script;
    std::string pids = script.Path("pids");
    {
        // The block ends with the child and its grandchild still running, so the runner's
        // destructor alone has to stop them and its threads. The script stays outside because the
        // file of process ids is read afterwards.
        CollectingSink sink;
        ProcessRunner runner(sink);
        sink.Attach(runner);
        ASSERT_TRUE(runner.Start({QZ_STANDIN}, script.Dir(),
                                 script.Environment("pids " + pids + "\ngrandchild group 60000 x\nready\n")));
        for (int i = 0; i < 1000 && readPids(pids).size() < 2; ++i)
            std::this_thread::sleep_for(5ms);
        EXPECT_GT(threadCount(), before);
    }
    // A joined thread can still be listed for a moment while the kernel
    // releases it; none may stay.
    for (int i = 0; i < 400 && threadCount() > before; ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(threadCount(), before);
    for (pid_t pid : readPids(pids))
        EXPECT_TRUE(processGone(pid));
}

}  // namespace
