// The recent-projects list of the "File" menu, kept in the per-user settings
// as "/Recent File List/File1" (the newest) to "File<max>".  A path too long
// for the screen is shortened in its middle in the menu; each item's help
// text (shown in the status bar) is the whole path.  GUI thread only.
#pragma once

#include <wx/filehistory.h>

class FileHistory : public wxFileHistory {
public:
    FileHistory(size_t maxFiles, wxWindowID idBase);

    // Puts the path first; an entry of exactly the same text moves there.
    void AddFileToHistory(const wxString& file) override;
    void RemoveFileFromHistory(size_t i) override;
    void UseMenu(wxMenu* menu) override;
    void AddFilesToMenu() override;
    void AddFilesToMenu(wxMenu* menu) override;
    // Merges the stored entries into the list (stored entry 1 ends first).
    void Load(const wxConfigBase& config) override;
    // Writes the list and deletes the stored entries beyond its end; the
    // store is not flushed.
    void Save(wxConfigBase& config) override;

private:
    // Fits the items' labels (as the toolkit made them) to the screen and
    // gives each the whole path as its help.
    void FitLabels();
};
