// The menus, tool bars and popup menus of the main window.
#include "gui_base/CommandTables.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include <wx/accel.h>
#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
// After the manager, which it uses.
#include <wx/aui/floatpane.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "gui_base/CommandIds.hpp"
#include "gui_base/HeldKeys.hpp"
#include "gui_base/NameFitting.hpp"
#include "gui_base/Pictures.hpp"

namespace {

constexpr MenuRow kSeparator = {0, L"", L"", L"", -1};

const MenuRow kFileMenu[] = {
    {IdNewProject, L"New project...", L"", L"Create a new project", 0},
    {IdOpenProject, L"Open project...", L"", L"Open an existing project", 1},
    {IdSaveProject, L"Save project", L"", L"Save the current project", 2},
    {IdSaveProjectAs, L"Save project as...", L"", L"Save the current project to a different file", -1},
    kSeparator,
    {IdOpenFile, L"Open file...", L"Ctrl-O", L"Open a source file in the editor", 21},
    {IdSaveFile, L"Save file", L"Ctrl-S", L"Save the file in the Editor pane", 22},
    {IdSaveFileAs, L"Save file as...", L"Alt-Ctrl-S",
     L"Save the file in the Editor window under a different name", -1},
    {IdSaveCopyAs, L"Save copy as...", L"", L"Save a copy of this file under a different name", -1},
    {IdCloseFile, L"Close file", L"", L"Close the file in the Editor pane", -1},
    kSeparator,
    {IdSaveAll, L"Save all", L"Shift-Ctrl-S", L"Save the project file and all modified source files", 23},
    kSeparator,
    {IdExit, L"Exit", L"", L"Close the Project Manager", 4},
};

const MenuRow kEditMenu[] = {
    {IdUndo, L"Undo", L"Ctrl-Z", L"Undo last action", 24},
    {IdRedo, L"Redo", L"Ctrl-Y", L"Redo last action undone", 25},
    kSeparator,
    {IdCut, L"Cut", L"Ctrl-X", L"", 26},
    {IdCopy, L"Copy", L"Ctrl-C", L"", 27},
    {IdPaste, L"Paste", L"Ctrl-V", L"", 28},
    {IdDelete, L"Delete", L"Del", L"", -1},
    kSeparator,
    {IdSelectAll, L"Select all", L"Ctrl-A", L"", -1},
    kSeparator,
    {IdFind, L"Find...", L"Ctrl-F", L"Search for text in the current file", 29},
    {IdReplace, L"Replace...", L"Ctrl-H", L"Replace text in the current file", -1},
    {IdFindInFiles, L"Find in files...", L"Shift-Ctrl-F", L"", -1},
    {IdReplaceInFiles, L"Replace in files...", L"Shift-Ctrl-H", L"", -1},
    {IdFindAgain, L"Find/Replace again", L"F3", L"Repeat the last Find or Replace", -1},
    {IdGoToLine, L"Go to line...", L"Ctrl-G", L"", -1},
    kSeparator,
    {IdToggleBookmark, L"Toggle bookmark", L"Ctrl-F2", L"Add or remove a bookmark for the current line", -1},
    {IdNextBookmark, L"Next bookmark", L"F2", L"Go to the next bookmark in this document", -1},
    {IdPreviousBookmark, L"Previous bookmark", L"Shift-F2", L"Go to the previous bookmark in this document", -1},
    {IdClearBookmarks, L"Clear all bookmarks", L"", L"Delete all the bookmarks in this document", -1},
};

const MenuRow kProjectMenu[] = {
    {IdAddFile, L"Add file...", L"", L"Add an existing file to the current project", 14},
    {IdCreateFile, L"Create file...", L"Shift-INS", L"Create a new file and add it to the project", 13},
    {IdRemoveFiles, L"Remove file(s)...", L"", L"Remove selected files from the current project", 15},
    kSeparator,
    {IdImportUml, L"Import UML...", L"", L"Import a UML model from an XMI file", 16},
    {IdExportUml, L"Export UML...", L"", L"Export a UML model in XMI format", -1},
    kSeparator,
    {IdConfigurations, L"Configurations...", L"", L"Change the configurations of the current project", -1},
    {IdSettings, L"Settings...", L"", L"Adjust settings for the current configuration", 12},
};

const MenuRow kBuildMenu[] = {
    {IdBuild, L"Build", L"F7", L"Generate code for files changed since the last build", 5},
    {IdReBuildAll, L"Re-build all...", L"Shift-F7", L"Generate code for all files in the project", 10},
    {IdBatchBuild, L"Batch-build...", L"Ctrl-F7", L"Build multiple configurations", -1},
    kSeparator,
    {IdCheck, L"Check", L"F6", L"Syntax- and type-check all files", 11},
    {IdVerify, L"Verify", L"Shift-F6", L"Attempt proofs of correctness for all files", 6},
    {IdCrossReference, L"Cross-reference...", L"Ctrl-F6", L"Cross-reference all files", 7},
    kSeparator,
    {IdStop, L"Stop", L"", L"Stop the current operation", -1},
};

const MenuRow kOptionsMenu[] = {
    {IdOptionsEditor, L"Editor...", L"", L"Adjust settings for the default editor for all projects", -1},
    {IdOptionsJobPriority, L"Job priority...", L"", L"Adjust the job priorities for all projects", -1},
    {IdOptionsBuildManagement, L"Build management...", L"",
     L"Adjust update and date-force options for all projects", -1},
    {IdOptionsCompilers, L"C/C++ compilers...", L"",
     L"Define the C or C++ compilers that your projects can use", -1},
    {IdOptionsMiscellaneous, L"Miscellaneous...", L"", L"Adjust miscellaneous options for all projects", -1},
};

const MenuRow kViewMenu[] = {
    {IdViewReport, L"View Verification Report", L"", L"", 19},
    {IdClearResults, L"Clear Results window", L"", L"Clear the Results window", 9},
    {IdClearAnnotations, L"Clear all annotations", L"", L"Remove all annotation messages from all windows", -1},
    kSeparator,
    {IdLargerFont, L"&Larger font", L"Ctrl-+", L"Increase the font size in the editor window", -1},
    {IdSmallerFont, L"&Smaller font", L"Ctrl--", L"Decrease the font size in the editor window", -1},
};

const MenuRow kHelpMenu[] = {
    {IdHelpUserGuide, L"User guide", L"F1", L"Open the User Guide", 3},
    {IdHelpLanguageReference, L"Zorvane Developer Language Reference", L"Shift-F1",
     L"Open the Language Reference Manual", 18},
    {IdHelpJqxReference, L"Tolvan C Verifier reference", L"Ctrl-F1", L"", 17},
    kSeparator,
    {IdAbout, L"About...", L"", L"Display version information", -1},
};

const MenuRow kErrorMessageJumps[] = {
    {IdGoToErrorLocation, L"Go to error location", L"", L"", -1},
    {IdClearAnnotation, L"Clear annotation", L"", L"", -1},
    kSeparator,
    {IdGoToDeclaration, L"Go to referenced declaration", L"", L"", -1},
    {IdGoToErrorContext, L"Go to error context", L"", L"", -1},
    kSeparator,
    {IdGoToProofInformation, L"Go to proof information", L"", L"", -1},
};

const MenuRow kSourceFileOperations[] = {
    {IdFilesPopupEdit, L"Edit", L"", L"Edit all currently selected files", -1},
    {IdFilesPopupBuild, L"Build", L"", L"Build all currently selected files", -1},
    {IdFilesPopupCheck, L"Check", L"", L"Perform syntax check on all currently selected files", -1},
    {IdFilesPopupVerify, L"Verify", L"", L"Verify all currently selected files", -1},
    kSeparator,
    {IdFilesPopupRemove, L"Remove", L"", L"Remove all currently selected files from the project", -1},
    kSeparator,
    {IdFilesPopupOpenProof, L"Open proof file", L"", L"", -1},
    {IdFilesPopupOpenUnproven, L"Open unproven file", L"", L"", -1},
    kSeparator,
    {IdFilesPopupCopyPath, L"&Copy path to clipboard", L"", L"", -1},
    kSeparator,
    {IdFilesPopupProperties, L"Properties", L"", L"Display/adjust properties for all currently selected files", -1},
};

const MenuRow kEditorTabOperations[] = {
    {IdTabSaveFile, L"Save file", L"Ctrl-S", L"", 22},
    {IdTabClose, L"Close", L"", L"", -1},
    {IdTabCloseAllButThis, L"Close all but this", L"", L"", -1},
    kSeparator,
    {IdTabSetReadOnly, L"Set read-only", L"", L"", -1},
    {IdTabMakeWritable, L"Make writable", L"", L"", -1},
    kSeparator,
    {IdTabSortTabs, L"Sort tabs", L"", L"", -1},
};

const MenuRow kProjectDirOperations[] = {
    {IdAddFile, L"&Add existing file...", L"", L"Add an existing file to the project", 14},
    {IdCreateFile, L"&Create new file...", L"", L"Create a new file and add it to the project", 13},
};

#define QZ_TABLE(title, rows) {title, rows, sizeof(rows) / sizeof(rows[0])}

const MenuTable kMainMenus[] = {
    QZ_TABLE(L"File", kFileMenu),       QZ_TABLE(L"Edit", kEditMenu),
    QZ_TABLE(L"Project", kProjectMenu), QZ_TABLE(L"Build", kBuildMenu),
    QZ_TABLE(L"Options", kOptionsMenu), QZ_TABLE(L"View", kViewMenu),
    QZ_TABLE(L"Help", kHelpMenu),
};

const MenuTable kPopupMenus[] = {
    QZ_TABLE(L"ErrorMessageJumps", kErrorMessageJumps),
    QZ_TABLE(L"SourceFileOperations", kSourceFileOperations),
    QZ_TABLE(L"EditorTabOperations", kEditorTabOperations),
    QZ_TABLE(L"ProjectDirOperations", kProjectDirOperations),
};

const ToolRow kProjectTools[] = {
    {IdNewProject, L"New project", L"Create a new project", 10298, false},
    {IdOpenProject, L"Open project", L"Open an existing project", 10299, false},
    {IdSaveProject, L"Save project", L"Save the current project", 10300, true},
    {0, L"", L"", 0, false},
    {IdConfigurationChoice, L"", L"", 0, false},
    {0, L"", L"", 0, false},
    {IdCreateFile, L"Create file", L"Create and add a new file to the project", 10311, false},
    {IdAddFile, L"Add existing file", L"Add existing file(s) to the project", 10312, false},
    {IdRemoveFiles, L"Remove file", L"Remove selected file(s) from the project", 10313, false},
    {IdImportUml, L"Import UML", L"Create new files from UML diagrams", 10314, false},
    {IdSettings, L"Settings", L"Change project settings for this configuration", 10310, false},
    {IdViewReport, L"View report", L"View the Verification report", 10317, false},
};

const ToolRow kBuildTools[] = {
    {IdBuild, L"Build", L"Generate code for files changed since the last build", 10303, true},
    {IdReBuildAll, L"Re-build all", L"Generate code for all files in the project", 10308, true},
    {IdCheck, L"Check", L"Syntax- and type-check all files", 10309, false},
    {IdVerify, L"Verify", L"Attempt proofs of correctness for all files", 10304, true},
    {IdCrossReference, L"Cross-reference", L"Cross-reference all files", 10305, true},
    {IdStop, L"Stop", L"Stop the current operation", 10306, true},
    {IdClearResults, L"Clear", L"Clear the Results window", 10307, false},
};

const ToolRow kEditTools[] = {
    {IdOpenFile, L"Open file", L"Open a file for editing", 10319, false},
    {IdSaveFile, L"Save file", L"Save the current file", 10320, true},
    {IdSaveAll, L"Save all files", L"Save all edited files", 10321, true},
    {IdUndo, L"Undo", L"Undo the last edit", 10322, true},
    {IdRedo, L"Redo", L"Redo the last edit", 10323, true},
    {IdCut, L"Cut", L"Cut the highlighted text", 10324, true},
    {IdCopy, L"Copy", L"Copy the highlighted text to the clipboard", 10325, true},
    {IdPaste, L"Paste", L"Paste text from the clipboard", 10326, true},
    {IdFind, L"Search/Replace", L"Search for text and optionally replace it", 10327, true},
};

const ToolRow kDocsTools[] = {
    {IdHelpUserGuide, L"User Guide", L"Open the User Guide", 10301, false},
    {IdHelpLanguageReference, L"Zorvane Developer Language Reference",
     L"Open the Zorvane Developer Language Reference Manual", 10316, false},
    {IdHelpJqxReference, L"Tolvan C Verifier manual", L"Open the Tolvan C Verifier manual", 10315, false},
};

// The configuration choice of the project tool bar.  It holds the whole
// names (which the frame reads back and selects by), but shows each fitted
// to a bounded room, shortened in its middle where it is longer, so that a
// long name never pushes the bar's tools off the window; the chosen name is
// its tooltip, whole.  It is at least 180 pixels wide, as wide and high as
// its longest shown name in the toolkit's font, and the tool bar with it,
// each time its names change.
class ConfigurationChoice : public wxChoice {
public:
    explicit ConfigurationChoice(wxAuiToolBar* bar)
        : wxChoice(bar, IdConfigurationChoice, wxDefaultPosition, wxSize(kLeastWidth, -1), 0, nullptr, 0,
                   wxDefaultValidator, "choice")
    {
        // GTK measures the text of the names only once the choice is on
        // screen: it is measured again then.
        Bind(wxEVT_IDLE, &ConfigurationChoice::onIdleUntilShown, this);
        // The whole name in the tooltip, on lines that fit the screen.
        qzgui::WrapLongToolTips(*this);
        Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
            showWholeName();
            event.Skip();
        });
    }

    wxString GetString(unsigned int n) const override
    {
        return n < m_names.size() ? m_names[n] : wxString();
    }
    void SetString(unsigned int n, const wxString& name) override
    {
        if (n >= m_names.size())
            return;
        m_names[n] = name;
        showNames();
    }
    // Configuration names that differ only in letter case are different
    // configurations: a name is found by its exact text, whatever the
    // caller asks (SetStringSelection asks for a match ignoring case).
    int FindString(const wxString& name, bool = true) const override
    {
        for (std::size_t i = 0; i < m_names.size(); ++i)
            if (m_names[i] == name)
                return int(i);
        return wxNOT_FOUND;
    }
    void SetSelection(int n) override
    {
        wxChoice::SetSelection(n);
        showWholeName();
    }

protected:
    // As wide as the widest name shown (the base class would measure the
    // whole names).
    wxSize DoGetBestSize() const override
    {
        int widest = 0;
        for (unsigned int i = 0; i < GetCount(); ++i)
            widest = std::max(widest, GetTextExtent(wxChoice::GetString(i)).x);
        return GetSizeFromTextSize(std::max(widest, kEmptyTextWidth));
    }
    int DoInsertItems(const wxArrayStringsAdapter& items, unsigned int pos, void** clientData,
                      wxClientDataType type) override
    {
        wxArrayString shown;
        const int width = room();
        for (unsigned int i = 0; i < items.GetCount(); ++i)
            shown.push_back(qzgui::FitNameToRoom(*this, items[i], width));
        const int last = wxChoice::DoInsertItems(wxArrayStringsAdapter(shown), pos, clientData, type);
        if (last != wxNOT_FOUND) {
            const std::size_t at = std::min<std::size_t>(pos, m_names.size());
            for (unsigned int i = 0; i < items.GetCount(); ++i)
                m_names.insert(m_names.begin() + long(at + i), items[i]);
        }
        showNames();
        return last;
    }
    void DoClear() override
    {
        wxChoice::DoClear();
        m_names.clear();
        showWholeName();
        fitToNames();
    }
    void DoDeleteOneItem(unsigned int n) override
    {
        wxChoice::DoDeleteOneItem(n);
        if (n < m_names.size())
            m_names.erase(m_names.begin() + long(n));
        showWholeName();
        showNames();
    }

private:
    static constexpr int kLeastWidth = 180;
    static constexpr int kEmptyTextWidth = 80;
    // The room for a shown name: some thirty characters, at most a fifth
    // of the screen's width.
    static constexpr int kRoomCharacters = 30;
    static constexpr double kRoomShare = 0.2;

    int room() { return qzgui::NameRoom(*this, kRoomCharacters, kRoomShare); }

    // Every name fitted to the room, names that would look alike shown
    // around where they differ.
    void showNames()
    {
        const std::size_t count = std::min<std::size_t>(m_names.size(), GetCount());
        wxArrayString names;
        for (std::size_t i = 0; i < count; ++i)
            names.push_back(m_names[i]);
        const wxArrayString shown = qzgui::FitNamesToRoom(*this, names, room());
        for (std::size_t i = 0; i < count && i < shown.size(); ++i)
            if (wxChoice::GetString(unsigned(i)) != shown[i])
                wxChoice::SetString(unsigned(i), shown[i]);
        fitToNames();
    }

    void showWholeName()
    {
        const int chosen = GetSelection();
        const wxString name = chosen >= 0 ? GetString(unsigned(chosen)) : wxString();
        if (name.empty())
            UnsetToolTip();
        else if (GetToolTipText() != name)
            SetToolTip(name);
    }

    void onIdleUntilShown(wxIdleEvent& event)
    {
        event.Skip();
        if (!IsShownOnScreen())
            return;
        Unbind(wxEVT_IDLE, &ConfigurationChoice::onIdleUntilShown, this);
        // The names are fitted again in the font and on the display the
        // choice has now.
        showNames();
    }

    void fitToNames()
    {
        InvalidateBestSize();
        const wxSize best = GetBestSize();
        const wxSize size(std::max(kLeastWidth, best.x), best.y);
        if (size == GetMinSize())
            return;
        SetMinSize(size);
        SetSize(size);
        auto* bar = dynamic_cast<wxAuiToolBar*>(GetParent());
        wxAuiToolBarItem* item = bar != nullptr ? bar->FindTool(GetId()) : nullptr;
        if (item == nullptr)
            return;  // still being added to the bar, which measures it then
        item->SetMinSize(size);
        bar->Realize();
        wxAuiManager* manager = wxAuiManager::GetManager(bar);
        if (manager == nullptr)
            return;
        wxAuiPaneInfo& pane = manager->GetPane(bar);
        if (!pane.IsOk())
            return;
        pane.BestSize(bar->GetBestSize());
        manager->Update();
        // The window arranges its tool bars for their new widths when it
        // is laid out again.
        if (wxWindow* top = wxGetTopLevelParent(bar))
            top->PostSizeEvent();
    }

    std::vector<wxString> m_names;
};

wxMenu* buildMenu(const MenuTable& table)
{
    auto* menu = new wxMenu;
    for (std::size_t i = 0; i < table.count; ++i) {
        const MenuRow& row = table.rows[i];
        if (row.id == 0) {
            menu->AppendSeparator();
            continue;
        }
        wxString text = row.label;
        if (row.accelerator[0] != L'\0')
            text << '\t' << row.accelerator;
        auto* item = new wxMenuItem(menu, row.id, text, row.help);
        if (row.picture >= 0)
            item->SetBitmap(GetToolBitmap(row.picture));
        menu->Append(item);
    }
    return menu;
}

wxMenuBar* buildBar(const MenuTable* tables, std::size_t count)
{
    auto* bar = new wxMenuBar;
    for (std::size_t i = 0; i < count; ++i)
        bar->Append(buildMenu(tables[i]), tables[i].title);
    return bar;
}

// The character the key of `event` makes with its modifiers ("+" for Shift
// and "=" on a US keyboard), or 0.  The key code of a key event is the
// key's own character without Shift ("="); the toolkit's key value is the
// character made.
int characterMade(const wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_NUMPAD_ADD:
        return '+';
    case WXK_NUMPAD_SUBTRACT:
        return '-';
    case WXK_NUMPAD_MULTIPLY:
        return '*';
    case WXK_NUMPAD_DIVIDE:
        return '/';
    default:
        break;
    }
#ifdef __WXGTK__
    // GDK's key values below 0x100 are the Latin-1 characters themselves.
    const wxUint32 value = event.GetRawKeyCode();
    return value > ' ' && value < 0x100 ? int(value) : 0;
#else
    const wxChar made = event.GetUnicodeKey();
    return made == WXK_NONE ? 0 : int(made);
#endif
}

// The keypad's key of the same name, or 0.
int keypadTwin(int code)
{
    switch (code) {
    case WXK_INSERT:
        return WXK_NUMPAD_INSERT;
    case WXK_DELETE:
        return WXK_NUMPAD_DELETE;
    default:
        return 0;
    }
}

bool acceleratorMatches(const wxAcceleratorEntry& accelerator, const wxKeyEvent& event, const qzgui::HeldKeys& held)
{
    // wxMOD_ALT, wxMOD_CONTROL and wxMOD_SHIFT have the values of the
    // accelerator's flags; Meta (the Windows key) is never part of one.
    static_assert(int(wxMOD_ALT) == int(wxACCEL_ALT) && int(wxMOD_CONTROL) == int(wxACCEL_CTRL)
                  && int(wxMOD_SHIFT) == int(wxACCEL_SHIFT));
    const int flags = accelerator.GetFlags() & (wxACCEL_ALT | wxACCEL_CTRL | wxACCEL_SHIFT);
    // The keys really held: the toolkit reports AltGr as Ctrl and Alt.
    const int modifiers = held.modifiers;
    const int key = accelerator.GetKeyCode();
    // Where the key is matched by what it makes in another layout group
    // (Cyrillic, Greek or Arabic letters, or a punctuation mark where the
    // other group has a letter), it is the key it is there, as for the
    // toolkit's own accelerators.
    const int first = held.otherGroupCharacter;
    const int code = first != 0 ? int(wxToupper(wxChar(first))) : event.GetKeyCode();
    // The key code of a letter is the letter on the key whatever it typed:
    // a letter's accelerator is that key on one of its first two levels
    // (AltGr+S makes "ß" on many layouts, never Ctrl+Alt+S).
    if (key >= 'A' && key <= 'Z')
        return code == key && !held.altGrLevel && modifiers == flags;
    if (key > ' ' && key < 0x7f)
        return (first != 0 ? first : characterMade(event)) == key && (modifiers & ~wxMOD_SHIFT) == flags;
    return (code == key || (code != 0 && code == keypadTwin(key))) && modifiers == flags;
}

wxMenuItem* findAccelerator(wxMenu& menu, const wxKeyEvent& event, const qzgui::HeldKeys& held)
{
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (wxMenu* sub = item->GetSubMenu()) {
            if (wxMenuItem* found = findAccelerator(*sub, event, held))
                return found;
            continue;
        }
        if (item->IsSeparator())
            continue;
        const std::unique_ptr<wxAcceleratorEntry> accelerator(item->GetAccel());
        if (accelerator != nullptr && acceleratorMatches(*accelerator, event, held))
            return item;
    }
    return nullptr;
}

// A control whose own key bindings edit or select its text (a text field,
// the Results window, an editable combo box): the toolkit gives it every
// key that edits text, so that none of them falls through to the menus.
bool editsTextItself(const wxWindow& window)
{
    if (dynamic_cast<const wxTextCtrl*>(&window) != nullptr)
        return true;
    const auto* combo = dynamic_cast<const wxComboBox*>(&window);
    return combo != nullptr && !combo->HasFlag(wxCB_READONLY);
}

}  // namespace

wxMenuItem* FindMenuAccelerator(wxMenuBar& bar, const wxKeyEvent& event)
{
    const qzgui::HeldKeys held = qzgui::ReadHeldKeys(event);
    // A modifier key on its own starts no command, nor does a key without
    // a code, but for one that makes a character in another layout group.
    if (event.GetKeyCode() == WXK_NONE && held.otherGroupCharacter == 0)
        return nullptr;
    switch (event.GetKeyCode()) {
    case WXK_SHIFT:
    case WXK_CONTROL:
    case WXK_ALT:
    case WXK_WINDOWS_LEFT:
    case WXK_WINDOWS_RIGHT:
    case WXK_WINDOWS_MENU:
        return nullptr;
    default:
        break;
    }
    const auto find = [&bar, &event](const qzgui::HeldKeys& keys) -> wxMenuItem* {
        for (std::size_t i = 0; i < bar.GetMenuCount(); ++i)
            if (wxMenuItem* found = findAccelerator(*bar.GetMenu(i), event, keys))
                return found;
        return nullptr;
    };
    // The key as it is in the current layout group first ("+" made with
    // Shift and the key of "t" in a Lao group is Larger font's), then as
    // it is in another group, as the toolkit's accelerators take it.
    qzgui::HeldKeys own = held;
    own.otherGroupCharacter = 0;
    wxMenuItem* found = event.GetKeyCode() != WXK_NONE ? find(own) : nullptr;
    if (found == nullptr && held.otherGroupCharacter != 0)
        found = find(held);
    return found;
}

bool ChangesFocusedText(int id)
{
    return id == IdUndo || id == IdRedo || id == IdCut || id == IdPaste || id == IdDelete;
}

bool RunMenuAccelerator(wxFrame& frame, const wxKeyEvent& event,
                        const std::function<bool(const wxWindow& focus)>& editsThroughMenus,
                        const std::function<void()>& refreshStates)
{
    // The key of a window outside the main window (a dialog, modal or not,
    // whose keys rise to the frame) is that window's; a pane floating from
    // the main window is part of it.
    auto* focus = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (focus == nullptr)
        focus = wxWindow::FindFocus();
    wxWindow* top = focus != nullptr ? wxGetTopLevelParent(focus) : nullptr;
    if (dynamic_cast<wxAuiFloatingFrame*>(top) != nullptr && top->GetParent() != nullptr)
        top = wxGetTopLevelParent(top->GetParent());
    if (top != &frame)
        return false;
    wxMenuBar* bar = frame.GetMenuBar();
    wxMenuItem* item = bar == nullptr ? nullptr : FindMenuAccelerator(*bar, event);
    if (item == nullptr)
        return false;
    // Undo, Redo, Cut, Paste and Delete change the text of the window that
    // has the keyboard: their keys reach a control that edits text itself,
    // and do nothing in any other (the editor out of sight is never changed).
    if (ChangesFocusedText(item->GetId()) && !(editsThroughMenus && editsThroughMenus(*focus))) {
        // The toolkit's own text controls keep no undo history: their Undo
        // and Redo keys would go on to the menus' commands.
        if (item->GetId() == IdUndo || item->GetId() == IdRedo)
            return true;
        return !editsTextItself(*focus);
    }
    // The item's update-UI handler, where it has one, decides its state now,
    // as it does when its menu opens.
    wxUpdateUIEvent update(item->GetId());
    update.SetEventObject(&frame);
    if (frame.ProcessWindowEvent(update) && update.GetSetEnabled())
        item->Enable(update.GetEnabled());
    // A command that the window has not yet enabled for a change it has not
    // noticed yet (the first edit of a file, while the toolkit is still busy
    // drawing it) is looked at as things are now.
    if (!item->IsEnabled() && refreshStates)
        refreshStates();
    if (!item->IsEnabled())
        return false;
    frame.ProcessCommand(item);
    return true;
}

const ToolBarTable kProjectToolBar = {kProjectTools, sizeof(kProjectTools) / sizeof(kProjectTools[0])};
const ToolBarTable kBuildToolBar = {kBuildTools, sizeof(kBuildTools) / sizeof(kBuildTools[0])};
const ToolBarTable kEditToolBar = {kEditTools, sizeof(kEditTools) / sizeof(kEditTools[0])};
const ToolBarTable kDocsToolBar = {kDocsTools, sizeof(kDocsTools) / sizeof(kDocsTools[0])};

const MenuTable* MainMenuTables(std::size_t* count)
{
    *count = sizeof(kMainMenus) / sizeof(kMainMenus[0]);
    return kMainMenus;
}

const MenuTable* PopupMenuTables(std::size_t* count)
{
    *count = sizeof(kPopupMenus) / sizeof(kPopupMenus[0]);
    return kPopupMenus;
}

wxMenuBar* CreateMenuBar()
{
    std::size_t count = 0;
    const MenuTable* tables = MainMenuTables(&count);
    return buildBar(tables, count);
}

wxMenuBar* CreatePopupMenuBar()
{
    std::size_t count = 0;
    const MenuTable* tables = PopupMenuTables(&count);
    return buildBar(tables, count);
}

void FillToolBar(wxAuiToolBar& bar, const ToolBarTable& table)
{
    bar.SetToolBitmapSize(wxSize(16, 16));
    for (std::size_t i = 0; i < table.count; ++i) {
        const ToolRow& row = table.rows[i];
        if (row.id == 0) {
            bar.AddSeparator();
        } else if (row.id == IdConfigurationChoice) {
            bar.AddControl(new ConfigurationChoice(&bar), wxEmptyString);
        } else {
            bar.AddTool(row.id, wxEmptyString, GetToolBitmap(row.pictureId), wxNullBitmap,
                        wxITEM_NORMAL, row.shortHelp, row.longHelp, nullptr);
            if (row.disabled)
                bar.EnableTool(row.id, false);
        }
    }
    bar.Realize();
}
