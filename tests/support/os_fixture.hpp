// Helpers for the operating-system library tests: a fresh temporary folder
// that is also the working directory, file contents as bytes, and running a
// check as an unprivileged user.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qztest {

// Each test runs in a new folder under /tmp (short, so a path of a given
// length is easy to make on purpose), with the UTF-8 locale.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::setlocale(LC_ALL, "C.UTF-8");
        char pattern[] = "/tmp/qzos_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        ::chmod(dir.c_str(), 0755);
        char cwd[4096];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        oldCwd = cwd;
        ASSERT_EQ(::chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        if (::chdir(oldCwd.c_str()) != 0) std::perror("chdir");
        // Give back write permission anywhere a test took it away.
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            ::chmod(it->path().c_str(), 0755);
        std::filesystem::remove_all(dir, ec);
    }

    std::string path(const std::string& name) const { return dir + "/" + name; }
    std::wstring wpath(const std::string& name) const {
        const std::string p = path(name);
        return std::wstring(p.begin(), p.end());
    }

    std::string dir;
    std::string oldCwd;
};

inline std::vector<unsigned char> readAll(const std::string& path) {
    std::vector<unsigned char> out;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::getc(f)) != EOF) out.push_back(static_cast<unsigned char>(c));
        std::fclose(f);
    }
    return out;
}

inline std::string readText(const std::string& path) {
    const auto bytes = readAll(path);
    return std::string(bytes.begin(), bytes.end());
}

inline void writeAll(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

inline std::wstring widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Result of runUnprivileged when the child could not give up root.
constexpr int kCannotDropPrivileges = 250;

// Runs `check` in a child process.  As root the child first becomes the
// unprivileged user 65534, so permission checks apply to it.  Returns the
// check's result, or -1 when the child could not run it.
inline int runUnprivileged(const std::function<int()>& check) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(kCannotDropPrivileges);
        ::_exit(check());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace qztest

// Expects `check`, run as an unprivileged user, to give `expected`; skips the
// test when root cannot become another user here (then permission errors
// cannot be produced at all).
#define EXPECT_UNPRIVILEGED(check, expected)                                                  \
    do {                                                                                      \
        const int unprivilegedResult = ::qztest::runUnprivileged(check);                      \
        if (unprivilegedResult == ::qztest::kCannotDropPrivileges)                            \
            GTEST_SKIP() << "running as root and unable to switch to an unprivileged user";   \
        EXPECT_EQ(unprivilegedResult, expected);                                              \
    } while (0)
