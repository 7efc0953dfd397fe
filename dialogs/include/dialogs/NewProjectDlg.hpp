// "Select project type": whether a new project holds Zorvane files or C and
// C++ files.  Always opens on the first choice; after OK the caller reads
// m_isJqxProject.
#pragma once

#include <wx/dialog.h>

class wxSizer;

enum { ID_NEWPROJECT_KIND = 10136 };

class NewProjectDialogClass : public wxDialog {
public:
    explicit NewProjectDialogClass(wxWindow* parent);

    bool TransferDataFromWindow() override;

    // The second choice, a C-verifier project.
    bool m_isJqxProject = false;
};

// The kind radio box (10136) and the buttons "Next" (wxID_OK) and "Cancel".
wxSizer* CreateNewProjectControls(wxWindow* parent, bool callFit = true, bool setSizer = true);
