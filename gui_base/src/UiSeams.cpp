#include "gui_base/UiSeams.hpp"

#include <gtk/gtk.h>

#include <algorithm>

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

// The toolkit's chooser sizes itself for its text (at a large text scale
// wider than small screens) and is placed by the window manager as it
// likes: once placed, it is kept wholly within the work area of its
// display, shrunk where larger, as far as the room its controls need
// allows.  Done until it first lies within the work area (the toolkit may
// size it anew a few times as it opens), and at most some times: the user
// may move it anywhere after that.
gboolean keepChooserOnDisplay(GtkWidget* widget, GdkEvent*, gpointer data);

// Keeps the toolkit's chooser `dialog` on its display as it is shown, for
// as long as it lives.
class ChooserFit {
public:
    explicit ChooserFit(wxDialog& dialog) : m_widget(dialog.GetHandle())
    {
        if (m_widget != nullptr && GTK_IS_WINDOW(m_widget))
            g_signal_connect(m_widget, "configure-event", G_CALLBACK(&keepChooserOnDisplay), this);
        else
            m_widget = nullptr;
    }
    ~ChooserFit()
    {
        if (m_widget != nullptr)
            g_signal_handlers_disconnect_by_func(m_widget, reinterpret_cast<gpointer>(&keepChooserOnDisplay), this);
    }
    ChooserFit(const ChooserFit&) = delete;
    ChooserFit& operator=(const ChooserFit&) = delete;

    int tries = 0;

private:
    GtkWidget* m_widget;
};

// The text fields below `widget` (the chooser's name, location and search
// fields) at most `most` pixels wide at the least, as wide as before where
// there is room: the toolkit makes each at least as wide as some dozens of
// characters, which at a large text scale is wider than a small screen.
void narrowEntries(GtkWidget* widget, int most)
{
    if (GTK_IS_ENTRY(widget)) {
        GtkEntry* entry = GTK_ENTRY(widget);
        int least = 0;
        gtk_widget_get_preferred_width(widget, &least, nullptr);
        const int characters = gtk_entry_get_width_chars(entry);
        if (least > most && characters > 1) {
            if (gtk_entry_get_max_width_chars(entry) < characters)
                gtk_entry_set_max_width_chars(entry, characters);
            gtk_entry_set_width_chars(entry, std::max(1, int(long(characters) * most / least)));
        }
    }
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child != nullptr; child = child->next)
            narrowEntries(GTK_WIDGET(child->data), most);
        g_list_free(children);
    }
}

gboolean keepChooserOnDisplay(GtkWidget* widget, GdkEvent*, gpointer data)
{
    auto* fit = static_cast<ChooserFit*>(data);
    GdkWindow* window = gtk_widget_get_window(widget);
    if (window == nullptr)
        return FALSE;
    GdkDisplay* display = gtk_widget_get_display(widget);
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, window);
    if (monitor == nullptr)
        return FALSE;
    GdkRectangle work;
    gdk_monitor_get_workarea(monitor, &work);
    GdkRectangle frame;
    gdk_window_get_frame_extents(window, &frame);
    const int width = gdk_window_get_width(window);
    const int height = gdk_window_get_height(window);
    const bool inside = frame.x >= work.x && frame.y >= work.y && frame.x + frame.width <= work.x + work.width
                        && frame.y + frame.height <= work.y + work.height;
    if (inside || ++fit->tries > 10) {
        g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(&keepChooserOnDisplay), data);
        return FALSE;
    }
    // The window manager's frame around the chooser's own window.
    const int aroundX = std::max(0, frame.width - width);
    const int aroundY = std::max(0, frame.height - height);
    GtkRequisition least;
    gtk_widget_get_preferred_size(widget, &least, nullptr);
    if (least.width > work.width - aroundX) {
        narrowEntries(widget, work.width / 3);
        gtk_widget_get_preferred_size(widget, &least, nullptr);
    }
    const int newWidth = std::max(least.width, std::min(width, work.width - aroundX));
    const int newHeight = std::max(least.height, std::min(height, work.height - aroundY));
    if (newWidth != width || newHeight != height)
        gtk_window_resize(GTK_WINDOW(widget), newWidth, newHeight);
    const int x = std::max(work.x, std::min(frame.x, work.x + work.width - (newWidth + aroundX)));
    const int y = std::max(work.y, std::min(frame.y, work.y + work.height - (newHeight + aroundY)));
    if (x != frame.x || y != frame.y)
        gtk_window_move(GTK_WINDOW(widget), x, y);
    return FALSE;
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
    ChooserFit fit(dialog);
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
    ChooserFit fit(dialog);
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
