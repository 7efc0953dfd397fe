// The main frame's handling of tool output: standard output and standard
// error of the running child into the Results window and the status bar,
// message records for the editor, progress texts of jobs, and the clearing
// of the Results window.
#include <wx/aui/aui.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "gui/EditorNotebook.hpp"
#include "gui/FrameOutput.hpp"
#include "gui/OutputBox.hpp"
#include "gui/ProcessRunner.hpp"
#include "gui/QzGuiFrame.hpp"
#include "gui_base/CommandIds.hpp"
#include "gui_base/GuiAssert.hpp"

namespace {

// The event text holds one character per byte of output.
std::string outputBytes(const wxString& text)
{
    std::string bytes;
    bytes.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
        bytes += static_cast<char>(static_cast<wxUniChar>(*it).GetValue() & 0xFF);
    return bytes;
}

// Empties a text control that may hold a large job's output.  The toolkit's
// text buffer tidies the style marks of a removed range in time that grows
// with the square of their number (seconds for the tens of thousands of
// styled lines of a large job, before the next job could start), so the text
// goes in pieces from its end.
void clearOutputText(wxTextCtrl& text)
{
    constexpr long kPiece = 64 * 1024;  // characters, some hundreds of lines
    for (long last = text.GetLastPosition(); last > kPiece; last -= kPiece)
        text.Remove(last - kPiece, last);
    text.SetValue(wxEmptyString);
}

bool isEndOfOutput(const CopyDataEvent& event)
{
    return event.GetLine() == ProcessRunnerEvents::endLine && event.GetText().length() == 1 &&
           event.GetText()[0] == kEndOfOutputMarker;
}

}  // namespace

void QzGuiFrame::CreateOutputHandling()
{
    m_outputState = new FrameOutputState(*this);
    m_processRunner = new qzgui::ProcessRunner(m_outputState->events);
    const int timer = wxWindow::NewControlId();
    m_outputState->childEnded.SetOwner(this, timer);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { PostJobStep(JobStepChildTerminated); }, timer);
}

void QzGuiFrame::DestroyOutputHandling()
{
    // Kills a running child and joins the readers: nothing is posted to
    // this frame afterwards.
    delete m_processRunner;
    m_processRunner = nullptr;
    delete m_outputState;
    m_outputState = nullptr;
}

void QzGuiFrame::NoteOutputHandled(const CopyDataEvent& event)
{
    FrameOutputState& state = *m_outputState;
    if (event.GetSerial() != state.handledSerial) {
        ReleaseHandledOutput();
        state.handledSerial = event.GetSerial();
    }
    if (!isEndOfOutput(event))
        state.handledBytes += event.GetText().length();
}

void QzGuiFrame::ReleaseHandledOutput()
{
    FrameOutputState& state = *m_outputState;
    if (state.handledBytes != 0 && m_processRunner != nullptr)
        m_processRunner->OutputHandled(static_cast<unsigned>(state.handledSerial), state.handledBytes);
    state.handledBytes = 0;
}

bool QzGuiFrame::OutputAbandoned(const CopyDataEvent& event)
{
    if (m_stoppedByClose == 0 || event.GetSerial() != m_stoppedByClose)
        return false;
    // The child's end still frees the runner, but no job step follows.
    if (isEndOfOutput(event) && m_processRunner != nullptr)
        m_processRunner->EndDelivered(static_cast<unsigned>(event.GetSerial()));
    return true;
}

void QzGuiFrame::HandleOutputText(CopyDataEvent& event, qzgui::LineAssembler& lines)
{
    QZ_GUI_CHECK("frame_output", m_projectOpen);
    if (m_jobPhase == 2 && !m_progressShown) {
        SetStatusMessage(CurrentProgressText());
        m_progressShown = true;
    }
    std::vector<std::wstring> complete;
    bool ended = isEndOfOutput(event);
    if (ended) {
        m_outputState->stdoutLines.Flush(complete);
        m_outputState->stderrLines.Flush(complete);
    } else {
        std::string bytes = outputBytes(event.GetText());
        lines.Add(bytes.data(), bytes.size(), complete);
    }
    WriteOutputLines(complete);
    if (ended) {
        if (m_processRunner != nullptr)
            m_processRunner->EndDelivered(static_cast<unsigned>(event.GetSerial()));
        m_outputState->childEnded.StartOnce(1);
    }
    EnsureOutputIsVisible();
    KillIfStopRequested();
}

void QzGuiFrame::OnCatchStdOut(CopyDataEvent& event)
{
    NoteOutputHandled(event);
    if (OutputAbandoned(event))
        return;
    HandleOutputText(event, m_outputState->stdoutLines);
}

void QzGuiFrame::OnCatchStdErr(CopyDataEvent& event)
{
    NoteOutputHandled(event);
    if (OutputAbandoned(event))
        return;
    if (m_stderrToResults) {
        HandleOutputText(event, m_outputState->stderrLines);
        return;
    }
    QZ_GUI_CHECK("frame_output", m_projectOpen);
    std::string bytes = outputBytes(event.GetText());
    std::wstring status;
    if (wxStatusBar* bar = GetStatusBar())
        status = bar->GetStatusText(1).ToStdWstring();
    qzgui::ApplyProgressText(status, m_outputState->progress.Decode(bytes.data(), bytes.size()));
    m_toolStatusShown = true;
    SetStatusMessage(status);
    KillIfStopRequested();
}

void QzGuiFrame::OnOutputIdle()
{
    if (m_outputState != nullptr)
        ReleaseHandledOutput();
}

void QzGuiFrame::copyOutputLine(const wxString& line)
{
    std::vector<std::wstring> lines{line.ToStdWstring()};
    WriteOutputLines(lines);
}

void QzGuiFrame::WriteOutputLines(const std::vector<std::wstring>& lines)
{
    if (lines.empty())
        return;
    if (!QZ_GUI_CHECK("frame_output", m_results != nullptr))
        return;
    std::vector<qzgui::OutputRun> runs;
    qzgui::MessageRecorder recorder(m_messages, m_lastMessage);
    const std::size_t known = m_messages.size();
    for (const std::wstring& line : lines)
        recorder.AddLine(line, runs);
    // The lines they name are lines of the files as the running child read
    // them.
    for (std::size_t i = known; i < m_messages.size(); ++i)
        m_messages[i].trackingMark = m_runMark;
    // Consecutive lines of one style go in with one append, and the window
    // scrolls once.
    for (const qzgui::OutputRun& run : runs) {
        const wxTextAttr* style = &m_defaultStyle;
        if (run.style == qzgui::OutputStyle::error)
            style = &m_errorStyle;
        else if (run.style == qzgui::OutputStyle::warning)
            style = &m_warningStyle;
        else if (run.style == qzgui::OutputStyle::information)
            style = &m_infoStyle;
        m_results->SetDefaultStyle(*style);
        m_results->AppendText(run.text);
    }
    m_results->SetDefaultStyle(m_defaultStyle);
    m_results->ShowPosition(m_results->GetLastPosition() - 1);
}

void QzGuiFrame::AppendResultsText(const wxString& text, bool prefix, bool leadingNewline)
{
    wxString built = prefix ? "Tessivar: " + text : text;
    if (leadingNewline)
        built = "\n" + built;
    if (m_results != nullptr)
        m_results->AppendText(built);
    EnsureOutputIsVisible();
}

void QzGuiFrame::EnsureOutputIsVisible()
{
    wxAuiPaneInfo& pane = m_auiManager.GetPane("p_results");
    if (pane.IsOk() && pane.IsFloating()) {
        if (!QZ_GUI_CHECK("frame_output", pane.frame != nullptr))
            return;  // "Must have the associated frame if floating"
        pane.frame->Raise();
    }
    if (m_resultsCleared) {
        m_resultsCleared = false;
        if (!m_jobRunning)
            EnableClearResults(true);
    }
}

void QzGuiFrame::ClearResults()
{
    if (m_results != nullptr) {
        m_results->SetDefaultStyle(m_defaultStyle);
        clearOutputText(*m_results);
    }
    m_resultsCleared = true;
    m_resultsRuns.clear();
    EnableClearResults(false);
    if (m_editorNotebook != nullptr)
        m_editorNotebook->ClearAnnotations();
}

void QzGuiFrame::OnClearResults(wxCommandEvent&) { ClearResults(); }

void QzGuiFrame::KillIfStopRequested()
{
    if (m_killOnOutput && m_processRunner != nullptr)
        m_processRunner->Kill();
}

wxString QzGuiFrame::CurrentProgressText() const
{
    qzrt::_eSeq<wchar_t> text = m_invocation.progressText();
    std::wstring wide;
    for (int i = 0; i < text.size(); ++i)
        wide += text.at(i);
    return wxString(wide);
}
