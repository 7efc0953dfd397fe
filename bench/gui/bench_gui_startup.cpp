// Start-up of the program to the first paint of its main window, process
// start included, beside a bare frame started the same way (the floor).
// Each run starts this program again as a child in one of two probe modes;
// the child prints the monotonic clock at its window's first paint and ends
// at once.  Reports the medians of 10 runs (1 in the smoke run) and "ratio"
// (program over floor).  Uses DISPLAY, or starts Xvfb when none is set.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/statusbr.h>

#include "gui/QzGuiApp.hpp"
#include "gui/QzGuiFrame.hpp"
#include "gui/Startup.hpp"

extern char** environ;

namespace {

double monotonicSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void reportPaintAndEnd(wxPaintEvent& event)
{
    event.Skip();
    std::printf("%.6f\n", monotonicSeconds());
    std::fflush(stdout);
    _exit(0);
}

// The program's application object, watching its frame's first paint.
class ProbeApp : public QzGuiApp {
public:
    bool OnInit() override
    {
        if (!QzGuiApp::OnInit())
            return false;
        // The docking manager paints the frame's own area and keeps its
        // paint events; the status bar, painted with the frame, reports.
        m_frame->GetStatusBar()->Bind(wxEVT_PAINT, reportPaintAndEnd);
        return true;
    }
};

// The floor: a bare frame of the same size.
class BareApp : public wxApp {
public:
    bool OnInit() override
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bare", wxDefaultPosition, wxSize(800, 500));
        frame->Bind(wxEVT_PAINT, reportPaintAndEnd);
        frame->Show();
        return true;
    }
};

wxAppConsole* makeProbe()
{
    return new ProbeApp;
}

wxAppConsole* makeBare()
{
    return new BareApp;
}

int runProbe(const std::string& mode, int argc, char** argv)
{
    qzgui::startLayersThroughGui();
    wxApp::SetInitializerFunction(mode == "frame" ? makeProbe : makeBare);
    int childArgc = 1;
    return wxEntry(childArgc, argv) + 0 * argc;
}

std::string g_self;

// Starts the probe and answers the seconds from before the spawn to its first
// paint, or a negative value on failure.
double timeOneStart(const char* mode)
{
    int out[2];
    if (pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string probe = std::string("--probe=") + mode;
    char* args[] = {const_cast<char*>(g_self.c_str()), const_cast<char*>(probe.c_str()), nullptr};
    double start = monotonicSeconds();
    pid_t pid = 0;
    int failed = posix_spawn(&pid, g_self.c_str(), &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (failed != 0) {
        close(out[0]);
        return -1;
    }
    char text[64] = {};
    ssize_t got = read(out[0], text, sizeof text - 1);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got <= 0)
        return -1;
    return std::atof(text) - start;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void GuiStartup(benchmark::State& state)
{
    const int runs = std::getenv("QZ_BENCH_SMOKE") != nullptr ? 1 : 10;
    for (auto _ : state) {
        std::vector<double> program, floor;
        for (int i = 0; i < runs; ++i) {
            double p = timeOneStart("frame");
            double f = timeOneStart("bare");
            if (p < 0 || f < 0) {
                state.SkipWithError("a probe did not paint (no display?)");
                return;
            }
            program.push_back(p);
            floor.push_back(f);
        }
        double ours = median(program);
        double reference = median(floor);
        state.SetIterationTime(ours);
        state.counters["program_ms"] = ours * 1000;
        state.counters["bare_frame_ms"] = reference * 1000;
        state.counters["ratio"] = reference > 0 ? ours / reference : 0;
    }
}
BENCHMARK(GuiStartup)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Starts Xvfb when no display is set; answers its pid (0 when none started).
pid_t ensureDisplay()
{
    if (std::getenv("DISPLAY") != nullptr)
        return 0;
    int fd[2];
    if (pipe(fd) != 0)
        return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The read end may itself be descriptor 3: closed before the dup.
    posix_spawn_file_actions_addclose(&actions, fd[0]);
    posix_spawn_file_actions_adddup2(&actions, fd[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* args[] = {const_cast<char*>("Xvfb"), const_cast<char*>("-displayfd"), const_cast<char*>("3"),
                    const_cast<char*>("-nolisten"), const_cast<char*>("tcp"), nullptr};
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, "Xvfb", &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fd[1]);
    char number[32] = {};
    ssize_t got = failed == 0 ? read(fd[0], number, sizeof number - 1) : -1;
    close(fd[0]);
    if (got <= 0)
        return 0;
    number[std::strcspn(number, "\n")] = '\0';
    setenv("DISPLAY", (std::string(":") + number).c_str(), 1);
    return pid;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strncmp(argv[1], "--probe=", 8) == 0)
        return runProbe(argv[1] + 8, argc, argv);
    g_self = "/proc/self/exe";
    char path[4096] = {};
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0)
        g_self.assign(path, size_t(length));
    // The children keep their settings in a home folder of their own.
    char home[] = "/tmp/qzbench-home.XXXXXX";
    if (mkdtemp(home) != nullptr)
        setenv("HOME", home, 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    pid_t server = ensureDisplay();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
    std::string cleanup = std::string("rm -rf ") + home;
    return std::system(cleanup.c_str()) == 0 ? 0 : 0;
}
