// Opening the Import UML dialog on a parsed model of 2,000 classes (the list
// filled, the first entry selected) until the event loop is idle, beside a
// bare dialog holding one list box filled with the same names, shown the
// same way.  Needs a display.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench_gui_main.hpp"
#include "bench_util.hpp"
#include "cpp/StdText.hpp"
#include "dialogs/ImportXmlDlg.hpp"
#include "dialogs/Startup.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "model/ProjectManager.hpp"
#include "os/OsLib.hpp"
#include "umlimport/XMLImporter.hpp"

namespace {

using benchutil::Clock;
using benchutil::secondsSince;

// Sizes both the model and the bare dialog's list, so the two dialogs are compared on equal
// numbers of names.
constexpr int kClasses = 2000;

// A model of kClasses classes written to a temporary file; its path.
std::string writeModel(const std::string& folder)
{
    const std::string path = folder + "/model.xmi";
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version='1.0'?><XMI xmi.version='1.2' xmlns:UML='org.omg.xmi.namespace.UML'>"
           "<XMI.header/><XMI.content><UML:Model xmi.id='M' name='Big'><UML:Namespace.ownedElement>";
    // The names run from Class0 to Class1999, the same ones the benchmark builds again for the
    // bare list.
    for (int i = 0; i < kClasses; ++i)
        out << "<UML:Class xmi.id='C" << i << "' name='Class" << i << "'/>";
    out << "</UML:Namespace.ownedElement></UML:Model></XMI.content></XMI>\n";
    // The stream is closed as the function returns, so the caller finds the whole model on disk.
    return path;
}

// Handles the events already waiting, then yields for what is left. The argument true makes a
// nested call return quietly instead of raising an assertion.
void untilIdle()
{
    while (wxTheApp->Pending())
        wxTheApp->Dispatch();
    wxTheApp->Yield(true);
}

void BM_ImportDialogOpen(benchmark::State& state)
{
    // An array, not a literal, because mkdtemp writes the chosen name over the X characters.
    char pattern[] = "/tmp/qzbench_XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string folder = pattern;
    const std::string model = writeModel(folder);
    const qzrt::_eHndl<qzrt::Environment> env(new qzrt::Environment(L"/usr/bin/qzgui-bench"));
    auto session = std::make_shared<qzuml::XMLImporter>(env);
    bool ok = false;
    // Widening the path byte by byte is right only for ASCII, which this path under /tmp is.
    // Parsing happens here, once, ahead of the timed part.
    session->importFile(qzrt::runtimeString(std::wstring(model.begin(), model.end())), qzrt::_eSeq<wchar_t>(), ok);
    if (!ok) {
        state.SkipWithError("the model did not parse");
        return;
    }
    ImportSession slot = session;
    WriteConfigString("XMLfile", wxString::FromUTF8(model));
    wxArrayString names;
    for (int i = 0; i < kClasses; ++i)
        names.push_back(wxString::Format("Class%d", i));
    // Sorted as text, so Class10 comes before Class2; the list box has no sort style and keeps
    // this order.
    names.Sort();
    qzrt::ProjectManager pm;

    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench");
    frame->Show();
    untilIdle();
    // Both lambdas keep their dialog on the stack, so a timing covers building, showing, settling,
    // hiding and destroying it. Show() is used and not ShowModal(), which would wait for an
    // answer.
    const auto openOurs = [&] {
        ImportXMLDlgClass dialog(frame, &slot, &pm, env);
        dialog.Show(true);
        untilIdle();
        dialog.Show(false);
    };
    const auto openBare = [&] {
        wxDialog dialog(frame, wxID_ANY, "Import UML ...");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        auto* list = new wxListBox(&dialog, wxID_ANY, wxDefaultPosition, wxSize(170, 100), 0, nullptr,
                                   wxLB_EXTENDED);
        sizer->Add(list, 1, wxEXPAND | wxALL, 5);
        dialog.SetSizerAndFit(sizer);
        // The names go in after the fit, so the dialog's size does not depend on them.
        list->Append(names);
        list->SetSelection(0);
        dialog.Show(true);
        untilIdle();
        dialog.Show(false);
    };
    // The first opening of each loads what the toolkit caches (themes, fonts).
    openOurs();
    openBare();
    double ours = 0;
    double reference = 0;
    // The two dialogs take turns within each iteration, so a slow spell of the machine tends to
    // touch both sums.
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        openOurs();
        ours += secondsSince(start);
        start = Clock::now();
        openBare();
        reference += secondsSince(start);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["import_dialog_ms"] = n > 0 ? 1000 * ours / n : 0;
    state.counters["bare_dialog_ms"] = n > 0 ? 1000 * reference / n : 0;
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
    // The dialogs, children of this frame, are already gone, since each ended with its lambda
    // call.
    delete frame;
    std::error_code ec;
    // With an error code passed in, a failed removal is ignored and does not throw.
    std::filesystem::remove_all(folder, ec);
}
// No iteration count is fixed, so the library chooses one and may call the function several times;
// each call makes its own folder, session and frame.
BENCHMARK(BM_ImportDialogOpen)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qzgui::startLayersThroughDialogs();
    // Takes the benchmark options out of argv before the toolkit parses what remains.
    benchmark::Initialize(&argc, argv);
    if (!guibench::startToolkit(argc, argv))
        return 1;
    // Set() hands back the previous store, which is deleted here; deleting null is harmless.
    delete wxConfigBase::Set(CreateSettingsStore());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Takes the store out and destroys it while the toolkit is still up.
    delete wxConfigBase::Set(nullptr);
    guibench::stopToolkit();
    return 0;
}
