/*
 * Shows a project's source files as a tree: files below the project folder sit under a project
 * node in nested folder nodes, and files elsewhere hang directly below the hidden root, labelled
 * with their full path. Adding and removing split a path with the same relative-path helper, so a
 * file is looked up where it was put. The project node is made on the first add from the project
 * manager's file path, and it keeps that folder until the tree is cleared. A batch of files can be
 * added unsorted and sorted once at the end. Context menus are chosen from the whole selection,
 * and directory commands go to the main frame.
 */
#include "gui/FilesControl.hpp"

#include <functional>
#include <memory>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/menu.h>

#include "cpp/StdText.hpp"
#include "gui/QzGuiApp.hpp"
#include "gui/QzGuiFrame.hpp"
#include "gui_base/CommandIds.hpp"
#include "gui_base/FilePaths.hpp"
#include "gui_base/GuiAssert.hpp"
#include "gui_base/GuiUtils.hpp"
#include "gui_base/NameFitting.hpp"
#include "gui_base/UiSeams.hpp"

wxBEGIN_EVENT_TABLE(FilesControl, wxTreeCtrl)
    EVT_TREE_ITEM_MENU(wxID_ANY, FilesControl::OnItemMenu)
    EVT_TREE_ITEM_GETTOOLTIP(wxID_ANY, FilesControl::OnItemGetToolTip)
wxEND_EVENT_TABLE()

namespace {

QzGuiFrame* frameOf(const wxWindow* window)
{
    // The cast yields null when the top-level window is of another class, so callers test the
    // result before using it.
    return dynamic_cast<QzGuiFrame*>(wxGetTopLevelParent(const_cast<wxWindow*>(window)));
}

}  // namespace

FilesControl::FilesControl(wxWindow* parent, wxWindowID id)
    : wxTreeCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_MULTIPLE | wxTR_HIDE_ROOT,
                 wxDefaultValidator, "treeCtrl")
{
    // SetImageList, unlike AssignImageList, leaves the list in the application's ownership; the
    // tree must not outlive it.
    if (auto* app = dynamic_cast<QzGuiApp*>(wxApp::GetInstance()))
        if (wxSystemImageList* images = app->GetImageList())
            SetImageList(images);
    // A long path's tooltip shows it whole, on lines that fit the screen.
    qzgui::WrapLongToolTips(*this);
}

// Returns the node's own data object, which the tree owns and frees with the node. An invalid
// item, or one without FileData such as the hidden root, trips the check and gives null.
FileData* FilesControl::GetFileData(const wxTreeItemId& item) const
{
    auto* data = item.IsOk() ? dynamic_cast<FileData*>(GetItemData(item)) : nullptr;
    QZ_GUI_CHECK("files_control", data != nullptr);
    return data;
}

namespace {

// An absolute path that normalising leaves as it is.
bool IsPlainPath(const wxString& path)
{
    // The empty test comes first because the next two read a character of the path. Only whole "."
    // and ".." parts count below, so "/p/a..b" is still plain.
    if (path.empty() || path[0] != '/' || path.Last() == '/')
        return false;
    return path.find("//") == wxString::npos && path.find("/./") == wxString::npos
           && path.find("/../") == wxString::npos && !path.EndsWith("/.") && !path.EndsWith("/..");
}

}  // namespace

// Tells whether the path lies below the project folder and, if so, fills in the part after it.
// Without a project node there is no folder to compare with, and the answer is false.
bool FilesControl::IsInProjectDirectory(const wxString& path, wxFileName& relative) const
{
    if (!m_projectNode.IsOk())
        return false;
    FileData* project = GetFileData(m_projectNode);
    if (project == nullptr)
        return false;
    // The common case, a plain path below the project folder, is cut
    // directly; anything normalising would rewrite (".", "..", empty parts)
    // goes through the general computation.  Names are taken as they are:
    // "~" and "$" are characters like any other.
    const wxString& base = project->m_path;
    // The slash at the end of the prefix keeps similar folder names apart. With base "/p/src",
    // "/p/src/a/b.cpp" has a slash at index 6 and matches, while "/p/src2/x.cpp" has "2" there and
    // does not.
    if (base.length() > 1 && base[0] == '/' && path.length() > base.length() + 1 && path.StartsWith(base)
        && path[base.length()] == '/' && IsPlainPath(base) && IsPlainPath(path)) {
        // Skips the base and its slash: for a base of 6 characters the rest starts at index 7,
        // giving "a/b.cpp" in the example above.
        relative.Assign(path.Mid(base.length() + 1), wxPATH_UNIX);
        return true;
    }
    return qzgui::RelativeToFolder(path, base, relative);
}

// Looks through direct children only and compares labels exactly. A folder and a file may carry
// the same label, so a caller that descends asks for folders only; otherwise the first match of
// either kind is returned. An invalid item means not found.
wxTreeItemId FilesControl::FindChild(const wxTreeItemId& parent, const wxString& label,
                                     bool foldersOnly) const
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(parent, cookie); child.IsOk();
         child = GetNextChild(parent, cookie)) {
        if (GetItemText(child) != label)
            continue;
        if (!foldersOnly)
            return child;
        auto* data = dynamic_cast<FileData*>(GetItemData(child));
        if (data != nullptr && data->m_kind == FileData::FolderNode)
            return child;
    }
    return wxTreeItemId();
}

// Adds the file's node and the folder nodes it still lacks. With sortLater, sorting and expanding
// are both skipped, which spares a sort per file; the caller then has to run SortAllFolders, which
// sorts but does not expand.
wxTreeItemId FilesControl::AddFileNode(const wxString& path, bool sortLater)
{
    // The project node is the first child the root gets, before any outside file is appended.
    // HasFiles depends on that order when it looks for later siblings.
    if (!m_projectNode.IsOk()) {
        wxString projectFile;
        if (m_projectManager != nullptr)
            projectFile = qzrt::stdWide(m_projectManager->getProjectFilePath());
        wxString folder = wxFileName(projectFile).GetPath(wxPATH_GET_VOLUME);
        wxTreeItemId root = GetRootItem();
        if (!root.IsOk())
            root = AddRoot(wxString());
        m_projectNode = AppendItem(root, wxGetTranslation("Project directory"),
                                   wxSystemImageList::GetDirIconIndex(), -1,
                                   new FileData(FileData::ProjectNode, folder));
        UnselectItem(m_projectNode);
    }

    wxFileName relative;
    if (!IsInProjectDirectory(path, relative)) {
        // The full path is the label here, and RemoveFile finds outside files by comparing that
        // label. These nodes are not sorted, so they stay in the order they were added.
        return AppendItem(GetRootItem(), path, wxSystemImageList::GetFileIconIndex(), -1,
                          new FileData(FileData::FileNode, path));
    }
    wxTreeItemId parent = m_projectNode;
    // Grows with each folder level so that every folder node stores its own absolute path: from
    // "/p", the folders "src" and "ui" give "/p/src" and "/p/src/ui". The directory menu hands
    // this path to the frame.
    wxString running = GetFileData(m_projectNode)->m_path;
    for (const wxString& dir : relative.GetDirs()) {
        running += wxFileName::GetPathSeparator();
        running += dir;
        wxTreeItemId child = FindChild(parent, dir, true);
        if (!child.IsOk()) {
            child = AppendItem(parent, dir, wxSystemImageList::GetDirIconIndex(), -1,
                               new FileData(FileData::FolderNode, running));
            if (!sortLater) {
                SortChildren(parent);
                Expand(parent);
            }
        }
        parent = child;
    }
    wxTreeItemId node = AppendItem(parent, relative.GetFullName(),
                                   wxSystemImageList::GetFileIconIndex(), -1,
                                   new FileData(FileData::FileNode, path));
    if (!sortLater) {
        SortChildren(parent);
        Expand(parent);
    }
    return node;
}

// Sorts a folder and then, recursively, each child that has children of its own. The count takes
// direct children only, and a single child needs no sorting.
void FilesControl::SortFolder(const wxTreeItemId& folder)
{
    if (GetChildrenCount(folder, false) > 1)
        SortChildren(folder);
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(folder, cookie); child.IsOk();
         child = GetNextChild(folder, cookie)) {
        if (ItemHasChildren(child))
            SortFolder(child);
    }
}

void FilesControl::SortAllFolders()
{
    // Covers the project node's subtree; outside files are its siblings and are not touched.
    if (m_projectNode.IsOk())
        SortFolder(m_projectNode);
}

void FilesControl::AddFile(const wxString& path)
{
    wxTreeItemId node = AddFileNode(path);
    SetFocusedItem(node);
    SelectItem(node, true);
}

// Removes one file's node together with folders that would be left empty. A path that is not in
// the tree trips the check near the end and changes nothing.
void FilesControl::RemoveFile(const wxString& path)
{
    // Every add creates the project node first, so without it the tree holds no file and the call
    // itself is a mistake.
    if (!m_projectNode.IsOk()) {
        QZ_GUI_CHECK("files_control", false);
        return;
    }
    wxTreeItemId node;
    wxFileName relative;
    if (IsInProjectDirectory(path, relative)) {
        wxTreeItemId parent = m_projectNode;
        for (const wxString& dir : relative.GetDirs()) {
            // A missing folder on the way ends the search with no node found, because FindChild
            // must not be asked to continue below an invalid item.
            parent = FindChild(parent, dir, true);
            if (!parent.IsOk())
                break;
        }
        if (parent.IsOk())
            node = FindChild(parent, relative.GetFullName());
        // The file itself, not a folder of the same name.
        while (node.IsOk()) {
            // FindChild may have returned a folder, so the search goes on through later siblings
            // with the same label until a file node turns up or the siblings run out.
            FileData* data = dynamic_cast<FileData*>(GetItemData(node));
            if (data != nullptr && data->m_kind == FileData::FileNode)
                break;
            node = GetNextSibling(node);
            while (node.IsOk() && GetItemText(node) != relative.GetFullName())
                node = GetNextSibling(node);
        }
        // The folders the file leaves empty go with it; the project node stays.
        while (node.IsOk()) {
            // Climbs while the node is its parent's only child. If "src" holds just "ui" and "ui"
            // just "x.cpp", the node moves from the file to "ui" and then "src", and stops there
            // because the parent is the project node.
            wxTreeItemId up = GetItemParent(node);
            if (up == m_projectNode || GetChildrenCount(up, false) != 1)
                break;
            node = up;
        }
    } else {
        wxTreeItemIdValue cookie;
        wxTreeItemId root = GetRootItem();
        for (wxTreeItemId child = GetFirstChild(root, cookie); child.IsOk();
             child = GetNextChild(root, cookie)) {
            if (child != m_projectNode && GetItemText(child) == path) {
                node = child;
                break;
            }
        }
    }
    if (!QZ_GUI_CHECK("files_control", node.IsOk()))
        return;
    // Deleting a node takes its whole subtree along, so one call removes the file and the emptied
    // folders above it.
    Delete(node);
}

void FilesControl::Clear()
{
    DeleteAllItems();
    // The old id refers to a deleted item. Resetting it makes the next add build a new root and
    // project node from the project path of that moment.
    m_projectNode = wxTreeItemId();
}

bool FilesControl::HasFiles() const
{
    if (!m_projectNode.IsOk())
        return false;
    // Folders exist only on the way to a file, so any child of the project node implies a file; a
    // later sibling is a file outside the project folder.
    return ItemHasChildren(m_projectNode) || GetNextSibling(m_projectNode).IsOk();
}

void FilesControl::ExpandAllAndSelectProject()
{
    if (GetRootItem().IsOk())
        ExpandAll();
    if (m_projectNode.IsOk()) {
        Expand(m_projectNode);
        SelectItem(m_projectNode);
    }
}

void FilesControl::ClearSelection()
{
    UnselectAll();
}

// Returns the paths of selected files; a selected folder or project node adds nothing, not even
// the files below it.
wxArrayString FilesControl::GetSelectedFiles() const
{
    wxArrayString files;
    wxArrayTreeItemIds selected;
    GetSelections(selected);
    for (wxTreeItemId item : selected) {
        FileData* data = GetFileData(item);
        if (data != nullptr && data->m_kind == FileData::FileNode)
            files.Add(data->m_path);
    }
    return files;
}

// ---- Popups and tooltips ---------------------------------------------------

void FilesControl::OnItemMenu(wxTreeEvent& event)
{
    wxArrayTreeItemIds selected;
    if (GetSelections(selected) == 0)
        return;
    // Visit the nodes in the tree's order.
    int files = 0, others = 0;
    wxString path;
    // Declared as a std::function because the lambda calls itself, which an auto variable would
    // not allow.
    std::function<void(const wxTreeItemId&)> visit = [&](const wxTreeItemId& parent) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = GetFirstChild(parent, cookie); item.IsOk();
             item = GetNextChild(parent, cookie)) {
            if (IsSelected(item)) {
                if (FileData* data = GetFileData(item)) {
                    if (data->m_kind == FileData::FileNode) {
                        // The first selected file's path wins, even over a folder met earlier.
                        // With "src" and "src/a.cpp" selected, path is first the folder's and then
                        // the file's, and files ends at 1.
                        if (files++ == 0)
                            path = data->m_path;
                    } else if (files == 0 && others++ == 0) {
                        path = data->m_path;
                    }
                }
            }
            visit(item);
        }
    };
    if (GetRootItem().IsOk())
        visit(GetRootItem());
    wxPoint point = event.GetPoint();
    if (files > 0) {
        // An empty path tells the file menu that several files are selected. Without any file, a
        // menu appears only for exactly one folder or project node.
        if (files > 1)
            path.clear();
        DoShowFileContextMenu(path, point);
    } else if (others == 1) {
        DoShowDirContextMenu(path, point);
    }
}

void FilesControl::DoShowFileContextMenu(const wxString& path, const wxPoint& point)
{
    std::unique_ptr<wxMenu> menu(CreatePopupMenu("SourceFileOperations"));
    if (!menu)
        return;
    QzGuiFrame* frame = frameOf(this);
    bool jobRunning = frame != nullptr && frame->m_jobRunning;
    bool cProject = m_projectManager != nullptr && m_projectManager->isJqxProject();
    // Skips commands the menu does not contain, since wxMenu::Enable expects an existing item.
    auto enable = [&menu](int id, bool on) {
        if (menu->FindItem(id) != nullptr)
            menu->Enable(id, on);
    };
    if (jobRunning)
        for (int id : {IdFilesPopupBuild, IdFilesPopupCheck, IdFilesPopupVerify, IdFilesPopupRemove})
            enable(id, false);
    if (!path.empty()) {
        bool proof = false, unproven = false;
        // Without a project manager or an environment the output files cannot be looked up, and
        // both open commands stay disabled.
        if (m_projectManager != nullptr && m_environment != nullptr && *m_environment) {
            m_environment->makeUnique();
            const qzrt::_eSeq<wchar_t> source = qzrt::runtimeString(path.ToStdWstring());
            proof = m_projectManager->outputFileExists(source, true, **m_environment);
            unproven = m_projectManager->outputFileExists(source, false, **m_environment);
        }
        enable(IdFilesPopupOpenProof, proof);
        enable(IdFilesPopupOpenUnproven, unproven);
    } else {
        // These commands need one particular file, so they are off for a multiple selection.
        for (int id : {IdFilesPopupOpenProof, IdFilesPopupOpenUnproven, IdFilesPopupCopyPath,
                       IdFilesPopupProperties})
            enable(id, false);
    }
    // Runs after the loop above and sets the same item again, so the running job has to be tested
    // here too or Build would be enabled again.
    enable(IdFilesPopupBuild, !jobRunning && !cProject);
    enable(IdFilesPopupEdit, true);
    qzgui::ShowPopupMenu(*this, *menu, point);
}

void FilesControl::DoShowDirContextMenu(const wxString& path, const wxPoint& point)
{
    std::unique_ptr<wxMenu> menu(CreatePopupMenu("ProjectDirOperations"));
    if (!menu)
        return;
    // Waits for the choice and returns its id, or wxID_NONE when the menu is dismissed. The job
    // state is read afterwards, so a job that began while the menu was open still blocks the
    // command.
    int id = qzgui::GetPopupMenuSelection(*this, *menu, point);
    menu.reset();
    if (id == wxID_NONE)
        return;
    QzGuiFrame* frame = frameOf(this);
    // Like the same commands of the menus, nothing while a job runs.
    if (frame == nullptr || frame->m_jobRunning)
        return;
    if (id == IdAddFile)
        frame->AddFileToProject(path);
    else if (id == IdCreateFile)
        frame->CreateAndAddSourceFile(path);
    else
        wxFAIL_MSG("Unknown directory context menu selection.");
}

void FilesControl::OnItemGetToolTip(wxTreeEvent& event)
{
    FileData* data = GetFileData(event.GetItem());
    // Folders show no full path of their own and leave the event to further handling; files and
    // the project node show the stored path.
    if (data == nullptr || data->m_kind == FileData::FolderNode) {
        event.Skip();
        return;
    }
    event.SetToolTip(data->m_path);
}
