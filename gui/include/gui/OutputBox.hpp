// The Results window: the read-only pane where jobs write their progress and
// the output of their tools.  A line that names a source location is a link:
// a double-click opens the location, a right press offers the jumps of the
// "ErrorMessageJumps" menu.  The window keeps nothing per line; each click
// parses the clicked line again, and its requests name the clicked row.
#pragma once

#include <wx/textctrl.h>

#include "cpp/Any.hpp"
#include "model/JobMessages.hpp"

class OutputBoxTextCtrl : public wxTextCtrl {
public:
    OutputBoxTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                      const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~OutputBoxTextCtrl() override;

    // The parse of the line last clicked (null before the first click on a
    // non-empty line).
    const qzrt::CompilerErrorInfo* GetClickedInfo() const { return m_clickedInfo.get(); }

    void OnMouseClickEvent(wxMouseEvent& event);
    void OnErrorPopupErrLocn(wxCommandEvent& event);
    void OnErrorPopupErrLocnClear(wxCommandEvent& event);
    void OnErrorPopupErrDecl(wxCommandEvent& event);
    void OnErrorPopupErrCtxt(wxCommandEvent& event);
    void OnErrorPopupErrUpvf(wxCommandEvent& event);

private:
    OutputBoxTextCtrl() = default;  // for the class information only
    void SelectRow(long row);
    // Posts CopyDataEvent `id` with the kind's location of the clicked line.
    void PostLocation(int id, qzrt::CompilerErrorInfoType::_eEnum kind);

    qzrt::_eHndl<qzrt::CompilerErrorInfo> m_clickedInfo;
    // The row of m_clickedInfo.
    long m_clickedRow = -1;

    wxDECLARE_DYNAMIC_CLASS(OutputBoxTextCtrl);
    wxDECLARE_EVENT_TABLE();
};
