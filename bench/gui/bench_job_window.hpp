// What the benchmarks that run jobs in the main window share: turning the
// event loop, the model's questions answered without boxes, the stand-in
// tool's scripts, a project in a main window, and their main.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/modalhook.h>

#include "bench_gui_main.hpp"
#include "bench_util.hpp"
#include "cpp/StdText.hpp"
#include "gui/EditorNotebook.hpp"
#include "gui/QzGuiFrame.hpp"
#include "gui_base/ConfigUtils.hpp"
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

// A project in a temporary folder (its sources go in proj/, the job's files
// in tmp/) whose tool is the stand-in, which prints what Script() last
// wrote.  Open() shows it in a main window with its sources in editor tabs,
// `answers` answering the job's boxes until the window goes.
class JobProject {
public:
    explicit JobProject(const char* prefix)
    {
        m_folder = wxFileName::CreateTempFileName(prefix);
        wxRemoveFile(m_folder);
        wxMkdir(m_folder, 0700);
        wxMkdir(m_folder + "/proj", 0700);
        wxMkdir(m_folder + "/tmp", 0700);
        ::setenv("TMPDIR", (m_folder + "/tmp").utf8_string().c_str(), 1);
        ::setenv("QZ_STANDIN_SCRIPT", (m_folder + "/script").utf8_string().c_str(), 1);
    }
    ~JobProject()
    {
        if (frame != nullptr) {
            m_answers->Unregister();
            frame->m_editorNotebook->CloseAll();
            frame->m_projectManager.closeProject();
            frame->m_projectOpen = false;
            qzrt::installGuiServices(m_previous);
            // Gone before the next run, so that freeing a large text falls in
            // no measured one.
            frame->Destroy();
            runUntil([this] { return wxTopLevelWindows.Find(frame) == nullptr; }, std::chrono::seconds(60));
            wxTheApp->ProcessIdle();
        }
        ::unsetenv("QZ_STANDIN_SCRIPT");
        ::unsetenv("TMPDIR");
        (void)!::chdir("/");
        wxFileName::Rmdir(m_folder, wxPATH_RMDIR_RECURSIVE);
    }
    JobProject(const JobProject&) = delete;
    JobProject& operator=(const JobProject&) = delete;

    // The path of the source `name` (written by the caller).
    wxString Source(const wxString& name) const { return m_folder + "/proj/" + name; }

    void Open(const std::vector<wxString>& sources, wxModalDialogHook& answers)
    {
        frame = new QzGuiFrame(nullptr, wxID_ANY, "bench");
        frame->SetEnvironment(m_env);
        frame->SetSize(1000, 700);
        frame->Show();
        // The frame has made the settings store.
        WriteConfigString(SettingsKey::Compiler, QZ_STANDIN);
        WriteConfigString(SettingsKey::BuiltinFilePath, "/opt/builtin");
        m_services = std::make_unique<JobServices>(*frame);
        m_previous = qzrt::installGuiServices(m_services.get());
        m_answers = &answers;
        answers.Register();
        qzrt::PmResult::_eEnum result = qzrt::PmResult::FileGeneralError;
        frame->m_projectManager.newProject(qzrt::runtimeString((m_folder + "/proj/p.qzp").ToStdWstring()), false,
                                           *m_env, result);
        frame->m_projectOpen = true;
        for (const wxString& path : sources)
            frame->m_projectManager.addFileToProject(qzrt::runtimeString(path.ToStdWstring()));
        frame->UpdateMenusAndToolbars();
        for (const wxString& path : sources)
            frame->m_editorNotebook->OpenFile(path, true);
    }

    // The tool prints `text` from its next start on.
    void Script(const std::string& text)
    {
        std::ofstream((m_folder + "/script").utf8_string(), std::ios::binary | std::ios::trunc) << outScript(text);
    }

    bool JobOver() const { return !frame->m_invocationSet && !frame->m_jobActive; }

    QzGuiFrame* frame = nullptr;

private:
    wxString m_folder;
    const qzrt::_eHndl<qzrt::Environment> m_env{new qzrt::Environment(L"/usr/bin/qzgui-bench")};
    std::unique_ptr<JobServices> m_services;
    qzrt::GuiServices* m_previous = nullptr;
    wxModalDialogHook* m_answers = nullptr;
};

// The main of these benchmarks, once the layers have started: as
// runMainWindowBenchmarks, with the benchmarks run inside an event loop;
// 1 when a run failed.
inline int runJobWindowBenchmarks(int& argc, char** argv)
{
    const int status = runMainWindowBenchmarks(argc, argv, [] {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        benchmark::RunSpecifiedBenchmarks();
    });
    return status != 0 || runFailed() ? 1 : 0;
}

}  // namespace guibench
