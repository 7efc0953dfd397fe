/*
 * Asks for one line of text in a modal dialog. The constructor wraps the prompt to the display and
 * puts the initial text, selected, into the focused field. AskForText wraps the whole exchange and
 * reports whether the user accepted.
 */
#include "dialogs/TextEntryDlg.hpp"

#include <algorithm>

#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "dialog_support.hpp"
#include "gui_base/TextField.hpp"

namespace {

// The field's width, in average characters.
constexpr int kFieldColumns = 40;
// The dialog's margins around its prompt and its frame, in pixels.
constexpr int kMargins = 80;

}  // namespace

TextEntryDlg::TextEntryDlg(wxWindow* parent, const wxString& prompt, const wxString& caption,
                           const wxString& value)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxStaticText(this, wxID_ANY, prompt);
    // The parent stands in for the dialog, which is not placed yet. A window on no display falls
    // back to the first one.
    const int shown = wxDisplay::GetFromWindow(parent != nullptr ? parent : this);
    const wxRect area = wxDisplay(shown == wxNOT_FOUND ? 0u : unsigned(shown)).GetClientArea();
    // A display 1920 pixels wide leaves 1840 for the prompt; the lower bound of 20 characters
    // keeps the width usable on a very narrow area.
    const int room = std::max(area.width - kMargins, 20 * GetCharWidth());
    if (text->GetBestSize().x > room)
        text->Wrap(room);
    top->Add(text, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    // Return in the field presses OK, as the dialog's own key.
    m_field = new qzgui::TextField(this, wxID_ANY, value, kFieldColumns, wxTE_PROCESS_ENTER);
    // The field sends this event only with wxTE_PROCESS_ENTER, which also keeps Return from
    // reaching the default button by itself.
    m_field->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { EmulateButtonClickIfPresent(wxID_OK); });
    top->Add(m_field, 0, wxEXPAND | wxALL, 10);
    top->Add(qzgui::dialogs::DefaultCancelRow(this, wxS("OK")), 0, wxALIGN_CENTER | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    SetSizerAndFit(top);
    CentreOnParent();
    m_field->SetFocus();
    m_field->SelectAll();
}

wxString TextEntryDlg::GetValue() const
{
    return m_field->GetValue();
}

void TextEntryDlg::SetValue(const wxString& value)
{
    m_field->SetValue(value);
    m_field->SelectAll();
}

namespace qzgui {

bool AskForText(wxWindow* parent, const wxString& prompt, const wxString& caption, const wxString& initial,
                wxString& value)
{
    TextEntryDlg dialog(parent, prompt, caption, initial);
    // On any other ending the caller's value stays untouched. An empty text accepted with OK still
    // returns true.
    if (dialog.ShowModal() != wxID_OK)
        return false;
    value = dialog.GetValue();
    return true;
}

}  // namespace qzgui
