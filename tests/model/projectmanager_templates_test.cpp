// New source files: the exact header and body texts of both project kinds,
// the class name taken from the file name, and the file written through the
// project manager.
#include <gtest/gtest.h>

#include <string>

#include "projectmanager_fixture.hpp"

using namespace qztest;
using qztest::widen;

namespace {

// 14:05:09 on Thursday, 17 December 2026.
const Time kWhen(9, 5, 14, 4, 17, 12, 2026);

// Builds the header through the tested function with the fixed time, so that the expected texts
// can be written out in full; jqx picks the project kind and entry asks for the note line.
std::wstring header(const std::wstring& path, const std::wstring& author, bool jqx, bool entry) {
    return wide(ProjectData::newFileHeaderComment(R(path), R(author), jqx, entry, kWhen));
}

// The expected date comes from StringUtils, so these tests pin the layout around the time and not
// the format of the date.
std::wstring when() { return wide(StringUtils::formatDateTime(kWhen)); }

TEST(NewFileTemplates, CHeaderBox) {
    const std::wstring rule = L"/*-------------------------------------------------------*/\n";
    ASSERT_EQ(rule.size(), 60u);
    // Pads the text to 57 characters and adds the closing mark and the newline, 60 in all like the
    // rule. resize would also cut longer text, so the long author below is spelled out without it.
    const auto pad = [](std::wstring s) {
        s.resize(57, L' ');
        return s + L"*/\n";
    };
    EXPECT_EQ(header(L"C:\\src\\a.c", L"Ann", true, false),
              rule + pad(L"/* File:    C:/src/a.c") + pad(L"/* Author:  Ann") + pad(L"/* Created: " + when()) + rule +
                  L"\n");
    EXPECT_EQ(header(L"/p/m.c", L"Ann", true, true),
              rule + pad(L"/* File:    /p/m.c") + pad(L"/* Author:  Ann") + pad(L"/* Created: " + when()) +
                  pad(L"/* Note:    This is the program entry point.") + rule + L"\n");
    // Every closing "*/" stands in column 58, unless the text is longer.
    const std::wstring longAuthor(60, L'w');
    const std::wstring text = header(L"/p/m.c", longAuthor, true, false);
    EXPECT_NE(text.find(L"/* Author:  " + longAuthor + L"*/\n"), std::wstring::npos);
    // The rule takes 60 characters, so the file line starts at offset 60 and its closing mark at
    // 60 + 57 = 117, even though the author line after it overflows.
    EXPECT_EQ(text.find(L"/* File:    /p/m.c"), 60u);
    EXPECT_EQ(text.substr(60 + 57, 3), L"*/\n");
}

TEST(NewFileTemplates, ZorvaneHeader) {
    // This kind uses line comments: two slashes and 55 stars make 57 characters, and the lines
    // between the rules are neither padded nor closed.
    const std::wstring rule = L"//" + std::wstring(55, L'*') + L"\n";
    EXPECT_EQ(header(L"/p/a.qz", L"Bo", false, false), rule + L"//* File:    /p/a.qz\n//* Author:  Bo\n//* Created: " +
                                                           when() + L"\n" + rule + L"\n");
    EXPECT_EQ(header(L"/p/a.qz", L"Bo", false, true),
              rule + L"//* File:    /p/a.qz\n//* Author:  Bo\n//* Created: " + when() +
                  L"\n//* Note:    This is the 'Zorvane' program entry point.\n" + rule + L"\n");
}

TEST(NewFileTemplates, Bodies) {
    EXPECT_EQ(wide(ProjectData::newFileSkeleton(S(L"/p/x.c"), true)),
              L"#include \"jqx.h\"\n\n/* Add your code here... */\n\n/* End */\n");
    // Shape comes from the path and the rest of the body is fixed text. The C body above takes
    // nothing from its path.
    EXPECT_EQ(wide(ProjectData::newFileSkeleton(S(L"/p/Shape.qz"), false)),
              L"class Shape ^=\nabstract\n\t// Add variable, invariant and private method declarations here...\n"
              L"interface\n\t// Add public access function, selector and method declarations here...\n\t// ...\n"
              L"\tbuild{}\n\t\tpost ?;\nend;\n\n// End\n");
    EXPECT_EQ(wide(ProjectData::mainFileTemplate(true)),
              L"#include \"jqx.h\"\n#include \"jqx_string.h\"\n\nint main(int argc, char * array argv[])\n"
              L"pre(argc >= 0)\npre(argv.lim == argc + 1)\npre(forall x in argv :- isNullTerminated(x))\n"
              L"pre(strlen(argv[argc]) == 0)\n{\n\t/* Add your code here... */\n\treturn 0;\n}\n\n/* End */\n");
    EXPECT_EQ(wide(ProjectData::mainFileTemplate(false)),
              L"import \"?.qz\";\t\t// File containing main application class\n\n"
              L"schema main(context!: limited Environment, args: seq of string, ret!: out int)\n"
              L"\tpre #args > 0\n\tpost\n"
              L"\t\t(\t// Construct an instance of your application class and start your application here...\n"
              L"\t\t\t// ...\n\t\t\t?\n\t\t),\n"
              L"\t\t// Set the exit code (this value is returned to the OS as the error-level from the Zorvane "
              L"application)...\n\t\tret! = 0;\n\n// End\n");
}

TEST(NewFileTemplates, ClassNames) {
    // The name stops at the first dot, so my-class.final.qz gives my_class. Characters that cannot
    // stand in a name become underscores, a leading digit gets one in front, and an empty name
    // becomes a single underscore.
    const struct {
        const wchar_t* path;
        const wchar_t* className;
    } cases[] = {
        {L"/p/my-class.final.qz", L"my_class"},
        {L"/p/2d.qz", L"_2d"},
        {L"/p/.qz", L"_"},
        {L"noslash", L"noslash"},
        {L"/p/a\\b.qz", L"a_b"},       // a backslash is no separator here
        {L"/p/caf\u00e9\u4e2d.qz", L"caf__"},  // beyond ASCII in C.UTF-8: no letters
        {L"/p/x y9.qz", L"x_y9"},
    };
    for (const auto& c : cases) {
        const std::wstring body = wide(ProjectData::newFileSkeleton(S(c.path), false));
        // If " ^=" were missing, find would return npos and the whole body would be compared,
        // which fails.
        EXPECT_EQ(body.substr(0, body.find(L" ^=")), std::wstring(L"class ") + c.className) << c.path;
    }
}

// Fills up with spaces to the given width; text as long as the width or longer comes back whole.
TEST(NewFileTemplates, PadCommentLine) {
    EXPECT_EQ(wide(ProjectData::padCommentLine(S(L"ab"), 4)), L"ab  ");
    EXPECT_EQ(wide(ProjectData::padCommentLine(S(L"abcd"), 4)), L"abcd");
    EXPECT_EQ(wide(ProjectData::padCommentLine(S(L"abcde"), 4)), L"abcde");
}

class CreateSourceFile : public ManagerTest {};

TEST_F(CreateSourceFile, WritesTheFileAndAddsIt) {
    // Covers both kinds with a plain skeleton, an entry skeleton, and an entry header without a
    // body.
    const struct {
        bool jqx;
        bool skeleton;
        bool entry;
        const char* name;
    } cases[] = {
        {false, true, false, "Shape.qz"}, {false, true, true, "main.qz"}, {false, false, true, "bare.qz"},
        {true, true, false, "x.c"},       {true, true, true, "main.c"},  {true, false, false, "bare.c"},
    };
    for (const auto& c : cases) {
        ProjectManager pm;
        create(pm, c.jqx ? "c.qzp" : "z.qzp", c.jqx);
        const auto file = R(path(c.name));
        bool ok = false;
        pm.createSourceFile(file, S(L"Ann"), c.skeleton, c.entry, env, ok);
        ASSERT_TRUE(ok) << c.name;
        EXPECT_FALSE(pm.isNewProjectFile(file));
        EXPECT_TRUE(pm.isProjectChanged());
        const std::string text = qztest::readText(path(c.name));
        // This header is built after the file was written, so its time may be later than the one
        // in the file.
        const std::wstring head = wide(ProjectData::newFileHeaderComment(file, S(L"Ann"), c.jqx, c.entry, env));
        // The header up to its time, then the body.
        const std::string marker = c.jqx ? "/* Created: " : "//* Created: ";
        const std::string expectedStart(head.begin(), head.begin() + static_cast<long>(head.find(widen(marker))));
        EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart) << c.name;
        std::wstring body;
        // Without a skeleton the body stays empty, so the tail check passes trivially and the rule
        // check below then proves that the file ends with its header.
        if (c.skeleton)
            body = wide(c.entry ? ProjectData::mainFileTemplate(c.jqx) : ProjectData::newFileSkeleton(file, c.jqx));
        const std::string tail(body.begin(), body.end());
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << c.name;
        const std::string rule = c.jqx ? "-*/\n\n" : "****\n\n";
        // The closing rule and a blank line must stand directly before the body.
        EXPECT_EQ(text.substr(text.size() - tail.size() - rule.size(), rule.size()), rule) << c.name;
        if (c.entry && !c.jqx && c.skeleton) {
            EXPECT_NE(text.find("****\n\nimport \"?.qz\";"), std::string::npos);
        }
    }
}

TEST_F(CreateSourceFile, AFileThatCannotBeMadeLeavesTheProjectAlone) {
    ProjectManager pm;
    // Saving first clears the changed flag, so a flag set by the failed call would show.
    create(pm, "p.qzp");
    PmResult::_eEnum r = PmResult::FileWriteError;
    pm.saveProject(env, r);
    ASSERT_EQ(r, PmResult::Success);
    // Starts as true so that the failing call has to write false itself. The folder "missing" does
    // not exist, and the call must not make it.
    bool ok = true;
    const auto file = R(path("missing/a.qz"));
    pm.createSourceFile(file, S(L"Ann"), true, false, env, ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(pm.isNewProjectFile(file));
    EXPECT_FALSE(pm.isProjectChanged());
    EXPECT_EQ(listing(), (std::set<std::string>{"p.qzp"}));
}

}  // namespace
