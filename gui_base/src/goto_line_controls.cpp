/*
 * Builds a label and text field above OK and Cancel buttons, all children of the given parent, and
 * returns the sizer that lays them out.
 */
#include "gui_base/GotoLineControls.hpp"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui_base/TextField.hpp"

// With setSizer the parent takes over the returned sizer. Without it the caller must attach the
// result, and callFit has no effect.
wxSizer* CreateGotoLineControls(wxWindow* parent, bool callFit, bool setSizer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* lineRow = new wxBoxSizer(wxHORIZONTAL);
    auto* label = new wxStaticText(parent, ID_GOTO_LINE_LABEL, wxS("Line number:"),
                                   wxDefaultPosition, wxDefaultSize, 0, wxS("staticText"));
    lineRow->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* text = new qzgui::TextField(parent, ID_GOTO_LINE_TEXT, wxEmptyString, 0, 0, wxDefaultValidator,
                                     wxS("text"));
    lineRow->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    top->Add(lineRow, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(parent, wxID_OK, wxS("OK"));
    // Enter then presses OK.
    ok->SetDefault();
    buttonRow->Add(ok, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    buttonRow->Add(new wxButton(parent, wxID_CANCEL, wxS("Cancel")), 0,
                   wxALIGN_CENTER_VERTICAL | wxALL, 5);
    top->Add(buttonRow, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    if (setSizer) {
        parent->SetSizer(top);
        // SetSizeHints fits the window to the controls and makes that size its minimum, so it
        // needs the finished layout.
        if (callFit)
            top->SetSizeHints(parent);
    }
    return top;
}
