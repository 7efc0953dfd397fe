// Opening many sources through the editor notebook beside handing the same
// texts to bare engine controls in a plain notebook, and the check of the
// open files for changes on disk when nothing changed, per file.
#include <string>
#include <vector>

#include <wx/aui/aui.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>

#include "bench_editor_main.hpp"
#include "bench_notebook_window.hpp"
#include "bench_util.hpp"
#include "editor/Edit.hpp"
#include "gui/EditorNotebook.hpp"

namespace {

using benchutil::Clock;
using benchutil::secondsSince;

// The full run holds 200 files of 50 KB, about 10 MB of text in all; the smoke run holds 10 files
// of 5 KB.
std::size_t fileCount() { return editorbench::smoke() ? 10 : 200; }
std::size_t fileSize() { return editorbench::smoke() ? 5 * 1024 : 50 * 1024; }

// Repeats the six lines, starting at line seed % 6, until at least `size` bytes are there. Only
// whole lines are added, so the text can run past `size` by less than one line. Seed 7 starts at "
// -- the balance", and seeds 0 and 6 give the same text.
std::string sourceText(std::size_t size, std::size_t seed) {
    static const char* const lines[] = {"class Account is\n", "  -- the balance\n",
                                        "  balance : Integer := 12_000;\n", "  begin\n",
                                        "    balance := balance + amount;\n", "  end deposit;\n"};
    std::string text;
    for (std::size_t i = seed; text.size() < size; ++i) text += lines[i % 6];
    return text;
}

void BM_OpenFilesAndCheckDisk(benchmark::State& state) {
    const wxString dir = editorbench::makeTempFolder(state, "/tmp/qz_bench_nb_XXXXXX");
    if (dir.empty())
        return;
    std::vector<wxString> paths;
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < fileCount(); ++i) {
        paths.push_back(wxString::Format("%s/f%03zu.qz", dir, i));
        // The texts also stay in memory, so the plain notebook is filled without reading the disk.
        texts.push_back(sourceText(fileSize(), i));
        editorbench::writeBytes(paths.back(), texts.back());
    }
    double open = 0, floor = 0, check = 0;
    for (auto _ : state) {
        Clock::time_point start;
        {
            // Built before the clock starts and destroyed at the end of this block, so neither end
            // of its life is timed and it is gone before the plain frame appears.
            editorbench::NotebookWindow window;
            start = Clock::now();
            for (const wxString& path : paths) window.notebook()->OpenFile(path, true);
            open += secondsSince(start);
            start = Clock::now();
            // Runs while the notebook still has the files open, and nothing has written to them
            // since they were opened.
            window.notebook()->CheckFilesChangedOnDisk(false);
            check += secondsSince(start);
        }

        auto* plainFrame = new wxFrame(nullptr, wxID_ANY, "floor", wxDefaultPosition, wxSize(800, 600));
        auto* plain = new wxAuiNotebook(plainFrame, wxID_ANY);
        plainFrame->Show();
        start = Clock::now();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            auto* page = new wxStyledTextCtrl(plain, wxID_ANY);
            page->SetText(wxString::FromUTF8(texts[i]));
            plain->AddPage(page, wxFileName(paths[i]).GetFullName(), true);
        }
        floor += secondsSince(start);
        // Deletes the notebook and its pages along with the frame at once, where Destroy() would
        // put the deletion off until idle time.
        delete plainFrame;
        wxTheApp->ProcessPendingEvents();
    }
    const double n = double(state.iterations());
    state.counters["open_ms"] = n > 0 ? 1000 * open / n : 0;
    state.counters["floor_ms"] = n > 0 ? 1000 * floor / n : 0;
    state.counters["ratio"] = floor > 0 ? open / floor : 0;
    // A check of 2 ms over 200 files in one iteration gives 1e6 * 0.002 / 1 / 200 = 10
    // microseconds per file.
    state.counters["check_us_per_file"] = n > 0 ? 1e6 * check / n / double(paths.size()) : 0;
    wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
}
BENCHMARK(BM_OpenFilesAndCheckDisk)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return editorbench::run(argc, argv); }
