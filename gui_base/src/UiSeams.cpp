#include "gui_base/UiSeams.hpp"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/window.h>

namespace qzgui {

namespace {

PopupMenuHook& popupHook()
{
    static PopupMenuHook hook;
    return hook;
}

FileChooserHook& chooserHook()
{
    static FileChooserHook hook;
    return hook;
}

}  // namespace

int GetPopupMenuSelection(wxWindow& window, wxMenu& menu, const wxPoint& position)
{
    if (popupHook())
        return popupHook()(window, menu);
    return window.GetPopupMenuSelectionFromUser(menu, position);
}

bool ShowPopupMenu(wxWindow& window, wxMenu& menu, const wxPoint& position)
{
    int id = GetPopupMenuSelection(window, menu, position);
    if (id == wxID_NONE)
        return false;
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(&menu);
    if (!menu.ProcessEvent(event))
        window.GetEventHandler()->ProcessEvent(event);
    return true;
}

void SetPopupMenuHook(PopupMenuHook hook)
{
    popupHook() = std::move(hook);
}

wxArrayString ChooseFiles(const FileChooserRequest& request)
{
    if (chooserHook())
        return chooserHook()(request);
    wxFileDialog dialog(request.parent, request.message, request.defaultDir, request.defaultFile,
                        request.wildcard.empty() ? wxString(wxFileSelectorDefaultWildcardStr)
                                                 : request.wildcard,
                        request.style);
    dialog.SetFilterIndex(request.filterIndex);
    wxArrayString paths;
    if (dialog.ShowModal() != wxID_OK)
        return paths;
    if (request.style & wxFD_MULTIPLE)
        dialog.GetPaths(paths);
    else
        paths.push_back(dialog.GetPath());
    return paths;
}

wxString ChooseDirectory(wxWindow* parent, const wxString& message, const wxString& defaultPath,
                         long style)
{
    if (chooserHook()) {
        FileChooserRequest request;
        request.parent = parent;
        request.message = message;
        request.defaultDir = defaultPath;
        request.style = style | kDirectoryChooser;
        wxArrayString answer = chooserHook()(request);
        return answer.empty() ? wxString() : answer[0];
    }
    wxDirDialog dialog(parent, message, defaultPath, style | wxDD_DEFAULT_STYLE);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

void SetFileChooserHook(FileChooserHook hook)
{
    chooserHook() = std::move(hook);
}

}  // namespace qzgui
