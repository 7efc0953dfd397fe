// The main window's keys pressed as a user presses them: real key events
// from the window system (the X server's test extension, through
// wxUIActionSimulator) on a display of the test's own with a window manager.
// Every accelerator the menu bar shows runs its command whether the editor,
// the Results window or the project tree has the keyboard (Cut, Paste and
// Delete only in the editor), keys typed in a dialog or another control act
// there and never on the file behind it, no key combination types a
// control character into the editor, AltGr types what the toolkit's own
// text view types on every layout, and Return presses the default button
// of every dialog.

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <wx/accel.h>
#include <wx/anybutton.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "GuiHarness.hpp"
#include "ShopModel.hpp"
#include "dialogs/EditSearchRepNotebook.hpp"
#include "editor/Edit.hpp"
#include "gui/EditorNotebook.hpp"
#include "gui/FilesControl.hpp"
#include "gui/OutputBox.hpp"
#include "gui_base/CommandIds.hpp"
#include "gui_base/CompilerDefinitions.hpp"
#include "project_fixture.hpp"
#include "x_test_display.hpp"

namespace {

// The display's keyboard as far as the tests need it beyond what
// wxUIActionSimulator does: whether a character takes Shift on the current
// layout, and keys pressed with AltGr (the third level).  Looked up at run
// time, as the toolkit's own libraries bring them.
class XKeyboard {
public:
    XKeyboard() = default;
    XKeyboard(const XKeyboard&) = delete;
    XKeyboard& operator=(const XKeyboard&) = delete;

    bool ok() const { return m_x.ok() && m_x.toCode && m_x.toSym && m_x.flush && m_x.key; }
    // True when the key that makes the Latin-1 character `c` makes it only
    // with Shift ("+" on a US keyboard, not on a German one).
    bool needsShift(int c) const
    {
        const unsigned char code = m_x.toCode(m_x.display, static_cast<unsigned long>(c));
        return code != 0 && m_x.toSym(m_x.display, code, 0, 0) != static_cast<unsigned long>(c);
    }
    // The key value on `level` (0 the key's own, 1 with Shift, 2 with
    // AltGr, 3 with both) of the key `code` in the current layout.
    unsigned long keysymAt(unsigned code, int level) const
    {
        return m_x.toSym(m_x.display, static_cast<unsigned char>(code), 0, level);
    }
    // Presses and releases the key `code` with AltGr held (and Shift with
    // `shift`).
    bool pressWithAltGr(unsigned code, bool shift = false) const
    {
        const unsigned char altGr = m_x.toCode(m_x.display, kLevel3Shift);
        const unsigned char shiftKey = m_x.toCode(m_x.display, kShiftLeft);
        if (altGr == 0 || code == 0 || (shift && shiftKey == 0))
            return false;
        if (shift)
            m_x.key(m_x.display, shiftKey, 1, 0);
        m_x.key(m_x.display, altGr, 1, 0);
        m_x.key(m_x.display, code, 1, 0);
        m_x.key(m_x.display, code, 0, 0);
        m_x.key(m_x.display, altGr, 0, 0);
        if (shift)
            m_x.key(m_x.display, shiftKey, 0, 0);
        m_x.flush(m_x.display);
        return true;
    }
    // Presses and releases the key that makes the key value `keysym`
    // without modifiers.
    bool press(unsigned long keysym) const
    {
        const unsigned char key = m_x.toCode(m_x.display, keysym);
        if (key == 0)
            return false;
        m_x.key(m_x.display, key, 1, 0);
        m_x.key(m_x.display, key, 0, 0);
        m_x.flush(m_x.display);
        return true;
    }

    // Locks the keyboard's layout group `group` (0 the first), as a user's
    // group switch does.
    bool lockGroup(unsigned group) const
    {
        if (m_x.lockGroup == nullptr || !m_x.lockGroup(m_x.display, kUseCoreKeyboard, group))
            return false;
        m_x.flush(m_x.display);
        return true;
    }

private:
    static constexpr unsigned kUseCoreKeyboard = 0x100;  // XkbUseCoreKbd
    static constexpr unsigned long kLevel3Shift = 0xfe03;  // ISO_Level3_Shift
    static constexpr unsigned long kShiftLeft = 0xffe1;    // Shift_L
    qztest::XTestDisplay m_x;
};

// One way to press an accelerator: the key code and modifiers for
// wxUIActionSimulator, and how it reads in a test's messages.
struct KeyPress {
    int code;
    int modifiers;
    wxString name;
};

// The ways to press `accelerator` as the menu shows it: its own key (with
// Shift where the layout needs it for its character), and its keypad twin.
std::vector<KeyPress> pressesOf(const wxAcceleratorEntry& accelerator, const XKeyboard& keyboard)
{
    const int key = accelerator.GetKeyCode();
    const int flags = accelerator.GetFlags();
    const wxString name = accelerator.ToString();
    std::vector<KeyPress> presses;
    if (key > ' ' && key < 0x7f && !(key >= 'A' && key <= 'Z') && keyboard.needsShift(key))
        presses.push_back({key, flags | wxMOD_SHIFT, name + " (with Shift)"});
    else
        presses.push_back({key, flags, name});
    const std::map<int, int> twins = {{'+', WXK_NUMPAD_ADD},
                                      {'-', WXK_NUMPAD_SUBTRACT},
                                      {WXK_DELETE, WXK_NUMPAD_DELETE},
                                      {WXK_INSERT, WXK_NUMPAD_INSERT}};
    if (auto twin = twins.find(key); twin != twins.end())
        presses.push_back({twin->second, flags, name + " (keypad)"});
    return presses;
}

// Control characters other than Tab and line ends in `text`.
std::string controlCharacters(const wxString& text)
{
    std::string found;
    for (wxUniChar c : text) {
        const unsigned value = c.GetValue();
        if ((value < 0x20 && value != '\t' && value != '\n' && value != '\r') || (value >= 0x7f && value < 0xa0))
            found += wxString::Format("\\x%02x", value).utf8_string();
    }
    return found;
}

// Which window has the keyboard when the keys are pressed.
enum class Focus { Editor, Results, Tree };

const char* focusName(Focus focus)
{
    switch (focus) {
    case Focus::Editor:
        return "editor";
    case Focus::Results:
        return "Results window";
    case Focus::Tree:
        return "project tree";
    }
    return "";
}

const wxString kBase = "alpha\nbeta\n";
const wxString kResults = "tool output";

class KeysTest : public ProjectTest {
protected:
    // The project p.qzp with a.qz open in the editor, the window active.
    void openWindow()
    {
        m_frame = openProjectWithSource(kBase.utf8_string());
        m_frame->m_results->SetValue(kResults);
        reset(Focus::Editor);
    }
    // Runs the test on a display of its own and there opens the window as
    // openWindow() does. False where the test is to stop here (run
    // elsewhere, or the window failed to open).
    bool openWindowOnOwnDisplay()
    {
        if (qztest::RunOnOwnDisplay())
            return false;
        openWindow();
        return !HasFatalFailure();
    }
    // The same for a test that changes the keyboard's layouts, skipped
    // (false) where setxkbmap is missing.
    bool openWindowToChangeLayouts()
    {
        if (wxGetenv("QZ_OWN_DISPLAY") == nullptr && std::system("command -v setxkbmap >/dev/null 2>&1") != 0) {
            [] { GTEST_SKIP() << "setxkbmap is not installed (Debian package x11-xkb-utils)"; }();
            return false;
        }
        return openWindowOnOwnDisplay();
    }
    // Back to a.qz alone in the editor, holding kBase unmodified as on disk,
    // caret at its start, with `focus` having the keyboard.
    void reset(Focus focus)
    {
        EditorNotebook* notebook = m_frame->m_editorNotebook;
        if (EditSearchRepNotebook* search = notebook->GetSearchNotebook())
            wxGetTopLevelParent(search)->Hide();
        for (std::size_t i = 0; i < notebook->GetPageCount(); ++i)
            if (auto* page = dynamic_cast<qzgui::Edit*>(notebook->GetPage(i))) {
                page->SetSavePoint();
                page->RefreshModified();
            }
        ASSERT_TRUE(notebook->CloseAll());
        writeBytes(m_source.utf8_string(), kBase.utf8_string());
        wxArrayString files;
        files.push_back(m_source);
        ASSERT_TRUE(m_frame->EditFiles(files));
        m_edit = notebook->GetCurrentEdit();
        ASSERT_NE(m_edit, nullptr);
        m_edit->GotoPos(0);
        m_frame->m_results->SetSelection(0, 0);
        qztest::Flush();
        m_frame->Raise();
        ASSERT_TRUE(qztest::RunUntil([&] { return m_frame->IsActive(); }));
        wxWindow* target = focus == Focus::Editor    ? static_cast<wxWindow*>(m_edit)
                           : focus == Focus::Results ? static_cast<wxWindow*>(m_frame->m_results)
                                                     : static_cast<wxWindow*>(m_frame->m_filesControl);
        target->SetFocus();
        ASSERT_TRUE(qztest::RunUntil([&] { return wxWindow::FindFocus() == target; })) << focusName(focus);
    }
    // Waits until the command `id` is enabled (the frame refreshes the
    // commands' states on a queued request).
    void waitEnabled(int id)
    {
        EXPECT_TRUE(qztest::RunUntil([&] { return m_frame->GetMenuBar()->IsEnabled(id); })) << id;
    }
    bool searchPageShown(int page) const
    {
        EditSearchRepNotebook* search = m_frame->m_editorNotebook->GetSearchNotebook();
        if (search == nullptr)
            return false;
        return wxGetTopLevelParent(search)->IsShown() && (page < 0 || search->GetSelection() == page);
    }
    static bool dialogSeen(const wxString& key)
    {
        for (const qztest::SeenDialog& dialog : qztest::SeenDialogs())
            if (dialog.title.Contains(key) || dialog.message.Contains(key))
                return true;
        return false;
    }

    void checkEveryAccelerator(Focus focus);
    // Waits until the keys pressed so far have been handled, wherever the
    // focus is: Toggle bookmark's key, pressed after them, has marked the
    // editor's line (the mark is taken away again).
    void waitForKeysBefore(wxUIActionSimulator& simulator)
    {
        const int line = m_edit->GetCurrentLine();
        const bool marked = (m_edit->MarkerGet(line) & 1) != 0;
        simulator.Char(WXK_F2, wxMOD_CONTROL);
        EXPECT_TRUE(qztest::RunUntil([&] { return ((m_edit->MarkerGet(line) & 1) != 0) != marked; }));
        if (!marked)
            m_edit->MarkerDelete(line, 0);
    }

    QzGuiFrame* m_frame = nullptr;
    qzgui::Edit* m_edit = nullptr;
};

// What a command's accelerator must do: `prepare` sets the state up (the
// text, a selection, the dialog's answer), `done` says the command ran
// (none: the key does nothing), and `text` is the editor's text afterwards
// (the file on disk holds kBase unless `saves`, when it holds the editor's
// text).
struct Effect {
    std::function<void()> prepare;
    std::function<bool()> done;
    wxString text = kBase;
    bool saves = false;
    // What must hold afterwards besides (none: nothing more).
    std::function<bool()> holds = {};
};

void KeysTest::checkEveryAccelerator(Focus focus)
{
    XKeyboard keyboard;
    ASSERT_TRUE(keyboard.ok()) << "no X keyboard to ask";
    openWindow();
    if (HasFatalFailure())
        return;
    const bool results = focus == Focus::Results;
    const bool editor = focus == Focus::Editor;
    const bool tree = focus == Focus::Tree;
    const wxString other = m_root + "/b.qz";
    writeBytes(other.utf8_string(), "other\n");
    const wxString savedAs = m_root + "/saved-as.qz";
    int zoom = 0;
    auto dialog = [](const wxString& key, int answer) {
        return Effect{[key, answer] { qztest::ExpectDialog(key, answer); }, [key] { return dialogSeen(key); }};
    };
    auto search = [this](int page) { return Effect{[] {}, [this, page] { return searchPageShown(page); }}; };
    const Effect job = dialog("builtin file data missing", wxID_OK);
    const Effect manual = dialog("documentation location data missing", wxID_OK);

    const std::map<int, Effect> effects = {
        {IdOpenFile,
         {[&] { answerChooser({other}); },
          [&] { return m_frame->m_editorNotebook->FindPageByFileName(other) != wxNOT_FOUND; }}},
        {IdSaveFile,
         {[&] {
              m_edit->InsertText(0, "x");
              waitEnabled(IdSaveFile);
          },
          [&] { return contents(m_source) == "xalpha\nbeta\n"; }, "x" + kBase, true}},
        {IdSaveFileAs,
         {[&] {
              wxRemoveFile(savedAs);
              answerChooser({savedAs});
          },
          [&] { return contents(savedAs) == kBase.utf8_string(); }}},
        {IdSaveAll,
         {[&] {
              m_edit->InsertText(0, "x");
              waitEnabled(IdSaveAll);
          },
          [&] { return contents(m_source) == "xalpha\nbeta\n"; }, "x" + kBase, true}},
        // Undo, Redo, Cut, Paste and Delete change the text of the window
        // with the keyboard: the editor's only while it has it (the Results
        // window is read-only, the tree holds no text).
        {IdUndo,
         editor ? Effect{[&] { m_edit->InsertText(0, "x"); }, [&] { return m_edit->GetText() == kBase; }}
                : Effect{[&] { m_edit->InsertText(0, "x"); }, {}, "x" + kBase}},
        {IdRedo,
         editor ? Effect{[&] {
                             m_edit->InsertText(0, "x");
                             m_edit->Undo();
                         },
                         [&] { return m_edit->GetText() == "x" + kBase; }, "x" + kBase}
                : Effect{[&] {
                             m_edit->InsertText(0, "x");
                             m_edit->Undo();
                         },
                         {}}},
        {IdCut,
         editor ? Effect{[&] { m_edit->SetSelection(0, 5); }, [&] { return m_edit->GetText() == "\nbeta\n"; },
                         "\nbeta\n"}
                : Effect{[&] {
                             m_edit->SetSelection(0, 5);
                             m_frame->m_results->SetSelection(0, 4);
                         },
                         {}}},
        // Copy and Select all act on the editor or the Results window with
        // the keyboard, and on nothing else: the tree takes neither.
        {IdCopy,
         tree ? Effect{[&] {
                           qztest::SetClipboardText("old");
                           m_edit->SetSelection(6, 10);
                       },
                       {}, kBase, false, [] { return qztest::ClipboardText() == "old"; }}
              : Effect{[&] {
                           qztest::SetClipboardText("old");
                           m_edit->SetSelection(6, 10);
                           m_frame->m_results->SetSelection(0, 4);
                       },
                       [&, results] { return qztest::ClipboardText() == (results ? "tool" : "beta"); }}},
        {IdPaste,
         editor ? Effect{[&] { qztest::SetClipboardText("pasted "); },
                         [&] { return m_edit->GetText() == "pasted " + kBase; }, "pasted " + kBase}
                : Effect{[&] { qztest::SetClipboardText("pasted "); }, {}}},
        // Without a selection, the character after the caret, as the
        // editor's own Delete key does.
        {IdDelete, editor ? Effect{[] {}, [&] { return m_edit->GetText() == "lpha\nbeta\n"; }, "lpha\nbeta\n"}
                          : Effect{[] {}, {}}},
        {IdSelectAll,
         tree ? Effect{[] {}, {}, kBase, false, [&] { return m_edit->GetSelectionEmpty(); }}
              : Effect{[] {}, [&, results] {
                           long from = 0, to = 0;
                           if (results)
                               m_frame->m_results->GetSelection(&from, &to);
                           else
                               m_edit->GetSelection(&from, &to);
                           return from == 0 && to == long((results ? kResults : kBase).size());
                       }}},
        {IdFind, search(0)},
        {IdReplace, search(1)},
        {IdFindInFiles, search(2)},
        {IdReplaceInFiles, search(3)},
        {IdFindAgain, search(-1)},
        {IdGoToLine, dialog("Go to line", wxID_CANCEL)},
        {IdToggleBookmark, {[] {}, [&] { return (m_edit->MarkerGet(0) & 1) != 0; }}},
        {IdNextBookmark,
         {[&] { m_edit->MarkerAdd(1, 0); }, [&] { return m_edit->GetCurrentLine() == 1; }}},
        {IdPreviousBookmark,
         {[&] {
              m_edit->MarkerAdd(0, 0);
              m_edit->GotoLine(1);
          },
          [&] { return m_edit->GetCurrentLine() == 0; }}},
        {IdCreateFile, dialog("Create new source file", wxID_CANCEL)},
        {IdBuild, job},
        {IdReBuildAll, dialog("re-build the entire project", wxID_NO)},
        {IdBatchBuild, dialog("Batch build manager", wxID_CANCEL)},
        {IdCheck, job},
        {IdVerify, job},
        {IdCrossReference, dialog("Cross reference", wxID_CANCEL)},
        {IdLargerFont,
         {[&] { zoom = m_edit->GetZoom(); }, [&] { return m_edit->GetZoom() == zoom + 1; }}},
        {IdSmallerFont,
         {[&] { zoom = m_edit->GetZoom(); }, [&] { return m_edit->GetZoom() == zoom - 1; }}},
        {IdHelpUserGuide, manual},
        {IdHelpLanguageReference, manual},
        {IdHelpJqxReference, manual},
    };

    wxUIActionSimulator simulator;
    std::set<int> pressed;
    wxMenuBar* bar = m_frame->GetMenuBar();
    for (std::size_t m = 0; m < bar->GetMenuCount(); ++m) {
        for (wxMenuItem* item : bar->GetMenu(m)->GetMenuItems()) {
            const std::unique_ptr<wxAcceleratorEntry> accelerator(item->GetAccel());
            if (accelerator == nullptr)
                continue;
            const auto effect = effects.find(item->GetId());
            if (effect == effects.end()) {
                ADD_FAILURE() << "no check for the accelerator of " << item->GetItemLabelText().utf8_string();
                continue;
            }
            for (const KeyPress& press : pressesOf(*accelerator, keyboard)) {
                SCOPED_TRACE(wxString(press.name + " for " + item->GetItemLabelText() + " with the " +
                                      focusName(focus) + " focused")
                                 .utf8_string());
                reset(focus);
                if (HasFatalFailure())
                    return;
                effect->second.prepare();
                qztest::Flush();
                simulator.Char(press.code, press.modifiers);
                if (effect->second.done)
                    EXPECT_TRUE(qztest::RunUntil(effect->second.done, std::chrono::seconds(5)));
                else
                    waitForKeysBefore(simulator);
                qztest::Flush();
                EXPECT_EQ(m_edit->GetText(), effect->second.text);
                EXPECT_EQ(contents(m_source), (effect->second.saves ? effect->second.text : kBase).utf8_string());
                EXPECT_EQ(m_frame->m_results->GetValue(), kResults);
                if (effect->second.holds) {
                    EXPECT_TRUE(effect->second.holds());
                }
                qztest::ExpectScriptUsed();
            }
            pressed.insert(item->GetId());
        }
    }
    // A check whose command has no accelerator in the menu bar (the C
    // verifier's manual is left out without C verifier projects) is stale.
    for (const auto& [id, effect] : effects) {
        if (bar->FindItem(id) != nullptr) {
            EXPECT_EQ(pressed.count(id), 1u) << "the menu bar shows no accelerator for command " << id;
        }
    }
}

TEST_F(KeysTest, EveryMenuAcceleratorRunsItsCommandWithTheEditorFocused)
{
    if (qztest::RunOnOwnDisplay())
        return;
    checkEveryAccelerator(Focus::Editor);
}

TEST_F(KeysTest, EveryMenuAcceleratorRunsItsCommandWithTheResultsWindowFocused)
{
    if (qztest::RunOnOwnDisplay())
        return;
    checkEveryAccelerator(Focus::Results);
}

TEST_F(KeysTest, EveryMenuAcceleratorRunsItsCommandWithTheProjectTreeFocused)
{
    if (qztest::RunOnOwnDisplay())
        return;
    checkEveryAccelerator(Focus::Tree);
}

// One key pressed in a text field and what it leaves there: `prepare`
// puts the caret or a selection into the field's text `value`, and after
// the key and the character `typed` the field holds `expected(value,
// typed)` (none: the pasted text, then `typed`, then `value`); with
// `copies` the clipboard then holds the selected first three characters.
struct FieldKey {
    const char* name;
    int code;
    int modifiers;
    std::function<void(wxTextEntry& field, const wxString& value)> prepare;
    std::function<wxString(const wxString& value, const wxString& typed)> expected;
    bool copies = false;
};

// A field of a dialog and the text it takes: digits for Go to line.
struct FieldPlace {
    wxString name;
    wxTextEntry* field;
    wxWindow* window;
    wxString value;
    wxString typed;
    wxString pasted;
};

// Keys typed where the focus is.  In every field of the Search and Replace
// dialog (each of its pages), of Go to line and of a settings dialog, each
// key edits the field as the toolkit's own field does, and never the file
// behind it: the editor keeps its text, selection and undo, and the
// modified file is not saved.  In the main window the menus' keys run with
// the configuration choice or a floating pane focused, but Cut, Paste and
// Delete leave the editor alone there; chosen from the menu, Cut is the
// editor's.
TEST_F(KeysTest, KeysTypedInADialogOrAControlActThereAndNeverOnTheFileBehind)
{
    if (!openWindowOnOwnDisplay())
        return;
    const auto select = [](long from, long to) {
        return [from, to](wxTextEntry& field, const wxString&) { field.SetSelection(from, to); };
    };
    const auto caretAtStart = [](wxTextEntry& field, const wxString&) { field.SetInsertionPoint(0); };
    const FieldKey keys[] = {
        {"Delete", WXK_DELETE, wxMOD_NONE, caretAtStart,
         [](const wxString& value, const wxString& typed) { return typed + value.Mid(1); }},
        {"Ctrl+V", 'V', wxMOD_CONTROL, caretAtStart, {}},
        {"Ctrl+X", 'X', wxMOD_CONTROL, select(0, 3),
         [](const wxString& value, const wxString& typed) { return typed + value.Mid(3); }, true},
        {"Ctrl+C", 'C', wxMOD_CONTROL, select(0, 3),
         [](const wxString& value, const wxString& typed) { return typed + value.Mid(3); }, true},
        {"Ctrl+A", 'A', wxMOD_CONTROL, caretAtStart, [](const wxString&, const wxString& typed) { return typed; }},
        {"Ctrl+Z", 'Z', wxMOD_CONTROL, caretAtStart,
         [](const wxString& value, const wxString& typed) { return typed + value; }},
        {"Ctrl+S", 'S', wxMOD_CONTROL, caretAtStart,
         [](const wxString& value, const wxString& typed) { return typed + value; }},
        {"Shift+Ctrl+F", 'F', wxMOD_CONTROL | wxMOD_SHIFT, caretAtStart,
         [](const wxString& value, const wxString& typed) { return typed + value; }},
    };
    wxUIActionSimulator simulator;
    // The editor's state that a key reaching it would change: an unsaved
    // change to undo, a selection to cut, replace or select beyond.
    const auto prepareEditor = [&] {
        m_edit->SetText(kBase);
        m_edit->EmptyUndoBuffer();
        m_edit->SetSavePoint();
        m_edit->InsertText(0, "x");
        m_edit->SetSelection(1, 6);
    };
    const auto checkEditor = [&](const wxString& where) {
        EXPECT_EQ(m_edit->GetText().utf8_string(), ("x" + kBase).utf8_string()) << where;
        EXPECT_EQ(m_edit->GetSelectionStart(), 1) << where;
        EXPECT_EQ(m_edit->GetSelectionEnd(), 6) << where;
        EXPECT_TRUE(m_edit->CanUndo()) << where;
        EXPECT_EQ(contents(m_source), kBase.utf8_string()) << where;
    };
    const auto checkField = [&](FieldPlace& place) {
        for (const FieldKey& key : keys) {
            SCOPED_TRACE(wxString(key.name + wxString(" in ") + place.name).utf8_string());
            qztest::SetClipboardText(place.pasted);
            place.field->ChangeValue(place.value);
            key.prepare(*place.field, place.value);
            qztest::Flush();
            simulator.Char(key.code, key.modifiers);
            simulator.Char(place.typed[0].GetValue());
            const wxString expected = key.expected ? key.expected(place.value, place.typed)
                                                   : place.pasted + place.typed + place.value;
            EXPECT_TRUE(qztest::RunUntil([&] { return place.field->GetValue().Contains(place.typed); }));
            qztest::Flush();
            EXPECT_EQ(place.field->GetValue().utf8_string(), expected.utf8_string());
            if (key.copies) {
                EXPECT_EQ(qztest::ClipboardText().utf8_string(), place.value.Left(3).utf8_string());
            }
            checkEditor(place.name);
        }
        EXPECT_EQ(wxWindow::FindFocus(), place.window) << place.name;
    };

    // Search and Replace, modeless: each page's fields.
    prepareEditor();
    const int commands[] = {IdFind, IdReplace, IdFindInFiles, IdReplaceInFiles};
    for (size_t page = 0; page < 4; ++page) {
        m_edit->SetFocus();
        command(m_frame, commands[page]);
        EditSearchRepNotebook* book = m_frame->m_editorNotebook->GetSearchNotebook();
        ASSERT_NE(book, nullptr);
        auto* dialog = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(book));
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(qztest::RunUntil([&] { return dialog->IsShownOnScreen() && dialog->IsActive(); }));
        for (int id : {int(ID_SEARCH_FIND_TEXT), int(ID_SEARCH_REPLACE_TEXT)}) {
            wxWindow* window = book->FindOnPage(page, id);
            if (window == nullptr)
                continue;
            FieldPlace place{book->GetPageText(page) + (id == ID_SEARCH_FIND_TEXT ? " find field" : " replace field"),
                             dynamic_cast<wxTextEntry*>(window), window, "needle", "q", "pasted "};
            ASSERT_NE(place.field, nullptr);
            window->SetFocus();
            ASSERT_TRUE(qztest::RunUntil([&] { return wxWindow::FindFocus() == window; }));
            checkField(place);
        }
        dialog->Hide();
        qztest::Flush();
    }

    // Modal: Go to line (digits only) and the Miscellaneous settings.
    const auto inModal = [&](const wxString& title, const char* field, const wxString& value, const wxString& typed,
                             const wxString& pasted, int commandId) {
        SCOPED_TRACE(title.utf8_string());
        bool ran = false;
        qztest::ExpectDialogShown(title, [&](wxDialog& dialog) {
            ran = true;
            wxWindow* window = dialog.FindWindow(field);
            ASSERT_NE(window, nullptr);
            FieldPlace place{title, dynamic_cast<wxTextEntry*>(window), window, value, typed, pasted};
            ASSERT_NE(place.field, nullptr);
            ASSERT_TRUE(qztest::RunUntil([&] { return dialog.IsActive(); }));
            window->SetFocus();
            ASSERT_TRUE(qztest::RunUntil([&] { return wxWindow::FindFocus() == window; }));
            checkField(place);
        });
        m_frame->Raise();
        ASSERT_TRUE(qztest::RunUntil([&] { return m_frame->IsActive(); }));
        command(m_frame, commandId);
        EXPECT_TRUE(ran);
        qztest::ExpectScriptUsed();
    };
    prepareEditor();
    inModal("Go to line", "text", "123456", "7", "42", IdGoToLine);
    prepareEditor();
    inModal("Miscellaneous settings", "LatexGeometry", "needle", "q", "pasted ", IdOptionsMiscellaneous);
    checkEditor("after the dialogs");

    // The configuration choice of the tool bar: Save file's key saves, the
    // keys that change text change nothing.
    wxWindow* choice = m_frame->FindWindow(IdConfigurationChoice);
    ASSERT_NE(choice, nullptr);
    prepareEditor();
    m_frame->Raise();
    ASSERT_TRUE(qztest::RunUntil([&] { return m_frame->IsActive(); }));
    choice->SetFocus();
    ASSERT_TRUE(qztest::RunUntil([&] { return wxWindow::FindFocus() == choice; }));
    qztest::SetClipboardText("pasted ");
    for (const KeyPress& press : {KeyPress{'X', wxMOD_CONTROL, "Ctrl+X"}, KeyPress{'V', wxMOD_CONTROL, "Ctrl+V"},
                                  KeyPress{WXK_DELETE, wxMOD_NONE, "Delete"}}) {
        SCOPED_TRACE(press.name.utf8_string());
        simulator.Char(press.code, press.modifiers);
        waitForKeysBefore(simulator);
        checkEditor("the configuration choice");
        EXPECT_EQ(wxWindow::FindFocus(), choice);
    }
    waitEnabled(IdSaveFile);
    simulator.Char('S', wxMOD_CONTROL);
    EXPECT_TRUE(qztest::RunUntil([&] { return contents(m_source) == ("x" + kBase).utf8_string(); }));
    // Chosen from the menu, Cut is the editor's only while the editor has
    // the keyboard: the choice takes no Cut.
    command(m_frame, IdCut);
    EXPECT_EQ(m_edit->GetText().utf8_string(), ("x" + kBase).utf8_string());
    m_edit->SetFocus();
    ASSERT_TRUE(qztest::RunUntil([&] { return wxWindow::FindFocus() == m_edit; }));
    command(m_frame, IdCut);
    EXPECT_EQ(m_edit->GetText().utf8_string(), ("x" + kBase.Mid(5)).utf8_string());

    // The Results window floating in a window of its own is still the main
    // window's: its menu keys run there, and Delete leaves the editor alone.
    wxAuiPaneInfo& results = m_frame->m_auiManager.GetPane("p_results");
    results.Float();
    m_frame->m_auiManager.Update();
    wxTopLevelWindow* floating = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(m_frame->m_results));
    ASSERT_NE(floating, m_frame);
    ASSERT_NE(floating, nullptr);
    prepareEditor();
    floating->Raise();
    ASSERT_TRUE(qztest::RunUntil([&] { return floating->IsActive(); }));
    m_frame->m_results->SetFocus();
    ASSERT_TRUE(qztest::RunUntil([&] { return wxWindow::FindFocus() == m_frame->m_results; }));
    simulator.Char(WXK_DELETE);
    waitForKeysBefore(simulator);
    EXPECT_EQ(m_edit->GetText().utf8_string(), ("x" + kBase).utf8_string());
    EXPECT_EQ(m_edit->GetSelectionStart(), 1);
    EXPECT_EQ(m_edit->GetSelectionEnd(), 6);
    m_edit->InsertText(0, "y");
    waitEnabled(IdSaveFile);
    simulator.Char('S', wxMOD_CONTROL);
    EXPECT_TRUE(qztest::RunUntil([&] { return contents(m_source) == ("yx" + kBase).utf8_string(); }));
}

// Every letter with Ctrl, Ctrl+Alt, Ctrl+Shift and all three, but for the
// menus' accelerators, the editor's own search keys and the input method's
// key, types nothing: neither the letter's control character nor the Tab
// and line ends that Ctrl+I, Ctrl+J and Ctrl+M stand for.
TEST_F(KeysTest, ControlLetterCombinationsTypeNothingIntoTheEditor)
{
    if (!openWindowOnOwnDisplay())
        return;
    // Ctrl+Shift+U starts the input method's entry of a character by its
    // code, with or without Alt.
    std::set<std::pair<int, int>> taken = {{'D', wxMOD_CONTROL},
                                           {'F', wxMOD_CONTROL | wxMOD_ALT},
                                           {'U', wxMOD_CONTROL | wxMOD_SHIFT},
                                           {'U', wxMOD_CONTROL | wxMOD_ALT | wxMOD_SHIFT}};
    wxMenuBar* bar = m_frame->GetMenuBar();
    for (std::size_t m = 0; m < bar->GetMenuCount(); ++m)
        for (wxMenuItem* item : bar->GetMenu(m)->GetMenuItems())
            if (const std::unique_ptr<wxAcceleratorEntry> accelerator(item->GetAccel()); accelerator != nullptr)
                taken.insert({accelerator->GetKeyCode(), accelerator->GetFlags()});
    wxUIActionSimulator simulator;
    int sent = 0;
    for (int modifiers : {int(wxMOD_CONTROL), wxMOD_CONTROL | wxMOD_ALT, wxMOD_CONTROL | wxMOD_SHIFT,
                          wxMOD_CONTROL | wxMOD_ALT | wxMOD_SHIFT}) {
        for (int letter = 'A'; letter <= 'Z'; ++letter) {
            if (taken.count({letter, modifiers}) != 0)
                continue;
            const wxString name = wxAcceleratorEntry(modifiers, letter).ToString();
            SCOPED_TRACE(name.utf8_string());
            simulator.Char(letter, modifiers);
            // The keys come in order: once a plain key's character is
            // there, the editor has had the combination before it.
            simulator.Char('q');
            ASSERT_TRUE(qztest::RunUntil([&] { return m_edit->GetText().Contains("q"); }))
                << "focus on " << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetClassInfo()->GetClassName() : L"nothing");
            EXPECT_EQ(controlCharacters(m_edit->GetText()), "");
            EXPECT_EQ(m_edit->GetText(), "q" + kBase);
            EXPECT_TRUE(qztest::SeenDialogs().empty());
            m_edit->SetText(kBase);
            m_edit->GotoPos(0);
            ++sent;
        }
    }
    EXPECT_GT(sent, 80);
}

// The keys that edit text still do with the control-character filter in
// place: Backspace takes the character before the caret, Return puts in a
// line end, Tab a tab or the blanks it stands for.
TEST_F(KeysTest, BackspaceReturnAndTabStillEdit)
{
    if (!openWindowOnOwnDisplay())
        return;
    wxUIActionSimulator simulator;
    m_edit->GotoPos(2);
    simulator.Char(WXK_BACK);
    simulator.Char(WXK_RETURN);
    simulator.Char(WXK_TAB);
    simulator.Char('q');
    ASSERT_TRUE(qztest::RunUntil([&] { return m_edit->GetText().Contains("q"); }));
    const wxString text = m_edit->GetText();
    EXPECT_TRUE(text.StartsWith("a\n")) << text;
    EXPECT_TRUE(text.EndsWith("qpha\nbeta\n")) << text;
    const wxString indent = text.Mid(2, text.length() - 2 - wxString("qpha\nbeta\n").length());
    EXPECT_FALSE(indent.empty());
    EXPECT_EQ(indent.find_first_not_of(" \t"), wxString::npos) << indent;
}

// The keys of the main block that type characters, by their X key codes
// (the evdev codes every layout Debian ships maps): the row of digits, the
// three rows of letters with their punctuation, the key left of "1" and
// the extra key beside the left Shift.
std::vector<unsigned> typingKeys()
{
    std::vector<unsigned> keys;
    for (unsigned code = 10; code <= 21; ++code)
        keys.push_back(code);
    for (unsigned code = 24; code <= 35; ++code)
        keys.push_back(code);
    for (unsigned code = 38; code <= 61; ++code)
        if (code != 50)  // the left Shift
            keys.push_back(code);
    keys.push_back(94);
    return keys;
}

// A key value that stands for a character: not a dead key, modifier,
// function key or an empty level.
bool typesACharacter(unsigned long keysym)
{
    return keysym != 0 && (keysym < 0xfd00 || keysym >= 0x1000000);
}

std::vector<wxString> linesOf(const wxString& text)
{
    std::vector<wxString> lines;
    wxString line;
    for (wxUniChar c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// On every layout Debian users type with AltGr, the editor holds exactly
// what the toolkit's own text view types for each key of the main block
// with AltGr and with Shift and AltGr (a character, not a command or a
// control character); Ctrl+Alt+S is still Save file as, and Ctrl with the
// layout's own "+" key (where it has one without AltGr) is Larger font.
TEST_F(KeysTest, AltGrTypesWhatTheToolkitsTextViewTypesOnEveryLayout)
{
    if (!openWindowToChangeLayouts())
        return;
    // The toolkit's text view in a window of its own on the same display.
    auto* reference = new wxFrame(nullptr, wxID_ANY, "reference", wxPoint(0, 0), wxSize(400, 300));
    auto* view = new wxTextCtrl(reference, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
    reference->Show();
    const char* const layouts[] = {"us intl", "us altgr-intl", "gb extd", "de", "fr", "pl", "se", "no", "dk",
                                   "fi",      "ch",            "es",      "it", "pt", "tr", "is"};
    const wxString savedAs = m_root + "/saved-as.qz";
    wxUIActionSimulator simulator;
    for (const char* layout : layouts) {
        SCOPED_TRACE(layout);
        ASSERT_EQ(std::system((std::string("setxkbmap ") + layout).c_str()), 0);
        XKeyboard keyboard;
        ASSERT_TRUE(keyboard.ok());
        struct Press {
            unsigned code;
            bool shift;
        };
        std::vector<Press> presses;
        for (unsigned code : typingKeys())
            for (bool shift : {false, true})
                if (typesACharacter(keyboard.keysymAt(code, shift ? 3 : 2)))
                    presses.push_back({code, shift});
        ASSERT_GT(presses.size(), 10u);
        // Each press on a line of its own, in the text view and then in the
        // editor; once the last line end is there, every key before it has
        // been handled.
        const auto type = [&](wxWindow& window, wxTopLevelWindow& top, const std::function<wxString()>& text) {
            top.Raise();
            EXPECT_TRUE(qztest::RunUntil([&] { return top.IsActive(); }));
            window.SetFocus();
            EXPECT_TRUE(qztest::RunUntil([&] { return wxWindow::FindFocus() == &window; }));
            for (const Press& press : presses) {
                EXPECT_TRUE(keyboard.pressWithAltGr(press.code, press.shift));
                EXPECT_TRUE(keyboard.press(0xff0d));  // Return
            }
            EXPECT_TRUE(qztest::RunUntil([&] { return linesOf(text()).size() >= presses.size(); },
                                         std::chrono::seconds(20)));
            qztest::Flush();
            return linesOf(text());
        };
        view->Clear();
        m_edit->ClearAll();
        const std::vector<wxString> expected = type(*view, *reference, [&] { return view->GetValue(); });
        const std::vector<wxString> typed = type(*m_edit, *m_frame, [&] { return m_edit->GetText(); });
        ASSERT_EQ(expected.size(), presses.size()) << view->GetValue().utf8_string();
        ASSERT_EQ(typed.size(), presses.size()) << m_edit->GetText().utf8_string();
        for (size_t i = 0; i < presses.size(); ++i)
            EXPECT_EQ(typed[i].utf8_string(), expected[i].utf8_string())
                << (presses[i].shift ? "Shift+AltGr" : "AltGr") << " with key " << presses[i].code;
        EXPECT_TRUE(qztest::SeenDialogs().empty());
        EXPECT_EQ(controlCharacters(m_edit->GetText()), "");

        // The menus' Ctrl+Alt and Ctrl keys, on layouts where AltGr makes
        // a character with the key of "S" (US international), where "+" is
        // a key of its own (German), and with letters elsewhere (French).
        const std::string name = layout;
        if (name != "us intl" && name != "de" && name != "fr")
            continue;
        m_edit->SetText(kBase);
        m_edit->SetFocus();
        qztest::Flush();
        wxRemoveFile(savedAs);
        answerChooser({savedAs});
        simulator.Char('S', wxMOD_CONTROL | wxMOD_ALT);
        EXPECT_TRUE(qztest::RunUntil([&] { return wxFileExists(savedAs); }));
        qztest::ExpectScriptUsed();
        const unsigned plus = [&] {
            for (unsigned code : typingKeys())
                for (int level : {0, 1})
                    if (keyboard.keysymAt(code, level) == '+')
                        return level + 1u;
            return 0u;
        }();
        if (plus != 0) {
            const int zoom = m_edit->GetZoom();
            simulator.Char('+', wxMOD_CONTROL | (plus == 2 ? wxMOD_SHIFT : 0));
            EXPECT_TRUE(qztest::RunUntil([&] { return m_edit->GetZoom() == zoom + 1; }));
        }
    }
}

// ---- Find again and keys right after a change ---------------------------------

// F3 repeats the last search: each press shows the next hit, the dialog
// left as it is (hidden here) and the keyboard where it was, in the editor
// or in the Search and Replace dialog; what the user types next goes there.
// Ctrl+S right after a change, before the window has enabled Save file for
// it, saves the editor's text.
TEST_F(KeysTest, FindAgainStepsThroughHitsAndLeavesTheKeyboardInTheEditor)
{
    if (!openWindowOnOwnDisplay())
        return;
    const wxString text = "line one\nline three\nline two\nline three\nline three\nline four\n";
    m_edit->SetText(text);
    m_edit->EmptyUndoBuffer();
    m_edit->SetSavePoint();
    m_edit->GotoPos(0);
    qztest::Flush();
    wxUIActionSimulator simulator;
    EditorNotebook* notebook = m_frame->m_editorNotebook;
    // The search, as a user makes it: Ctrl+F, the text, Return (the first
    // hit, the keyboard still in the dialog), Escape.
    simulator.Char('F', wxMOD_CONTROL);
    ASSERT_TRUE(qztest::RunUntil([&] { return searchPageShown(0); }));
    auto* dialog = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(notebook->GetSearchNotebook()));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(qztest::RunUntil([&] { return dialog->IsActive(); }));
    simulator.Text("three");
    simulator.Char(WXK_RETURN);
    ASSERT_TRUE(qztest::RunUntil([&] { return m_edit->GetSelectedText() == "three"; }));
    EXPECT_EQ(m_edit->GetCurrentLine(), 1);
    simulator.Char(WXK_ESCAPE);
    ASSERT_TRUE(qztest::RunUntil([&] { return !dialog->IsShown() && m_frame->IsActive(); }));

    // Where each F3 leaves the caret, with the keyboard in the editor or in
    // the dialog's find field.
    struct Step {
        const char* name;
        bool inDialog;
        bool fromMenu;
        int line;  // of the hit shown
    };
    const Step steps[] = {
        {"F3 from the editor, the dialog hidden", false, false, 1},
        {"Find/Replace again from the menu", false, true, 3},
        {"F3 in the dialog", true, false, 4},
    };
    m_edit->GotoPos(0);
    m_edit->SetFocus();
    wxWindow* field = notebook->GetSearchNotebook()->FindOnPage(0, ID_SEARCH_FIND_TEXT);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.inDialog) {
            dialog->Show();
            dialog->Raise();
            ASSERT_TRUE(qztest::RunUntil([&] { return dialog->IsActive() && wxWindow::FindFocus() == field; }));
        }
        if (step.fromMenu)
            command(m_frame, IdFindAgain);
        else
            simulator.Char(WXK_F3);
        ASSERT_TRUE(qztest::RunUntil([&] { return m_edit->GetCurrentLine() == step.line; }))
            << "on line " << m_edit->GetCurrentLine();
        EXPECT_EQ(m_edit->GetSelectedText(), "three");
        qztest::Flush();
        EXPECT_EQ(dialog->IsShown(), step.inDialog);
        EXPECT_EQ(wxWindow::FindFocus(), step.inDialog ? field : static_cast<wxWindow*>(m_edit));
        EXPECT_EQ(dialog->IsActive(), step.inDialog);
    }
    // Back in the editor, the next key types into the file, over the hit.
    simulator.Char(WXK_ESCAPE);
    ASSERT_TRUE(qztest::RunUntil([&] { return !dialog->IsShown() && m_frame->IsActive(); }));
    ASSERT_TRUE(qztest::RunUntil([&] { return wxWindow::FindFocus() == m_edit; }));
    simulator.Char('q');
    ASSERT_TRUE(qztest::RunUntil([&] { return m_edit->GetText().Contains("q"); }));
    EXPECT_EQ(m_edit->GetLine(4), "line q\n");
    EXPECT_EQ(m_edit->GetText().Freq('q'), 1);
    EXPECT_EQ(notebook->GetSearchNotebook()->GetFindText(), "three");
    EXPECT_TRUE(qztest::SeenDialogs().empty());

    // After a find next through the open files (the keyboard stays in the
    // dialog), F3 from the editor goes on with that walk.
    m_edit->GotoPos(0);
    command(m_frame, IdFindInFiles);
    ASSERT_TRUE(qztest::RunUntil([&] { return searchPageShown(2) && dialog->IsActive(); }));
    EditSearchRepNotebook* book = notebook->GetSearchNotebook();
    ASSERT_EQ(book->GetSearchDomain(), 0);
    book->SetFindText("three");
    wxCommandEvent next(wxEVT_BUTTON, ID_SEARCH_FIND_NEXT_IN_FILES);
    book->FindOnPage(2, ID_SEARCH_FIND_NEXT_IN_FILES)->ProcessWindowEvent(next);
    ASSERT_TRUE(qztest::RunUntil([&] { return m_edit->GetCurrentLine() == 1; }));
    simulator.Char(WXK_ESCAPE);
    ASSERT_TRUE(qztest::RunUntil([&] { return !dialog->IsShown() && m_frame->IsActive(); }));
    m_edit->SetFocus();
    simulator.Char(WXK_F3);
    EXPECT_TRUE(qztest::RunUntil([&] { return m_edit->GetCurrentLine() == 3; })) << m_edit->GetCurrentLine();
    EXPECT_TRUE(qztest::RunUntil([&] { return m_frame->IsActive() && wxWindow::FindFocus() == m_edit; }));

    // Save file's key before the window has enabled the command for the
    // change (it does so on a queued request, which a busy toolkit handles
    // only after the key).
    ASSERT_TRUE(m_frame->GetMenuBar()->IsEnabled(IdSaveFile) || qztest::RunUntil([&] {
        return m_frame->GetMenuBar()->IsEnabled(IdSaveFile);
    }));
    m_frame->EnableCommand(IdSaveFile, false);
    simulator.Char('S', wxMOD_CONTROL);
    EXPECT_TRUE(qztest::RunUntil([&] { return contents(m_source) == m_edit->GetText().utf8_string(); }));
    EXPECT_FALSE(m_edit->IsModified());
}

// F3 with the Search and Replace dialog open, closed or never opened, then
// the dialog activated by a click on its frame (the window manager's title
// bar), by a click in its find field or by Alt+Tab, or nothing, then a word
// typed: the word lands where the keyboard is, in the dialog's find field or
// over the hit in the editor, and nowhere else.  F3 repeats a search made
// before without showing or activating the dialog; before any search it
// opens the dialog with the keyboard in its find field.
TEST_F(KeysTest, FindAgainThenTheDialogActivatedTypesWhereTheKeyboardIs)
{
    if (!openWindowOnOwnDisplay())
        return;
    const wxString text = "line one\nline three\nline two\nline three\n";
    EditorNotebook* notebook = m_frame->m_editorNotebook;
    wxUIActionSimulator simulator;
    // Open: left with the keyboard in its find field, or on its tabs.
    enum class Dialog { Open, OpenOnItsTabs, Closed, NeverOpened };
    enum class Then { FrameClick, FieldClick, AltTab, Nothing };
    struct Case {
        Dialog dialog;
        Then then;
        bool inField;  // the word lands in the find field, else in the editor
    };
    const Case cases[] = {
        {Dialog::Open, Then::FrameClick, true},         {Dialog::Open, Then::FieldClick, true},
        {Dialog::Open, Then::AltTab, true},             {Dialog::Open, Then::Nothing, false},
        {Dialog::OpenOnItsTabs, Then::FrameClick, true}, {Dialog::OpenOnItsTabs, Then::AltTab, true},
        {Dialog::Closed, Then::AltTab, false},          {Dialog::Closed, Then::Nothing, false},
        {Dialog::NeverOpened, Then::FrameClick, true},  {Dialog::NeverOpened, Then::FieldClick, true},
        {Dialog::NeverOpened, Then::AltTab, false},     {Dialog::NeverOpened, Then::Nothing, true},
    };
    const char* const dialogNames[] = {"open", "open on its tabs", "closed", "never opened"};
    const char* const thenNames[] = {"a click on its frame", "a click in its find field", "Alt+Tab",
                                     "nothing"};
    const auto searchDialog = [&]() -> wxTopLevelWindow* {
        EditSearchRepNotebook* book = notebook->GetSearchNotebook();
        return book != nullptr ? dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(book)) : nullptr;
    };
    const auto findField = [&]() -> wxComboBox* {
        EditSearchRepNotebook* book = notebook->GetSearchNotebook();
        return book != nullptr ? dynamic_cast<wxComboBox*>(book->FindOnPage(0, ID_SEARCH_FIND_TEXT)) : nullptr;
    };
    const auto click = [&](const wxPoint& where) {
        simulator.MouseMove(where);
        simulator.MouseClick();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wxString::Format("F3 with the dialog %s, then %s", dialogNames[int(c.dialog)],
                                      thenNames[int(c.then)])
                         .utf8_string());
        reset(Focus::Editor);
        if (HasFatalFailure())
            return;
        m_edit->SetText(text);
        m_edit->EmptyUndoBuffer();
        m_edit->SetSavePoint();
        // The search made before: "three" found from the dialog, which is
        // then left open behind the main window or closed.
        if (c.dialog == Dialog::NeverOpened) {
            if (notebook->m_searchDialog != nullptr)
                notebook->m_searchDialog->Destroy();
            notebook->m_searchDialog = nullptr;
            notebook->m_lastSearchCommand = -1;
            qztest::Flush();
        } else {
            m_edit->GotoPos(0);
            command(m_frame, IdFind);
            ASSERT_TRUE(qztest::RunUntil([&] { return searchDialog() != nullptr && searchDialog()->IsActive(); }));
            findField()->SetValue("three");
            simulator.Char(WXK_RETURN);
            ASSERT_TRUE(qztest::RunUntil([&] { return m_edit->GetSelectedText() == "three"; }));
            if (c.dialog == Dialog::Closed)
                searchDialog()->Hide();
            if (c.dialog == Dialog::OpenOnItsTabs) {
                EditSearchRepNotebook* book = notebook->GetSearchNotebook();
                book->SetFocus();
                ASSERT_TRUE(qztest::RunUntil([&] { return wxWindow::FindFocus() == book; }));
            }
            m_frame->Raise();
            ASSERT_TRUE(qztest::RunUntil([&] { return m_frame->IsActive(); }));
            m_edit->SetFocus();
            ASSERT_TRUE(qztest::RunUntil([&] { return wxWindow::FindFocus() == m_edit; }));
        }
        m_edit->GotoPos(0);
        qztest::Flush();

        simulator.Char(WXK_F3);
        if (c.dialog == Dialog::NeverOpened) {
            ASSERT_TRUE(qztest::RunUntil([&] {
                return searchDialog() != nullptr && searchDialog()->IsActive() && wxWindow::FindFocus() == findField();
            }));
            EXPECT_TRUE(m_edit->GetSelectionEmpty());
        } else {
            ASSERT_TRUE(qztest::RunUntil([&] { return m_edit->GetCurrentLine() == 1; }));
            EXPECT_EQ(m_edit->GetSelectedText(), "three");
            qztest::Flush();
            EXPECT_EQ(searchDialog()->IsShown(), c.dialog != Dialog::Closed);
            EXPECT_FALSE(searchDialog()->IsActive());
            EXPECT_TRUE(m_frame->IsActive());
            EXPECT_EQ(wxWindow::FindFocus(), m_edit);
        }

        wxTopLevelWindow* dialog = searchDialog();
        ASSERT_NE(dialog, nullptr);
        switch (c.then) {
        case Then::FrameClick: {
            // The title bar: between the frame's top and the dialog's own
            // area, away from the buttons at its ends.
            const wxRect frame = dialog->GetScreenRect();
            const wxPoint inside = dialog->ClientToScreen(wxPoint(0, 0));
            ASSERT_GT(inside.y - frame.y, 4) << "the window manager put no title bar on the dialog";
            click(wxPoint(frame.x + frame.width / 2, (frame.y + inside.y) / 2));
            break;
        }
        case Then::FieldClick: {
            const wxRect field = findField()->GetScreenRect();
            click(wxPoint(field.x + std::min(10, field.width / 4), field.y + field.height / 2));
            break;
        }
        case Then::AltTab:
            simulator.Char(WXK_TAB, wxMOD_ALT);
            break;
        case Then::Nothing:
            break;
        }
        if (c.then != Then::Nothing) {
            wxWindow* expected = c.inField ? static_cast<wxWindow*>(findField()) : static_cast<wxWindow*>(m_edit);
            wxTopLevelWindow* top = c.inField ? dialog : static_cast<wxTopLevelWindow*>(m_frame);
            EXPECT_TRUE(qztest::RunUntil([&] { return top->IsActive() && wxWindow::FindFocus() == expected; }))
                << "the focus is on "
                << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetClassInfo()->GetClassName() : L"nothing");
        }
        qztest::Flush();

        const wxString fieldBefore = findField()->GetValue();
        long from = 0, to = 0;
        m_edit->GetSelection(&from, &to);
        const wxString word = "kiwi";
        simulator.Text(word.c_str());
        EXPECT_TRUE(qztest::RunUntil(
            [&] { return findField()->GetValue().Contains(word) || m_edit->GetText().Contains(word); }))
            << "the word went nowhere";
        qztest::Flush();
        if (c.inField) {
            EXPECT_TRUE(findField()->GetValue().Contains(word)) << findField()->GetValue();
            EXPECT_EQ(m_edit->GetText(), text);
            EXPECT_FALSE(m_edit->IsModified());
        } else {
            EXPECT_EQ(findField()->GetValue(), fieldBefore);
            EXPECT_EQ(m_edit->GetText(), text.Left(from) + word + text.Mid(to));
        }
        EXPECT_EQ(contents(m_source), kBase.utf8_string());
        EXPECT_TRUE(qztest::SeenDialogs().empty());
        dialog->Hide();
    }
}

// Ctrl+F (or another page's key), a text typed over the one the dialog
// offers, F3 in the dialog: the text typed is searched, before any search
// and after one of another text, and the keyboard stays in the field.
TEST_F(KeysTest, FindAgainInTheDialogSearchesTheTextTyped)
{
    if (!openWindowOnOwnDisplay())
        return;
    const wxString text = "class alpha\nbeta gamma\nclass gamma\n";
    EditorNotebook* notebook = m_frame->m_editorNotebook;
    wxUIActionSimulator simulator;
    struct Page {
        const char* name;
        int letter;
        int modifiers;
        size_t page;
    };
    const Page pages[] = {
        {"Ctrl+F", 'F', wxMOD_CONTROL, 0},
        {"Ctrl+H", 'H', wxMOD_CONTROL, 1},
        {"Shift+Ctrl+F", 'F', wxMOD_CONTROL | wxMOD_SHIFT, 2},
        {"Shift+Ctrl+H", 'H', wxMOD_CONTROL | wxMOD_SHIFT, 3},
    };
    for (bool searchedBefore : {false, true}) {
        for (const Page& page : pages) {
            SCOPED_TRACE(wxString(page.name + wxString(searchedBefore ? " after a search" : " before any search"))
                             .utf8_string());
            reset(Focus::Editor);
            if (HasFatalFailure())
                return;
            m_edit->SetText(text);
            m_edit->SetSavePoint();
            if (!searchedBefore) {
                if (notebook->m_searchDialog != nullptr)
                    notebook->m_searchDialog->Destroy();
                notebook->m_searchDialog = nullptr;
                notebook->m_lastSearchCommand = -1;
                qztest::Flush();
            } else {
                // "alpha" found before, from the Find page.
                EditSearchRepNotebook* book = notebook->EnsureSearchDialog();
                book->SetSelection(0);
                book->SetFindText("alpha");
                wxCommandEvent find(wxEVT_BUTTON, ID_SEARCH_FIND_NEXT);
                notebook->OnSearchDialogButton(find);
                ASSERT_EQ(m_edit->GetSelectedText(), "alpha");
                m_edit->SetFocus();
            }
            // The caret on "class": the dialog offers it.
            m_edit->GotoPos(0);
            qztest::Flush();
            simulator.Char(page.letter, page.modifiers);
            ASSERT_TRUE(qztest::RunUntil([&] { return searchPageShown(int(page.page)); }));
            EditSearchRepNotebook* book = notebook->GetSearchNotebook();
            auto* field = dynamic_cast<wxComboBox*>(book->FindOnPage(page.page, ID_SEARCH_FIND_TEXT));
            ASSERT_NE(field, nullptr);
            ASSERT_TRUE(qztest::RunUntil([&] {
                return static_cast<wxTopLevelWindow*>(wxGetTopLevelParent(book))->IsActive() && wxWindow::FindFocus() == field;
            }));
            EXPECT_EQ(field->GetValue(), "class");
            field->SelectAll();
            simulator.Text("gamma");
            ASSERT_TRUE(qztest::RunUntil([&] { return field->GetValue() == "gamma"; })) << field->GetValue();
            simulator.Char(WXK_F3);
            ASSERT_TRUE(qztest::RunUntil([&] { return m_edit->GetSelectedText() == "gamma"; }))
                << m_edit->GetSelectedText();
            EXPECT_EQ(m_edit->GetCurrentLine(), 1);
            qztest::Flush();
            EXPECT_EQ(field->GetValue(), "gamma");
            EXPECT_EQ(book->GetFindText(), "gamma");
            EXPECT_EQ(wxWindow::FindFocus(), field);
            EXPECT_EQ(m_edit->GetText(), text);
            EXPECT_TRUE(qztest::SeenDialogs().empty());
            wxGetTopLevelParent(book)->Hide();
        }
    }
}

// With a second layout group locked (Russian or Greek beside US), the menus'
// keys are the keys of the first group, as the toolkit's accelerators are:
// Ctrl with the key of "A" selects all, of "Y" redoes, of "Z" undoes and of
// "S" saves, while the key alone types the group's letter; with the Results
// window or the tree focused they act there as with the first group.
TEST_F(KeysTest, MenuKeysMatchTheirKeyInANonLatinLayoutGroup)
{
    if (!openWindowToChangeLayouts())
        return;
    struct Group {
        const char* layouts;
        const char* letterOfW;  // the second group's letter on the key of "w"
    };
    const Group groups[] = {{"us,ru", "\xd1\x86"}, {"us,gr", "\xcf\x82"}};
    wxUIActionSimulator simulator;
    for (const Group& group : groups) {
        SCOPED_TRACE(group.layouts);
        ASSERT_EQ(std::system((std::string("setxkbmap -layout ") + group.layouts).c_str()), 0);
        XKeyboard keyboard;
        ASSERT_TRUE(keyboard.ok());
        ASSERT_TRUE(keyboard.lockGroup(1));
        reset(Focus::Editor);
        if (HasFatalFailure())
            return;
        // The group is the second one: the key of "w" types its letter.
        simulator.Char('w');
        ASSERT_TRUE(qztest::RunUntil([&] { return m_edit->GetText() != kBase; }));
        const wxString typed = m_edit->GetText().Left(m_edit->GetText().length() - kBase.length());
        EXPECT_EQ(typed.utf8_string(), group.letterOfW);
        // The letter typed is undone, redone, all selected, saved.
        struct KeyCase {
            const char* name;
            int letter;
            std::function<bool()> done;
        };
        const KeyCase cases[] = {
            {"Ctrl+Z", 'Z', [&] { return m_edit->GetText() == kBase; }},
            {"Ctrl+Y", 'Y', [&] { return m_edit->GetText() == typed + kBase; }},
            {"Ctrl+A", 'A',
             [&] { return m_edit->GetSelectionStart() == 0 && m_edit->GetSelectionEnd() == m_edit->GetLength(); }},
            {"Ctrl+S", 'S', [&] { return contents(m_source) == (typed + kBase).utf8_string(); }},
        };
        for (const KeyCase& key : cases) {
            SCOPED_TRACE(key.name);
            simulator.Char(key.letter, wxMOD_CONTROL);
            EXPECT_TRUE(qztest::RunUntil(key.done, std::chrono::seconds(5)));
        }
        // Elsewhere in the window too: the Results window takes Select all
        // and Copy; with the tree focused, Find still opens its dialog and
        // Select all leaves the editor alone.
        const auto focusOn = [&](wxWindow* window) {
            window->SetFocus();
            EXPECT_TRUE(qztest::RunUntil([&] { return wxWindow::FindFocus() == window; }));
        };
        m_edit->GotoPos(0);
        qztest::SetClipboardText("old");
        focusOn(m_frame->m_results);
        simulator.Char('A', wxMOD_CONTROL);
        EXPECT_TRUE(qztest::RunUntil([&] {
            long from = 0, to = 0;
            m_frame->m_results->GetSelection(&from, &to);
            return from == 0 && to == long(kResults.length());
        }));
        simulator.Char('C', wxMOD_CONTROL);
        EXPECT_TRUE(qztest::RunUntil([&] { return qztest::ClipboardText() == kResults; }));
        focusOn(m_frame->m_filesControl);
        simulator.Char('A', wxMOD_CONTROL);
        simulator.Char('F', wxMOD_CONTROL);
        EXPECT_TRUE(qztest::RunUntil([&] { return searchPageShown(0); }));
        EXPECT_TRUE(m_edit->GetSelectionEmpty());
        EXPECT_EQ(controlCharacters(m_edit->GetText()), "");
        EXPECT_TRUE(qztest::SeenDialogs().empty());
        ASSERT_TRUE(keyboard.lockGroup(0));
    }
}

// The commands the main window is given, counted by id and kept from doing
// their work, but for those let through.
class CommandCounter : public InstalledEventFilter {
public:
    explicit CommandCounter(std::set<int> through) : m_through(std::move(through)) {}
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() != wxEVT_MENU)
            return Event_Skip;
        ++m_counts[event.GetId()];
        return m_through.count(event.GetId()) != 0 ? Event_Skip : Event_Processed;
    }
    int Count(int id) const
    {
        const auto found = m_counts.find(id);
        return found != m_counts.end() ? found->second : 0;
    }

private:
    std::set<int> m_through;
    std::map<int, int> m_counts;
};

// With a layout group locked whose shifted letters make punctuation (Arabic
// beside US, where Shift with the key of "f" makes "["; Lao, where it makes
// ","; Arabic as the first group, US the second), Ctrl+Shift+F and every
// other menu key, shifted or not and with its keypad form, give their
// command once, as the toolkit's own accelerators do; so they do in groups
// of other scripts.
TEST_F(KeysTest, MenuKeysActOnceWhereTheGroupsShiftedLettersArePunctuation)
{
    if (!openWindowToChangeLayouts())
        return;
    struct Group {
        const char* layouts;
        unsigned locked;     // the group locked
        const char* shiftF;  // what Shift with the key of "f" types there
    };
    // Beside them, the layouts whose letters the menus' keys were matched on
    // before: Cyrillic, Greek, Hebrew (Shift with a letter makes the Latin
    // capital), Thai and Persian letters.
    const Group groups[] = {
        {"us,ara", 1, "["},        {"us,la", 1, ","},
        {"ara,us", 0, "["},        {"us,ru", 1, "\xd0\x90"},
        {"us,gr", 1, "\xce\xa6"}, {"us,ua", 1, "\xd0\x90"},
        {"us,il", 1, "F"},         {"us,th", 1, "\xe0\xb9\x82"},
        {"us,ir", 1, "\xd8\xa5"},
    };
    wxUIActionSimulator simulator;
    for (const Group& group : groups) {
        SCOPED_TRACE(group.layouts);
        ASSERT_EQ(std::system((std::string("setxkbmap -layout ") + group.layouts).c_str()), 0);
        XKeyboard keyboard;
        ASSERT_TRUE(keyboard.ok());
        ASSERT_TRUE(keyboard.lockGroup(group.locked));
        reset(Focus::Editor);
        if (HasFatalFailure())
            return;
        simulator.Char('F', wxMOD_SHIFT);
        ASSERT_TRUE(qztest::RunUntil([&] { return m_edit->GetText() != kBase; }));
        EXPECT_EQ(m_edit->GetText().Left(m_edit->GetText().length() - kBase.length()).utf8_string(), group.shiftF);
        // Every command with a key enabled (Save file's and Save all's by
        // the change); Toggle bookmark's key, let through, marks that the
        // keys before it have been handled.
        waitEnabled(IdSaveFile);
        CommandCounter counter({IdToggleBookmark});
        int pressed = 0;
        wxMenuBar* bar = m_frame->GetMenuBar();
        for (std::size_t m = 0; m < bar->GetMenuCount(); ++m) {
            for (wxMenuItem* item : bar->GetMenu(m)->GetMenuItems()) {
                const std::unique_ptr<wxAcceleratorEntry> accelerator(item->GetAccel());
                if (accelerator == nullptr)
                    continue;
                for (const KeyPress& press : pressesOf(*accelerator, keyboard)) {
                    SCOPED_TRACE(wxString(press.name + " for " + item->GetItemLabelText()).utf8_string());
                    const int before = counter.Count(item->GetId());
                    const int marks = counter.Count(IdToggleBookmark);
                    simulator.Char(press.code, press.modifiers);
                    simulator.Char(WXK_F2, wxMOD_CONTROL);
                    const int sync = item->GetId() == IdToggleBookmark ? 2 : 1;
                    ASSERT_TRUE(qztest::RunUntil([&] { return counter.Count(IdToggleBookmark) >= marks + sync; }));
                    qztest::Flush();
                    EXPECT_EQ(counter.Count(item->GetId()) - before, item->GetId() == IdToggleBookmark ? 2 : 1);
                    ++pressed;
                }
            }
        }
        EXPECT_GE(pressed, 35);
        EXPECT_EQ(controlCharacters(m_edit->GetText()), "");
        EXPECT_TRUE(qztest::SeenDialogs().empty());
        ASSERT_TRUE(keyboard.lockGroup(0));
    }
}

// ---- Return in the dialogs ----------------------------------------------------

// The buttons pressed in a dialog while it is installed, which it keeps
// from doing their work.
class ButtonPresses : public InstalledEventFilter {
public:
    explicit ButtonPresses(wxWindow& dialog) : m_dialog(dialog) {}
    int FilterEvent(wxEvent& event) override
    {
        auto* button = dynamic_cast<wxAnyButton*>(event.GetEventObject());
        if (event.GetEventType() != wxEVT_BUTTON || button == nullptr || wxGetTopLevelParent(button) != &m_dialog)
            return Event_Skip;
        m_pressed.push_back(button->GetId());
        return Event_Processed;
    }
    std::vector<int> Take() { return std::exchange(m_pressed, {}); }

private:
    wxWindow& m_dialog;
    std::vector<int> m_pressed;
};

wxString nameOf(wxWindow& window)
{
    wxString name = window.GetClassInfo()->GetClassName();
    if (!window.GetLabel().empty())
        name += " \"" + window.GetLabel() + "\"";
    else
        name += " " + window.GetName();
    return name;
}

// The controls under `parent` that take the keyboard, the pages of a book
// each with its own (`page` tells which page shows them).
struct FocusPlace {
    wxWindow* control;
    wxBookCtrlBase* book;
    size_t page;
};
void collectFocusPlaces(wxWindow& parent, wxBookCtrlBase* book, size_t page, std::vector<FocusPlace>& places)
{
    for (wxWindow* child : parent.GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown() || !child->IsEnabled())
            continue;
        if (auto* inner = dynamic_cast<wxBookCtrlBase*>(child)) {
            places.push_back({inner, book, page});
            for (size_t i = 0; i < inner->GetPageCount(); ++i)
                collectFocusPlaces(*inner->GetPage(i), inner, i, places);
            continue;
        }
        if (child->AcceptsFocusFromKeyboard() && dynamic_cast<wxPanel*>(child) == nullptr
            && dynamic_cast<wxStaticBox*>(child) == nullptr)
            places.push_back({child, book, page});
        collectFocusPlaces(*child, book, page, places);
    }
}

// Everything Return must leave as it was: check boxes, radio buttons,
// choices, lists and texts under `parent`.
wxString controlState(wxWindow& parent)
{
    wxString state;
    for (wxWindow* child : parent.GetChildren()) {
        if (child->IsTopLevel())
            continue;
        if (auto* box = dynamic_cast<wxCheckBox*>(child))
            state << nameOf(*box) << "=" << int(box->Get3StateValue()) << "\n";
        else if (auto* radio = dynamic_cast<wxRadioButton*>(child))
            state << nameOf(*radio) << "=" << radio->GetValue() << "\n";
        else if (auto* radios = dynamic_cast<wxRadioBox*>(child))
            state << nameOf(*radios) << "=" << radios->GetSelection() << "\n";
        else if (auto* list = dynamic_cast<wxListBox*>(child)) {
            wxArrayInt rows;
            list->GetSelections(rows);
            state << nameOf(*list) << "=" << list->GetCount() << ":";
            for (int row : rows)
                state << row << ",";
            state << "\n";
        } else if (auto* choice = dynamic_cast<wxChoice*>(child))
            state << nameOf(*choice) << "=" << choice->GetSelection() << "\n";
        else if (auto* text = dynamic_cast<wxTextCtrl*>(child))
            state << nameOf(*text) << "=" << text->GetValue() << "\n";
        else if (auto* book = dynamic_cast<wxBookCtrlBase*>(child))
            state << nameOf(*book) << "=" << book->GetSelection() << "\n";
        state << controlState(*child);
    }
    return state;
}

// The lines of `after` that differ from `before`'s.
wxString changedLines(const wxString& before, const wxString& after)
{
    const wxArrayString was = wxSplit(before, '\n', 0);
    const wxArrayString now = wxSplit(after, '\n', 0);
    wxString changed;
    for (size_t i = 0; i < std::max(was.size(), now.size()); ++i) {
        const wxString a = i < was.size() ? was[i] : wxString("(none)");
        const wxString b = i < now.size() ? now[i] : wxString("(none)");
        if (a != b)
            changed << a << " -> " << b << "\n";
    }
    return changed;
}

// Presses Return with each control of `dialog` focused in turn: a focused
// button is pressed itself, an editable multi-line field gets a line end, a
// control in `opensDialog` opens the dialog it names, and with any other
// control Return presses `pressed` (the dialog's default) and changes
// nothing.  Space toggles a check box.
void checkReturnEverywhere(wxDialog& dialog, int pressed,
                           const std::function<const char*(wxWindow& control)>& opensDialog = {})
{
    std::vector<FocusPlace> places;
    collectFocusPlaces(dialog, nullptr, 0, places);
    ASSERT_FALSE(places.empty());
    ButtonPresses presses(dialog);
    ASSERT_TRUE(qztest::RunUntil([&] { return dialog.IsActive(); }));
    qztest::Flush();
    wxWindow* button = dialog.FindWindow(pressed);
    ASSERT_NE(button, nullptr);
    // A disabled default is not pressed (Import UML's OK without a model),
    // and nothing else is.
    const std::vector<int> pressesDefault = button->IsEnabled() ? std::vector<int>{pressed} : std::vector<int>{};
    {
        SCOPED_TRACE("as the dialog opened");
        const wxString before = controlState(dialog);
        qztest::PressKeyWhereFocused(qztest::kKeyReturn);
        EXPECT_EQ(presses.Take(), pressesDefault)
            << "with the focus on " << (wxWindow::FindFocus() ? nameOf(*wxWindow::FindFocus()).utf8_string() : "");
        EXPECT_EQ(changedLines(before, controlState(dialog)).utf8_string(), "");
    }
    size_t checked = 0;
    for (const FocusPlace& place : places) {
        if (place.book != nullptr) {
            place.book->SetSelection(place.page);
            qztest::Flush();
        }
        wxWindow& control = *place.control;
        if (!control.IsShownOnScreen() || !control.IsEnabled())
            continue;
        const wxString name = nameOf(control);
        SCOPED_TRACE(name.utf8_string());
        const wxString before = controlState(dialog);
        const char* opens = opensDialog ? opensDialog(control) : nullptr;
        if (opens != nullptr)
            qztest::ExpectDialog(opens, wxID_CANCEL);
        auto* text = dynamic_cast<wxTextCtrl*>(&control);
        const bool lines = text != nullptr && text->IsMultiLine() && text->IsEditable();
        // The keypad's Enter as Return, seen with the first control.
        std::vector<unsigned> keys = {qztest::kKeyReturn};
        if (checked == 0)
            keys.push_back(qztest::kKeyPadEnter);
        for (unsigned key : keys) {
            SCOPED_TRACE(key == qztest::kKeyReturn ? "Return" : "keypad Enter");
            const wxString value = lines ? text->GetValue() : wxString();
            qztest::PressKey(control, key);
            if (wxWindow::FindFocus() != &control)
                break;  // a control the toolkit gives no focus
            const std::vector<int> got = presses.Take();
            if (opens != nullptr) {
                EXPECT_TRUE(got.empty());
                qztest::ExpectScriptUsed();
                break;
            }
            if (lines) {
                EXPECT_TRUE(got.empty());
                EXPECT_EQ(text->GetValue(), value + "\n");
                text->ChangeValue(value);
            } else if (dynamic_cast<wxAnyButton*>(&control) != nullptr) {
                EXPECT_EQ(got, std::vector<int>{control.GetId()});
            } else {
                EXPECT_EQ(got, pressesDefault);
            }
            EXPECT_EQ(changedLines(before, controlState(dialog)).utf8_string(), "");
        }
        EXPECT_TRUE(dialog.IsShown());
        ++checked;
    }
    EXPECT_GT(checked, 1u);
    // Space is the toolkit's key for toggling the focused check box.
    for (const FocusPlace& place : places) {
        auto* box = dynamic_cast<wxCheckBox*>(place.control);
        if (box == nullptr)
            continue;
        if (place.book != nullptr)
            place.book->SetSelection(place.page);
        qztest::Flush();
        if (!box->IsShownOnScreen())
            continue;
        const bool was = box->GetValue();
        qztest::PressKey(*box, ' ');
        EXPECT_NE(box->GetValue(), was) << "Space on " << nameOf(*box).utf8_string();
        box->SetValue(was);
        break;
    }
}

// Every dialog of the main window, as its commands open it.
struct ReturnCase {
    const char* title;
    int pressed;  // the button Return presses
    std::function<void(QzGuiFrame*)> open;
    bool cProject = false;
    // The dialog Return opens with the focus on this control, or null.
    std::function<const char*(wxWindow&)> opensDialog = {};
    // Reaches the dialog from inside the one titled so (a nested dialog).
    const char* from = nullptr;
    std::function<void(wxDialog&)> reach = {};
};

// Return presses the default button of every dialog, as it opens (where
// the window manager and the dialog put the focus) and with every control
// focused in turn, and toggles nothing; Space toggles check boxes.
TEST_F(KeysTest, ReturnPressesTheDefaultButtonOfEveryDialogWhereverTheFocusIs)
{
    if (qztest::RunOnOwnDisplay())
        return;
    writeSystem("[Settings]\nSupportJqxProjects=1\nSupportQzProjects=1\n");
    const wxString model = m_root + "/shop.xmi";
    std::ofstream(model.utf8_string()) << kShopModelXmi;
    const auto open = [](int id) { return [id](QzGuiFrame* frame) { command(frame, id); }; };
    const auto click = [](const wxString& label) {
        return [label](wxDialog& dialog) {
            std::function<wxButton*(wxWindow&)> find = [&](wxWindow& parent) -> wxButton* {
                for (wxWindow* child : parent.GetChildren()) {
                    if (auto* button = dynamic_cast<wxButton*>(child); button != nullptr && button->GetLabel() == label)
                        return button;
                    if (wxButton* found = find(*child))
                        return found;
                }
                return nullptr;
            };
            if (auto* book = dynamic_cast<wxBookCtrlBase*>(dialog.FindWindow("notebook")))
                for (size_t page = 0; page < book->GetPageCount(); ++page)
                    if (find(*book->GetPage(page)) != nullptr)
                        book->SetSelection(page);
            wxButton* button = find(dialog);
            ASSERT_NE(button, nullptr) << label;
            wxCommandEvent pressed(wxEVT_BUTTON, button->GetId());
            pressed.SetEventObject(button);
            button->ProcessWindowEvent(pressed);
        };
    };
    const auto lists = [](const char* title) {
        return [title](wxWindow& control) { return dynamic_cast<wxListBox*>(&control) != nullptr ? title : nullptr; };
    };
    const ReturnCase cases[] = {
        {"Select project type", wxID_OK, open(IdNewProject)},
        {"Create new source file", wxID_OK, open(IdCreateFile)},
        {"Import UML", wxID_OK,
         [model](QzGuiFrame* frame) {
             answerChooser({model});
             command(frame, IdImportUml);
         }},
        {"Batch build manager", wxID_OK, open(IdBatchBuild)},
        {"Configuration manager", wxID_OK, open(IdConfigurations)},
        {"Project settings", wxID_OK, open(IdSettings)},
        {"Project settings", wxID_OK, open(IdSettings), true},
        {"Runtime checks", wxID_OK, open(IdSettings), false, {}, "Project settings", click("Customize...")},
        {"Cross reference", wxID_OK, open(IdCrossReference)},
        {"Select a text editor", wxID_OK, open(IdOptionsEditor)},
        {"Priority management", wxID_OK, open(IdOptionsJobPriority)},
        {"Build management", wxID_OK, open(IdOptionsBuildManagement)},
        {"Miscellaneous settings", wxID_OK, open(IdOptionsMiscellaneous)},
        {"C/C++ compilers", wxID_CANCEL, open(IdOptionsCompilers), true, lists("Compiler Definition")},
        {"Compiler Definition", wxID_OK, open(IdOptionsCompilers), true, {}, "C/C++ compilers", click("New/Copy")},
        {"Go to line", wxID_OK,
         [this](QzGuiFrame* frame) {
             ASSERT_TRUE(frame->m_editorNotebook->OpenFile(m_source, true));
             command(frame, IdGoToLine);
         }},
    };
    // One window for each kind of project: Return changes nothing there
    // (the buttons it presses are kept from their work).
    QzGuiFrame* frames[2] = {};
    for (const ReturnCase& c : cases) {
        SCOPED_TRACE(wxString(c.title + wxString(c.cProject ? " of a C project" : "")).utf8_string());
        QzGuiFrame*& frame = frames[c.cProject ? 1 : 0];
        if (frame == nullptr) {
            frame = openProjectWithSource("class A ^=\nend;\n", c.cProject);
            // The window manager gives a new window the keyboard some time
            // after it is shown; a dialog shown before that would lose it to
            // the window.
            ASSERT_TRUE(qztest::RunUntil([&] { return frame->IsActive(); }));
            qztest::Flush();
            // A compiler for the compilers' list (the settings store is the
            // frame's).
            if (c.cProject) {
                CompilerDefinition compiler;
                compiler.DisplayName = "GNU C";
                ASSERT_TRUE(AllocCompilerIndex(compiler));
            }
        }
        bool ran = false;
        qztest::ExpectDialogShown(c.title, [&](wxDialog& dialog) {
            ran = true;
            checkReturnEverywhere(dialog, c.pressed, c.opensDialog);
        });
        if (c.from != nullptr)
            qztest::ExpectDialogShown(c.from, c.reach);
        c.open(frame);
        EXPECT_TRUE(ran);
        qztest::ExpectScriptUsed();
    }
    for (QzGuiFrame* frame : frames)
        if (frame != nullptr)
            frame->Destroy();
    qztest::Flush();

    // The Search and Replace dialog, which stays open: its default button
    // is the shown page's.
    QzGuiFrame* frame = openProjectWithSource("class A ^=\nend;\n");
    ASSERT_TRUE(frame->m_editorNotebook->OpenFile(m_source, true));
    command(frame, IdFind);
    EditSearchRepNotebook* book = frame->m_editorNotebook->GetSearchNotebook();
    ASSERT_NE(book, nullptr);
    auto* dialog = dynamic_cast<wxDialog*>(wxGetTopLevelParent(book));
    ASSERT_TRUE(qztest::RunUntil([&] { return dialog->IsShownOnScreen(); }));
    const int defaults[] = {ID_SEARCH_FIND_NEXT, ID_SEARCH_FIND_NEXT, ID_SEARCH_LIST_ALL, ID_SEARCH_FIND_NEXT_IN_FILES};
    for (size_t page = 0; page < book->GetPageCount(); ++page) {
        SCOPED_TRACE(book->GetPageText(page).utf8_string());
        book->SetSelection(page);
        qztest::Flush();
        ButtonPresses presses(*dialog);
        std::vector<FocusPlace> places;
        collectFocusPlaces(*book->GetPage(page), nullptr, 0, places);
        ASSERT_GT(places.size(), 2u);
        for (const FocusPlace& place : places) {
            wxWindow* control = place.control;
            if (!control->IsShownOnScreen())
                continue;
            // The find and replace fields search themselves (Enter has a
            // handler of theirs): seen where the search is tested.
            if (control->GetId() == ID_SEARCH_FIND_TEXT || control->GetId() == ID_SEARCH_REPLACE_TEXT)
                continue;
            SCOPED_TRACE(nameOf(*control).utf8_string());
            const wxString before = controlState(*dialog);
            qztest::PressKey(*control, qztest::kKeyReturn);
            const bool button = dynamic_cast<wxAnyButton*>(control) != nullptr;
            EXPECT_EQ(presses.Take(), std::vector<int>{button ? control->GetId() : defaults[page]});
            EXPECT_EQ(changedLines(before, controlState(*dialog)).utf8_string(), "");
        }
    }
    dialog->Hide();
}

}  // namespace
