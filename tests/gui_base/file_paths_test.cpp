// File names made absolute, compared and cut against a folder as the names
// they are: no environment variable or "~" in a name is ever expanded.
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "GuiHarness.hpp"
#include "gui_base/FilePaths.hpp"

namespace {

using qzgui::AbsoluteFolder;
using qzgui::AbsolutePath;
using qzgui::FindSameFile;
using qzgui::RelativeToFolder;

// TERM is set to "xterm" for each test, so a name such as "$TERM.qz" that was wrongly expanded
// would turn into "xterm.qz" and show up as a wrong result.
class FilePaths : public testing::Test {
protected:
    void SetUp() override
    {
        m_hadTerm = wxGetEnv("TERM", &m_term);
        wxSetEnv("TERM", "xterm");
        m_dir = wxFileName::CreateTempFileName("qzpaths");
        wxRemoveFile(m_dir);
        ASSERT_TRUE(wxMkdir(m_dir, 0700));
    }
    void TearDown() override
    {
        wxFileName::Rmdir(m_dir, wxPATH_RMDIR_RECURSIVE);
        // An unset variable and an empty one differ, so the flag from SetUp decides whether TERM
        // is restored or removed.
        if (m_hadTerm)
            wxSetEnv("TERM", m_term);
        else
            wxUnsetEnv("TERM");
        // Nothing was taken for a variable to expand.
        for (const qztest::LogEntry& entry : qztest::Logged())
            EXPECT_GT(entry.level, static_cast<unsigned long>(wxLOG_Warning)) << entry.text.utf8_string();
    }
    // Creates the file under exactly this name, with the name as its content, and returns the full
    // path.
    wxString write(const wxString& name)
    {
        const wxString path = m_dir + "/" + name;
        std::ofstream(path.utf8_string()) << name.utf8_string();
        return path;
    }

    wxString m_dir, m_term;
    bool m_hadTerm = false;
};

TEST_F(FilePaths, NamesAreMadeAbsoluteAsTheyAre)
{
    const wxString cwd = wxGetCwd();
    // "." and ".." are resolved by text alone, and ".." stops at the root: "/../a.qz" gives
    // "/a.qz". An absolute name ignores the base. An empty base means the working directory, and a
    // relative base such as "rel" or "~x" is itself taken from there.
    struct {
        wxString name, base, absolute;
    } cases[] = {
        {"$TERM.qz", "/p", "/p/$TERM.qz"},
        {"$(touch X).qz", "/p", "/p/$(touch X).qz"},
        {"${HOME}/a.qz", "/p", "/p/${HOME}/a.qz"},
        {"%TERM%.qz", "/p", "/p/%TERM%.qz"},
        {"a\\$TERM.qz", "/p", "/p/a\\$TERM.qz"},
        {"~x.qz", "/p", "/p/~x.qz"},
        {"~x/in.qz", "/p", "/p/~x/in.qz"},
        {"~/in.qz", "/p", "/p/~/in.qz"},
        {"a/./b/../c.qz", "/p", "/p/a/c.qz"},
        {"../up.qz", "/p/src", "/p/up.qz"},
        {"x.qz", "/p/src/../lib/", "/p/lib/x.qz"},
        {"/q//r/../s.qz", "/p", "/q/s.qz"},
        {"/../a.qz", "/p", "/a.qz"},
        {"/$TERM/~x.qz", "/p", "/$TERM/~x.qz"},
        {"a.qz", "", cwd + "/a.qz"},
        {"a.qz", "rel", cwd + "/rel/a.qz"},
        {"a.qz", "~x", cwd + "/~x/a.qz"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AbsolutePath(c.name, c.base), c.absolute) << c.name << " in " << c.base;
        EXPECT_EQ(qzgui::IsAbsoluteName(c.name), c.name.StartsWith("/")) << c.name;
    }
}

TEST_F(FilePaths, ConfiguredFoldersReadALeadingTildeAsTheShellDoes)
{
    const wxString home = wxGetUserHome();
    ASSERT_FALSE(home.empty());
    const wxString root = wxGetUserHome("root");
    // Only a tilde at the very start counts, and only for a known user: "~nosuchuserqz/inc" stays
    // an ordinary name below "/p", as does "inc/~/x". Variables are left as they are even here.
    struct {
        wxString folder, absolute;
    } cases[] = {
        {"~", home},
        {"~/inc", home + "/inc"},
        {"~/inc/../lib", home + "/lib"},
        {"~nosuchuserqz/inc", "/p/~nosuchuserqz/inc"},
        {"inc/~/x", "/p/inc/~/x"},
        {"$HOME/inc", "/p/$HOME/inc"},
        {"../inc", "/inc"},
        {"/usr/include/", "/usr/include"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AbsoluteFolder(c.folder, "/p"), c.absolute) << c.folder;
    // The lookup of root's home folder may come back empty, and there is nothing to compare with
    // then.
    if (!root.empty()) {
        EXPECT_EQ(AbsoluteFolder("~root/inc", "/p"), root + "/inc");
    }
}

TEST_F(FilePaths, AFileIsFoundByItsNameOrThroughALink)
{
    const wxString dollar = write("$TERM.qz");
    const wxString term = write("xterm.qz");
    const wxString tilde = write("~x.qz");
    ASSERT_EQ(symlink("xterm.qz", (m_dir + "/link.qz").utf8_string().c_str()), 0);
    // A link to its own directory, so "here/$TERM.qz" reaches the same file by a path whose text
    // differs.
    ASSERT_EQ(symlink(".", (m_dir + "/here").utf8_string().c_str()), 0);
    // The result is an index into this list, or -1. The empty entry at 0 must match nothing, not
    // even a missing file.
    const std::vector<wxString> paths = {wxString(), dollar, term, tilde};
    struct {
        wxString name;
        int found;
    } cases[] = {
        {dollar, 1},
        {term, 2},
        {tilde, 3},
        {m_dir + "/./$TERM.qz", 1},
        {m_dir + "/sub/../~x.qz", 3},
        {m_dir + "/link.qz", 2},
        {m_dir + "/here/$TERM.qz", 1},
        {m_dir + "/missing.qz", -1},
        {m_dir + "/$(touch X).qz", -1},
        {m_dir, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindSameFile(c.name, paths), c.found) << c.name;
    // The file's own name wins over another name of it that comes first.
    EXPECT_EQ(FindSameFile(m_dir + "/link.qz", {dollar, term, m_dir + "/link.qz"}), 2);
    EXPECT_EQ(FindSameFile(term, {}), -1);
}

TEST_F(FilePaths, PathsAreCutAgainstAFolderByTheirNames)
{
    // Both sides are normalized before they are compared, so "/p/../a.qz" lies outside "/p". Whole
    // folder names must match: "/px" is not inside "/p", and "/p" is not inside itself. A path
    // that ends in a slash gives folders and an empty file name.
    struct {
        wxString path, folder;
        bool inside;
        std::vector<wxString> dirs;
        wxString name;
    } cases[] = {
        {"/p/a/b.qz", "/p", true, {"a"}, "b.qz"},
        {"/p/a/b.qz", "/p/", true, {"a"}, "b.qz"},
        {"/p/$TERM/$(x).qz", "/p", true, {"$TERM"}, "$(x).qz"},
        {"/p/~/~x.qz", "/p", true, {"~"}, "~x.qz"},
        {"/p/x/../y.qz", "/p/./", true, {}, "y.qz"},
        {"/p/a/", "/p", true, {"a"}, ""},
        {"/p/a.qz", "/", true, {"p"}, "a.qz"},
        {"/p/$TERM.qz", "/p/$TERM", false, {}, ""},
        {"/p/xterm/a.qz", "/p/$TERM", false, {}, ""},
        {"/px/a.qz", "/p", false, {}, ""},
        {"/p", "/p", false, {}, ""},
        {"/p/../a.qz", "/p", false, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.path + " in " + c.folder).utf8_string());
        wxFileName relative;
        const bool inside = RelativeToFolder(c.path, c.folder, relative);
        EXPECT_EQ(inside, c.inside);
        // The relative name is compared only when the path is inside and was expected to be; a
        // mismatch has already been reported above.
        if (!inside || !c.inside)
            continue;
        EXPECT_EQ(std::vector<wxString>(relative.GetDirs().begin(), relative.GetDirs().end()), c.dirs);
        EXPECT_EQ(relative.GetFullName(), c.name);
    }
}

}  // namespace
