// The shared text helpers, the overwrite question, the start folder of
// choosers, the path helpers and the find-history validator.
#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/combobox.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/radiobut.h>

#include "GuiHarness.hpp"
#include "gui_base/FindReplaceTextValidator.hpp"
#include "gui_base/GuiUtils.hpp"
#include "os/OsLib.hpp"

namespace {

// QuoteIfContainsSpace leaves text that already starts with a quote as it is, even with a space in
// it and no closing quote, so quoting twice does no harm.
TEST(TextHelpers, QuoteJoinUnquoteSplit)
{
    EXPECT_EQ(QuoteIfContainsSpace("a b"), "\"a b\"");
    EXPECT_EQ(QuoteIfContainsSpace("\"a b"), "\"a b");
    EXPECT_EQ(QuoteIfContainsSpace("ab"), "ab");
    // Empty strings are dropped before joining, so they leave no leading or doubled separator. The
    // last argument decides whether a piece with a space is quoted: the four strings here give two
    // pieces either way.
    EXPECT_EQ(JoinStrings({"", "x", "", "two words"}, ";", true), "x;\"two words\"");
    EXPECT_EQ(JoinStrings({"", "x", "", "two words"}, ";", false), "x;two words");
    EXPECT_EQ(JoinStrings({"", ""}, ";", true), "");
    EXPECT_EQ(JoinStrings({}, ";", true), "");
    struct {
        const char* in;
        const char* out;
    } unquote[] = {{"\"\"", ""}, {"\"", ""}, {"\"ab", "\"ab"}, {"\"ab\"", "ab"}, {"ab", "ab"}};
    // Quotes come off only as a pair, so an opening quote without a closing one stays. The lone
    // quote is the exception and becomes empty text.
    for (const auto& c : unquote)
        EXPECT_EQ(Unquote(c.in), c.out) << c.in;
    struct {
        const char* text;
        std::vector<wxString> pieces;
    } split[] = {{";a;;b;", {"a", "b"}}, {"", {}}, {"abc", {"abc"}}, {";;", {}}, {"a;b", {"a", "b"}}};
    // SplitString appends to the list it is given and returns the number of pieces added, not the
    // list's size: ";a;;b;" returns 2 while the list then holds 3 entries. Empty pieces are
    // skipped, so ";;" adds nothing.
    for (const auto& c : split) {
        std::vector<wxString> list{"kept"};
        EXPECT_EQ(SplitString(list, c.text, ';'), int(c.pieces.size())) << c.text;
        std::vector<wxString> expected{"kept"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(list, expected) << c.text;
    }
}

TEST(Paths, DirPathNoSlashFallsBackToTheLastProjectFolder)
{
    // The fallback is a global, so it is set here and cleared at the end to keep it from reaching
    // later tests. Only the empty path uses it; "/" stays the root although its one slash is also
    // a trailing one.
    g_lastProjectDirectory = "/home/u/projects";
    EXPECT_EQ(GetDirPathNoSlash("/"), "/");
    EXPECT_EQ(GetDirPathNoSlash(""), "/home/u/projects");
    EXPECT_EQ(GetDirPathNoSlash("/a/b/"), "/a/b");
    EXPECT_EQ(GetDirPathNoSlash("/a/b"), "/a/b");
    g_lastProjectDirectory.clear();
}

// Gives each test its own new folder holding one writable file, x.qz, so that tests can change
// modes and add links without affecting one another.
class Overwrite : public testing::Test {
protected:
    void SetUp() override
    {
        // CreateTempFileName also creates the file, which must go before a folder can take the
        // same unique name.
        m_dir = wxFileName::CreateTempFileName("qzover");
        wxRemoveFile(m_dir);
        wxMkdir(m_dir, 0700);
        m_file = m_dir + "/x.qz";
        // The temporary stream closes at the end of the statement, so the content is on disk
        // before the test body runs.
        std::ofstream(m_file.utf8_string()) << "x";
    }
    void TearDown() override
    {
        // A test may have left the file read-only, so its write permission is put back before the
        // folder is removed.
        chmod(m_file.utf8_string().c_str(), 0600);
        wxFileName::Rmdir(m_dir, wxPATH_RMDIR_RECURSIVE);
    }
    wxString m_dir, m_file;
    qzrt::Environment m_environment{L"/usr/bin/qzgui"};
};

TEST_F(Overwrite, MissingFileOrFolderNeedsNoQuestion)
{
    // A path with no file, and a path that is a folder, are both accepted without a dialog; the
    // empty dialog record proves that nothing was asked.
    EXPECT_TRUE(ConfirmFileOverwrite(m_dir + "/missing.qz", m_environment, nullptr));
    EXPECT_TRUE(ConfirmFileOverwrite(m_dir, m_environment, nullptr));
    EXPECT_TRUE(qztest::SeenDialogs().empty());
}

TEST_F(Overwrite, WritableFileOnlyOnYes)
{
    struct {
        int answer;
        bool result;
    } cases[] = {{wxID_YES, true}, {wxID_NO, false}, {wxID_CANCEL, false}};
    for (const auto& c : cases) {
        // The answer has to be queued before the call, because the dialog is opened and answered
        // inside ConfirmFileOverwrite.
        qztest::ExpectDialog("already exists and will be overwritten", c.answer);
        EXPECT_EQ(ConfirmFileOverwrite(m_file, m_environment, nullptr), c.result) << c.answer;
    }
    // An assertion rather than an expectation, since the lines below index the first record.
    ASSERT_EQ(qztest::SeenDialogs().size(), 3u);
    EXPECT_EQ(qztest::SeenDialogs()[0].title, "Tolvan Tessivar");
    EXPECT_EQ(qztest::SeenDialogs()[0].message,
              "A file by the name '" + m_file
                  + "' already exists and will be overwritten\nif you continue. Do you wish to continue?");
}

TEST_F(Overwrite, ReadOnlyFileIsRefused)
{
    // Without write permission the function shows a notice instead of a question: it is dismissed
    // with OK, and the result is still false.
    chmod(m_file.utf8_string().c_str(), 0400);
    qztest::ExpectDialog("read-only file", wxID_OK);
    EXPECT_FALSE(ConfirmFileOverwrite(m_file, m_environment, nullptr));
}

// The questions show a name as the program's messages do: a control
// character in it as its escape, so that the question's text stays whole.
TEST_F(Overwrite, QuestionsShowTheNameWithEscapes)
{
    const wxString odd = m_dir + "/a\tb\nc.qz";
    std::ofstream(odd.utf8_string()) << "x";
    qztest::ExpectDialog("already exists and will be overwritten", wxID_NO);
    EXPECT_FALSE(ConfirmFileOverwrite(odd, m_environment, nullptr));
    // The same file, now read-only, takes the other path through the function, so both messages
    // are checked with one name.
    chmod(odd.utf8_string().c_str(), 0400);
    qztest::ExpectDialog("read-only file", wxID_OK);
    EXPECT_FALSE(ConfirmFileOverwrite(odd, m_environment, nullptr));
    ASSERT_EQ(qztest::SeenDialogs().size(), 2u);
    for (const qztest::SeenDialog& dialog : qztest::SeenDialogs()) {
        EXPECT_TRUE(dialog.message.Contains("'" + m_dir + "/a\\tb\\nc.qz'")) << dialog.message;
        // The raw name, with its real tab and line break, must not appear anywhere in the message.
        EXPECT_FALSE(dialog.message.Contains(odd)) << dialog.message;
    }
}

TEST(Paths, SeparatorsAreAddedAndRemovedOnceAndTheRootStays)
{
    struct {
        const char* in;
        const char* appended;
        const char* removed;
    } cases[] = {
        {"", "/", ""},     {"/", "/", "/"},       {"a", "a/", "a"},
        {"a/", "a/", "a"}, {"a//", "a//", "a/"},  {"/x/y", "/x/y/", "/x/y"},
    };
    // At most one separator is added or removed: "a//" is left alone by the append and loses one
    // slash to become "a/". Removing from "/" keeps it, as the root has no shorter form.
    for (const auto& c : cases) {
        EXPECT_EQ(AppendPathSeparator(c.in), c.appended) << c.in;
        EXPECT_EQ(RemoveTrailingPathSeparator(c.in), c.removed) << c.in;
    }
}

TEST_F(Overwrite, PathKindOfMissingFileFolderAndDanglingLink)
{
    // The link's target is never created. GetPathKind reports what a link leads to, so this one
    // counts as missing (0), beside 1 for a file and 2 for a folder.
    ASSERT_EQ(symlink((m_dir + "/gone").utf8_string().c_str(), (m_dir + "/link").utf8_string().c_str()), 0);
    EXPECT_EQ(GetPathKind(&m_environment, m_dir + "/missing"), 0);
    EXPECT_EQ(GetPathKind(&m_environment, m_file), 1);
    EXPECT_EQ(GetPathKind(&m_environment, m_dir), 2);
    EXPECT_EQ(GetPathKind(&m_environment, m_dir + "/"), 2);
    EXPECT_EQ(GetPathKind(&m_environment, m_dir + "/link"), 0);
    // With no environment the answer is 0, even for a folder that exists.
    EXPECT_EQ(GetPathKind(nullptr, m_dir), 0);
}

TEST_F(Overwrite, DialogPathsResolveAgainstTheirBase)
{
    // No project: relative text is read from the working folder, except for
    // existing folders, which are read from the root.
    const wxString cwd = wxGetCwd();
    // Output folders come back with a trailing slash and with their dot parts resolved:
    // "gen/../out/./" becomes "/out/" below the working folder, and empty text the working folder
    // itself.
    struct {
        int kind;
        const char* text;
        wxString full;
    } cases[] = {
        {PATH_EXISTING_FILE, "src/a.qz", cwd + "/src/a.qz"},
        {PATH_OUTPUT_DIRECTORY, "", cwd + "/"},
        {PATH_OUTPUT_DIRECTORY, "gen/../out/./", cwd + "/out/"},
        {PATH_OUTPUT_FILE, "/abs/x.txt", "/abs/x.txt"},
        {PATH_EXISTING_DIRECTORY, "tmp", "/tmp"},
        {PATH_EXISTING_DIRECTORY, "/", "/"},
    };
    for (const auto& c : cases) {
        wxString full;
        EXPECT_TRUE(ResolveDialogPath(c.kind, c.text, nullptr, m_environment, full)) << c.text;
        EXPECT_EQ(full, c.full) << c.text;
    }
    // A path of 5000 characters is refused, and on failure the result parameter keeps its earlier
    // value.
    wxString full = "unchanged";
    EXPECT_FALSE(ResolveDialogPath(PATH_EXISTING_FILE, wxString('a', 5000), nullptr, m_environment, full));
    EXPECT_EQ(full, "unchanged");
}

TEST(FindReplaceHistory, TransfersKeepEntryZeroAsTheEditText)
{
    // The frame is not deleted here; the harness destroys the top-level windows left over when the
    // test ends.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "find");
    auto* box = new wxComboBox(frame, wxID_ANY);
    wxArrayString history;
    box->SetValidator(FindReplaceTextValidator(&history));
    // An empty history gains one empty entry.
    ASSERT_TRUE(frame->TransferDataToWindow());
    ASSERT_EQ(history.GetCount(), 1u);
    EXPECT_EQ(history[0], "");
    EXPECT_EQ(box->GetCount(), 0u);
    // One entry fills the edit text only; the cloned validator writes the
    // caller's history.
    history[0] = "needle";
    ASSERT_TRUE(frame->TransferDataToWindow());
    EXPECT_EQ(box->GetValue(), "needle");
    EXPECT_EQ(box->GetCount(), 0u);
    box->SetValue("typed");
    // Validation comes before the transfer back, the order in which wxWidgets dialogs handle OK.
    ASSERT_TRUE(frame->Validate());
    ASSERT_TRUE(frame->TransferDataFromWindow());
    EXPECT_EQ(history[0], "typed");
    // Later entries are the list; two transfers in a row give the same box.
    history.Add("older");
    history.Add("oldest");
    // The second run shows that the list is rebuilt and not appended to; otherwise the box would
    // hold 4 entries after it.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(frame->TransferDataToWindow());
        EXPECT_EQ(box->GetValue(), "typed");
        ASSERT_EQ(box->GetCount(), 2u);
        EXPECT_EQ(box->GetString(0), "older");
        EXPECT_EQ(box->GetString(1), "oldest");
    }
    // Empty history, back-transfer: the edit text becomes the one entry.
    wxArrayString fresh;
    // The new validator replaces the first one, so from here on the box writes to `fresh` and no
    // longer to `history`.
    box->SetValidator(FindReplaceTextValidator(&fresh));
    box->SetValue("x");
    ASSERT_TRUE(frame->TransferDataFromWindow());
    ASSERT_EQ(fresh.GetCount(), 1u);
    EXPECT_EQ(fresh[0], "x");
}

TEST(RadioButtons, OnlyGroupStartsAreTouchedAndGtkKeepsThemChecked)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "radio");
    // wxRB_GROUP starts a group, and the next button, having no such style, joins it. Selecting
    // the second therefore leaves the first one off.
    auto* first = new wxRadioButton(frame, wxID_ANY, "a", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    auto* second = new wxRadioButton(frame, wxID_ANY, "b");
    second->SetValue(true);
    // Clearing the group start changes nothing, as it is off already, so the second button keeps
    // its mark. A null window is accepted and ignored.
    ClearRadioButtons(frame);
    ClearRadioButtons(nullptr);
    EXPECT_TRUE(second->GetValue());
    EXPECT_FALSE(first->GetValue());
}

}  // namespace
