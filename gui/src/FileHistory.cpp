#include "gui/FileHistory.hpp"

#include <wx/app.h>
#include <wx/config.h>
#include <wx/menu.h>

#include "gui_base/NameFitting.hpp"

namespace {

wxString entryKey(size_t number)
{
    return wxString::Format("/Recent File List/File%zu", number);
}

// A path's room in a menu item, in average characters; and at most half
// the display's width.
constexpr int kPathCharacters = 60;
constexpr double kPathShare = 0.5;

}  // namespace

FileHistory::FileHistory(size_t maxFiles, wxWindowID idBase) : wxFileHistory(maxFiles, idBase) {}

void FileHistory::AddFileToHistory(const wxString& file)
{
    for (size_t i = 0; i < GetCount(); ++i) {
        if (GetHistoryFile(i) == file) {
            RemoveFileFromHistory(i);
            break;
        }
    }
    wxFileHistory::AddFileToHistory(file);
    FitLabels();
}

void FileHistory::RemoveFileFromHistory(size_t i)
{
    wxFileHistory::RemoveFileFromHistory(i);
    FitLabels();
}

void FileHistory::UseMenu(wxMenu* menu)
{
    wxFileHistory::UseMenu(menu);
    FitLabels();
}

void FileHistory::AddFilesToMenu()
{
    wxFileHistory::AddFilesToMenu();
    FitLabels();
}

void FileHistory::AddFilesToMenu(wxMenu* menu)
{
    wxFileHistory::AddFilesToMenu(menu);
    FitLabels();
}

void FileHistory::FitLabels()
{
    for (wxList::compatibility_iterator node = GetMenus().GetFirst(); node; node = node->GetNext()) {
        auto* menu = static_cast<wxMenu*>(node->GetData());
        // Measured in the font of the window the menu belongs to.
        wxWindow* window = menu->GetWindow() != nullptr ? menu->GetWindow() : wxTheApp->GetTopWindow();
        for (size_t i = 0; i < GetCount(); ++i) {
            wxMenuItem* item = menu->FindItem(GetBaseId() + static_cast<int>(i));
            if (item == nullptr)
                continue;
            // The toolkit's label is "&<number> <path>": the path is
            // shortened in its middle where it is too long for the screen,
            // and shown whole as the item's help in the status bar.
            wxString path = item->GetItemLabelText().AfterFirst(' ');
            if (window != nullptr)
                path = qzgui::FitNameToRoom(*window, path,
                                            qzgui::NameRoom(*window, kPathCharacters, kPathShare));
            path.Replace("&", "&&");
            item->SetItemLabel(wxString::Format("&%zu %s", i + 1, path));
            item->SetHelp(GetHistoryFile(i));
        }
    }
}

void FileHistory::Load(const wxConfigBase& config)
{
    for (size_t n = size_t(GetMaxFiles()); n >= 1; --n) {
        wxString file;
        // An empty entry names no project.
        if (config.Read(entryKey(n), &file) && !file.empty())
            wxFileHistory::AddFileToHistory(file);
    }
    FitLabels();
}

void FileHistory::Save(wxConfigBase& config)
{
    for (size_t i = 1; i <= size_t(GetMaxFiles()); ++i) {
        wxString key = entryKey(i);
        if (i <= GetCount())
            config.Write(key, GetHistoryFile(i - 1));
        else if (config.HasEntry(key) || config.HasGroup(key))
            config.DeleteEntry(key, false);
    }
}
