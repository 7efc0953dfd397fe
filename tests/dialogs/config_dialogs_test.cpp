// The configuration dialogs over a settings store in a per-test home folder,
// checked against the local file on disk after OK.
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "GuiHarness.hpp"
#include "TempHome.hpp"
#include "dialogs/ConfigDialogs.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "model/ProjectManager.hpp"
#include "os/OsLib.hpp"

namespace {

// Drives the configuration dialogs as a user would and checks both the controls and the settings
// file left behind. Helpers find controls by window name, send the events that setting a value
// from code does not send, and press OK by validating and then transferring. A fixture opens a
// settings store for the test, and its disk reader parses the file afresh, so a check sees what
// was really written. Message boxes, choosers and nested dialogs are answered from expectations,
// which have to be set up before the action that opens them.
template <class Control>
Control* child(wxWindow& parent, const char* name)
{
    auto* control = dynamic_cast<Control*>(parent.FindWindow(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

bool checked(wxWindow& dialog, const char* name)
{
    // A missing box counts as unchecked, but child() has by then recorded a failure with its name.
    auto* box = child<wxCheckBox>(dialog, name);
    return box != nullptr && box->GetValue();
}

// OK as the dialog runs it: the validators, then the transfer.
bool pressOk(wxDialog& dialog)
{
    // The transfer runs only after the validators accept, so a refused dialog leaves the settings
    // file as it was.
    return dialog.Validate() && dialog.TransferDataFromWindow();
}

class ConfigDialogs : public TempHomeTest {
protected:
    ConfigDialogs() : TempHomeTest("qzconfigdlg") {}

    void SetUp() override
    {
        TempHomeTest::SetUp();
        // A fatal failure in the base set-up returns from that function alone, so it has to be
        // tested here before a store is opened on the folder.
        if (HasFatalFailure())
            return;
        open();
    }
    void TearDown() override
    {
        // Set() returns the previous store, which the caller must delete. Putting null in its
        // place keeps wxWidgets from holding a deleted object, and it is done before the base
        // class tears down the home folder.
        delete wxConfigBase::Set(nullptr);
        TempHomeTest::TearDown();
    }
    // Installs a new store and deletes the one it replaces; at the first call there may be none,
    // and deleting null does nothing.
    void open() { delete wxConfigBase::Set(CreateSettingsStore(m_root + "/none.conf")); }
    std::string readLocal() const
    {
        // A file that does not exist reads as an empty string.
        std::ifstream in(localPath().utf8_string());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The file as it is on disk.
    std::unique_ptr<wxFileConfig> disk() const
    {
        // Parsed anew at each call, so it shows the file's contents and not values that the
        // dialogs' store may still hold in memory.
        auto config = std::make_unique<wxFileConfig>("x", "y", localPath(), m_root + "/none.conf",
                                                     wxCONFIG_USE_LOCAL_FILE);
        // Editor templates contain texts such as "$f". Without this, reading could replace them
        // with environment variables.
        config->SetExpandEnvVars(false);
        return config;
    }
    wxString stored(const wxString& key) const { return disk()->Read("/Settings/" + key, "<none>"); }

    // The dialogs take these two by address; as fixture members they outlive the dialogs made
    // inside a test.
    qzrt::Environment m_env{L"/usr/bin/qzgui"};
    qzrt::ProjectManager m_pm;
};

// Three dialogs run over one file in turn: defaults written out, stored values read and changed,
// and a change dropped without OK. Each block closes its dialog before the next one loads.
TEST_F(ConfigDialogs, PriorityReadsFlagsAndWritesAllThree)
{
    {
        ConfigPriorityDlgClass dialog(nullptr);
        EXPECT_EQ(dialog.GetTitle(), "Priority management");
        dialog.InitDialog();
        for (const char* name : {"BuildPrioLow", "ValidatePrioLow", "XrefPrioLow"})
            EXPECT_FALSE(checked(dialog, name)) << name;
        ASSERT_TRUE(pressOk(dialog));
        // OK writes the three flags even when none was touched, so the file gets explicit zeros in
        // place of defaults.
        EXPECT_EQ(readLocal(), "[Settings]\nBuildPrioLow=0\nValidatePrioLow=0\nXrefPrioLow=0\n");
    }
    // The value 2 checks that a flag is on for exactly 1, and ValidatePrioLow is left out to
    // exercise its default.
    writeLocal("[Settings]\nBuildPrioLow=2\nXrefPrioLow=1\n");
    {
        ConfigPriorityDlgClass dialog(nullptr);
        dialog.InitDialog();
        EXPECT_FALSE(checked(dialog, "BuildPrioLow")) << "only 1 is true";
        EXPECT_TRUE(checked(dialog, "XrefPrioLow"));
        child<wxCheckBox>(dialog, "XrefPrioLow")->SetValue(false);
        child<wxCheckBox>(dialog, "ValidatePrioLow")->SetValue(true);
        ASSERT_TRUE(pressOk(dialog));
        // Keys already in the file keep their places and the new one goes to the end. BuildPrioLow
        // turns from 2 into 0 because the dialog writes the state of the box.
        EXPECT_EQ(readLocal(), "[Settings]\nBuildPrioLow=0\nXrefPrioLow=0\nValidatePrioLow=1\n");
    }
    {
        // Cancel: nothing is written.
        ConfigPriorityDlgClass dialog(nullptr);
        dialog.InitDialog();
        child<wxCheckBox>(dialog, "BuildPrioLow")->SetValue(true);
    }
    // Still the 0 from the second dialog, as the box ticked in the third was never transferred.
    EXPECT_EQ(stored("BuildPrioLow"), "0");
}

TEST_F(ConfigDialogs, BuildManagementAlwaysChecksOneDateChoice)
{
    // `file` is the starting text, the three flags are the expected controls, and `written` is
    // what OK leaves below the section header. The second case stores 2 throughout: it selects the
    // current date, yet it leaves the two check boxes off.
    struct Case {
        const char* file;
        bool currentDate;
        bool keep, prePost;
        const char* written;
    } cases[] = {
        {"", false, true, true, "UseCurrentDateForDeclFiles=0\nKeepUnchangedDeclFileDate=1\nAlwaysGivePrePostOption=1\n"},
        {"[Settings]\nUseCurrentDateForDeclFiles=2\nKeepUnchangedDeclFileDate=2\nAlwaysGivePrePostOption=2\n", true,
         false, false, "UseCurrentDateForDeclFiles=1\nKeepUnchangedDeclFileDate=0\nAlwaysGivePrePostOption=0\n"},
    };
    for (const Case& c : cases) {
        // Starts each case without the previous file, whose keys and key order would otherwise
        // show up in the exact text comparison. An empty `file` means no file at all, so the
        // defaults apply.
        wxRemoveFile(localPath());
        if (*c.file)
            writeLocal(c.file);
        ConfigBuildMngmntDlgClass dialog(nullptr);
        dialog.InitDialog();
        // The two date buttons are checked as opposites, so exactly one of them is on whatever the
        // stored value was.
        EXPECT_EQ(child<wxRadioButton>(dialog, "SourceDate")->GetValue(), !c.currentDate) << c.file;
        EXPECT_EQ(child<wxRadioButton>(dialog, "CurrentDate")->GetValue(), c.currentDate) << c.file;
        EXPECT_EQ(checked(dialog, "KeepUnchangedDeclFileDate"), c.keep) << c.file;
        EXPECT_EQ(checked(dialog, "AlwaysGivePrePostOption"), c.prePost) << c.file;
        ASSERT_TRUE(pressOk(dialog));
        EXPECT_EQ(readLocal(), std::string("[Settings]\n") + c.written) << c.file;
    }
    ConfigBuildMngmntDlgClass dialog(nullptr);
    dialog.InitDialog();
    // The last case left the current date stored as 1, so reading 0 afterwards proves that the
    // switch back was written.
    child<wxRadioButton>(dialog, "SourceDate")->SetValue(true);
    ASSERT_TRUE(pressOk(dialog));
    EXPECT_EQ(stored("UseCurrentDateForDeclFiles"), "0");
}

TEST_F(ConfigDialogs, MiscellaneousDefaultsFoldersAndBrowse)
{
    ConfigMiscDlgClass dialog(nullptr, wxID_ANY, "Miscellaneous settings", &m_pm, &m_env);
    dialog.InitDialog();
    EXPECT_TRUE(checked(dialog, "RestorePerspective"));
    EXPECT_FALSE(checked(dialog, "AutoOpenLastProject"));
    EXPECT_TRUE(checked(dialog, "ClearOpWindowEachJob"));
    EXPECT_FALSE(checked(dialog, "BeepsOn"));
    EXPECT_FALSE(checked(dialog, "ShowCommandLines"));
    auto* java = child<wxTextCtrl>(dialog, "JDKbinPath");
    auto* tools = child<wxTextCtrl>(dialog, "MSBuildPath");
    // Fatal, because both pointers are used directly in the rest of the test.
    ASSERT_TRUE(java && tools);
    EXPECT_EQ(java->GetValue(), "");
    EXPECT_EQ(tools->GetValue(), "");
    EXPECT_EQ(child<wxTextCtrl>(dialog, "LatexGeometry")->GetValue(), "");

    // A folder that does not exist is refused and nothing is written.
    java->SetValue("/nonexistent");
    // Set up before OK is pressed, since the message opens and must be answered while the
    // validators run.
    qztest::ExpectDialog("Directory '/nonexistent' not found", wxID_OK);
    EXPECT_FALSE(pressOk(dialog));
    // No file existed before, so its absence shows that the refused OK wrote none of the settings,
    // not even the valid ones.
    EXPECT_FALSE(wxFileExists(localPath()));

    // Browse: a cancelled chooser keeps the field; a chosen folder fills it.
    qztest::AnswerNextChooser(wxArrayString());
    wxCommandEvent click(wxEVT_BUTTON);
    dialog.OnBrowseJavaTools(click);
    EXPECT_EQ(java->GetValue(), "/nonexistent");
    wxArrayString chosen;
    // The test's root folder exists, so the path chosen here also passes the folder check at the
    // OK below.
    chosen.Add(m_root);
    qztest::AnswerNextChooser(chosen);
    dialog.OnBrowseJavaTools(click);
    EXPECT_EQ(java->GetValue(), m_root);

    child<wxTextCtrl>(dialog, "LatexGeometry")->SetValue("a4paper");
    child<wxCheckBox>(dialog, "BeepsOn")->SetValue(true);
    ASSERT_TRUE(pressOk(dialog));
    EXPECT_EQ(stored("JDKbinPath"), m_root);
    EXPECT_EQ(stored("MSBuildPath"), "") << "an empty folder is accepted";
    EXPECT_EQ(stored("LatexGeometry"), "a4paper");
    EXPECT_EQ(stored("BeepsOn"), "1");
    // This box and the next were not touched; OK stores their defaults as explicit values.
    EXPECT_EQ(stored("RestorePerspective"), "1");
    EXPECT_EQ(stored("AutoOpenLastProject"), "0");
}

bool enabled(wxWindow& dialog, const char* name)
{
    // Looking for a plain wxWindow accepts a control of whatever class, so the same helper serves
    // text fields, boxes and buttons.
    auto* control = child<wxWindow>(dialog, name);
    return control != nullptr && control->IsEnabled();
}

void choose(wxDialog& dialog, const char* radioBox, int index)
{
    auto* box = child<wxRadioBox>(dialog, radioBox);
    // SetSelection sends no event, so one is built with the index and sent by hand. Without it the
    // dialog would not learn of the choice, and its enabling rules would not run.
    box->SetSelection(index);
    wxCommandEvent event(wxEVT_RADIOBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(index);
    box->GetEventHandler()->ProcessEvent(event);
}

wxString fieldText(wxWindow& dialog, const char* name)
{
    auto* field = child<wxTextCtrl>(dialog, name);
    return field != nullptr ? field->GetValue() : wxString("<none>");
}

TEST_F(ConfigDialogs, EditorDefaultsAndEnabling)
{
    ConfigEditorDlgClass dialog(nullptr, wxID_ANY, "Select a text editor", &m_pm, &m_env);
    dialog.InitDialog();
    // Selection 0 is the built-in editor and type 7 is "other...". With the built-in editor the
    // fields for an external one are disabled and the two file options are enabled.
    EXPECT_EQ(child<wxRadioBox>(dialog, "EditorSelection")->GetSelection(), 0);
    EXPECT_EQ(child<wxRadioBox>(dialog, "EditorType")->GetSelection(), 7);
    EXPECT_FALSE(enabled(dialog, "EditorType"));
    EXPECT_EQ(fieldText(dialog, "EditorFileMeta"), "$f");
    EXPECT_EQ(fieldText(dialog, "EditorGotoMeta"), "$f");
    EXPECT_FALSE(enabled(dialog, "EditorFileMeta"));
    EXPECT_FALSE(enabled(dialog, "EditorGotoMeta"));
    EXPECT_EQ(fieldText(dialog, "EditorPath"), "");
    EXPECT_FALSE(enabled(dialog, "EditorPath"));
    EXPECT_FALSE(enabled(dialog, "BrowseEditor"));
    EXPECT_TRUE(enabled(dialog, "SaveModifiedFilesOnRunTolvan"));
    EXPECT_TRUE(enabled(dialog, "ReloadModifiedFilesOnShowApp"));

    // An external editor turns this round: path and type can now be edited, and the saving option
    // is disabled.
    choose(dialog, "EditorSelection", 1);
    EXPECT_TRUE(enabled(dialog, "EditorPath"));
    EXPECT_TRUE(enabled(dialog, "EditorType"));
    EXPECT_TRUE(enabled(dialog, "EditorFileMeta")) << "other... is editable";
    EXPECT_FALSE(enabled(dialog, "SaveModifiedFilesOnRunTolvan"));
    // Type 5 is Vim, whose templates come from the program, so the fields show them but do not
    // accept typing.
    choose(dialog, "EditorType", 5);
    EXPECT_FALSE(enabled(dialog, "EditorFileMeta")) << "a predefined editor's templates are shown only";
    EXPECT_EQ(fieldText(dialog, "EditorGotoMeta"), "+$l $f");

    // Back to the built-in editor: the path is written all the same.
    child<wxTextCtrl>(dialog, "EditorPath")->SetValue("/nonexistent/ed");
    choose(dialog, "EditorSelection", 0);
    EXPECT_FALSE(enabled(dialog, "EditorPath"));
    EXPECT_TRUE(enabled(dialog, "ReloadModifiedFilesOnShowApp"));
    // The path does not exist, yet OK succeeds because the built-in editor is selected; with an
    // external editor the same path is refused, as the next test shows.
    ASSERT_TRUE(pressOk(dialog));
    EXPECT_EQ(stored("EditorPath"), "/nonexistent/ed");
    EXPECT_EQ(stored("UseExternalEditor"), "0");
    EXPECT_EQ(stored("EditorType"), "Vim");
}

TEST_F(ConfigDialogs, EditorTypesTemplatesAndTheProgramCheck)
{
    // The custom templates differ from Vim's own, so the checks below can tell which pair a field
    // shows or a key received.
    writeLocal("[Settings]\nUseExternalEditor=1\nEditorType=vIm\nEditorCustomFileMeta=-x $f\n"
               "EditorCustomGotoMeta=-y $l $f\n");
    {
        ConfigEditorDlgClass dialog(nullptr, wxID_ANY, "Select a text editor", &m_pm, &m_env);
        dialog.InitDialog();
        EXPECT_EQ(child<wxRadioBox>(dialog, "EditorType")->GetSelection(), 5) << "letter case is ignored";
        // Vim's own template appears, not the custom "-x $f", because the type read from the file
        // is a predefined one.
        EXPECT_EQ(fieldText(dialog, "EditorFileMeta"), "-o $f");

        // A program that does not exist is refused, focused, nothing written.
        child<wxTextCtrl>(dialog, "EditorPath")->SetValue("/nonexistent/ed");
        qztest::ExpectDialog("File '/nonexistent/ed' does not exist!", wxID_OK);
        EXPECT_FALSE(pressOk(dialog));
        EXPECT_EQ(stored("EditorFileMeta"), "<none>");

        // A bare program name found on PATH is accepted.
        child<wxTextCtrl>(dialog, "EditorPath")->SetValue("sh");
        ASSERT_TRUE(pressOk(dialog));
        // The file said "vIm"; OK stores the dialog's own spelling.
        EXPECT_EQ(stored("EditorType"), "Vim");
        EXPECT_EQ(stored("EditorFileMeta"), "-o $f");
        EXPECT_EQ(stored("EditorGotoMeta"), "+$l $f");
        EXPECT_EQ(stored("EditorCustomFileMeta"), "-x $f") << "custom templates untouched";
        EXPECT_EQ(stored("EditorPath"), "sh");

        // A file that is not a program.
        child<wxTextCtrl>(dialog, "EditorPath")->SetValue(localPath());
        qztest::ExpectDialog("is not an executable program", wxID_OK);
        EXPECT_FALSE(pressOk(dialog));

        // "other..." shows the custom templates as loaded; OK writes both.
        child<wxTextCtrl>(dialog, "EditorPath")->SetValue("/bin/sh");
        // Type 7 brings back the custom pair loaded at the start, although Vim's templates were
        // shown and saved in between.
        choose(dialog, "EditorType", 7);
        EXPECT_EQ(fieldText(dialog, "EditorFileMeta"), "-x $f");
        child<wxTextCtrl>(dialog, "EditorGotoMeta")->SetValue("+$l $F");
        ASSERT_TRUE(pressOk(dialog));
    }
    EXPECT_EQ(stored("EditorType"), "other...              ") << "the blanks survive the file";
    // The stored type name is padded with blanks, which must survive the file for the type to be
    // recognised on the next load, as the block below checks.
    EXPECT_EQ(stored("EditorCustomGotoMeta"), "+$l $F");
    // With "other..." the edited template goes to two keys: the custom one and the one in effect.
    EXPECT_EQ(stored("EditorGotoMeta"), "+$l $F");
    {
        ConfigEditorDlgClass dialog(nullptr, wxID_ANY, "Select a text editor", &m_pm, &m_env);
        dialog.InitDialog();
        EXPECT_EQ(child<wxRadioBox>(dialog, "EditorType")->GetSelection(), 7);
        EXPECT_EQ(fieldText(dialog, "EditorGotoMeta"), "+$l $F");
    }

    // An empty go-to template loads as the open template, a blank and the options.
    wxRemoveFile(localPath());
    // The go-to key is present but empty, so the field is built as "-n $f" plus a blank plus "-g".
    writeLocal("[Settings]\nEditorFileMeta=-n $f\nEditorGotoMeta=\nEditorOptsMeta=-g\n");
    ConfigEditorDlgClass dialog(nullptr, wxID_ANY, "Select a text editor", &m_pm, &m_env);
    dialog.InitDialog();
    EXPECT_EQ(fieldText(dialog, "EditorGotoMeta"), "-n $f -g");
}

// ---- Compilers

// Presses the first button labelled `label`.
void click(wxWindow& dialog, const char* label)
{
    // Buttons may sit inside nested panels, so the children are searched depth first. The
    // std::function gives the lambda a name through which it can call itself.
    std::function<wxWindow*(wxWindow*)> find = [&](wxWindow* parent) -> wxWindow* {
        for (wxWindow* c : parent->GetChildren()) {
            // The label is compared exactly, so the caller must pass a "&" mnemonic or trailing
            // dots if the button has them.
            if (dynamic_cast<wxButton*>(c) != nullptr && c->GetLabel() == label)
                return c;
            if (wxWindow* found = find(c))
                return found;
        }
        return nullptr;
    };
    wxWindow* button = find(&dialog);
    // This assertion ends click() but not the test that called it, so later checks still run after
    // a missing button.
    ASSERT_NE(button, nullptr) << label;
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    // The handler runs inside this call, including dialogs it opens, so their answers must be
    // arranged before click().
    button->GetEventHandler()->ProcessEvent(event);
}

void selectRow(wxWindow& dialog, const char* list, int row)
{
    // Moves the selection without sending an event; the buttons pressed afterwards act on the
    // selected row.
    child<wxListBox>(dialog, list)->SetSelection(row);
}

std::vector<wxString> rows(wxWindow& dialog, const char* list)
{
    std::vector<wxString> result;
    auto* box = child<wxListBox>(dialog, list);
    // A missing list gives no rows, after child() has recorded the failure.
    for (unsigned i = 0; box != nullptr && i < box->GetCount(); ++i)
        result.push_back(box->GetString(i));
    return result;
}

// The definition dialog shown by the list: `work` edits it, then OK or Cancel.
void answerDefinition(std::function<void(CompilerDefinitionDlgClass&)> work, bool ok)
{
    // The callback runs later, when the dialog opens, so `work` and `ok` are captured by value.
    // References would point at parameters that no longer exist by then.
    qztest::ExpectDialog("Compiler Definition", [work, ok](wxDialog& d) {
        auto& dialog = dynamic_cast<CompilerDefinitionDlgClass&>(d);
        // Fills the controls from the definition first, so that `work` sees and edits loaded
        // values.
        dialog.InitDialog();
        work(dialog);
        // Cancel skips the validators and the transfer, so edits made by `work` stay in the
        // controls.
        if (!ok)
            return wxID_CANCEL;
        EXPECT_TRUE(pressOk(dialog));
        return wxID_OK;
    });
}

TEST_F(ConfigDialogs, CompilersListCommandsReachTheFileAtOnce)
{
    // One list dialog stays open through the whole test, and its own OK is not pressed. The checks
    // on disk therefore prove that New/Copy, Edit and Remove write at once.
    ConfigCompilersDlgClass dialog(nullptr, wxID_ANY, "C/C++ compilers", &m_env);
    dialog.InitDialog();
    EXPECT_TRUE(rows(dialog, "CompilerList").empty());

    answerDefinition([](CompilerDefinitionDlgClass& d) { EXPECT_EQ(fieldText(d, "DisplayName"), "NewCompilerName"); },
                     false);
    click(dialog, "New/Copy");
    // With no file written, no number has been used up either, which is why the next compiler gets
    // number 1.
    EXPECT_FALSE(wxFileExists(localPath())) << "Cancel allocates nothing";

    answerDefinition([](CompilerDefinitionDlgClass& d) { child<wxTextCtrl>(d, "DisplayName")->SetValue("gcc"); }, true);
    click(dialog, "New/Copy");
    EXPECT_EQ(disk()->Read("/Compilers/1/DisplayName", ""), "gcc");
    // The first compiler took number 1, so the next free number is 2.
    EXPECT_EQ(disk()->Read("/Compilers/NextIndex", 0L), 2);
    EXPECT_EQ(rows(dialog, "CompilerList"), std::vector<wxString>{"gcc"});
    // The command leaves no row selected. New/Copy without a selection makes a new definition, and
    // with one it makes a copy.
    EXPECT_EQ(child<wxListBox>(dialog, "CompilerList")->GetSelection(), wxNOT_FOUND);

    // Copy of the selected one: a new number, the original unchanged.
    selectRow(dialog, "CompilerList", 0);
    answerDefinition([](CompilerDefinitionDlgClass& d) {
        EXPECT_EQ(fieldText(d, "DisplayName"), "Copy of gcc");
        child<wxSpinCtrl>(d, "PointerBits")->SetValue(64);
    }, true);
    click(dialog, "New/Copy");
    // Read once after the command; the three checks below use this same parse of the file.
    auto file = disk();
    EXPECT_EQ(file->Read("/Compilers/2/DisplayName", ""), "Copy of gcc");
    // The copy has 64 and the original keeps its 32, so the dialog edited a definition of its own.
    EXPECT_EQ(file->Read("/Compilers/2/PointerBits", 0L), 64);
    EXPECT_EQ(file->Read("/Compilers/1/PointerBits", 0L), 32);

    // Edit keeps the number; a double click is Edit.
    selectRow(dialog, "CompilerList", 1);
    answerDefinition([](CompilerDefinitionDlgClass& d) { child<wxTextCtrl>(d, "DisplayName")->SetValue("clang"); },
                     true);
    // The double click is sent by hand, as selecting a row from code raises no event.
    wxCommandEvent dclick(wxEVT_LISTBOX_DCLICK, child<wxListBox>(dialog, "CompilerList")->GetId());
    dialog.GetEventHandler()->ProcessEvent(dclick);
    EXPECT_EQ(disk()->Read("/Compilers/2/DisplayName", ""), "clang");
    // Numbers 1 and 2 were given out by the two New/Copy commands; Edit leaves the counter at 3.
    EXPECT_EQ(disk()->Read("/Compilers/NextIndex", 0L), 3);

    // Commands without a selection change nothing.
    click(dialog, "Edit");
    click(dialog, "Remove");
    EXPECT_EQ(rows(dialog, "CompilerList").size(), 2u);

    // Remove: Cancel keeps it, OK removes the group from the file at once.
    selectRow(dialog, "CompilerList", 0);
    // Row 0 is gcc, stored as number 1. The first answer is Cancel, so its group must still be in
    // the file.
    qztest::ExpectDialog("Are you sure you want to remove this compiler configuration?", wxID_CANCEL);
    click(dialog, "Remove");
    EXPECT_TRUE(disk()->HasGroup("/Compilers/1"));
    selectRow(dialog, "CompilerList", 0);
    qztest::ExpectDialog("Are you sure you want to remove this compiler configuration?", wxID_OK);
    click(dialog, "Remove");
    EXPECT_FALSE(disk()->HasGroup("/Compilers/1"));
    // The remaining entry is the one stored as number 2; rows and stored numbers need not agree.
    EXPECT_EQ(rows(dialog, "CompilerList"), std::vector<wxString>{"clang"});
    EXPECT_EQ(child<wxListBox>(dialog, "CompilerList")->GetSelection(), wxNOT_FOUND);
}

TEST_F(ConfigDialogs, DefinitionDialogShowsWhatJobsUseAndChecksSizes)
{
    {
        // A default definition shows the initial values, with the sizes collected in the order of
        // the names in the loop: 8 bits for char down to 32 for pointers.
        CompilerDefinitionDlgClass dialog(nullptr, CompilerDefinition(), &m_env);
        dialog.InitDialog();
        EXPECT_EQ(fieldText(dialog, "DisplayName"), "NewCompilerName");
        EXPECT_EQ(child<wxRadioBox>(dialog, "Language")->GetSelection(), 0);
        EXPECT_EQ(child<wxRadioBox>(dialog, "DivisionMode")->GetSelection(), 0);
        EXPECT_TRUE(enabled(dialog, "DivisionMode"));
        EXPECT_EQ(child<wxRadioBox>(dialog, "CharIsUnsigned")->GetSelection(), 0);
        EXPECT_EQ(child<wxRadioBox>(dialog, "WcharIsUnsigned")->GetSelection(), 0);
        std::vector<int> sizes;
        for (const char* name : {"CharBits", "WcharBits", "ShortBits", "IntBits", "LongBits", "LongLongBits",
                                 "FloatBits", "DoubleBits", "LongDoubleBits", "PointerBits"})
            sizes.push_back(child<wxSpinCtrl>(dialog, name)->GetValue());
        EXPECT_EQ(sizes, (std::vector<int>{8, 16, 16, 32, 32, 64, 32, 64, 64, 32}));
        EXPECT_TRUE(child<wxRadioButton>(dialog, "UseSuitePreprocessor")->GetValue());
        EXPECT_FALSE(enabled(dialog, "ConfigurePreprocessor"));

        // Language 1 has no choice of division mode and language 0 has one, so the box must follow
        // the selection both ways.
        choose(dialog, "Language", 1);
        EXPECT_FALSE(enabled(dialog, "DivisionMode"));
        choose(dialog, "Language", 0);
        EXPECT_TRUE(enabled(dialog, "DivisionMode"));
    }
    {
        CompilerDefinition stored;
        // Language 3 offers no division choice. The stored mode 1 is therefore shown as 0, and OK
        // returns 0 and not the hidden old value.
        stored.Language = 3;
        stored.DivisionMode = 1;
        CompilerDefinitionDlgClass dialog(nullptr, stored, &m_env);
        dialog.InitDialog();
        EXPECT_EQ(child<wxRadioBox>(dialog, "DivisionMode")->GetSelection(), 0);
        ASSERT_TRUE(pressOk(dialog));
        EXPECT_EQ(dialog.GetDefinition().DivisionMode, 0);
        // Language 7 is outside the list and falls back to the first entry, while 500 pointer bits
        // are cut to the upper limit of 64.
        stored.Language = 7;
        stored.PointerBits = 500;
        CompilerDefinitionDlgClass odd(nullptr, stored, &m_env);
        odd.InitDialog();
        EXPECT_EQ(child<wxRadioBox>(odd, "Language")->GetSelection(), 0);
        EXPECT_EQ(child<wxSpinCtrl>(odd, "PointerBits")->GetValue(), 64) << "clamped to the range";
    }

    // Sizes not named keep their defaults. Char 16 alone fits under the default short of 16, but
    // with short set to 8 it is refused, since 8 is less than 16. Equal sizes pass, as with wchar
    // and char both at 8. Where sizes and definitions are both wrong, the message about sizes
    // comes first.
    struct Case {
        std::vector<std::pair<const char*, int>> sizes;
        const char* definitions;
        const char* refusal;  // null: accepted
    } cases[] = {
        {{{"CharBits", 16}}, "", nullptr},
        {{{"CharBits", 16}, {"ShortBits", 8}}, "", "Each integral or floating type must be at least as big"},
        {{{"FloatBits", 64}, {"IntBits", 16}}, "", nullptr},
        {{{"WcharBits", 8}}, "", nullptr},
        {{{"WcharBits", 8}, {"CharBits", 16}}, "", "Each integral or floating type must be at least as big"},
        {{}, "A=1\nB=2", nullptr},
        {{}, "A=1;B=2", "Additional #defines listed here may not contain the ';' character"},
        {{{"CharBits", 16}, {"ShortBits", 8}}, "A=1;B=2", "Each integral or floating type"},
        {{}, "A=1\nBAD X=1", "Line 2 of the definitions is not a definition:\n\"BAD X=1\""},
        {{}, "A(x)=x\n1A", "Line 2 of the definitions is not a definition:\n\"1A\""},
    };
    for (const Case& c : cases) {
        CompilerDefinitionDlgClass dialog(nullptr, CompilerDefinition(), &m_env);
        dialog.InitDialog();
        for (const auto& size : c.sizes)
            child<wxSpinCtrl>(dialog, size.first)->SetValue(size.second);
        child<wxTextCtrl>(dialog, "Definitions")->SetValue(c.definitions);
        // An expectation is set only for refused cases, and it holds part of the message rather
        // than the full text.
        if (c.refusal)
            qztest::ExpectDialog(c.refusal, wxID_OK);
        EXPECT_EQ(pressOk(dialog), c.refusal == nullptr) << c.definitions;
    }
    CompilerDefinitionDlgClass blank(nullptr, CompilerDefinition(), &m_env);
    blank.InitDialog();
    // A name made of blanks counts as empty and is refused.
    child<wxTextCtrl>(blank, "DisplayName")->SetValue("  ");
    qztest::ExpectDialog("Please enter a value for Display name", wxID_OK);
    EXPECT_FALSE(pressOk(blank));
}

TEST_F(ConfigDialogs, ArrowKeysInTheDefinitionDialogsRadioBoxesSelect)
{
    constexpr unsigned kDown = 0xff54, kUp = 0xff52;
    CompilerDefinitionDlgClass dialog(nullptr, CompilerDefinition(), &m_env);
    dialog.InitDialog();
    dialog.Show();
    // The dialog is really shown here, unlike in the other tests, and the keys are sent only once
    // it is on screen.
    ASSERT_TRUE(qztest::RunUntil([&] { return dialog.IsShownOnScreen(); }));
    auto* language = child<wxRadioBox>(dialog, "Language");
    // Each key selects the item it moves to, and the dialog hears of it as
    // of a click: the languages without a division choice disable it.
    const struct {
        unsigned key;
        int selected;
        bool division;
    } steps[] = {{kDown, 1, false}, {kDown, 2, true}, {kUp, 1, false}, {kUp, 0, true}, {kUp, 3, false}};
    for (const auto& step : steps) {
        qztest::PressKey(*language, step.key);
        EXPECT_EQ(language->GetSelection(), step.selected);
        EXPECT_EQ(enabled(dialog, "DivisionMode"), step.division) << step.selected;
    }
    auto* charType = child<wxRadioBox>(dialog, "CharIsUnsigned");
    // A second box with another starting state: down moves it from its default 0 to 1.
    qztest::PressKey(*charType, kDown);
    EXPECT_EQ(charType->GetSelection(), 1);
    dialog.Hide();
}

TEST_F(ConfigDialogs, DefinitionDialogIncludeFolders)
{
    CompilerDefinition start;
    start.IncludeDirs = {"/a", "/b"};
    CompilerDefinitionDlgClass dialog(nullptr, start, &m_env);
    dialog.InitDialog();
    EXPECT_EQ(rows(dialog, "IncludeDirs"), (std::vector<wxString>{"/a", "/b"}));

    // The chooser's answer is queued before the click, because the button handler asks for the
    // folder straight away.
    auto add = [&](const wxString& folder) {
        wxArrayString answer;
        answer.Add(folder);
        qztest::AnswerNextChooser(answer);
        click(dialog, "Add");
    };
    add("/c");  // none selected: at the end
    EXPECT_EQ(rows(dialog, "IncludeDirs"), (std::vector<wxString>{"/a", "/b", "/c"}));
    // With row 0 selected the new folder goes to position 1, between "/a" and "/b".
    selectRow(dialog, "IncludeDirs", 0);
    add("/d");  // after the selected one
    EXPECT_EQ(rows(dialog, "IncludeDirs"), (std::vector<wxString>{"/a", "/d", "/b", "/c"}));
    qztest::ExpectDialog("Folder '/x;y' contains the ';' character and cannot be used as an include folder",
                         wxID_OK);
    // The chosen folder is refused because of its ';' and the list keeps its four rows.
    add("/x;y");
    EXPECT_EQ(rows(dialog, "IncludeDirs").size(), 4u);

    selectRow(dialog, "IncludeDirs", 0);
    // Moving the first row up, and below moving the last row down, must leave the order as it is.
    click(dialog, "Move up");
    EXPECT_EQ(rows(dialog, "IncludeDirs")[0], "/a");
    selectRow(dialog, "IncludeDirs", 3);
    click(dialog, "Move down");
    EXPECT_EQ(rows(dialog, "IncludeDirs")[3], "/c");
    // Row 1 is "/d"; moving it down swaps it with "/b".
    selectRow(dialog, "IncludeDirs", 1);
    click(dialog, "Move down");
    EXPECT_EQ(rows(dialog, "IncludeDirs"), (std::vector<wxString>{"/a", "/b", "/d", "/c"}));
    // The selection follows the moved folder to row 2, so Remove takes out "/d" without a new
    // selection.
    EXPECT_EQ(child<wxListBox>(dialog, "IncludeDirs")->GetSelection(), 2);
    qztest::ExpectDialog("Are you sure you want to remove this include folder?", wxID_OK);
    click(dialog, "Remove");
    EXPECT_EQ(rows(dialog, "IncludeDirs"), (std::vector<wxString>{"/a", "/b", "/c"}));

    // The empty list: the first folder goes in at position 0.
    CompilerDefinitionDlgClass empty(nullptr, CompilerDefinition(), &m_env);
    empty.InitDialog();
    wxArrayString answer;
    answer.Add("/only");
    qztest::AnswerNextChooser(answer);
    click(empty, "Add");
    EXPECT_EQ(rows(empty, "IncludeDirs"), std::vector<wxString>{"/only"});
}

TEST_F(ConfigDialogs, PreprocessorSampleFollowsTheTypingAndOkCopiesBack)
{
    // The dialog gets a pointer to this definition and copies its fields back when changes are
    // accepted, so `target` must outlive it.
    CompilerDefinition target;
    target.ExternalPreprocessor = true;
    target.ExecutableFile = "cpp";
    ConfigPreprocessorDialog dialog(nullptr, &target, &m_env);
    dialog.InitDialog();
    // The sample is the executable followed by the command line with its placeholders filled in.
    // Here folders and definitions are joined with ';'.
    EXPECT_EQ(fieldText(dialog, "Sample"),
              "cpp -p -iProjectIncludePath1;ProjectIncludePath2 -d__JQX__;SAMPLE_DEFINITION_1;SAMPLE_DEFINITION_2 "
              "SourceFile1.i SourceFile1.c");
    // SetValue on a text field does send a change event, so the sample is recomputed without
    // further help.
    child<wxTextCtrl>(dialog, "PreprocessedExt")->SetValue(".pre");
    EXPECT_NE(fieldText(dialog, "Sample").Find("SourceFile1.pre SourceFile1.c"), wxNOT_FOUND);
    struct {
        const char* tail;
        const char* sample;
    } tails[] = {{"$x", "cpp sampleExtraOption"}, {"$$x", "cpp $x"}, {"$$ $f", "cpp $ SourceFile1.c"}};
    // "$x" stands for the extra option and "$$" for a plain dollar sign. So "$$x" gives "$x" and
    // not the option, and "$$ $f" gives "$ SourceFile1.c".
    for (const auto& t : tails) {
        child<wxTextCtrl>(dialog, "CommandLine")->SetValue(t.tail);
        EXPECT_EQ(fieldText(dialog, "Sample"), t.sample) << t.tail;
    }
    child<wxTextCtrl>(dialog, "CommandLine")->SetValue("$i");
    // With an empty separator the folders are set apart by a blank, and "-i" still appears once,
    // before the first.
    child<wxTextCtrl>(dialog, "IncludeSep")->SetValue("");
    EXPECT_EQ(fieldText(dialog, "Sample"), "cpp -iProjectIncludePath1 ProjectIncludePath2");
    const wxString before = fieldText(dialog, "Sample");
    child<wxTextCtrl>(dialog, "ExtraPath")->SetValue("/opt/bin");
    // The extra path is not part of the command line, so the sample stays the same.
    EXPECT_EQ(fieldText(dialog, "Sample"), before);

    // Refused are an empty text, a lone dot, names without a leading dot, and a text with a path
    // separator. The message is expected anew in each round.
    for (const char* bad : {"", ".", "i", "pre", "./x"}) {
        child<wxTextCtrl>(dialog, "PreprocessedExt")->SetValue(bad);
        qztest::ExpectDialog("Preprocessor output file extension", wxID_OK);
        EXPECT_FALSE(dialog.AcceptChanges()) << bad;
    }
    // The project's own kinds, in any letter case: the preprocessed files
    // would replace its sources, headers or the project file.
    for (const char* own : {".c", ".C", ".h", ".H", ".qz", ".QZ", ".qzp", ".Qzp", ".cpp", ".CXX", ".hpp", ".hxx"}) {
        child<wxTextCtrl>(dialog, "PreprocessedExt")->SetValue(own);
        qztest::ExpectDialog("Preprocessor output file extension \"" + wxString(own)
                                 + "\" is that of the project's own files; it may be none of .c, .cpp, .cxx, .h, "
                                   ".hpp, .hxx, .qz, .qzp in any letter case",
                             wxID_OK);
        EXPECT_FALSE(dialog.AcceptChanges()) << own;
        EXPECT_EQ(fieldText(dialog, "PreprocessedExt"), own) << "the text stays for correction";
    }
    // ExtraPath was typed before the refused attempts, so an empty value here shows that a refusal
    // copies nothing, not even the valid fields.
    EXPECT_EQ(target.ExtraPath, "") << "the caller's copy is untouched until OK";
    for (const char* good : {".i", ". ", ".cc.i", ".txt", ".pre"}) {
        // Each accepted round copies into `target`. The last entry is ".pre", which is the value
        // checked after the loop.
        child<wxTextCtrl>(dialog, "PreprocessedExt")->SetValue(good);
        EXPECT_TRUE(dialog.AcceptChanges()) << good;
    }
    EXPECT_EQ(target.ExtraPath, "/opt/bin");
    EXPECT_EQ(target.PreprocessedExt, ".pre");

    // Both required fields are blank but one message is expected: the check stops at the
    // executable, the first of them.
    child<wxTextCtrl>(dialog, "ExecutableFile")->SetValue(" ");
    child<wxTextCtrl>(dialog, "CommandLine")->SetValue(" ");
    qztest::ExpectDialog("Please enter a value for Preprocessor executable file", wxID_OK);
    EXPECT_FALSE(dialog.AcceptChanges());
    // The expectation may match part of a message, so the full text is compared here as well.
    EXPECT_EQ(qztest::SeenDialogs().back().message, "Please enter a value for Preprocessor executable file");

    child<wxTextCtrl>(dialog, "ExecutableFile")->SetValue("cpp");
    child<wxTextCtrl>(dialog, "CommandLine")->SetValue("-p $f");
    // The chooser is answered as cancelled, so the click opens it and returns without a file.
    qztest::AnswerNextChooser(wxArrayString());
    click(dialog, "Browse...");
}

TEST_F(ConfigDialogs, PreprocessorDialogEditsTheDefinitionsWorkingCopyOnly)
{
    // One stored compiler, number 1, with the external preprocessor off. NextIndex 2 lets the end
    // of the test show that editing takes no new number.
    writeLocal("[Compilers]\nNextIndex=2\n[Compilers/1]\nDisplayName=gcc\nExternalPreprocessor=0\n");
    ConfigCompilersDlgClass list(nullptr, wxID_ANY, "C/C++ compilers", &m_env);
    list.InitDialog();
    // The whole text is kept, so the check after Cancel notices a change in whatever key.
    const std::string before = readLocal();

    // The compiler's own preprocessor, configured, then Cancel: nothing stored.
    selectRow(list, "CompilerList", 0);
    answerDefinition([this](CompilerDefinitionDlgClass& d) {
        auto* own = child<wxRadioButton>(d, "UseCompilerPreprocessor");
        // Setting a radio button from code sends no event. It is sent by hand below so that the
        // dialog enables its Configure button.
        own->SetValue(true);
        wxCommandEvent selected(wxEVT_RADIOBUTTON, own->GetId());
        selected.SetEventObject(own);
        own->GetEventHandler()->ProcessEvent(selected);
        EXPECT_TRUE(enabled(d, "ConfigurePreprocessor"));
        // Set up inside the outer callback, since this dialog opens on top of the definition
        // dialog when Configure is clicked.
        qztest::ExpectDialog("External preprocessor configuration", [](wxDialog& p) {
            auto& dialog = dynamic_cast<ConfigPreprocessorDialog&>(p);
            dialog.InitDialog();
            child<wxTextCtrl>(dialog, "ExecutableFile")->SetValue("/usr/bin/cpp");
            child<wxTextCtrl>(dialog, "PreprocessedExt")->SetValue(".pre");
            EXPECT_TRUE(dialog.AcceptChanges());
            return wxID_OK;
        });
        click(d, "Configure...");
        // The accepted values reach the open definition dialog at once, before its own OK and
        // without going to the file.
        EXPECT_EQ(d.GetDefinition().PreprocessedExt, ".pre");
        // Reopened, it shows the values entered; Cancel there changes nothing.
        qztest::ExpectDialog("External preprocessor configuration", [](wxDialog& p) {
            p.InitDialog();
            EXPECT_EQ(fieldText(p, "ExecutableFile"), "/usr/bin/cpp");
            child<wxTextCtrl>(p, "PreprocessedExt")->SetValue(".x");
            return wxID_CANCEL;
        });
        click(d, "Configure...");
        // The ".x" typed before Cancel stayed in the preprocessor dialog's controls; the working
        // copy keeps ".pre".
        EXPECT_EQ(d.GetDefinition().PreprocessedExt, ".pre");
    }, false);
    // Runs the callback above, which ends in Cancel, so even the accepted preprocessor settings
    // are dropped.
    click(list, "Edit");
    EXPECT_EQ(readLocal(), before);

    // The same with OK: stored under the same number.
    selectRow(list, "CompilerList", 0);
    answerDefinition([](CompilerDefinitionDlgClass& d) {
        // After the cancelled edit the dialog starts from the stored setting again, so the list
        // kept nothing of it in memory either.
        EXPECT_TRUE(child<wxRadioButton>(d, "UseSuitePreprocessor")->GetValue());
        auto* own = child<wxRadioButton>(d, "UseCompilerPreprocessor");
        own->SetValue(true);
        wxCommandEvent selected(wxEVT_RADIOBUTTON, own->GetId());
        selected.SetEventObject(own);
        own->GetEventHandler()->ProcessEvent(selected);
    }, true);
    click(list, "Edit");
    // Group 1 was updated in place and the counter is still 2, so Edit stored the definition under
    // its old number.
    EXPECT_EQ(disk()->Read("/Compilers/1/ExternalPreprocessor", 0L), 1);
    EXPECT_EQ(disk()->Read("/Compilers/NextIndex", 0L), 2);
}

}  // namespace
