// The configuration dialogs over a settings store in a per-test home folder,
// checked against the local file on disk after OK.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "GuiHarness.hpp"
#include "dialogs/ConfigDialogs.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "model/ProjectManager.hpp"
#include "os/OsLib.hpp"

namespace {

template <class Control>
Control* child(wxWindow& parent, const char* name)
{
    auto* control = dynamic_cast<Control*>(parent.FindWindow(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

bool checked(wxWindow& dialog, const char* name)
{
    auto* box = child<wxCheckBox>(dialog, name);
    return box != nullptr && box->GetValue();
}

// OK as the dialog runs it: the validators, then the transfer.
bool pressOk(wxDialog& dialog)
{
    return dialog.Validate() && dialog.TransferDataFromWindow();
}

class ConfigDialogs : public testing::Test {
protected:
    void SetUp() override
    {
        m_root = wxFileName::CreateTempFileName("qzconfigdlg");
        wxRemoveFile(m_root);
        ASSERT_TRUE(wxMkdir(m_root, 0700));
        m_home = m_root + "/home";
        ASSERT_TRUE(wxMkdir(m_home, 0700));
        m_oldHome = wxGetenv("HOME");
        wxSetEnv("HOME", m_home);
        open();
    }
    void TearDown() override
    {
        delete wxConfigBase::Set(nullptr);
        wxSetEnv("HOME", m_oldHome);
        wxFileName::Rmdir(m_root, wxPATH_RMDIR_RECURSIVE);
    }
    void open() { delete wxConfigBase::Set(CreateSettingsStore(m_root + "/none.conf")); }
    wxString localPath() const { return m_home + "/.tolvan/tessivar6.conf"; }
    void writeLocal(const std::string& text)
    {
        wxMkdir(m_home + "/.tolvan", 0700);
        std::ofstream(localPath().utf8_string()) << text;
    }
    std::string readLocal() const
    {
        std::ifstream in(localPath().utf8_string());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The file as it is on disk.
    std::unique_ptr<wxFileConfig> disk() const
    {
        auto config = std::make_unique<wxFileConfig>("x", "y", localPath(), m_root + "/none.conf",
                                                     wxCONFIG_USE_LOCAL_FILE);
        config->SetExpandEnvVars(false);
        return config;
    }
    wxString stored(const wxString& key) const { return disk()->Read("/Settings/" + key, "<none>"); }

    wxString m_root, m_home, m_oldHome;
    qzrt::Environment m_env{L"/usr/bin/qzgui"};
    qzrt::ProjectManager m_pm;
};

TEST_F(ConfigDialogs, PriorityReadsFlagsAndWritesAllThree)
{
    {
        ConfigPriorityDlgClass dialog(nullptr);
        EXPECT_EQ(dialog.GetTitle(), "Priority management");
        dialog.InitDialog();
        for (const char* name : {"BuildPrioLow", "ValidatePrioLow", "XrefPrioLow"})
            EXPECT_FALSE(checked(dialog, name)) << name;
        ASSERT_TRUE(pressOk(dialog));
        EXPECT_EQ(readLocal(), "[Settings]\nBuildPrioLow=0\nValidatePrioLow=0\nXrefPrioLow=0\n");
    }
    writeLocal("[Settings]\nBuildPrioLow=2\nXrefPrioLow=1\n");
    {
        ConfigPriorityDlgClass dialog(nullptr);
        dialog.InitDialog();
        EXPECT_FALSE(checked(dialog, "BuildPrioLow")) << "only 1 is true";
        EXPECT_TRUE(checked(dialog, "XrefPrioLow"));
        child<wxCheckBox>(dialog, "XrefPrioLow")->SetValue(false);
        child<wxCheckBox>(dialog, "ValidatePrioLow")->SetValue(true);
        ASSERT_TRUE(pressOk(dialog));
        EXPECT_EQ(readLocal(), "[Settings]\nBuildPrioLow=0\nXrefPrioLow=0\nValidatePrioLow=1\n");
    }
    {
        // Cancel: nothing is written.
        ConfigPriorityDlgClass dialog(nullptr);
        dialog.InitDialog();
        child<wxCheckBox>(dialog, "BuildPrioLow")->SetValue(true);
    }
    EXPECT_EQ(stored("BuildPrioLow"), "0");
}

TEST_F(ConfigDialogs, BuildManagementAlwaysChecksOneDateChoice)
{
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
        wxRemoveFile(localPath());
        if (*c.file)
            writeLocal(c.file);
        ConfigBuildMngmntDlgClass dialog(nullptr);
        dialog.InitDialog();
        EXPECT_EQ(child<wxRadioButton>(dialog, "SourceDate")->GetValue(), !c.currentDate) << c.file;
        EXPECT_EQ(child<wxRadioButton>(dialog, "CurrentDate")->GetValue(), c.currentDate) << c.file;
        EXPECT_EQ(checked(dialog, "KeepUnchangedDeclFileDate"), c.keep) << c.file;
        EXPECT_EQ(checked(dialog, "AlwaysGivePrePostOption"), c.prePost) << c.file;
        ASSERT_TRUE(pressOk(dialog));
        EXPECT_EQ(readLocal(), std::string("[Settings]\n") + c.written) << c.file;
    }
    ConfigBuildMngmntDlgClass dialog(nullptr);
    dialog.InitDialog();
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
    ASSERT_TRUE(java && tools);
    EXPECT_EQ(java->GetValue(), "");
    EXPECT_EQ(tools->GetValue(), "");
    EXPECT_EQ(child<wxTextCtrl>(dialog, "LatexGeometry")->GetValue(), "");

    // A folder that does not exist is refused and nothing is written.
    java->SetValue("/nonexistent");
    qztest::ExpectDialog("Directory '/nonexistent' not found", wxID_OK);
    EXPECT_FALSE(pressOk(dialog));
    EXPECT_FALSE(wxFileExists(localPath()));

    // Browse: a cancelled chooser keeps the field; a chosen folder fills it.
    qztest::AnswerNextChooser(wxArrayString());
    wxCommandEvent click(wxEVT_BUTTON);
    dialog.OnBrowseJavaTools(click);
    EXPECT_EQ(java->GetValue(), "/nonexistent");
    wxArrayString chosen;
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
    EXPECT_EQ(stored("RestorePerspective"), "1");
    EXPECT_EQ(stored("AutoOpenLastProject"), "0");
}

bool enabled(wxWindow& dialog, const char* name)
{
    auto* control = child<wxWindow>(dialog, name);
    return control != nullptr && control->IsEnabled();
}

void choose(wxDialog& dialog, const char* radioBox, int index)
{
    auto* box = child<wxRadioBox>(dialog, radioBox);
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

    choose(dialog, "EditorSelection", 1);
    EXPECT_TRUE(enabled(dialog, "EditorPath"));
    EXPECT_TRUE(enabled(dialog, "EditorType"));
    EXPECT_TRUE(enabled(dialog, "EditorFileMeta")) << "other... is editable";
    EXPECT_FALSE(enabled(dialog, "SaveModifiedFilesOnRunTolvan"));
    choose(dialog, "EditorType", 5);
    EXPECT_FALSE(enabled(dialog, "EditorFileMeta")) << "a predefined editor's templates are shown only";
    EXPECT_EQ(fieldText(dialog, "EditorGotoMeta"), "+$l $f");

    // Back to the built-in editor: the path is written all the same.
    child<wxTextCtrl>(dialog, "EditorPath")->SetValue("/nonexistent/ed");
    choose(dialog, "EditorSelection", 0);
    EXPECT_FALSE(enabled(dialog, "EditorPath"));
    EXPECT_TRUE(enabled(dialog, "ReloadModifiedFilesOnShowApp"));
    ASSERT_TRUE(pressOk(dialog));
    EXPECT_EQ(stored("EditorPath"), "/nonexistent/ed");
    EXPECT_EQ(stored("UseExternalEditor"), "0");
    EXPECT_EQ(stored("EditorType"), "Vim");
}

TEST_F(ConfigDialogs, EditorTypesTemplatesAndTheProgramCheck)
{
    writeLocal("[Settings]\nUseExternalEditor=1\nEditorType=vIm\nEditorCustomFileMeta=-x $f\n"
               "EditorCustomGotoMeta=-y $l $f\n");
    {
        ConfigEditorDlgClass dialog(nullptr, wxID_ANY, "Select a text editor", &m_pm, &m_env);
        dialog.InitDialog();
        EXPECT_EQ(child<wxRadioBox>(dialog, "EditorType")->GetSelection(), 5) << "letter case is ignored";
        EXPECT_EQ(fieldText(dialog, "EditorFileMeta"), "-o $f");

        // A program that does not exist is refused, focused, nothing written.
        child<wxTextCtrl>(dialog, "EditorPath")->SetValue("/nonexistent/ed");
        qztest::ExpectDialog("File '/nonexistent/ed' does not exist!", wxID_OK);
        EXPECT_FALSE(pressOk(dialog));
        EXPECT_EQ(stored("EditorFileMeta"), "<none>");

        // A bare program name found on PATH is accepted.
        child<wxTextCtrl>(dialog, "EditorPath")->SetValue("sh");
        ASSERT_TRUE(pressOk(dialog));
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
        choose(dialog, "EditorType", 7);
        EXPECT_EQ(fieldText(dialog, "EditorFileMeta"), "-x $f");
        child<wxTextCtrl>(dialog, "EditorGotoMeta")->SetValue("+$l $F");
        ASSERT_TRUE(pressOk(dialog));
    }
    EXPECT_EQ(stored("EditorType"), "other...              ") << "the blanks survive the file";
    EXPECT_EQ(stored("EditorCustomGotoMeta"), "+$l $F");
    EXPECT_EQ(stored("EditorGotoMeta"), "+$l $F");
    {
        ConfigEditorDlgClass dialog(nullptr, wxID_ANY, "Select a text editor", &m_pm, &m_env);
        dialog.InitDialog();
        EXPECT_EQ(child<wxRadioBox>(dialog, "EditorType")->GetSelection(), 7);
        EXPECT_EQ(fieldText(dialog, "EditorGotoMeta"), "+$l $F");
    }

    // An empty go-to template loads as the open template, a blank and the options.
    wxRemoveFile(localPath());
    writeLocal("[Settings]\nEditorFileMeta=-n $f\nEditorGotoMeta=\nEditorOptsMeta=-g\n");
    ConfigEditorDlgClass dialog(nullptr, wxID_ANY, "Select a text editor", &m_pm, &m_env);
    dialog.InitDialog();
    EXPECT_EQ(fieldText(dialog, "EditorGotoMeta"), "-n $f -g");
}

}  // namespace
