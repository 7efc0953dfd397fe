// The compiler description of C-verifier projects and a task's command with
// its response file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "model/GuiServices.hpp"
#include "model/JobCommand.hpp"
#include "model/JobFiles.hpp"
#include "model/ProjectData.hpp"
#include "model_fixture.hpp"
#include "os_fixture.hpp"
#include "services_fixture.hpp"

using namespace qztest;

namespace {

// Both values are stored under OptionType::None as text with one entry per line, as in "/a\n/b"
// for two folders. An empty text stands for no entries.
_eHndl<ProjectData> jqxProject(const wchar_t* includeDirs, const wchar_t* definitions) {
    _eHndl<ProjectData> p(new ProjectData(true));
    p->globalOptions.put(OptionId::IncludeDirs, single(OptionType::None, T(includeDirs)));
    p->globalOptions.put(OptionId::PreprocessorDefs, single(OptionType::None, T(definitions)));
    return p;
}

// The sizes not set here, such as s=16, i=32 and p=32 in the expected text, come from what a
// default-constructed TargetCompiler leads to. Changing those defaults breaks the byte-for-byte
// test.
TargetCompiler exampleCompiler() {
    TargetCompiler c;
    c.charBits = 8;
    c.wcharBits = 32;
    c.wcharUnsigned = true;
    c.longDoubleBits = 96;
    c.language = S(L"C99");
    return c;
}

// The description is produced twice, as one command text and as separate arguments. With no
// folders and no definitions it has exactly five arguments, a number the later tests build on.
TEST(TargetCompiler, ExampleDescriptionByteForByte) {
    const JobOptionArguments a = targetCompilerArguments(exampleCompiler(), *jqxProject(L"", L""));
    EXPECT_EQ(wide(a.text), L" -ll=C99 -ld=0 -lcs -lwu -ls(c=8,w=32,s=16,i=32,l=32,g=64,f=32,d=64,x=96,p=32)");
    EXPECT_EQ(list(a.arguments), (std::vector<std::wstring>{L"-ll=C99", L"-ld=0", L"-lcs", L"-lwu",
                                                            L"-ls(c=8,w=32,s=16,i=32,l=32,g=64,f=32,d=64,x=96,p=32)"}));
}

TEST(TargetCompiler, FoldersAndDefinitions) {
    TargetCompiler c = exampleCompiler();
    c.divisionMode = -1;
    c.includeDirs = S(L"/usr/inc;\"/opt/my inc\"");
    // The empty line between the two definitions must not produce an empty -sd argument.
    c.definitions = S(L"A=1\n\nNAME=\"x\"\n");
    const auto p = jqxProject(L"/a\n/b", L"B\n");
    const JobOptionArguments a = targetCompilerArguments(c, *p);
    // The text form puts quotes around the value and doubles quotes inside it, so NAME="x" becomes
    // -sd="NAME=""x""". The compiler's own definitions come before the project's.
    const std::wstring tail = L" -sc=\"/usr/inc;/opt/my inc\" -sp=\"/a;/b\" -sd=\"A=1\" -sd=\"NAME=\"\"x\"\"\" -sd=\"B\"";
    // Without this check a shorter text would make the unsigned subtraction below wrap, and substr
    // would throw instead of reporting a mismatch.
    ASSERT_GE(wide(a.text).size(), tail.size());
    EXPECT_EQ(wide(a.text).substr(wide(a.text).size() - tail.size()), tail);
    EXPECT_NE(wide(a.text).find(L" -ld=-1 "), std::wstring::npos);
    const std::vector<std::wstring> v = list(a.arguments);
    ASSERT_EQ(v.size(), 10u);
    // The first five arguments are the basic description, so the folders and definitions start at
    // index 5, giving ten in total. Here the values carry no added quotes: each element is already
    // one argument.
    EXPECT_EQ(std::vector<std::wstring>(v.begin() + 5, v.end()),
              (std::vector<std::wstring>{L"-sc=/usr/inc;/opt/my inc", L"-sp=/a;/b", L"-sd=A=1", L"-sd=NAME=\"x\"",
                                         L"-sd=B"}));

    // No folders: no -sc or -sp; an external preprocessor: no -sd at all.
    c.includeDirs = S(L"");
    // The definitions of both the compiler and the project are still filled in, so their absence
    // below is due to this flag.
    c.passDefinitions = false;
    const JobOptionArguments b = targetCompilerArguments(c, *jqxProject(L"", L"B"));
    EXPECT_EQ(b.arguments.size(), 5);
    // This search finds -sc, -sp and -sd but not the size list, because "-ls(" has an l between
    // the dash and the s.
    EXPECT_EQ(wide(b.text).find(L"-s"), std::wstring::npos);
}

class ResponseFileCommand : public ServicesTest {
protected:
    // Stands in for the program's way of naming the response file. An empty result plays the
    // failure to get a name; otherwise a real file is made in the test folder and its name kept in
    // made, so tests can build the expected command from it.
    _eSeq<wchar_t> makeTempFileName(const _eSeq<wchar_t>& prefix) override {
        if (!giveName) return _eSeq<wchar_t>();
        ::setenv("TMPDIR", dir.c_str(), 1);
        Environment env(L"/usr/bin/qzgui");
        const _eSeq<wchar_t> name = createPrivateTempFile(prefix, env);
        made = wide(name);
        // Leaves a valid name with no file behind it, so that writing the list must fail.
        // Narrowing character by character is right just for ASCII paths.
        if (removeAfterMaking) std::remove(std::string(made.begin(), made.end()).c_str());
        return name;
    }

    // The default sources include a name with a blank, so a run also covers quoting inside the
    // response file.
    JobCommand run(const JobOptionArguments& extra) { return run(extra, {L"/p/a.qz", L"/p/b c.qz"}); }

    JobCommand run(const JobOptionArguments& extra, const std::vector<std::wstring>& sources) {
        _eSeq<_eSeq<wchar_t>> names;
        for (const std::wstring& source : sources) names.append(runtimeString(source));
        _eSeq<_eSeq<wchar_t>> taskArguments;
        // These two arguments must stay in step with the text form passed to responseFileCommand
        // below; the blank in "my x.txt" needs quotes in the text only.
        taskArguments.append(S(L"-z1"));
        taskArguments.append(S(L"-xf=my x.txt"));
        return responseFileCommand(S(L"/opt/tv/tool"), extra, S(L"-z1 -xf=\"my x.txt\""), taskArguments, names);
    }

    bool giveName = true;
    bool removeAfterMaking = false;
    std::wstring made;
};

TEST_F(ResponseFileCommand, CommandNamesTheWrittenResponseFile) {
    const JobCommand c = run(JobOptionArguments());
    ASSERT_TRUE(c.ok) << wide(c.text);
    // rfind with position 0 tests a prefix: the file lies in the test folder and its name starts
    // with tvfiles_.
    EXPECT_EQ(made.rfind(wpath("tvfiles_"), 0), 0u);
    EXPECT_EQ(wide(c.text), L"/opt/tv/tool -z1 -xf=\"my x.txt\" -@=\"" + made + L"\"");
    EXPECT_EQ(list(c.arguments),
              (std::vector<std::wstring>{L"/opt/tv/tool", L"-z1", L"-xf=my x.txt", L"-@=" + made}));
    // The sources appear in the response file and not on the command line: one name per line, with
    // quotes where a name holds a blank.
    EXPECT_EQ(qztest::readText(std::string(made.begin(), made.end())), "/p/a.qz\n\"/p/b c.qz\"\n");

    const JobCommand withExtra = run(targetCompilerArguments(exampleCompiler(), *jqxProject(L"", L"")));
    EXPECT_EQ(wide(withExtra.text).rfind(L"/opt/tv/tool -ll=C99 -ld=0 -lcs -lwu -ls(", 0), 0u);
    // Nine arguments: the tool, five from the compiler description, two from the task and the
    // response file.
    EXPECT_EQ(withExtra.arguments.size(), 9);
}

// On failure the text field carries the message instead of a command, and the argument list is
// empty. The two cases are no name at all, and a name whose file has disappeared before it could
// be written; the second message adds the system's reason.
TEST_F(ResponseFileCommand, FailuresGiveTheMessage) {
    giveName = false;
    JobCommand c = run(JobOptionArguments());
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(wide(c.text), L"Failed to create unique name for temporary file");
    giveName = true;
    removeAfterMaking = true;
    c = run(JobOptionArguments());
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(wide(c.text), L"Failed to create temporary file \"" + made + L"\"\nResponse file \"" + made +
                                L"\": No such file or directory");
    EXPECT_EQ(c.arguments.size(), 0);
}

// A source whose name the list cannot hold: the second line of the message
// names it, with a line feed, other control characters and a character that
// is no text shown as escapes, and says why; the list stays empty.
TEST_F(ResponseFileCommand, UnlistableSourceIsNamedWithTheReason) {
    const std::wstring lineFeed = L"its name holds a line feed, which would end its line in the file list";
    const struct {
        // The name is a std::wstring because one case has a NUL in the middle, which a plain
        // pointer would cut off there.
        std::wstring name, shown, reason;
    } cases[] = {
        {L"/p/a\nb.qz", L"/p/a\\nb.qz", lineFeed},
        {L"/p/tab\tcr\r\x1b and\n.qz", L"/p/tab\\tcr\\r\\x1b and\\n.qz", lineFeed},
        {std::wstring(L"/p/nul") + L'\0' + L"x.qz", L"/p/nul\\x00x.qz", L"its name holds a NUL character"},
        {L"/p/half\xD800.qz", L"/p/half\\ud800.qz", L"its name cannot be written in the character encoding of the locale"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // The bad name sits between two good ones, so the command must fail even though the first
        // name could have been written.
        const JobCommand command = run(JobOptionArguments(), {L"/p/a.qz", c.name, L"/p/z.qz"});
        EXPECT_FALSE(command.ok);
        EXPECT_EQ(wide(command.text), L"Failed to create temporary file \"" + made + L"\"\nSource file \"" + c.shown +
                                          L"\": " + c.reason);
        EXPECT_EQ(command.arguments.size(), 0);
        // The temporary file exists but holds nothing, not even "/p/a.qz": the names are checked
        // before the first one is written.
        EXPECT_EQ(qztest::readText(std::string(made.begin(), made.end())), "");
    }
}

}  // namespace
