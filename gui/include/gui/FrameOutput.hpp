// What the main frame keeps for the output of the tools it runs, besides the
// members its jobs read and set: the bridge from the runner's threads, one
// line buffer per stream, the decoder of progress text, and the count of
// output handled since the event loop last went idle.
#pragma once

#include <cstddef>

#include <wx/timer.h>

#include "gui/OutputLines.hpp"
#include "gui/ProcessRunnerEvents.hpp"

struct FrameOutputState {
    explicit FrameOutputState(wxEvtHandler& frame) : events(frame) {}

    ProcessRunnerEvents events;
    qzgui::LineAssembler stdoutLines;
    qzgui::LineAssembler stderrLines;  // when standard error goes to the Results window
    qzgui::ProgressDecoder progress;
    // Output of this child handled since the last idle turn; the runner
    // hears of it when the event loop goes idle, so that a flood of output
    // never keeps painting and input waiting.
    unsigned long handledSerial = 0;
    std::size_t handledBytes = 0;
    // Posts the job step of a child's end on the next turn of the event
    // loop, so that the end's work never adds to the last output's turn.
    wxTimer childEnded;
};
