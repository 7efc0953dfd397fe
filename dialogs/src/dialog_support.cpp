/*
 * Builds the button rows, group box widths and layout endings the dialogs have in common, and
 * refuses folder names the stored lists cannot hold. The row functions create buttons as children
 * of the window passed in and hand back a sizer for the caller to place; no state is kept between
 * calls. KeepItemsWhole measures the control as it stands, so its items must be in it first.
 */
#include "dialog_support.hpp"

#include <algorithm>

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "gui_base/NameFitting.hpp"

namespace qzgui {
namespace dialogs {

wxBoxSizer* OkCancelRow(wxWindow* parent)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxButton(parent, wxID_OK, "OK"), 0, wxALL, 5);
    row->Add(new wxButton(parent, wxID_CANCEL, "Cancel"), 0, wxALL, 5);
    return row;
}

wxBoxSizer* DefaultCancelRow(wxWindow* parent, const wxString& label)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* accept = new wxButton(parent, wxID_OK, label);
    accept->SetDefault();
    row->Add(accept, 0, wxALIGN_CENTER | wxALL, 5);
    row->Add(new wxButton(parent, wxID_CANCEL, wxS("Cancel")), 0, wxALIGN_CENTER | wxALL, 5);
    return row;
}

wxSize GroupBoxSizer::CalcMin()
{
    // GTK draws the caption inside the frame's border with room on both
    // sides of about a character and a half (at any text scale).
    wxSize least = wxStaticBoxSizer::CalcMin();
    const wxStaticBox* box = GetStaticBox();
    // A caption 100 pixels wide with characters of 8 needs 100 + 3 * 8 = 124 pixels; a box whose
    // contents are wider keeps their width.
    least.x = std::max(least.x, box->GetTextExtent(box->GetLabelText()).x + 3 * box->GetCharWidth());
    return least;
}

void KeepItemsWhole(wxWindow* list)
{
    const wxSize fixed = list->GetMinSize();
    // A minimum of (100, -1) and a best width of 140 give (140, -1): the height passes through
    // untouched.
    list->SetMinSize(wxSize(std::max(fixed.x, list->GetBestSize().x), fixed.y));
}

wxString FitName(wxWindow* list, const wxString& name, int characters)
{
    return qzgui::FitName(*list, name, characters);
}

wxSizer* FinishControls(wxWindow* parent, wxSizer* top, bool callFit, bool setSizer)
{
    if (setSizer) {
        parent->SetSizer(top);
        if (callFit)
            top->SetSizeHints(parent);
    }
    return top;
}

bool AcceptListedFolder(wxWindow* parent, const wxString& folder)
{
    if (!folder.Contains(";"))
        return true;
    wxMessageBox(wxString::Format("Folder '%s' contains the ';' character and cannot be used as an include folder",
                                  folder),
                 "Invalid folder", wxOK | wxICON_EXCLAMATION, parent);
    return false;
}

}  // namespace dialogs
}  // namespace qzgui
