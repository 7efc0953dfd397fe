// Toolkit start and stop shared by the mains of the GUI benchmarks, which
// need a display.
#pragma once

#include <cstdio>

#include <wx/app.h>
#include <wx/init.h>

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

}  // namespace guibench
