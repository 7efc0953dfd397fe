#include "gui/FileHistory.hpp"

#include <wx/config.h>

namespace {

wxString entryKey(size_t number)
{
    return wxString::Format("/Recent File List/File%zu", number);
}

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
}

void FileHistory::Load(const wxConfigBase& config)
{
    for (size_t n = size_t(GetMaxFiles()); n >= 1; --n) {
        wxString file;
        // An empty entry names no project.
        if (config.Read(entryKey(n), &file) && !file.empty())
            wxFileHistory::AddFileToHistory(file);
    }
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
