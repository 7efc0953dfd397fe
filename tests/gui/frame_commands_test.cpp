// The main window's editing and document commands: the desktop's viewer for
// a document, the built-in and the external editor, the Edit commands passed
// on to the notebook, the manuals, the report and the About box.
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include <wx/aui/auibar.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/filename.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "GuiHarness.hpp"
#include "editor/Edit.hpp"
#include "frame_fixture.hpp"
#include "gui/EditorNotebook.hpp"
#include "gui_base/CommandIds.hpp"
#include "project_fixture.hpp"
#include "tool_bars_check.hpp"
#include "x_test_display.hpp"

namespace {

std::string readAll(const wxString& path)
{
    std::ifstream in(path.utf8_string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CommandsTest : public FrameTest {
protected:
    // A program that writes each of its arguments on a line of `record`,
    // then ends with `exitCode`.
    wxString writeRecorder(const wxString& name, int exitCode, wxString folder = wxString())
    {
        const wxString path = (folder.empty() ? m_root : folder) + "/" + name;
        std::ofstream(path.utf8_string()) << "#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done > '"
                                          << record().utf8_string() << "'\nexit " << exitCode << "\n";
        chmod(path.utf8_str(), 0755);
        return path;
    }
    wxString record() const { return m_root + "/argv.txt"; }
    wxString writeFile(const wxString& name, const std::string& text)
    {
        const wxString path = m_root + "/" + name;
        std::ofstream(path.utf8_string(), std::ios::binary) << text;
        return path;
    }
    static void command(QzGuiFrame* frame, int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->GetEventHandler()->ProcessEvent(event);
    }
};

// The toolkit reads the desktop's file types once per process: this test sets
// up its own before anything else in the program asks for one.
TEST_F(CommandsTest, DocumentsOpenInTheViewerOfTheirTypeWithTheNameAsOneArgument)
{
    // The toolkit reads the program of a desktop entry in lower case.
    const wxString lower = wxString::Format("%s/qzviewer%lu", wxFileName::GetTempDir().Lower(), wxGetProcessId());
    wxMkdir(lower, 0700);
    const wxString viewer = writeRecorder("viewer", 0, lower);
    const wxString data = m_root + "/data";
    wxMkdir(data, 0700);
    wxMkdir(data + "/applications", 0700);
    std::ofstream((data + "/applications/qzviewer.desktop").utf8_string())
        << "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" << viewer.utf8_string()
        << " %f\nMimeType=text/html;\n";
    std::ofstream((data + "/applications/defaults.list").utf8_string())
        << "[Default Applications]\ntext/html=qzviewer.desktop\n";
    wxSetEnv("XDG_DATA_HOME", data);
    wxSetEnv("XDG_DATA_DIRS", "/usr/share");

    QzGuiFrame* frame = makeFrame();
    // A name the toolkit's own quoting would cut up reaches the viewer whole.
    const wxString awkward = "/t/a \"b\" c$(x).html";
    EXPECT_TRUE(frame->OpenDocumentInViewer(awkward, "html", false));
    EXPECT_TRUE(qztest::RunUntil([&] { return readAll(record()) == awkward.utf8_string() + "\n"; }))
        << readAll(record());

    // No application for the type: the question, and No gives up.
    qztest::ExpectDialog("Unable to determine command to open files of type 'application/x-troff-man'.\n"
                         "Would you like to open the file in the configured editor instead?",
                         wxID_NO);
    EXPECT_FALSE(frame->OpenDocumentInViewer(m_root + "/x.man", "man", true));
    // No type at all; Yes opens it in the built-in editor.
    const wxString notes = writeFile("notes.qzdoc", "notes\n");
    qztest::ExpectDialog("Unable to determine filetype for filenames ending '.qzdoc'.", wxID_YES);
    EXPECT_TRUE(frame->OpenDocumentInViewer(notes, "qzdoc", true));
    EXPECT_EQ(frame->m_editorNotebook->FindPageByFileName(notes), 0);
    // A text file, in any case of its extension, goes to the editor at once.
    const wxString text = writeFile("report.TXT", "report\n");
    EXPECT_TRUE(frame->OpenDocumentInViewer(text, "TXT", true));
    EXPECT_EQ(frame->m_editorNotebook->FindPageByFileName(text), 1);
    frame->Destroy();
    wxFileName::Rmdir(lower, wxPATH_RMDIR_RECURSIVE);
}

TEST_F(CommandsTest, FilesOpenInTabsAndEditCommandsReachTheCurrentEditor)
{
    QzGuiFrame* frame = makeFrame();
    wxArrayString files;
    files.push_back(writeFile("a.qz", "alpha\n"));
    files.push_back(writeFile("b.qz", "beta\n"));
    files.push_back(writeFile("c.qz", "gamma\n"));
    ASSERT_TRUE(frame->EditFiles(files));
    EditorNotebook* notebook = frame->m_editorNotebook;
    ASSERT_EQ(notebook->GetPageCount(), 3u);
    EXPECT_EQ(notebook->GetSelection(), 0);

    qzgui::Edit* edit = notebook->GetCurrentEdit();
    ASSERT_NE(edit, nullptr);
    edit->SetFocus();
    edit->InsertText(0, "new ");
    command(frame, IdUndo);
    EXPECT_EQ(edit->GetText(), "alpha\n");
    command(frame, IdRedo);
    EXPECT_EQ(edit->GetText(), "new alpha\n");
    command(frame, IdToggleBookmark);
    EXPECT_NE(edit->MarkerNext(0, ~0), -1);
    command(frame, IdClearBookmarks);
    EXPECT_EQ(edit->MarkerNext(0, ~0), -1);
    const int zoom = edit->GetZoom();
    command(frame, IdLargerFont);
    EXPECT_EQ(edit->GetZoom(), zoom + 1);
    command(frame, IdSmallerFont);
    EXPECT_EQ(edit->GetZoom(), zoom);

    // Select all applies to the Results window while it has the keyboard.
    frame->m_results->SetValue("tool output");
    frame->m_results->SetFocus();
    qztest::RunUntil([&] { return wxWindow::FindFocus() == frame->m_results; });
    command(frame, IdSelectAll);
    long from = 0, to = 0;
    frame->m_results->GetSelection(&from, &to);
    EXPECT_EQ(to - from, long(wxString("tool output").size()));
    EXPECT_TRUE(edit->GetSelectedText().empty());

    command(frame, IdSaveFile);
    EXPECT_EQ(readAll(files[0]), "new alpha\n");
    command(frame, IdCloseFile);
    EXPECT_EQ(notebook->GetPageCount(), 2u);

    // An empty list is said, not opened.
    qztest::ExpectDialog("No files to edit", wxID_OK);
    EXPECT_TRUE(frame->EditFiles(wxArrayString()));
    frame->Destroy();
}

TEST_F(CommandsTest, TheExternalEditorGetsFileNamesLineAndColumnAsArguments)
{
    const wxString editor = writeRecorder("editor", 0);
    const wxString failing = m_root + "/failing";
    writeLocal(("[Settings]\nUseExternalEditor=1\nRunEditorAsShellProgram=1\nEditorPath=" + editor +
                "\nEditorFileMeta=$f\nEditorGotoMeta=+$l:$c $f\n")
                   .utf8_string());
    QzGuiFrame* frame = makeFrame();
    wxArrayString files;
    files.push_back("/a/my file.c");
    files.push_back("/a/x;$(y).c");
    EXPECT_TRUE(frame->EditFiles(files));
    EXPECT_EQ(readAll(record()), "/a/my file.c\n/a/x;$(y).c\n");
    EXPECT_EQ(frame->m_editorNotebook->GetPageCount(), 0u);

    // A location from the Results window.
    wxPostEvent(frame, CopyDataEvent(CopyDataOpenLocation, 12, 3, "/a/x.c"));
    EXPECT_TRUE(qztest::RunUntil([&] { return readAll(record()) == "+12:3\n/a/x.c\n"; })) << readAll(record());

    // An editor that reports failure, and one that is not there.
    wxConfigBase::Get()->Write("/Settings/EditorPath", writeRecorder("failing", 3));
    EXPECT_FALSE(frame->EditFiles(files));
    qztest::ExpectDialog("INFORMATION: Editor launcher reported failure!", wxID_OK);
    wxPostEvent(frame, CopyDataEvent(CopyDataOpenLocation, 1, 1, "/a/x.c"));
    EXPECT_TRUE(qztest::RunUntil([&] { return qztest::SeenDialogs().size() == 1; }));
    wxConfigBase::Get()->Write("/Settings/EditorPath", m_root + "/missing");
    EXPECT_FALSE(frame->EditFiles(files));

    // An empty template is said and counts as done.
    wxConfigBase::Get()->Write("/Settings/EditorPath", editor);
    wxConfigBase::Get()->Write("/Settings/EditorFileMeta", "");
    qztest::ExpectDialog("Editor 'Open file' command not configured", wxID_OK);
    EXPECT_TRUE(frame->EditFiles(files));
    frame->Destroy();
}

TEST_F(CommandsTest, ManualsReportAndAbout)
{
    QzGuiFrame* frame = makeFrame();
    qztest::ExpectDialog("Installation problem - documentation location data missing! Please re-install "
                         "Tolvan Tessivar.",
                         wxID_OK);
    command(frame, IdHelpUserGuide);

    // A manual of another type is still looked up as a web page.
    const wxString manual = writeFile("guide.pdf", "%PDF");
    wxConfigBase::Get()->Write("/Settings/LangRefPath", manual);
    qztest::ExpectDialog("Would you like to open the file in the configured editor instead?", wxID_NO);
    command(frame, IdHelpLanguageReference);
    ASSERT_EQ(qztest::SeenDialogs().size(), 2u);
    EXPECT_FALSE(qztest::SeenDialogs()[1].message.Contains("'.pdf'"));

    qztest::ExpectDialog("Tolvan Tessivar Version 6.10.01", [](wxDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "About Tolvan Tessivar");
        return wxID_OK;
    });
    command(frame, IdAbout);
    frame->Destroy();
}

TEST_F(CommandsTest, OptionsCommandsShowTheirDialogs)
{
    QzGuiFrame* frame = makeFrame();
    const struct {
        int id;
        const char* title;
    } rows[] = {
        {IdOptionsEditor, "Select a text editor to use with Tolvan Tessivar"},
        {IdOptionsJobPriority, "Priority management"},
        {IdOptionsBuildManagement, "Build management"},
        {IdOptionsCompilers, "C/C++ compilers"},
        {IdOptionsMiscellaneous, "Miscellaneous settings"},
    };
    for (const auto& row : rows) {
        qztest::ExpectDialog(row.title, wxID_CANCEL);
        command(frame, row.id);
    }
    ASSERT_EQ(qztest::SeenDialogs().size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(qztest::SeenDialogs()[i].title, rows[i].title);
    frame->Destroy();
}

}  // namespace

namespace {

// The Edit commands where the user left the keyboard.
class FocusedCommandsTest : public ProjectTest {
protected:
    // The project's source opened in `frame`'s editor once the window is
    // active: the editor, null (the failure reported) where that fails.
    qzgui::Edit* editTheSource(QzGuiFrame* frame)
    {
        if (!qztest::RunUntil([&] { return frame->IsActive(); })) {
            ADD_FAILURE() << "the main window never became active";
            return nullptr;
        }
        wxArrayString files;
        files.push_back(m_source);
        if (!frame->EditFiles(files)) {
            ADD_FAILURE() << "EditFiles(" << m_source << ") failed";
            return nullptr;
        }
        return frame->m_editorNotebook->GetCurrentEdit();
    }
};

// The commands seen by the main window, from its menu or its tool bar.
class CommandsSeen : public InstalledEventFilter {
public:
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_MENU)
            m_ids.push_back(event.GetId());
        return Event_Skip;
    }
    bool Saw(int id) const { return std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end(); }
    void Clear() { m_ids.clear(); }

private:
    std::vector<int> m_ids;
};

}  // namespace

// Undo, Redo, Cut, Copy, Paste, Delete and Select all, chosen from the Edit
// menu or clicked on the tool bar (with the mouse, on a display with a
// window manager), act on the control with the keyboard where it takes the
// command, and on nothing else: with the read-only Results window focused
// only Copy and Select all act, on it; with the project tree focused none
// does, and the editor keeps its text, selection and the clipboard.
TEST_F(FocusedCommandsTest, EditCommandsActOnTheFocusedControlOnly)
{
    if (qztest::RunOnOwnDisplay())
        return;
    QzGuiFrame* frame = openProjectWithSource("alpha\nbeta\n");
    qzgui::Edit* edit = editTheSource(frame);
    ASSERT_NE(edit, nullptr);
    const wxString results = "tool output\nsecond line";
    frame->m_results->SetValue(results);
    const wxString base = "xalpha\nbeta\n";
    // The editor holds `base` with "alpha" selected, an edit to undo and one
    // to redo; the Results window has "tool" selected.
    const auto prepare = [&] {
        edit->SetText("alpha\nbeta\n");
        edit->EmptyUndoBuffer();
        edit->InsertText(0, "x");
        edit->InsertText(0, "y");
        edit->Undo();
        edit->SetSelection(1, 6);
        frame->m_results->SetSelection(0, 4);
        qztest::SetClipboardText("old");
    };
    // What each command leaves with the editor focused.
    struct Row {
        int id;
        const char* text;
        const char* clipboard;
    };
    const Row rows[] = {
        {IdUndo, "alpha\nbeta\n", "old"},   {IdRedo, "yxalpha\nbeta\n", "old"}, {IdCut, "x\nbeta\n", "alpha"},
        {IdCopy, "xalpha\nbeta\n", "alpha"}, {IdPaste, "xold\nbeta\n", "old"},  {IdDelete, "x\nbeta\n", "old"},
        {IdSelectAll, "xalpha\nbeta\n", "old"},
    };
    enum class Focus { Editor, Results, Tree };
    const std::pair<Focus, wxWindow*> focuses[] = {
        {Focus::Editor, edit}, {Focus::Results, frame->m_results}, {Focus::Tree, frame->m_filesControl}};
    CommandsSeen seen;
    wxUIActionSimulator simulator;
    int clicked = 0;
    for (const auto& [focus, window] : focuses) {
        for (const Row& row : rows) {
            for (bool tool : {false, true}) {
                wxAuiToolBarItem* item = frame->m_tbEdit->FindTool(row.id);
                if (tool && item == nullptr)
                    continue;
                SCOPED_TRACE(wxString::Format("command %d %s with focus %d", row.id, tool ? "clicked" : "chosen",
                                              int(focus))
                                 .utf8_string());
                prepare();
                window->SetFocus();
                ASSERT_TRUE(qztest::RunUntil([&] { return wxWindow::FindFocus() == window; }));
                qztest::Flush();
                seen.Clear();
                if (tool) {
                    ASSERT_TRUE(frame->m_tbEdit->GetToolEnabled(row.id));
                    const wxRect rect = frame->m_tbEdit->GetToolRect(row.id);
                    ASSERT_FALSE(rect.IsEmpty());
                    simulator.MouseMove(frame->m_tbEdit->ClientToScreen(rect.GetPosition() + rect.GetSize() / 2));
                    simulator.MouseClick();
                    ++clicked;
                } else {
                    command(frame, row.id);
                }
                ASSERT_TRUE(qztest::RunUntil([&] { return seen.Saw(row.id); }));
                qztest::Flush();
                const bool editor = focus == Focus::Editor;
                const bool inResults = focus == Focus::Results;
                EXPECT_EQ(edit->GetText().utf8_string(), editor ? row.text : base.utf8_string());
                const char* clipboard = editor ? row.clipboard : inResults && row.id == IdCopy ? "tool" : "old";
                EXPECT_EQ(qztest::ClipboardText().utf8_string(), clipboard);
                if (editor && row.id == IdSelectAll) {
                    EXPECT_EQ(edit->GetSelectionStart(), 0);
                    EXPECT_EQ(edit->GetSelectionEnd(), edit->GetLength());
                } else if (!editor) {
                    EXPECT_EQ(edit->GetSelectionStart(), 1);
                    EXPECT_EQ(edit->GetSelectionEnd(), 6);
                }
                // (The editor's selection of all its text takes the
                // display's primary selection, and with it the Results
                // window's.)
                if (!(editor && row.id == IdSelectAll)) {
                    long from = 0, to = 0;
                    frame->m_results->GetSelection(&from, &to);
                    const bool all = inResults && row.id == IdSelectAll;
                    EXPECT_EQ(from, 0);
                    EXPECT_EQ(to, all ? long(results.length()) : 4);
                }
                EXPECT_EQ(frame->m_results->GetValue(), results);
                EXPECT_EQ(wxWindow::FindFocus(), window);
            }
        }
    }
    EXPECT_GT(clicked, 10);
}


// A key typed and a button clicked at a point of the screen as one burst of
// the X server's test events, sent without turning the event loop between
// them (the toolkit then gets the click before it is idle again), as a
// user's quick hands send them.  Looked up at run time, as the toolkit's
// own libraries bring them.
class XBurst {
public:
    XBurst() = default;
    XBurst(const XBurst&) = delete;
    XBurst& operator=(const XBurst&) = delete;
    bool ok() const
    {
        return m_x.ok() && m_x.toCode && m_x.flush && m_x.key && m_x.motion && m_x.button;
    }
    // The key of the Latin-1 letter `letter`, then the first button at
    // `where`.
    bool typeThenClick(char letter, const wxPoint& where) const
    {
        const unsigned char code = m_x.toCode(m_x.display, static_cast<unsigned long>(letter));
        if (code == 0)
            return false;
        m_x.key(m_x.display, code, 1, 0);
        m_x.key(m_x.display, code, 0, 0);
        m_x.motion(m_x.display, -1, where.x, where.y, 0);
        m_x.button(m_x.display, 1, 1, 0);
        m_x.button(m_x.display, 1, 0, 0);
        m_x.flush(m_x.display);
        return true;
    }

private:
    qztest::XTestDisplay m_x;
};

// The menus' events the main window sees: its menus opening and the items
// highlighted in them.
class MenuEventsSeen : public InstalledEventFilter {
public:
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_MENU_OPEN)
            ++m_opened;
        else if (event.GetEventType() == wxEVT_MENU_HIGHLIGHT)
            m_highlighted = event.GetId();
        else if (event.GetEventType() == wxEVT_MENU_CLOSE)
            ++m_closed;
        return Event_Skip;
    }
    int m_opened = 0;
    int m_closed = 0;
    int m_highlighted = wxID_NONE;
};

// Each tool that an edit enables (Save file, Save all), clicked with the
// mouse right after a letter typed into the file, saves it: also where the
// window has not yet enabled the tool for the edit (as while the toolkit is
// still busy drawing a file with a long line), and with the letter typed
// into a long line and the tool clicked in one burst of the window
// system's events.  Chosen from the File menu (opened with
// the mouse, the item reached with the arrow keys), the command is enabled
// as the menu opens and acts.
TEST_F(FocusedCommandsTest, ToolsAndMenuItemsThatAnEditEnablesActAtOnce)
{
    if (qztest::RunOnOwnDisplay())
        return;
    const std::string longLine(1 << 20, 'a');
    QzGuiFrame* frame = openProjectWithSource("alpha\n" + longLine + "\nbeta\n");
    qzgui::Edit* edit = editTheSource(frame);
    ASSERT_NE(edit, nullptr);
    wxAuiToolBar* const bars[] = {frame->m_tbProject, frame->m_tbBuild, frame->m_tbEdit, frame->m_tbDocs};
    const auto barOf = [&](int id) -> wxAuiToolBar* {
        for (wxAuiToolBar* bar : bars)
            if (bar->FindTool(id) != nullptr)
                return bar;
        return nullptr;
    };
    // The file as on disk, unmodified, the commands' states up to date.
    const auto unmodified = [&] {
        edit->SetText(wxString::FromUTF8(contents(m_source)));
        edit->EmptyUndoBuffer();
        edit->SetSavePoint();
        edit->RefreshModified();
        frame->UpdateMenusAndToolbars();
        edit->GotoPos(0);
        edit->SetFocus();
        ASSERT_TRUE(qztest::RunUntil([&] { return wxWindow::FindFocus() == edit; }));
        qztest::Flush();
    };
    // The tools an edit enables.
    unmodified();
    if (HasFatalFailure())
        return;
    std::set<int> disabled;
    for (wxAuiToolBar* bar : bars)
        for (size_t i = 0; i < bar->GetToolCount(); ++i)
            if (wxAuiToolBarItem* item = bar->FindToolByIndex(int(i)); item != nullptr && item->GetId() > 0
                                                                         && !bar->GetToolEnabled(item->GetId()))
                disabled.insert(item->GetId());
    edit->InsertText(0, "x");
    edit->RefreshModified();
    frame->UpdateMenusAndToolbars();
    std::vector<int> enabled;
    for (int id : disabled)
        if (barOf(id)->GetToolEnabled(id))
            enabled.push_back(id);
    ASSERT_EQ(enabled, (std::vector<int>{IdSaveFile, IdSaveAll}));

    wxUIActionSimulator simulator;
    XBurst burst;
    ASSERT_TRUE(burst.ok()) << "no X server test extension";
    CommandsSeen seen;
    MenuEventsSeen menus;
    enum class How { ToolNotYetEnabled, ToolAtOnce, MenuNotYetEnabled };
    const char* const names[] = {"the tool, not yet enabled", "the tool, clicked at once",
                                 "the menu item, not yet enabled"};
    char letter = 'k';
    for (int id : enabled) {
        for (How how : {How::ToolNotYetEnabled, How::ToolAtOnce, How::MenuNotYetEnabled}) {
            SCOPED_TRACE(wxString::Format("command %d: %s", id, names[int(how)]).utf8_string());
            unmodified();
            if (HasFatalFailure())
                return;
            wxAuiToolBar* bar = barOf(id);
            ASSERT_FALSE(bar->GetToolEnabled(id));
            const std::string saved = std::string(1, letter) + contents(m_source);
            seen.Clear();
            const wxRect tool = bar->GetToolRect(id);
            ASSERT_FALSE(tool.IsEmpty());
            if (how == How::ToolAtOnce)
                ASSERT_TRUE(burst.typeThenClick(letter, bar->ClientToScreen(tool.GetPosition() + tool.GetSize() / 2)));
            else
                simulator.Char(letter);
            ++letter;
            if (how != How::ToolAtOnce) {
                // Typed, and the window then told nothing of the edit.
                ASSERT_TRUE(qztest::RunUntil([&] { return edit->IsModified(); }));
                qztest::Flush();
                frame->EnableCommand(id, false);
                ASSERT_FALSE(bar->GetToolEnabled(id));
                ASSERT_FALSE(frame->GetMenuBar()->IsEnabled(id));
            }
            if (how == How::MenuNotYetEnabled) {
                const wxRect titles = frame->GetMenuBar()->GetScreenRect();
                const int opened = menus.m_opened;
                simulator.MouseMove(wxPoint(titles.x + 15, titles.y + titles.height / 2));
                simulator.MouseClick();
                ASSERT_TRUE(qztest::RunUntil([&] { return menus.m_opened > opened; }));
                EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(id));
                // Down to the item, then Return.
                for (int step = 0; step < 20 && menus.m_highlighted != id; ++step) {
                    const int was = menus.m_highlighted;
                    simulator.Char(WXK_DOWN);
                    ASSERT_TRUE(qztest::RunUntil([&] { return menus.m_highlighted != was; }));
                }
                ASSERT_EQ(menus.m_highlighted, id);
                simulator.Char(WXK_RETURN);
            } else if (how == How::ToolNotYetEnabled) {
                simulator.MouseMove(bar->ClientToScreen(tool.GetPosition() + tool.GetSize() / 2));
                simulator.MouseClick();
            }
            EXPECT_TRUE(qztest::RunUntil([&] { return contents(m_source) == saved; }, std::chrono::seconds(10)));
            EXPECT_TRUE(seen.Saw(id));
            EXPECT_FALSE(edit->IsModified());
            EXPECT_TRUE(qztest::SeenDialogs().empty());
            menus.m_highlighted = wxID_NONE;
        }
    }
    frame->Destroy();
}

// With configuration names of 108 characters, the configuration choice
// takes a bounded width: every tool stays reachable at 1024, 800 and 640
// pixels (and at the larger text scales of the more runs, see
// frame_commands.cmake).  The choice shows each name shortened, names that
// differ only at their ends or in their middles still look different, and
// the chosen one is its tooltip, whole; the window reads the whole names
// back.
TEST_F(CommandsTest, EveryToolStaysReachableWithLongConfigurationNames)
{
    QzGuiFrame* frame = makeFrame();
    ASSERT_TRUE(qztest::RunUntil([&] { return frame->IsShownOnScreen() && frame->GetMenuBar()->IsShown(); }));
    auto* choice = dynamic_cast<wxChoice*>(frame->FindWindow(IdConfigurationChoice));
    ASSERT_NE(choice, nullptr);
    const wxString common = "Debug build of the controller board with full tracing and every optional check enabled";
    std::vector<wxString> names;
    for (const char* end : {" for revision 01", " for revision 02", " for revision 13"}) {
        wxString name = common + wxString(' ', 108 - common.length() - strlen(end)) + end;
        names.push_back(name);
    }
    names.push_back(wxString('R', 100) + " release");
    // Alike but for their middles.
    for (const char* middle : {" board A ", " board B "}) {
        const wxString name = wxString('M', 50) + middle + wxString('N', 49);
        names.push_back(name);
    }
    for (const wxString& name : names)
        ASSERT_EQ(name.length(), 108u);
    for (const wxString& name : names)
        choice->Append(name);
    choice->SetStringSelection(names[1]);
    qztest::checkEveryToolReachable(frame, {wxSize(1024, 768), wxSize(800, 600), wxSize(640, 480)});
    if (HasFatalFailure())
        return;
    EXPECT_LT(choice->GetSize().x, frame->GetClientSize().x / 2);
    std::set<wxString> shown;
    for (unsigned i = 0; i < choice->GetCount(); ++i) {
        // The toolkit's text, and the name the window reads back.
        const wxString text = choice->wxChoice::GetString(i);
        EXPECT_EQ(choice->GetString(i), names[i]);
        EXPECT_LT(text.length(), names[i].length()) << text;
        EXPECT_TRUE(text.Contains("...") || text.Contains(wxString(wxUniChar(0x2026)))) << text;
        shown.insert(text);
    }
    EXPECT_EQ(shown.size(), names.size());
    EXPECT_EQ(choice->GetStringSelection(), names[1]);
    EXPECT_EQ(choice->GetToolTipText(), names[1]);
    EXPECT_EQ(choice->FindString(names[2]), 2);
    choice->SetSelection(3);
    EXPECT_EQ(choice->GetToolTipText(), names[3]);
    choice->Clear();
    EXPECT_TRUE(choice->GetToolTipText().empty());
    EXPECT_EQ(choice->GetCount(), 0u);
}
