// What the benchmarks that run jobs in the main window share: turning the
// event loop, the model's questions answered without boxes, the stand-in
// tool's scripts, and their main.
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>

#include "bench_gui_main.hpp"
#include "bench_util.hpp"
#include "cpp/StdText.hpp"
#include "gui/QzGuiFrame.hpp"
#include "model/GuiServices.hpp"

namespace guibench {

// Turns the event loop until `done` holds or the timeout passed.
inline bool runUntil(const std::function<bool()>& done, std::chrono::seconds timeout)
{
    const benchutil::Clock::time_point deadline = benchutil::Clock::now() + timeout;
    auto* loop = static_cast<wxGUIEventLoop*>(wxEventLoopBase::GetActive());
    while (!done()) {
        if (benchutil::Clock::now() >= deadline)
            return false;
        wxTheApp->ProcessPendingEvents();
        while (loop->Pending())
            loop->Dispatch();
        wxTheApp->ProcessIdle();
        if (!done())
            loop->DispatchTimeout(5);
    }
    return true;
}

// Whether a run went wrong: it fails the program (a smoke run is a test).
inline bool& runFailed()
{
    static bool failed = false;
    return failed;
}

inline void fail(benchmark::State& state, const char* why)
{
    runFailed() = true;
    state.SkipWithError(why);
}

// What the model asks of the GUI during a job: nothing is shown; the
// response file is made by the frame.
class JobServices : public qzrt::GuiServices {
public:
    explicit JobServices(QzGuiFrame& frame) : m_frame(frame) {}
    bool yieldToGui() override { return true; }
    qzrt::DialogButtonChoice::_eEnum askStopBuildOrIgnore(const qzrt::_eSeq<wchar_t>&) override
    {
        return qzrt::DialogButtonChoice::IdAbort;
    }
    qzrt::DialogButtonChoice::_eEnum askYesNoAlert(const qzrt::_eSeq<wchar_t>&) override
    {
        return qzrt::DialogButtonChoice::IdCancel;
    }
    qzrt::DialogButtonChoice::_eEnum showAlert(const qzrt::_eSeq<wchar_t>&) override
    {
        return qzrt::DialogButtonChoice::IdOk;
    }
    qzrt::DialogButtonChoice::_eEnum showDebugMessage(const qzrt::_eSeq<wchar_t>&) override
    {
        return qzrt::DialogButtonChoice::IdOk;
    }
    qzrt::_eSeq<wchar_t> makeTempFileName(const qzrt::_eSeq<wchar_t>& prefix) override
    {
        return qzrt::runtimeString(m_frame.CreateTempFileName(wxString(qzrt::stdWide(prefix))).ToStdWstring());
    }

private:
    QzGuiFrame& m_frame;
};

// The stand-in's script printing `text`, a few hundred lines per write.
inline std::string outScript(const std::string& text)
{
    std::string script;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t to = from;
        for (int i = 0; i < 200 && to < text.size(); ++i)
            to = text.find('\n', to) + 1;
        script += "out ";
        for (std::size_t i = from; i < to; ++i) {
            if (text[i] == '\n')
                script += "\\n";
            else if (text[i] == '\\')
                script += "\\\\";
            else if (text[i] == '\t')
                script += "\\t";
            else
                script += text[i];
        }
        script += '\n';
        from = to;
    }
    return script;
}

// The main of these benchmarks, once the layers have started: as
// runMainWindowBenchmarks, with the benchmarks run inside an event loop;
// 1 when a run failed.
inline int runJobWindowBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    char home[] = "/tmp/qzbench-home.XXXXXX";
    if (mkdtemp(home) != nullptr)
        setenv("HOME", home, 1);
    if (!startToolkit(argc, argv))
        return 1;
    wxInitAllImageHandlers();
    delete wxLog::SetActiveTarget(new wxLogStderr);
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    stopToolkit();
    wxFileName::Rmdir(home, wxPATH_RMDIR_RECURSIVE);
    return runFailed() ? 1 : 0;
}

}  // namespace guibench
