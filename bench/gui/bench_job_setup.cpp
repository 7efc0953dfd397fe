// The set-up of a job's tool run in the editor notebook: the files the tool
// reads are noted before it starts (NoteFilesReadByTool, as a Check of a
// project notes its files), 2,000 files of 50 KB beside 2,000 files of a few
// bytes, none open in an editor.  Reported: the set-up of each, their ratio
// (large over small: near 1 when the set-up reads no file's bytes), and, for
// comparison, reading and digesting the large files whole in the window's
// thread (what a set-up that compared bytes up front would cost).
#include <string>
#include <vector>

#include <wx/filename.h>

#include "bench_editor_main.hpp"
#include "bench_notebook_window.hpp"
#include "bench_util.hpp"
#include "editor/Edit.hpp"
#include "editor/FileDigest.hpp"
#include "gui/EditorNotebook.hpp"

namespace {

using benchutil::Clock;
using benchutil::secondsSince;

std::size_t fileCount() { return editorbench::smoke() ? 20 : 2000; }

std::vector<wxString> makeFiles(const wxString& dir, const char* stem, std::size_t size) {
    std::vector<wxString> paths;
    std::string text;
    for (std::size_t i = 0; text.size() < size; ++i) text += "  balance := balance + " + std::to_string(i) + ";\n";
    text.resize(size);
    for (std::size_t i = 0; i < fileCount(); ++i) {
        paths.push_back(wxString::Format("%s/%s%04zu.qz", dir, stem, i));
        editorbench::writeBytes(paths.back(), text);
    }
    return paths;
}

void BM_JobSetUp(benchmark::State& state) {
    const wxString dir = editorbench::makeTempFolder(state, "/tmp/qz_bench_setup_XXXXXX");
    if (dir.empty())
        return;
    const std::vector<wxString> large = makeFiles(dir, "large", 50 * 1024);
    const std::vector<wxString> small = makeFiles(dir, "small", 12);
    const editorbench::NotebookWindow window;
    EditorNotebook* notebook = window.notebook();
    double largeTime = 0, smallTime = 0, readTime = 0;
    for (auto _ : state) {
        for (int round = 0; round < 2; ++round) {
            const std::vector<wxString>& files = round == 0 ? large : small;
            // The previous job's notes go first, out of the timing.
            notebook->NoteFilesReadByTool({}, true);
            const Clock::time_point start = Clock::now();
            notebook->NoteFilesReadByTool([&files] { return files; }, true);
            (round == 0 ? largeTime : smallTime) += secondsSince(start);
            notebook->FinishNotingFilesReadByTool();
        }
        const Clock::time_point start = Clock::now();
        for (const wxString& path : large) {
            std::string bytes;
            wxString reason;
            if (qzgui::ReadRegularFile(path, bytes, reason))
                benchmark::DoNotOptimize(qzgui::DigestBytes(bytes.data(), bytes.size()));
        }
        readTime += secondsSince(start);
    }
    notebook->NoteFilesReadByTool({}, true);
    const double n = double(state.iterations());
    state.counters["large_ms"] = n > 0 ? 1000 * largeTime / n : 0;
    state.counters["small_ms"] = n > 0 ? 1000 * smallTime / n : 0;
    state.counters["ratio"] = smallTime > 0 ? largeTime / smallTime : 0;
    state.counters["read_all_large_ms"] = n > 0 ? 1000 * readTime / n : 0;
    wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
}
BENCHMARK(BM_JobSetUp)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return editorbench::run(argc, argv); }
