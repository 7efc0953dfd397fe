// Showing and hiding the modeless notice (with the event handling its Show
// does), beside a bare dialog holding one static text shown and hidden the
// same way.  The UML import shows one notice per generated file.  Needs a
// display.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "bench_gui_main.hpp"
#include "bench_util.hpp"
#include "dialogs/MessageDialogs.hpp"
#include "dialogs/Startup.hpp"

namespace {

using benchutil::Clock;
using benchutil::secondsSince;

const wxString kMessage = "Generating Zorvane class 'AccountHolder' ...";

// The timed span takes in construction, both Show calls and the delete, so the cost of tearing the
// dialog down counts too.
void showNotice(wxWindow* parent)
{
    auto* notice = new ModelessMessageDlg(parent, kMessage, "Import UML", wxICON_INFORMATION);
    notice->Show(true);
    notice->Show(false);
    delete notice;
}

void showBareDialog(wxWindow* parent)
{
    auto* dialog = new wxDialog(parent, wxID_ANY, "Import UML");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(dialog, wxID_ANY, kMessage), 0, wxALL, 10);
    // The dialog now owns the sizer, and the static text is its child, so deleting the dialog
    // frees both.
    dialog->SetSizerAndFit(sizer);
    dialog->Show(true);
    // True makes a nested Yield return quietly instead of asserting.
    wxTheApp->Yield(true);
    dialog->Show(false);
    wxTheApp->Yield(true);
    delete dialog;
}

void BM_NoticeShowHide(benchmark::State& state)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench");
    frame->Show();
    // Handles the frame's own show events here, so that they don't fall into the first notice's
    // time.
    wxTheApp->Yield(true);
    // Both sums are in seconds and run over all iterations; the benchmark's own time column covers
    // the two dialogs together, so only the counters tell them apart.
    double ours = 0;
    double reference = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        showNotice(frame);
        ours += secondsSince(start);
        start = Clock::now();
        showBareDialog(frame);
        reference += secondsSince(start);
    }
    const double n = static_cast<double>(state.iterations());
    // For example, 0.5 s over 100 iterations gives 1000 * 0.5 / 100 = 5 ms.
    state.counters["notice_ms"] = n > 0 ? 1000 * ours / n : 0;
    state.counters["bare_dialog_ms"] = n > 0 ? 1000 * reference / n : 0;
    // Above 1 the notice is the slower one.
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
    delete frame;
}
BENCHMARK(BM_NoticeShowHide)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qzgui::startLayersThroughDialogs();
    // Takes the benchmark flags out of argv before the toolkit gets it.
    benchmark::Initialize(&argc, argv);
    if (!guibench::startToolkit(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    guibench::stopToolkit();
    return 0;
}
