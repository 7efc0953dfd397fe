// "Create new source file": the author for the header comment, what the file
// is to contain and whether to open it afterwards.  Opens with the choices
// remembered in the per-user settings and remembers them again on "Next";
// Cancel writes nothing.  After OK the caller reads the three fields.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

class wxSizer;

enum {
    ID_NEWFILE_AUTHOR = 10126,
    ID_NEWFILE_CONTENTS = 10127,
    ID_NEWFILE_OPEN = 10009,
};

class NewFileDlgClass : public wxDialog {
public:
    enum Contents { NormalSource = 0, EntryPoint = 1, NoSkeleton = 2 };

    explicit NewFileDlgClass(wxWindow* parent);

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    wxString m_author;
    int m_contents = NormalSource;
    bool m_openInEditor = true;
};

// The "File contents" group with the author field (10126) and the "Skeleton
// code" radio box (10127), the open check box (10009, checked) and the
// buttons "Next" (wxID_OK) and "Cancel".
wxSizer* CreateNewFileControls(wxWindow* parent, bool callFit = true, bool setSizer = true);
