// The program's own event types.
//
// CopyDataEvent carries a text and two integers to the main frame: output of
// a child process from its reader threads, and the locations and documents
// that the Results window and the start-up code ask the frame to open.  It is
// a plain event, so one posted to a child window stays there.
//
// A job step is a plain command event of the type QZ_EVT_JOB_STEP whose id is
// the step; posted to an editor it travels up to the main frame.
//
// QZ_EVT_PROJECT_FILES_CHANGED (a command event, id 0) is sent by the frame to
// the application object after project members were added or removed.
//
// Both queued kinds are always posted (wxPostEvent / QueueEvent), never
// handled synchronously by their sender.
#pragma once

#include <wx/event.h>
#include <wx/string.h>

// What a CopyDataEvent asks for (its id).
enum CopyDataId {
    CopyDataStdOut = 0,          // a piece of standard output, or the end marker
    CopyDataStdErr = 1,          // a piece of standard error
    CopyDataOpenLocation = 2,    // open the file at line and column
    CopyDataShowHtml = 3,        // show an HTML document in the desktop viewer
    CopyDataClearAnnotation = 4, // clear the annotation at the file's line
    CopyDataStartupProject = 5,  // open the start-up project
};

// The steps of a job and the other deferred actions (a job step's id).
enum JobStepId {
    JobStepStartJob = 1,
    JobStepStartPreprocessor = 2,
    JobStepStartCompiler = 3,
    JobStepStartPostBuild = 4,
    JobStepChildTerminated = 5,
    JobStepUmlImportDialog = 6,  // the UML import dialog's own step
    JobStepRefreshCommands = 7,
};

// The one-character text that ends a child's standard output.
constexpr wchar_t kEndOfOutputMarker = L'\x0004';

class CopyDataEvent : public wxEvent {
public:
    CopyDataEvent();
    CopyDataEvent(int id, int line, int column, const wxString& text);
    // The bytes become the characters of the same codes (ISO-8859-1); a
    // length of -1 means up to the terminating zero.
    CopyDataEvent(int id, const char* text, int length, int line, int column);
    ~CopyDataEvent() override;

    wxEvent* Clone() const override;

    const wxString& GetText() const { return m_text; }
    int GetLine() const { return m_line; }
    int GetColumn() const { return m_column; }
    // The serial number of the child whose output this is; 0 when the event
    // does not come from a child's reader.
    unsigned long GetSerial() const { return m_serial; }
    void SetSerial(unsigned long serial) { m_serial = serial; }
    // The Results window row a location was read from; -1 when the request
    // does not come from the Results window.
    long GetResultsRow() const { return m_resultsRow; }
    void SetResultsRow(long row) { m_resultsRow = row; }

    wxString m_text;
    int m_line = 0;
    int m_column = 0;
    unsigned long m_serial = 0;
    long m_resultsRow = -1;

private:
    wxDECLARE_DYNAMIC_CLASS(CopyDataEvent);
};

wxDECLARE_EVENT(QZ_EVT_COPY_DATA, CopyDataEvent);
wxDECLARE_EVENT(QZ_EVT_JOB_STEP, wxCommandEvent);
wxDECLARE_EVENT(QZ_EVT_PROJECT_FILES_CHANGED, wxCommandEvent);

typedef void (wxEvtHandler::*CopyDataEventFunction)(CopyDataEvent&);
#define CopyDataEventHandler(func) wxEVENT_HANDLER_CAST(CopyDataEventFunction, func)

// Static event-table entries.
#define EVT_COPY_DATA(id, func) wx__DECLARE_EVT1(QZ_EVT_COPY_DATA, id, CopyDataEventHandler(func))
#define EVT_JOB_STEP(id, func) \
    wx__DECLARE_EVT1(QZ_EVT_JOB_STEP, id, wxCommandEventHandler(func))
#define EVT_PROJECT_FILES_CHANGED(id, func) \
    wx__DECLARE_EVT1(QZ_EVT_PROJECT_FILES_CHANGED, id, wxCommandEventHandler(func))

// Queues job step `id` to `receiver`.
void PostJobStep(wxEvtHandler* receiver, int id);
