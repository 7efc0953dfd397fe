// Reading a project of 5,000 files in 50 folders into the project tree (the
// main window's ReadProjectFile), beside appending the same labels, already
// sorted, to a bare tree control (the floor).  Needs a display.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include "bench_gui_main.hpp"
#include "bench_util.hpp"
#include "cpp/StdText.hpp"
#include "gui/FilesControl.hpp"
#include "gui/QzGuiFrame.hpp"
#include "gui/Startup.hpp"
#include "model/ProjectUtilities.hpp"

namespace {

using benchutil::Clock;
using benchutil::secondsSince;

constexpr int kFolders = 50;
constexpr int kFilesPerFolder = 100;

// Zero padding makes creation order equal sorted order, so the bare tree needs no sort: folder 7
// gives "pkg07", before "pkg10". Two digits keep this true up to 100 folders, and the three in
// fileName up to 1,000 files.
wxString folderName(int folder)
{
    return wxString::Format("pkg%02d", folder);
}

wxString fileName(int file)
{
    return wxString::Format("Class%03d.qz", file);
}

// The project file, written once with the project manager.
wxString makeProject(const wxString& dir, qzrt::Environment& environment)
{
    wxString path = dir + "/big.qzp";
    qzrt::ProjectManager pm;
    qzrt::PmResult::_eEnum result = qzrt::PmResult::Success;
    pm.newProject(qzrt::runtimeString(path.ToStdWstring()), false, environment, result);
    for (int folder = 0; folder < kFolders; ++folder)
        for (int file = 0; file < kFilesPerFolder; ++file)
            pm.addFileToProject(qzrt::runtimeString(
                (dir + "/" + folderName(folder) + "/" + fileName(file)).ToStdWstring()));
    pm.saveProject(environment, result);
    // An empty path tells the caller that the project could not be written; it is tested there
    // before anything is timed.
    return qzrt::isErrorResult(result) ? wxString() : path;
}

void fillBareTree(wxTreeCtrl& tree)
{
    // Frozen until Thaw, so that the control does not repaint for each of the 5,000 appended
    // items.
    tree.Freeze();
    tree.DeleteAllItems();
    // The bare tree is created with wxTR_HIDE_ROOT, so this root stays unseen and "Project
    // directory" is the top visible row.
    wxTreeItemId root = tree.AddRoot(wxString());
    wxTreeItemId project = tree.AppendItem(root, "Project directory", 0);
    for (int folder = 0; folder < kFolders; ++folder) {
        wxTreeItemId node = tree.AppendItem(project, folderName(folder), 0);
        for (int file = 0; file < kFilesPerFolder; ++file)
            tree.AppendItem(node, fileName(file), 1);
    }
    tree.ExpandAll();
    tree.Thaw();
}

void BM_ReadProjectIntoTree(benchmark::State& state)
{
    wxString dir = wxFileName::CreateTempFileName("qzbenchtree");
    // CreateTempFileName also creates a file of that name, which must go before a folder can take
    // its place.
    wxRemoveFile(dir);
    wxMkdir(dir, 0700);
    qzrt::_eHndl<qzrt::Environment> environment(new qzrt::Environment(L"bench"));
    wxString path = makeProject(dir, *environment);
    auto* frame = new QzGuiFrame(nullptr, wxID_ANY, "bench");
    frame->SetEnvironment(environment);
    frame->Show();
    qzrt::PmResult::_eEnum result = qzrt::PmResult::Success;
    frame->m_projectManager.openProject(qzrt::runtimeString(path.ToStdWstring()), *environment, result);
    // As a child of the frame, the bare tree is deleted with it and needs no cleanup of its own.
    auto* bare = new wxTreeCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_MULTIPLE | wxTR_HIDE_ROOT);
    if (path.empty() || qzrt::isErrorResult(result)) {
        state.SkipWithError("the project could not be written or read");
    } else {
        double ours = 0;
        double reference = 0;
        for (auto _ : state) {
            Clock::time_point start = Clock::now();
            // Emptying the old tree counts in our time, as DeleteAllItems does in the floor's.
            frame->m_filesControl->Clear();
            frame->ReadProjectFile();
            ours += secondsSince(start);
            start = Clock::now();
            fillBareTree(*bare);
            reference += secondsSince(start);
        }
        const double n = static_cast<double>(state.iterations());
        // Mean per iteration in milliseconds: 0.6 s summed over 20 iterations gives 1000 * 0.6 /
        // 20 = 30.
        state.counters["read_ms"] = n > 0 ? 1000 * ours / n : 0;
        state.counters["bare_tree_ms"] = n > 0 ? 1000 * reference / n : 0;
        // Both sums cover the same iterations, so their count cancels out; above 1 means slower
        // than the bare tree.
        state.counters["ratio"] = reference > 0 ? ours / reference : 0;
    }
    frame->m_projectManager.closeProject();
    frame->Destroy();
    // Destroy only queues a top-level window for deletion; idle processing is what deletes it.
    wxTheApp->ProcessIdle();
    wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
}
BENCHMARK(BM_ReadProjectIntoTree)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qzgui::startLayersThroughGui();
    return guibench::runMainWindowBenchmarks(argc, argv);
}
