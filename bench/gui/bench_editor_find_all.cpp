// "List all" of a common word over the project's closed files, through the
// editor notebook's search into the results tree, beside the floor: the same
// files loaded one by one into one bare hidden editing control and searched
// with the engine's target search in a loop, with no tree.  After one untimed
// round of each, three runs (one in the smoke run); "ratio" is ours over the
// floor's time.  Needs a display.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/memconf.h>
#include <wx/stc/stc.h>

#include "bench_gui_main.hpp"
#include "bench_util.hpp"
#include "cpp/Any.hpp"
#include "gui/EditorNotebook.hpp"
#include "gui/SearchResults.hpp"
#include "gui/Startup.hpp"
#include "gui_base/FrameServices.hpp"
#include "model/ProjectManager.hpp"

namespace {

using benchutil::Clock;
using benchutil::secondsSince;

// The project's files as the search asks for them.
class BenchServices : public FrameServices {
public:
    wxFrame* GetFrameWindow() override { return nullptr; }
    qzrt::ProjectManager& GetProjectManager() override { return m_manager; }
    const qzrt::_eHndl<qzrt::Environment>& GetEnvironment() const override { return m_environment; }
    std::vector<wxString> GetProjectFileNames() const override { return files; }
    std::vector<wxString> GetHeaderSearchDirs() const override { return {}; }
    int GetSourceTabWidth() const override { return 4; }
    bool SetFileWritable(const wxString&, bool) override { return false; }
    bool IsJobRunning() const override { return false; }
    void SetJobRunning(bool) override {}
    void SetStatusMessage(const wxString&) override {}
    void UpdateMenusAndToolbars() override {}
    wxString GetSourceDirectory() const override { return wxString(); }
    void SetSourceDirectory(const wxString&) override {}
    wxString CreateTempFileName(const wxString&) override { return wxString(); }

    std::vector<wxString> files;

private:
    qzrt::ProjectManager m_manager;
    qzrt::_eHndl<qzrt::Environment> m_environment;
};

// Files of about 20 KB; every tenth line holds the word twice.
std::vector<wxString> MakeProject(const wxString& dir, int count) {
    std::vector<wxString> files;
    for (int i = 0; i < count; ++i) {
        const wxString path = wxString::Format("%s/f%04d.c", dir, i);
        std::string text;
        for (int line = 0; text.size() < 20000; ++line) {
            if (line % 10 == 0)
                text += "    total = total + value * value;  /* running sum */\n";
            else
                text += "    int other_name_" + std::to_string(line) + " = compute(a, b, c);\n";
        }
        std::ofstream(path.utf8_string(), std::ios::binary) << text;
        files.push_back(path);
    }
    return files;
}

void BM_ListAllInFiles(benchmark::State& state) {
    const int count = std::getenv("QZ_BENCH_SMOKE") != nullptr ? 20 : 1000;
    wxString dir = wxFileName::CreateTempFileName("qzfindall");
    wxRemoveFile(dir);
    wxMkdir(dir, 0700);
    BenchServices services;
    services.files = MakeProject(dir, count);
    FrameServices* old = SetFrameServices(&services);

    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(800, 600));
    auto* notebook = new EditorNotebook(frame, wxID_ANY);
    frame->Show();
    wxTheApp->Yield(true);
    auto* bare = new wxStyledTextCtrl(frame);
    bare->Hide();

    long matches = 0, floorMatches = 0;
    auto listAll = [&] {
        notebook->ShowSearchResultsPane();
        EditorSearchResults* search =
            notebook->GetSearchResults()->NewSearch("value", 1, 0, EditorSearchResults::SearchType_normal);
        notebook->DoFindAllInFiles(search);
        matches = search->GetMatchCount();
    };
    auto plainLoop = [&] {
        floorMatches = 0;
        for (const wxString& path : services.files) {
            std::ifstream in(path.utf8_string(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            bare->ClearAll();
            bare->AddTextRaw(bytes.data(), int(bytes.size()));
            int position = 0;
            for (;;) {
                bare->SetTargetRange(position, bare->GetLength());
                const int found = bare->SearchInTarget("value");
                if (found < 0) break;
                ++floorMatches;
                position = found + 1;
            }
        }
    };
    // The next round starts from an empty tree.
    auto emptyTree = [&] { notebook->GetSearchResults()->DeleteChildren(notebook->GetSearchResults()->m_root); };
    // One untimed round of each first: both sides then read warm files.
    listAll();
    emptyTree();
    plainLoop();

    double ours = 0, floor = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        listAll();
        ours += secondsSince(start);
        start = Clock::now();
        plainLoop();
        floor += secondsSince(start);
        emptyTree();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["files"] = count;
    state.counters["matches"] = static_cast<double>(matches);
    state.counters["floor_matches"] = static_cast<double>(floorMatches);
    state.counters["list_all_ms_per_file"] = n > 0 ? 1000 * ours / n / count : 0;
    state.counters["floor_ms_per_file"] = n > 0 ? 1000 * floor / n / count : 0;
    state.counters["ratio"] = floor > 0 ? ours / floor : 0;
    frame->Destroy();
    wxTheApp->Yield(true);
    SetFrameServices(old);
    wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
}
BENCHMARK(BM_ListAllInFiles)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(benchutil::smokeRun() ? 1 : 3);

}  // namespace

int main(int argc, char** argv) {
    qzgui::startLayersThroughGui();
    benchmark::Initialize(&argc, argv);
    if (!guibench::startToolkit(argc, argv)) return 1;
    // Messages go to the error stream, not to a message box at exit.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    // The editors read their settings (zoom) from an empty store.
    delete wxConfigBase::Set(new wxMemoryConfig);
    benchmark::RunSpecifiedBenchmarks();
    delete wxConfigBase::Set(nullptr);
    benchmark::Shutdown();
    guibench::stopToolkit();
    return 0;
}
