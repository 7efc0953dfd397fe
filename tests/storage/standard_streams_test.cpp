// The Environment's standard streams: made once and shared, over the
// process's real stdin, stdout and stderr, and freed with the Environment
// without closing anything.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "storage/ByteStreams.hpp"
#include "os/OsLib.hpp"
#include "os_fixture.hpp"
#include "support.hpp"

using namespace qzrt;

namespace {

_eBytes bytesOf(const std::string& s) {
    _eBytes b;
    for (const char c : s) b.append(static_cast<unsigned char>(c));
    return b;
}

std::string textOf(const _eBytes& b) {
    std::string s;
    for (int i = 0; i < b.size(); ++i) s.push_back(static_cast<char>(b.at(i)));
    return s;
}

// Runs `body` in a child process and gives its result (0 when every check in
// it passed), or -1 when the child did not end normally.
int inChild(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Points the descriptor `fd` at the file `path` (opened with `flags`).
bool redirect(int fd, const std::string& path, int flags) {
    const int f = ::open(path.c_str(), flags, 0644);
    if (f < 0) return false;
    const bool ok = ::dup2(f, fd) == fd;
    ::close(f);
    return ok;
}

class StandardStreams : public qztest::TempDirTest {};

TEST_F(StandardStreams, OneObjectPerStreamSharedByClones) {
    _eHndl<Environment> env(new Environment(L"/tmp/prog"));
    const _eHndl<_eStandardInputStream> in = standardInput(*env);
    const _eHndl<_eStandardOutputStream> out = standardOutput(*env);
    const _eHndl<_eStandardOutputStream> err = standardError(*env);
    EXPECT_EQ(standardInput(*env).get(), in.get());
    EXPECT_EQ(standardOutput(*env).get(), out.get());
    EXPECT_EQ(standardError(*env).get(), err.get());
    EXPECT_NE(out.get(), err.get());

    const struct {
        const native::FileHandle& handle;
        std::FILE* file;
        bool writable;
    } cases[] = {{in->fileRef->handle, stdin, false}, {out->fileRef->handle, stdout, true},
                 {err->fileRef->handle, stderr, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.handle.file, c.file);
        EXPECT_EQ(c.handle.writable, c.writable);
        EXPECT_EQ(c.handle.lastOpWasWrite, c.writable);
    }

    // A clone shares the streams already made.
    _eHndl<Environment> twin(static_cast<Environment*>(env->clone()));
    EXPECT_EQ(standardOutput(*twin).get(), out.get());
    EXPECT_EQ(standardInput(*twin).get(), in.get());

    // The streams hold an environment, but not the one that holds them.
    EXPECT_TRUE(out->environment);
    EXPECT_NE(out->environment.get(), env.get());
    EXPECT_NE(out->environment.get(), twin.get());

    // Another Environment makes its own stream, equal to this one: the same
    // stdio stream and both with an environment.
    _eHndl<Environment> other(new Environment(L"/tmp/prog"));
    EXPECT_NE(standardOutput(*other).get(), out.get());
    EXPECT_TRUE(standardOutput(*other)->equals(out.get()));
    EXPECT_FALSE(standardOutput(*other)->equals(err.get()));
    EXPECT_FALSE(standardInput(*other)->equals(out.get()));
}

TEST_F(StandardStreams, FreedWithTheEnvironment) {
    const auto cycle = [] {
        _eHndl<Environment> env(new Environment(L"/tmp/prog"));
        standardInput(*env);
        standardOutput(*env);
        standardError(*env);
        _eHndl<Environment> twin(static_cast<Environment*>(env->clone()));
        env = nullptr;
        int err = -1;
        standardOutput(*twin)->flush(err);  // the clone outlives the maker
        EXPECT_EQ(err, 0);
    };
    cycle();  // builds whatever the runtime makes once on first use
    qztest::AllocBalance balance;
    cycle();
    EXPECT_EQ(balance.delta(), 0) << "an Environment and its streams keep each other alive";
}

TEST_F(StandardStreams, OutputAndErrorReachTheProcessStreams) {
    const std::string outPath = path("out.txt");
    const std::string errPath = path("err.txt");
    const int result = inChild([&] {
        if (!redirect(1, outPath, O_WRONLY | O_CREAT | O_TRUNC) || !redirect(2, errPath, O_WRONLY | O_CREAT | O_TRUNC))
            return 10;
        {
            _eHndl<Environment> env(new Environment(L"/tmp/prog"));
            int err = -1;
            standardOutput(*env)->writeBytes(bytesOf("out line "), err);
            if (err != 0) return 11;
            _eUtf8Encoder encoder;
            standardOutput(*env)->writeChar(static_cast<wchar_t>(0xE9), encoder, err);
            standardOutput(*env)->writeByte('\n', err);
            standardOutput(*env)->flush(err);
            if (err != 0) return 12;
            standardError(*env)->writeBytes(bytesOf("err line\n"), err);
            standardError(*env)->flush(err);
            if (err != 0) return 13;
        }
        // Dropping the Environment closed neither stream.
        if (::fcntl(1, F_GETFD) < 0 || ::fcntl(2, F_GETFD) < 0) return 14;
        if (std::fputs("after\n", stdout) < 0 || std::fflush(stdout) != 0) return 15;
        return 0;
    });
    ASSERT_EQ(result, 0);
    EXPECT_EQ(qztest::readText(outPath), "out line \xC3\xA9\nafter\n");
    EXPECT_EQ(qztest::readText(errPath), "err line\n");
}

TEST_F(StandardStreams, InputReadsARedirectedFile) {
    const std::string inPath = path("in.bin");
    qztest::writeAll(inPath, std::string("ab\xC3\xA9\x01\x2C", 6) + "z");
    const int result = inChild([&] {
        if (!redirect(0, inPath, O_RDONLY)) return 10;
        _eHndl<Environment> env(new Environment(L"/tmp/prog"));
        const _eHndl<_eStandardInputStream> in = standardInput(*env);
        int err = -1;
        _eBytes two;
        in->readBytes(two, 2, err);
        if (err != 0 || textOf(two) != "ab") return 11;
        _eUtf8Decoder decoder;
        wchar_t ch = 0;
        in->readChar(ch, decoder, err);
        if (err != 0 || ch != static_cast<wchar_t>(0xE9)) return 12;
        int value = 0;
        in->readInt(value, 2, err);
        if (err != 0 || value != 300) return 13;
        unsigned char byte = 0;
        standardInput(*env)->readByte(byte, err);
        if (err != 0 || byte != 'z') return 14;
        in->readByte(byte, err);
        if (err != FileError::endOfFile) return 15;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

}  // namespace
