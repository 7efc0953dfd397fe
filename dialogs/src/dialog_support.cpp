#include "dialog_support.hpp"

#include <algorithm>

#include <wx/button.h>
#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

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
    least.x = std::max(least.x, box->GetTextExtent(box->GetLabelText()).x + 3 * box->GetCharWidth());
    return least;
}

void KeepItemsWhole(wxWindow* list)
{
    const wxSize fixed = list->GetMinSize();
    list->SetMinSize(wxSize(std::max(fixed.x, list->GetBestSize().x), fixed.y));
}

wxString FitName(wxWindow* list, const wxString& name, int characters)
{
    const int number = wxDisplay::GetFromWindow(list);
    const wxRect area = wxDisplay(number == wxNOT_FOUND ? 0u : unsigned(number)).GetClientArea();
    const int room = std::min(characters * list->GetCharWidth(), area.width / 4);
    wxClientDC dc(list);
    dc.SetFont(list->GetFont());
    if (dc.GetTextExtent(name).x <= room)
        return name;
    return wxControl::Ellipsize(name, dc, wxELLIPSIZE_MIDDLE, room, wxELLIPSIZE_FLAGS_NONE);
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
