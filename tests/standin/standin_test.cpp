// The stand-in compiler/verifier, run directly: what its scripts make it do
// is what the runner and Results window tests rely on.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Just one of the two fields changes in run(). After a signal exitCode stays -1, after a normal
// exit signal stays 0, and the tests compare against those leftovers.
struct RunResult {
    std::string out;
    std::string err;
    int exitCode = -1;  // when it exited
    int signal = 0;     // when a signal ended it
};

class StandIn : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp() writes the chosen name over the X's, so this must be a writable array and not
        // a pointer to a literal.
        char dirTemplate[] = "/tmp/standin_test_XXXXXX";
        ASSERT_NE(::mkdtemp(dirTemplate), nullptr);
        m_dir = dirTemplate;
    }
    void TearDown() override
    {
        std::string command = "rm -rf '" + m_dir + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    // Replaces the content of an existing file. The temporary stream closes at the end of its
    // statement, so the text is written out before the path is returned. Folders within `name`
    // must exist already.
    std::string writeFile(const std::string& name, const std::string& text)
    {
        std::string path = m_dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Runs the stand-in (under the name `programName`, a link in the test
    // folder, when given) with `script` and the extra arguments; reads both
    // outputs to their end.
    RunResult run(const std::string& script, std::vector<std::string> args = {},
            const std::string& programName = std::string())
    {
        std::string scriptPath = writeFile("script", script);
        std::string program = QZ_STANDIN;
        if (!programName.empty()) {
            std::string link = m_dir + "/" + programName;
            ::unlink(link.c_str());
            // symlink() fails on an existing name, so the link of an earlier run in the same test
            // has to be removed first.
            EXPECT_EQ(::symlink(QZ_STANDIN, link.c_str()), 0);
            program = link;
        }
        args.insert(args.begin(), program);
        int outPipe[2], errPipe[2];
        EXPECT_EQ(::pipe(outPipe), 0);
        EXPECT_EQ(::pipe(errPipe), 0);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(outPipe[1], 1);
            ::dup2(errPipe[1], 2);
            // Standard input ends at once, which is why the `stdin` command reports 0 bytes.
            int nullFd = ::open("/dev/null", O_RDONLY);
            ::dup2(nullFd, 0);
            ::setenv("QZ_STANDIN_SCRIPT", scriptPath.c_str(), 1);
            ::setenv("STANDIN_PROBE", "probe value", 1);
            ::unsetenv("STANDIN_ABSENT");
            // Codes 120 and 121 mark a failed start and differ from the 99 that the tests expect
            // for script errors. _exit() keeps the child from flushing stdio buffers copied from
            // the test process.
            if (::chdir(m_dir.c_str()) != 0)
                ::_exit(120);
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(121);
        }
        ::close(outPipe[1]);
        ::close(errPipe[1]);
        RunResult result;
        // Both pipes are watched together. Reading one to its end first could hang once the child
        // fills the other and blocks on it.
        pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
        std::string* sinks[2] = {&result.out, &result.err};
        int open = 2;
        // A pipe ends only when every process holding its write end has closed it. The parent
        // closed its own copies above; a grandchild that inherited one keeps this loop going after
        // the program itself has ended.
        while (open > 0) {
            if (::poll(fds, 2, -1) < 0)
                continue;
            for (int i = 0; i < 2; ++i) {
                // A hangup without data must lead to a read as well, since only a read returning 0
                // closes the entry. Closed entries are set to -1, which poll() skips.
                if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                    continue;
                char buffer[65536];
                ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    sinks[i]->append(buffer, static_cast<std::size_t>(n));
                } else {
                    ::close(fds[i].fd);
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
        // The wait comes after the draining: a child blocked on a full pipe would never exit.
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status))
            result.signal = WTERMSIG(status);
        return result;
    }

    std::string m_dir;
};

TEST_F(StandIn, WritesTextsWithEscapesAndRawBytes)
{
    RunResult r = run("out a\\tb\n"
                "line  ... \n"
                "err 50%\\r60%\\b\n"
                "errline x\n"
                "out \\xC3\\xA9\\xE9\\0\\\\\n");
    // The length is explicit because of the NUL inside: 3 bytes for a, tab, b, then 5 for the
    // blanks and dots, 1 newline, 3 raw bytes, the NUL and the backslash make 14. `line` thus
    // keeps blanks beyond the first separator.
    EXPECT_EQ(r.out, std::string("a\tb ... \n\xC3\xA9\xE9\0\\", 14));
    EXPECT_EQ(r.err, "50%\r60%\bx\n");
    EXPECT_EQ(r.exitCode, 0);
}

TEST_F(StandIn, EchoesArgumentsEnvironmentFolderAndStandardInput)
{
    RunResult r = run("args\nenv STANDIN_PROBE STANDIN_ABSENT\ncwd\nstdin\n", {"-x", "two words"});
    char real[4096];
    // The reported folder has its symbolic links resolved, so m_dir must be resolved too before
    // comparing; /tmp itself may be a link.
    ASSERT_NE(::realpath(m_dir.c_str(), real), nullptr);
    EXPECT_EQ(r.out, "arg[0]=" + std::string(QZ_STANDIN) +
                         "\narg[1]=-x\narg[2]=two words\n"
                         "STANDIN_PROBE=probe value\nSTANDIN_ABSENT is not set\n" +
                         real + "\nstdin: 0 bytes\n");
}

TEST_F(StandIn, ExecPassesItsArgumentsOnToTheRealProgram)
{
    RunResult r = run("line before\nexec /bin/echo\nline never\n", {"two words", "-x"});
    EXPECT_EQ(r.out, "before\ntwo words -x\n");
    EXPECT_EQ(r.exitCode, 0);
    r = run("exec /nonexistent/tool\n");
    EXPECT_EQ(r.exitCode, 99);
    EXPECT_NE(r.err.find("cannot run /nonexistent/tool"), std::string::npos) << r.err;
}

TEST_F(StandIn, ExitCodesAndSignalsAreExact)
{
    // Signal cases expect exit code -1, the value run() leaves untouched. An unknown command such
    // as `bogus` ends with 99.
    struct Case {
        const char* script;
        int exitCode;
        int signal;
    } cases[] = {
        {"line x\n", 0, 0},       {"exit 3\n", 3, 0},       {"exit 200\n", 200, 0},
        {"exit 255\n", 255, 0},   {"signal 9\n", -1, 9},    {"signal 11\n", -1, 11},
        {"bogus\n", 99, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        RunResult r = run(c.script);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.signal, c.signal);
    }
}

TEST_F(StandIn, SectionsFollowTheProgramName)
{
    // Lines ahead of the first header run under every name. `[*]` serves only names without a
    // section: `postbuild` gets it, `qzc` does not.
    const std::string script = "line common\n[qzc]\nline compiler\n[cpp]\nline preprocessor\n[*]\nline other\n";
    EXPECT_EQ(run(script, {}, "qzc").out, "common\ncompiler\n");
    EXPECT_EQ(run(script, {}, "cpp").out, "common\npreprocessor\n");
    EXPECT_EQ(run(script, {}, "postbuild").out, "common\nother\n");
}

TEST_F(StandIn, ManyLinesInOrderAndTheCompilerMix)
{
    RunResult r = run("lines 1000000\n");
    // Fatal on purpose: with too little output, size() - 13 below would wrap around and substr()
    // would throw.
    ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1000000);
    EXPECT_EQ(r.out.compare(0, 14, "line 1\nline 2\n"), 0);
    EXPECT_EQ(r.out.substr(r.out.size() - 13), "line 1000000\n");

    r = run("mix 1000\n");
    std::istringstream lines(r.out);
    std::string line;
    int total = 0, messages = 0, continuations = 0;
    while (std::getline(lines, line)) {
        ++total;
        // The tab is tested first, so a continuation line that happens to contain "! " is not
        // counted as a message.
        if (line[0] == '\t')
            ++continuations;
        else if (line.find("! ") != std::string::npos)
            ++messages;
    }
    EXPECT_EQ(total, 1000);
    EXPECT_EQ(messages, 90);
    EXPECT_EQ(continuations, 10);
}

TEST_F(StandIn, GeneratesTheFilesOfTheResponseFileSources)
{
    std::string a = writeFile("Stack.qz", "");
    ::mkdir((m_dir + "/with blank").c_str(), 0700);
    std::string b = writeFile("with blank/Queue.qz", "");
    ::mkdir((m_dir + "/gen").c_str(), 0700);
    // One source per line, with quotes around the path that contains a blank.
    std::string response = writeFile("tvfiles_1", a + "\n\"" + b + "\"\n");
    // With `-` the files land beside their source, and each suffix replaces `.qz`: Stack.qz gives
    // Stack.cpp and Stack_0.hpp.
    RunResult r = run("gentext int x;\\n\ngenerate - .cpp _0.hpp\n", {"-b", "-@=" + response});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const char* path : {"/Stack.cpp", "/Stack_0.hpp", "/with blank/Queue.cpp", "/with blank/Queue_0.hpp"}) {
        std::ifstream in(m_dir + path);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(content, "int x;\n") << path;
    }
    // A named folder is relative to m_dir, where run() starts the program. Only the base name is
    // kept, so "with blank/Queue.qz" becomes gen/Queue.cpp.
    r = run("generate gen .cpp\n", {"-@=" + response});
    EXPECT_EQ(::access((m_dir + "/gen/Queue.cpp").c_str(), F_OK), 0);
    // Without a response file argument there are no sources, and the command fails.
    EXPECT_EQ(run("generate gen .cpp\n").exitCode, 99);
}

TEST_F(StandIn, GrandchildWritesAfterTheProgramEnded)
{
    std::string pids = m_dir + "/pids";
    RunResult r = run("pids " + pids + "\nline parent\ngrandchild group 200 late\\n\n");
    // "late" is captured because run() reads to the end of the pipe, not just until the direct
    // child is gone.
    EXPECT_EQ(r.out, "parent\nlate\n");
    std::ifstream in(pids);
    int self = 0, grandchild = 0;
    in >> self >> grandchild;
    EXPECT_GT(self, 0);
    EXPECT_GT(grandchild, 0);
    EXPECT_NE(self, grandchild);
}

TEST_F(StandIn, ReadyBlocksUntilKilled)
{
    // run() cannot be used here: it waits for the end of the output, which does not come while the
    // program blocks.
    std::string scriptPath = writeFile("script", "ready\n");
    int outPipe[2];
    ASSERT_EQ(::pipe(outPipe), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(outPipe[1], 1);
        ::setenv("QZ_STANDIN_SCRIPT", scriptPath.c_str(), 1);
        ::execl(QZ_STANDIN, QZ_STANDIN, static_cast<char*>(nullptr));
        ::_exit(121);
    }
    ::close(outPipe[1]);
    char buffer[16];
    ASSERT_EQ(::read(outPipe[0], buffer, sizeof buffer), 6);
    EXPECT_EQ(std::string(buffer, 6), "ready\n");
    pollfd fd = {outPipe[0], POLLIN, 0};
    EXPECT_EQ(::poll(&fd, 1, 200), 0);  // still blocked, nothing more written
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Death by signal confirms that the program had not ended by itself before the kill.
    EXPECT_TRUE(WIFSIGNALED(status));
    ::close(outPipe[0]);
}

}  // namespace
