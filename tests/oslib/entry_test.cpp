// The process entry, through a probe program built on it.
#include <clocale>
#include <csignal>
#include <cstring>

#include <fcntl.h>

#include "os/Heap.hpp"
#include "os/Entry.hpp"
#include "os/Native.hpp"
#include "os_fixture.hpp"

namespace {

struct RunResult {
    int exitCode = -1;  // -1: killed by a signal
    // A failed pipe leaves exitCode at -1 and signal at 0, a pair that a child which exited or was
    // killed cannot give.
    int signal = 0;
    std::string out;
};

// Runs the probe with these arguments (args[0] is what the probe sees as
// its program path) in `cwd`, under the UTF-8 locale.
RunResult runProbe(const std::vector<std::string>& args, const std::string& cwd = "/tmp") {
    int pipeFds[2];
    RunResult result;
    if (::pipe(pipeFds) != 0) return result;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        // The child leaves with _exit, so it never runs the test program's exit handlers. Code 120
        // stands for a failed chdir and 121 for a failed execv, and no test here expects either.
        if (::chdir(cwd.c_str()) != 0) ::_exit(120);
        ::setenv("LANG", "C.UTF-8", 1);
        ::unsetenv("LC_ALL");
        // The pointers borrow from `args`, which is enough because execv copies the strings into
        // the new program. The closing null is what ends the list for execv.
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(QZ_MAIN_PROBE, argv.data());
        ::_exit(121);
    }
    ::close(pipeFds[1]);
    // The parent's write end had to be closed first, or read would never report the end of the
    // output. Reading to the end before waitpid also keeps a probe from blocking on a full pipe.
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

TEST(ProcessEntry, ExitCodeOfTheMainRoutinePassesThrough) {
    for (const char* code : {"0", "7", "200"}) {
        const RunResult r = runProbe({"probe", "exit", code});
        EXPECT_EQ(r.exitCode, std::atoi(code));
        EXPECT_EQ(r.out, "");
    }
}

TEST(ProcessEntry, AllocationFailure) {
    const RunResult r = runProbe({"probe", "nomem"});
    EXPECT_EQ(r.exitCode, 253);
    EXPECT_EQ(r.out, "Memory allocation failure detected!\n\n");
}

// The exception's text is expected on standard output, the one stream runProbe captures, and 255
// sets it apart from the 253 of a failed allocation.
TEST(ProcessEntry, RuntimeExceptionMessage) {
    const RunResult r = runProbe({"probe", "nochoice"});
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.out, "Choice expression failed to select option\n.\n");
}

TEST(ProcessEntry, LongMessageIsCutToTheBuffer) {
    const RunResult r = runProbe({"probe", "long"});
    EXPECT_EQ(r.exitCode, 255);
    const std::string headline = "runtime-system error\n";
    // The headline counts towards the limit: 21 of the 511 characters are headline, the other 490
    // are 'x', and one newline follows the cut text.
    ASSERT_EQ(r.out.size(), 511u + 1u);
    EXPECT_EQ(r.out.substr(0, headline.size()), headline);
    EXPECT_EQ(r.out.substr(headline.size(), 511 - headline.size()), std::string(511 - headline.size(), 'x'));
    EXPECT_EQ(r.out.back(), '\n');
}

TEST(ProcessEntry, OtherExceptionsAreNotCaught) {
    const RunResult r = runProbe({"probe", "other"});
    EXPECT_EQ(r.exitCode, -1);
    EXPECT_EQ(r.signal, SIGABRT);
}

// Lengths count characters, not bytes: "caf\xc3\xa9" is five bytes but 4 characters. The program
// path need not exist, because execv starts QZ_MAIN_PROBE whatever args[0] says.
TEST(ProcessEntry, ArgumentsInOrderWithTheProgramPathFirst) {
    const RunResult r = runProbe({"/opt/t/bin/prog", "args", "", "caf\xc3\xa9", "two words"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out,
              "count 5\n"
              "[/opt/t/bin/prog] 15\n"
              "[args] 4\n"
              "[] 0\n"
              "[caf\xc3\xa9] 4\n"
              "[two words] 9\n"
              "dir [/opt/t/bin/]\n");
}

// Each undecodable byte becomes one character and is written back as the same byte, so three
// letters and two stray bytes give 5. The second argument ends inside a three-byte sequence.
TEST(ProcessEntry, ArgumentsOutsideTheLocaleAreKeptByteForByte) {
    const RunResult r = runProbe({"probe", "args", "bad\xff\xfe", "cut\xe2\x82"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("[bad\xff\xfe] 5\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[cut\xe2\x82] 5\n"), std::string::npos) << r.out;
}

class EntryDirTest : public qztest::TempDirTest {};

TEST_F(EntryDirTest, ProgramDirectoryFromARelativePath) {
    RunResult r = runProbe({"bin/prog", "args"}, dir);
    EXPECT_NE(r.out.find("dir [" + dir + "/bin/]\n"), std::string::npos) << r.out;
    // The slash makes this path one byte longer than maxPathBytes, and the directory is then
    // reported as an error instead of a shortened path.
    r = runProbe({"/" + std::string(qzrt::native::maxPathBytes, 'p'), "args"}, dir);
    EXPECT_NE(r.out.find("dir [<error>]\n"), std::string::npos) << r.out;
}

// The entry's body with a routine of the test's own.
std::vector<std::wstring> seenArguments;
int seenEnvironments = 0;

void recordingRoutine(qzrt::Environment* environment, const qzrt::_eSeq<qzrt::_eSeq<wchar_t>>& arguments,
                      int* exitCode) {
    seenArguments.clear();
    for (int i = 0; i < arguments.size(); ++i) seenArguments.push_back(qzrt::stdWide(arguments.at(i)));
    // Adds one only for a non-null environment whose count() is 1, so the caller's check of the
    // total also covers the null case.
    seenEnvironments += environment != nullptr && environment->count() == 1;
    *exitCode = 9;
}

TEST(ProcessEntry, RunMainInProcess) {
    char program[] = "/usr/bin/qz";
    char* argv[] = {program, nullptr};
    EXPECT_FALSE(qzrt::mainHasReturned());
    EXPECT_EQ(qzrt::_eRunMain(1, argv, &recordingRoutine), 9);
    EXPECT_EQ(seenArguments, (std::vector<std::wstring>{L"/usr/bin/qz"}));
    EXPECT_EQ(seenEnvironments, 1);
    EXPECT_TRUE(qzrt::mainHasReturned());
    EXPECT_TRUE(qzrt::_eMainReturned());
    // Puts the process-wide flag back: the entry ran inside the test program, whose own main is
    // still running.
    qzrt::_eSetMainReturned(false);
    // Only the character locale follows the user's settings.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

}  // namespace
