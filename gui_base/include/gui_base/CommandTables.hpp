// The command vocabulary of the main window as data: the seven menus of the
// menu bar, the four tool bars and the four named popup menus.
#pragma once

#include <cstddef>
#include <functional>

class wxAuiToolBar;
class wxFrame;
class wxKeyEvent;
class wxMenuBar;
class wxMenuItem;
class wxWindow;

// One menu entry; id 0 is a separator, picture -1 none (else a tool picture
// index), an empty accelerator none.
struct MenuRow {
    int id;
    const wchar_t* label;
    const wchar_t* accelerator;
    const wchar_t* help;
    int picture;
};

struct MenuTable {
    const wchar_t* title;
    const MenuRow* rows;
    std::size_t count;
};

// One tool; id 0 is a separator and IdConfigurationChoice the configuration
// choice control.
struct ToolRow {
    int id;
    const wchar_t* shortHelp;
    const wchar_t* longHelp;
    int pictureId;
    bool disabled;  // disabled right after being added
};

struct ToolBarTable {
    const ToolRow* rows;
    std::size_t count;
};

// The menus of the menu bar, in order: "File" ... "Help".
const MenuTable* MainMenuTables(std::size_t* count);
// The popup menus, in order: "ErrorMessageJumps", "SourceFileOperations",
// "EditorTabOperations", "ProjectDirOperations".
const MenuTable* PopupMenuTables(std::size_t* count);

extern const ToolBarTable kProjectToolBar;
extern const ToolBarTable kBuildToolBar;
extern const ToolBarTable kEditToolBar;
extern const ToolBarTable kDocsToolBar;

// A new menu bar holding the seven main menus; the caller owns it.
wxMenuBar* CreateMenuBar();
// A new menu bar whose menus are the popup menus, each titled with its name.
wxMenuBar* CreatePopupMenuBar();
// Sets the picture size to 16x16, adds the table's tools (and, for its row,
// the configuration choice, a child of the bar) and realises the bar.
void FillToolBar(wxAuiToolBar& bar, const ToolBarTable& table);

// The item of `bar` whose accelerator is the key of `event` (a key-down or
// char-hook event), or null.  Letters and named keys match with exactly
// their modifiers, a named key also as its twin on the keypad; other
// characters match the character the key makes, with Shift where the
// keyboard needs it for that character ("Ctrl-+" is Ctrl with the key that
// makes "+", or the keypad's "+").  The modifiers are the keys really held
// (AltGr is not Ctrl+Alt), and a letter typed on AltGr's level is not the
// letter of its key (see HeldKeys.hpp).
wxMenuItem* FindMenuAccelerator(wxMenuBar& bar, const wxKeyEvent& event);
// The commands that change the text of the window with the keyboard: Undo,
// Redo, Cut, Paste and Delete.
bool ChangesFocusedText(int id);
// Runs the command whose accelerator is the key of `event`, as choosing it
// in `frame`'s menu bar does, when its item is enabled, and answers true
// when the key is taken.  The frame calls it for every key pressed in it,
// before the focused window sees the key, so that a window that has a use
// of its own for a key (the editor's key map, a text control's bindings)
// does not hide the menu's command behind it.  The key stays the focused
// window's (false) when that window is not in `frame` or a pane floating
// from it (a dialog's keys rise to it), when no item has that key or its
// item is disabled.  The keys of
// Cut, Paste and Delete run the command only where `editsThroughMenus`
// answers true for the focused window (the editor); elsewhere they reach a
// control that edits text itself and are taken, doing nothing, in any
// other window.  Where the item is disabled, `refreshStates` (when given)
// brings every command's state up to date first, so that a key pressed
// right after a change runs the command the change enables.
bool RunMenuAccelerator(wxFrame& frame, const wxKeyEvent& event,
                        const std::function<bool(const wxWindow& focus)>& editsThroughMenus,
                        const std::function<void()>& refreshStates = {});
