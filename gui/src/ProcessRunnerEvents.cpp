// Queued events from the runner's threads.
#include "gui/ProcessRunnerEvents.hpp"

#include "gui_base/Events.hpp"

void ProcessRunnerEvents::ChildOutput(unsigned serial, int stream, const char* data, std::size_t size)
{
    // Pieces are at most ProcessRunner::readSize bytes, far below INT_MAX.
    CopyDataEvent event(stream == 0 ? CopyDataStdOut : CopyDataStdErr, data, static_cast<int>(size), 0, 0);
    event.SetSerial(serial);
    wxPostEvent(&m_receiver, event);
}

void ProcessRunnerEvents::ChildEnded(unsigned serial)
{
    CopyDataEvent event(CopyDataStdOut, endLine, 0, wxString(kEndOfOutputMarker));
    event.SetSerial(serial);
    wxPostEvent(&m_receiver, event);
}
