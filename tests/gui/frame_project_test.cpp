// The main window's project commands: open, read into the panes, close, save,
// save as, recent projects, start-up, configurations, shut-down, and the
// services it offers the editor, the dialogs and the model layer.
#include <sys/stat.h>

#include <cerrno>
#include <clocale>
#include <functional>
#include <string>

#include <wx/choice.h>
#include <wx/fileconf.h>
#include <wx/filename.h>

#include "dialogs/MessageDialogs.hpp"
#include "editor/Edit.hpp"
#include "gui/EditorNotebook.hpp"
#include "gui/DialogSeams.hpp"
#include "gui/ProcessRunner.hpp"
#include "gui/QzGuiApp.hpp"
#include "gui_base/CommandIds.hpp"
#include "gui_base/GuiAssert.hpp"
#include "gui_base/GuiUtils.hpp"
#include "model/GuiServices.hpp"
#include "model/ProjectManagerFaults.hpp"
#include "os/Native.hpp"
#include "os/SafeReplace.hpp"
#include "project_fixture.hpp"
#include "runner_fixture.hpp"

namespace {

using qztest::ExpectDialog;
using qztest::SeenDialogs;

// The control is looked up by its window id, and wxDynamicCast gives null when the id finds
// nothing or a window of another class. The tests use the result unchecked, so the frame must have
// built its toolbar choice before this is called.
wxChoice* configChoice(QzGuiFrame* frame)
{
    return wxDynamicCast(frame->FindWindow(IdConfigurationChoice), wxChoice);
}

// ---- Services -----------------------------------------------------------------

TEST_F(ProjectTest, TheWindowIsTheInstalledServicesWhileItLives)
{
    QzGuiFrame* frame = projectFrame();
    FrameServices* services = GetFrameServices();
    // The cast to the base matters: the frame may have several bases, so the address compared is
    // that of its FrameServices part, not simply the start of the object.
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

    // The files are given as b, a and the services list begins with a, so a caller gets names in
    // sorted order, not in the order of adding.
    ASSERT_EQ(frame->OpenProjectFile(makeProject("p.qzp", {m_root + "/b.qz", m_root + "/a.qz"})), 0);
    std::vector<wxString> names = services->GetProjectFileNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], m_root + "/a.qz");
    EXPECT_GT(services->GetSourceTabWidth(), 0);

    // wxWidgets deletes a top-level window later, from the event loop. The flush lets that happen,
    // and only then can the services pointer be seen to have gone back to null with the window.
    frame->Destroy();
    qztest::Flush();
    EXPECT_EQ(GetFrameServices(), nullptr);
}

// The project's own folders come first and the compiler definition's follow. Each line of the
// option text becomes one entry, so "/inc/one\n\n/inc/two" gives three entries, the middle one
// empty, and "/usr/include" makes the fourth.
TEST_F(ProjectTest, HeaderSearchFoldersOfACProject)
{
    QzGuiFrame* frame = projectFrame();
    ASSERT_EQ(frame->OpenProjectFile(makeProject("c.qzp", {}, true)), 0);
    bool changed = false;
    frame->m_projectManager.setOptionString(qzrt::OptionId::IncludeDirs, qzrt::OptionType::All,
                                            seq("/inc/one\n\n/inc/two"), nullptr, changed);
    // The option is kept as typed, blank line included; this rules out that the empty entry below
    // comes from the reading rather than from the stored text.
    ASSERT_EQ(str(frame->m_projectManager.getIncludeDirs()), "/inc/one\n\n/inc/two");
    frame->m_compilerDefinition.IncludeDirs = {"/usr/include"};
    std::vector<wxString> expected = {"/inc/one", "", "/inc/two", "/usr/include"};
    EXPECT_EQ(frame->GetHeaderSearchDirs(), expected);
}

TEST_F(ProjectTest, TemporaryFilesAreRecordedAndRemovedWhenTheJobEnds)
{
    QzGuiFrame* frame = projectFrame();
    // The job is marked as running first because its end is what removes the temporary files; the
    // matching call with false near the end of the test is the trigger.
    frame->SetJobRunning(true);
    wxString name = frame->CreateTempFileName(m_root + "/tvfiles_");
    ASSERT_FALSE(name.empty());
    EXPECT_TRUE(name.StartsWith(m_root + "/tvfiles_"));
    struct stat info {};
    // The file itself must exist as soon as the name is returned, so no other program can take the
    // same name in between.
    ASSERT_EQ(stat(name.utf8_string().c_str(), &info), 0);
    // Read and write for the owner only: group and others get no access, whatever the umask is.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(frame->m_tempFiles.size(), 1u);
    // The folder does not exist, so no file can be created. The failure is told by an empty name,
    // which callers have to check for.
    EXPECT_EQ(frame->CreateTempFileName(m_root + "/missing/tvfiles_"), "");
    EXPECT_EQ(frame->m_tempFiles.size(), 1u) << "a failed name is not recorded";
    frame->SetJobRunning(false);
    EXPECT_FALSE(wxFileExists(name));
    EXPECT_TRUE(frame->m_tempFiles.empty());
}

// The second argument says whether write permission is taken away: true leaves the file read-only
// and false makes it writable again. Read the calls with care, since the method's name suggests
// the opposite.
TEST_F(ProjectTest, FileWritePermissionIsTakenAndGivenBack)
{
    QzGuiFrame* frame = projectFrame();
    wxString file = m_root + "/a.qz";
    std::ofstream(file.utf8_string()) << "x";
    struct stat info {};
    EXPECT_TRUE(frame->SetFileWritable(file, true));
    ASSERT_EQ(stat(file.utf8_string().c_str(), &info), 0);
    // 0222 covers the write bits of owner, group and others, and all three must be gone. After the
    // way back only the owner's bit, 0200, is required.
    EXPECT_EQ(info.st_mode & 0222, 0u);
    EXPECT_TRUE(frame->SetFileWritable(file, false));
    ASSERT_EQ(stat(file.utf8_string().c_str(), &info), 0);
    EXPECT_NE(info.st_mode & 0200, 0u);
    // A file that does not exist gives false, so a caller can tell that nothing was changed.
    EXPECT_FALSE(frame->SetFileWritable(m_root + "/none.qz", false));
}

// The model layer has no windows of its own: it asks through free functions that go to the
// installed GuiServices. The test installs the window's services, calls those functions and checks
// how each button comes back as a model-layer choice.
TEST_F(ProjectTest, ModelLayerQuestionsAndMessages)
{
    QzGuiFrame* frame = projectFrame();
    wxGetApp().m_frame = frame;
    // The installed services are shared by the whole process, so the former ones are kept and put
    // back at the end, together with a null m_frame. Otherwise later tests would reach a window
    // that is gone.
    qzrt::GuiServices* before = qzrt::installGuiServices(&GetModelGuiServices());
    using Choice = qzrt::DialogButtonChoice;
    // Each row pairs the button pressed with the choice expected. The close box has no button, and
    // it must count as Abort, just as 6006 does, so that closing the box never lets a build go on.
    struct Case {
        int pressed;  // the button id, or 0 for the close box
        Choice::_eEnum expected;
    } cases[] = {{6004, Choice::IdIgnore}, {6005, Choice::IdIgnoreAll}, {6006, Choice::IdAbort}, {0, Choice::IdAbort}};
    for (const Case& c : cases) {
        ExpectDialog("Project Manager Alert", [&](wxDialog& dialog) {
            auto* three = dynamic_cast<ThreeButtonDialog*>(&dialog);
            EXPECT_NE(three, nullptr);
            EXPECT_EQ(dialog.GetTitle(), "Project Manager Alert");
            if (three != nullptr && c.pressed != 0) {
                // The click goes to the button's own handler. Command events travel up to the
                // parent, so the dialog's own handling runs as it would for a real click.
                wxCommandEvent click(wxEVT_BUTTON, c.pressed);
                three->FindWindow(c.pressed)->GetEventHandler()->ProcessEvent(click);
            }
            // The same value is returned whichever button was pressed, so the different results
            // can only come from what the dialog did on the click.
            return wxID_CANCEL;
        });
        // IdOk is expected by no row, so a call that leaves the result unset fails the comparison.
        Choice::_eEnum result = Choice::IdOk;
        qzrt::AskStopBuildOrIgnore(seq("backup failed"), result);
        EXPECT_EQ(result, c.expected) << c.pressed;
    }
    // Yes and No do not come back under their own names: Yes is told to the model as Retry and No
    // as Cancel.
    for (auto [answer, expected] : {std::pair{wxID_YES, Choice::IdRetry}, std::pair{wxID_NO, Choice::IdCancel}}) {
        ExpectDialog("force the date", answer);
        Choice::_eEnum result = Choice::IdOk;
        qzrt::AskYesNoAlert(seq("force the date?"), result);
        EXPECT_EQ(result, expected);
    }
    ExpectDialog("plain alert", wxID_OK);
    // This time the preset is Abort, because the plain alert has to answer Ok.
    Choice::_eEnum result = Choice::IdAbort;
    qzrt::ShowAlert(seq("plain alert"), result);
    EXPECT_EQ(result, Choice::IdOk);
    EXPECT_EQ(SeenDialogs().back().title, "Project Manager Alert");

    bool ran = false;
    // CallAfter only queues the function. It runs when events are dispatched, so `ran` shows that
    // the yield really handled the queue and did not just report success.
    frame->CallAfter([&] { ran = true; });
    bool yielded = false;
    qzrt::YieldToGui(yielded);
    EXPECT_TRUE(yielded);
    EXPECT_TRUE(ran) << "a queued event runs during the yield";

    qzrt::_eSeq<wchar_t> name;
    qzrt::MakeTempFileName(seq(m_root + "/tvfiles_"), name);
    EXPECT_TRUE(str(name).StartsWith(m_root + "/tvfiles_"));
    // The model's request ends in the window's own list, so this file will be removed with the job
    // like those the window makes itself.
    EXPECT_EQ(frame->m_tempFiles.size(), 1u);
    // `name` still holds the first file's name here. A failed request must overwrite it with an
    // empty one, or the caller would go on to use the earlier file.
    qzrt::MakeTempFileName(seq(m_root + "/none/tvfiles_"), name);
    EXPECT_EQ(str(name), "");
    EXPECT_EQ(frame->m_tempFiles.size(), 1u);
    qzrt::installGuiServices(before);
    wxGetApp().m_frame = nullptr;
}

// ---- Opening ------------------------------------------------------------------

TEST_F(ProjectTest, OpeningReportsEachKindOfFailure)
{
    wxString good = makeProject("good.qzp", {m_root + "/src/a.qz"});
    std::ofstream((m_root + "/corrupt.qzp").utf8_string()) << "This is not a project file.\n";
    {
        std::string bytes = contents(good);
        ASSERT_GT(bytes.size(), 12u);
        // The check on the old value guards the test itself: if the project format moves this
        // byte, the test stops here instead of damaging some other part of the file.
        ASSERT_EQ(bytes[11], 2);
        // This byte is the only difference from good.qzp, which opens without a message further
        // down, so it alone must bring the message about a newer version.
        bytes[11] = 3;
        std::ofstream((m_root + "/newer.qzp").utf8_string(), std::ios::binary) << bytes;
    }
    // Every message has one %s, filled with the full path, and the complete text is compared, not
    // just a part of it.
    struct Case {
        const char* file;
        const char* message;
    } cases[] = {
        {"missing.qzp", "Project file '%s' not found"},
        {"corrupt.qzp", "Project file '%s' is either corrupted or is not a valid project file!"},
        {"newer.qzp", "Project file '%s' was created with a newer, incompatible version of this product, "
                      "and cannot be opened!"},
        {"fifo.qzp", "Project file '%s' cannot be opened: it is a FIFO (named pipe), not a regular file!"},
        {"folder.qzp", "Project file '%s' cannot be opened: it is a folder, not a regular file!"},
    };
    // An ordinary open for reading waits on a FIFO until somebody writes to it, and nobody does
    // here. The program has to look at the kind of file before opening it, or the test would hang.
    ASSERT_EQ(::mkfifo((m_root + "/fifo.qzp").utf8_str(), 0600), 0);
    ASSERT_TRUE(wxFileName::Mkdir(m_root + "/folder.qzp"));
    // One window serves all the cases and then opens the good project, so a refused file must
    // leave nothing behind that gets in the way of the next open.
    QzGuiFrame* frame = projectFrame();
    for (const Case& c : cases) {
        wxString path = m_root + "/" + c.file;
        ExpectDialog(path, wxID_OK);
        // OpenProjectFile returns 0 when the project is open, 1 when it failed and 2 when the user
        // cancelled; other tests here rely on the difference.
        EXPECT_EQ(frame->OpenProjectFile(path), 1) << c.file;
        EXPECT_EQ(SeenDialogs().back().message, wxString::Format(c.message, path));
        EXPECT_FALSE(frame->m_projectOpen);
        EXPECT_EQ(frame->GetTitle(), "Tolvan Tessivar");
    }

    EXPECT_EQ(frame->OpenProjectFile(good), 0);
    EXPECT_TRUE(frame->m_projectOpen);
    EXPECT_EQ(frame->GetTitle(), good + " - Tolvan Tessivar");
    // Folders are shown relative to the project's directory, two spaces for each level, so
    // /src/a.qz under the root becomes "  src" and below it "    a.qz".
    std::vector<wxString> tree = {"Project directory", "  src", "    a.qz"};
    EXPECT_EQ(treeLabels(*frame->m_filesControl), tree);
    ASSERT_EQ(configChoice(frame)->GetCount(), 1u);
    EXPECT_EQ(configChoice(frame)->GetStringSelection(), str(frame->m_projectManager.getActiveConfigName()));
    ASSERT_GE(frame->m_fileHistory->GetCount(), 1u);
    EXPECT_EQ(frame->m_fileHistory->GetHistoryFile(0), good);
    // This is read back from the stored settings, so the recent list must have been written during
    // the open and not only at shut-down.
    EXPECT_EQ(GetMostRecentProject(), good) << "the list is saved to the settings";
    EXPECT_EQ(status(frame), "Ready");
}

// Yes saves the first project and opens the second, No opens the second and drops the change, and
// Cancel keeps the first project open with its change.
TEST_F(ProjectTest, OpeningAnotherProjectAsksAboutUnsavedChanges)
{
    wxString first = makeProject("first.qzp");
    wxString second = makeProject("second.qzp");
    struct Case {
        int answer;
        int result;
        bool saved;
    } cases[] = {{wxID_YES, 0, true}, {wxID_NO, 0, false}, {wxID_CANCEL, 2, false}};
    for (const Case& c : cases) {
        // The Yes round writes x.qz into first.qzp. Without a new file for each round, the No and
        // Cancel rounds would find that source and seem to have saved.
        makeProject("first.qzp");
        QzGuiFrame* frame = projectFrame();
        ASSERT_EQ(frame->OpenProjectFile(first), 0);
        frame->m_projectManager.addFileToProject(seq(m_root + "/x.qz"));
        ExpectDialog("has not been saved since last change", c.answer);
        EXPECT_EQ(frame->OpenProjectFile(second), c.result) << c.answer;
        EXPECT_EQ(str(frame->m_projectManager.getProjectFilePath()), c.result == 0 ? second : first);
        EXPECT_TRUE(frame->m_projectOpen);
        // A separate manager reads the file from disk, so the count tells what was written and not
        // what the window remembers: one source after Yes, none after No or Cancel.
        qzrt::ProjectManager check;
        qzrt::PmResult::_eEnum r = qzrt::PmResult::Success;
        check.openProject(seq(first), *m_env, r);
        EXPECT_EQ(check.getProjectFileNames().size(), c.saved ? 1 : 0) << c.answer;
        // After Cancel the change is still unsaved. Closing through the manager brings no
        // question, while the frame's CloseProject would ask again.
        frame->m_projectManager.closeProject();
        frame->Destroy();
        qztest::Flush();
    }
}

// The close depends on the save: when the write fails, the project must stay open and changed, and
// the second project must not replace it.
TEST_F(ProjectTest, AFailedSaveStopsTheClose)
{
    wxString first = makeProject("first.qzp");
    wxString second = makeProject("second.qzp");
    QzGuiFrame* frame = projectFrame();
    ASSERT_EQ(frame->OpenProjectFile(first), 0);
    frame->m_projectManager.addFileToProject(seq(m_root + "/x.qz"));
    // Three boxes belong to one action: the question, the failed write, and the close given up
    // because of it.
    ExpectDialog("has not been saved since last change", wxID_YES);
    ExpectDialog("Unable to write the project!", wxID_OK);
    ExpectDialog("Unable to close current project!", wxID_OK);
    // The fault is set only after the opening above and cleared right after the command, so it can
    // strike nothing but the save under test.
    qzrt::FileFaults::failStep(qzrt::ReplaceStep::open);
    // The result is 1, a failure, and not the 2 of a cancelled question, although the first
    // project stays open in both cases.
    EXPECT_EQ(frame->OpenProjectFile(second), 1);
    qzrt::FileFaults::clear();
    EXPECT_EQ(str(frame->m_projectManager.getProjectFilePath()), first);
    EXPECT_TRUE(frame->m_projectManager.isProjectChanged());

    // New project stops so too, with the same box.
    ExpectDialog("has not been saved since last change", wxID_YES);
    ExpectDialog("Unable to write the project!", wxID_OK);
    ExpectDialog("Unable to close current project!", wxID_OK);
    answerChooser({m_root + "/new.qzp"});
    qzrt::FileFaults::failStep(qzrt::ReplaceStep::open);
    // A menu command returns nothing to check, so the outcome is read from the last box, from the
    // path still open and from the absence of new.qzp.
    command(frame, IdNewProject);
    qzrt::FileFaults::clear();
    ASSERT_FALSE(SeenDialogs().empty());
    EXPECT_EQ(SeenDialogs().back().message, "Unable to close current project!");
    EXPECT_EQ(SeenDialogs().back().title, wxString(GetAppTitle()));
    EXPECT_EQ(str(frame->m_projectManager.getProjectFilePath()), first);
    EXPECT_FALSE(wxFileExists(m_root + "/new.qzp"));
    frame->m_projectManager.closeProject();
}

// ---- Saving -------------------------------------------------------------------

TEST_F(ProjectTest, SaveAsAddsTheExtensionAndAsksBeforeReplacingTheLongerName)
{
    QzGuiFrame* frame = projectFrame();
    ASSERT_EQ(frame->OpenProjectFile(makeProject("p.qzp")), 0);
    // The extension counts as present only when it is exactly ".qzp". "abc.QZP" therefore gets a
    // second one and is stored as "abc.QZP.qzp".
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {{"abc", "abc.qzp"}, {"abc.QZP", "abc.QZP.qzp"}, {"x", "x.qzp"}};
    // The rounds build on each other: each Save as makes the new file the current project. The
    // last one leaves x.qzp open, which is the path expected after the refusals below.
    for (const Case& c : cases) {
        answerChooser({m_root + "/" + c.typed});
        EXPECT_TRUE(frame->SaveProjectAs()) << c.typed;
        EXPECT_EQ(str(frame->m_projectManager.getProjectFilePath()), m_root + "/" + c.stored);
        EXPECT_TRUE(wxFileExists(m_root + "/" + c.stored));
        EXPECT_EQ(frame->GetTitle(), m_root + "/" + c.stored + " - Tolvan Tessivar");
        EXPECT_EQ(frame->m_fileHistory->GetHistoryFile(0), m_root + "/" + c.stored);
    }
    // "abc" again: abc.qzp exists now, and No writes nothing.  The program
    // asks about the name typed with its extension too: the chooser asks
    // nothing.
    std::ofstream((m_root + "/abc.qzp").utf8_string()) << "keep";
    // Both spellings lead to abc.qzp, so both must ask with that full name. The bytes "keep" show
    // that No left the file alone, and the window still holds x.qzp.
    for (const char* typed : {"abc", "abc.qzp"}) {
        answerChooser({m_root + "/" + typed});
        ExpectDialog("A file by the name '" + m_root + "/abc.qzp' already exists and will be overwritten", wxID_NO);
        EXPECT_FALSE(frame->SaveProjectAs());
        EXPECT_EQ(contents(m_root + "/abc.qzp"), "keep");
        EXPECT_EQ(str(frame->m_projectManager.getProjectFilePath()), m_root + "/x.qzp");
    }
    // Cancelled chooser.
    answerChooser({});
    // An empty list of names stands for a cancelled chooser. It gives false without any box, and
    // the status line goes back to "Ready".
    EXPECT_FALSE(frame->SaveProjectAs());
    EXPECT_EQ(status(frame), "Ready");
}

TEST_F(ProjectTest, SaveProjectEndsReadyAndReportsFailure)
{
    QzGuiFrame* frame = projectFrame();
    ASSERT_EQ(frame->OpenProjectFile(makeProject("p.qzp")), 0);
    frame->m_projectManager.addFileToProject(seq(m_root + "/x.qz"));
    command(frame, IdSaveProject);
    EXPECT_FALSE(frame->m_projectManager.isProjectChanged());
    EXPECT_EQ(status(frame), "Ready");
    frame->m_projectManager.addFileToProject(seq(m_root + "/y.qz"));
    // The failure comes at the rename, the step that would put the new contents in place of the
    // old file.
    qzrt::FileFaults::failStep(qzrt::ReplaceStep::rename);
    ExpectDialog("Unable to write the project file", wxID_OK);
    command(frame, IdSaveProject);
    qzrt::FileFaults::clear();
    // The change must still count as unsaved after the failure, or the Save command would go grey
    // and closing would lose the new source without a question.
    EXPECT_TRUE(frame->m_projectManager.isProjectChanged());
    frame->m_projectManager.closeProject();
}

// A write that fails in a system call says why, as the editor's save does:
// the system's text for the error follows the message on a line of its
// own.  A full disk stands for them all.
TEST_F(ProjectTest, AFailedProjectWriteNamesTheSystemsReason)
{
    // This is the system's text for ENOSPC, the error set for every case below. The leading line
    // break is the one that separates it from the program's own message.
    const wxString full = "\nNo space left on device";
    // The functions in the table capture this copy by value, so they need no pointer to the
    // fixture.
    const wxString root = m_root;
    struct Case {
        const char* name;
        // Runs the command that writes, after scripting the boxes that only this way of saving
        // shows.
        std::function<void(QzGuiFrame*)> run;
        wxString message;
    };
    const Case cases[] = {
        {"save", [](QzGuiFrame* frame) { command(frame, IdSaveProject); },
         "Unable to write the project file" + full},
        {"save as",
         [root](QzGuiFrame* frame) {
             answerChooser({root + "/other.qzp"});
             EXPECT_FALSE(frame->SaveProjectAs());
         },
         "Unable to write the project file as '" + m_root + "/other.qzp'!" + full},
        {"save on closing",
         [root](QzGuiFrame* frame) {
             ExpectDialog("has not been saved since last change", wxID_YES);
             ExpectDialog("Unable to close current project!", wxID_OK);
             EXPECT_EQ(frame->OpenProjectFile(root + "/second.qzp"), 1);
         },
         "Unable to write the project!" + full},
        {"new project",
         [root](QzGuiFrame* frame) {
             // No drops the old project's change, so the write that fails is the one that creates
             // new.qzp, not a save of p.qzp.
             ExpectDialog("has not been saved since last change", wxID_NO);
             answerChooser({root + "/new.qzp"});
             command(frame, IdNewProject);
         },
         "Unable to write project file '" + m_root + "/new.qzp'!" + full},
    };
    // The project that is to be opened next must exist, so that the failed save is the only reason
    // why the open does not succeed.
    makeProject("second.qzp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString path = makeProject("p.qzp");
        const std::string before = contents(path);
        QzGuiFrame* frame = projectFrame();
        ASSERT_EQ(frame->OpenProjectFile(path), 0);
        frame->m_projectManager.addFileToProject(seq(m_root + "/x.qz"));
        // This box is scripted before c.run adds the save question, though the question comes up
        // first. The script therefore has to be matched by text and not by the order of scripting.
        ExpectDialog(c.message, wxID_OK);
        // The fault is set once the project is open and changed, so it strikes the command's
        // write. It is cleared before the checks, which read files themselves.
        qzrt::FileFaults::failWrite(1, ENOSPC);
        c.run(frame);
        qzrt::FileFaults::clear();
        // The old project must be byte for byte what it was: a full disk must not leave it cut
        // short. The line after checks that no half-made new file stays either.
        EXPECT_EQ(contents(path), before);
        EXPECT_FALSE(wxFileExists(m_root + "/other.qzp") || wxFileExists(m_root + "/new.qzp"));
        qztest::ExpectScriptUsed();
        frame->m_projectManager.closeProject();
        frame->Destroy();
        qztest::Flush();
    }
}

// ---- The project file changed by another program ---------------------------------

// Another window's project manager adds `name` to the project file.
void addFromOutside(const wxString& project, const wxString& name, qzrt::Environment& environment)
{
    // A second manager with no link to the window's stands for the other program. It reads the
    // file, adds one source and saves, so the window learns of it only from the disk.
    qzrt::ProjectManager other;
    qzrt::PmResult::_eEnum result = qzrt::PmResult::Success;
    other.openProject(qzrt::runtimeString(project.ToStdWstring()), environment, result);
    // An ASSERT in a helper ends the helper only. The calling test runs on, already marked as
    // failed.
    ASSERT_EQ(result, qzrt::PmResult::Success);
    ASSERT_TRUE(other.addFileToProject(qzrt::runtimeString(name.ToStdWstring())));
    other.saveProject(environment, result);
    ASSERT_EQ(result, qzrt::PmResult::Success);
}

// The names (without folder) of the sources of a project.
std::vector<wxString> sourceNames(const qzrt::ProjectManager& manager)
{
    std::vector<wxString> names;
    // The manager returns full paths. Only the last part is kept below, so lists can be compared
    // without the test's temporary folder.
    const qzrt::_eSeq<qzrt::_eSeq<wchar_t>> files = manager.getProjectFileNames();
    for (int i = 0; i < files.size(); ++i)
        names.push_back(wxFileName(wxString(qzrt::stdWide(files.at(i)))).GetFullName());
    return names;
}

// This question appears when a write would go over another program's change while the window has
// changes of its own. It has three answers, with the ids wxID_YES for Reload, wxID_NO for
// Overwrite and wxID_CANCEL for Cancel.
const char* const kChangedQuestion = "Modified project also changed on disk";
// This one appears when the window has no unsaved project changes, and so nothing to lose. It is
// answered Yes or No only.
const char* const kCleanQuestion = "Project file changed on disk";

// The next question titled `title` is answered `id`; its texts and button
// labels go to `*seen`, one a line.
void answerQuestion(const wxString& title, int id, wxString* seen)
{
    // The function runs later, when the dialog comes up, and writes through the captured pointer.
    // The caller's string must still exist then.
    ExpectDialog(title, [id, seen](wxDialog& dialog) {
        seen->clear();
        // Only direct children are visited, in the order they were added to the dialog. A test
        // that looks for "Reload\nOverwrite\nCancel\n" thus checks the order of the buttons as
        // well as their labels.
        for (wxWindow* child : dialog.GetChildren())
            *seen += child->GetLabel() + "\n";
        return id;
    });
}

// Every road that writes the project file asks first when another program
// changed it, and each answer does what it says: Reload takes the other
// program's project (this window's change is lost), Overwrite writes this
// window's, Cancel writes nothing.
TEST_F(ProjectTest, AProjectFileChangedOutsideIsAskedAboutBeforeEveryWrite)
{
    // The values also serve as indexes into roadNames, so both lists must keep the same order.
    enum Road { SaveAll, SaveProject, CloseQuestion };
    const char* const roadNames[] = {"Save all", "Save project", "closing"};
    struct Answer {
        int id;
        const char* name;
    } const answers[] = {{wxID_YES, "Reload"}, {wxID_NO, "Overwrite"}, {wxID_CANCEL, "Cancel"}};
    // The starting project holds a.qz. The other program adds late.qz to the file and the window
    // adds b.qz in memory, so the resulting list tells whose version won.
    const std::vector<wxString> theirs = {"a.qz", "late.qz"};
    const std::vector<wxString> ours = {"a.qz", "b.qz"};
    QzGuiFrame* frame = nullptr;
    for (Road road : {SaveAll, SaveProject, CloseQuestion}) {
        for (const Answer& answer : answers) {
            SCOPED_TRACE(std::string(roadNames[road]) + ", " + answer.name);
            // The first round passes null. Later rounds hand over the previous window, so that
            // every combination begins with a new project and no state from the last answer.
            frame = freshProject(frame);
            const wxString project = str(frame->m_projectManager.getProjectFilePath());
            // The window's change comes before the outside one, so both sides have moved away from
            // what the window first read. With only one of them changed, there would be no
            // conflict to ask about.
            frame->AddFiles(wxArrayString(1, m_root + "/b.qz"));
            ASSERT_TRUE(frame->m_projectManager.isProjectChanged());
            addFromOutside(project, m_root + "/late.qz", *m_env);
            const std::string outside = contents(project);

            // Closing asks first whether to save at all. Only Yes leads to a write, and so to the
            // question about the changed file.
            if (road == CloseQuestion)
                ExpectDialog("has not been saved since last change", wxID_YES);
            wxString seen;
            answerQuestion(kChangedQuestion, answer.id, &seen);
            switch (road) {
            case SaveAll:
                command(frame, IdSaveAll);
                break;
            case SaveProject:
                command(frame, IdSaveProject);
                break;
            case CloseQuestion:
                // Cancel gives 2 and leaves the project open. Reload closes as well: the window's
                // version is given up and the file stays as the other program wrote it.
                EXPECT_EQ(frame->CloseProject(), answer.id == wxID_CANCEL ? 2 : 0);
                break;
            }
            qztest::ExpectScriptUsed();
            EXPECT_NE(seen.Find("\"p.qzp\""), wxNOT_FOUND) << seen;
            EXPECT_NE(seen.Find("this window's unsaved changes to it will be lost"), wxNOT_FOUND) << seen;
            EXPECT_NE(seen.Find("Reload\nOverwrite\nCancel\n"), wxNOT_FOUND) << seen;

            // The file is read back after the command by a manager of its own, which also proves
            // that it is still a valid project whatever the answer was.
            qzrt::ProjectManager onDisk;
            qzrt::PmResult::_eEnum result = qzrt::PmResult::Success;
            onDisk.openProject(seq(project), *m_env, result);
            ASSERT_EQ(result, qzrt::PmResult::Success);
            const bool closed = road == CloseQuestion && answer.id != wxID_CANCEL;
            EXPECT_EQ(frame->m_projectManager.isProjectOpen(), !closed);
            switch (answer.id) {
            case wxID_YES:
                EXPECT_EQ(contents(project), outside);
                // When the project was closed there is no list or tree left to look at. Otherwise
                // the manager and the files tree must both show the other program's project.
                if (!closed) {
                    EXPECT_EQ(sourceNames(frame->m_projectManager), theirs);
                    EXPECT_FALSE(frame->m_projectManager.isProjectChanged());
                    const std::vector<wxString> tree = {"Project directory", "  a.qz", "  late.qz"};
                    EXPECT_EQ(treeLabels(*frame->m_filesControl), tree);
                }
                break;
            case wxID_NO:
                EXPECT_EQ(sourceNames(onDisk), ours);
                break;
            default:
                EXPECT_EQ(contents(project), outside);
                // After Cancel the two versions still stand against each other: the file has
                // late.qz, the window has b.qz and its change is still unsaved.
                EXPECT_EQ(sourceNames(frame->m_projectManager), ours);
                EXPECT_TRUE(frame->m_projectManager.isProjectChanged());
                break;
            }
            // Once answered, the next save asks no more unless the file
            // changes again (after Cancel it still differs).
            if (!closed && answer.id != wxID_CANCEL) {
                // Another source is added so that there is something to write. No box is scripted
                // for this save: the window must have taken over the file's new state when the
                // question was answered.
                frame->AddFiles(wxArrayString(1, m_root + "/c.qz"));
                command(frame, IdSaveProject);
                EXPECT_FALSE(frame->m_projectManager.isProjectChanged());
            }
        }
    }
    frame->m_projectManager.closeProject();
}

// Exit goes through the same question: Cancel keeps the program, its
// project and the other program's file.
TEST_F(ProjectTest, ExitAsksAboutAProjectFileChangedOutside)
{
    QzGuiFrame* frame = openProjectWithSource("a");
    const wxString project = str(frame->m_projectManager.getProjectFilePath());
    frame->AddFiles(wxArrayString(1, m_root + "/b.qz"));
    addFromOutside(project, m_root + "/late.qz", *m_env);
    const std::string outside = contents(project);
    // Yes to saving leads to the second question, and Cancel there must stop the whole exit, not
    // just the save.
    ExpectDialog("has not been saved since last change", wxID_YES);
    ExpectDialog(kChangedQuestion, wxID_CANCEL);
    command(frame, IdExit);
    EXPECT_FALSE(frame->IsBeingDeleted());
    EXPECT_TRUE(frame->m_projectManager.isProjectOpen());
    EXPECT_EQ(contents(project), outside);

    // Nothing was settled by the Cancel, so a second Exit asks both questions again. This time
    // Overwrite lets the save and then the close go through.
    ExpectDialog("has not been saved since last change", wxID_YES);
    ExpectDialog(kChangedQuestion, wxID_NO);
    command(frame, IdExit);
    EXPECT_FALSE(frame->m_projectManager.isProjectOpen());
    qzrt::ProjectManager onDisk;
    qzrt::PmResult::_eEnum result = qzrt::PmResult::Success;
    onDisk.openProject(seq(project), *m_env, result);
    // late.qz is missing from the list, which shows that the window's version replaced the other
    // program's.
    EXPECT_EQ(sourceNames(onDisk), (std::vector<wxString>{"a.qz", "b.qz"}));
}

// Reload of a file that is no project (another program is still writing
// it, say): the window keeps its project and writes nothing over the file.
TEST_F(ProjectTest, AReloadThatCannotReadTheFileKeepsTheWindowsProject)
{
    QzGuiFrame* frame = openProjectWithSource("a");
    const wxString project = str(frame->m_projectManager.getProjectFilePath());
    frame->AddFiles(wxArrayString(1, m_root + "/b.qz"));
    // Seven bytes that cannot be read as a project, like a file caught in the middle of being
    // written.
    writeBytes(project.utf8_string(), "cut sho");
    ExpectDialog(kChangedQuestion, wxID_YES);
    ExpectDialog("cannot be reloaded", wxID_OK);
    command(frame, IdSaveProject);
    qztest::ExpectScriptUsed();
    // A failed reload must not turn into an overwrite: the other program's bytes stay as they are,
    // and the save is given up.
    EXPECT_EQ(contents(project), "cut sho");
    EXPECT_TRUE(frame->m_projectManager.isProjectOpen());
    EXPECT_TRUE(frame->m_projectManager.isProjectChanged());
    // The reload has to read the new file successfully before it lets go of the old project, or
    // the window would be left here with neither.
    EXPECT_EQ(sourceNames(frame->m_projectManager), (std::vector<wxString>{"a.qz", "b.qz"}));
    const std::vector<wxString> tree = {"Project directory", "  a.qz", "  b.qz"};
    EXPECT_EQ(treeLabels(*frame->m_filesControl), tree);
    frame->m_projectManager.closeProject();
}

// A FIFO put where the project file was is named as such by the reload.
TEST_F(ProjectTest, AReloadOverAFifoNamesIt)
{
    QzGuiFrame* frame = openProjectWithSource("a");
    const wxString project = str(frame->m_projectManager.getProjectFilePath());
    frame->AddFiles(wxArrayString(1, m_root + "/b.qz"));
    // The name must be free before mkfifo, which fails on an existing path.
    ASSERT_EQ(::unlink(project.utf8_str()), 0);
    ASSERT_EQ(::mkfifo(project.utf8_str(), 0600), 0);
    ExpectDialog(kChangedQuestion, wxID_YES);
    ExpectDialog("cannot be reloaded: it is a FIFO (named pipe), not a regular file!", wxID_OK);
    command(frame, IdSaveProject);
    qztest::ExpectScriptUsed();
    struct stat st;
    ASSERT_EQ(::stat(project.utf8_str(), &st), 0);
    // A save that replaces its target by a rename would turn the FIFO into a regular file. That it
    // is still a FIFO shows that nothing was put in its place.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(frame->m_projectManager.isProjectOpen());
    EXPECT_EQ(sourceNames(frame->m_projectManager), (std::vector<wxString>{"a.qz", "b.qz"}));
    frame->m_projectManager.closeProject();
}

// When the application is activated: a window without unsaved project
// changes shows the file's new project (asked, or silently with the editor's
// setting), one with changes gets the three-way question, and a deleted file
// is named once and written again by the next save.
TEST_F(ProjectTest, ActivationNoticesTheProjectFileChangedOutside)
{
    // Sends the activation straight to the window, since a test cannot count on the desktop to
    // switch applications. The event is handled before the call returns, so a scripted question
    // has been answered by then.
    const auto activate = [](QzGuiFrame* frame) {
        wxActivateEvent event(wxEVT_ACTIVATE_APP, true);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
    };
    const std::vector<wxString> mine = {"Project directory", "  a.qz"};
    const std::vector<wxString> newer = {"Project directory", "  a.qz", "  late.qz"};
    // In the row "clean, don't reload" the tree keeps a.qz only, and the next save asks because
    // the file still holds late.qz. After a reload the window and the file agree, so nothing is
    // asked.
    struct Case {
        const char* name;
        bool silent;      // the editor's setting for silent reloads
        bool modified;    // the window has unsaved project changes
        wxString key;     // the question asked ("" none)
        int answer;
        std::vector<wxString> tree;  // the tree after
        bool askedAgain;  // the next save asks
    };
    const Case cases[] = {
        {"clean, silent", true, false, "", 0, newer, false},
        {"clean, reload", false, false, kCleanQuestion, wxID_YES, newer, false},
        {"clean, don't reload", false, false, kCleanQuestion, wxID_NO, mine, true},
        {"modified, reload", true, true, kChangedQuestion, wxID_YES, newer, false},
        {"modified, cancel", false, true, kChangedQuestion, wxID_CANCEL, {"Project directory", "  a.qz", "  b.qz"},
         true},
    };
    QzGuiFrame* frame = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame = freshProject(frame);
        WriteConfigBool(SettingsKey::ReloadModifiedFilesOnShowApp, c.silent);
        const wxString project = str(frame->m_projectManager.getProjectFilePath());
        if (c.modified)
            frame->AddFiles(wxArrayString(1, m_root + "/b.qz"));
        // No box is scripted here, so an activation that asks without a change on disk is noticed.
        activate(frame);  // nothing changed yet: nothing asked
        addFromOutside(project, m_root + "/late.qz", *m_env);
        if (!c.key.empty())
            ExpectDialog(c.key, c.answer);
        activate(frame);
        qztest::ExpectScriptUsed();
        EXPECT_EQ(treeLabels(*frame->m_filesControl), c.tree);
        // The same state of the file is asked about once only. Otherwise, after "don't reload",
        // the user would meet the question at every switch back to the window.
        activate(frame);  // answered: not asked again
        if (c.askedAgain) {
            // A refused reload puts off the conflict and does not settle it. The added source
            // gives the save something to write, and it then gets the three-way question even in
            // the row that began without changes.
            frame->AddFiles(wxArrayString(1, m_root + "/c.qz"));
            ExpectDialog(kChangedQuestion, wxID_CANCEL);
        }
        const std::string before = contents(project);
        command(frame, IdSaveProject);
        qztest::ExpectScriptUsed();
        if (c.askedAgain) {
            // The Cancel just scripted must leave the file as it was after the outside change.
            EXPECT_EQ(contents(project), before);
        }
    }
    // The setting is stored, so the last case's value would otherwise reach the part below.
    WriteConfigBool(SettingsKey::ReloadModifiedFilesOnShowApp, false);

    // Deleted: one message naming the file; Save project writes it again.
    frame = freshProject(frame);
    const wxString project = str(frame->m_projectManager.getProjectFilePath());
    ASSERT_TRUE(wxRemoveFile(project));
    // The file is gone, so there is nothing to reload and the box only informs. No box is scripted
    // for the second activation further down, so it has to stay quiet.
    ExpectDialog("was deleted outside of the program", wxID_OK);
    activate(frame);
    qztest::ExpectScriptUsed();
    ASSERT_FALSE(SeenDialogs().empty());
    EXPECT_NE(SeenDialogs().back().message.Find(project), wxNOT_FOUND);
    activate(frame);
    // The user changed nothing, but the project now exists only in memory. Counting it as changed
    // keeps Save project enabled, which is the way to get the file back.
    EXPECT_TRUE(frame->m_projectManager.isProjectChanged());
    EXPECT_TRUE(frame->ReadCommandInputs().saveable);
    command(frame, IdSaveProject);
    EXPECT_TRUE(wxFileExists(project));
    EXPECT_FALSE(frame->m_projectManager.isProjectChanged());
    frame->m_projectManager.closeProject();
}

// A save that wrote the file but could not look at it afterwards says so,
// with the system's reason.
TEST_F(ProjectTest, AWrittenProjectWhoseStateCannotBeReadNamesTheCause)
{
    QzGuiFrame* frame = openProjectWithSource("a");
    const wxString project = str(frame->m_projectManager.getProjectFilePath());
    frame->AddFiles(wxArrayString(1, m_root + "/b.qz"));
    ExpectDialog("was written, but its state on disk could not be read afterwards", wxID_OK);
    // The write itself succeeds and only the look at the file afterwards fails. Without that look
    // the window cannot know which state of the file is its own.
    qzrt::projectFaults::failStatAfterSave(EACCES);
    command(frame, IdSaveProject);
    qztest::ExpectScriptUsed();
    ASSERT_FALSE(SeenDialogs().empty());
    EXPECT_TRUE(SeenDialogs().back().message.EndsWith("\nPermission denied"));
    EXPECT_NE(SeenDialogs().back().message.Find(project), wxNOT_FOUND);
    // The project stays marked as changed although the file was written, so the user can simply
    // save again.
    EXPECT_TRUE(frame->m_projectManager.isProjectChanged());
    // Its own write is no change by another program.
    command(frame, IdSaveProject);
    // No box is scripted and the fault is not cleared by hand, so this save must pass without the
    // question about another program and without the fault striking twice.
    EXPECT_FALSE(frame->m_projectManager.isProjectChanged());
    frame->m_projectManager.closeProject();
}

// ---- Recent projects, start-up and remembered folders ---------------------------

TEST_F(ProjectTest, RecentProjectsThatCannotBeOpened)
{
    wxString gone = makeProject("gone.qzp");
    wxString corrupt = makeProject("corrupt.qzp");
    wxString good = makeProject("good.qzp");
    QzGuiFrame* frame = projectFrame();
    // Each added path goes to the top of the list, so the last one, good, gets wxID_FILE1, corrupt
    // gets wxID_FILE2 and gone gets wxID_FILE3.
    for (const wxString& path : {gone, corrupt, good})
        frame->m_fileHistory->AddFileToHistory(path);
    frame->m_fileHistory->Save(*frame->m_config);
    // The file is deleted, and the other one spoiled, only after both are in the list, as happens
    // when projects change between two runs of the program.
    wxRemoveFile(gone);
    std::ofstream((corrupt).utf8_string()) << "garbage";
    auto entries = [&] {
        std::vector<wxString> list;
        for (size_t i = 0; i < frame->m_fileHistory->GetCount(); ++i)
            list.push_back(frame->m_fileHistory->GetHistoryFile(i));
        return list;
    };
    // Newest first: good, corrupt, gone.
    ExpectDialog("not found", wxID_OK);
    command(frame, wxID_FILE3);
    EXPECT_EQ(entries(), (std::vector<wxString>{good, corrupt})) << "a deleted entry goes without a question";

    ExpectDialog("is either corrupted", wxID_OK);
    ExpectDialog("remove this file from the list", wxID_NO);
    // No keeps the entry, so the same command still means the corrupt file the second time. Yes
    // then removes it.
    command(frame, wxID_FILE2);
    EXPECT_EQ(entries().size(), 2u);
    ExpectDialog("is either corrupted", wxID_OK);
    ExpectDialog("remove this file from the list", wxID_YES);
    command(frame, wxID_FILE2);
    EXPECT_EQ(entries(), (std::vector<wxString>{good}));
    wxFileConfig stored("", "", frame->m_config == nullptr ? "" : m_home + "/.tolvan/tessivar6.conf");
    // The list has shrunk to one entry. The stored File2 must be deleted too, or the removed
    // project would come back at the next start.
    EXPECT_FALSE(frame->m_config->HasEntry("/Recent File List/File2"));

    command(frame, wxID_FILE1);
    EXPECT_TRUE(frame->m_projectOpen);
    EXPECT_EQ(g_lastProjectDirectory, m_root);
    EXPECT_FALSE(frame->m_jobRunning);

    // During a job the question comes first; No keeps the job.
    frame->SetJobRunning(true);
    ExpectDialog("is processing a job", wxID_NO);
    // No file in the list is at fault here: the command stops at the question, before anything is
    // opened, and the running job goes on.
    command(frame, wxID_FILE1);
    EXPECT_TRUE(frame->m_jobRunning);
    EXPECT_TRUE(frame->m_projectOpen);
    frame->SetJobRunning(false);
}

// The open is put off until the event loop runs, so that message boxes can be shown by a window
// that is already there. It then sets both remembered folders, as the Open command does.
TEST_F(ProjectTest, StartUpProjectOpensOnceTheLoopRuns)
{
    wxString path = makeProject("start.qzp");
    QzGuiFrame* frame = projectFrame();
    frame->ProcessStartupOptions(path, false);
    EXPECT_FALSE(frame->m_projectOpen) << "queued, not opened at once";
    qztest::RunUntil([&] { return frame->m_projectOpen; });
    EXPECT_EQ(g_lastProjectDirectory, m_root);
    EXPECT_EQ(frame->m_sourceDirectory, m_root);
    EXPECT_FALSE(frame->m_jobRunning);
}

// The setting asks for the last project, but no recent list exists. Start-up must pass over this
// quietly: no box is scripted and no project may be open after the flush.
TEST_F(ProjectTest, AutoOpenWithAnEmptyListOpensNothing)
{
    writeLocal("[Settings]\nAutoOpenLastProject=1\n");
    QzGuiFrame* frame = projectFrame();
    frame->ProcessStartupOptions("", false);
    qztest::Flush();
    EXPECT_FALSE(frame->m_projectOpen);
}

// Opening a project moves the folder for projects and the folder for sources to where it lies.
// Save as writes to another folder and leaves both where they were.
TEST_F(ProjectTest, OpenMovesBothRememberedFoldersSaveAsNeither)
{
    wxMkdir(m_root + "/one");
    wxMkdir(m_root + "/two");
    wxString path = makeProject("one/p.qzp");
    QzGuiFrame* frame = projectFrame();
    // This is a global that outlives the window, so it is cleared before the test and again after
    // it to keep the tests independent of their order.
    g_lastProjectDirectory.clear();
    answerChooser({path});
    command(frame, IdOpenProject);
    EXPECT_TRUE(frame->m_projectOpen);
    EXPECT_EQ(g_lastProjectDirectory, m_root + "/one");
    EXPECT_EQ(frame->m_sourceDirectory, m_root + "/one");
    answerChooser({m_root + "/two/q.qzp"});
    EXPECT_TRUE(frame->SaveProjectAs());
    EXPECT_EQ(g_lastProjectDirectory, m_root + "/one");
    EXPECT_EQ(frame->m_sourceDirectory, m_root + "/one");
    g_lastProjectDirectory.clear();
}

// ---- Names that are not text ---------------------------------------------------
//
// The byte 0xE9 alone is not text in the UTF-8 locale of the tests.  The
// program's entry gives a command-line name as the OS library reads it, and
// the project refuses it with a message that names the file.  (The choosers'
// names are checked through the toolkit's own choosers, in
// frame_choosers_test.)

TEST_F(ProjectTest, ACommandLineProjectWhoseNameIsNotTextIsRefusedWithTheMessage)
{
    const UserLocale locale;
    // A hex escape in C++ takes in every hex digit that follows. Here the full stop ends it; a
    // letter from a to f in that place would become part of the number.
    const std::string bad = m_root.utf8_string() + "/caf\xe9.qzp";
    // The contents are those of a valid project, so the refusal can only be due to the name.
    writeBytes(bad, contents(makeProject("copied.qzp")));
    // The arguments as the program's entry gives them: read by the OS
    // library, so the byte is one of its characters for bytes.
    std::wstring program = L"/usr/bin/qzgui";
    std::wstring project = qzrt::native::toWide(bad);
    // The list has the shape of a C argument vector: writable strings, closed by a null pointer
    // that the count of 2 leaves out.
    wchar_t* arguments[] = {&program[0], &project[0], nullptr};
    QzGuiApp& app = wxGetApp();
    qzrt::GuiServices* services = qzrt::installedGuiServices();
    // Both fields are cleared first, so the window and the project name seen afterwards must come
    // from this call of OnInit.
    app.m_frame = nullptr;
    app.m_projectFile.clear();
    app.argc = 2;
    app.argv.Init(2, arguments);
    ExpectDialog("Cannot use '", wxID_OK);
    ASSERT_TRUE(app.OnInit());
    ASSERT_NE(app.m_frame, nullptr);
    const size_t seen = qztest::SeenDialogs().size();
    // The start-up project is opened from the event loop, so the test has to wait. The wait also
    // ends if the project opens, which lets the checks below fail rather than time out.
    qztest::RunUntil([&] { return qztest::SeenDialogs().size() > seen || app.m_frame->m_projectOpen; });
    ASSERT_FALSE(qztest::SeenDialogs().empty());
    // The byte that is not text appears in the message as the four characters \xe9, so the user
    // can still recognise the file.
    EXPECT_EQ(qztest::SeenDialogs().back().message, refusalFor(m_root + "/caf\\xe9.qzp"));
    EXPECT_FALSE(app.m_frame->m_projectOpen);
    EXPECT_FALSE(app.m_frame->m_projectManager.isProjectOpen());
    app.m_frame->Destroy();
    qztest::Flush();
    app.m_frame = nullptr;
    qzrt::installGuiServices(services);
}

// ---- Configurations -----------------------------------------------------------

TEST_F(ProjectTest, ChoosingAConfigurationKeepsSaveDisabled)
{
    QzGuiFrame* frame = projectFrame();
    ASSERT_EQ(frame->OpenProjectFile(makeProject("p.qzp")), 0);
    qzrt::_eSeq<wchar_t> first = frame->m_projectManager.getActiveConfigName();
    frame->m_projectManager.copyConfig(first, seq("Second"));
    // saveProject reports through a reference, which needs a real object. This one lives until the
    // end of the statement and its value is dropped; the check for unsaved changes below shows
    // whether the save worked.
    frame->m_projectManager.saveProject(*m_env, *std::make_unique<qzrt::PmResult::_eEnum>());
    frame->ReSyncConfigurationListBox();
    ASSERT_EQ(configChoice(frame)->GetCount(), 2u);
    frame->UpdateMenusAndToolbars();
    ASSERT_FALSE(frame->m_projectManager.isProjectChanged());
    // Setting the selection from code sends no event in wxWidgets, so the choice event is built
    // and sent by hand after it.
    configChoice(frame)->SetStringSelection("Second");
    wxCommandEvent choose(wxEVT_CHOICE, IdConfigurationChoice);
    choose.SetString("Second");
    choose.SetEventObject(configChoice(frame));
    frame->ProcessWindowEvent(choose);
    EXPECT_EQ(str(frame->m_projectManager.getActiveConfigName()), "Second");
    // Switching the active configuration is no change to the project, so Save must not become
    // available.
    EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(IdSaveProject));
}

// The dialogs only set flags and the window decides what follows. The scripted functions play the
// user: they change the project as the dialog would, set the flags and return the button.
TEST_F(ProjectTest, ConfigurationAndSettingsCommandsFollowTheDialogsFlags)
{
    QzGuiFrame* frame = projectFrame();
    ASSERT_EQ(frame->OpenProjectFile(makeProject("p.qzp", {m_root + "/a.qz"})), 0);
    wxString first = str(frame->m_projectManager.getActiveConfigName());
    // A rename and then Close: the choice is refreshed all the same.
    ExpectDialog("Configuration manager", [&](wxDialog& dialog) {
        auto& configs = dynamic_cast<ConfigsDlgClass&>(dialog);
        frame->m_projectManager.renameConfig(seq(first), seq("Renamed"));
        // Cancel is returned for Close, but the rename has already happened in the project. The
        // window must go by m_changed and not by the button.
        configs.m_changed = true;
        return wxID_CANCEL;
    });
    command(frame, IdConfigurations);
    ASSERT_EQ(configChoice(frame)->GetCount(), 1u);
    EXPECT_EQ(configChoice(frame)->GetString(0), "Renamed");
    // A copy confirmed with Select opens the settings at once.
    ExpectDialog("Configuration manager", [&](wxDialog& dialog) {
        auto& configs = dynamic_cast<ConfigsDlgClass&>(dialog);
        frame->m_projectManager.copyConfig(seq("Renamed"), seq("Copy"));
        frame->m_projectManager.setActiveConfig(seq("Copy"));
        // Two flags and OK together lead on to the settings dialog, which is why a second box is
        // scripted. The new copy is already the active configuration at that point.
        configs.m_changed = configs.m_copied = true;
        return wxID_OK;
    });
    ExpectDialog("Project settings", wxID_CANCEL);
    command(frame, IdConfigurations);
    EXPECT_EQ(configChoice(frame)->GetStringSelection(), "Copy");
    // Only a critical change in a Zorvane project with files offers the
    // re-build; No starts nothing.
    auto accept = [](bool critical) {
        return [critical](wxDialog& dialog) {
            auto& settings = dynamic_cast<SettingsDlgClass&>(dialog);
            settings.m_settingsChanged = true;
            settings.m_criticalChanged = critical;
            return static_cast<int>(wxID_OK);
        };
    };
    ExpectDialog("Project settings", accept(true));
    ExpectDialog("re-build the entire project", wxID_NO);
    command(frame, IdSettings);
    // The settings changed again but not critically, so no re-build question is scripted and none
    // may come.
    ExpectDialog("Project settings", accept(false));
    command(frame, IdSettings);
    EXPECT_FALSE(frame->m_jobRunning);
    frame->m_projectManager.closeProject();
}

// ---- Shut-down ------------------------------------------------------------------

TEST_F(ProjectTest, ExitWithCancelKeepsTheProgramAndWritesNothing)
{
    QzGuiFrame* frame = projectFrame();
    // A size is set so that there would be something to store if the exit went on.
    frame->SetSize(20, 30, 640, 480);
    ASSERT_EQ(frame->OpenProjectFile(makeProject("p.qzp")), 0);
    frame->m_projectManager.addFileToProject(seq(m_root + "/x.qz"));
    ExpectDialog("has not been saved since last change", wxID_CANCEL);
    command(frame, IdExit);
    EXPECT_FALSE(frame->IsBeingDeleted());
    EXPECT_TRUE(frame->m_projectOpen);
    // The default of 0 comes back, so no width was written. The geometry may be stored only once
    // the close can no longer be cancelled.
    EXPECT_EQ(ReadConfigLong(SettingsKey::GuiWidth, 0), 0);
    frame->m_projectManager.closeProject();
}

// A position or size that is not acceptable must leave the stored values alone. The third case
// starts far to the left, but its right edge is at -900 + 1000 = 100, and it is stored.
TEST_F(ProjectTest, GeometryIsStoredOnlyWhenAcceptable)
{
    struct Case {
        int x, y, width, height;
        bool stored;
    } cases[] = {{0, 10, 640, 480, false}, {10, 5000, 640, 480, false}, {-900, 10, 1000, 480, true}};
    for (const Case& c : cases) {
        // 777 matches none of the widths tried, so reading it back means that nothing was stored.
        // No position is written, so GuiXpos reads as its default of 0 in that case.
        writeLocal("[Settings]\nGuiWidth=777\n");
        QzGuiFrame* frame = projectFrame();
        frame->SetSize(c.x, c.y, c.width, c.height);
        qztest::Flush();
        wxPoint position = frame->GetPosition();
        // A window manager may refuse a position, and the case would then test other numbers than
        // it states. The skip leaves the whole test, with any cases still to come.
        if (position != wxPoint(c.x, c.y))
            GTEST_SKIP() << "the display moved the window to " << position.x << "," << position.y;
        // Close(false) allows the window to refuse. With no project and no job there is nothing to
        // ask, so it must agree.
        EXPECT_TRUE(frame->Close(false));
        qztest::Flush();
        EXPECT_EQ(ReadConfigLong(SettingsKey::GuiWidth, 0), c.stored ? c.width : 777) << c.x << "," << c.y;
        EXPECT_EQ(ReadConfigLong(SettingsKey::GuiXpos, 0), c.stored ? c.x : 0);
    }
}

// With no editor open there is no caret, so a text left in the third status field by an earlier
// editor has to be wiped.
TEST_F(ProjectTest, IdleClearsTheCaretFieldWithoutAnEditor)
{
    QzGuiFrame* frame = projectFrame();
    frame->SetStatusText("Line 3  Col 4", 2);
    frame->ShowCaretPosition();
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(2), "");
    EXPECT_EQ(FormatLineColumn(1, 1), "Line 1  Col 1");
}

// Adds a script for a small child program that stands in for the compiler, so a job can really
// run, write output and be killed.
class CloseDuringJobTest : public ProjectTest {
protected:
    qztest::StandInScript m_script;
};

TEST_F(CloseDuringJobTest, ClosingAsksFirstAndKillingLeavesTheNextJobAlone)
{
    QzGuiFrame* frame = projectFrame();
    ASSERT_EQ(frame->OpenProjectFile(makeProject("p.qzp")), 0);
    // The job is marked by hand and the child started directly, which gives the window a running
    // job without a whole build behind it.
    frame->SetJobRunning(true);
    wxString temp = frame->CreateTempFileName(m_root + "/tvfiles_");
    ASSERT_TRUE(frame->m_processRunner->Start({QZ_STANDIN}, m_script.Dir(), m_script.Environment("ready\n")));

    ExpectDialog("is currently running and will be terminated", wxID_NO);
    // No refuses the close before anything is touched: the child, the job and its temporary file
    // all stay.
    EXPECT_FALSE(frame->Close(false));
    EXPECT_TRUE(frame->m_processRunner->IsRunning());
    EXPECT_TRUE(frame->m_jobRunning);

    frame->m_projectManager.addFileToProject(seq(m_root + "/x.qz"));
    ExpectDialog("is currently running and will be terminated", wxID_YES);
    // The two questions are independent. Agreeing to end the job takes effect at once, even though
    // the Cancel that follows keeps the window open.
    ExpectDialog("has not been saved since last change", wxID_CANCEL);
    EXPECT_FALSE(frame->Close(false)) << "Cancel at the save question keeps the window";
    EXPECT_NE(frame->m_stoppedByClose, 0u);
    EXPECT_FALSE(frame->m_jobRunning);
    EXPECT_FALSE(wxFileExists(temp)) << "the killed job's temporary file is gone";
    // The child's end arrives through the event loop after the kill. The next child may be started
    // only when the runner has seen it.
    qztest::RunUntil([&] { return !frame->m_processRunner->IsRunning(); });

    // The next child's output arrives.
    frame->ClearResults();
    // The window outlived the close that stopped the job. What it noted about that stop must apply
    // to the killed child only, or this child's output would be dropped too.
    ASSERT_TRUE(frame->m_processRunner->Start({QZ_STANDIN}, m_script.Dir(), m_script.Environment("line next\n")));
    qztest::RunUntil([&] { return frame->m_results->GetValue().Contains("next"); });
    qztest::RunUntil([&] { return !frame->m_processRunner->IsRunning(); });
    frame->m_projectManager.closeProject();
}

// A job that the user ends, by Stop or by agreeing that its tool be ended
// (at Exit, or to open a recent project), ends as a stopped job: the killed
// tool's run is no failure (no "ended by signal", no error summary) and the
// messages it had written open no tab.
TEST_F(CloseDuringJobTest, AJobTheUserEndsEndsAsStopped)
{
    const wxString bin = m_root + "/bin";
    ASSERT_TRUE(wxMkdir(bin, 0700));
    ASSERT_EQ(::symlink(QZ_STANDIN, (bin + "/qzc").utf8_string().c_str()), 0);
    const wxString named = m_root + "/b.qz";
    // This file exists but is not opened by the test. A run handled as finished would show the
    // message about it in a new tab, which the page count at the end would reveal.
    std::ofstream(named.utf8_string()) << "class B\nend;\n";
    // The tool names a line of b.qz, then runs until it is killed.
    m_script.Environment("[qzc]\nline " + named.utf8_string() + " (1,3): Error! in b\nready\n");
    ::setenv("QZ_STANDIN_SCRIPT", m_script.Path("script").c_str(), 1);

    // The question about the modified file waits until the killed tool's end
    // has been handled, then cancels the close.
    const auto cancelOnceEnded = [](QzGuiFrame* frame) {
        // The returned function holds the question open while it runs the event loop. The killed
        // tool's end is thus handled in the middle of the close, the moment at which it could be
        // mistaken for a failed run.
        return [frame](wxDialog& dialog) {
            qztest::RunUntil([&] { return !frame->m_processRunner->IsRunning() && !frame->m_jobActive; });
            qztest::Flush();
            // The dialog's own escape id is used, so the answer is Cancel whatever id this dialog
            // gives it.
            return dialog.GetEscapeId();
        };
    };
    struct Case {
        const char* name;
        std::function<void(QzGuiFrame*)> end;
        // After Stop the last line is the program's own remark. In the other two cases the last
        // line is still "ready", the tool's own output, with nothing added about its end.
        const char* shown;  // the Results window's last line
    };
    const Case cases[] = {
        {"Stop",
         [](QzGuiFrame* frame) {
             ExpectDialog("Job stopped by user.", wxID_OK);
             command(frame, IdStop);
             qztest::RunUntil([&] { return !frame->m_jobActive; });
         },
         "Job stopped by user."},
        {"Exit",
         [&](QzGuiFrame* frame) {
             ExpectDialog("is currently running and will be terminated", wxID_YES);
             ExpectDialog("Closing file", cancelOnceEnded(frame));
             command(frame, IdExit);
             EXPECT_FALSE(frame->IsBeingDeleted()) << "the close was cancelled";
         },
         "ready"},
        {"Open a recent project",
         [&](QzGuiFrame* frame) {
             // The path is put at the top of the list so that wxID_FILE1 stands for it.
             frame->m_fileHistory->AddFileToHistory(m_root + "/p.qzp");
             ExpectDialog("Do you wish to stop the job and open", wxID_YES);
             ExpectDialog("Closing file", cancelOnceEnded(frame));
             command(frame, wxID_FILE1);
         },
         "ready"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QzGuiFrame* frame = openProjectWithSource("class A\nend;\n");
        WriteConfigString(SettingsKey::Compiler, bin + "/qzc");
        WriteConfigString(SettingsKey::BuiltinFilePath, "/opt/builtin");
        wxGetApp().m_frame = frame;
        qzrt::GuiServices* before = qzrt::installGuiServices(&GetModelGuiServices());
        ASSERT_TRUE(frame->m_editorNotebook->OpenFile(m_source, true));
        // The unsaved edit is what makes the close ask about the file, and the test needs that
        // question as its waiting point.
        frame->m_editorNotebook->GetCurrentEdit()->AppendText("-- changed\n");
        // Boxes from earlier cases stay in the list, so the search for "completed" starts from
        // this position.
        const size_t seen = SeenDialogs().size();
        frame->StoreJobRequest(qzrt::InvocationInfo(qzrt::OptionType::Check, true));
        // The job is ended only after the tool's message has reached the Results window. Ended
        // earlier, there would be no message that could open a tab.
        ASSERT_TRUE(qztest::RunUntil([&] { return frame->m_results->GetValue().Contains("Error! in b"); },
                                     std::chrono::seconds(60)));
        c.end(frame);
        EXPECT_FALSE(frame->m_jobActive);
        EXPECT_FALSE(frame->m_jobRunning);
        const wxString results = frame->m_results->GetValue();
        EXPECT_FALSE(results.Contains("ended by signal")) << results;
        EXPECT_FALSE(results.Contains("completed")) << results;
        // Trim changes the string it is called on, so it works on a copy of the constant text.
        EXPECT_TRUE(wxString(results).Trim().EndsWith(c.shown)) << results;
        for (size_t i = seen; i < SeenDialogs().size(); ++i)
            EXPECT_FALSE(SeenDialogs()[i].message.Contains("completed")) << SeenDialogs()[i].message;
        EXPECT_EQ(frame->m_editorNotebook->GetPageCount(), 1u) << "no tab for the killed run's messages";
        qztest::ExpectScriptUsed();
        // Marks the edited text as saved, so nothing is left to ask about when the window is
        // destroyed.
        frame->m_editorNotebook->GetCurrentEdit()->SetSavePoint();
        qzrt::installGuiServices(before);
        wxGetApp().m_frame = nullptr;
        frame->m_projectManager.closeProject();
        frame->Destroy();
        qztest::Flush();
    }
    ::unsetenv("QZ_STANDIN_SCRIPT");
}

}  // namespace

// ---- Saves onto a changed file, configurations by exact name, dialogs ---------------

// Save project as onto the project's own file, which another program
// changed: asked as a save asks; Cancel writes nothing and Overwrite writes
// this window's project.
TEST_F(ProjectTest, SaveProjectAsOntoTheChangedProjectFileAsks)
{
    // Reload is left out: the two answers tried are the one that writes nothing and the one that
    // goes through with the write.
    struct Answer {
        int id;
        const char* name;
    } const answers[] = {{wxID_CANCEL, "Cancel"}, {wxID_NO, "Overwrite"}};
    QzGuiFrame* frame = nullptr;
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.name);
        frame = freshProject(frame);
        const wxString project = str(frame->m_projectManager.getProjectFilePath());
        frame->AddFiles(wxArrayString(1, m_root + "/b.qz"));
        addFromOutside(project, m_root + "/late.qz", *m_env);
        const std::string outside = contents(project);
        qztest::AnswerNextChooser(wxArrayString(1, project));
        wxString seen;
        answerQuestion(kChangedQuestion, answer.id, &seen);
        // Overwrite settles the conflict with the other program, but Save as still asks its usual
        // question about an existing file. Cancel ends the command before that.
        if (answer.id == wxID_NO)
            ExpectDialog("already exists", wxID_YES);
        EXPECT_EQ(frame->SaveProjectAs(), answer.id == wxID_NO);
        qztest::ExpectScriptUsed();
        if (answer.id == wxID_CANCEL) {
            EXPECT_EQ(contents(project), outside);
            EXPECT_TRUE(frame->m_projectManager.isProjectChanged());
        } else {
            qzrt::ProjectManager onDisk;
            qzrt::PmResult::_eEnum result = qzrt::PmResult::Success;
            onDisk.openProject(seq(project), *m_env, result);
            ASSERT_EQ(result, qzrt::PmResult::Success);
            EXPECT_EQ(sourceNames(onDisk), (std::vector<wxString>{"a.qz", "b.qz"}));
        }
    }
    frame->m_projectManager.closeProject();
}

// Two configurations whose names differ only in letter case: the choice
// shows the active one, whichever it is.
TEST_F(ProjectTest, ConfigurationNamesThatDifferInCaseAreTwo)
{
    QzGuiFrame* frame = projectFrame();
    ASSERT_EQ(frame->OpenProjectFile(makeProject("p.qzp")), 0);
    const qzrt::_eSeq<wchar_t> first = frame->m_projectManager.getActiveConfigName();
    frame->m_projectManager.copyConfig(first, seq("Debug board"));
    frame->m_projectManager.copyConfig(first, seq("DEBUG BOARD"));
    // With both orders tried, a search that ignores case and always stops at the same one of the
    // two names must fail in one round.
    for (const char* active : {"DEBUG BOARD", "Debug board"}) {
        SCOPED_TRACE(active);
        frame->m_projectManager.setActiveConfig(seq(active));
        frame->ReSyncConfigurationListBox();
        EXPECT_EQ(configChoice(frame)->GetStringSelection(), active);
        // FindString ignores case by default in wxWidgets, so a plain choice would give one index
        // for both names. This control must find the exact name.
        EXPECT_EQ(configChoice(frame)->FindString(active), configChoice(frame)->GetSelection());
    }
    frame->m_projectManager.closeProject();
}

// The window activated while a modal dialog is open (the project file
// changed meanwhile): the project file is looked at once the dialog closes.
TEST_F(ProjectTest, AChangeWhileADialogWasOpenIsLookedAtWhenItCloses)
{
    QzGuiFrame* frame = openProjectWithSource("a");
    const wxString project = str(frame->m_projectManager.getProjectFilePath());
    ASSERT_FALSE(frame->m_projectManager.isProjectChanged());
    bool activated = false;
    // This function runs while the dialog is up in its modal loop and closes it itself through
    // EndModal, where the other scripted answers return the button's id.
    qztest::ExpectDialogShown("Modal dialog", [&](wxDialog& dialog) {
        addFromOutside(project, m_root + "/late.qz", *m_env);
        wxActivateEvent activation(wxEVT_ACTIVATE_APP, true);
        // No question is scripted yet, so this activation must not bring one up over the open
        // dialog. It has to be remembered instead.
        frame->GetEventHandler()->ProcessEvent(activation);
        activated = true;
        dialog.EndModal(wxID_OK);
    });
    {
        // The inner block destroys the dialog before the checks, so the question that follows
        // meets a window with nothing modal in front of it.
        wxDialog dialog(frame, wxID_ANY, "Modal dialog");
        dialog.ShowModal();
    }
    ASSERT_TRUE(activated);
    bool asked = false;
    ExpectDialog(kCleanQuestion, [&](wxDialog&) {
        asked = true;
        return int(wxID_YES);
    });
    // No second activation is sent. The question must come from the event loop alone, as the late
    // answer to the one that arrived during the dialog.
    EXPECT_TRUE(qztest::RunUntil([&] { return asked; }));
    qztest::Flush();
    EXPECT_EQ(sourceNames(frame->m_projectManager), (std::vector<wxString>{"a.qz", "late.qz"}));
    frame->m_projectManager.closeProject();
}
