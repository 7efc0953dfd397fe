// Tool output into the Results window of a real main window, beside the floor
// of the same text appended to a bare multi-line text control in batches of
// 1,000 lines (scrolled to the end after each).  Reported: lines per second
// of both, their ratio (ours over the floor's rate: above 1 is faster than
// the floor), and the longest gap between turns of the event loop while the
// output ran (a 5 ms timer notes each turn).
//
// BM_ResultsFlood: the stand-in prints a compiler run (90% plain lines, 9%
// messages with locations, 1% continuation lines) through the runner; no job,
// no open files.  1,000,000 lines, five runs.
//
// BM_ResultsOpenFiles: a whole Check job whose tool prints 100,000 message
// lines with locations in ten files that are open in editor tabs, so the
// job's end puts them into the editors as annotations under the job's line
// tracking.  Timed from the request until the job has ended and every
// message is in its editor; three runs.
//
// BM_ResultsFewLines: the shape of a verifier's output, tens of messages on
// each of a few lines (boxes of tens of lines), on the program's own event
// loop; it also reports the window's processor share while idle and how
// soon a second job starts when it is asked for while the messages still go
// in (see there).
//
// Needs a display.  QZ_BENCH_SMOKE makes them small.  A run that goes wrong
// (lines, records or annotations missing) fails the program.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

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
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "bench_job_window.hpp"
#include "bench_util.hpp"
#include "cpp/StdText.hpp"
#include "editor/Edit.hpp"
#include "gui/EditorNotebook.hpp"
#include "gui/OutputBox.hpp"
#include "gui/ProcessRunner.hpp"
#include "gui/QzGuiFrame.hpp"
#include "gui/Startup.hpp"
#include "gui_base/CommandIds.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "gui_base/Events.hpp"
#include "model/GuiServices.hpp"
#include "model/InvocationInfo.hpp"
#include "runner_fixture.hpp"

namespace {

using guibench::fail;
using guibench::runUntil;

using benchutil::Clock;
using benchutil::secondsSince;

void flush()
{
    runUntil([] { return !wxTheApp->HasPendingEvents() && !wxEventLoopBase::GetActive()->Pending(); },
             std::chrono::seconds(30));
    wxTheApp->ProcessIdle();
}

// Destroys a top-level window and waits until it is gone, so that freeing a
// large text falls in no measured run.
void destroy(wxWindow* window)
{
    window->Destroy();
    runUntil([window] { return wxTopLevelWindows.Find(window) == nullptr; }, std::chrono::seconds(60));
    flush();
}

// Notes the longest time between two ticks of a 5 ms timer: each tick is a
// turn of the event loop.
class GapMeter : public wxTimer {
public:
    void Begin()
    {
        m_last = Clock::now();
        m_longest = Clock::duration::zero();
        Start(5);
    }
    void Notify() override
    {
        const Clock::time_point now = Clock::now();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    double LongestMs()
    {
        Notify();
        Stop();
        return std::chrono::duration<double, std::milli>(m_longest).count();
    }

private:
    Clock::time_point m_last;
    Clock::duration m_longest{};
};

// The floor: the text appended to a bare rich multi-line text control, 1,000
// lines per append, scrolled to the end after each; lines per second.
double floorRate(const std::string& text, long lines)
{
    auto* bare = new wxFrame(nullptr, wxID_ANY, "floor", wxDefaultPosition, wxSize(800, 600));
    auto* control = new wxTextCtrl(bare, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                   wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxHSCROLL);
    bare->Show();
    flush();
    const Clock::time_point start = Clock::now();
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t to = from;
        for (int i = 0; i < 1000 && to < text.size(); ++i)
            to = text.find('\n', to) + 1;
        control->AppendText(wxString::FromUTF8(text.data() + from, to - from));
        control->ShowPosition(control->GetLastPosition() - 1);
        from = to;
    }
    flush();
    const double rate = static_cast<double>(lines) / secondsSince(start);
    destroy(bare);
    return rate;
}

void report(benchmark::State& state, double lines, double seconds, double floor, double gap)
{
    const double rate = lines / seconds;
    state.counters["lines"] = lines;
    state.counters["lines_per_s"] = rate;
    state.counters["floor_lines_per_s"] = floor;
    state.counters["ratio"] = rate / floor;
    state.counters["longest_gap_ms"] = gap;
}

// ---- the flood of a compiler run, no job ---------------------------------------------------

void BM_ResultsFlood(benchmark::State& state)
{
    const long lines = benchutil::smokeRun() ? 20000 : 1000000;
    qztest::StandInScript standIn;
    const std::string script = "mix " + std::to_string(lines) + "\n";

    // The same text, collected once for the floor.
    std::string text;
    {
        qztest::CollectingSink sink;
        qzgui::ProcessRunner runner(sink);
        sink.Attach(runner);
        if (!runner.Start({QZ_STANDIN}, standIn.Dir(), standIn.Environment(script))
            || !sink.WaitForEnds(1, std::chrono::minutes(5))) {
            fail(state, "the stand-in tool did not run");
            return;
        }
        for (const qztest::SinkEvent& e : sink.Events())
            text += e.bytes;
    }
    const double floor = floorRate(text, lines);

    auto* frame = new QzGuiFrame(nullptr, wxID_ANY, "bench");
    frame->Show();
    frame->m_projectOpen = true;
    frame->SetSize(800, 600);
    flush();
    int ends = 0;
    frame->Bind(QZ_EVT_JOB_STEP, [&](wxCommandEvent& e) {
        if (e.GetId() == JobStepChildTerminated)
            ++ends;
        else
            e.Skip();
    });
    for (auto _ : state) {
        frame->ClearResults();
        frame->m_messages.clear();
        frame->m_lastMessage = -1;
        flush();
        ends = 0;
        GapMeter gaps;
        gaps.Begin();
        const Clock::time_point start = Clock::now();
        if (!frame->m_processRunner->Start({QZ_STANDIN}, standIn.Dir(), standIn.Environment(script))
            || !runUntil([&] { return ends == 1; }, std::chrono::minutes(10))) {
            fail(state, "the output did not end");
            break;
        }
        const double seconds = secondsSince(start);
        const double gap = gaps.LongestMs();
        frame->m_processRunner->WaitUntilReaped(std::chrono::seconds(10));
        report(state, static_cast<double>(lines), seconds, floor, gap);
        const long messages = lines / 100 * 9 + std::max(0L, lines % 100 - 89);
        if (frame->m_results->GetNumberOfLines() != lines + 1
            || static_cast<long>(frame->m_messages.size()) != messages) {
            fail(state, "lines or message records missing");
            break;
        }
    }
    frame->m_projectOpen = false;
    destroy(frame);
}
BENCHMARK(BM_ResultsFlood)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(benchutil::smokeRun() ? 1 : 5)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->UseRealTime();

// ---- a job's messages in ten open files -----------------------------------------------------

// Answers the job's closing message box at once.
class AnswerBoxes : public wxModalDialogHook {
public:
    int boxes = 0;

protected:
    int Enter(wxDialog*) override
    {
        ++boxes;
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

constexpr int kFiles = 10;
constexpr int kFileLines = 5000;

// The message lines of the job: message i names file i % 10 and, over the
// run, every line of it about twice; errors, warnings and information in
// turn, in the forms the tool prints.
std::string messageText(const std::vector<wxString>& files, long count)
{
    std::string text;
    char line[600];
    for (long i = 0; i < count; ++i) {
        const std::string file = files[static_cast<std::size_t>(i % kFiles)].utf8_string();
        const long at = (i / kFiles) % kFileLines + 1;
        switch (i % 3) {
        case 0:
            std::snprintf(line, sizeof line, "%s (%ld,5): Error! Type mismatch, see [Queue.qz (20,9)]\n",
                          file.c_str(), at);
            break;
        case 1:
            std::snprintf(line, sizeof line, "%s (%ld,7): Warning! Unable to prove (see Stack_unproven.html#14)\n",
                          file.c_str(), at);
            break;
        default:
            std::snprintf(line, sizeof line,
                          "%s (%ld,1): Information! Unproven in context of class Queue [Queue.qz (5,1)] end\n",
                          file.c_str(), at);
            break;
        }
        text += line;
    }
    return text;
}

// A project of `count` sources of `lines` lines each in a temporary folder,
// with the stand-in as its tool, which prints what Script() last wrote.
// ShowWindow() opens it in a main window with every source in an editor
// tab; message boxes are answered at once.
class OpenProject {
public:
    OpenProject(int count, int lines)
    {
        for (int f = 0; f < count; ++f) {
            const wxString path = m_project.Source(wxString::Format("Unit%d.qz", f));
            std::string source;
            for (int l = 1; l <= lines; ++l)
                source += "    value := value + " + std::to_string(l) + "; -- step\n";
            std::ofstream(path.utf8_string(), std::ios::binary) << source;
            files.push_back(path);
        }
    }

    void ShowWindow()
    {
        m_project.Open(files, m_answers);
        frame = m_project.frame;
        flush();
    }
    void Script(const std::string& text) { m_project.Script(text); }
    bool JobOver() const { return m_project.JobOver(); }

private:
    // Before the project, which has it answer until the window goes.
    AnswerBoxes m_answers;
    guibench::JobProject m_project{"qzbenchresults"};

public:
    std::vector<wxString> files;
    QzGuiFrame* frame = nullptr;
};

void BM_ResultsOpenFiles(benchmark::State& state)
{
    const long lines = benchutil::smokeRun() ? 2000 : 100000;
    OpenProject open(kFiles, kFileLines);
    const std::string text = messageText(open.files, lines);
    open.Script(text);
    const double floor = floorRate(text, lines);
    open.ShowWindow();
    QzGuiFrame* frame = open.frame;

    for (auto _ : state) {
        GapMeter gaps;
        gaps.Begin();
        const Clock::time_point start = Clock::now();
        frame->StoreJobRequest(qzrt::InvocationInfo(qzrt::OptionType::Check, true));
        // Taken in once the job has ended and its messages are in the editors.
        if (!runUntil([&] { return open.JobOver() && !frame->m_editorNotebook->AnnotationsPending(); },
                      std::chrono::minutes(20))) {
            fail(state, "the job did not end");
            break;
        }
        const double seconds = secondsSince(start);
        const double gap = gaps.LongestMs();
        report(state, static_cast<double>(lines), seconds, floor, gap);
        const long last = lines - 1;
        const int lastLine = static_cast<int>((last / kFiles) % kFileLines + 1);
        if (static_cast<long>(frame->m_messages.size()) != lines
            || !frame->m_editorNotebook->HasAnnotationAt(open.files[static_cast<std::size_t>(last % kFiles)], lastLine)
            || frame->m_editorNotebook->GetPageCount() != kFiles) {
            fail(state, "message records or annotations missing");
            break;
        }
    }
}
BENCHMARK(BM_ResultsOpenFiles)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(benchutil::smokeRun() ? 1 : 3)
    ->UseRealTime();

// ---- many messages on a few lines, on the program's own event loop ------------------------

// Runs the program's event loop, the toolkit's own as in the program (the
// benchmark dispatches, idles and handles queued events nowhere itself),
// until `tick` returns true; `tick` runs on each turn of a 5 ms timer, which
// also notes the longest time between two turns.  False when `timeout`
// passed first.
class OwnLoop : public wxTimer {
public:
    bool Run(const std::function<bool()>& tick, std::chrono::seconds timeout)
    {
        m_tick = tick;
        m_deadline = Clock::now() + timeout;
        m_done = false;
        m_timedOut = false;
        m_last = Clock::now();
        m_longest = Clock::duration::zero();
        wxGUIEventLoop loop;
        m_loop = &loop;
        Start(5);
        loop.Run();
        Stop();
        m_loop = nullptr;
        return !m_timedOut;
    }
    void Notify() override
    {
        const Clock::time_point now = Clock::now();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
        if (m_done)
            return;
        if (m_tick())
            m_done = true;
        else if (now >= m_deadline)
            m_done = m_timedOut = true;
        if (m_done)
            m_loop->Exit();
    }
    double LongestGapMs() const { return std::chrono::duration<double, std::milli>(m_longest).count(); }

private:
    std::function<bool()> m_tick;
    Clock::time_point m_deadline;
    Clock::time_point m_last;
    Clock::duration m_longest{};
    wxGUIEventLoop* m_loop = nullptr;
    bool m_done = false;
    bool m_timedOut = false;
};

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The share of one processor the program takes while it waits for the user.
double idleCpuPercent(OwnLoop& loop, std::chrono::milliseconds period)
{
    const double cpu = cpuSeconds();
    const Clock::time_point start = Clock::now();
    loop.Run([&] { return Clock::now() - start >= period; }, std::chrono::seconds(60));
    return 100 * (cpuSeconds() - cpu) / secondsSince(start);
}

constexpr int kFewLinesFiles = 10;
constexpr int kFewLinesFileLines = 200;
constexpr int kFewLinesPerFile = 100;  // lines 1, 3, 5, ... of each file get messages

// The message lines of a verifier run over ten files, file after file: in
// each, passes over its lines 1, 3, 5, ... 199, so that each of those lines
// gets tens of messages (a box of tens of lines); errors, warnings and
// information in turn.  Message i is followed by a continuation line when
// i % 10 is 0 (hasContinuation).
long fewLinesPerFile(long count) { return (count + kFewLinesFiles - 1) / kFewLinesFiles; }
long fewLinesLine(long count, long i) { return 2 * ((i % fewLinesPerFile(count)) % kFewLinesPerFile) + 1; }
bool hasContinuation(long i) { return i % 10 == 0; }

std::string fewLinesText(const std::vector<wxString>& files, long count)
{
    static const char* const kinds[] = {"Error! Type mismatch in call %ld", "Warning! Unable to prove %ld",
                                        "Information! Unproven in context of class Queue %ld"};
    std::string text;
    char line[600];
    char message[200];
    for (long i = 0; i < count; ++i) {
        const std::string file = files[static_cast<std::size_t>(i / fewLinesPerFile(count))].utf8_string();
        std::snprintf(message, sizeof message, kinds[i % 3], i);
        std::snprintf(line, sizeof line, "%s (%ld,5): %s [Queue.qz (20,9)]\n", file.c_str(), fewLinesLine(count, i),
                      message);
        text += line;
        if (hasContinuation(i))
            text += "\tsee the proof obligation of this call\n";
    }
    return text;
}

// The rows of the annotation on line `at` of file `file`.
int fewLinesRows(long count, long file, long at)
{
    int rows = 0;
    for (long i = file * fewLinesPerFile(count); i < std::min(count, (file + 1) * fewLinesPerFile(count)); ++i)
        if (fewLinesLine(count, i) == at)
            rows += hasContinuation(i) ? 2 : 1;
    return rows;
}

// BM_ResultsFewLines: a Build job whose tool prints 50,000 message lines on
// 100 lines of each of ten open files of 200 lines (about fifty per line),
// with the program's own event loop running.  Reported beside the floor as
// above: the rate from the request until every message is in its editor and
// the longest gap; then the share of a processor the window takes while
// idle with the caret on a line under a box (idle_cpu_pct) and with no
// annotations (idle_cpu_floor_pct); then the time from the end of the same
// job until the tool of a second Build, pressed at once while the messages
// still go in, has started (next_job_start_ms).  Three runs.
void BM_ResultsFewLines(benchmark::State& state)
{
    const bool smoke = benchutil::smokeRun();
    const long messages = smoke ? 2000 : 50000;
    const long lines = messages + (messages + 9) / 10;  // with the continuation lines
    const std::chrono::milliseconds idlePeriod(smoke ? 200 : 3000);
    OpenProject open(kFewLinesFiles, kFewLinesFileLines);
    const std::string text = fewLinesText(open.files, messages);
    const double floor = floorRate(text, lines);
    open.ShowWindow();
    QzGuiFrame* frame = open.frame;
    EditorNotebook& notebook = *frame->m_editorNotebook;
    // The second job's tool start: the step that starts it has run.
    bool watchStart = false;
    Clock::time_point toolStarted;
    frame->Bind(QZ_EVT_JOB_STEP, [&](wxCommandEvent& event) {
        if (event.GetId() != JobStepStartCompiler || !watchStart) {
            event.Skip();
            return;
        }
        frame->OnStartCompiler(event);
        toolStarted = Clock::now();
        watchStart = false;
    });
    OwnLoop loop;
    // The current tab is the last file's; its line 1 holds a box.
    qzgui::Edit* edit = notebook.GetCurrentEdit();
    const int expectedRows = fewLinesRows(messages, kFewLinesFiles - 1, 1);

    for (auto _ : state) {
        // The job to its end and every message in.
        open.Script(text);
        const Clock::time_point start = Clock::now();
        frame->StoreJobRequest(qzrt::InvocationInfo(qzrt::OptionType::Build, false));
        if (!loop.Run([&] { return open.JobOver() && !notebook.AnnotationsPending(); }, std::chrono::minutes(20))) {
            fail(state, "the job did not end");
            break;
        }
        report(state, static_cast<double>(lines), secondsSince(start), floor, loop.LongestGapMs());
        if (static_cast<long>(frame->m_messages.size()) != messages || edit->AnnotationGetLines(0) != expectedRows
            || notebook.GetPageCount() != kFewLinesFiles) {
            fail(state, "message records or annotations missing");
            break;
        }

        // Idle, the caret in line 1 under its box; then without annotations.
        edit->SetFocus();
        edit->GotoPos(0);
        state.counters["idle_cpu_pct"] = idleCpuPercent(loop, idlePeriod);
        notebook.ClearAnnotations();
        state.counters["idle_cpu_floor_pct"] = idleCpuPercent(loop, idlePeriod);

        // The job again; Build pressed as soon as it has ended, with a tool
        // that prints one line this time.
        frame->StoreJobRequest(qzrt::InvocationInfo(qzrt::OptionType::Build, false));
        Clock::time_point ended;
        bool pendingAtPress = false;
        if (!loop.Run(
                [&] {
                    if (!open.JobOver())
                        return false;
                    ended = Clock::now();
                    pendingAtPress = notebook.AnnotationsPending();
                    open.Script("done\n");
                    watchStart = true;
                    wxCommandEvent press(wxEVT_MENU, IdBuild);
                    frame->GetEventHandler()->ProcessEvent(press);
                    return true;
                },
                std::chrono::minutes(20))
            || !loop.Run([&] { return !watchStart && open.JobOver(); }, std::chrono::minutes(20))) {
            fail(state, "the second job did not run");
            break;
        }
        state.counters["next_job_start_ms"] = std::chrono::duration<double, std::milli>(toolStarted - ended).count();
        state.counters["pending_at_press"] = pendingAtPress ? 1 : 0;
        if (frame->m_results->GetValue().Find("\ndone\n") == wxNOT_FOUND) {
            fail(state, "the second job's tool did not run");
            break;
        }
    }
}
BENCHMARK(BM_ResultsFewLines)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(benchutil::smokeRun() ? 1 : 3)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    qzgui::startLayersThroughGui();
    return guibench::runJobWindowBenchmarks(argc, argv);
}
