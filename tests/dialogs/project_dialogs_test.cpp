// The configuration manager, the new project and new source file dialogs,
// the batch build manager and the cross-reference dialog, each run through
// its real modal loop with a script inside it.
#include "project_dialogs_support.hpp"

#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include "dialogs/ConfigsDlg.hpp"
#include "dialogs/NewFileDlg.hpp"
#include "dialogs/NewProjectDlg.hpp"

using namespace projdlgtest;

namespace {

using Names = std::vector<wxString>;

// ---- Configuration manager ------------------------------------------------------

class ConfigsDialog : public ProjectDialogTest {
protected:
    // Shows the dialog with `script` inside; answers the modal result.
    int run(std::function<void(ConfigsDlgClass&)> script)
    {
        ConfigsDlgClass dialog(frame, &pm, env);
        RunInside("Configuration manager", [script](wxDialog& d) { script(static_cast<ConfigsDlgClass&>(d)); });
        const int result = dialog.ShowModal();
        changed = dialog.m_changed;
        copied = dialog.m_copied;
        return result;
    }
    bool changed = false;
    bool copied = false;
};

TEST_F(ConfigsDialog, SingleConfigurationCannotBeRemovedUntilCopied)
{
    EXPECT_EQ(run([](ConfigsDlgClass& d) {
                  EXPECT_EQ(Entries(d, ID_CONFIGS_LIST), Names{"Default configuration"});
                  EXPECT_EQ(Selected(d, ID_CONFIGS_LIST), "Default configuration");
                  EXPECT_FALSE(Enabled(d, ID_CONFIGS_REMOVE));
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
    EXPECT_EQ(W(pm.getActiveConfigName()), "Default configuration");
}

TEST_F(ConfigsDialog, RefusedNamesChangeNothing)
{
    addConfigs({"Debug"}, "Debug");
    struct Case {
        const char* caption;
        int button;
        wxString typed;
        const char* message;
    };
    const Case cases[] = {
        {"Copy configuration", ID_CONFIGS_COPY, "", "Invalid configuration name entered, copy failed!"},
        {"Copy configuration", ID_CONFIGS_COPY, "Debug", "New configuration MUST have a distinct name, copy failed!"},
        {"Rename configuration", ID_CONFIGS_RENAME, "", "Invalid configuration name entered, rename failed!"},
        {"Rename configuration", ID_CONFIGS_RENAME, "Debug", "New configuration name MUST be distinct, rename failed!"},
        {"Rename configuration", ID_CONFIGS_RENAME, "Default configuration",
         "New configuration name MUST be distinct, rename failed!"},
    };
    run([&](ConfigsDlgClass& d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.message);
            AnswerTextEntry(c.caption, c.typed);
            qztest::ExpectDialog(c.message, wxID_OK);
            Click(d, c.button);
        }
        // A cancelled entry changes nothing and says nothing.
        AnswerTextEntry("Copy configuration", "Other", wxID_CANCEL);
        Click(d, ID_CONFIGS_COPY);
        AnswerTextEntry("Rename configuration", "Other", wxID_CANCEL);
        Click(d, ID_CONFIGS_RENAME);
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
    addConfigs({"Debug", "debug"}, "debug");
    run([](ConfigsDlgClass& d) {
        // The active "debug" is the one selected, not "Debug".
        EXPECT_EQ(Selected(d, ID_CONFIGS_LIST), "debug");
        AnswerTextEntry("Copy configuration", "DEBUG");
        Click(d, ID_CONFIGS_COPY);
        EXPECT_EQ(Selected(d, ID_CONFIGS_LIST), "DEBUG");
        Click(d, wxID_CANCEL);
    });
    EXPECT_EQ(configs(), (Names{"Default configuration", "Debug", "debug", "DEBUG"}));
}

TEST_F(ConfigsDialog, RenameKeepsTheListSortedAndTheEntrySelected)
{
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
    EXPECT_EQ(configs(), (Names{"Default configuration", "Zeta", "Gamma"}));
    EXPECT_EQ(W(pm.getActiveConfigName()), "Zeta");
}

TEST_F(ConfigsDialog, RemovalSelectsANeighbourAndAsksForTheActiveOne)
{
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
            EXPECT_EQ(list->GetCount(), 4u);
        }
        qztest::ExpectDialog("currently active configuration", wxID_YES);
        Click(d, ID_CONFIGS_REMOVE);
        EXPECT_EQ(Entries(d, ID_CONFIGS_LIST), (Names{"A", "B", "C"}));
        EXPECT_EQ(Selected(d, ID_CONFIGS_LIST), "C");
        // A middle one, not the active one: the entry that moved into its place.
        d.m_projectManager->setActiveConfig(R("C"));
        list->SetSelection(1);
        Click(d, ID_CONFIGS_REMOVE);
        EXPECT_EQ(Selected(d, ID_CONFIGS_LIST), "C");
        list->SetSelection(0);
        Click(d, ID_CONFIGS_REMOVE);
        EXPECT_EQ(Entries(d, ID_CONFIGS_LIST), Names{"C"});
        EXPECT_FALSE(Enabled(d, ID_CONFIGS_REMOVE));
        Click(d, wxID_CANCEL);
    });
    EXPECT_TRUE(changed);
    EXPECT_EQ(configs(), Names{"C"});
}

TEST_F(ConfigsDialog, SelectActivatesWithoutMarkingTheProjectChanged)
{
    addConfigs({"Debug"}, "Default configuration");
    qzrt::PmResult::_eEnum result = qzrt::PmResult::FileWriteError;
    pm.saveProject(*env, result);
    ASSERT_FALSE(pm.isProjectChanged());
    EXPECT_EQ(run([](ConfigsDlgClass& d) {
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
        EXPECT_EQ(dialog.m_isJqxProject, choice == 1);
    }
}

struct NewFileState {
    wxString author;
    int contents;
    bool open;
};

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
    auto* dialog = new NewFileDlgClass(parent);
    RunInside("Create new source file", [&](wxDialog& d) {
        const NewFileState now = newFileState(d);
        EXPECT_EQ(now.author, shown.author);
        EXPECT_EQ(now.contents, shown.contents);
        EXPECT_EQ(now.open, shown.open);
        static_cast<wxTextCtrl*>(d.FindWindow(ID_NEWFILE_AUTHOR))->SetValue(chosen.author);
        static_cast<wxRadioBox*>(d.FindWindow(ID_NEWFILE_CONTENTS))->SetSelection(chosen.contents);
        static_cast<wxCheckBox*>(d.FindWindow(ID_NEWFILE_OPEN))->SetValue(chosen.open);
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
    EXPECT_EQ(runNewFile(frame, {"not specified", 0, true}, {"", 2, false}, wxID_OK, &dialog), wxID_OK);
    EXPECT_EQ(dialog->m_author, "not specified");
    EXPECT_EQ(dialog->m_contents, 2);
    EXPECT_FALSE(dialog->m_openInEditor);
    dialog->Destroy();
    EXPECT_FALSE(ReadConfigBool("FileCreateGenSkeleton", true));
    EXPECT_EQ(ReadConfigString("FileCreateCurAuthor", L""), "not specified");

    // "None" is shown again; "Program entry point" is remembered as a skeleton.
    EXPECT_EQ(runNewFile(frame, {"not specified", 2, false}, {"Ann", 1, true}, wxID_OK, &dialog), wxID_OK);
    EXPECT_EQ(dialog->m_contents, 1);
    dialog->Destroy();
    EXPECT_EQ(runNewFile(frame, {"Ann", 0, true}, {"Bob", 2, false}, wxID_CANCEL), wxID_CANCEL);
    EXPECT_EQ(runNewFile(frame, {"Ann", 0, true}, {"Bob", 2, false}, wxID_NONE), wxID_CANCEL);
    // Neither Cancel nor Escape wrote anything.
    EXPECT_EQ(ReadConfigString("FileCreateCurAuthor", L""), "Ann");
    EXPECT_TRUE(ReadConfigBool("FileCreateGenSkeleton", false));
    EXPECT_TRUE(ReadConfigBool("FileCreateAutoOpen", false));
}

}  // namespace
