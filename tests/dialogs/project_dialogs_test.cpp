// The configuration manager, the new project and new source file dialogs,
// the batch build manager and the cross-reference dialog, each run through
// its real modal loop with a script inside it.
#include "project_dialogs_fixture.hpp"

#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include "gui_base/FrameServices.hpp"

#include "dialogs/BatchBuildDlg.hpp"
#include "dialogs/NameListBox.hpp"
#include "dialogs/ConfigsDlg.hpp"
#include "dialogs/NewFileDlg.hpp"
#include "dialogs/NewProjectDlg.hpp"
#include "dialogs/XrefDlg.hpp"
#include "gui_base/GuiUtils.hpp"

using namespace qztest;

namespace {

using Names = std::vector<wxString>;

// ---- Configuration manager ------------------------------------------------------

class ConfigsDialog : public ProjectDialogTest {
protected:
    // Shows the dialog with `script` inside; answers the modal result.
    int run(std::function<void(ConfigsDlgClass&)> script)
    {
        // The dialog lives on the stack of this call, so its result fields can still be read after
        // ShowModal returns and before it is destroyed.
        ConfigsDlgClass dialog(frame, &pm, env);
        // RunInside only registers the script; the modal loop started by ShowModal runs it. The
        // registration therefore has to come first, and the script has to end the dialog itself,
        // otherwise ShowModal does not return.
        RunInside("Configuration manager", [script](wxDialog& d) { script(static_cast<ConfigsDlgClass&>(d)); });
        const int result = dialog.ShowModal();
        // The flags are copied into the fixture because the dialog is gone once run returns. A
        // test that calls run several times sees those of the last call.
        changed = dialog.m_changed;
        copied = dialog.m_copied;
        return result;
    }
    bool changed = false;
    bool copied = false;
};

// Starts from the single configuration of a fresh project, where Remove is disabled, and shows
// that a copy both enables Remove and becomes the selected entry.
TEST_F(ConfigsDialog, SingleConfigurationCannotBeRemovedUntilCopied)
{
    EXPECT_EQ(run([](ConfigsDlgClass& d) {
                  EXPECT_EQ(Entries(d, ID_CONFIGS_LIST), Names{"Default configuration"});
                  EXPECT_EQ(Selected(d, ID_CONFIGS_LIST), "Default configuration");
                  EXPECT_FALSE(Enabled(d, ID_CONFIGS_REMOVE));
                  // The answer to the nested text entry is queued before the click, because Click
                  // processes the button event directly and the nested dialog opens and closes
                  // within that call.
                  AnswerTextEntry("Copy configuration", "Debug");
                  Click(d, ID_CONFIGS_COPY);
                  EXPECT_TRUE(Enabled(d, ID_CONFIGS_REMOVE));
                  EXPECT_EQ(Selected(d, ID_CONFIGS_LIST), "Debug");
                  Click(d, wxID_CANCEL);
              }),
              wxID_CANCEL);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(copied);
    // The copy stays in the project; Close keeps the active configuration.
    EXPECT_EQ(configs(), (Names{"Default configuration", "Debug"}));
    // The list selection had moved to "Debug", but only OK turns the selected entry into the
    // active configuration.
    EXPECT_EQ(W(pm.getActiveConfigName()), "Default configuration");
}

TEST_F(ConfigsDialog, RefusedNamesChangeNothing)
{
    // "Debug" is active and therefore selected when the dialog opens, so the rename cases below
    // all try to rename "Debug".
    addConfigs({"Debug"}, "Debug");
    struct Case {
        const char* caption;
        int button;
        wxString typed;
        const char* message;
    };
    // Copy and rename are each tried with an empty name and with a name already in use. Rename is
    // tried with two used names: "Debug" is the entry's own name, "Default configuration" that of
    // another entry.
    const Case cases[] = {
        {"Copy configuration", ID_CONFIGS_COPY, "", "Invalid configuration name entered, copy failed!"},
        {"Copy configuration", ID_CONFIGS_COPY, "Debug", "New configuration MUST have a distinct name, copy failed!"},
        {"Rename configuration", ID_CONFIGS_RENAME, "", "Invalid configuration name entered, rename failed!"},
        {"Rename configuration", ID_CONFIGS_RENAME, "Debug", "New configuration name MUST be distinct, rename failed!"},
        {"Rename configuration", ID_CONFIGS_RENAME, "Default configuration",
         "New configuration name MUST be distinct, rename failed!"},
    };
    // Capturing the cases by reference works because run does not return before the modal loop,
    // and so the script, has finished.
    run([&](ConfigsDlgClass& d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.message);
            AnswerTextEntry(c.caption, c.typed);
            // Each click opens two dialogs in turn, the text entry and then the refusal, and both
            // are queued in that order. Counting the manager itself, the first refusal is the
            // third dialog seen, which is index 2 in the title check at the end.
            qztest::ExpectDialog(c.message, wxID_OK);
            Click(d, c.button);
        }
        // A cancelled entry changes nothing and says nothing.
        AnswerTextEntry("Copy configuration", "Other", wxID_CANCEL);
        Click(d, ID_CONFIGS_COPY);
        AnswerTextEntry("Rename configuration", "Other", wxID_CANCEL);
        Click(d, ID_CONFIGS_RENAME);
        // The list box is sorted, so "Debug" comes first here, while configs() below reports the
        // order in which the project registered the names.
        EXPECT_EQ(Entries(d, ID_CONFIGS_LIST), (Names{"Debug", "Default configuration"}));
        Click(d, wxID_CANCEL);
    });
    EXPECT_FALSE(changed);
    EXPECT_EQ(configs(), (Names{"Default configuration", "Debug"}));
    // Refusals are titled with the application title.
    EXPECT_EQ(qztest::SeenDialogs()[2].title, GetAppTitle());
}

TEST_F(ConfigsDialog, NamesDifferingInCaseAreDistinct)
{
    // Two names that differ only in case are both registered, with the later one active. A lookup
    // that ignored case could stop at "Debug" and select the wrong entry.
    addConfigs({"Debug", "debug"}, "debug");
    run([](ConfigsDlgClass& d) {
        // The active "debug" is the one selected, not "Debug".
        EXPECT_EQ(Selected(d, ID_CONFIGS_LIST), "debug");
        // A third spelling must pass the check for distinct names, which has to compare exactly to
        // let it through.
        AnswerTextEntry("Copy configuration", "DEBUG");
        Click(d, ID_CONFIGS_COPY);
        EXPECT_EQ(Selected(d, ID_CONFIGS_LIST), "DEBUG");
        Click(d, wxID_CANCEL);
    });
    EXPECT_EQ(configs(), (Names{"Default configuration", "Debug", "debug", "DEBUG"}));
}

TEST_F(ConfigsDialog, RenameKeepsTheListSortedAndTheEntrySelected)
{
    // The sorted list opens as Beta, Default configuration, Gamma with Beta selected, so the new
    // name Zeta has to move the entry from the first position to the last.
    addConfigs({"Beta", "Gamma"}, "Beta");
    run([](ConfigsDlgClass& d) {
        AnswerTextEntry("Rename configuration", "Zeta");
        Click(d, ID_CONFIGS_RENAME);
        EXPECT_EQ(Entries(d, ID_CONFIGS_LIST), (Names{"Default configuration", "Gamma", "Zeta"}));
        EXPECT_EQ(Selected(d, ID_CONFIGS_LIST), "Zeta");
        Click(d, wxID_OK);
    });
    EXPECT_TRUE(changed);
    EXPECT_FALSE(copied);
    // The project keeps the renamed configuration in its old place, second after the default one;
    // only the list box sorts. The active configuration carries the new name.
    EXPECT_EQ(configs(), (Names{"Default configuration", "Zeta", "Gamma"}));
    EXPECT_EQ(W(pm.getActiveConfigName()), "Zeta");
}

TEST_F(ConfigsDialog, RemovalSelectsANeighbourAndAsksForTheActiveOne)
{
    // The default configuration is made active so that the last entry of the sorted list is also
    // the one whose removal needs a confirmation.
    addConfigs({"A", "B", "C"}, "Default configuration");
    run([](ConfigsDlgClass& d) {
        auto* list = static_cast<wxListBox*>(d.FindWindow(ID_CONFIGS_LIST));
        // Sorted: A B C Default configuration.  The last goes: the new last
        // is selected.  It is the active one, so the user is asked; No and
        // Escape (cancel) keep it.
        list->SetSelection(3);
        for (int answer : {wxID_NO, wxID_CANCEL}) {
            qztest::ExpectDialog("Warning: You are about to remove the currently active configuration, are you sure?",
                                 answer);
            Click(d, ID_CONFIGS_REMOVE);
            // The count is checked after each refusal, so a removal done before the answer was
            // looked at would be noticed.
            EXPECT_EQ(list->GetCount(), 4u);
        }
        // A fragment of the message is enough to match the expected dialog.
        qztest::ExpectDialog("currently active configuration", wxID_YES);
        Click(d, ID_CONFIGS_REMOVE);
        EXPECT_EQ(Entries(d, ID_CONFIGS_LIST), (Names{"A", "B", "C"}));
        // Position 3 no longer exists after the removal, so the selection falls back to position
        // 2, which is "C".
        EXPECT_EQ(Selected(d, ID_CONFIGS_LIST), "C");
        // A middle one, not the active one: the entry that moved into its place.
        d.m_projectManager->setActiveConfig(R("C"));
        // With "C" active, position 1 is "B" and goes without a question. "C" moves from position
        // 2 to 1 and is selected there.
        list->SetSelection(1);
        Click(d, ID_CONFIGS_REMOVE);
        EXPECT_EQ(Selected(d, ID_CONFIGS_LIST), "C");
        // Now the list is A, C. Removing position 0 moves "C" from 1 to 0, and as the only entry
        // left it can't be removed, so the button is disabled again.
        list->SetSelection(0);
        Click(d, ID_CONFIGS_REMOVE);
        EXPECT_EQ(Entries(d, ID_CONFIGS_LIST), Names{"C"});
        EXPECT_FALSE(Enabled(d, ID_CONFIGS_REMOVE));
        Click(d, wxID_CANCEL);
    });
    EXPECT_TRUE(changed);
    // Removals reach the project at once; closing with Cancel does not bring the entries back.
    EXPECT_EQ(configs(), Names{"C"});
}

TEST_F(ConfigsDialog, SelectActivatesWithoutMarkingTheProjectChanged)
{
    // The active configuration is deliberately not "Debug", so that the dialog has a real change
    // of the active one to make.
    addConfigs({"Debug"}, "Default configuration");
    qzrt::PmResult::_eEnum result = qzrt::PmResult::FileWriteError;
    pm.saveProject(*env, result);
    // Adding the configuration had altered the project. Saving clears that mark, so a changed
    // project at the end could only come from the dialog.
    ASSERT_FALSE(pm.isProjectChanged());
    EXPECT_EQ(run([](ConfigsDlgClass& d) {
                  // In the sorted list "Debug" is at position 0, ahead of "Default configuration".
                  static_cast<wxListBox*>(d.FindWindow(ID_CONFIGS_LIST))->SetSelection(0);
                  Click(d, wxID_OK);
              }),
              wxID_OK);
    EXPECT_EQ(W(pm.getActiveConfigName()), "Debug");
    EXPECT_FALSE(pm.isProjectChanged());
    EXPECT_FALSE(changed);
}

// ---- New project and new source file -------------------------------------------

TEST_F(ProjectDialogTest, ProjectTypeOpensOnTheFirstChoice)
{
    // The second choice is taken first. The next round opens a new dialog and again expects
    // position 0, which shows that the earlier choice of 1 was not remembered.
    for (int choice : {1, 0}) {
        NewProjectDialogClass dialog(frame);
        RunInside("Select project type", [choice](wxDialog& d) {
            auto* kind = static_cast<wxRadioBox*>(d.FindWindow(ID_NEWPROJECT_KIND));
            EXPECT_EQ(kind->GetSelection(), 0);
            EXPECT_EQ(kind->GetString(1), "C or C++ files - create a new jQx project");
            kind->SetSelection(choice);
            Click(d, wxID_OK);
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        // The flag follows the position: 1 gives true and 0 gives false.
        EXPECT_EQ(dialog.m_isJqxProject, choice == 1);
    }
}

TEST_F(ProjectDialogTest, ArrowKeysSelectTheProjectTypeTheyMoveTo)
{
    constexpr unsigned kDown = 0xff54, kUp = 0xff52;
    // With two items both directions reach the same positions. Down goes 0 to 1 and then wraps to
    // 0; Up wraps from 0 to 1 and then goes to 0.
    for (bool down : {true, false}) {
        NewProjectDialogClass dialog(frame);
        RunInside("Select project type", [down](wxDialog& d) {
            auto* kind = static_cast<wxRadioBox*>(d.FindWindow(ID_NEWPROJECT_KIND));
            int reported = -1;
            // The handler records the position the event reports and skips the event, so that the
            // dialog's own handlers still get it.
            kind->Bind(wxEVT_RADIOBOX, [&reported](wxCommandEvent& event) {
                reported = event.GetInt();
                event.Skip();
            });
            // Down from the first item, or Up past it to the last: the item
            // moved to is selected and reported, and Return takes it.
            qztest::PressKey(*kind, down ? kDown : kUp);
            EXPECT_EQ(kind->GetSelection(), 1);
            // Checks the event as well as the selection: a selection moved by code alone would
            // leave the recorded value at -1.
            EXPECT_EQ(reported, 1);
            qztest::PressKey(*kind, down ? kDown : kUp);
            EXPECT_EQ(kind->GetSelection(), 0);
            // After the two moves the selection is back at 0, so one more Down puts it on 1, and
            // Return then accepts the dialog without a click on OK.
            qztest::PressKey(*kind, kDown);
            qztest::PressKey(*kind, qztest::kKeyReturn);
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_TRUE(dialog.m_isJqxProject) << down;
    }
}

// Serves both as the state expected on opening and as the state to enter. The contents value is
// the position in the radio box, from 0 to 2.
struct NewFileState {
    wxString author;
    int contents;
    bool open;
};

// Reads the controls themselves, not the dialog's members, so it tells what the user would see.
// The casts are unchecked: each id must belong to a control of the type named here.
NewFileState newFileState(wxDialog& d)
{
    return {static_cast<wxTextCtrl*>(d.FindWindow(ID_NEWFILE_AUTHOR))->GetValue(),
            static_cast<wxRadioBox*>(d.FindWindow(ID_NEWFILE_CONTENTS))->GetSelection(),
            static_cast<wxCheckBox*>(d.FindWindow(ID_NEWFILE_OPEN))->GetValue()};
}

// Opens the new-file dialog, checks what it shows, then sets the controls
// and ends it with `button` (or Escape when it is wxID_NONE).
int runNewFile(wxWindow* parent, const NewFileState& shown, const NewFileState& chosen, int button,
               NewFileDlgClass** out = nullptr)
{
    // Created on the heap because a caller may want to read the results after this function
    // returns. With `out` given the dialog passes to the caller, who must call Destroy; without it
    // the function does so itself.
    auto* dialog = new NewFileDlgClass(parent);
    // The reference captures stay valid because ShowModal below runs the script before this
    // function returns.
    RunInside("Create new source file", [&](wxDialog& d) {
        const NewFileState now = newFileState(d);
        EXPECT_EQ(now.author, shown.author);
        EXPECT_EQ(now.contents, shown.contents);
        EXPECT_EQ(now.open, shown.open);
        static_cast<wxTextCtrl*>(d.FindWindow(ID_NEWFILE_AUTHOR))->SetValue(chosen.author);
        static_cast<wxRadioBox*>(d.FindWindow(ID_NEWFILE_CONTENTS))->SetSelection(chosen.contents);
        static_cast<wxCheckBox*>(d.FindWindow(ID_NEWFILE_OPEN))->SetValue(chosen.open);
        // wxID_NONE cannot name a button here, so it is free to stand for the key press.
        if (button == wxID_NONE)
            PressEscape(d);
        else
            Click(d, button);
    });
    const int result = dialog->ShowModal();
    if (out != nullptr)
        *out = dialog;
    else
        dialog->Destroy();
    return result;
}

TEST_F(ProjectDialogTest, NewFileRemembersItsChoices)
{
    // Defaults, then "None" with a cleared author.
    NewFileDlgClass* dialog = nullptr;
    // The first state is what a fresh settings store gives. The author field is then emptied, and
    // the dialog reports "not specified" in place of the empty text.
    EXPECT_EQ(runNewFile(frame, {"not specified", 0, true}, {"", 2, false}, wxID_OK, &dialog), wxID_OK);
    EXPECT_EQ(dialog->m_author, "not specified");
    EXPECT_EQ(dialog->m_contents, 2);
    EXPECT_FALSE(dialog->m_openInEditor);
    dialog->Destroy();
    // The fallback passed to each read is the opposite of the expected value, so a key that was
    // never written makes the check fail.
    EXPECT_FALSE(ReadConfigBool("FileCreateGenSkeleton", true));
    EXPECT_EQ(ReadConfigString("FileCreateCurAuthor", L""), "not specified");

    // "None" is shown again; "Program entry point" is remembered as a skeleton.
    EXPECT_EQ(runNewFile(frame, {"not specified", 2, false}, {"Ann", 1, true}, wxID_OK, &dialog), wxID_OK);
    // The dialog reports the exact position, but the setting only keeps whether a skeleton is
    // wanted. Position 1 is stored as true, and the next opening therefore shows position 0, not
    // 1.
    EXPECT_EQ(dialog->m_contents, 1);
    dialog->Destroy();
    // The same opening state is expected in this run and the next. Had Cancel stored "Bob", 2 or
    // false, the Escape run would show it.
    EXPECT_EQ(runNewFile(frame, {"Ann", 0, true}, {"Bob", 2, false}, wxID_CANCEL), wxID_CANCEL);
    EXPECT_EQ(runNewFile(frame, {"Ann", 0, true}, {"Bob", 2, false}, wxID_NONE), wxID_CANCEL);
    // Neither Cancel nor Escape wrote anything.
    EXPECT_EQ(ReadConfigString("FileCreateCurAuthor", L""), "Ann");
    // Here the fallback is false, so true can only come from the values stored by the earlier OK.
    EXPECT_TRUE(ReadConfigBool("FileCreateGenSkeleton", false));
    EXPECT_TRUE(ReadConfigBool("FileCreateAutoOpen", false));
}

// ---- Batch build manager ---------------------------------------------------------

// The main window's part the batch dialog uses: its remembered choices.
class TestFrameServices : public FrameServices {
public:
    // Keeps a plain pointer to the frame and a reference to the project manager, so the object
    // must not be used after the fixture that owns them. The environment is held by its own
    // handle.
    explicit TestFrameServices(wxFrame* frame, qzrt::ProjectManager& pm,
                               const qzrt::_eHndl<qzrt::Environment>& env)
        : m_frame(frame), m_pm(pm), m_env(env)
    {
    }
    wxFrame* GetFrameWindow() override { return m_frame; }
    qzrt::ProjectManager& GetProjectManager() override { return m_pm; }
    const qzrt::_eHndl<qzrt::Environment>& GetEnvironment() const override { return m_env; }
    // The batch dialog's choices live in members of the base class. The overrides from here on
    // give fixed or empty answers, apart from the source directory, which is stored and returned.
    std::vector<wxString> GetProjectFileNames() const override { return {}; }
    std::vector<wxString> GetHeaderSearchDirs() const override { return {}; }
    int GetSourceTabWidth() const override { return 4; }
    bool SetFileWritable(const wxString&, bool) override { return false; }
    bool IsJobRunning() const override { return false; }
    void SetJobRunning(bool) override {}
    void SetStatusMessage(const wxString&) override {}
    void UpdateMenusAndToolbars() override {}
    wxString GetSourceDirectory() const override { return m_sourceDir; }
    void SetSourceDirectory(const wxString& directory) override { m_sourceDir = directory; }
    wxString CreateTempFileName(const wxString&) override { return {}; }

private:
    wxFrame* m_frame;
    qzrt::ProjectManager& m_pm;
    qzrt::_eHndl<qzrt::Environment> m_env;
    wxString m_sourceDir;
};

// Adds a substitute for the main window's services to the project fixture and installs it for the
// length of one test, so that several dialog runs in a test share the same remembered choices.
class BatchDialog : public ProjectDialogTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it creates the environment, the project and the
        // frame that the services are built from.
        ProjectDialogTest::SetUp();
        services = std::make_unique<TestFrameServices>(frame, pm, env);
        // The services installed before are kept so that TearDown can put them back.
        previous = SetFrameServices(services.get());
        addConfigs({"Debug", "debug", "Release"}, "Debug");
    }
    void TearDown() override
    {
        // The earlier services must be back in place before the fixture's members are destroyed,
        // or the installed pointer would be left referring to a deleted object.
        SetFrameServices(previous);
        ProjectDialogTest::TearDown();
    }

    int run(std::function<void(BatchBuildDlgClass&)> script)
    {
        BatchBuildDlgClass dialog(frame, &pm);
        RunInside("Batch build manager", [script](wxDialog& d) { script(static_cast<BatchBuildDlgClass&>(d)); });
        const int result = dialog.ShowModal();
        // The build mode is taken from the dialog before it goes out of scope. Like the return
        // value, it describes the latest run.
        mode = dialog.m_buildMode;
        return result;
    }

    // Replaces the current selection instead of adding to it; an empty list of positions leaves
    // nothing selected. The order of the positions has no effect, since a list box reports its
    // selection by position.
    static void select(wxDialog& d, int id, std::initializer_list<int> positions)
    {
        auto* list = static_cast<wxListBox*>(d.FindWindow(id));
        list->DeselectAll();
        for (int position : positions)
            list->SetSelection(position);
    }
    // Setting the value from code sends no checkbox event, so the dialog has to read the box when
    // OK is pressed for the change to count.
    static void check(wxDialog& d, int id, bool value)
    {
        static_cast<wxCheckBox*>(d.FindWindow(id))->SetValue(value);
    }

    std::unique_ptr<TestFrameServices> services;
    FrameServices* previous = nullptr;
    // Starts at -1 so that a mode of 0, which a cancelled dialog gives, can be told from no run at
    // all.
    int mode = -1;
};

TEST_F(BatchDialog, AddsEachConfigurationOnceComparingNamesExactly)
{
    run([](BatchBuildDlgClass& d) {
        // This list keeps the project's order and is not sorted like the configuration manager's.
        // The active "Debug" is selected on opening.
        EXPECT_EQ(Entries(d, ID_BATCH_AVAILABLE), (Names{"Default configuration", "Debug", "debug", "Release"}));
        EXPECT_EQ(Selected(d, ID_BATCH_AVAILABLE), "Debug");
        EXPECT_TRUE(Entries(d, ID_BATCH_TARGETS).empty());

        // The first click adds "Debug". The second finds it among the targets and must only
        // produce the message.
        Click(d, ID_BATCH_ADD);
        qztest::ExpectDialog("Configuration 'Debug' is already in the target list and will not be re-added!", wxID_OK);
        Click(d, ID_BATCH_ADD);
        // Position 2 is "debug", which counts as another configuration and is added without a
        // message.
        select(d, ID_BATCH_AVAILABLE, {2});
        Click(d, ID_BATCH_ADD);
        EXPECT_EQ(Entries(d, ID_BATCH_TARGETS), (Names{"Debug", "debug"}));

        // Two of four are targets already: two messages, the other two added.
        qztest::ExpectDialog("Configuration 'Debug' is already", wxID_OK);
        qztest::ExpectDialog("Configuration 'debug' is already", wxID_OK);
        // Goes through the four available names in order: "Default configuration" is appended,
        // "Debug" and "debug" give the messages, "Release" is appended.
        Click(d, ID_BATCH_ADD_ALL);
        EXPECT_EQ(Entries(d, ID_BATCH_TARGETS), (Names{"Debug", "debug", "Default configuration", "Release"}));

        // Clears the selection so that Add has nothing to work on.
        select(d, ID_BATCH_AVAILABLE, {});
        qztest::ExpectDialog("No configurations are selected to add, please select at least one from the available "
                             "configurations list!",
                             wxID_OK);
        Click(d, ID_BATCH_ADD);
        select(d, ID_BATCH_TARGETS, {});
        qztest::ExpectDialog("No targets are selected to remove!", wxID_OK);
        Click(d, ID_BATCH_REMOVE);
        // Removing 1 and 3 keeps 0 and 2 in their order.
        select(d, ID_BATCH_TARGETS, {1, 3});
        // Positions 1 and 3 hold "debug" and "Release". Taking out 1 first would shift "Release"
        // from 3 to 2, so positions read beforehand only hold when removal runs from the end.
        Click(d, ID_BATCH_REMOVE);
        EXPECT_EQ(Entries(d, ID_BATCH_TARGETS), (Names{"Debug", "Default configuration"}));
        Click(d, wxID_CANCEL);
    });
    // Goes over all the dialogs seen, the manager itself included, which is why both titles are
    // accepted.
    for (const auto& seen : qztest::SeenDialogs())
        EXPECT_TRUE(seen.title == "Batch build manager" || seen.title == "Batch-build") << seen.title;
    // Cancel remembers nothing and queues nothing.
    EXPECT_TRUE(services->m_batchTargets.empty());
    EXPECT_FALSE(pm.isBatchActive());
    EXPECT_EQ(mode, 0);
}

// Configurations whose long names differ only in their middle look
// different in both lists, also once added as targets one by one; each
// entry keeps its whole name and shows it as its tooltip when selected.
TEST_F(BatchDialog, LongNamesDifferingInTheirMiddleLookDifferent)
{
    // Both names begin and end alike and differ only in "left" and "right", so a text shortened by
    // cutting out its middle could look the same for both.
    const wxString left = "Debug build of the firmware for the left motor controller of the test board";
    const wxString right = "Debug build of the firmware for the right motor controller of the test board";
    addConfigs({left, right}, left);
    run([&](BatchBuildDlgClass& d) {
        // The first round checks the available list as filled on opening. The second first adds
        // both names one by one and then checks the targets, where the first name was alone until
        // the second arrived.
        for (const int id : {ID_BATCH_AVAILABLE, ID_BATCH_TARGETS}) {
            if (id == ID_BATCH_TARGETS) {
                for (const wxString& name : {left, right}) {
                    auto* available = static_cast<NameListBox*>(d.FindWindow(ID_BATCH_AVAILABLE));
                    available->DeselectAll();
                    ASSERT_TRUE(available->SelectName(name));
                    Click(d, ID_BATCH_ADD);
                }
            }
            auto* list = static_cast<NameListBox*>(d.FindWindow(id));
            // The lookup uses the whole name, while ShownAt gives the text as displayed; the two
            // differ for a shortened entry.
            const int first = list->FindName(left);
            const int second = list->FindName(right);
            ASSERT_NE(first, wxNOT_FOUND) << id;
            ASSERT_NE(second, wxNOT_FOUND) << id;
            EXPECT_NE(list->ShownAt(unsigned(first)), list->ShownAt(unsigned(second))) << list->ShownAt(unsigned(first));
            // Makes sure the name really was shortened. If there were room for the whole text, the
            // two entries would differ anyway and the check above would prove nothing.
            EXPECT_LT(list->ShownAt(unsigned(first)).length(), left.length()) << "shown whole";
            list->DeselectAll();
            list->SetSelection(second);
            EXPECT_EQ(list->GetToolTipText(), right);
        }
        Click(d, wxID_CANCEL);
    });
}

TEST_F(BatchDialog, BuildQueuesTheTargetsInOrderAndRemembersTheChoices)
{
    // Nothing to build; then a refused re-build (No, Escape) leaves it open.
    EXPECT_EQ(run([](BatchBuildDlgClass& d) {
                  qztest::ExpectDialog("No targets selected, please add at least one from the available "
                                       "configurations list!",
                                       wxID_OK);
                  // The target list is empty at this point, so OK must answer with the message and
                  // stay in the dialog.
                  Click(d, wxID_OK);
                  // Positions 3 and 1 are "Release" and "Debug". They are added in list order, so
                  // the targets become Debug, Release whatever the order given here.
                  select(d, ID_BATCH_AVAILABLE, {3, 1});
                  Click(d, ID_BATCH_ADD);
                  check(d, ID_BATCH_REBUILD_ALL, true);
                  for (int answer : {wxID_NO, wxID_CANCEL}) {
                      qztest::ExpectDialog("You have opted to force a re-build of all chosen targets, are you sure?",
                                           answer);
                      Click(d, wxID_OK);
                  }
                  EXPECT_TRUE(d.IsModal());
                  EXPECT_FALSE(d.m_projectManager->isBatchActive());
                  // Without the re-build box there is no question to answer, and the next OK
                  // closes the dialog.
                  check(d, ID_BATCH_REBUILD_ALL, false);
                  check(d, ID_BATCH_POST_BUILD, true);
                  Click(d, wxID_OK);
              }),
              wxID_OK);
    // Mode 1 is a build without a forced re-build; the confirmed re-build further down gives 2.
    EXPECT_EQ(mode, 1);
    EXPECT_TRUE(pm.isBatchActive());
    EXPECT_EQ(W(pm.getActiveConfigName()), "Debug");
    // Steps from the first target to the second and makes it active. With two targets queued, none
    // remain after that.
    pm.nextBatchConfig();
    EXPECT_EQ(W(pm.getActiveConfigName()), "Release");
    EXPECT_FALSE(pm.hasMoreBatchConfigs());
    // The dialog started the batch but nothing here builds it, so the test ends it before opening
    // the dialog again.
    pm.endBatch();
    EXPECT_EQ(services->m_batchTargets, (Names{"Debug", "Release"}));
    EXPECT_FALSE(services->m_batchRebuildAll);
    EXPECT_TRUE(services->m_batchPostBuildAlways);

    // The next opening shows them; a cancelled change is forgotten; a re-build
    // confirmed with Yes gives mode 2.
    run([](BatchBuildDlgClass& d) {
        EXPECT_EQ(Entries(d, ID_BATCH_TARGETS), (Names{"Debug", "Release"}));
        EXPECT_TRUE(static_cast<wxCheckBox*>(d.FindWindow(ID_BATCH_POST_BUILD))->GetValue());
        // One message for each of the two targets already listed; the other two configurations are
        // added, and Cancel then drops them.
        qztest::ExpectDialog("already in the target list", wxID_OK);
        qztest::ExpectDialog("already in the target list", wxID_OK);
        Click(d, ID_BATCH_ADD_ALL);
        check(d, ID_BATCH_POST_BUILD, false);
        Click(d, wxID_CANCEL);
    });
    EXPECT_EQ(services->m_batchTargets, (Names{"Debug", "Release"}));
    EXPECT_TRUE(services->m_batchPostBuildAlways);
    run([](BatchBuildDlgClass& d) {
        // Opening again shows the two stored targets, so the additions made in the cancelled run
        // were not kept.
        EXPECT_EQ(Entries(d, ID_BATCH_TARGETS), (Names{"Debug", "Release"}));
        check(d, ID_BATCH_REBUILD_ALL, true);
        qztest::ExpectDialog("force a re-build", wxID_YES);
        Click(d, wxID_OK);
    });
    EXPECT_EQ(mode, 2);
    EXPECT_TRUE(services->m_batchRebuildAll);
    pm.endBatch();
}

TEST_F(BatchDialog, RemembersOnlyTargetsThatStillExist)
{
    // Written straight into the services, as if remembered from an earlier use. "Gone" was never a
    // configuration of this project.
    services->m_batchTargets = {"Debug", "Release", "Gone"};
    // A rename that changes only case makes "Debug" another configuration.
    pm.renameConfig(R("Debug"), R("DEBUG"));
    run([](BatchBuildDlgClass& d) {
        // Of the three remembered names "Debug" is now "DEBUG" and "Gone" does not exist, which
        // leaves "Release".
        EXPECT_EQ(Entries(d, ID_BATCH_TARGETS), Names{"Release"});
        Click(d, wxID_OK);
    });
    // OK stores the shortened list, so the dropped names do not come back at the next opening.
    EXPECT_EQ(services->m_batchTargets, Names{"Release"});
    EXPECT_EQ(W(pm.getActiveConfigName()), "Release");
    pm.endBatch();
}

// ---- Cross reference --------------------------------------------------------------

class XrefDialog : public ProjectDialogTest {
protected:
    int run(std::function<void(XrefDlgClass&)> script)
    {
        // The dialog gets a plain pointer to the environment; the fixture's handle keeps it alive
        // while the dialog runs.
        XrefDlgClass dialog(frame, &pm, env.get());
        RunInside("Cross reference", [script](wxDialog& d) { script(static_cast<XrefDlgClass&>(d)); });
        return dialog.ShowModal();
    }
    wxString option() const { return W(pm.getOptionValue(qzrt::OptionId::SetXrefFile)); }
    bool unreferenced() const { return pm.isOptionValueOne(qzrt::OptionId::SetXrefUnref); }
    // Sets both options directly in the project, so a test can prepare a state without going
    // through the dialog.
    void store(const wxString& file, bool unreferencedOnly)
    {
        bool changed = false;
        pm.setOptionString(qzrt::OptionId::SetXrefFile, qzrt::OptionType::Xref, R(file), nullptr, changed);
        pm.setOptionBool(qzrt::OptionId::SetXrefUnref, qzrt::OptionType::Xref, unreferencedOnly, nullptr, changed);
    }
    static wxTextCtrl* target(wxDialog& d) { return static_cast<wxTextCtrl*>(d.FindWindow(ID_XREF_TARGET)); }
    static wxCheckBox* box(wxDialog& d, int id) { return static_cast<wxCheckBox*>(d.FindWindow(id)); }
};

TEST_F(XrefDialog, LoadsAndStoresTheOptionsAndTheSetting)
{
    store("xref.txt", true);
    // The automatic opening is a user setting in the settings store, not an option of the project,
    // so it is prepared and checked separately.
    WriteConfigBool("AutoOpenXrefFile", true);
    EXPECT_EQ(run([](XrefDlgClass& d) {
                  EXPECT_EQ(target(d)->GetValue(), "xref.txt");
                  EXPECT_TRUE(box(d, ID_XREF_UNREFERENCED)->GetValue());
                  EXPECT_TRUE(box(d, ID_XREF_OPEN)->GetValue());
                  // Relies on the ids of these boxes being consecutive. Each of them has to be
                  // ticked and disabled.
                  for (int id = ID_XREF_CONSTRUCTORS; id <= ID_XREF_LOCALS; ++id) {
                      EXPECT_TRUE(box(d, id)->GetValue()) << id;
                      EXPECT_FALSE(box(d, id)->IsEnabled()) << id;
                  }
                  target(d)->SetValue("listing.txt");
                  box(d, ID_XREF_UNREFERENCED)->SetValue(false);
                  box(d, ID_XREF_OPEN)->SetValue(false);
                  Click(d, wxID_OK);
              }),
              wxID_OK);
    EXPECT_EQ(option(), "listing.txt");
    EXPECT_FALSE(unreferenced());
    // Clearing the box has to store an explicit "0"; the boolean check above alone would not tell
    // that from other text.
    EXPECT_EQ(W(pm.getOptionValue(qzrt::OptionId::SetXrefUnref)), "0");
    EXPECT_FALSE(ReadConfigBool("AutoOpenXrefFile", true));

    // Ticking again stores "1"; Cancel stores nothing.
    run([](XrefDlgClass& d) {
        box(d, ID_XREF_UNREFERENCED)->SetValue(true);
        Click(d, wxID_OK);
    });
    EXPECT_EQ(W(pm.getOptionValue(qzrt::OptionId::SetXrefUnref)), "1");
    EXPECT_EQ(run([](XrefDlgClass& d) {
                  target(d)->SetValue("other.txt");
                  box(d, ID_XREF_UNREFERENCED)->SetValue(false);
                  box(d, ID_XREF_OPEN)->SetValue(true);
                  Click(d, wxID_CANCEL);
              }),
              wxID_CANCEL);
    EXPECT_EQ(option(), "listing.txt");
    EXPECT_TRUE(unreferenced());
    // Cancel followed a change to true, and the fallback is true as well, so false proves that the
    // value stored by the first OK is still there.
    EXPECT_FALSE(ReadConfigBool("AutoOpenXrefFile", true));
}

TEST_F(XrefDialog, AMissingFolderIsOfferedAndNoKeepsTheDialogOpen)
{
    store("xref.txt", false);
    // The question names the full path although a relative name is typed, because the name is
    // taken relative to the project's folder.
    const wxString offer = "Directory '" + wpath("nodir") + "' does not exist, create now?";
    run([&](XrefDlgClass& d) {
        target(d)->SetValue("nodir/x");
        qztest::ExpectDialog(offer, wxID_NO);
        Click(d, wxID_OK);
        // After No the dialog must still be in its modal loop so that the user can correct the
        // name; the test then leaves it with Cancel.
        EXPECT_TRUE(d.IsModal());
        Click(d, wxID_CANCEL);
    });
    EXPECT_EQ(option(), "xref.txt");
    EXPECT_FALSE(std::filesystem::exists(path("nodir")));
    // Yes makes the folder and stores the text as typed.
    run([&](XrefDlgClass& d) {
        target(d)->SetValue("nodir/x");
        qztest::ExpectDialog(offer, wxID_YES);
        Click(d, wxID_OK);
    });
    EXPECT_TRUE(std::filesystem::is_directory(path("nodir")));
    // The option keeps the relative text, not the full path that was used to make the folder.
    EXPECT_EQ(option(), "nodir/x");
}

// A typed name beyond the system's limits is refused as too long, naming
// the limit, and keeps the dialog open; a chosen one is refused where it is
// chosen and leaves the field as it was.
TEST_F(XrefDialog, ANameTooLongForTheSystemIsRefusedAsSuch)
{
    store("xref.txt", false);
    // Each case goes through both routes, typed and chosen, and `limit` is the part of the message
    // that tells which limit was exceeded.
    struct Case {
        const char* what;
        wxString text;  // relative to the project folder
        const char* limit;
    } cases[] = {
        {"a part too long", wxString('x', 256), "': its part '"},
        {"a path too long", "", "': its path is "},
    };
    // Each round adds 200 letters and a slash, so 21 rounds give 4221 characters and "x.txt" makes
    // 4226. That is beyond the usual limit of 4096 for a path, while each part stays below 255, so
    // only the path is too long. The other case has one part of 256, just over that limit.
    for (int i = 0; i < 21; ++i)
        cases[1].text += wxString('d', 200) + "/";
    cases[1].text += "x.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The path of an empty name ends in a slash, so appending the relative text gives the full
        // name the message has to show.
        const wxString message = "Cannot use '" + wpath("") + c.text + c.limit;
        run([&](XrefDlgClass& d) {
            target(d)->SetValue(c.text);
            qztest::ExpectDialog(message, wxID_OK);
            Click(d, wxID_OK);
            EXPECT_TRUE(d.IsModal());
            // Created only for the browsing half and destroyed at the end of the script. Its
            // destructor reports an unused answer, so the test also fails if Browse never opens
            // the chooser.
            Choosers choosers;
            choosers.answers = {wpath("") + c.text};
            // Replaces the overlong text with a known one, so that an unchanged field can be
            // recognised after the refusal.
            target(d)->SetValue("kept.txt");
            qztest::ExpectDialog(message, wxID_OK);
            Click(d, ID_XREF_BROWSE);
            EXPECT_EQ(target(d)->GetValue(), "kept.txt");
            Click(d, wxID_CANCEL);
        });
        EXPECT_EQ(option(), "xref.txt");
    }
}

TEST_F(XrefDialog, BrowseStartsInTheFieldsFolder)
{
    std::filesystem::create_directory(path("sub"));
    std::filesystem::create_directory(path("recent"));
    // This folder is a global that outlives the test, so it is cleared again after the run.
    g_lastProjectDirectory = wpath("recent");
    Choosers choosers;
    // Three empty texts cancel the first three choosers; the fourth request gets a real path. One
    // answer is used up for each request.
    choosers.answers = {"", "", "", wpath("sub/chosen.txt")};
    run([&](XrefDlgClass& d) {
        // The three texts stand for a folder that exists, a bare name without a folder, and a
        // folder that does not exist.
        for (const wxString& text : {wpath("sub/x.txt"), wxString("x.txt"), wpath("gone/x.txt")}) {
            target(d)->SetValue(text);
            Click(d, ID_XREF_BROWSE);
            // A cancelled chooser leaves the field as it was.
            EXPECT_EQ(target(d)->GetValue(), text);
        }
        Click(d, ID_XREF_BROWSE);
        EXPECT_EQ(target(d)->GetValue(), wpath("sub/chosen.txt"));
        Click(d, wxID_CANCEL);
    });
    g_lastProjectDirectory.clear();
    // Stops the test here if the count is wrong, since the checks below index into the requests.
    ASSERT_EQ(choosers.requests.size(), 4u);
    // An existing folder in the field is used as it is, a bare name falls back to the last project
    // folder, and a missing folder gives an empty start folder instead of that fallback.
    EXPECT_EQ(choosers.requests[0].defaultDir, wpath("sub"));
    EXPECT_EQ(choosers.requests[1].defaultDir, wpath("recent"));
    EXPECT_EQ(choosers.requests[2].defaultDir, "");
    EXPECT_EQ(choosers.requests[0].message, "Select cross-reference output file");
    EXPECT_EQ(choosers.requests[0].wildcard, "*.*");
    // The program asks about replacing a file, after its own check.
    EXPECT_EQ(choosers.requests[0].style, wxFD_SAVE);
}

}  // namespace
