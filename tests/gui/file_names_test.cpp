// File names that look like shell variables or home folders ("$TERM.qz",
// "$(x).qz", "~x.qz"...) are the names of their own files everywhere the
// main window handles a name: the project tree, opening, the lookup of a
// file's tab, the search results, message links and the annotations of a
// job's messages.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "dialogs/EditSearchRepNotebook.hpp"
#include "editor/Edit.hpp"
#include "gui/EditorNotebook.hpp"
#include "gui/OutputLines.hpp"
#include "gui/SearchResults.hpp"
#include "gui_base/Events.hpp"
#include "project_fixture.hpp"

namespace {

// An environment variable set for one test and set back after it.
class ScopedVariable {
public:
    ScopedVariable(const wxString& name, const wxString& value) : m_name(name)
    {
        m_had = wxGetEnv(name, &m_old);
        wxSetEnv(name, value);
    }
    ~ScopedVariable()
    {
        if (m_had)
            wxSetEnv(m_name, m_old);
        else
            wxUnsetEnv(m_name);
    }

private:
    wxString m_name, m_old;
    bool m_had = false;
};

class FileNamesTest : public ProjectTest {
protected:
    // Every file node of the tree selected, nothing else.
    static void selectAllFiles(FilesControl& tree)
    {
        tree.UnselectAll();
        std::vector<wxTreeItemId> pending{tree.GetRootItem()};
        while (!pending.empty()) {
            const wxTreeItemId parent = pending.back();
            pending.pop_back();
            wxTreeItemIdValue cookie;
            for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk();
                 item = tree.GetNextChild(parent, cookie)) {
                auto* data = dynamic_cast<FileData*>(tree.GetItemData(item));
                if (data != nullptr && data->m_kind == FileData::FileNode)
                    tree.SelectItem(item, true);
                pending.push_back(item);
            }
        }
    }
    static wxString pathOf(const qzgui::Edit* edit)
    {
        return edit != nullptr ? edit->GetFileName().GetFullPath() : wxString("(no editor)");
    }
};

TEST_F(FileNamesTest, NamesThatLookLikeVariablesOrHomeFoldersAreTheirOwnFiles)
{
    const ScopedVariable term("TERM", "xterm");
    const ScopedVariable x("x", "y");
    // Each name beside the one its expansion would give, where there is one.
    const std::vector<wxString> names = {"$TERM.qz",      "xterm.qz", "$(x).qz",     "y.qz",
                                         "${HOME}.qz",    "~x.qz",    "%x%.qz",      "%TERM%.qz",
                                         "$(touch X).qz", "~x/in.qz", "$TERM/in.qz", "xterm/in.qz"};
    std::vector<wxString> paths;
    std::map<wxString, std::string> texts;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const wxString path = m_root + "/" + names[i];
        wxFileName::Mkdir(wxFileName(path).GetPath(), 0700, wxPATH_MKDIR_FULL);
        texts[path] = "file " + std::to_string(i) + ";\nline 2\nline 3\n";
        std::ofstream(path.utf8_string()) << texts[path];
        paths.push_back(path);
    }
    QzGuiFrame* frame = projectFrame();
    ASSERT_EQ(frame->OpenProjectFile(makeProject("p.qzp", paths)), 0);
    qztest::ClearLog();

    // The tree shows each file under its own name, in its own folder.
    FilesControl& tree = *frame->m_filesControl;
    std::vector<wxString> labels = treeLabels(tree);
    std::sort(labels.begin(), labels.end());
    std::vector<wxString> expected = {"Project directory", "  ~x", "    in.qz", "  $TERM", "    in.qz",
                                      "  xterm", "    in.qz"};
    for (const wxString& name : names)
        if (!name.Contains("/"))
            expected.push_back("  " + name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(labels, expected);

    // Opened from the tree: one tab for each, holding its own file.
    selectAllFiles(tree);
    frame->EditSelectedFiles();
    EditorNotebook& notebook = *frame->m_editorNotebook;
    ASSERT_EQ(notebook.GetPageCount(), names.size());
    for (const wxString& path : paths) {
        SCOPED_TRACE(path.utf8_string());
        // The tab lookup finds each file's own tab, under other spellings of
        // the same name too.
        const int page = notebook.FindPageByFileName(path);
        ASSERT_GE(page, 0);
        EXPECT_EQ(pathOf(notebook.GetEdit(page)), path);
        EXPECT_EQ(notebook.GetEdit(page)->GetText(), texts[path]);
        const wxString name = path.Mid(m_root.length() + 1);
        EXPECT_EQ(notebook.FindPageByFileName(m_root + "/./" + name), page);
        EXPECT_EQ(notebook.FindPageByFileName(m_root + "/xterm/../" + name), page);
        // Opening it again shows that tab.
        ASSERT_TRUE(notebook.OpenFile(path, true));
        EXPECT_EQ(notebook.GetSelection(), page);
        EXPECT_EQ(notebook.GetPageCount(), names.size());
    }

    // "List all" over the project's files finds each file's line in its own
    // text, and each match leads to its own file's tab.
    EditSearchRepNotebook* dialog = notebook.EnsureSearchDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->SetSearchDomain(1);
    dialog->SetSearchFlags(wxSTC_FIND_MATCHCASE);
    notebook.ListAllInFiles(dialog, "file ");
    ASSERT_TRUE(qztest::RunUntil([&] { return notebook.m_runningSearch == nullptr; }));
    EditorSearchHistory* results = notebook.GetSearchResults();
    ASSERT_NE(results, nullptr);
    wxTreeItemIdValue searchCookie;
    const wxTreeItemId search = results->GetFirstChild(results->m_root, searchCookie);
    EXPECT_EQ(results->GetChildrenCount(search, false), names.size());
    wxTreeItemIdValue fileCookie;
    for (wxTreeItemId file = results->GetFirstChild(search, fileCookie); file.IsOk();
         file = results->GetNextChild(search, fileCookie)) {
        SCOPED_TRACE(results->GetItemText(file).utf8_string());
        EXPECT_EQ(results->GetChildrenCount(file, false), 1u);
        wxTreeItemIdValue matchCookie;
        const wxTreeItemId match = results->GetFirstChild(file, matchCookie);
        results->SelectItem(match);
        results->ActivateSelection();
        const qzgui::Edit* shown = notebook.GetCurrentEdit();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetFileName().GetFullName(), results->GetItemText(file));
        EXPECT_TRUE(results->GetItemText(match).Contains(shown->GetLineText(0))) << pathOf(shown);
    }

    // A message line's link opens its file at its line.
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
        SCOPED_TRACE(it->utf8_string());
        wxPostEvent(frame, CopyDataEvent(CopyDataOpenLocation, 3, 2, *it));
        ASSERT_TRUE(qztest::RunUntil([&] {
            return pathOf(notebook.GetCurrentEdit()) == *it && notebook.GetCurrentEdit()->GetCurrentLine() == 2;
        }));
        EXPECT_EQ(notebook.GetPageCount(), names.size());
    }

    // A job's messages, named as the tool names them from the project
    // folder, land in the files they name.
    std::vector<qzgui::JobMessage> messages;
    for (std::size_t i = 0; i < names.size(); ++i)
        messages.push_back({names[i].ToStdWstring(), 2, 1, L"message " + std::to_wstring(i), 0});
    notebook.SetAnnotations(messages);
    ASSERT_TRUE(qztest::RunUntil([&] { return !notebook.AnnotationsPending(); }));
    EXPECT_EQ(notebook.GetPageCount(), names.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i].utf8_string());
        qzgui::Edit* edit = notebook.GetEdit(notebook.FindPageByFileName(paths[i]));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->AnnotationGetText(1), "message " + std::to_string(i));
    }

    // Nothing was taken for a variable to expand, and nothing failed.
    for (const qztest::LogEntry& entry : qztest::Logged())
        EXPECT_GT(entry.level, static_cast<unsigned long>(wxLOG_Warning)) << entry.text.utf8_string();
}

}  // namespace
