// The Results window: clicks on message lines and their context menu.
#include "gui/OutputBox.hpp"

#include <wx/menu.h>

#include <memory>

#include "gui/EditorNotebook.hpp"
#include "gui/QzGuiApp.hpp"
#include "gui/QzGuiFrame.hpp"
#include "gui_base/CommandIds.hpp"
#include "gui_base/Events.hpp"
#include "gui_base/GuiAssert.hpp"
#include "gui_base/GuiUtils.hpp"
#include "gui_base/UiSeams.hpp"

using qzrt::CompilerErrorInfo;
using qzrt::CompilerErrorInfoType;

namespace {

qzrt::_eSeq<wchar_t> toSeq(const wxString& text)
{
    std::wstring wide = text.ToStdWstring();
    return qzrt::_eSeq<wchar_t>::fromLiteral(static_cast<int>(wide.size()), wide.data());
}

wxString fromSeq(const qzrt::_eSeq<wchar_t>& seq)
{
    std::wstring wide;
    wide.reserve(static_cast<std::size_t>(seq.size()));
    for (int i = 0; i < seq.size(); ++i)
        wide += seq.at(i);
    return wxString(wide);
}

// The main frame, to which the window's requests go; the frame the window
// sits in (also when its pane floats) before the application knows it.
QzGuiFrame* mainFrame(wxWindow* window)
{
    if (QzGuiFrame* frame = GetMainFrame())
        return frame;
    for (wxWindow* w = window; w != nullptr; w = w->GetParent())
        if (auto* frame = dynamic_cast<QzGuiFrame*>(w))
            return frame;
    return nullptr;
}

}  // namespace

// Lets wxWidgets create the control by its class name, which requires a default constructor.
wxIMPLEMENT_DYNAMIC_CLASS(OutputBoxTextCtrl, wxTextCtrl);

// Double click and right click share one handler. The menu commands carry no row or text; their
// handlers work on the message remembered by the last click.
wxBEGIN_EVENT_TABLE(OutputBoxTextCtrl, wxTextCtrl)
    EVT_LEFT_DCLICK(OutputBoxTextCtrl::OnMouseClickEvent)
    EVT_RIGHT_DOWN(OutputBoxTextCtrl::OnMouseClickEvent)
    EVT_MENU(IdGoToErrorLocation, OutputBoxTextCtrl::OnErrorPopupErrLocn)
    EVT_MENU(IdClearAnnotation, OutputBoxTextCtrl::OnErrorPopupErrLocnClear)
    EVT_MENU(IdGoToDeclaration, OutputBoxTextCtrl::OnErrorPopupErrDecl)
    EVT_MENU(IdGoToErrorContext, OutputBoxTextCtrl::OnErrorPopupErrCtxt)
    EVT_MENU(IdGoToProofInformation, OutputBoxTextCtrl::OnErrorPopupErrUpvf)
wxEND_EVENT_TABLE()

OutputBoxTextCtrl::OutputBoxTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value,
                                     const wxPoint& position, const wxSize& size)
    : wxTextCtrl(parent, id, value, position, size,
                 wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxHSCROLL | wxTE_NOHIDESEL,
                 wxDefaultValidator, "text")
{
}

OutputBoxTextCtrl::~OutputBoxTextCtrl() = default;

// Selects a row's text without its line break: a row of 15 characters starting at position 120
// gives the range 120 to 135. XYToPosition returns -1 for a position that does not exist, and the
// selection is then left as it is.
void OutputBoxTextCtrl::SelectRow(long row)
{
    long start = XYToPosition(0, row);
    long end = XYToPosition(GetLineLength(row), row);
    if (start >= 0 && end >= start)
        SetSelection(start, end);
}

// Turns the clicked row into a parsed message. A double click opens its location at once, a right
// click offers the menu; a row without an error location does neither.
void OutputBoxTextCtrl::OnMouseClickEvent(wxMouseEvent& event)
{
    // The event is not passed on: no word selection, no stock context menu.
    long row = 0;
    if (HitTest(event.GetPosition(), static_cast<long*>(nullptr), &row) == wxTE_HT_UNKNOWN)
        return;
    wxString text = GetLineText(row);
    if (text.empty())
        return;
    // Stored before parsing, so a click on any non-empty row replaces the earlier message, even if
    // the new row turns out not to hold one. Row and message are set together because PostLocation
    // sends them as a pair.
    m_clickedInfo = qzrt::_eHndl<CompilerErrorInfo>(new CompilerErrorInfo(toSeq(text)));
    m_clickedRow = row;
    CompilerErrorInfo& info = *m_clickedInfo;
    // Parsing comes before the location is read; it fills in the location for the kind asked for.
    if (!info.parseErrorLine(CompilerErrorInfoType::errorLoc))
        return;
    QZ_GUI_CHECK("OutputBox", info.hasLocation(CompilerErrorInfoType::errorLoc));
    qzrt::CompilerErrorLocation where = info.getLocationByType(CompilerErrorInfoType::errorLoc);

    if (event.GetEventType() == wxEVT_LEFT_DCLICK) {
        SelectRow(row);
        PostLocation(CopyDataOpenLocation, CompilerErrorInfoType::errorLoc);
        return;
    }

    // The click is not passed on, so the control has to take the focus itself.
    SetFocus();
    SelectRow(row);
    std::unique_ptr<wxMenu> menu(CreatePopupMenu("ErrorMessageJumps"));
    if (!menu)
        return;
    // These calls do two jobs: each result enables its command, and a successful parse leaves the
    // location in the message for PostLocation to read later. Dropping one would leave its command
    // without a location.
    menu->Enable(IdGoToDeclaration, info.parseErrorLine(CompilerErrorInfoType::declarationLoc));
    menu->Enable(IdGoToErrorContext, info.parseErrorLine(CompilerErrorInfoType::contextLoc));
    menu->Enable(IdGoToProofInformation, info.parseErrorLine(CompilerErrorInfoType::unprovenFileLoc));
    QzGuiFrame* frame = mainFrame(this);
    // "Clear annotation" only where the file's editor shows one on the line
    // where the message's line now is.
    menu->Enable(IdClearAnnotation, frame && frame->m_editorNotebook &&
                                        frame->m_editorNotebook->HasAnnotationAt(fromSeq(where.file), where.line,
                                                                                 frame->m_trackingId,
                                                                                 frame->ResultsRowMark(row)));
    // The error location was parsed above, or this point would not have been reached.
    menu->Enable(IdGoToErrorLocation, true);
    qzgui::ShowPopupMenu(*this, *menu, event.GetPosition());
}

// Sends the frame a request for one location of the clicked message; id says what to do with it,
// kind which location to use. That kind must have been parsed already, as the click handler does
// before it enables a command.
void OutputBoxTextCtrl::PostLocation(int id, CompilerErrorInfoType::_eEnum kind)
{
    // There is no message until a non-empty row has been clicked.
    if (!m_clickedInfo)
        return;
    QZ_GUI_CHECK("OutputBox", m_clickedInfo->hasLocation(kind));
    QzGuiFrame* frame = mainFrame(this);
    if (!frame)
        return;
    // This kind is sent as a file name alone, with zero for line and column and no row attached.
    if (kind == CompilerErrorInfoType::unprovenFileLoc) {
        wxPostEvent(frame, CopyDataEvent(id, 0, 0, fromSeq(m_clickedInfo->locationFile(kind))));
        return;
    }
    qzrt::CompilerErrorLocation where = m_clickedInfo->getLocationByType(kind);
    // The row tells the frame which run printed the line, and so which text
    // of the file its lines belong to.
    CopyDataEvent request(id, where.line, where.column, fromSeq(where.file));
    request.SetResultsRow(m_clickedRow);
    // wxPostEvent queues a copy, so the local event may go out of scope, and the frame acts only
    // after the present handler has returned.
    wxPostEvent(frame, request);
}

void OutputBoxTextCtrl::OnErrorPopupErrLocn(wxCommandEvent&)
{
    PostLocation(CopyDataOpenLocation, CompilerErrorInfoType::errorLoc);
}

void OutputBoxTextCtrl::OnErrorPopupErrLocnClear(wxCommandEvent&)
{
    // Uses the same location as the jump to the error; only the request id differs.
    PostLocation(CopyDataClearAnnotation, CompilerErrorInfoType::errorLoc);
}

void OutputBoxTextCtrl::OnErrorPopupErrDecl(wxCommandEvent&)
{
    PostLocation(CopyDataOpenLocation, CompilerErrorInfoType::declarationLoc);
}

void OutputBoxTextCtrl::OnErrorPopupErrCtxt(wxCommandEvent&)
{
    PostLocation(CopyDataOpenLocation, CompilerErrorInfoType::contextLoc);
}

void OutputBoxTextCtrl::OnErrorPopupErrUpvf(wxCommandEvent&)
{
    // Asks for the file to be shown as HTML instead of opening a location in an editor.
    PostLocation(CopyDataShowHtml, CompilerErrorInfoType::unprovenFileLoc);
}
