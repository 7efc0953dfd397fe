// The modal dialogs that edit the per-user settings: job priority, build
// management, miscellaneous settings and the editor choice.  Each reads the
// settings store when it is shown (TransferDataToWindow) and, when accepted,
// writes all of its values as one batch of the store; Cancel writes nothing.
// The main window creates each with itself as parent, centres it, shows it
// modally and destroys it.  GUI thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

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

// Lets the user pick a folder for a text field: the chooser starts in the
// field's folder when that exists (the main window's last folder when the
// field is empty); OK puts the chosen folder into the field.
void BrowseFolderForField(wxWindow* parent, wxTextCtrl* field, const wxString& message,
                          qzrt::Environment* environment);
