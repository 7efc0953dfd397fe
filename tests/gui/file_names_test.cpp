// File names that look like shell variables or home folders ("$TERM.qz",
// "$(x).qz", "~x.qz"...) are the names of their own files everywhere the
// main window handles a name: the project tree, opening, the lookup of a
// file's tab, the search results, message links and the annotations of a
// job's messages.
#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "dialogs/EditSearchRepNotebook.hpp"
#include "editor/Edit.hpp"
#include "gui/EditorNotebook.hpp"
#include "gui/OutputLines.hpp"
#include "gui/SearchResults.hpp"
#include "gui_base/CommandIds.hpp"
#include "gui_base/Events.hpp"
#include "gui_base/GuiAssert.hpp"
#include "gui_base/GuiUtils.hpp"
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

// ---- Message boxes that stay on the screen ------------------------------------
//
// A message holding a word too wide for the screen (a long path) is shown in
// the program's own box, really shown here and answered through its own
// buttons and keys: it stays within the display, its long line is cut in
// the middle and whole in its tooltip, and it answers as the toolkit's box
// would.  A message whose words fit goes to the toolkit's box.

// Runs `step` on the next dialog whose message holds `key`, once it is on
// screen (checked from a timer).
void onceShown(const wxString& key, std::function<void(wxDialog&)> step)
{
    qztest::ExpectDialog(key, [step](wxDialog& dialog) {
        auto* timer = new wxTimer();
        wxDialog* shown = &dialog;
        timer->Bind(wxEVT_TIMER, [timer, shown, step](wxTimerEvent&) {
            if (!shown->IsShownOnScreen())
                return;
            timer->Stop();
            wxTheApp->CallAfter([timer] { delete timer; });
            step(*shown);
        });
        timer->Start(20);
        return static_cast<int>(wxID_NONE);
    });
}

void pressButton(wxDialog& dialog, int id)
{
    wxWindow* button = dialog.FindWindow(id);
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

TEST_F(FileNamesTest, AMessageTooWideForTheScreenIsShortenedInTheMiddleAndAnswersAsTheToolkitsBox)
{
    QzGuiFrame* frame = projectFrame();
    const wxString path = m_root + "/" + wxString('p', 300) + "/" + wxString('q', 300) + ".qz";
    const wxString message = "Cannot use '" + path + "': it is a test.\nA second line.";
    struct Case {
        const char* what;
        long style;
        std::function<void(wxDialog&)> answer;
        int expected;
    };
    const Case cases[] = {
        {"OK", wxICON_EXCLAMATION, [](wxDialog& d) { pressButton(d, wxID_OK); }, wxOK},
        {"Yes", wxYES_NO | wxICON_QUESTION, [](wxDialog& d) { pressButton(d, wxID_YES); }, wxYES},
        {"No", wxYES_NO | wxICON_QUESTION, [](wxDialog& d) { pressButton(d, wxID_NO); }, wxNO},
        {"Escape without Cancel", wxYES_NO, [](wxDialog& d) { qztest::PressKey(d, qztest::kKeyEscape); }, wxNO},
        {"Cancel", wxYES_NO | wxCANCEL, [](wxDialog& d) { pressButton(d, wxID_CANCEL); }, wxCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool checked = false;
        onceShown(message, [&](wxDialog& box) {
            EXPECT_NE(dynamic_cast<wxMessageDialogBase*>(&box), nullptr) << "a message box to whoever looks";
            EXPECT_LE(box.GetSize().x, wxDisplay(&box).GetClientArea().GetWidth());
            int whole = 0;
            for (wxWindow* child : box.GetChildren())
                whole += child->GetToolTipText() == message.BeforeFirst('\n');
            EXPECT_EQ(whole, 1);
            checked = true;
            c.answer(box);
        });
        EXPECT_EQ(ShowMessageBox(message, GetAppTitle(), c.style, frame), c.expected);
        EXPECT_TRUE(checked);
        qztest::ExpectScriptUsed();
    }
    // Words that fit: the toolkit's own box.
    qztest::ExpectDialog("A short message", [](wxDialog& box) {
        EXPECT_NE(dynamic_cast<wxMessageDialog*>(&box), nullptr);
        return static_cast<int>(wxID_YES);
    });
    EXPECT_EQ(ShowMessageBox("A short message with " + wxString('w', 60) + " words that fit", GetAppTitle(),
                             wxYES_NO, frame),
              wxYES);
}

// An error the program logs goes into a box of its own when its words do
// not fit the screen: a long path would take the toolkit's log box past the
// screen's edge.
TEST_F(FileNamesTest, ALoggedErrorNamingALongPathStaysOnTheScreen)
{
    projectFrame();
    const wxString path = m_root + "/" + wxString('p', 300) + "/" + wxString('q', 300) + ".qz";
    const wxString message = "Unable to open \"" + path + "\": File name too long";
    // The program's application object makes the log target.
    std::unique_ptr<wxLog> log(wxTheApp->GetTraits()->CreateLogTarget());
    wxLog* const previous = wxLog::SetActiveTarget(log.get());
    bool checked = false;
    onceShown(message, [&](wxDialog& box) {
        EXPECT_LE(box.GetSize().x, wxDisplay(&box).GetClientArea().GetWidth());
        int whole = 0;
        for (wxWindow* child : box.GetChildren())
            whole += child->GetToolTipText() == message;
        EXPECT_EQ(whole, 1);
        checked = true;
        pressButton(box, wxID_OK);
    });
    wxLogError("%s", message);
    log->Flush();
    wxLog::SetActiveTarget(previous);
    EXPECT_TRUE(checked);
}

// ---- Names up to the system's limits ------------------------------------------
//
// A name the project takes is one it can open: a path of up to PATH_MAX - 1
// bytes, parts of up to NAME_MAX bytes (counted as UTF-8), and well past the
// 254 characters paths were once held to.  Added, saved and read back, each
// is shown at its place in the tree and opens in the editor; one byte more
// is refused where it is added, with the message, in a box that stays on
// the screen.

// `text` `count` times.
std::string times(const std::string& text, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += text;
    return out;
}

// A path below `folder` of exactly `total` bytes whose last part is `last`
// (folders of at most 200 bytes), its folders made.
std::string pathOfLength(const std::string& folder, std::size_t total, const std::string& last)
{
    std::string path = folder;
    while (path.size() + 1 + last.size() < total) {
        const std::size_t room = total - path.size() - 1 - last.size();
        std::size_t part = room > 201 ? 200 : room - 1;
        if (room > 201 && room < 203)
            part = 150;
        path += "/" + std::string(part, 'd');
    }
    path += "/" + last;
    wxFileName::Mkdir(wxString::FromUTF8(path.substr(0, path.rfind('/'))), 0755, wxPATH_MKDIR_FULL);
    return path;
}

// Whether the tree shows `path` at its place: from the project folder's
// node down through a node for each folder to the file's, which holds the
// path.
bool shownAtItsPlace(FilesControl& tree, const wxString& path, const wxString& projectFolder)
{
    wxTreeItemIdValue cookie;
    wxTreeItemId node = tree.GetFirstChild(tree.GetRootItem(), cookie);
    if (!node.IsOk() || tree.GetItemText(node) != "Project directory")
        return false;
    for (const wxString& part : wxSplit(path.Mid(projectFolder.length() + 1), '/', '\0')) {
        wxTreeItemId found;
        for (wxTreeItemId child = tree.GetFirstChild(node, cookie); child.IsOk() && !found.IsOk();
             child = tree.GetNextChild(node, cookie))
            if (tree.GetItemText(child) == part)
                found = child;
        if (!found.IsOk())
            return false;
        node = found;
    }
    auto* data = dynamic_cast<FileData*>(tree.GetItemData(node));
    return data != nullptr && data->m_kind == FileData::FileNode && data->m_path == path;
}

TEST_F(FileNamesTest, NamesUpToTheSystemsLimitsAreKeptShownAndOpened)
{
    const UserLocale locale;
    const std::string root = m_root.utf8_string();
    wxFileName::Mkdir(m_root + "/sub", 0755);
    const std::string e = "\xc3\xa9";
    struct Case {
        const char* what;
        std::string path;  // UTF-8
        wxString refusal;  // after "Cannot use '<path>'", "" when taken
    };
    const Case cases[] = {
        {"351 characters in a folder below the project's", root + "/sub/C" + std::string(200, 'c') + ".qz", ""},
        {"a part of NAME_MAX bytes in two-byte characters", root + "/sub/" + times(e, 125) + "xx.qz", ""},
        {"a path of PATH_MAX - 1 bytes", pathOfLength(root, PATH_MAX - 1, "deep.qz"), ""},
        {"a part a byte longer", root + "/sub/" + times(e, 125) + "xyz.qz",
         "': its part '" + wxString::FromUTF8(times(e, 125)) + "xyz.qz' is 256 bytes long, and the file system "
                                                                "takes names of at most 255 bytes."},
        {"a path a byte longer", pathOfLength(root, PATH_MAX, "deep.qz"),
         "': its path is 4096 bytes long, and the system takes paths of at most 4095 bytes."},
    };
    QzGuiFrame* frame = projectFrame();
    ASSERT_EQ(frame->OpenProjectFile(makeProject("p.qzp")), 0);
    std::vector<wxString> taken;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const wxString path = wxString::FromUTF8(c.path);
        if (c.refusal.empty()) {
            std::ofstream(c.path) << c.what << "\n";
            taken.push_back(path);
        } else {
            // The refusal names the file whole; its box is the program's own,
            // its line cut in the middle, and stays within the screen.
            const wxString message = "Cannot use '" + path + c.refusal;
            qztest::ExpectDialog(message, [message](wxDialog& box) {
                EXPECT_LE(box.GetSize().x, wxDisplay(&box).GetClientArea().GetWidth());
                int whole = 0;
                for (wxWindow* child : box.GetChildren())
                    whole += child->GetToolTipText() == message;
                EXPECT_EQ(whole, 1) << "the whole message in the tooltip of its shortened line";
                return static_cast<int>(wxID_OK);
            });
        }
        answerChooser({path});
        command(frame, IdAddFile);
        qztest::ExpectScriptUsed();
    }
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(frame->GetProjectFileNames(), taken);

    // Saved and read back: the same names, each at its place in the tree.
    command(frame, IdSaveProject);
    const wxString project = str(frame->m_projectManager.getProjectFilePath());
    ASSERT_EQ(frame->CloseProject(), 0);
    ASSERT_EQ(frame->OpenProjectFile(project), 0);
    EXPECT_EQ(frame->GetProjectFileNames(), taken);
    for (const wxString& path : taken)
        EXPECT_TRUE(shownAtItsPlace(*frame->m_filesControl, path, m_root)) << path.utf8_string().substr(root.size());

    // Opened from the tree, each in a tab of its own holding its text.
    selectAllFiles(*frame->m_filesControl);
    EXPECT_EQ(frame->m_filesControl->GetSelectedFiles().size(), taken.size());
    frame->EditSelectedFiles();
    EditorNotebook& notebook = *frame->m_editorNotebook;
    ASSERT_EQ(notebook.GetPageCount(), taken.size());
    for (const Case& c : cases) {
        if (!c.refusal.empty())
            continue;
        SCOPED_TRACE(c.what);
        const int page = notebook.FindPageByFileName(wxString::FromUTF8(c.path));
        ASSERT_GE(page, 0);
        EXPECT_EQ(notebook.GetEdit(page)->GetText(), wxString(c.what) + "\n");
    }
    for (const qztest::LogEntry& entry : qztest::Logged())
        EXPECT_GT(entry.level, static_cast<unsigned long>(wxLOG_Warning)) << entry.text.utf8_string();
    frame->m_projectManager.closeProject();
}

// A project moved into a deeper folder: a stored name that, made absolute
// against the project's folder, is too long for the system stays in that
// folder.  The tree shows it at its place, and opening it fails as too long;
// the file of that relative name in the working folder is never opened.
TEST_F(FileNamesTest, AStoredNameTooLongWhereTheProjectNowIsIsNeverTakenFromTheWorkingFolder)
{
    const wxString tail = "sub/C" + wxString('c', 200) + ".qz";
    const wxString first = makeProject("p.qzp", {m_root + "/" + tail});
    const std::string moved = pathOfLength(m_root.utf8_string(), PATH_MAX - 100, "p.qzp");
    wxCopyFile(first, wxString::FromUTF8(moved));
    const wxString folder = wxString::FromUTF8(moved.substr(0, moved.rfind('/')));
    // The same relative name from the working folder holds a file.
    const wxString oldCwd = wxGetCwd();
    wxFileName::Mkdir(m_root + "/sub", 0755);
    std::ofstream((m_root + "/" + tail).utf8_string()) << "not this one\n";
    ASSERT_TRUE(wxSetWorkingDirectory(m_root));

    QzGuiFrame* frame = projectFrame();
    ASSERT_EQ(frame->OpenProjectFile(wxString::FromUTF8(moved)), 0);
    const wxString stored = folder + "/" + tail;
    EXPECT_EQ(frame->GetProjectFileNames(), std::vector<wxString>{stored});
    EXPECT_TRUE(shownAtItsPlace(*frame->m_filesControl, stored, folder));
    EXPECT_EQ(treeLabels(*frame->m_filesControl).size(), 3u) << "the project folder, sub and the file";

    selectAllFiles(*frame->m_filesControl);
    frame->EditSelectedFiles();
    wxSetWorkingDirectory(oldCwd);
    EXPECT_EQ(frame->m_editorNotebook->GetPageCount(), 0u);
    EXPECT_TRUE(qztest::WasLogged("Unable to open \"" + stored + "\": File name too long", wxLOG_Error));
    qztest::ClearLog();
    frame->m_projectManager.closeProject();
}

}  // namespace
