// A job's messages into the Results window and the editor's boxes when they
// name few lines, beside the same number spread over as many lines.
//
// A real main window with a project of two sources open in tabs runs a Check
// job whose tool (the stand-in) prints 50,000 message lines: on the five
// lines of the first source (tens of thousands of messages per box), or one
// on each line of a second source of 50,000 lines.  The messages' file is
// the current tab, so its boxes are laid out and drawn.  Timed from the job's
// completion box until every message is in its editor and the window has
// drawn them (the window is idle again), and from the request to the same
// point.  Reported: both times of both cases and the ratio few / spread of
// the time after the job's end (near 1 when the cost grows with the messages
// however few lines they name).  Three runs.
//
// Needs a display.  QZ_BENCH_SMOKE makes it small.  A run that goes wrong
// (messages or boxes missing) fails the program.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/modalhook.h>

#include "bench_job_window.hpp"
#include "bench_util.hpp"
#include "cpp/StdText.hpp"
#include "editor/Edit.hpp"
#include "gui/EditorNotebook.hpp"
#include "gui/QzGuiFrame.hpp"
#include "gui/Startup.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "model/GuiServices.hpp"
#include "model/InvocationInfo.hpp"

namespace {

using guibench::fail;
using guibench::JobServices;
using guibench::runUntil;

using benchutil::Clock;

// Nothing is left to do: no queued events, no window system events, and an
// idle turn asks for no more.
bool idle()
{
    return !wxTheApp->HasPendingEvents() && !wxEventLoopBase::GetActive()->Pending() && !wxTheApp->ProcessIdle();
}

// Answers the job's completion box at once and notes when it came.
class CompletionBox : public wxModalDialogHook {
public:
    Clock::time_point shown;
    int boxes = 0;

protected:
    int Enter(wxDialog*) override
    {
        shown = Clock::now();
        ++boxes;
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

// `count` messages on `file`, message i on line i % lines + 1: errors,
// warnings and information in turn.
std::string messages(const wxString& file, long count, long lines)
{
    static const char* const kinds[] = {"Error! Type mismatch in call %ld", "Warning! Unable to prove %ld",
                                        "Information! Unproven in context of class Queue %ld"};
    const std::string name = file.utf8_string();
    std::string text;
    char message[200], line[800];
    for (long i = 0; i < count; ++i) {
        std::snprintf(message, sizeof message, kinds[i % 3], i);
        std::snprintf(line, sizeof line, "%s (%ld,5): %s [Queue.qz (20,9)]\n", name.c_str(), i % lines + 1,
                      message);
        text += line;
    }
    return text;
}

// A main window with a project of two sources in a temporary folder, both
// open: one of five lines and one of `spreadLines`; the stand-in is its tool.
class Window {
public:
    explicit Window(long spreadLines) : few(m_project.Source("Few.qz")), spread(m_project.Source("Spread.qz"))
    {
        std::ofstream(few.utf8_string(), std::ios::binary) << "class Few\n  value := 1;\n  value := 2;\n"
                                                              "  value := 3;\nend\n";
        std::string text;
        for (long l = 1; l <= spreadLines; ++l)
            text += "    value := value + " + std::to_string(l) + ";\n";
        std::ofstream(spread.utf8_string(), std::ios::binary) << text;
        m_project.Open({few, spread}, box);
        frame = m_project.frame;
        runUntil(idle, std::chrono::seconds(30));
    }

    struct Times {
        double afterEnd = 0, whole = 0;
    };
    // Runs a Check whose tool prints `text` (`count` messages on `lines`
    // lines of `file`) with `file` the current tab, until the window is idle
    // again; false when it did not get there or a box is missing.
    bool Run(const wxString& file, const std::string& text, long count, long lines, Times& times)
    {
        EditorNotebook& notebook = *frame->m_editorNotebook;
        notebook.ClearAnnotations();
        const int page = notebook.FindPageByFileName(file);
        notebook.SetSelection(static_cast<std::size_t>(page));
        qzgui::Edit& edit = *notebook.GetEdit(page);
        edit.GotoPos(0);
        m_project.Script(text);
        runUntil(idle, std::chrono::seconds(30));
        const int boxes = box.boxes;
        const Clock::time_point start = Clock::now();
        frame->StoreJobRequest(qzrt::InvocationInfo(qzrt::OptionType::Check, true));
        if (!runUntil(
                [&] {
                    return box.boxes > boxes && !frame->m_invocationSet && !frame->m_jobActive
                           && !notebook.AnnotationsPending() && idle();
                },
                std::chrono::minutes(30)))
            return false;
        // The boxes in view are drawn.
        edit.Update();
        const Clock::time_point end = Clock::now();
        times.afterEnd = benchutil::seconds(box.shown, end);
        times.whole = benchutil::seconds(start, end);
        // Each line's box shows its messages, or its first ones and a row
        // counting the rest.
        long rows = 0, expected = 0;
        for (int line = 0; line < edit.GetLineCount(); ++line)
            rows += edit.AnnotationGetLines(line);
        for (long line = 0; line < std::min(count, lines); ++line) {
            const long here = count / lines + (line < count % lines ? 1 : 0);
            expected += here <= qzgui::Edit::kMaxBoxMessages ? here : qzgui::Edit::kMaxBoxMessages + 1;
        }
        return static_cast<long>(frame->m_messages.size()) == count && rows == expected;
    }

    // Before the project, which has it answer until the window goes.
    CompletionBox box;

private:
    guibench::JobProject m_project{"qzbenchboxes"};

public:
    QzGuiFrame* frame = nullptr;
    wxString few, spread;
};

void BM_MessagesOnFewLines(benchmark::State& state)
{
    const long count = benchutil::smokeRun() ? 2000 : 50000;
    Window window(count);
    const std::string few = messages(window.few, count, 5);
    const std::string spread = messages(window.spread, count, count);
    for (auto _ : state) {
        Window::Times fewTimes, spreadTimes;
        if (!window.Run(window.few, few, count, 5, fewTimes)
            || !window.Run(window.spread, spread, count, count, spreadTimes)) {
            fail(state, "the job did not end, or messages or boxes are missing");
            break;
        }
        state.SetIterationTime(fewTimes.afterEnd);
        state.counters["messages"] = static_cast<double>(count);
        state.counters["few_after_end_s"] = fewTimes.afterEnd;
        state.counters["few_whole_s"] = fewTimes.whole;
        state.counters["spread_after_end_s"] = spreadTimes.afterEnd;
        state.counters["spread_whole_s"] = spreadTimes.whole;
        state.counters["ratio"] = spreadTimes.afterEnd > 0 ? fewTimes.afterEnd / spreadTimes.afterEnd : 0;
        state.counters["ratio_whole"] = spreadTimes.whole > 0 ? fewTimes.whole / spreadTimes.whole : 0;
    }
}
BENCHMARK(BM_MessagesOnFewLines)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(benchutil::smokeRun() ? 1 : 3)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv)
{
    qzgui::startLayersThroughGui();
    return guibench::runJobWindowBenchmarks(argc, argv);
}
