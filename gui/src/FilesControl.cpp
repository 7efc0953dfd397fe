#include "gui/FilesControl.hpp"

FilesControl::FilesControl(wxWindow* parent, wxWindowID id)
    : wxTreeCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_MULTIPLE | wxTR_LINES_AT_ROOT)
{
}

bool FilesControl::HasFiles() const
{
    wxTreeItemId root = GetRootItem();
    return root.IsOk() && GetChildrenCount(root, false) > 0;
}
