#include "dialogs/DisplayFit.hpp"

#include <algorithm>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/eventfilter.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

namespace qzgui {

namespace {

// The name of the scrolled area, by which it is found again.
const char kAreaName[] = "displayFitArea";

// The work area of the display that shows `window` (the first one before
// it is shown).
wxRect workArea(wxWindow& window)
{
    const int number = wxDisplay::GetFromWindow(&window);
    return wxDisplay(number == wxNOT_FOUND ? 0u : unsigned(number)).GetClientArea();
}

// A row of the dialog's own buttons (OK, Cancel, Close...): a horizontal box
// sizer holding one, found depth first below `sizer`.
wxSizer* findButtonRow(wxSizer& sizer)
{
    for (wxSizerItem* item : sizer.GetChildren()) {
        wxSizer* inner = item->GetSizer();
        if (inner == nullptr)
            continue;
        auto* box = dynamic_cast<wxBoxSizer*>(inner);
        if (box != nullptr && box->GetOrientation() == wxHORIZONTAL && dynamic_cast<wxStaticBoxSizer*>(box) == nullptr) {
            for (wxSizerItem* entry : box->GetChildren()) {
                const int id = entry->GetWindow() != nullptr ? entry->GetWindow()->GetId() : wxID_NONE;
                if (dynamic_cast<wxButton*>(entry->GetWindow()) != nullptr
                    && (id == wxID_OK || id == wxID_CANCEL || id == wxID_CLOSE || id == wxID_YES || id == wxID_NO))
                    return box;
            }
        }
        if (wxSizer* found = findButtonRow(*inner))
            return found;
    }
    return nullptr;
}

// Whether `window` is one of the windows `sizer` (or a sizer below it) lays
// out.
bool laysOut(wxSizer& sizer, wxWindow* window)
{
    for (wxSizerItem* item : sizer.GetChildren()) {
        if (item->GetWindow() == window)
            return true;
        if (item->GetSizer() != nullptr && laysOut(*item->GetSizer(), window))
            return true;
    }
    return false;
}

// Takes `row` out of whichever sizer below `sizer` holds it; true if found.
bool detach(wxSizer& sizer, wxSizer* row)
{
    if (sizer.Detach(row))
        return true;
    for (wxSizerItem* item : sizer.GetChildren())
        if (item->GetSizer() != nullptr && detach(*item->GetSizer(), row))
            return true;
    return false;
}

// Moves the dialog's controls, but for its button row, into a scrolled area
// laid out by the dialog's sizer; the dialog's new sizer holds the area
// above the row.
wxScrolledWindow* makeArea(wxDialog& dialog)
{
    wxSizer* top = dialog.GetSizer();
    wxSizer* row = findButtonRow(*top);
    if (row != nullptr && !detach(*top, row))
        row = nullptr;
    auto* area = new wxScrolledWindow(&dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxHSCROLL | wxVSCROLL | wxTAB_TRAVERSAL, kAreaName);
    // Moved while the area is hidden: the toolkit hides what it moves into
    // a shown window until the program is next idle, and lays it out only
    // then.
    area->Hide();
    const wxWindowList children = dialog.GetChildren();
    for (wxWindow* child : children)
        if (child != area && !child->IsTopLevel() && (row == nullptr || !laysOut(*row, child)))
            child->Reparent(area);
    area->Show();
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(area, 1, wxEXPAND);
    if (row != nullptr)
        column->Add(row, 0, wxALIGN_CENTER | wxALL, 5);
    dialog.SetSizer(column, false);
    area->SetSizer(top);
    area->SetScrollRate(dialog.GetCharWidth(), dialog.GetCharHeight());
    return area;
}

// Keeps `dialog` within the work area: the scrolled area once its controls
// need more room than there is.  With `refit` the dialog takes the least
// size its sizer needs; else a dialog that fits keeps its size, but for what
// reaches past the work area.
void keepOnDisplay(wxDialog& dialog, bool refit)
{
    wxSizer* top = dialog.GetSizer();
    if (top == nullptr)
        return;
    const wxRect work = workArea(dialog);
    // The window manager's frame around the client area, where there is one.
    const wxSize frame = dialog.GetSize() - dialog.GetClientSize();
    const wxSize room(work.width - std::max(frame.x, 0), work.height - std::max(frame.y, 0));
    wxScrolledWindow* area = DisplayFitArea(dialog);
    if (area == nullptr) {
        const wxSize least = top->GetMinSize();
        if (least.x > room.x || least.y > room.y)
            area = makeArea(dialog);
    }
    if (area != nullptr) {
        // The area is as large as its controls need, up to what leaves the
        // button row room on the work area; a scroll bar along one edge
        // takes room from the other direction.
        area->SetMinSize(wxSize(0, 0));
        const wxSize rest = dialog.GetSizer()->GetMinSize();
        const wxSize inside = area->GetSizer()->GetMinSize();
        const wxSize most(room.x, room.y - rest.y);
        const int bar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, &dialog);
        wxSize size(std::min(inside.x, most.x), std::min(inside.y, most.y));
        if (inside.y > most.y)
            size.x = std::min(inside.x + bar, most.x);
        if (inside.x > most.x)
            size.y = std::min(inside.y + bar, most.y);
        area->SetMinSize(size);
        area->FitInside();
        refit = true;
    }
    if (refit) {
        dialog.GetSizer()->SetSizeHints(&dialog);
    } else {
        const wxSize client = dialog.GetClientSize();
        if (client.x > room.x || client.y > room.y)
            dialog.SetClientSize(std::min(client.x, room.x), std::min(client.y, room.y));
    }
    dialog.Layout();
    // Wholly on the work area.
    wxRect rect = dialog.GetScreenRect();
    if (!work.Contains(rect)) {
        rect.x = std::max(work.x, std::min(rect.x, work.GetRight() + 1 - rect.width));
        rect.y = std::max(work.y, std::min(rect.y, work.GetBottom() + 1 - rect.height));
        dialog.Move(rect.GetPosition());
    }
}

// Called by the toolkit as a dialog is shown, before it is on screen (where
// its controls can still be moved into the scrolled area).
class DisplayFitAdapter : public wxDialogLayoutAdapter {
public:
    bool CanDoLayoutAdaptation(wxDialog* dialog) override
    {
        return dialog->GetSizer() != nullptr && DisplayFitArea(*dialog) == nullptr;
    }
    bool DoLayoutAdaptation(wxDialog* dialog) override
    {
        keepOnDisplay(*dialog, false);
        return true;
    }
};

// Installs the adapter once the toolkit has put its own in place (as it
// starts), and fits each dialog again once its own handling of its
// initialisation has filled its controls.
class DisplayFitFilter : public wxEventFilter {
public:
    int FilterEvent(wxEvent& event) override
    {
        if (!m_adapting && wxDialog::GetLayoutAdapter() != nullptr) {
            m_adapting = true;
            delete wxDialog::SetLayoutAdapter(new DisplayFitAdapter);
        }
        if (event.GetEventType() == wxEVT_SIZE) {
            // The toolkit sizes and places a dialog again once on screen
            // (with its theme's real sizes): kept on the work area after that.
            auto* dialog = dynamic_cast<wxDialog*>(event.GetEventObject());
            if (dialog != nullptr && dialog->IsShown() && dialog->GetSizer() != nullptr) {
                wxWeakRef<wxDialog> resized(dialog);
                dialog->CallAfter([resized] {
                    if (resized)
                        keepOnDisplay(*resized, false);
                });
            }
            return Event_Skip;
        }
        if (event.GetEventType() != wxEVT_INIT_DIALOG || &event == m_handling)
            return Event_Skip;
        auto* dialog = dynamic_cast<wxDialog*>(event.GetEventObject());
        if (dialog == nullptr || dialog->GetSizer() == nullptr)
            return Event_Skip;
        // The dialog's own handling first (it fills the controls), then the
        // fit to what they now need.
        wxEvent* outer = m_handling;
        m_handling = &event;
        dialog->GetEventHandler()->ProcessEvent(event);
        m_handling = outer;
        keepOnDisplay(*dialog, false);
        return Event_Processed;
    }

private:
    bool m_adapting = false;
    wxEvent* m_handling = nullptr;
};

}  // namespace

wxScrolledWindow* DisplayFitArea(wxDialog& dialog)
{
    for (wxWindow* child : dialog.GetChildren())
        if (child->GetName() == kAreaName)
            if (auto* area = dynamic_cast<wxScrolledWindow*>(child))
                return area;
    return nullptr;
}

void FitDialogToDisplay(wxDialog& dialog)
{
    keepOnDisplay(dialog, true);
}

void InstallDisplayFit()
{
    // Lives as long as the program: the toolkit's list of filters holds it.
    static DisplayFitFilter* filter = nullptr;
    if (filter != nullptr)
        return;
    filter = new DisplayFitFilter;
    wxEvtHandler::AddFilter(filter);
    wxDialog::EnableLayoutAdaptation(true);
}

}  // namespace qzgui
