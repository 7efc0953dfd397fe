// The main window's project commands and the services it offers the editor
// and the dialogs.
#include <sys/stat.h>

#include <fstream>

#include <wx/filename.h>

#include "GuiHarness.hpp"
#include "frame_support.hpp"
#include "gui/DialogSeams.hpp"

namespace {

TEST_F(FrameTest, TheWindowIsTheInstalledServicesWhileItLives)
{
    QzGuiFrame* frame = makeFrame();
    FrameServices* services = GetFrameServices();
    ASSERT_EQ(services, static_cast<FrameServices*>(frame));
    EXPECT_EQ(services->GetFrameWindow(), frame);
    EXPECT_EQ(&services->GetProjectManager(), &frame->m_projectManager);
    EXPECT_TRUE(services->GetProjectFileNames().empty());
    EXPECT_TRUE(services->GetHeaderSearchDirs().empty());
    EXPECT_FALSE(services->IsJobRunning());
    EXPECT_TRUE(services->m_batchTargets.empty());
    EXPECT_FALSE(services->m_batchRebuildAll);
    EXPECT_FALSE(services->m_batchPostBuildAlways);

    services->SetSourceDirectory("/tmp/src");
    EXPECT_EQ(frame->m_sourceDirectory, "/tmp/src");
    services->SetJobRunning(true);
    EXPECT_TRUE(frame->m_jobRunning);
    services->SetJobRunning(false);

    frame->Destroy();
    qztest::Flush();
    EXPECT_EQ(GetFrameServices(), nullptr);
}

TEST_F(FrameTest, TemporaryFilesAreRecordedAndRemovedWhenTheJobEnds)
{
    QzGuiFrame* frame = makeFrame();
    frame->SetJobRunning(true);
    wxString name = frame->CreateTempFileName(m_root + "/tvfiles_");
    ASSERT_FALSE(name.empty());
    EXPECT_TRUE(name.StartsWith(m_root + "/tvfiles_"));
    EXPECT_TRUE(wxFileExists(name));
    struct stat info {};
    ASSERT_EQ(stat(name.utf8_string().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(frame->m_tempFiles.size(), 1u);

    EXPECT_EQ(frame->CreateTempFileName(m_root + "/missing/tvfiles_"), "");
    EXPECT_EQ(frame->m_tempFiles.size(), 1u) << "a failed name is not recorded";

    frame->SetJobRunning(false);
    EXPECT_FALSE(wxFileExists(name));
    EXPECT_TRUE(frame->m_tempFiles.empty());
}

TEST_F(FrameTest, FileWritePermissionIsTakenAndGivenBack)
{
    QzGuiFrame* frame = makeFrame();
    frame->SetEnvironment(qzrt::_eHndl<qzrt::Environment>(new qzrt::Environment(L"qzgui")));
    wxString file = m_root + "/a.qz";
    std::ofstream(file.utf8_string()) << "x";
    struct stat info {};

    EXPECT_TRUE(frame->SetFileWritable(file, true));
    ASSERT_EQ(stat(file.utf8_string().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0222, 0u);
    EXPECT_TRUE(frame->SetFileWritable(file, false));
    ASSERT_EQ(stat(file.utf8_string().c_str(), &info), 0);
    EXPECT_NE(info.st_mode & 0200, 0u);
    EXPECT_FALSE(frame->SetFileWritable(m_root + "/none.qz", false));
}

}  // namespace
