// Toolkit start and stop shared by the mains of the GUI benchmarks, which
// need a display.
#pragma once

#include <cstdio>
#include <cstdlib>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

namespace guibench {

// Installs a plain application object and starts the toolkit with it; says so
// on standard error and returns false when it cannot start (no display).
inline bool startToolkit(int& argc, char** argv) {
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "cannot start the toolkit (no display?)\n");
        return false;
    }
    return true;
}

// Shuts down what startToolkit() started.
inline void stopToolkit() {
    wxTheApp->OnExit();
    wxEntryCleanup();
}

// The main of the benchmarks that open the main window, once the layers have
// started: the window keeps its settings in a home folder of its own (removed
// at the end), pictures load, and messages go to standard error, not to
// message boxes.  `run` runs the benchmarks (by default as they are).
inline void runBenchmarks() { benchmark::RunSpecifiedBenchmarks(); }
inline int runMainWindowBenchmarks(int& argc, char** argv, void (*run)() = runBenchmarks) {
    benchmark::Initialize(&argc, argv);
    char home[] = "/tmp/qzbench-home.XXXXXX";
    if (mkdtemp(home) != nullptr)
        setenv("HOME", home, 1);
    if (!startToolkit(argc, argv))
        return 1;
    wxInitAllImageHandlers();
    delete wxLog::SetActiveTarget(new wxLogStderr);
    run();
    benchmark::Shutdown();
    stopToolkit();
    wxFileName::Rmdir(home, wxPATH_RMDIR_RECURSIVE);
    return 0;
}

}  // namespace guibench
