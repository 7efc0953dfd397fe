// Preprocessor commands as argument vectors, and one real run of cpp.
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "gui_base/CompilerDefinitions.hpp"
#include "gui_base/PreprocessorCommand.hpp"
#include "model/ProjectData.hpp"

// Runs ExpandPreprocessorCommand over compiler definitions, source files, include folders and
// defines, and compares the argument vector, working folder and error text with expected values.
// Tables hold most cases, each row starting from a default definition. Output names are compared
// with ProjectData::replaceExtension, and name clashes must give the same verdict from
// CheckPreprocessedFileNames and from the expansion itself. The last test passes an expanded
// vector to fork and execv and reads what the preprocessor wrote.
extern char** environ;

namespace {

using qzrt::_eSeq;
using qzrt::ProjectData;
using Args = std::vector<wxString>;

// One row of the expansion table. The first element of argv is the expected executable and also
// decides whether the loop sets one in the definition; what labels a failing row.
struct Case {
    const char* what;
    CompilerDefinition def;
    Args includes, defines;
    wxString file, extra;
    Args argv;
    wxString folder;
};

// Starts from a default definition, so a row states only what differs. The parameter is a plain
// function pointer, so the lambdas passed in cannot capture anything.
CompilerDefinition with(void (*change)(CompilerDefinition&))
{
    CompilerDefinition def;
    change(def);
    return def;
}

TEST(PreprocessorCommand, ExpandsTheTemplateInOneScanIntoArguments)
{
    // By default /src/a.c gives output /src/a.i and folder /src, after an empty executable. In the
    // dollars row "$$" yields one literal dollar, so "$$x" becomes "$x" and does not insert the
    // extra option -E, while the unknown "$q" and a trailing "$" stay as written. Inserted values
    // are not scanned again: the include "/inc/$f" keeps its marker.
    const Case cases[] = {
        {"defaults", CompilerDefinition(), {}, {}, "/src/a.c", "",
         {"", "-p", "-d__JQX__", "/src/a.i", "/src/a.c"}, "/src"},
        {"blank in folder", CompilerDefinition(), {}, {}, "/my src/b.c", "",
         {"", "-p", "-d__JQX__", "/my src/b.i", "/my src/b.c"}, "/my src"},
        {"hand-quoted file", CompilerDefinition(), {}, {}, "\"/my src/b.c\"", "",
         {"", "-p", "-d__JQX__", "/my src/b.i", "/my src/b.c"}, "/my src"},
        {"dot in a folder", with([](CompilerDefinition& d) { d.CommandLine = "$o"; }), {}, {}, "/src/rel.2/prog", "",
         {"", "/src/rel.2/prog.i"}, "/src/rel.2"},
        {"no folder", with([](CompilerDefinition& d) { d.CommandLine = "$o"; }), {}, {}, "a.c", "",
         {"", "a.i"}, ""},
        {"root folder", with([](CompilerDefinition& d) { d.CommandLine = "$f"; }), {}, {}, "/a.c", "",
         {"", "/a.c"}, "/"},
        {"dollars", with([](CompilerDefinition& d) { d.CommandLine = "$$x $$5 $q a$"; }), {}, {}, "/s/a.c", "-E",
         {"", "$x", "$5", "$q", "a$"}, "/s"},
        {"markers in values stay", with([](CompilerDefinition& d) { d.CommandLine = "$i $d"; }), {"/inc/$f"},
         {"X=$o"}, "/s/a.c", "", {"", "-i/inc/$f", "-d__JQX__;X=$o"}, "/s"},
        {"groups and separators",
         with([](CompilerDefinition& d) {
             d.CommandLine = "$i $d $f -o $o";
             d.IncludeIntro = "-I";
             // The blank at the start of the separator begins a new argument, while blanks inside
             // a value do not: "/my inc" and "/q inc" become "-I/my inc" and "-I/q inc". The
             // default define separator has no blank, so its group stays one argument, as in
             // "-d__JQX__;X=$o".
             d.IncludeSep = " -I";
             d.DefineIntro = "-D";
             d.DefineSep = " -D";
             // The definition's own folders follow those passed by the caller, so /usr/inc comes
             // last.
             d.IncludeDirs = {"/usr/inc"};
             // One define per line, and the empty line adds no argument. The order is __JQX__,
             // then A=1 and B from here, then the caller's "C=a b".
             d.Definitions = "A=1\n\nB";
         }),
         {"/my inc", "\"/q inc\""}, {"C=a b"}, "/s/a.c", "",
         {"/usr/bin/cpp", "-I/my inc", "-I/q inc", "-I/usr/inc", "-D__JQX__", "-DA=1", "-DB", "-DC=a b", "/s/a.c",
          "-o", "/s/a.i"},
         "/s"},
        {"empty separator",
         with([](CompilerDefinition& d) {
             d.CommandLine = "$i";
             // Even an empty separator keeps the values apart: A and B become "-iA" and "B", with
             // the intro on the first only.
             d.IncludeSep = "";
         }),
         {"A", "B"}, {}, "/s/a.c", "", {"", "-iA", "B"}, "/s"},
        {"empty include group leaves nothing", with([](CompilerDefinition& d) { d.CommandLine = "-x $i -y"; }), {},
         {}, "/s/a.c", "", {"", "-x", "-y"}, "/s"},
        {"extra options", with([](CompilerDefinition& d) { d.CommandLine = "$x $f"; }), {}, {}, "/s/a.c",
         "-Wall\n-DX=\"a b\"", {"", "-Wall", "-DX=a b", "/s/a.c"}, "/s"},
    };
    for (const Case& c : cases) {
        CompilerDefinition def = c.def;
        if (c.argv[0] == "/usr/bin/cpp")
            def.ExecutableFile = "/usr/bin/cpp";
        std::vector<PreprocessorCommand> out;
        wxString error;
        // A failed expansion has to end the test here, because out[0] is read below.
        ASSERT_TRUE(ExpandPreprocessorCommand(def, c.includes, c.defines, {c.file}, c.extra, out, error)) << c.what;
        ASSERT_EQ(out.size(), 1u) << c.what;
        EXPECT_EQ(out[0].argv, c.argv) << c.what;
        EXPECT_EQ(out[0].folder, c.folder) << c.what;
    }
}

// The expected name comes from the job model's own function, so the two ways of naming the output
// cannot drift apart unnoticed. The second half covers an output that would land on its own
// source, and an empty file list.
TEST(PreprocessorCommand, OutputNameIsTheJobModelsAndNeverTheSource)
{
    // The awkward names: a dot only in the folder, no extension at all, a name that starts with
    // its only dot, and one with two dots and a blank in its folder.
    for (const char* name : {"/src/a.c", "/src/rel.2/prog", "/src/Makefile", ".c", "/x/.hidden", "/a b/c.d.c"}) {
        CompilerDefinition def;
        // With only $o in the template, the vector is the empty executable followed by the output
        // name, hence at(1) below.
        def.CommandLine = "$o";
        std::vector<PreprocessorCommand> out;
        wxString error;
        ASSERT_TRUE(ExpandPreprocessorCommand(def, {}, {}, {name}, "", out, error)) << name;
        const std::wstring wide = wxString(name).ToStdWstring();
        const auto expected = ProjectData::replaceExtension(_eSeq<wchar_t>(int(wide.size()), wide.data()),
                                                            _eSeq<wchar_t>(2, L".i"));
        std::wstring want;
        for (int i = 0; i < expected.size(); ++i)
            want.push_back(expected.at(i));
        EXPECT_EQ(out[0].argv.at(1), wxString(want)) << name;
    }

    CompilerDefinition def;
    def.DisplayName = "gcc";
    // With this extension /s/b.i maps to /s/b.c, but /s/a.c maps to itself. One such file refuses
    // the whole list, so no command comes back for /s/b.i either.
    def.PreprocessedExt = ".c";
    std::vector<PreprocessorCommand> out;
    wxString error;
    EXPECT_FALSE(ExpandPreprocessorCommand(def, {}, {}, {"/s/b.i", "/s/a.c"}, "", out, error));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(error,
              "The preprocessed file for /s/a.c would overwrite it; change the output file extension of compiler 'gcc'.");

    EXPECT_TRUE(ExpandPreprocessorCommand(CompilerDefinition(), {}, {}, {}, "", out, error));
    EXPECT_TRUE(out.empty());
}

TEST(PreprocessorCommand, SourcesThatWouldShareAPreprocessedFileAreRefused)
{
    struct Case {
        const char* ext;
        Args files;
        const char* error;  // empty when every file has its own output
    };
    // Names clash only when folder and base name both match, so x.c in two folders is fine. Quotes
    // are removed before comparing and in the message. With m.c, m.h and m.cpp, each later file is
    // reported against the first, one line apiece. The extension "i" has no dot and replaces ".c"
    // whole, so /s/a.c maps to /s/ai, which is itself a source in the list.
    const Case cases[] = {
        {".i", {"/s/main.c", "/s/util.h"}, ""},
        {".i", {"/s/a/x.c", "/s/b/x.c"}, ""},
        {".i", {"/s/main.c", "/s/main.h"}, "/s/main.c and /s/main.h would both be preprocessed into /s/main.i."},
        {".i", {"/s/a/x.c", "/s/a/x.cpp"}, "/s/a/x.c and /s/a/x.cpp would both be preprocessed into /s/a/x.i."},
        {".i", {"\"/my s/m.c\"", "/my s/m.h"}, "/my s/m.c and /my s/m.h would both be preprocessed into /my s/m.i."},
        {".i", {"/s/m.c", "/s/o.c", "/s/m.h", "/s/m.cpp"},
         "/s/m.c and /s/m.h would both be preprocessed into /s/m.i.\n"
         "/s/m.c and /s/m.cpp would both be preprocessed into /s/m.i."},
        {"i", {"/s/a.c", "/s/ai"},
         "The preprocessed file for /s/a.c would overwrite /s/ai; change the output file extension of compiler 'cc'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.back());
        CompilerDefinition def;
        def.DisplayName = "cc";
        def.PreprocessedExt = c.ext;
        // Preset so that a successful check is seen to clear the old text.
        wxString error = "stale";
        EXPECT_EQ(CheckPreprocessedFileNames(def, c.files, error), *c.error == 0);
        EXPECT_EQ(error, c.error);
        std::vector<PreprocessorCommand> out;
        EXPECT_EQ(ExpandPreprocessorCommand(def, {}, {}, c.files, "", out, error), *c.error == 0);
        EXPECT_EQ(error, c.error);
        // All or nothing: four files with two clashes give no commands, not the two that would be
        // possible.
        EXPECT_EQ(out.size(), *c.error == 0 ? c.files.size() : 0u);
    }
}

// An argument is quoted when it is empty or holds a blank, a tab, a quote or a backslash. Inside
// the quotes, a quote and a backslash each get a backslash in front, and a tab stays as it is.
TEST(PreprocessorCommand, DisplayTextQuotesOnlyWhatNeedsIt)
{
    EXPECT_EQ(PreprocessorDisplayText({"", "-p", "-d__JQX__", "/src/a.i", "/src/a.c"}),
              "\"\" -p -d__JQX__ /src/a.i /src/a.c");
    EXPECT_EQ(PreprocessorDisplayText({"cpp", "/my src/a.c", "-DX=\"q\"", "a\\b", "t\tx"}),
              "cpp \"/my src/a.c\" \"-DX=\\\"q\\\"\" \"a\\\\b\" \"t\tx\"");
}

TEST(PreprocessorCommand, RealPreprocessorRunsFromTheVectorInItsFolder)
{
    if (access("/usr/bin/cpp", X_OK) != 0)
        GTEST_SKIP() << "no /usr/bin/cpp";
    wxString root = wxFileName::CreateTempFileName("qzcpp");
    // CreateTempFileName leaves an empty file under that name, which must go before a folder can
    // take it.
    wxRemoveFile(root);
    ASSERT_TRUE(wxMkdir(root, 0700));
    ASSERT_TRUE(wxMkdir(root + "/my inc", 0700));
    ASSERT_TRUE(wxMkdir(root + "/src dir", 0700));
    std::ofstream((root + "/my inc/hdr.h").utf8_string()) << "int from_header_text;\n";
    // GREETING stands once in a string literal and once as an identifier. Only the identifier is a
    // macro use, so a working define turns the last line into "int hi;".
    std::ofstream((root + "/src dir/main.c").utf8_string()) << "#include \"hdr.h\"\nconst char* s = \"GREETING\";\nint GREETING;\n";

    CompilerDefinition def;
    def.ExecutableFile = "/usr/bin/cpp";
    def.CommandLine = "$i $d $f -o $o";
    def.IncludeIntro = "-I";
    def.IncludeSep = " -I";
    def.DefineIntro = "-D";
    def.DefineSep = " -D";
    std::vector<PreprocessorCommand> out;
    wxString error;
    ASSERT_TRUE(ExpandPreprocessorCommand(def, {root + "/my inc"}, {"GREETING=hi"}, {root + "/src dir/main.c"}, "",
                                          out, error));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].folder, root + "/src dir");

    // Owns the bytes that argv points into. It is filled completely before the pointers are taken,
    // since growing the vector moves the strings and would leave earlier pointers dangling.
    std::vector<std::string> storage;
    for (const wxString& a : out[0].argv)
        storage.push_back(a.utf8_string());
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back(s.data());
    // execv finds the end of the vector by this null pointer.
    argv.push_back(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child leaves through _exit on failure, so it neither continues the test run nor
        // flushes the parent's buffered output a second time. Status 127 then fails the check for
        // 0 in the parent.
        if (chdir(out[0].folder.utf8_str()) != 0)
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status has a meaning only if the child ended normally and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in((root + "/src dir/main.i").utf8_string());
    std::stringstream text;
    text << in.rdbuf();
    // This name occurs only in the header, so finding it shows that the include folder with a
    // blank reached cpp as one argument.
    EXPECT_NE(text.str().find("from_header_text"), std::string::npos);
    EXPECT_NE(text.str().find("int hi;"), std::string::npos);
    wxFileName::Rmdir(root, wxPATH_RMDIR_RECURSIVE);
}

}  // namespace
