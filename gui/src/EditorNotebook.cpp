#include "gui/EditorNotebook.hpp"

EditorNotebook::EditorNotebook(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxAuiNotebook(parent, id, pos, size,
                    wxAUI_NB_DEFAULT_STYLE | wxAUI_NB_WINDOWLIST_BUTTON | wxAUI_NB_CLOSE_ON_ALL_TABS)
{
}

int EditorNotebook::SaveBeforeRunningTool(bool)
{
    return 2;
}

void EditorNotebook::CheckFilesChangedOnDisk(bool) {}

int EditorNotebook::StartLineTracking()
{
    return 0;
}

void EditorNotebook::ClearTrackedLines(int) {}

void EditorNotebook::SetAnnotations(const std::vector<qzgui::JobMessage>&) {}

bool EditorNotebook::HasAnnotationAt(const wxString&, int) const
{
    return false;
}

void RegisterLanguageLexer() {}
