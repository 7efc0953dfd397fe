// The modal dialogs that edit the per-user settings: job priority, build
// management, miscellaneous settings, the editor choice and the C/C++
// compilers (with the definition and preprocessor-command dialogs under it).  Each reads the
// settings store when it is shown (TransferDataToWindow) and, when accepted,
// writes all of its values as one batch of the store; Cancel writes nothing.
// The main window creates each with itself as parent, centres it, shows it
// modally and destroys it:
//   ConfigEditorDlgClass(frame, wxID_ANY, "Select a text editor to use with " + GetAppTitle(), &pm, env)
//   ConfigPriorityDlgClass(frame)            ("Priority management")
//   ConfigBuildMngmntDlgClass(frame)         ("Build management")
//   ConfigCompilersDlgClass(frame, wxID_ANY, "C/C++ compilers", env)
//   ConfigMiscDlgClass(frame, wxID_ANY, "Miscellaneous settings", &pm, env)
// GUI thread only.
#pragma once

#include <vector>

#include <wx/dialog.h>
#include <wx/string.h>

#include "gui_base/CompilerDefinitions.hpp"

class wxSizer;
class wxTextCtrl;
class wxWindow;

namespace qzrt {
class Environment;
class ProjectManager;
}  // namespace qzrt

// Layout routines: each builds its dialog's controls into `parent` and
// answers the sizer that holds them.
wxSizer* CreateConfigPriorityControls(wxWindow* parent);
wxSizer* CreateConfigBuildMngmntControls(wxWindow* parent);
wxSizer* CreateConfigMiscControls(wxWindow* parent);

// Which kinds of job run the compiler/verifier at reduced priority.
class ConfigPriorityDlgClass : public wxDialog {
public:
    ConfigPriorityDlgClass(wxWindow* parent, wxWindowID id = wxID_ANY,
                           const wxString& title = "Priority management",
                           const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                           long style = wxDEFAULT_DIALOG_STYLE);

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    bool m_buildPrioLow = false;
    bool m_validatePrioLow = false;
    bool m_xrefPrioLow = false;

private:
    wxDECLARE_EVENT_TABLE();
};

// The date and time given to a build's main output files, and two choices
// of the job runner.
class ConfigBuildMngmntDlgClass : public wxDialog {
public:
    ConfigBuildMngmntDlgClass(wxWindow* parent, wxWindowID id = wxID_ANY,
                              const wxString& title = "Build management",
                              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                              long style = wxDEFAULT_DIALOG_STYLE);

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    long m_useCurrentDate = 0;  // 0 source file date/time, otherwise current
    bool m_keepUnchangedDeclFileDate = true;
    bool m_alwaysGivePrePostOption = true;

private:
    wxDECLARE_EVENT_TABLE();
};

// Start-up and job behaviour, the tool folders and the LaTeX page geometry.
class ConfigMiscDlgClass : public wxDialog {
public:
    ConfigMiscDlgClass(wxWindow* parent, wxWindowID id, const wxString& title,
                       qzrt::ProjectManager* projectManager, qzrt::Environment* environment);

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    void OnBrowseJavaTools(wxCommandEvent& event);
    void OnBrowseBuildTools(wxCommandEvent& event);

    qzrt::ProjectManager* m_projectManager;  // not owned
    qzrt::Environment* m_environment;        // not owned
    wxString m_javaToolsPath;
    wxString m_buildToolsPath;
    wxString m_latexGeometry;
    bool m_restorePerspective = true;
    bool m_autoOpenLastProject = false;
    bool m_clearOutputWindow = true;
    bool m_beepsOn = false;
    bool m_showCommandLines = false;

private:
    wxDECLARE_EVENT_TABLE();
};

// The choice between the built-in editor and an external editor program,
// with the program's two argument templates.
class ConfigEditorDlgClass : public wxDialog {
public:
    ConfigEditorDlgClass(wxWindow* parent, wxWindowID id, const wxString& title,
                         qzrt::ProjectManager* projectManager, qzrt::Environment* environment);

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    void OnEditorSelectionChanged(wxCommandEvent& event);
    void OnEditorTypeChanged(wxCommandEvent& event);
    void OnBrowseEditor(wxCommandEvent& event);
    void RefreshControls();
    void RefreshCommandFields();

    // The number of editor types; the last is "other..." with the custom
    // templates.
    static constexpr int kEditorTypeCount = 8;
    // The label of type `index` as displayed and stored.
    static wxString EditorTypeLabel(int index);

    qzrt::ProjectManager* m_projectManager;  // not owned
    qzrt::Environment* m_environment;        // not owned
    wxString m_editorPath;
    wxString m_fileCommand;
    wxString m_gotoCommand;
    wxString m_customFileCommand;
    wxString m_customGotoCommand;
    bool m_useExternalEditor = false;
    int m_editorTypeIndex = 0;
    bool m_runEditorAsShell = false;
    bool m_saveModifiedFiles = false;
    bool m_reloadModifiedFiles = false;

private:
    wxDECLARE_EVENT_TABLE();
};

// The list of configured C/C++ compilers.  Every change is in the settings
// file when its command ends (each one a write unit of the store); OK and
// Cancel only close the dialog.
class ConfigCompilersDlgClass : public wxDialog {
public:
    ConfigCompilersDlgClass(wxWindow* parent, wxWindowID id, const wxString& title,
                            qzrt::Environment* environment);

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    void RefreshCompilerList();
    void OnNewCopy(wxCommandEvent& event);
    void OnEdit(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);

    qzrt::Environment* m_environment;  // not owned
    std::vector<CompilerDefinition> m_definitions;

private:
    int Selection() const;

    wxDECLARE_EVENT_TABLE();
};

// One compiler definition, edited in a working copy that the caller reads
// after OK.
class CompilerDefinitionDlgClass : public wxDialog {
public:
    CompilerDefinitionDlgClass(wxWindow* parent, const CompilerDefinition& definition,
                               qzrt::Environment* environment);

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    const CompilerDefinition& GetDefinition() const { return m_working; }

    void RefreshDivisionModeState();
    void RefreshConfigureButton();
    void OnConfigurePreprocessor(wxCommandEvent& event);
    void OnAddFolder(wxCommandEvent& event);
    void OnRemoveFolder(wxCommandEvent& event);
    void OnMoveFolderUp(wxCommandEvent& event);
    void OnMoveFolderDown(wxCommandEvent& event);
    void OnLanguageChanged(wxCommandEvent& event);
    void OnUseSuitePreprocessor(wxCommandEvent& event);
    void OnUseCompilerPreprocessor(wxCommandEvent& event);

    // The type sizes in layout order: char, wchar_t, short, int, long,
    // long long, float, double, long double, pointer.
    static constexpr int kSizeCount = 10;

    qzrt::Environment* m_environment;  // not owned
    CompilerDefinition m_working;
    // What the radio boxes and spin controls show, within their ranges.
    int m_language = 0;
    int m_divisionMode = 0;
    int m_charUnsigned = 0;
    int m_wcharUnsigned = 0;
    int m_sizes[kSizeCount] = {};

private:
    int Selection() const;
    void RefreshFolders(int select);

    wxDECLARE_EVENT_TABLE();
};

// How a compiler definition runs the compiler's own preprocessor, with a
// sample command line that follows the typing.  OK writes the edited copy
// over the caller's definition; the settings store is not touched.
class ConfigPreprocessorDialog : public wxDialog {
public:
    ConfigPreprocessorDialog(wxWindow* parent, CompilerDefinition* target, qzrt::Environment* environment);

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    void RefreshSampleCommandLine();
    void OnTextChanged(wxCommandEvent& event);
    void OnBrowseExecutable(wxCommandEvent& event);
    void OnBrowseExtraPath(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    // What OK does before it ends the dialog: the checks, then the copy over
    // the caller's definition.  False when a check failed.
    bool AcceptChanges();

    qzrt::Environment* m_environment;  // not owned
    CompilerDefinition* m_target;      // not owned
    CompilerDefinition m_compiler;
    std::vector<wxString> m_sampleDefinitions;
    std::vector<wxString> m_sampleSources;
    std::vector<wxString> m_sampleIncludePaths;

private:
    wxDECLARE_EVENT_TABLE();
};

// Lets the user pick a folder for a text field: the chooser starts in the
// field's folder when that exists (the main window's last folder when the
// field is empty); OK puts the chosen folder into the field.
void BrowseFolderForField(wxWindow* parent, wxTextCtrl* field, const wxString& message,
                          qzrt::Environment* environment);
