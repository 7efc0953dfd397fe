#include "dialogs/MessageDialogs.hpp"

#include <algorithm>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "gui_base/GuiUtils.hpp"

ThreeButtonDialog::ThreeButtonDialog(wxWindow* parent, wxWindowID id, const wxString& message,
                                     const wxString& caption, const wxString& label1,
                                     const wxString& label2, const wxString& label3,
                                     const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, caption, pos, size, style, wxASCII_STR(wxDialogNameStr))
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    // A line too long for the screen (a long file name) is cut in its middle.
    top->Add(CreateShortenedText(this, message, MessageTextWidth(parent)), 0, wxALIGN_CENTER | wxALL, 5);

    // The growing spacers at both ends keep the buttons together in the middle.
    auto* row = new wxFlexGridSizer(1, 0, 0, 0);
    row->AddGrowableCol(0);
    row->AddGrowableCol(4);
    row->Add(20, 20, 0, wxALIGN_CENTER | wxALL, 5);
    const int ids[] = {ID_BUTTON1, ID_BUTTON2, ID_BUTTON3};
    const wxString* labels[] = {&label1, &label2, &label3};
    for (int i = 0; i < 3; ++i) {
        auto* button = new wxButton(this, ids[i], *labels[i]);
        button->Bind(wxEVT_BUTTON, &ThreeButtonDialog::OnButton, this);
        row->Add(button, 0, wxALIGN_CENTER | wxALL, 5);
    }
    row->Add(20, 20, 0, wxALIGN_CENTER | wxALL, 5);
    // Bottom alignment means nothing in a vertical sizer (wx 3.2 refuses it).
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    SetSizer(top);
    top->SetSizeHints(this);

    // A dialog with neither a Cancel nor an OK button ignores Escape; here it
    // ends the question like the close box, with no button pressed.
    Bind(wxEVT_CHAR_HOOK, &ThreeButtonDialog::OnCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &ThreeButtonDialog::OnClose, this);
}

void ThreeButtonDialog::OnButton(wxCommandEvent& event)
{
    m_pressedId = event.GetId();
    if (IsModal())
        EndModal(0);
    else
        Hide();
}

void ThreeButtonDialog::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() != WXK_ESCAPE) {
        event.Skip();
        return;
    }
    if (IsModal())
        EndModal(0);
    else
        Hide();
}

void ThreeButtonDialog::OnClose(wxCloseEvent& event)
{
    if (IsModal())
        EndModal(0);
    else
        event.Skip();
}

namespace qzgui {

int AskStopBuildOrIgnore(wxWindow* parent, const wxString& message)
{
    ThreeButtonDialog dialog(parent, wxID_ANY, message, wxS("Project Manager Alert"), wxS("Ignore"),
                             wxS("Ignore all"), wxS("Stop build"));
    dialog.ShowModal();
    switch (dialog.PressedId()) {
    case ThreeButtonDialog::ID_BUTTON1:
        return 2;
    case ThreeButtonDialog::ID_BUTTON2:
        return 3;
    default:
        return 0;
    }
}

}  // namespace qzgui

namespace {

struct ButtonKind {
    long flag;
    wxWindowID id;
    const char* label;
};

// The buttons in the left-to-right order of the row.
const ButtonKind kButtons[] = {
    {wxYES, wxID_YES, "Yes"},
    {wxNO, wxID_NO, "No"},
    {wxOK, wxID_OK, "OK"},
    {wxFORWARD, wxID_FORWARD, "Forward"},
    {wxBACKWARD, wxID_BACKWARD, "Backward"},
    {wxSETUP, wxID_SETUP, "Setup"},
    {wxMORE, wxID_MORE, "More..."},
    {wxHELP, wxID_HELP, "Help"},
    {wxCANCEL, wxID_CANCEL, "Cancel"},
};

}  // namespace

ModelessMessageDlg::ModelessMessageDlg(wxWindow* parent, const wxString& message,
                                       const wxString& caption, long style, const wxPoint& pos)
    : wxDialog(parent, wxID_ANY, caption, pos, wxDefaultSize, wxCAPTION), m_style(style)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_textRow = new wxBoxSizer(wxHORIZONTAL);
    m_textRow->Add(CreateShortenedText(this, message, MessageTextWidth(parent)), 0, wxALL, 10);
    m_message = message;
    top->Add(m_textRow, 0, wxALL, 10);
    top->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 10);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    wxButton* buttons[sizeof kButtons / sizeof kButtons[0]] = {};
    int index = 0;
    for (const ButtonKind& kind : kButtons) {
        if ((style & kind.flag) != 0) {
            buttons[index] = new wxButton(this, kind.id, wxString::FromUTF8(kind.label));
            row->Add(buttons[index], 0, wxLEFT | wxRIGHT, 10);
        }
        ++index;
    }
    top->Add(row, 0, wxALIGN_CENTER | wxALL, 10);

    wxButton* yes = buttons[0];
    wxButton* no = buttons[1];
    wxButton* ok = buttons[2];
    if ((style & wxNO_DEFAULT) != 0 && no != nullptr) {
        no->SetDefault();
        no->SetFocus();
    } else if (ok != nullptr) {
        ok->SetDefault();
    } else if (yes != nullptr) {
        yes->SetDefault();
    }

    SetSizer(top);
    top->SetSizeHints(this);
    top->Fit(this);
    wxSize size = GetSize();
    if (size.x < size.y * 3 / 2)
        SetSize(size.y * 3 / 2, size.y);
    Centre(wxBOTH);

    Bind(wxEVT_BUTTON, &ModelessMessageDlg::OnOk, this, wxID_OK);
    Bind(wxEVT_BUTTON, &ModelessMessageDlg::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_BUTTON, &ModelessMessageDlg::OnYes, this, wxID_YES);
    Bind(wxEVT_BUTTON, &ModelessMessageDlg::OnNo, this, wxID_NO);
    Bind(wxEVT_CLOSE_WINDOW, &ModelessMessageDlg::OnClose, this);
}

bool ModelessMessageDlg::Show(bool show)
{
    bool changed = wxDialog::Show(show);
    m_shown = show;
    if (m_destroying)
        return changed;
    // The events handled here may destroy this dialog: nothing of it is
    // touched after the yield.  A plain wxYield asserts when called inside
    // another yield.
    if (wxTheApp != nullptr)
        wxTheApp->Yield(true);
    return changed;
}

void ModelessMessageDlg::SetMessage(const wxString& message)
{
    if (message == m_message)
        return;
    m_message = message;
    m_textRow->Clear(true);
    m_textRow->Add(CreateShortenedText(this, message, MessageTextWidth(this)), 0, wxALL, 10);
    // Grown where the new text needs it, never shrunk: a notice whose
    // size follows every message would jump about.
    const wxSize needed = GetSizer()->GetMinSize();
    const wxSize client = GetClientSize();
    if (needed.x > client.x || needed.y > client.y) {
        SetClientSize(std::max(needed.x, client.x), std::max(needed.y, client.y));
        Centre(wxBOTH);
    }
    Layout();
}

bool ModelessMessageDlg::Destroy()
{
    m_destroying = true;
    return wxDialog::Destroy();
}

void ModelessMessageDlg::OnOk(wxCommandEvent&)
{
    m_pressedId = wxID_OK;
    Show(false);
    OkPressed();
}

void ModelessMessageDlg::OnCancel(wxCommandEvent&)
{
    // Escape asks for Cancel too; a Yes/No question without Cancel ignores it.
    if ((m_style & wxYES) != 0 && (m_style & wxNO) != 0 && (m_style & wxCANCEL) == 0)
        return;
    m_pressedId = wxID_CANCEL;
    Show(false);
    CancelPressed();
}

void ModelessMessageDlg::OnYes(wxCommandEvent&)
{
    m_pressedId = wxID_YES;
    Show(false);
    YesPressed();
}

void ModelessMessageDlg::OnNo(wxCommandEvent&)
{
    m_pressedId = wxID_NO;
    Show(false);
    NoPressed();
}

void ModelessMessageDlg::OnClose(wxCloseEvent& event)
{
    // The user cannot close the notice; its owner hides it.  A close that
    // cannot be refused (the program ending) goes the usual way.
    if (event.CanVeto())
        event.Veto();
    else
        event.Skip();
}
