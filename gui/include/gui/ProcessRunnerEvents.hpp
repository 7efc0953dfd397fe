// The bridge from the runner's threads to the GUI thread: each piece of a
// child's output becomes a queued CopyDataEvent for the receiver (id 0 or 1,
// the bytes as characters of the same codes), and the child's end becomes
// id 0 with the end marker alone and the line number endLine, so that a
// tool's own U+0004 byte is never taken for the end.  Every event carries
// the child's serial number.
#pragma once

#include <wx/event.h>

#include "gui/ProcessRunner.hpp"

class ProcessRunnerEvents : public qzgui::ChildOutputSink {
public:
    static constexpr int endLine = 1;

    // The receiver must outlive the runner that uses this sink (the runner
    // joins its threads when it is destroyed).
    explicit ProcessRunnerEvents(wxEvtHandler& receiver) : m_receiver(receiver) {}

    void ChildOutput(unsigned serial, int stream, const char* data, std::size_t size) override;
    void ChildEnded(unsigned serial) override;

private:
    wxEvtHandler& m_receiver;
};
