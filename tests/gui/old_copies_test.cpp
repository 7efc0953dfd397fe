// A copy of old content that a save in place left beside a project or a
// source (a save that was cut off) is named when the file is next opened,
// and each answer of the box does what it says: open shows the copy in the
// editor, keep and closing the box leave it, remove removes it.  Nothing
// else removes it.
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include "GuiHarness.hpp"
#include "editor/Edit.hpp"
#include "gui/EditorNotebook.hpp"
#include "os/SafeReplace.hpp"
#include "project_fixture.hpp"

namespace {

using qztest::ExpectDialog;
using qztest::SeenDialogs;

class OldCopiesTest : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        ::unsetenv("XDG_CACHE_HOME");  // the copies of read-only folders under the test's home
    }
    // Leaves a copy of `content` beside `file`.
    wxString leaveCopy(const wxString& file, const std::string& content, const char* suffix = "0a1b2c3d4e5f")
    {
        const wxString copy = file + "." + suffix + ".old";
        std::ofstream(copy.utf8_string(), std::ios::binary) << content;
        return copy;
    }
    static bool exists(const wxString& path)
    {
        struct stat st;
        return ::stat(path.utf8_str(), &st) == 0;
    }
    static std::string text(const qzgui::Edit* edit)
    {
        return edit ? std::string(edit->GetCharacterPointer(), std::size_t(edit->GetLength())) : std::string("<none>");
    }
    qzgui::Edit* editOf(QzGuiFrame* frame, const wxString& path)
    {
        EditorNotebook& notebook = *frame->m_editorNotebook;
        for (std::size_t i = 0; i < notebook.GetPageCount(); ++i) {
            qzgui::Edit* edit = notebook.GetEdit(int(i));
            if (edit && edit->GetFileName().GetFullPath() == path)
                return edit;
        }
        return nullptr;
    }
};

// The answers to the box that names an old copy, and whether the copy is
// then opened in an editor and kept.
struct CopyAnswer {
    const char* label;
    int answer;
    bool opened, kept;
};
const CopyAnswer kCopyAnswers[] = {
    {"open", wxID_YES, true, true},
    {"keep", wxID_CANCEL, false, true},
    {"remove", wxID_NO, false, false},
};

TEST_F(OldCopiesTest, ACopyBesideAProjectIsNamedWhenItOpens)
{
    const wxString project = makeProject("p.qzp");
    const std::string whole = contents(project);
    QzGuiFrame* frame = projectFrame();
    for (const CopyAnswer& c : kCopyAnswers) {
        SCOPED_TRACE(c.label);
        // The save that was cut off left the project empty and its old
        // content in the copy.
        std::ofstream(project.utf8_string(), std::ios::binary | std::ios::trunc);
        const wxString copy = leaveCopy(project, whole);
        ExpectDialog("A copy of the old content of \"" + project + "\"", c.answer);
        ExpectDialog("is either corrupted", wxID_OK);
        EXPECT_EQ(frame->OpenProjectFile(project), 1);
        qztest::ExpectScriptUsed();
        ASSERT_GE(SeenDialogs().size(), 2u);
        EXPECT_NE(SeenDialogs()[SeenDialogs().size() - 2].message.find(copy), wxString::npos) << "the copy is named";
        EXPECT_EQ(exists(copy), c.kept);
        qzgui::Edit* edit = editOf(frame, copy);
        EXPECT_EQ(edit != nullptr, c.opened);
        if (c.opened) {
            EXPECT_EQ(text(edit), whole);
            frame->m_editorNotebook->DeletePage(std::size_t(frame->m_editorNotebook->GetPageIndex(edit)));
        }
        // Kept: named again at the next open, and left once more when the
        // box is closed.
        if (c.kept) {
            ExpectDialog("A copy of the old content", wxID_CANCEL);
            ExpectDialog("is either corrupted", wxID_OK);
            EXPECT_EQ(frame->OpenProjectFile(project), 1);
            qztest::ExpectScriptUsed();
            EXPECT_TRUE(exists(copy));
            ASSERT_TRUE(qzrt::removeOldCopy(copy.ToStdWstring()));
        }
    }
    // With no copy left the project opens without a word.
    std::ofstream(project.utf8_string(), std::ios::binary | std::ios::trunc) << whole;
    EXPECT_EQ(frame->OpenProjectFile(project), 0);
    EXPECT_TRUE(frame->m_projectOpen);
}

TEST_F(OldCopiesTest, ACopyBesideASourceIsNamedWhenTheEditorOpensIt)
{
    QzGuiFrame* frame = projectFrame();
    const wxString source = m_root + "/a.qz";
    for (const CopyAnswer& c : kCopyAnswers) {
        SCOPED_TRACE(c.label);
        std::ofstream(source.utf8_string(), std::ios::binary | std::ios::trunc) << "x := 2";
        const wxString first = leaveCopy(source, "x := 1;\n", "000000000000");
        const wxString second = leaveCopy(source, "y := 1;\n", "zzzzzzzzzzzz");
        // One box for each copy, in name order.
        ExpectDialog(first, c.answer);
        ExpectDialog(second, wxID_CANCEL);
        ASSERT_TRUE(frame->EditFiles(wxArrayString(1, &source)));
        qztest::ExpectScriptUsed();
        EXPECT_EQ(text(editOf(frame, source)), "x := 2");
        EXPECT_EQ(exists(first), c.kept);
        EXPECT_TRUE(exists(second));
        EXPECT_EQ(editOf(frame, first) != nullptr, c.opened);
        if (c.opened) {
            EXPECT_EQ(text(editOf(frame, first)), "x := 1;\n");
            EXPECT_EQ(frame->m_editorNotebook->GetCurrentEdit(), editOf(frame, first));
        }
        while (frame->m_editorNotebook->GetPageCount() > 0)
            frame->m_editorNotebook->DeletePage(0);
        for (const wxString& copy : {first, second}) {
            if (exists(copy)) {
                ASSERT_TRUE(qzrt::removeOldCopy(copy.ToStdWstring()));
            }
        }
    }
}

}  // namespace
