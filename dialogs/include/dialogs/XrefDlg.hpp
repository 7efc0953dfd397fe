// "Cross reference": the file that receives the cross-reference listing,
// whether only unreferenced declarations are listed (both options of the
// active configuration) and whether the listing is opened when the job ends
// (a per-user setting).  The five kinds of declaration are always listed;
// their boxes are shown ticked and disabled.  "Go" stores, Cancel stores
// nothing.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

class wxSizer;

namespace qzrt {
class Environment;
class ProjectManager;
}  // namespace qzrt

enum {
    ID_XREF_TARGET = 10001,
    ID_XREF_BROWSE = 10002,
    ID_XREF_CONSTRUCTORS = 10003,
    ID_XREF_MEMBERS = 10004,
    ID_XREF_GLOBALS = 10005,
    ID_XREF_CLASSES = 10006,
    ID_XREF_LOCALS = 10007,
    ID_XREF_UNREFERENCED = 10008,
    ID_XREF_OPEN = 10009,
};

class XrefDlgClass : public wxDialog {
public:
    // The environment belongs to the caller and outlives the dialog.
    XrefDlgClass(wxWindow* parent, qzrt::ProjectManager* projectManager, qzrt::Environment* environment);

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    qzrt::ProjectManager* m_projectManager;
    qzrt::Environment* m_environment;
    wxString m_targetFile;
    bool m_xrefConstructors = true;
    bool m_xrefMembers = true;
    bool m_xrefGlobals = true;
    bool m_xrefClasses = true;
    bool m_xrefLocals = true;
    bool m_unreferencedOnly = false;
    bool m_openWhenComplete = false;

private:
    void OnBrowse(wxCommandEvent& event);

    wxDECLARE_EVENT_TABLE();
};

// The "Target file" group (field 10001, "Browse..." 10002), the "Items to
// cross reference" group (the five fixed boxes 10003-10007, ticked and
// disabled, and 10008), the open box (10009) and the buttons "Go" (wxID_OK)
// and "Cancel".
wxSizer* CreateXrefControls(wxWindow* parent, bool callFit = true, bool setSizer = true);
