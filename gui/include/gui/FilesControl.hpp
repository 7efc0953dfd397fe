// The project tree of the main window: a "Project directory" node for the
// folder of the project file with the project's files inside it arranged in
// folder nodes, and the files outside it at the top level by their full
// paths.  Offers the popup menus of files and of the project folder, the
// full path as tooltip, and the operations by which the main window keeps
// the tree in step with the project.  GUI thread only.
#pragma once

#include <wx/arrstr.h>
#include <wx/treectrl.h>

class wxFileName;
namespace qzrt {
class Environment;
class ProjectManager;
template <class T> class _eHndl;
}  // namespace qzrt

// What a node of the project tree stands for.
class FileData : public wxTreeItemData {
public:
    enum Kind { ProjectNode = 0, FolderNode = 1, FileNode = 2 };
    FileData(int kind, const wxString& path) : m_kind(kind), m_path(path) {}

    const int m_kind;
    const wxString m_path;  // project folder, full folder path, or the file as the project names it
};

class FilesControl : public wxTreeCtrl {
public:
    FilesControl(wxWindow* parent, wxWindowID id);

    // Set by the main window right after construction; not owned.
    qzrt::ProjectManager* m_projectManager = nullptr;
    qzrt::_eHndl<qzrt::Environment>* m_environment = nullptr;
    // The "Project directory" node; invalid while the tree is empty.
    wxTreeItemId m_projectNode;

    // Inserts the file's node (and missing folder nodes); the selection is
    // left alone.  While `sortLater` holds, folders are not sorted here: the
    // caller sorts the whole tree once with SortAllFolders.
    wxTreeItemId AddFileNode(const wxString& path, bool sortLater = false);
    // AddFileNode, then the new node becomes focused and selected.
    void AddFile(const wxString& path);
    // Removes the file's node together with the folder nodes it leaves
    // empty; the project node always stays.
    void RemoveFile(const wxString& path);
    void Clear();
    // True when the tree holds at least one file.
    bool HasFiles() const;
    void ExpandAllAndSelectProject();
    void ClearSelection();
    // The paths of the selected file nodes, in the tree's selection order.
    wxArrayString GetSelectedFiles() const;
    // Sorts the children of the project node and of every folder below it.
    void SortAllFolders();

    // The node's record, or null (with an assertion report) when it has none.
    FileData* GetFileData(const wxTreeItemId& item) const;
    // True when the path lies inside the project folder; `relative` then
    // holds its folders relative to it and its name.
    bool IsInProjectDirectory(const wxString& path, wxFileName& relative) const;
    // The first child labelled exactly `label` among folder nodes (or any
    // kind when `foldersOnly` is false); invalid when there is none.
    wxTreeItemId FindChild(const wxTreeItemId& parent, const wxString& label,
                           bool foldersOnly = false) const;

    void OnItemMenu(wxTreeEvent& event);
    void OnItemGetToolTip(wxTreeEvent& event);
    void DoShowFileContextMenu(const wxString& path, const wxPoint& point);
    void DoShowDirContextMenu(const wxString& path, const wxPoint& point);

private:
    void SortFolder(const wxTreeItemId& folder);

    wxDECLARE_EVENT_TABLE();
};
