// "Import UML ...": picks an XMI file, parses it in an import session, lists
// the UML classes found and collects how Zorvane sources are to be made from
// them: which classes, the output folder, and one file per class or one
// common file.  The XMI file is remembered in the per-user setting
// "XMLfile", the other choices in the project manager's import settings.
//
// Sessions are shared handles.  The caller passes the address of its own
// session slot; on OK the dialog's newly parsed session replaces the one in
// that slot (before validation, so a session handed over stays with the
// caller even if the user then cancels).  A session the dialog parsed and
// did not hand over is released when it is replaced or when the dialog ends
// or is destroyed, whichever way it ends.
#pragma once

#include <memory>

#include <wx/arrstr.h>
#include <wx/dialog.h>
#include <wx/dynarray.h>
#include <wx/string.h>

#include "cpp/Any.hpp"

class wxSizer;

namespace qzrt {
class Environment;
class ProjectManager;
}  // namespace qzrt

namespace qzuml {
class XMLImporter;
}

using ImportSession = std::shared_ptr<qzuml::XMLImporter>;

enum {
    ID_IMPORT_INPUT_FILE = 10128,
    ID_IMPORT_BROWSE_INPUT = 10129,
    ID_IMPORT_CLASS_LIST = 10130,
    ID_IMPORT_SELECTED = 10131,
    ID_IMPORT_ALL = 10132,
    ID_IMPORT_OUTPUT_DIR = 10074,
    ID_IMPORT_BROWSE_OUTPUT = 10133,
    ID_IMPORT_COMMON_NAME = 10134,
    ID_IMPORT_SEPARATE_FILES = 10135,
};

// A dialog that is about to create a file of the project and checks its name
// first.
class NewProjectFileBase : public wxDialog {
public:
    NewProjectFileBase(wxWindow* parent, const wxString& title, long style, qzrt::ProjectManager* projectManager,
                       const qzrt::_eHndl<qzrt::Environment>& environment);

    // The full path of the file about to be created.
    virtual wxString GetNewFilePath() = 0;
    // The field in which the user types that file's name.
    virtual wxWindow* GetFileNameControl() = 0;

    // False (after telling the user, with the focus on the name field) when
    // the name is empty, the file is in the project already, or it exists
    // and may not or should not be replaced.
    bool CheckNewFile();

    qzrt::ProjectManager* m_projectManager;
    qzrt::_eHndl<qzrt::Environment> m_environment;

protected:
    // The environment itself, for the path validators (which read it
    // through this member's address).
    qzrt::Environment* m_environmentObject;
};

class ImportXMLDlgClass : public NewProjectFileBase {
public:
    ImportXMLDlgClass(wxWindow* parent, ImportSession* callerSession, qzrt::ProjectManager* projectManager,
                      const qzrt::_eHndl<qzrt::Environment>& environment);
    ~ImportXMLDlgClass() override;

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    // Ending other than by OK (Cancel, Escape, the close box, a cancelled
    // chooser) releases the dialog's own session.
    void EndModal(int retCode) override;

    // Fills the class list from the current session, the first entry
    // selected.  Names are listed as one-line text (control characters
    // escaped); GetClassNames gives the names themselves.
    void ReadClassNamesFromParser();
    // The selected classes (ascending) or all of them, in list order.
    wxArrayString GetClassNames(bool selectedOnly) const;
    // The folder the output text names, with one trailing "/": relative text
    // against the project folder, the empty text the project folder itself.
    // The same path the validator checked; generation writes there.
    wxString GetOutputFolder() const;

    wxString GetNewFilePath() override;
    wxWindow* GetFileNameControl() override;

    ImportSession* m_callerSession;
    // The caller's session, one parsed here, or none after the hand-over.
    ImportSession m_session;
    wxString m_xmlFile;
    wxArrayInt m_selections;
    bool m_importAll = false;
    bool m_separateFiles = false;
    wxString m_outputDir;
    wxString m_commonFileName;

private:
    void OnBrowseInputFile(wxCommandEvent& event);
    void OnImportSelected(wxCommandEvent& event);
    void OnImportAll(wxCommandEvent& event);
    void OnBrowseOutputDir(wxCommandEvent& event);
    void OnSeparateFiles(wxCommandEvent& event);
    void OnSelectInputFile(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    // Disables OK and the class choice and opens the file chooser once the
    // dialog is on screen.
    void RequestInputFile();
    // Asks for an XMI file until one parses; a cancelled chooser ends the
    // dialog as cancelled.
    void SelectAndParseInputFile();
    bool ParseXMIFile(const wxString& path);
    // Releases the dialog's own session, if it holds one.
    void DiscardOwnSession();
    void DiscardSessionAndCancel();
    void EnableWindow(int id, bool enable);

    // The session's class names, in the list's order.
    wxArrayString m_classNames;

    wxDECLARE_EVENT_TABLE();
};

// The "Input settings", "Import selection" and "Output settings" groups and
// the buttons OK and Cancel (see the ids above).
wxSizer* CreateImportXMLControls(wxWindow* parent, bool callFit = true, bool setSizer = true);
