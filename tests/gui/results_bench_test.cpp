// Benchmark of tool output into the Results window of a real main window: the
// stand-in prints a compiler run (90% plain lines, 9% messages with
// locations, 1% continuation lines) through the runner; reported are lines
// per second and the longest gap between turns of the event loop, beside the
// floor of the same text appended to a bare multi-line text control in
// batches of 1,000 lines.  QZ_RESULTS_BENCH_LINES sets the size (default a
// short smoke run; the full run uses 1000000).  Timing never fails the test.
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "GuiHarness.hpp"
#include "frame_fixture.hpp"
#include "gui/ProcessRunner.hpp"
#include "runner_fixture.hpp"

using Clock = std::chrono::steady_clock;
using qztest::RunUntil;

namespace {

long benchLines()
{
    const char* value = std::getenv("QZ_RESULTS_BENCH_LINES");
    long lines = value ? std::atol(value) : 0;
    return lines > 0 ? lines : 20000;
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
        Clock::time_point now = Clock::now();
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

TEST_F(FrameTest, ResultsWindowThroughput)
{
    const long lines = benchLines();
    const std::string script = "mix " + std::to_string(lines) + "\n";
    qztest::StandInScript standIn;

    // The same text, collected once for the floor.
    std::string text;
    {
        qztest::CollectingSink sink;
        qzgui::ProcessRunner runner(sink);
        sink.Attach(runner);
        ASSERT_TRUE(runner.Start({QZ_STANDIN}, standIn.Dir(), standIn.Environment(script)));
        ASSERT_TRUE(sink.WaitForEnds(1, std::chrono::minutes(5)));
        for (const qztest::SinkEvent& e : sink.Events())
            text += e.bytes;
    }

    // Floor: a bare multi-line text control, 1,000 lines per append.
    double floorRate;
    {
        wxFrame* bare = new wxFrame(nullptr, wxID_ANY, "floor", wxDefaultPosition, wxSize(800, 600));
        auto* control = new wxTextCtrl(bare, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                       wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxHSCROLL);
        bare->Show();
        qztest::Flush();
        Clock::time_point start = Clock::now();
        std::size_t from = 0;
        while (from < text.size()) {
            std::size_t to = from;
            for (int i = 0; i < 1000 && to < text.size(); ++i)
                to = text.find('\n', to) + 1;
            control->AppendText(wxString::FromUTF8(text.data() + from, to - from));
            control->ShowPosition(control->GetLastPosition() - 1);
            from = to;
        }
        qztest::Flush();
        floorRate = lines / std::chrono::duration<double>(Clock::now() - start).count();
        bare->Destroy();
        qztest::Flush();
    }

    // The product: runner, output events, line assembly and records, the
    // Results window of the main window.
    QzGuiFrame* frame = makeFrame();
    frame->m_projectOpen = true;
    frame->SetSize(800, 600);
    qztest::Flush();
    int ends = 0;
    frame->Bind(QZ_EVT_JOB_STEP, [&](wxCommandEvent& e) {
        if (e.GetId() == JobStepChildTerminated)
            ++ends;
    });
    GapMeter gaps;
    gaps.Begin();
    Clock::time_point start = Clock::now();
    ASSERT_TRUE(frame->m_processRunner->Start({QZ_STANDIN}, standIn.Dir(), standIn.Environment(script)));
    ASSERT_TRUE(RunUntil([&] { return ends == 1; }, std::chrono::minutes(10)));
    double rate = lines / std::chrono::duration<double>(Clock::now() - start).count();
    double longestGap = gaps.LongestMs();

    EXPECT_EQ(frame->m_results->GetNumberOfLines(), lines + 1);
    EXPECT_EQ(static_cast<long>(frame->m_messages.size()), lines / 100 * 9 + std::max(0L, lines % 100 - 89));

    std::printf("Results window: %ld lines, %.0f lines/s; floor (bare text control, 1000-line batches) "
                "%.0f lines/s; ratio %.2f; longest gap between event-loop turns %.1f ms\n",
                lines, rate, floorRate, rate / floorRate, longestGap);
    RecordProperty("lines_per_second", static_cast<int>(rate));
    RecordProperty("floor_lines_per_second", static_cast<int>(floorRate));
    RecordProperty("longest_gap_ms", static_cast<int>(longestGap));
}

}  // namespace
