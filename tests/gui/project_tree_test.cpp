// The project tree, the recent-projects list and the commands that add and
// remove project files.
#include <functional>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/fileconf.h>
#include <wx/menu.h>

#include "gui_base/CommandIds.hpp"
#include "project_fixture.hpp"

namespace {

using qztest::ExpectDialog;
using qztest::SeenDialogs;

// Runs tests against a main window that has a project open, and checks the state left behind
// rather than return values. openWith writes a project file and opens it; a test then selects
// nodes by label, sends a menu command or raises the popup, and compares tree labels, popup
// entries or the project's file names. The answers to modal windows must be queued before the
// command that opens them, so ExpectDialog, answerChooser and OnNextPopup come first. The
// recent-list test needs no window and works on a config file in the test folder.
class TreeTest : public ProjectTest {
protected:
    // A frame with the project "p.qzp" in the test folder holding `files`
    // (relative names are taken in the test folder).
    QzGuiFrame* openWith(const std::vector<wxString>& files, bool jqx = false)
    {
        std::vector<wxString> full;
        // Only a leading slash keeps a name as given. "../p2/w.qz" becomes m_root + "/../p2/w.qz"
        // and goes into the project with the ".." still in it.
        for (const wxString& file : files)
            full.push_back(file.StartsWith("/") ? file : m_root + "/" + file);
        QzGuiFrame* frame = projectFrame();
        EXPECT_EQ(frame->OpenProjectFile(makeProject("p.qzp", full, jqx)), 0);
        return frame;
    }
    // Searches depth first below the root and returns the first item with this label, or an
    // invalid id. Labels need not be unique, so a test with two equal labels has to tell them
    // apart by other means.
    static wxTreeItemId find(FilesControl& tree, const wxString& label)
    {
        // The search calls itself, which a lambda held in an auto variable cannot do by name;
        // std::function gives it a name it can capture by reference.
        std::function<wxTreeItemId(const wxTreeItemId&)> search = [&](const wxTreeItemId& parent) {
            wxTreeItemIdValue cookie;
            for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk();
                 item = tree.GetNextChild(parent, cookie)) {
                if (tree.GetItemText(item) == label)
                    return item;
                wxTreeItemId found = search(item);
                if (found.IsOk())
                    return found;
            }
            return wxTreeItemId();
        };
        return search(tree.GetRootItem());
    }
    // Replaces the selection. ASSERT_TRUE leaves only this helper, not the calling test, so after
    // an unknown label the test goes on with just the earlier labels selected.
    static void select(FilesControl& tree, const std::vector<wxString>& labels)
    {
        tree.UnselectAll();
        for (const wxString& label : labels) {
            wxTreeItemId item = find(tree, label);
            ASSERT_TRUE(item.IsOk()) << label;
            tree.SelectItem(item, true);
        }
    }
    // Right-click menu of the tree with the current selection; the entries
    // shown (empty when no popup came) and the one chosen.
    static std::vector<qztest::PopupEntry> popup(FilesControl& tree, int choose = wxID_NONE)
    {
        std::vector<qztest::PopupEntry> seen;
        bool shown = false;
        // The handler has to be in place before rightClick, because the event is processed
        // synchronously and the menu asks for its answer during that call. The default wxID_NONE
        // chooses nothing, which lets a test read the entries only.
        qztest::OnNextPopup([&](const std::vector<qztest::PopupEntry>& entries) {
            seen = entries;
            shown = true;
            return choose;
        });
        rightClick(tree);
        EXPECT_TRUE(shown);
        return seen;
    }
    // Sends the menu event for the first selected item, or for an invalid item when nothing is
    // selected. The selection itself is left alone.
    static void rightClick(FilesControl& tree)
    {
        wxArrayTreeItemIds selected;
        tree.GetSelections(selected);
        wxTreeEvent event(wxEVT_TREE_ITEM_MENU, &tree, selected.empty() ? wxTreeItemId() : selected[0]);
        tree.GetEventHandler()->ProcessEvent(event);
    }
    // An absent entry is a failure of its own. Without that, EXPECT_FALSE(enabled(...)) would pass
    // for a command that is not in the menu at all.
    static bool enabled(const std::vector<qztest::PopupEntry>& entries, int id)
    {
        for (const auto& entry : entries)
            if (entry.id == id)
                return entry.enabled;
        ADD_FAILURE() << "no entry " << id;
        return false;
    }
};

// ---- Tree ---------------------------------------------------------------------

TEST_F(TreeTest, FoldersAreBuiltSortedAndRemovedWithTheirLastFile)
{
    // A path that climbs out of the project folder lies outside it.
    wxString beside = wxFileName(m_root).GetPath() + "/p2/w.qz";
    QzGuiFrame* frame = openWith({"a/b/x.qz", "a/y.qz", "/elsewhere/z.qz", "../p2/w.qz", "B.qz"});
    FilesControl& tree = *frame->m_filesControl;
    // Files and folders are sorted together: folder b comes before y.qz, and B.qz before folder a
    // because upper case sorts first. Files outside the project folder stand beside the project
    // node under their full paths.
    std::vector<wxString> expected = {
        "Project directory", "  B.qz", "  a", "    b", "      x.qz", "    y.qz", "/elsewhere/z.qz",
        beside};
    EXPECT_EQ(treeLabels(tree), expected);
    EXPECT_TRUE(tree.IsExpanded(find(tree, "b")));
    EXPECT_TRUE(tree.IsSelected(tree.m_projectNode));
    EXPECT_TRUE(tree.HasFiles());

    tree.RemoveFile(m_root + "/a/b/x.qz");
    expected = {"Project directory", "  B.qz", "  a", "    y.qz", "/elsewhere/z.qz", beside};
    EXPECT_EQ(treeLabels(tree), expected) << "b goes with x";
    tree.RemoveFile(m_root + "/a/y.qz");
    expected = {"Project directory", "  B.qz", "/elsewhere/z.qz", beside};
    EXPECT_EQ(treeLabels(tree), expected) << "a goes with y";
    tree.RemoveFile("/elsewhere/z.qz");
    // The project was given this file as m_root + "/../p2/w.qz"; it is removed by the normalised
    // path, the one the tree shows.
    tree.RemoveFile(beside);
    tree.RemoveFile(m_root + "/B.qz");
    EXPECT_EQ(treeLabels(tree), std::vector<wxString>{"Project directory"}) << "the project node stays";
    EXPECT_FALSE(tree.HasFiles());

    // Removing a file that is not there reports and deletes nothing.
    qztest::ClearLog();
    tree.RemoveFile(m_root + "/nothing.qz");
    EXPECT_TRUE(qztest::WasLogged("Assertion failed"));
    // Clear goes further than removing the last file: the project node goes too, and its id
    // becomes invalid.
    tree.Clear();
    EXPECT_FALSE(tree.HasFiles());
    EXPECT_FALSE(tree.m_projectNode.IsOk());
}

// Where a path lies against the project folder: plain paths, the forms
// normalising rewrites ("." and "..", empty parts, a trailing separator) and
// names that only look like variables or home folders, which are taken as
// they are.
TEST_F(TreeTest, PathsArePlacedByTheirNamesAgainstTheProjectFolder)
{
    wxString term;
    const bool hadTerm = wxGetEnv("TERM", &term);
    // With a known value in TERM, a path that was wrongly expanded would hold "xterm" and differ
    // from the literal "$TERM" in the table.
    wxSetEnv("TERM", "xterm");
    QzGuiFrame* frame = openWith({"a/x.qz"});
    FilesControl& tree = *frame->m_filesControl;
    const wxString base = m_root;
    const wxString last = wxFileName(base).GetFullName();
    // `dirs` and `name` describe the path relative to the project folder. They count only for
    // cases that lie inside.
    struct Case {
        wxString path;
        bool inside;
        std::vector<wxString> dirs;
        wxString name;
    };
    // Containment is decided by whole path parts after normalising. base + "x/y.qz" starts with
    // the same characters as the folder but names a sibling, so it is outside, and so is the
    // folder itself. "/a/../../" + last climbs out and comes back in, so it is inside with no
    // folders left. A trailing separator gives folder a and an empty name, and a backslash is an
    // ordinary character of a file name.
    const Case cases[] = {
        {base + "/x.qz", true, {}, "x.qz"},
        {base + "/a/b/c.d.qz", true, {"a", "b"}, "c.d.qz"},
        {base + "/a/./x.qz", true, {"a"}, "x.qz"},
        {base + "/a/../y.qz", true, {}, "y.qz"},
        {base + "//a/x.qz", true, {"a"}, "x.qz"},
        {base + "/a/", true, {"a"}, ""},
        {base + "/.hidden", true, {}, ".hidden"},
        {base + "/a/../../" + last + "/x.qz", true, {}, "x.qz"},
        {base + "/~/x.qz", true, {"~"}, "x.qz"},
        {base + "/~x/x.qz", true, {"~x"}, "x.qz"},
        {base + "/$HOME/x.qz", true, {"$HOME"}, "x.qz"},
        {base + "/$(touch X)/$TERM.qz", true, {"$(touch X)"}, "$TERM.qz"},
        {base + "/${HOME}.qz", true, {}, "${HOME}.qz"},
        {base + "/a\\$TERM.qz", true, {}, "a\\$TERM.qz"},
        {base + wxString::FromUTF8("/a b/\xc3\xbc.qz"), true, {"a b"}, wxString::FromUTF8("\xc3\xbc.qz")},
        {base + "x/y.qz", false, {}, ""},
        {"/elsewhere/z.qz", false, {}, ""},
        {base, false, {}, ""},
        {base + "/../up.qz", false, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.utf8_string());
        wxFileName got;
        const bool inside = tree.IsInProjectDirectory(c.path, got);
        EXPECT_EQ(inside, c.inside);
        // A wrong verdict has just been reported, and the parts can be compared only when the call
        // and the table both say inside.
        if (!inside || !c.inside)
            continue;
        EXPECT_EQ(std::vector<wxString>(got.GetDirs().begin(), got.GetDirs().end()), c.dirs);
        EXPECT_EQ(got.GetFullName(), c.name);
    }
    // The checks above are EXPECT, which do not leave the test, so TERM is put back even after a
    // failed case. A variable that was not set before is removed, not left empty.
    if (hadTerm)
        wxSetEnv("TERM", term);
    else
        wxUnsetEnv("TERM");
    // Lower wxLog levels are more severe, so a level above wxLOG_Warning admits messages and debug
    // output but no warning or error.
    for (const qztest::LogEntry& entry : qztest::Logged())
        EXPECT_GT(entry.level, static_cast<unsigned long>(wxLOG_Warning)) << entry.text.utf8_string();
}

// The disk could not hold both a file and a folder named a, but the project keeps only names and
// nothing is created here. The tests on labels show which one is left: if RemoveFile took the
// folder node for the file, x.qz would vanish with it.
TEST_F(TreeTest, AFileNamedLikeAFolderIsNotTakenForIt)
{
    QzGuiFrame* frame = openWith({"a", "a/x.qz"});
    FilesControl& tree = *frame->m_filesControl;
    std::vector<wxString> expected = {"Project directory", "  a", "  a", "    x.qz"};
    EXPECT_EQ(treeLabels(tree), expected);
    tree.RemoveFile(m_root + "/a");
    expected = {"Project directory", "  a", "    x.qz"};
    EXPECT_EQ(treeLabels(tree), expected);
    tree.RemoveFile(m_root + "/a/x.qz");
    EXPECT_EQ(treeLabels(tree), std::vector<wxString>{"Project directory"});
}

TEST_F(TreeTest, TooltipsShowFullPathsExceptOnFolders)
{
    QzGuiFrame* frame = openWith({"a/x.qz"});
    FilesControl& tree = *frame->m_filesControl;
    struct Case {
        const char* label;
        wxString tip;
    } cases[] = {{"Project directory", m_root}, {"x.qz", m_root + "/a/x.qz"}, {"a", ""}};
    for (const Case& c : cases) {
        // The tip comes back in the event's own label, so it is read after ProcessEvent returns.
        wxTreeEvent event(wxEVT_TREE_ITEM_GETTOOLTIP, &tree, find(tree, c.label));
        tree.GetEventHandler()->ProcessEvent(event);
        EXPECT_EQ(event.GetLabel(), c.tip) << c.label;
    }
}

TEST_F(TreeTest, PopupsFollowTheSelectionAndTheJob)
{
    QzGuiFrame* frame = openWith({"a/x.qz", "a/y.qz", "b/z.qz"});
    FilesControl& tree = *frame->m_filesControl;

    select(tree, {"x.qz"});
    auto entries = popup(tree);
    ASSERT_EQ(entries.size(), 9u);
    for (int id : {IdFilesPopupEdit, IdFilesPopupBuild, IdFilesPopupRemove, IdFilesPopupCopyPath,
                   IdFilesPopupProperties})
        EXPECT_TRUE(enabled(entries, id)) << id;
    EXPECT_FALSE(enabled(entries, IdFilesPopupOpenProof)) << "no proof output exists";

    // With two files selected, the commands that concern a single file are greyed, while Remove
    // still works on both.
    select(tree, {"x.qz", "z.qz"});
    entries = popup(tree);
    for (int id : {IdFilesPopupOpenProof, IdFilesPopupOpenUnproven, IdFilesPopupCopyPath, IdFilesPopupProperties})
        EXPECT_FALSE(enabled(entries, id)) << id;
    EXPECT_TRUE(enabled(entries, IdFilesPopupRemove));

    select(tree, {"Project directory"});
    entries = popup(tree);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, IdAddFile);

    select(tree, {"a", "b"});
    size_t shown = qztest::SeenPopups().size();
    // rightClick is called directly because popup() fails the test when no menu appears.
    rightClick(tree);
    EXPECT_EQ(qztest::SeenPopups().size(), shown) << "two folders: no popup";

    frame->SetJobRunning(true);
    select(tree, {"x.qz"});
    entries = popup(tree);
    for (int id : {IdFilesPopupBuild, IdFilesPopupCheck, IdFilesPopupVerify, IdFilesPopupRemove})
        EXPECT_FALSE(enabled(entries, id)) << id;
    EXPECT_TRUE(enabled(entries, IdFilesPopupEdit));
    // The folder popup's commands do nothing while the job runs.
    select(tree, {"Project directory"});
    // No chooser answer is queued here, unlike for the same command below, since the chooser is
    // not expected to open.
    popup(tree, IdAddFile);
    EXPECT_TRUE(frame->m_jobRunning);
    frame->SetJobRunning(false);

    // Without a job, "Add existing file" starts in the clicked folder.
    select(tree, {"a"});
    answerChooser({});
    popup(tree, IdAddFile);
    // The chooser was cancelled, yet the clicked folder stays as the source directory: it is set
    // without waiting for a file to be chosen.
    EXPECT_EQ(frame->m_sourceDirectory, m_root + "/a");
}

TEST_F(TreeTest, CProjectsOfferNoBuildInThePopup)
{
    QzGuiFrame* frame = openWith({"m.c"}, true);
    select(*frame->m_filesControl, {"m.c"});
    auto entries = popup(*frame->m_filesControl);
    // The entry is still in the menu, only greyed, since enabled() would report a missing one.
    EXPECT_FALSE(enabled(entries, IdFilesPopupBuild));
}

// ---- File commands ----------------------------------------------------------------

TEST_F(TreeTest, AddingFilesSkipsDuplicatesAndAlwaysTellsTheEditor)
{
    QzGuiFrame* frame = openWith({"a.qz"});
    int changes = 0;
    auto count = [&](wxCommandEvent& event) {
        ++changes;
        // Skip passes the event on, so the program's own handlers still see it while the test
        // counts.
        event.Skip();
    };
    wxTheApp->Bind(QZ_EVT_PROJECT_FILES_CHANGED, count);

    answerChooser({m_root + "/sub/b.qz", m_root + "/a.qz"});
    ExpectDialog("since it is already in the project", wxID_OK);
    // Of the two chosen files only sub/b.qz is new: the project grows from one file to two, the
    // new file alone is selected, and its folder becomes the source directory. One event is sent
    // for the whole call, not one per file.
    frame->AddFileToProject("");
    EXPECT_EQ(SeenDialogs().back().message, "Not adding '" + m_root + "/a.qz' since it is already in the project!");
    EXPECT_EQ(frame->GetProjectFileNames().size(), 2u);
    EXPECT_EQ(frame->m_filesControl->GetSelectedFiles(), wxArrayString(1, m_root + "/sub/b.qz"));
    EXPECT_EQ(frame->m_sourceDirectory, m_root + "/sub");
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(IdSaveProject));

    answerChooser({});
    frame->AddFileToProject("");
    EXPECT_EQ(changes, 2) << "a cancelled dialog still sends the event";
    // Unbind needs the same functor object that was bound. The handler refers to locals of this
    // test, so it must be gone before they are.
    wxTheApp->Unbind(QZ_EVT_PROJECT_FILES_CHANGED, count);
    // The project has unsaved changes. Closing it in the manager bypasses the frame's
    // CloseProject, where a question about saving would need an answer.
    frame->m_projectManager.closeProject();
}

TEST_F(TreeTest, RemovingAsksAboutFileOrFiles)
{
    QzGuiFrame* frame = openWith({"a.qz", "b.qz", "c/d.qz"});
    FilesControl& tree = *frame->m_filesControl;
    select(tree, {"a.qz"});
    // Answering No must leave all three files in the project.
    ExpectDialog("remove the selected file?", wxID_NO);
    command(frame, IdRemoveFiles);
    EXPECT_EQ(frame->GetProjectFileNames().size(), 3u);

    select(tree, {"a.qz", "d.qz"});
    ExpectDialog("remove the selected files?", wxID_YES);
    command(frame, IdRemoveFiles);
    EXPECT_EQ(frame->GetProjectFileNames(), std::vector<wxString>{m_root + "/b.qz"});
    // d.qz was the only file in c, so that folder leaves the tree as well.
    std::vector<wxString> expected = {"Project directory", "  b.qz"};
    EXPECT_EQ(treeLabels(tree), expected);

    select(tree, {"Project directory"});
    ExpectDialog("No project members selected for removal!", wxID_OK);
    command(frame, IdRemoveFiles);
    frame->m_projectManager.closeProject();
}

TEST_F(TreeTest, CopyPathTakesTheFirstSelectedFile)
{
    QzGuiFrame* frame = openWith({"a.qz", "b.qz", "c.qz"});
    select(*frame->m_filesControl, {"a.qz", "b.qz", "c.qz"});
    // The popup greys this command for several files, but sending it straight to the frame
    // bypasses the menu, so the handler must cope with three.
    command(frame, IdFilesPopupCopyPath);
    wxString copied;
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject data;
    if (wxTheClipboard->GetData(data))
        copied = data.GetText();
    wxTheClipboard->Clear();
    wxTheClipboard->Close();
    EXPECT_EQ(copied, m_root + "/a.qz");
}

TEST_F(TreeTest, PropertiesOfAMissingReadOnlyView)
{
    QzGuiFrame* frame = openWith({"gone.qz"});
    select(*frame->m_filesControl, {"gone.qz"});
    wxString modified, size, title;
    // The callback runs while the dialog is open; the texts are copied out there because its
    // controls may not outlive the command.
    ExpectDialog("gone.qz properties", [&](wxDialog& dialog) {
        title = dialog.GetTitle();
        modified = static_cast<wxTextCtrl*>(dialog.FindWindow(10206))->GetValue();
        size = static_cast<wxTextCtrl*>(dialog.FindWindow(10208))->GetValue();
        return wxID_OK;
    });
    command(frame, IdFilesPopupProperties);
    EXPECT_EQ(title, "gone.qz properties");
    EXPECT_EQ(modified, "Not available");
    EXPECT_EQ(size, "Not available");
}

// ---- Recent projects list ---------------------------------------------------------

TEST_F(ProjectTest, RecentListLoadsSavesAndOrders)
{
    wxFileConfig config("t", "t", m_root + "/history.conf", "", wxCONFIG_USE_LOCAL_FILE);
    config.Write("/Recent File List/File1", "/p/one.qzp");
    config.Write("/Recent File List/File3", "/p/three.qzp");
    config.Write("/Recent File List/File4", "/p/four.qzp");
    config.Write("/Recent File List/File5", "/p/five.qzp");
    FileHistory history(8, wxID_FILE1);
    history.Load(config);
    ASSERT_EQ(history.GetCount(), 4u) << "the gap is skipped";
    EXPECT_EQ(history.GetHistoryFile(0), "/p/one.qzp");
    EXPECT_EQ(history.GetHistoryFile(1), "/p/three.qzp");

    // The higher index goes first, so that index 2 still means four.qzp when it is removed.
    history.RemoveFileFromHistory(3);
    history.RemoveFileFromHistory(2);
    history.Save(config);
    // Saving renumbers without gaps: three.qzp moves from File3 to File2, and the keys left over
    // from the longer list are deleted.
    EXPECT_EQ(config.Read("/Recent File List/File2", ""), "/p/three.qzp");
    for (const char* key : {"/Recent File List/File3", "/Recent File List/File4", "/Recent File List/File5"})
        EXPECT_FALSE(config.HasEntry(key)) << key;

    FileHistory fresh(8, wxID_FILE1);
    for (int i = 1; i <= 8; ++i)
        fresh.AddFileToHistory(wxString::Format("/p/%d.qzp", i));
    // Adding puts a path first, so the list runs 8, 7, 6 down to 1. Adding 6 again moves it,
    // giving 6, 8, 7, 5, 4, 3, 2, 1; the count stays 8 and index 2 is 7. Adding 9 then pushes 1
    // off the end and leaves 2 at index 7.
    fresh.AddFileToHistory("/p/6.qzp");
    EXPECT_EQ(fresh.GetHistoryFile(0), "/p/6.qzp");
    EXPECT_EQ(fresh.GetCount(), 8u);
    EXPECT_EQ(fresh.GetHistoryFile(2), "/p/7.qzp");
    fresh.AddFileToHistory("/p/9.qzp");
    EXPECT_EQ(fresh.GetCount(), 8u);
    EXPECT_EQ(fresh.GetHistoryFile(7), "/p/2.qzp") << "the oldest, /p/1.qzp, dropped";
}

}  // namespace
