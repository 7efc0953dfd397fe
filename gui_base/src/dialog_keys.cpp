#include "gui_base/DialogKeys.hpp"

#include <wx/anybutton.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/listbox.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace qzgui {

namespace {

// The focused control has a use of its own for Return (see the header).
bool takesReturnItself(const wxWindow& focus)
{
    if (focus.HasFlag(wxWANTS_CHARS) || dynamic_cast<const wxAnyButton*>(&focus) != nullptr)
        return true;
    if (const auto* text = dynamic_cast<const wxTextCtrl*>(&focus))
        return text->HasFlag(wxTE_PROCESS_ENTER) || (text->IsMultiLine() && text->IsEditable());
    if (dynamic_cast<const wxComboBox*>(&focus) != nullptr || dynamic_cast<const wxSpinCtrl*>(&focus) != nullptr
        || dynamic_cast<const wxSpinCtrlDouble*>(&focus) != nullptr)
        return focus.HasFlag(wxTE_PROCESS_ENTER);
    return false;
}

// Return in a list opens its current row as a double-click does, where the
// list or the dialog has a use for that: true when a handler took it.
bool openedRow(wxListBox& list)
{
    int row = wxNOT_FOUND;
    if (list.HasMultipleSelection()) {
        wxArrayInt rows;
        if (list.GetSelections(rows) > 0)
            row = rows[0];
    } else {
        row = list.GetSelection();
    }
    if (row == wxNOT_FOUND)
        return false;
    wxCommandEvent open(wxEVT_LISTBOX_DCLICK, list.GetId());
    open.SetEventObject(&list);
    open.SetInt(row);
    open.SetString(list.GetString(unsigned(row)));
    return list.ProcessWindowEvent(open);
}

// The button Return presses in `dialog`: its default item, else the
// button of its affirmative id, where that is on screen.
wxButton* defaultButton(wxDialog& dialog)
{
    auto* button = dynamic_cast<wxButton*>(dialog.GetDefaultItem());
    if (button == nullptr || !button->IsShownOnScreen())
        button = dynamic_cast<wxButton*>(dialog.FindWindow(dialog.GetAffirmativeId()));
    return button != nullptr && button->IsShownOnScreen() ? button : nullptr;
}

#ifdef __WXGTK__
// The data a dialog's toolkit window carries: the dialog, and while it is
// opening (shown, with no key pressed and no focus given by the user yet)
// a mark.
constexpr char kDialogKey[] = "qz-dialog";
constexpr char kOpeningKey[] = "qz-dialog-opening";

wxDialog* dialogOf(gpointer window)
{
    return static_cast<wxDialog*>(g_object_get_data(G_OBJECT(window), kDialogKey));
}

bool isOpening(gpointer window)
{
    return g_object_get_data(G_OBJECT(window), kOpeningKey) != nullptr;
}

void setOpening(gpointer window, bool opening)
{
    g_object_set_data(G_OBJECT(window), kOpeningKey, opening ? window : nullptr);
}

// `widget` is one of the buttons of `dialog`.
bool isButtonOf(wxWindow& parent, GtkWidget* widget)
{
    for (wxWindow* child : parent.GetChildren()) {
        if (child->IsTopLevel())
            continue;
        if ((dynamic_cast<wxButton*>(child) != nullptr && child->GetHandle() == widget) || isButtonOf(*child, widget))
            return true;
    }
    return false;
}

// A dialog that opens with the focus on a button other than its default
// (the first button in its order, "Copy" or "Add") gives the focus to the
// default, as a GTK dialog does: Return then presses the default.
void focusDefaultInstead(wxDialog& dialog, GtkWidget* widget)
{
    wxButton* button = defaultButton(dialog);
    if (widget != nullptr && button != nullptr && button->IsEnabled() && button->GetHandle() != widget
        && isButtonOf(dialog, widget))
        button->SetFocus();
}

// Every event of a dialog's toolkit window, before the window handles it:
// a key comes here before the window (and wxWidgets' own handler of it)
// gives it to the focused widget.
gboolean onDialogEvent(GtkWidget* window, GdkEvent* event, gpointer)
{
    if (event->type != GDK_KEY_PRESS)
        return FALSE;
    setOpening(window, false);
    const GdkEventKey* key = &event->key;
    const bool enter = key->keyval == GDK_KEY_Return || key->keyval == GDK_KEY_KP_Enter
                       || key->keyval == GDK_KEY_ISO_Enter;
    if (!enter || (key->state & gtk_accelerator_get_default_mod_mask()) != 0)
        return FALSE;
    wxDialog* dialog = dialogOf(window);
    if (dialog == nullptr)
        return FALSE;
    // No focus in the dialog: Return is the dialog's.
    wxWindow* focus = wxWindow::FindFocus();
    if (focus == nullptr || wxGetTopLevelParent(focus) != dialog)
        focus = dialog;
    // A field's input method may finish what it composes with Return.
    GtkWidget* widget = gtk_window_get_focus(GTK_WINDOW(window));
    if (widget != nullptr && GTK_IS_ENTRY(widget) && !takesReturnItself(*focus)
        && gtk_entry_im_context_filter_keypress(GTK_ENTRY(widget), const_cast<GdkEventKey*>(key)))
        return TRUE;
    return PressDefaultOnReturn(*focus);
}

// The focus widget of a dialog's toolkit window changed.
void onDialogFocus(GtkWindow* window, GtkWidget* widget, gpointer)
{
    wxDialog* dialog = dialogOf(window);
    if (dialog == nullptr || !isOpening(window))
        return;
    // A focus the user gives (with the mouse) stays where it is.
    GdkEvent* current = gtk_get_current_event();
    const bool byUser = current != nullptr
                        && (current->type == GDK_BUTTON_PRESS || current->type == GDK_BUTTON_RELEASE
                            || current->type == GDK_TOUCH_BEGIN || current->type == GDK_KEY_PRESS);
    if (current != nullptr)
        gdk_event_free(current);
    if (byUser)
        setOpening(window, false);
    else
        focusDefaultInstead(*dialog, widget);
}

void watchKeys(wxDialog& dialog)
{
    GtkWidget* window = dialog.GetHandle();
    if (window == nullptr || dialogOf(window) != nullptr)
        return;
    g_object_set_data(G_OBJECT(window), kDialogKey, &dialog);
    g_signal_connect(window, "event", G_CALLBACK(onDialogEvent), nullptr);
    g_signal_connect_after(window, "set-focus", G_CALLBACK(onDialogFocus), nullptr);
}

// The dialog is being shown: its first focus is looked at now, and each
// time the program gives it another until the user presses a key or gives
// it one.
void watchFirstFocus(wxDialog& dialog)
{
    GtkWidget* window = dialog.GetHandle();
    if (window == nullptr)
        return;
    setOpening(window, true);
    focusDefaultInstead(dialog, gtk_window_get_focus(GTK_WINDOW(window)));
}
#endif

}  // namespace

bool PressDefaultOnReturn(wxWindow& focus)
{
    auto* dialog = dynamic_cast<wxDialog*>(wxGetTopLevelParent(&focus));
    if (dialog == nullptr || takesReturnItself(focus))
        return false;
    wxButton* button = defaultButton(*dialog);
    if (button == nullptr)
        return false;
    if (auto* list = dynamic_cast<wxListBox*>(&focus); list != nullptr && openedRow(*list))
        return true;
    if (button->IsEnabled()) {
        wxCommandEvent press(wxEVT_BUTTON, button->GetId());
        press.SetEventObject(button);
        button->ProcessWindowEvent(press);
    }
    return true;
}

int DialogKeyFilter::FilterEvent(wxEvent& event)
{
#ifdef __WXGTK__
    // Each dialog is watched from the time the toolkit makes its window or
    // shows it, modal or not, whichever is seen first.
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_CREATE || type == wxEVT_SHOW || type == wxEVT_INIT_DIALOG) {
        if (auto* dialog = dynamic_cast<wxDialog*>(event.GetEventObject())) {
            watchKeys(*dialog);
            if (type == wxEVT_SHOW && static_cast<wxShowEvent&>(event).IsShown())
                watchFirstFocus(*dialog);
        }
    }
#endif
    return Event_Skip;
}

}  // namespace qzgui
