// The project settings dialog: a notebook of pages over the options of the
// active configuration, accepted all or nothing.  The main window also uses
// it unshown to check the stored settings of each configuration.  GUI thread
// only.
#pragma once

#include <wx/dialog.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/string.h>

#include "cpp/EnumDecls.hpp"
#include "cpp/Seq.hpp"

namespace qzrt {
class Environment;
class ProjectManager;
}  // namespace qzrt

// The base of every settings page.  A page loads its options in
// TransferDataToWindow (as often as asked: each load sets, never appends),
// and its TransferDataFromWindow runs the control transfer, then
// CheckComplete, then WriteOptions; the dialog runs these three steps for all
// pages in turn, so that nothing is written unless every page is complete.
class SettingsNotebookPage : public wxPanel {
public:
    explicit SettingsNotebookPage(wxWindow* notebook);

    // Whether the page stays for a project of that kind (true: a C-verifier
    // project).
    virtual bool AppliesToProjectKind(bool isJqxProject);

    bool TransferDataFromWindow() override;
    // The checks that involve several controls; a failure makes the page
    // current and says what is missing ("Missing information").
    virtual bool CheckComplete() { return true; }
    // Writes every option of the page, noting what changed.
    virtual void WriteOptions() = 0;

    bool m_changed = false;
    bool m_criticalChanged = false;
    qzrt::ProjectManager* m_projectManager = nullptr;  // not owned
    qzrt::Environment* m_environment = nullptr;        // not owned
    unsigned m_pageIndex = 0;

protected:
    // The notebook this page sits in (null before it is added to one).
    class SettingsNotebook* Notebook() const;
    // Makes the page current without page-change events and shows `text`
    // captioned "Missing information"; answers false.
    bool ReportMissing(const wxString& text);

    // Reading the project-wide options of the active configuration.
    wxString OptionText(qzrt::OptionId::_eEnum id) const;
    bool OptionActive(qzrt::OptionId::_eEnum id) const;
    int OptionInt(qzrt::OptionId::_eEnum id) const;
    // The stored value as a selection of `count` entries (value + `offset`),
    // or wxNOT_FOUND when the text is not a plain number in range.
    int OptionIndex(qzrt::OptionId::_eEnum id, int offset, int count) const;

    // Writing; each notes a change in m_changed (and in m_criticalChanged
    // when `critical`).
    void WriteString(qzrt::OptionId::_eEnum id, qzrt::OptionType::_eEnum type, const wxString& value,
                     bool critical = false);
    void WriteInt(qzrt::OptionId::_eEnum id, qzrt::OptionType::_eEnum type, int value, bool critical = false);
    // Digits only are stored as they are, anything else as "0".
    void WriteNumeric(qzrt::OptionId::_eEnum id, qzrt::OptionType::_eEnum type, const wxString& value,
                      bool critical = false);
    void WriteActive(qzrt::OptionId::_eEnum id, qzrt::OptionType::_eEnum type, bool active, bool critical = false);
    void WriteStringActive(qzrt::OptionId::_eEnum id, qzrt::OptionType::_eEnum type, const wxString& value,
                           bool active, bool critical = false);
    void NoteChange(bool changed, bool critical);
};

// The notebook of the settings dialog (window id 10099).  The input
// validators of the pages read its project manager and its interactive flag.
class SettingsNotebook : public wxNotebook {
public:
    enum { ID = 10099 };

    SettingsNotebook(wxWindow* parent, wxWindowID id = ID, const wxPoint& position = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = 0);

    // Binds the notebook to the project: removes the pages that do not fit
    // its kind, hands the rest the project manager and the environment and
    // loads them.  `interactive` is 1 while the dialog is shown to the user,
    // 0 while the settings are only checked.
    void SetProject(qzrt::ProjectManager* projectManager, qzrt::Environment* environment, int interactive);

    SettingsNotebookPage* GetSettingsPage(size_t index) const;

    qzrt::ProjectManager* m_projectManager = nullptr;  // not owned
    int m_interactive = 0;
};

// The name of the active configuration of the notebook's project, or the
// empty text when it has no project (or there is no notebook).
wxString GetSettingsConfigName(const SettingsNotebook* notebook);

class SettingsDlgClass : public wxDialog {
public:
    // The title gets " (<configuration>)" when a configuration is named.
    SettingsDlgClass(wxWindow* parent, wxWindowID id, const wxString& title, const wxString& configName,
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                     long style = wxDEFAULT_DIALOG_STYLE);

    // Loads the active configuration's options and runs the validators
    // without showing anything; false when some page holds invalid data.
    // Nothing is written.
    bool ValidateProject(qzrt::ProjectManager& projectManager, qzrt::Environment* environment);
    // Loads the options and shows the dialog; wxID_OK when every page was
    // valid and complete and the values were stored, wxID_CANCEL (nothing
    // stored) otherwise.
    int ShowModalWithProject(qzrt::ProjectManager& projectManager, qzrt::Environment* environment);

    // Each page once, in notebook order; stops at the first refusal.
    bool Validate() override;
    bool TransferDataToWindow() override;
    // All or nothing: every page's control transfer, then every page's
    // completeness check, and only then every page's writes.
    bool TransferDataFromWindow() override;

    SettingsNotebook* GetNotebook() const { return m_notebook; }

    // Set when accepted: some option changed; some change affects every file.
    bool m_settingsChanged = false;
    bool m_criticalChanged = false;

private:
    SettingsNotebook* m_notebook;
};
