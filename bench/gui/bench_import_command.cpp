// Import UML of a model of 200 classes, and of 3,000 (where the time per
// class shows whether the command stays linear), one file per class,
// through the main window's command (the dialog answered at once, the run's notice shown when
// the run lasts long enough, each existing file confirmed, the files added
// to the project and its tree), beside calling the import session's class
// generation once per class directly (the floor).  Needs a display.  The
// smoke run of the test suite imports 200 classes and 20.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "bench_gui_main.hpp"
#include "bench_util.hpp"
#include "cpp/StdText.hpp"
#include "dialogs/ImportXmlDlg.hpp"
#include "gui/QzGuiFrame.hpp"
#include "gui/Startup.hpp"
#include "gui_base/CommandIds.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "model/ProjectUtilities.hpp"
#include "umlimport/XMLImporter.hpp"

namespace {

using benchutil::Clock;
using benchutil::secondsSince;

qzrt::_eSeq<wchar_t> seq(const wxString& text)
{
    return qzrt::runtimeString(text.ToStdWstring());
}

wxString writeModel(const wxString& folder, int classes)
{
    const wxString path = folder + "/model.xmi";
    std::ofstream out(path.utf8_string(), std::ios::binary);
    out << "<?xml version='1.0'?><XMI xmi.version='1.2' xmlns:UML='org.omg.xmi.namespace.UML'>"
           "<XMI.header/><XMI.content><UML:Model xmi.id='M' name='Big'><UML:Namespace.ownedElement>";
    for (int i = 0; i < classes; ++i)
        out << "<UML:Class xmi.id='C" << i << "' name='Class" << i << "'><UML:Classifier.feature>"
            << "<UML:Attribute xmi.id='A" << i << "' name='count'/></UML:Classifier.feature></UML:Class>";
    out << "</UML:Namespace.ownedElement></UML:Model></XMI.content></XMI>\n";
    return path;
}

// Answers the import dialog with every class, one file per class, into the
// output folder, and every question with Yes, without showing them.
class Answers : public wxModalDialogHook {
public:
    wxString output;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* import = dynamic_cast<ImportXMLDlgClass*>(dialog);
        if (import == nullptr)
            return wxID_YES;
        import->TransferDataToWindow();
        static_cast<wxTextCtrl*>(import->FindWindow(ID_IMPORT_OUTPUT_DIR))->SetValue(output);
        static_cast<wxRadioButton*>(import->FindWindow(ID_IMPORT_ALL))->SetValue(true);
        static_cast<wxCheckBox*>(import->FindWindow(ID_IMPORT_SEPARATE_FILES))->SetValue(true);
        return import->Validate() && import->TransferDataFromWindow() ? wxID_OK : wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

void BM_ImportCommand(benchmark::State& state)
{
    // The smoke run keeps the large model small.
    const int kClasses = benchutil::smokeRun() && state.range(0) > 200 ? 20 : int(state.range(0));
    wxString folder = wxFileName::CreateTempFileName("qzbenchimport");
    wxRemoveFile(folder);
    wxMkdir(folder, 0700);
    wxMkdir(folder + "/out", 0700);
    wxMkdir(folder + "/floor", 0700);
    const wxString model = writeModel(folder, kClasses);
    const qzrt::_eHndl<qzrt::Environment> env(new qzrt::Environment(L"/usr/bin/qzgui-bench"));
    auto* frame = new QzGuiFrame(nullptr, wxID_ANY, "bench");
    frame->SetEnvironment(env);
    frame->Show();
    WriteConfigString("XMLfile", model);
    qzrt::PmResult::_eEnum result = qzrt::PmResult::Success;
    frame->m_projectManager.newProject(seq(folder + "/big.qzp"), false, *env, result);
    frame->m_projectOpen = true;
    frame->m_importSession = std::make_shared<qzuml::XMLImporter>(env);
    bool ok = false;
    frame->m_importSession->importFile(seq(model), qzrt::_eSeq<wchar_t>(), ok);
    const qzuml::XMLImporter::TextList classes =
        ok ? frame->m_importSession->getClassNames() : qzuml::XMLImporter::TextList();
    Answers answers;
    answers.output = folder + "/out";
    answers.Register();
    if (qzrt::isErrorResult(result) || !ok || classes.size() != kClasses) {
        state.SkipWithError("the project or the model could not be made");
    } else {
        double ours = 0;
        double floor = 0;
        const qzrt::_eSeq<wchar_t> floorFolder = seq(folder + "/floor/");
        for (auto _ : state) {
            Clock::time_point start = Clock::now();
            wxCommandEvent command(wxEVT_MENU, IdImportUml);
            frame->ProcessWindowEvent(command);
            ours += secondsSince(start);
            start = Clock::now();
            for (int i = 0; i < classes.size(); ++i) {
                bool made = false;
                frame->m_importSession->generateClassFile(floorFolder, classes.at(i), made);
            }
            floor += secondsSince(start);
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["command_ms"] = n > 0 ? 1000 * ours / n : 0;
        state.counters["generate_ms"] = n > 0 ? 1000 * floor / n : 0;
        state.counters["ratio"] = floor > 0 ? ours / floor : 0;
        state.counters["command_us_per_class"] = n > 0 ? 1e6 * ours / n / kClasses : 0;
        if (frame->GetProjectFileNames().size() != static_cast<size_t>(kClasses))
            state.SkipWithError("the command did not add every class file");
    }
    answers.Unregister();
    frame->m_projectManager.closeProject();
    frame->Destroy();
    wxTheApp->ProcessIdle();
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
}
BENCHMARK(BM_ImportCommand)->Arg(200)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qzgui::startLayersThroughGui();
    return guibench::runMainWindowBenchmarks(argc, argv);
}
