// "Set read-only" on an editor tab and saving afterwards: the save refuses a
// file whose write bits are gone, whoever runs the program, root included.
// The suite runs as root in CI, where access() grants every write.  A save as
// root keeps the owner and group of the file it replaces.
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "GuiHarness.hpp"
#include "editor/Edit.hpp"
#include "frame_fixture.hpp"
#include "gui/EditorNotebook.hpp"
#include "gui_base/CommandIds.hpp"

namespace {

// Edits a file on disk through the main window and compares what a save leaves there: the text
// through readAll, the mode and owner through stat. Each test writes the file, opens it with
// EditFiles, appends a line so that there is something to save, and sends IdSaveFile. The
// read-only test changes the write bits with the tab's own popup commands, and a refused save must
// leave both the file and the unsaved text as they were.
std::string readAll(const wxString& path)
{
    std::ifstream in(path.utf8_string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ReadOnlySaveTest : public FrameTest {
protected:
    void command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        m_frame->GetEventHandler()->ProcessEvent(event);
    }
    // Chooses `id` from the popup menu of the first tab.
    void tabCommand(int id)
    {
        bool offered = false;
        qztest::OnNextPopup([&](const std::vector<qztest::PopupEntry>& entries) {
            // Only an enabled entry counts as offered. Otherwise nothing is chosen, and the check
            // at the end reports the command's id.
            for (const qztest::PopupEntry& entry : entries)
                offered = offered || (entry.id == id && entry.enabled);
            return offered ? id : int(wxID_NONE);
        });
        wxAuiNotebookEvent event(wxEVT_AUINOTEBOOK_TAB_RIGHT_DOWN, m_frame->m_editorNotebook->GetId());
        event.SetSelection(0);
        m_frame->m_editorNotebook->OnTabRightDown(event);
        EXPECT_TRUE(offered) << id;
    }
    static unsigned writeBits(const wxString& path)
    {
        struct stat st;
        // A failed stat gives all bits set, so a missing file can never pass for one whose write
        // bits are gone.
        return ::stat(path.utf8_str(), &st) == 0 ? st.st_mode & 0222 : ~0u;
    }

    QzGuiFrame* m_frame = nullptr;
};

TEST_F(ReadOnlySaveTest, ATabSetReadOnlyRefusesTheSaveAndKeepsTheFile)
{
    m_frame = makeFrame();
    m_frame->SetEnvironment(qzrt::_eHndl<qzrt::Environment>(new qzrt::Environment(L"/usr/bin/qzgui")));
    const wxString path = m_root + "/f.c";
    std::ofstream(path.utf8_string(), std::ios::binary) << "old\n";
    ASSERT_TRUE(m_frame->EditFiles(wxArrayString(1, &path)));
    qzgui::Edit* edit = m_frame->m_editorNotebook->GetCurrentEdit();
    ASSERT_NE(edit, nullptr);

    tabCommand(IdTabSetReadOnly);
    EXPECT_EQ(writeBits(path), 0u);
    EXPECT_TRUE(m_frame->m_editorNotebook->GetPageBitmap(0).IsOk()) << "the lock is shown";

    edit->AppendText("new\n");
    qztest::ExpectDialog("Unable to write to read-only file 'f.c'", wxID_OK);
    command(IdSaveFile);
    ASSERT_FALSE(qztest::SeenDialogs().empty());
    EXPECT_EQ(qztest::SeenDialogs().back().title, "File save error");
    EXPECT_EQ(qztest::SeenDialogs().back().message, "Unable to write to read-only file 'f.c'");
    EXPECT_EQ(readAll(path), "old\n");
    EXPECT_EQ(writeBits(path), 0u);
    // The refusal must not mark the text as saved: the star in the title stays, and the same edit
    // can be saved once the file is writable.
    EXPECT_TRUE(edit->NeedsSave());
    EXPECT_EQ(edit->GetTabTitle(), "f.c*");

    // Writable again, the same save goes through.
    tabCommand(IdTabMakeWritable);
    EXPECT_FALSE(m_frame->m_editorNotebook->GetPageBitmap(0).IsOk());
    command(IdSaveFile);
    EXPECT_EQ(readAll(path), "old\nnew\n");
    EXPECT_FALSE(edit->NeedsSave());
    m_frame->Destroy();
}

TEST_F(ReadOnlySaveTest, ARootSaveKeepsTheOwnerOfTheFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can save a file that belongs to another user";
    constexpr uid_t nobody = 65534;
    constexpr gid_t nogroup = 65534;
    m_frame = makeFrame();
    m_frame->SetEnvironment(qzrt::_eHndl<qzrt::Environment>(new qzrt::Environment(L"/usr/bin/qzgui")));
    const wxString path = m_root + "/theirs.c";
    std::ofstream(path.utf8_string(), std::ios::binary) << "old\n";
    // The file gets an owner other than the user running the test, so a replacement left as root's
    // own would show in st_uid and st_gid.
    ASSERT_EQ(::chown(path.utf8_str(), nobody, nogroup), 0);
    // The mode is set outright because the one the stream creates depends on the umask.
    ASSERT_EQ(::chmod(path.utf8_str(), 0664), 0);
    ASSERT_TRUE(m_frame->EditFiles(wxArrayString(1, &path)));
    qzgui::Edit* edit = m_frame->m_editorNotebook->GetCurrentEdit();
    ASSERT_NE(edit, nullptr);
    edit->AppendText("new\n");
    command(IdSaveFile);
    EXPECT_EQ(readAll(path), "old\nnew\n");
    EXPECT_FALSE(edit->NeedsSave());
    struct stat st;
    ASSERT_EQ(::stat(path.utf8_str(), &st), 0);
    EXPECT_EQ(st.st_uid, nobody);
    EXPECT_EQ(st.st_gid, nogroup);
    // The mask drops the file type bits, which st_mode also holds, and keeps the permission and
    // set-id bits.
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    m_frame->Destroy();
}

}  // namespace
