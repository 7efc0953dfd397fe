#include "gui_base/UiSeams.hpp"

#include <gtk/gtk.h>

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/window.h>

#include "gui_base/GuiAssert.hpp"
#include "gui_base/GuiUtils.hpp"
#include "model/ProjectManager.hpp"
#include "os/Native.hpp"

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

// The names the toolkit's chooser holds, which are the system's bytes.  The
// toolkit's dialogs hand them on only when they are UTF-8 (an empty name
// otherwise, or for the folder chooser the folder it started in), so they
// are read from the chooser itself once it was accepted (its widget lives
// until the dialog is destroyed).  False when the dialog is no toolkit
// chooser.
bool chosenNames(wxDialog& dialog, wxArrayString& paths)
{
    GtkWidget* widget = dialog.GetHandle();
    if (widget == nullptr || !GTK_IS_FILE_CHOOSER(widget))
        return false;
    GSList* list = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(widget));
    for (GSList* item = list; item != nullptr; item = item->next) {
        const auto* name = static_cast<const char*>(item->data);
        if (name != nullptr && *name != '\0')
            paths.push_back(wxString(qzrt::native::toWide(name)));
        g_free(item->data);
    }
    g_slist_free(list);
    return true;
}

// The toolkit dialog's own answer (when its chooser cannot be read) in the
// program's form; an empty name is no answer.
wxArrayString programNames(const wxArrayString& toolkitNames)
{
    wxArrayString paths;
    for (const wxString& name : toolkitNames)
        if (!name.empty())
            paths.push_back(SystemFileName(name));
    return paths;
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
    return ChooseFilesWithToolkit(request);
}

namespace {

// The message for a name that names no file of its own (an empty name, a
// folder by its text or an existing one, or the extension alone, which is
// refused as an empty name is), "" for one that does.
wxString NoOwnNameRefusal(const wxString& path, const wxString& extension, qzrt::Environment& environment)
{
    const bool extensionOnly = !extension.empty() && path.AfterLast('/') == extension;
    const qzrt::_eSeq<wchar_t> name = qzrt::runtimeString(extensionOnly ? std::wstring() : path.ToStdWstring());
    qzrt::_eSeq<wchar_t> refusal = qzrt::ProjectManager::noFileRefusal(name);
    if (refusal.size() == 0 && GetPathKind(&environment, path) == 2)
        refusal = qzrt::ProjectManager::folderRefusal(name);
    return wxString(qzrt::stdWide(refusal));
}

}  // namespace

wxString ChooseFileToSave(const FileChooserRequest& request, const std::function<bool(const wxString&)>& accept,
                          const wxString& extension)
{
    FileChooserRequest asked = request;
    asked.style &= ~long(wxFD_OVERWRITE_PROMPT);
    const wxArrayString chosen = ChooseFiles(asked);
    if (chosen.empty())
        return wxString();
    wxString path = chosen[0];
    if (!extension.empty())
        AddFileExtension(path, extension);
    // Only files' status is read: any environment will do.
    qzrt::Environment environment(L"");
    wxString refusal = NoOwnNameRefusal(path, extension, environment);
    if (refusal.empty()) {
        const qzrt::_eSeq<wchar_t> name = qzrt::runtimeString(path.ToStdWstring());
        refusal = wxString(qzrt::stdWide(qzrt::ProjectManager::lengthRefusal(name)));
    }
    if (!refusal.empty()) {
        ShowMessageBox(refusal, GetAppTitle(), wxICON_EXCLAMATION, request.parent);
        return wxString();
    }
    if (accept && !accept(path))
        return wxString();
    return ConfirmFileOverwrite(path, environment, request.parent) ? path : wxString();
}

wxArrayString ChooseFilesWithToolkit(const FileChooserRequest& request)
{
    wxFileDialog dialog(request.parent, request.message, ToolkitFileName(request.defaultDir),
                        ToolkitFileName(request.defaultFile),
                        request.wildcard.empty() ? wxString(wxFileSelectorDefaultWildcardStr)
                                                 : request.wildcard,
                        request.style & ~long(wxFD_OVERWRITE_PROMPT));
    dialog.SetFilterIndex(request.filterIndex);
    if (dialog.ShowModal() != wxID_OK)
        return wxArrayString();
    wxArrayString paths;
    if (chosenNames(dialog, paths))
        return paths;
    if (request.style & wxFD_MULTIPLE)
        dialog.GetPaths(paths);
    else
        paths.push_back(dialog.GetPath());
    return programNames(paths);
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
    return ChooseDirectoryWithToolkit(parent, message, defaultPath, style);
}

wxString ChooseDirectoryWithToolkit(wxWindow* parent, const wxString& message, const wxString& defaultPath,
                                    long style)
{
    wxDirDialog dialog(parent, message, ToolkitFileName(defaultPath), style | wxDD_DEFAULT_STYLE);
    if (dialog.ShowModal() != wxID_OK)
        return wxString();
    wxArrayString paths;
    if (!chosenNames(dialog, paths)) {
        const wxString path = dialog.GetPath();
        paths = programNames(wxArrayString(1, &path));
    }
    return paths.empty() ? wxString() : paths[0];
}

void SetFileChooserHook(FileChooserHook hook)
{
    chooserHook() = std::move(hook);
}

}  // namespace qzgui
