// The committed table source is what the generator writes from the
// committed grammar, byte for byte.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Runs the table generator in a child process and checks its result from outside: for the
// committed grammar the output must equal the committed source, and for three bad grammars it must
// exit with 1 and leave no output. run() starts the process without a shell, and readFile() loads
// whole files as bytes. Each test works in a temporary directory of its own and deletes the files
// before rmdir(), which removes nothing but empty directories.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs argv with its output thrown away; the exit status, or -1.
int run(const char* const* argv) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    // The child must leave through execv() or _exit(); returning would run the rest of the tests a
    // second time. _exit() also skips flushing the stdio buffers copied from the parent. Status
    // 127 marks a program that could not be started.
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDOUT_FILENO);
        execv(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // A child ended by a signal has no exit status and counts as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(XmlTablesDrift, GeneratorReproducesTheCommittedSource) {
    const std::string python = QZ_PYTHON3;
    ASSERT_FALSE(python.empty()) << "python3 not found when the build was configured";
    // mkdtemp() overwrites the X characters in place, so this must be a writable array, and dir
    // points into it.
    char dirTemplate[] = "/tmp/qz_tables_XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    ASSERT_NE(dir, nullptr);
    const std::string source = QZ_SOURCE_DIR;
    const std::string script = source + "/tools/gen_xml_tables.py";
    const std::string grammar = source + "/tools/xml_grammar.txt";
    const std::string out = std::string(dir) + "/tables_generated.cpp";
    const char* const argv[] = {python.c_str(), script.c_str(), grammar.c_str(), out.c_str(), nullptr};
    EXPECT_EQ(run(argv), 0);
    const std::string generated = readFile(out);
    const std::string committed = readFile(source + "/xml/src/tables_generated.cpp");
    // Deleted before the checks below, since a failing ASSERT or FAIL returns from the test at
    // once.
    std::remove(out.c_str());
    rmdir(dir);
    ASSERT_FALSE(generated.empty());
    if (generated != committed) {
        std::size_t at = 0;
        while (at < generated.size() && at < committed.size() && generated[at] == committed[at]) ++at;
        const std::size_t line = 1 + std::count(committed.begin(), committed.begin() + at, '\n');
        FAIL() << "xml/src/tables_generated.cpp differs from the generator's output from line " << line
               << "; rerun tools/gen_xml_tables.py";
    }
}

// A grammar the generator must refuse: it exits with 1 and writes nothing.
TEST(XmlTablesDrift, GeneratorRefusesConflictsAndMalformedGrammars) {
    const std::string python = QZ_PYTHON3;
    ASSERT_FALSE(python.empty());
    char dirTemplate[] = "/tmp/qz_tables_XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    ASSERT_NE(dir, nullptr);
    const std::string source = QZ_SOURCE_DIR;
    const std::string script = source + "/tools/gen_xml_tables.py";
    const std::string badLength = std::string(dir) + "/bad_length.txt";
    {
        // The inner block closes the stream, so the text is written out before the generator reads
        // it.
        std::ofstream out(badLength);
        out << "terminal EndOfInput 256\nstart Input\nnonterminal 0 Input\n0 Input = \"ab\" EndOfInput [2 1]\n";
    }
    const std::string unknownSymbol = std::string(dir) + "/unknown_symbol.txt";
    {
        std::ofstream out(unknownSymbol);
        out << "terminal EndOfInput 256\nstart Input\nnonterminal 0 Input\n0 Input = Missing EndOfInput [2 1]\n";
    }
    const std::string grammars[] = {source + "/tests/xml/data/tables_conflict_grammar.txt", badLength,
                                    unknownSymbol};
    const std::string out = std::string(dir) + "/out.cpp";
    for (const std::string& grammar : grammars) {
        const char* const argv[] = {python.c_str(), script.c_str(), grammar.c_str(), out.c_str(), nullptr};
        EXPECT_EQ(run(argv), 1) << grammar;
        EXPECT_NE(access(out.c_str(), F_OK), 0) << grammar << ": output written";
        std::remove(out.c_str());
    }
    std::remove(badLength.c_str());
    std::remove(unknownSymbol.c_str());
    rmdir(dir);
}

}  // namespace
