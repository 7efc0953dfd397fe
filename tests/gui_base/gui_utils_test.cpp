// The shared text helpers, the overwrite question and the start folder of
// choosers.
#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/radiobut.h>

#include "GuiHarness.hpp"
#include "gui_base/GuiUtils.hpp"
#include "os/OsLib.hpp"

namespace {

TEST(TextHelpers, QuoteJoinUnquoteSplit)
{
    EXPECT_EQ(QuoteIfContainsSpace("a b"), "\"a b\"");
    EXPECT_EQ(QuoteIfContainsSpace("\"a b"), "\"a b");
    EXPECT_EQ(QuoteIfContainsSpace("ab"), "ab");
    EXPECT_EQ(JoinStrings({"", "x", "", "two words"}, ";", true), "x;\"two words\"");
    EXPECT_EQ(JoinStrings({"", "x", "", "two words"}, ";", false), "x;two words");
    EXPECT_EQ(JoinStrings({"", ""}, ";", true), "");
    EXPECT_EQ(JoinStrings({}, ";", true), "");
    struct {
        const char* in;
        const char* out;
    } unquote[] = {{"\"\"", ""}, {"\"", ""}, {"\"ab", "\"ab"}, {"\"ab\"", "ab"}, {"ab", "ab"}};
    for (const auto& c : unquote)
        EXPECT_EQ(Unquote(c.in), c.out) << c.in;
    struct {
        const char* text;
        std::vector<wxString> pieces;
    } split[] = {{";a;;b;", {"a", "b"}}, {"", {}}, {"abc", {"abc"}}, {";;", {}}, {"a;b", {"a", "b"}}};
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
    g_lastProjectDirectory = "/home/u/projects";
    EXPECT_EQ(GetDirPathNoSlash("/"), "/home/u/projects");
    EXPECT_EQ(GetDirPathNoSlash(""), "/home/u/projects");
    EXPECT_EQ(GetDirPathNoSlash("/a/b/"), "/a/b");
    EXPECT_EQ(GetDirPathNoSlash("/a/b"), "/a/b");
    g_lastProjectDirectory.clear();
}

class Overwrite : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = wxFileName::CreateTempFileName("qzover");
        wxRemoveFile(m_dir);
        wxMkdir(m_dir, 0700);
        m_file = m_dir + "/x.qz";
        std::ofstream(m_file.utf8_string()) << "x";
    }
    void TearDown() override
    {
        chmod(m_file.utf8_string().c_str(), 0600);
        wxFileName::Rmdir(m_dir, wxPATH_RMDIR_RECURSIVE);
    }
    wxString m_dir, m_file;
    qzrt::Environment m_environment{L"/usr/bin/qzgui"};
};

TEST_F(Overwrite, MissingFileOrFolderNeedsNoQuestion)
{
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
        qztest::ExpectDialog("already exists and will be overwritten", c.answer);
        EXPECT_EQ(ConfirmFileOverwrite(m_file, m_environment, nullptr), c.result) << c.answer;
    }
    ASSERT_EQ(qztest::SeenDialogs().size(), 3u);
    EXPECT_EQ(qztest::SeenDialogs()[0].title, "Tolvan Tessivar");
    EXPECT_EQ(qztest::SeenDialogs()[0].message,
              "A file by the name '" + m_file
                  + "' already exists and will be overwritten\nif you continue. Do you wish to continue?");
}

TEST_F(Overwrite, ReadOnlyFileIsRefused)
{
    chmod(m_file.utf8_string().c_str(), 0400);
    qztest::ExpectDialog("read-only file", wxID_OK);
    EXPECT_FALSE(ConfirmFileOverwrite(m_file, m_environment, nullptr));
}

TEST(RadioButtons, OnlyGroupStartsAreTouchedAndGtkKeepsThemChecked)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "radio");
    auto* first = new wxRadioButton(frame, wxID_ANY, "a", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    auto* second = new wxRadioButton(frame, wxID_ANY, "b");
    second->SetValue(true);
    ClearRadioButtons(frame);
    ClearRadioButtons(nullptr);
    EXPECT_TRUE(second->GetValue());
    EXPECT_FALSE(first->GetValue());
}

}  // namespace
