// The built-in editor pane, as the main window uses it.  Until the editor is
// there this notebook holds no files: nothing is open, nothing needs saving
// and every operation is a no-op with that answer.
#pragma once

#include <vector>

#include <wx/aui/auibook.h>
#include <wx/string.h>

class Edit;
namespace qzgui {
struct JobMessage;
}

class EditorNotebook : public wxAuiNotebook {
public:
    EditorNotebook(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);

    Edit* GetCurrentEdit() const { return nullptr; }
    bool HasOpenFile() const { return false; }
    bool IsCurrentModified() const { return false; }
    bool AnyModified() const { return false; }
    // 2: nothing needed saving.
    int SaveBeforeRunningTool(bool saveAll);
    bool CloseAll() { return true; }
    void CheckFilesChangedOnDisk(bool reloadUnmodifiedSilently);
    int StartLineTracking();
    void ClearTrackedLines(int id);
    void ClearAnnotations() {}
    void SetAnnotations(const std::vector<qzgui::JobMessage>& messages);
    bool HasAnnotationAt(const wxString& path, int line) const;
};

// Adds the Zorvane colouring lexer to the editor component's catalogue.
void RegisterLanguageLexer();
