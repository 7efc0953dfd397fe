// The main window's commands that create files: New project, Create file
// and Import UML, run through the real frame with its choosers and dialogs
// answered by the test.
#include <sys/stat.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/dir.h>
#include <wx/eventfilter.h>
#include <wx/file.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/timer.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "project_fixture.hpp"
#include "ShopModel.hpp"

#include "dialogs/ImportXmlDlg.hpp"
#include "dialogs/MessageDialogs.hpp"
#include "dialogs/NewFileDlg.hpp"
#include "gui_base/CommandIds.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "gui_base/GuiUtils.hpp"
#include "umlimport/XMLImporter.hpp"

namespace {

// The model most import tests read; they count on it holding exactly two classes that give files,
// Customer and Order.
const char* const kModel = kShopModelXmi;

// The tests queue the answers to choosers and message boxes first and run the command after them,
// because the command does not return until its modal dialogs are over. What they check afterwards
// is therefore the finished state: files on disk, the project's list and no job left running.
class CreateTest : public ProjectTest {
protected:
    // A frame with the project `name` open (made first when missing).
    QzGuiFrame* openFrame(const wxString& name = "p.qzp")
    {
        wxString path = m_root + "/" + name;
        // A project file that is already there is opened with the contents it has, so a test may
        // prepare one under the same name beforehand.
        if (!wxFileExists(path))
            path = makeProject(name);
        QzGuiFrame* frame = projectFrame();
        // Zero is the result of a successful open. The check does not stop the helper, so the
        // caller gets the frame even after a failed open.
        EXPECT_EQ(frame->OpenProjectFile(path), 0);
        return frame;
    }
    static void write(const wxString& path, const std::string& bytes)
    {
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before the next line runs. Earlier contents are replaced, and binary mode keeps the
        // bytes as given.
        std::ofstream(path.utf8_string(), std::ios::binary) << bytes;
    }
};

// ---- New project -------------------------------------------------------------

TEST_F(CreateTest, NewProjectAppendsTheExtensionAndOpensTheProject)
{
    struct Case {
        const char* chosen;
        const char* created;
    };
    // The extension is compared with case: "abc.QZP" does not count as having it and becomes
    // "abc.QZP.qzp", while "d.qzp" stays as it is. "q" is shorter than the extension itself, which
    // a comparison of the name's end must cope with.
    for (const Case& c : {Case{"abc", "abc.qzp"}, Case{"abc.QZP", "abc.QZP.qzp"}, Case{"d.qzp", "d.qzp"},
                          Case{"q", "q.qzp"}}) {
        SCOPED_TRACE(c.chosen);
        // A new frame for each case, so that none starts with the project of the case before and
        // no question about that project can come up.
        QzGuiFrame* frame = projectFrame();
        answerChooser({m_root + "/" + c.chosen});
        command(frame, IdNewProject);
        const wxString created = m_root + "/" + c.created;
        EXPECT_TRUE(wxFileExists(created));
        EXPECT_TRUE(frame->m_projectOpen);
        EXPECT_EQ(str(frame->m_projectManager.getProjectFilePath()), created);
        EXPECT_EQ(frame->GetTitle(), created + " - Tolvan Tessivar");
        EXPECT_FALSE(frame->IsJobRunning());
        ASSERT_NE(frame->m_fileHistory, nullptr);
        // Stops the test before entry 0 of an empty history is read. The newest file stands at
        // index 0.
        ASSERT_GT(frame->m_fileHistory->GetCount(), 0u);
        EXPECT_EQ(frame->m_fileHistory->GetHistoryFile(0), created);
        EXPECT_EQ(g_lastProjectDirectory, m_root);
        // Destroying a top-level window is put off until the event loop is idle; the flush gives
        // it that chance before the next case makes its frame.
        frame->Destroy();
        qztest::Flush();
    }
    // None of the four names existed beforehand, so there was nothing to ask about. Answered
    // choosers do not appear in this list.
    EXPECT_TRUE(qztest::SeenDialogs().empty());
}

TEST_F(CreateTest, AnAppendedExtensionThatNamesAnExistingProjectIsAskedAbout)
{
    // The file listed in this project makes an overwrite visible: a new project is empty, so the
    // bytes and the list of names would both change.
    const wxString existing = makeProject("abc.qzp", {m_root + "/keep.qz"});
    const std::string before = contents(existing);
    // A different project is open meanwhile, so that a refusal can be seen to leave it open. It is
    // unchanged, and no question about saving it gets in the way.
    QzGuiFrame* frame = openFrame("old.qzp");
    const wxString old = str(frame->m_projectManager.getProjectFilePath());
    // No and Cancel have the same effect here: the command ends, the file keeps its bytes and the
    // old project stays open.
    for (int answer : {wxID_NO, wxID_CANCEL}) {
        answerChooser({m_root + "/abc"});
        qztest::ExpectDialog("already exists and will be overwritten", answer);
        command(frame, IdNewProject);
        EXPECT_EQ(contents(existing), before);
        EXPECT_EQ(str(frame->m_projectManager.getProjectFilePath()), old);
        EXPECT_FALSE(frame->IsJobRunning());
    }
    answerChooser({m_root + "/abc"});
    qztest::ExpectDialog("already exists and will be overwritten", wxID_YES);
    command(frame, IdNewProject);
    EXPECT_NE(contents(existing), before);
    EXPECT_EQ(str(frame->m_projectManager.getProjectFilePath()), existing);
    // The entry for keep.qz is gone, so the file was really started afresh and not just opened.
    EXPECT_TRUE(frame->GetProjectFileNames().empty());
    EXPECT_FALSE(frame->IsJobRunning());
}

TEST_F(CreateTest, NewProjectEndsQuietlyWhenCancelledAndReportsAFailedWrite)
{
    QzGuiFrame* frame = openFrame();
    // The chooser cancelled.
    answerChooser({});
    command(frame, IdNewProject);
    // Cancelling the chooser comes before anything is closed, so the open project survives it.
    EXPECT_TRUE(frame->m_projectManager.isProjectOpen());
    EXPECT_FALSE(frame->IsJobRunning());
    // A changed project and Cancel at the save question.
    frame->m_projectManager.addFileToProject(seq(m_root + "/x.qz"));
    // Without an unsaved change the question expected next would not come, and the steps below
    // would test nothing.
    ASSERT_TRUE(frame->m_projectManager.isProjectChanged());
    answerChooser({m_root + "/fresh.qzp"});
    qztest::ExpectDialog("Do you wish to save it", wxID_CANCEL);
    command(frame, IdNewProject);
    EXPECT_FALSE(wxFileExists(m_root + "/fresh.qzp"));
    EXPECT_EQ(str(frame->m_projectManager.getProjectFilePath()), m_root + "/p.qzp");
    EXPECT_FALSE(frame->IsJobRunning());
    // Just the question about saving; the two choosers answered so far are not counted.
    EXPECT_EQ(qztest::SeenDialogs().size(), 1u);
    // A project file that cannot be written.
    const wxString bad = m_root + "/missing/dir/n.qzp";
    answerChooser({bad});
    // The project still has the unsaved change from the step before, since Cancel kept it, so the
    // question comes again and is now answered with No.
    qztest::ExpectDialog("Do you wish to save it", wxID_NO);
    qztest::ExpectDialog("Unable to write project file '" + bad + "'!", wxID_OK);
    command(frame, IdNewProject);
    // By the time the write fails the old project has been given up, so the frame is left with no
    // project at all and not with the previous one.
    EXPECT_FALSE(frame->m_projectManager.isProjectOpen());
    EXPECT_FALSE(frame->IsJobRunning());
}

TEST_F(CreateTest, BothProjectKindsAskForTheKindFirst)
{
    // Written before the frame is made, because the frame takes up the supported project kinds
    // while it is constructed.
    writeSystem("[Settings]\nSupportJqxProjects=1\nSupportQzProjects=1\n");
    QzGuiFrame* frame = projectFrame();
    // No chooser answer is queued: cancelling here has to end the command before a file name is
    // asked for.
    qztest::ExpectDialog("Select project type", wxID_CANCEL);
    command(frame, IdNewProject);
    EXPECT_FALSE(frame->m_projectManager.isProjectOpen());
    EXPECT_FALSE(frame->IsJobRunning());
}

// ---- New source file ---------------------------------------------------------

TEST_F(CreateTest, NewSourceFileIsWrittenAddedAndSelected)
{
    WriteConfigBool("FileCreateAutoOpen", false);
    QzGuiFrame* frame = openFrame();
    const wxString held = m_root + "/held.qz";
    // The array constructor takes a count and a pointer to the first element, here one name. The
    // file itself is never written, so the refusal below comes from the project's list and not
    // from the disk.
    frame->AddFiles(wxArrayString(1, &held));
    const wxString fresh = m_root + "/fresh.qz";
    qztest::ExpectDialog("Create new source file", wxID_OK);
    // The first choice is refused and the chooser comes back for a second one. The dialog before
    // it is expected once, so a refused name does not send the user back to the start.
    answerChooser({held});
    qztest::ExpectDialog("File '" + held + "' is already in the project! Please choose a different filename.",
                         wxID_OK);
    answerChooser({fresh});
    command(frame, IdCreateFile);
    EXPECT_TRUE(wxFileExists(fresh));
    // False means that the project already holds the file.
    EXPECT_FALSE(frame->m_projectManager.isNewProjectFile(seq(fresh)));
    // The project now lists two files, and the selection must have moved to the new one alone.
    const wxArrayString selected = frame->m_filesControl->GetSelectedFiles();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], fresh);
    // The source directory follows the folder of the file just created.
    EXPECT_EQ(frame->GetSourceDirectory(), m_root);
    EXPECT_FALSE(frame->IsJobRunning());
}

TEST_F(CreateTest, AFailedWriteIsReportedAndTheProjectUnchanged)
{
    WriteConfigBool("FileCreateAutoOpen", false);
    QzGuiFrame* frame = openFrame();
    // The folder "missing" does not exist, so the file cannot be created there.
    const wxString bad = m_root + "/missing/new.qz";
    qztest::ExpectDialog("Create new source file", wxID_OK);
    answerChooser({bad});
    qztest::ExpectDialog("New file '" + bad + "' could not be created", wxID_OK);
    command(frame, IdCreateFile);
    // The name must not enter the project when the write has failed, or the project would list a
    // file that does not exist.
    EXPECT_TRUE(frame->m_projectManager.isNewProjectFile(seq(bad)));
    EXPECT_TRUE(frame->GetProjectFileNames().empty());
    EXPECT_FALSE(frame->IsJobRunning());
}

TEST_F(CreateTest, ThePopupFolderStaysAfterACancelledChooserAndACancelledDialogChangesNothing)
{
    QzGuiFrame* frame = openFrame();
    wxMkdir(m_root + "/src");
    // Set to a folder other than the one passed in below, so that it shows whether the command has
    // taken the passed folder over.
    frame->SetSourceDirectory(m_root);
    qztest::ExpectDialog("Create new source file", wxID_CANCEL);
    // The dialog is cancelled, so the passed folder is dropped and the old one stays.
    frame->CreateAndAddSourceFile(m_root + "/src");
    EXPECT_EQ(frame->GetSourceDirectory(), m_root);
    // Accepting the dialog is enough for the passed folder to be kept, although the cancelled
    // chooser means that no file is made.
    qztest::ExpectDialog("Create new source file", wxID_OK);
    answerChooser({});
    frame->CreateAndAddSourceFile(m_root + "/src");
    EXPECT_EQ(frame->GetSourceDirectory(), m_root + "/src");
    EXPECT_FALSE(frame->IsJobRunning());
}

TEST_F(CreateTest, WithoutAProjectTheCommandsReportAndEnd)
{
    // A frame with no project opened in it, so both commands meet a missing precondition: they log
    // an error, show no dialog and do not leave the job marked as running.
    QzGuiFrame* frame = projectFrame();
    command(frame, IdCreateFile);
    command(frame, IdImportUml);
    EXPECT_TRUE(qztest::SeenDialogs().empty());
    EXPECT_TRUE(qztest::WasLogged("Assertion failed in file frame_create", wxLOG_Error));
    EXPECT_FALSE(frame->IsJobRunning());
    // The logged errors were expected, so they are removed once they have been checked.
    qztest::ClearLog();
}

TEST_F(CreateTest, NoProofOutputNameReportsAndOpensNothing)
{
    QzGuiFrame* frame = openFrame();
    const wxString source = m_root + "/a.qz";
    frame->AddFiles(wxArrayString(1, &source));
    // The command works on the selected file. Adding the file has to have selected it, or the rest
    // of the test would exercise an empty selection.
    ASSERT_EQ(frame->m_filesControl->GetSelectedFiles().size(), 1u);
    // A marker text: if the command wrote any status of its own, the comparison below would show
    // it.
    frame->SetStatusMessage("before");
    command(frame, IdFilesPopupOpenProof);
    EXPECT_TRUE(qztest::WasLogged("Assertion failed in file frame_create", wxLOG_Error));
    EXPECT_EQ(status(frame), "before");
    EXPECT_TRUE(qztest::SeenDialogs().empty());
    qztest::ClearLog();
}

// ---- Import UML --------------------------------------------------------------

class ImportTest : public CreateTest {
protected:
    void SetUp() override
    {
        // The base goes first, as m_root is used right after it. The model gets a folder of its
        // own, apart from the output folders, so a file generated beside the model by mistake can
        // be told from one in the right place. Tests with another model overwrite m_xmi before
        // they import.
        CreateTest::SetUp();
        m_xmi = m_root + "/model/shop.xmi";
        wxMkdir(m_root + "/model");
        write(m_xmi, kModel);
    }

    // Runs Import UML with the output folder text, all classes, one file
    // per class or one named `common`.  The XMI file is chosen when the
    // frame holds no session yet.
    void import(QzGuiFrame* frame, const wxString& output, bool perClass, const wxString& common = "all")
    {
        WriteConfigString("XMLfile", m_xmi);
        if (!frame->m_importSession)
            answerChooser({m_xmi});
        // Once the model is parsed and listed (parsing shows a notice that
        // turns the event loop, so the step waits for a timer tick).
        qztest::ExpectDialog("Import UML ...", [=](wxDialog& dialog) {
            // On the heap because it has to outlive this handler, which returns while the dialog
            // is still open.
            auto* timer = new wxTimer();
            // Shared by all ticks and set before the dialog is operated, so that a tick arriving
            // after that does nothing. The click below can turn the event loop again through
            // message boxes.
            auto done = std::make_shared<bool>(false);
            const wxLongLong deadline = wxGetLocalTimeMillis() + 10000;
            // The texts are captured by copy, since they are used after the outer handler has
            // returned. The dialog is captured by reference, which holds because the timer is
            // stopped before the dialog is closed from here.
            timer->Bind(wxEVT_TIMER, [=, &dialog](wxTimerEvent&) {
                if (*done)
                    return;
                auto* list = static_cast<wxListBox*>(dialog.FindWindow(ID_IMPORT_CLASS_LIST));
                const bool late = wxGetLocalTimeMillis() > deadline;
                // Ready means both that OK is enabled and that at least one class is listed. Until
                // then the tick returns and the next one looks again.
                if (!late && (!dialog.FindWindow(wxID_OK)->IsEnabled() || list->GetCount() == 0))
                    return;
                *done = true;
                timer->Stop();
                // Deleting the timer inside its own event handler would pull it away from under
                // the running call, so the deletion waits for the event loop.
                wxTheApp->CallAfter([timer] { delete timer; });
                // After ten seconds the dialog is cancelled, so that the modal loop ends and the
                // test fails instead of hanging.
                if (late) {
                    ADD_FAILURE() << "the import dialog never became ready";
                    dialog.EndModal(wxID_CANCEL);
                    return;
                }
                static_cast<wxTextCtrl*>(dialog.FindWindow(ID_IMPORT_OUTPUT_DIR))->SetValue(output);
                static_cast<wxTextCtrl*>(dialog.FindWindow(ID_IMPORT_COMMON_NAME))->SetValue(common);
                // Setting a radio button or a check box from code sends no event, so handlers for
                // a user's click on them do not run here.
                static_cast<wxRadioButton*>(dialog.FindWindow(ID_IMPORT_ALL))->SetValue(true);
                static_cast<wxCheckBox*>(dialog.FindWindow(ID_IMPORT_SEPARATE_FILES))->SetValue(perClass);
                wxWindow* ok = dialog.FindWindow(wxID_OK);
                // The click is sent through the button and not replaced by EndModal, so the
                // dialog's own handling of OK runs, with its checks and questions.
                wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
                click.SetEventObject(ok);
                ok->GetEventHandler()->ProcessEvent(click);
            });
            timer->Start(20);
            // No button's id, as the dialog is not answered yet: it stays open and the timer
            // finishes it later.
            return static_cast<int>(wxID_NONE);
        });
        command(frame, IdImportUml);
        EXPECT_FALSE(frame->IsJobRunning());
    }
    static bool noticeLeft()
    {
        // Looks at all top-level windows, hidden ones too, so a notice that was hidden but not
        // destroyed still counts. The cast keeps a main frame with the same title out.
        for (wxWindow* window : wxTopLevelWindows)
            if (window->GetLabel() == "Tolvan Tessivar" && dynamic_cast<wxDialog*>(window) != nullptr)
                return true;
        return false;
    }

    wxString m_xmi;
};

// Counts how often a notice of file generation (a modeless message dialog
// saying "Generating file ...") is put on screen.
class GenerationNoticeShows : public wxEventFilter {
public:
    // The filter is registered for the whole program and sees events before their handlers do. The
    // destructor must take it out again, or the list would keep a pointer to a dead object.
    GenerationNoticeShows() { wxEvtHandler::AddFilter(this); }
    ~GenerationNoticeShows() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        // An event without an object gives a null pointer here, and the cast passes it on as null.
        auto* notice = dynamic_cast<ModelessMessageDlg*>(event.GetEventObject());
        // The same event type reports hiding as well, so IsShown is needed to count showings
        // alone. The type is tested first because the cast to wxShowEvent is valid only for that
        // type.
        if (event.GetEventType() != wxEVT_SHOW || !static_cast<wxShowEvent&>(event).IsShown() || notice == nullptr)
            return Event_Skip;
        for (wxWindow* child : notice->GetChildren())
            if (dynamic_cast<wxStaticText*>(child) != nullptr && child->GetLabel().StartsWith("Generating file"))
                ++count;
        // Skip lets the event go on to its normal handlers, so counting does not change what the
        // program does.
        return Event_Skip;
    }
    int count = 0;
};

bool holdsControlCharacter(const wxString& text)
{
    // Line feeds count as control characters too, so a caller that permits line breaks has to
    // replace them first.
    for (wxUniChar c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

TEST_F(ImportTest, OneFilePerClassIsGeneratedAndAdded)
{
    QzGuiFrame* frame = openFrame();
    wxMkdir(m_root + "/out");
    import(frame, m_root + "/out", true);
    for (const char* name : {"Customer", "Order"}) {
        const wxString path = m_root + "/out/" + name + ".qz";
        EXPECT_TRUE(wxFileExists(path)) << name;
        EXPECT_FALSE(frame->m_projectManager.isNewProjectFile(seq(path))) << name;
    }
    // The source directory becomes the folder of the XMI file, not the output folder.
    EXPECT_EQ(frame->GetSourceDirectory(), m_root + "/model");
    EXPECT_FALSE(noticeLeft());
    ASSERT_TRUE(frame->m_importSession);
    // The second import reuses the session: no chooser; the files are
    // there now, so each is asked about, and one already in the project is
    // reported by the adding.
    const ImportSession first = frame->m_importSession;
    // The two answers lead different ways: Customer is written again and then reported as already
    // in the project, while Order is left alone and reported as skipped. The project therefore
    // still has two files at the end.
    qztest::ExpectDialog("'" + m_root + "/out/Customer.qz' already exists", wxID_YES);
    qztest::ExpectDialog("'" + m_root + "/out/Order.qz' already exists", wxID_NO);
    qztest::ExpectDialog("Skipped creation of file '" + m_root + "/out/Order.qz'", wxID_OK);
    qztest::ExpectDialog("Not adding '" + m_root + "/out/Customer.qz' since it is already in the project!",
                         wxID_OK);
    import(frame, m_root + "/out", true);
    EXPECT_EQ(frame->m_importSession, first);
    EXPECT_EQ(frame->GetProjectFileNames().size(), 2u);
}

TEST_F(ImportTest, AReadOnlyClassFileIsSkippedAndTheOthersMade)
{
    QzGuiFrame* frame = openFrame();
    wxMkdir(m_root + "/out");
    const wxString order = m_root + "/out/Order.qz";
    write(order, "keep");
    // With write permission gone the file is not offered for replacement: one box reports that it
    // is read-only, a second that it was skipped, and the run goes on with the other class.
    chmod(order.utf8_string().c_str(), 0444);
    qztest::ExpectDialog("A read-only file by the name '" + order + "'", wxID_OK);
    qztest::ExpectDialog("Skipped creation of file '" + order + "'", wxID_OK);
    import(frame, m_root + "/out", true);
    EXPECT_EQ(contents(order), "keep");
    EXPECT_TRUE(wxFileExists(m_root + "/out/Customer.qz"));
    EXPECT_EQ(frame->GetProjectFileNames(), std::vector<wxString>{m_root + "/out/Customer.qz"});
    const auto& seen = qztest::SeenDialogs();
    // Searched by its text, because the box about the read-only file is in the same list.
    auto skipped = std::find_if(seen.begin(), seen.end(),
                                [](const qztest::SeenDialog& d) { return d.message.StartsWith("Skipped"); });
    ASSERT_NE(skipped, seen.end());
    EXPECT_EQ(skipped->title, "UML importer");
}

TEST_F(ImportTest, ARelativeFolderIsTheProjectsAndTheCommonFileIsNotAskedAbout)
{
    QzGuiFrame* frame = openFrame();
    wxMkdir(m_root + "/gen");
    const wxString workingBefore = wxGetCwd();
    // Moved away from the project's folder on purpose: a relative "gen" resolved against the
    // working directory would end up under model/gen, which is checked below.
    wxSetWorkingDirectory(m_root + "/model");
    import(frame, "gen", true);
    EXPECT_TRUE(wxFileExists(m_root + "/gen/Order.qz"));
    EXPECT_FALSE(wxFileExists(m_root + "/model/gen/Order.qz"));
    // One common file: the question about replacing it is the dialog's.
    write(m_root + "/gen/all.qz", "old");
    qztest::ExpectDialog("'" + m_root + "/gen/all.qz' already exists", wxID_YES);
    import(frame, "gen", false, "all");
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    wxSetWorkingDirectory(workingBefore);
    EXPECT_NE(contents(m_root + "/gen/all.qz"), "old");
    EXPECT_FALSE(frame->m_projectManager.isNewProjectFile(seq(m_root + "/gen/all.qz")));
    EXPECT_FALSE(noticeLeft());
}

TEST_F(ImportTest, ANoticeIsShownAtMostOnceForTheWholeRun)
{
    // Enough classes for the run to outlast the notice's delay on most
    // machines (whether it does is up to the machine); a notice for each
    // file would be shown hundreds of times.
    constexpr int kClasses = 300;
    std::string model = "<?xml version='1.0'?><XMI xmi.version='1.2' xmlns:UML='org.omg.xmi.namespace.UML'>"
                        "<XMI.header/><XMI.content><UML:Model xmi.id='M' name='Many'><UML:Namespace.ownedElement>";
    // Empty classes with distinct names, Class0 to Class299, so that each yields a file of its
    // own.
    for (int i = 0; i < kClasses; ++i)
        model += "<UML:Class xmi.id='C" + std::to_string(i) + "' name='Class" + std::to_string(i) + "'/>";
    model += "</UML:Namespace.ownedElement></UML:Model></XMI.content></XMI>\n";
    write(m_xmi, model);
    QzGuiFrame* frame = openFrame();
    wxMkdir(m_root + "/out");
    // Put in place after the frame is open and before the import; it counts until the end of the
    // test.
    GenerationNoticeShows shows;
    import(frame, m_root + "/out", true);
    EXPECT_EQ(frame->GetProjectFileNames().size(), static_cast<size_t>(kClasses));
    EXPECT_LE(shows.count, 1);
    EXPECT_FALSE(noticeLeft());
    // One common file: one step, its notice shown at once.
    shows.count = 0;
    import(frame, m_root + "/out", false, "all");
    EXPECT_TRUE(wxFileExists(m_root + "/out/all.qz"));
    // Exactly one here, where the run above may also have shown none because of the delay.
    EXPECT_EQ(shows.count, 1);
    EXPECT_FALSE(noticeLeft());
}

TEST_F(ImportTest, RefusedClassNamesAreShownEscapedAndNamedInBothModes)
{
    write(m_xmi, kControlNamesXmi);
    QzGuiFrame* frame = openFrame();
    wxMkdir(m_root + "/out");
    // One file per class: each refused class in a message of its own, the
    // plain one made.
    for (const char* shown : {"Del\\x7f", "Line\\nFeed", "Tab\\tbed"})
        qztest::ExpectDialog(wxString::Format("Failed to generate file for XML described class '%s'!", shown),
                             wxID_OK);
    import(frame, m_root + "/out", true);
    EXPECT_EQ(frame->GetProjectFileNames(), std::vector<wxString>{m_root + "/out/Plain.qz"});
    wxArrayString made;
    // Looks at the disk as well as the project, so a half-made file of a refused class would be
    // found even though it was never added.
    wxDir::GetAllFiles(m_root + "/out", &made);
    EXPECT_EQ(made.size(), 1u);
    // One common file: written without the refused classes, each named in
    // the box of the run's warnings.
    qztest::ExpectDialog("The generated files differ from the model:", wxID_OK);
    import(frame, m_root + "/out", false, "all");
    ASSERT_TRUE(wxFileExists(m_root + "/out/all.qz"));
    wxString all;
    ASSERT_TRUE(wxFile(m_root + "/out/all.qz").ReadAll(&all));
    EXPECT_NE(all.Find("class Plain ^="), wxNOT_FOUND);
    EXPECT_EQ(all.Find("Feed"), wxNOT_FOUND);
    const wxString box = qztest::SeenDialogs().back().message;
    // The doubled backslashes give the visible text: the box must show the four characters \x7f,
    // not the character they stand for.
    for (const char* shown : {"Del\\x7f", "Line\\nFeed", "Tab\\tbed"})
        EXPECT_TRUE(box.Contains(wxString::Format("of the name of class '%s' would change the generated text and "
                                                  "the class is left out.",
                                                  shown)))
            << box;
    // Nothing else in them breaks a line.
    int failures = 0;
    for (const qztest::SeenDialog& dialog : qztest::SeenDialogs()) {
        wxString oneLine = dialog.message;
        // Line breaks that lay out the message are allowed, so they are replaced before the check;
        // other control characters would have come from a class name.
        oneLine.Replace("\n", " ");
        EXPECT_FALSE(holdsControlCharacter(oneLine)) << dialog.message;
        if (dialog.message.StartsWith("Failed"))
            ++failures;
    }
    // Three from the first run, one for each refused class. The second run adds none, since it
    // names them together in its box of warnings.
    EXPECT_EQ(failures, 3);
}

TEST_F(ImportTest, AMemberWhoseNameCannotBeWrittenIsLeftOutOfItsClassAndNamed)
{
    // The line feed is written as a character reference because an XML parser turns a literal one
    // in an attribute into a space. The name then reaches the importer as x, a real line break and
    // "end;".
    write(m_xmi, "<?xml version='1.0'?><XMI xmi.version='1.2' xmlns:UML='org.omg.xmi.namespace.UML'><XMI.header/>"
                 "<XMI.content><UML:Model xmi.id='M' name='Odd'><UML:Namespace.ownedElement>"
                 "<UML:Class xmi.id='C1' name='Member'><UML:Classifier.feature>"
                 "<UML:Attribute xmi.id='A1' name='x&#10;end;'/></UML:Classifier.feature></UML:Class>"
                 "<UML:Class xmi.id='C2' name='Plain'/>"
                 "</UML:Namespace.ownedElement></UML:Model></XMI.content></XMI>\n");
    QzGuiFrame* frame = openFrame();
    wxMkdir(m_root + "/out");
    qztest::ExpectDialog("The generated files differ from the model:", wxID_OK);
    import(frame, m_root + "/out", true);
    EXPECT_TRUE(qztest::SeenDialogs().back().message.Contains("'x\\nend;'")) << qztest::SeenDialogs().back().message;
    // Losing a member does not cost the class: Member still gets its file, next to Plain.
    EXPECT_EQ(frame->GetProjectFileNames(),
              (std::vector<wxString>{m_root + "/out/Member.qz", m_root + "/out/Plain.qz"}));
    wxString member;
    ASSERT_TRUE(wxFile(m_root + "/out/Member.qz").ReadAll(&member));
    // The attribute left out was the only one of the class, so no variable may appear in its file.
    EXPECT_EQ(member.Find("var "), wxNOT_FOUND);
    // The same warning again in the same session: the run shows its own.
    qztest::ExpectDialog("The generated files differ from the model:", wxID_OK);
    import(frame, m_root + "/out", false, "all");
    EXPECT_TRUE(wxFileExists(m_root + "/out/all.qz"));
    EXPECT_TRUE(qztest::SeenDialogs().back().message.Contains("'x\\nend;'")) << qztest::SeenDialogs().back().message;
}

// Every warning of a run reaches the user, in the order of the model: the
// box lists the first ten and says where the others are, the Results window
// lists them all, by line and column as numbers ("(9,..)" before
// "(10,..)"); and an import that repeats one shows its warnings again.
TEST_F(ImportTest, EveryWarningOfEachRunIsShownAndListedInTheResultsWindow)
{
    constexpr int kLeftOut = 20;
    std::string model = "<?xml version='1.0'?>\n<XMI xmi.version='1.2' xmlns:UML='org.omg.xmi.namespace.UML'>\n"
                        "<XMI.content><UML:Model xmi.id='M' name='Odd'><UML:Namespace.ownedElement>\n"
                        "<UML:Class xmi.id='C1' name='Member'><UML:Classifier.feature>\n";
    // The attributes stand one to a line, after four lines of heading, so m0 is on the fifth line
    // of the text and m19 on the twenty-fourth. The window's numbers count from zero: they run
    // from (4, to (23,.
    for (int i = 0; i < kLeftOut; ++i)
        model += "<UML:Attribute xmi.id='A" + std::to_string(i) + "' name='m" + std::to_string(i) + ";x'/>\n";
    model += "</UML:Classifier.feature></UML:Class>\n</UML:Namespace.ownedElement></UML:Model></XMI.content></XMI>\n";
    write(m_xmi, model);
    QzGuiFrame* frame = openFrame();
    wxMkdir(m_root + "/out");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // Emptied before each run, so that the search below finds this run's warnings and not
        // those of the run before.
        frame->m_results->Clear();
        // (A common file already in the project is refused by the dialog:
        // the second run writes another, with the same warnings.)
        const wxString common = run == 0 ? "all" : "again";
        qztest::ExpectDialog("The generated files differ from the model:", wxID_OK);
        import(frame, m_root + "/out", false, common);
        EXPECT_TRUE(wxFileExists(m_root + "/out/" + common + ".qz"));
        const wxString box = qztest::SeenDialogs().back().message;
        EXPECT_TRUE(box.Contains("'m0;x'")) << box;
        EXPECT_TRUE(box.Contains("'m9;x'")) << box;
        // The quotes and the semicolon are part of the searched text, so 'm1;x' is not mistaken
        // for the start of 'm10;x'. Ten of the twenty are shown, m0 to m9, which leaves the "10
        // more" of the next check.
        EXPECT_FALSE(box.Contains("'m10;x'")) << box;
        EXPECT_TRUE(box.Contains("... and 10 more: all 20 are listed in the Results window.")) << box;
        // The Results window: all twenty, each once, in the model's order.
        const wxString results = frame->m_results->GetValue();
        // One before the first position, so that a name found at the very start of the text still
        // counts as later.
        int at = -1;
        for (int i = 0; i < kLeftOut; ++i) {
            const wxString name = "'m" + std::to_string(i) + ";x'";
            const int found = results.Find(name);
            ASSERT_NE(found, wxNOT_FOUND) << name << "\n" << results;
            EXPECT_GT(found, at) << name;
            // Searches on from just behind the match, so a second listing of the same warning is
            // caught.
            EXPECT_EQ(results.Mid(found + 1).Find(name), wxNOT_FOUND) << name;
            at = found;
        }
        // Line 4 comes before line 10 and line 23 last.
        EXPECT_LT(results.Find("(4,"), results.Find("(10,")) << results;
        EXPECT_NE(results.Find("(23,"), wxNOT_FOUND) << results;
    }
}

}  // namespace
