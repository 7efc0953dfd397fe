// The main of the editor benchmarks: starts the layers and the toolkit (they
// need a display), runs the benchmarks and shuts the toolkit down.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/config.h>
#include <wx/log.h>
#include <wx/memconf.h>
#include <wx/init.h>
#include <wx/string.h>

#include "bench_gui_main.hpp"
#include "editor/Startup.hpp"

namespace editorbench {

// The smoke run (QZ_BENCH_SMOKE set) works on small data.
inline bool smoke() { return std::getenv("QZ_BENCH_SMOKE") != nullptr; }

// A new temporary folder named after `pattern` (ending in XXXXXX); empty,
// with the benchmark stopped with an error, where none can be made.
inline wxString makeTempFolder(benchmark::State& state, const char* pattern) {
    std::string name = pattern;
    if (mkdtemp(name.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return wxString();
    }
    return wxString(name);
}

// Writes `bytes` as the whole of the file at `path`.
inline void writeBytes(const wxString& path, const std::string& bytes) {
    FILE* f = std::fopen(path.utf8_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

inline int run(int argc, char** argv) {
    qzgui::startLayersThroughEditor();
    benchmark::Initialize(&argc, argv);
    if (!guibench::startToolkit(argc, argv)) return 1;
    // Settings in memory; messages go to standard error, never to a box.
    delete wxConfigBase::Set(new wxMemoryConfig);
    delete wxLog::SetActiveTarget(new wxLogStderr);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Give back what the engine put into the primary selection and the
    // clipboard, so that leaving does not wait for a clipboard manager.
    for (const bool primary : {true, false}) {
        wxTheClipboard->UsePrimarySelection(primary);
        if (wxTheClipboard->Open()) {
            wxTheClipboard->Clear();
            wxTheClipboard->Close();
        }
    }
    guibench::stopToolkit();
    return 0;
}

}  // namespace editorbench
