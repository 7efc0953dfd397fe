// The project file tree, as the main window uses it: the tree of the open
// project's files under the project folder.  Until projects are read into it
// the tree stays empty.
#pragma once

#include <wx/treectrl.h>

class FilesControl : public wxTreeCtrl {
public:
    FilesControl(wxWindow* parent, wxWindowID id);

    // True when the tree holds a file (anything below the project node).
    bool HasFiles() const;
};
