// A tool's standard output through the job runner and assembled into the
// Results window's message lines, beside the floor: a shell pipe into `cat`
// (`sh -c 'cat FILE | cat > /dev/null'`) on the same bytes.  Both start a
// child through the runner and are timed from the start until the runner has
// delivered the child's end; the tool is `cat FILE` on both sides, the file
// warm in the page cache (or the stand-in tool, below).  Also timed: the
// runner with a sink that only counts the line ends (what the runner itself
// costs).
//
// Three outputs of 1,000,000 lines (20,000 in the smoke run):
// - BM_RunnerLines/compiler: a compiler run, 90% plain lines, 9% messages
//   with locations, 1% tab continuation lines, all ASCII;
// - BM_RunnerLines/hostile: a flood of lines a broken tool prints: UTF-8,
//   ISO-8859-1, NUL, CR line ends and CR inside lines, truncated and
//   overlong sequences and surrogates, and a line of 200 KB every 100,000
//   lines (ASCII with two- and four-byte characters, and ISO-8859-1);
// - BM_RunnerLines/standin: the compiler run printed by the test suite's
//   stand-in tool as it makes it (`mix`), so that the tool's own pace sets
//   the floor as a real tool's does; the others measure the intake alone.
//
// Reported per repetition, one run of each side, after one untimed round:
// "ratio" (assembled lines over the pipe's time), "count_ratio" (counting
// over the pipe's time), lines per second, and "pieces" and "pieces_hash"
// (a hash of every handed-on piece in order, taken in the untimed round) so
// that two builds can be checked to cut and decode the same output alike.
// Five repetitions; read the medians.  A run that goes wrong (a piece
// missing, a child that does not run) fails the program.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "bench_util.hpp"
#include "gui/OutputLines.hpp"
#include "gui/ProcessRunner.hpp"

namespace {

using benchutil::Clock;
using benchutil::secondsSince;

bool g_failed = false;

long lineCount() { return benchutil::smokeRun() ? 20000 : 1000000; }

// ---- the outputs -----------------------------------------------------------------------------

std::string compilerRun(long count)
{
    static const char* const forms[] = {
        "Stack.qz (%ld,5): Error! Type mismatch, see [Queue.qz (20,9)]\n",
        "main.c:%ld: Warning! value discarded\n",
        "Queue.qz (%ld,1): Information! Unproven in context of class Queue [Queue.qz (5,1)] end\n",
    };
    std::string text;
    char line[200];
    for (long i = 1; i <= count; ++i) {
        const long slot = i % 100;
        if (slot >= 90 && slot < 99)
            std::snprintf(line, sizeof line, forms[slot % 3], i % 5000 + 1);
        else if (slot == 99)
            std::snprintf(line, sizeof line, "\tin schema 'push' (output line %ld)\n", i);
        else
            std::snprintf(line, sizeof line, "Compiling unit %ld of the project: nothing to report\n", i);
        text += line;
    }
    return text;
}

// A long line: `unit` repeated to about 200 KB, with its line end.
std::string longLine(const std::string& unit)
{
    std::string line;
    while (line.size() < 200000)
        line += unit;
    return line + "\n";
}

std::string hostileFlood(long count)
{
    static const char* const forms[] = {
        "Stack.qz (%ld,5): Error! Type mismatch, see [Queue.qz (20,9)]\n",
        "\xC3\x9C" "bersetze Einheit %ld: caf\xC3\xA9 \xE6\x96\x87\xE5\xAD\x97 \xF0\x9F\x98\x80\n",
        "Fehler in caf\xE9 %ld\n",
        nullptr,  // a NUL inside the line (no format holds one)
        "progress line %ld\r\n",
        "50%%\r60%% of unit %ld\n",
        "truncated %ld \xE2\x82\n",
        "surrogate \xED\xA0\x80 overlong \xC0\xAF stray \x80 %ld\n",
        "\tin schema 'push' (output line %ld)\n",
    };
    std::string text;
    char line[200];
    for (long i = 1; i <= count; ++i) {
        if (i % 100000 == 50000) {
            static const char* const units[] = {"abc\xC3\xA9", "ab\xF0\x9F\x98\x80", "abc\xE9"};
            text += longLine(units[i / 100000 % 3]);
            continue;
        }
        const long slot = i % 20;
        if (slot < 11) {
            std::snprintf(line, sizeof line, "Compiling unit %ld of the project: nothing to report\n", i);
            text += line;
        } else if (forms[slot - 11] == nullptr) {
            text += std::string("value\0after ", 12) + std::to_string(i) + "\n";
        } else {
            std::snprintf(line, sizeof line, forms[slot - 11], i);
            text += line;
        }
    }
    return text;
}

// ---- the sink --------------------------------------------------------------------------------

// Takes a child's output on the runner's threads: assembles standard output
// into lines as the Results window does (or only counts its line ends), and
// reports every piece handled at once.
class LineSink : public qzgui::ChildOutputSink {
public:
    enum Mode { assemble, count, hash };

    void Attach(qzgui::ProcessRunner& runner) { m_runner = &runner; }
    void Begin(Mode mode)
    {
        m_mode = mode;
        m_pieces = 0;
        m_newlines = 0;
        m_hash = 2166136261u;
        m_ended = false;
    }

    void ChildOutput(unsigned serial, int stream, const char* data, std::size_t size) override
    {
        if (stream == 0) {
            if (m_mode == count) {
                for (const char* at = data; (at = static_cast<const char*>(std::memchr(at, '\n', data + size - at)));
                     ++at)
                    ++m_newlines;
            } else {
                m_assembler.Add(data, size, m_lines);
                take();
            }
        }
        m_runner->OutputHandled(serial, size);
    }

    void ChildEnded(unsigned serial) override
    {
        m_assembler.Flush(m_lines);
        take();
        m_runner->EndDelivered(serial);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ended = true;
        }
        m_changed.notify_all();
    }

    bool WaitForEnd()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(5), [&] { return m_ended; });
    }

    long Pieces() const { return m_pieces; }
    long Newlines() const { return m_newlines; }
    std::uint32_t Hash() const { return m_hash; }

private:
    void take()
    {
        for (const std::wstring& line : m_lines) {
            ++m_pieces;
            // A piece holds a line end only as its last character.
            m_newlines += !line.empty() && line.back() == L'\n';
            if (m_mode != hash)
                continue;
            for (wchar_t c : line)
                m_hash = (m_hash ^ static_cast<std::uint32_t>(c)) * 16777619u;
            m_hash = (m_hash ^ 0xFFFFFFFFu) * 16777619u;  // the piece's end
        }
        m_lines.clear();
    }

    qzgui::ProcessRunner* m_runner = nullptr;
    Mode m_mode = assemble;
    qzgui::LineAssembler m_assembler;
    std::vector<std::wstring> m_lines;
    long m_pieces = 0;
    long m_newlines = 0;
    std::uint32_t m_hash = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ended = false;
};

// ---- the benchmark ---------------------------------------------------------------------------

class Output {
public:
    explicit Output(const std::string& text)
    {
        char name[] = "/tmp/qzbench-runner.XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd >= 0)
            ::close(fd);
        m_path = name;
        std::ofstream(m_path, std::ios::binary | std::ios::trunc) << text;
    }
    ~Output() { ::unlink(m_path.c_str()); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// One child through the runner; its time until the end was delivered, or a
// negative value when it did not run.
double runOnce(qzgui::ProcessRunner& runner, LineSink& sink, LineSink::Mode mode, const std::vector<std::string>& argv,
               const std::vector<std::string>& environment)
{
    sink.Begin(mode);
    const Clock::time_point start = Clock::now();
    if (!runner.Start(argv, std::string(), environment) || !sink.WaitForEnd())
        return -1;
    const double seconds = secondsSince(start);
    runner.WaitUntilReaped(std::chrono::seconds(10));
    return seconds;
}

enum class Source { compiler, hostile, standIn };

void BM_RunnerLines(benchmark::State& state, Source source)
{
    const Output output(source == Source::hostile ? hostileFlood(lineCount()) : compilerRun(lineCount()));
    LineSink sink;
    qzgui::ProcessRunner runner(sink);
    sink.Attach(runner);
    std::vector<std::string> tool = {"/bin/cat", output.Path()};
    std::vector<std::string> pipe = {"/bin/sh", "-c", "cat \"$0\" | cat > /dev/null", output.Path()};
    std::vector<std::string> environment = qzgui::ProcessRunner::CurrentEnvironment();
    // The stand-in prints the compiler run itself, a line at a time into a
    // buffer written every 64 KB.
    const Output script("mix " + std::to_string(lineCount()) + "\n");
    if (source == Source::standIn) {
        tool = {QZ_STANDIN};
        pipe = {"/bin/sh", "-c", "\"$0\" | cat > /dev/null", QZ_STANDIN};
        qzgui::ProcessRunner::SetVariable(environment, "QZ_STANDIN_SCRIPT", script.Path());
    }
    const long expected = lineCount();

    // The untimed round: the file in the page cache, then the pieces' hash.
    if (runOnce(runner, sink, LineSink::count, tool, environment) < 0
        || runOnce(runner, sink, LineSink::assemble, pipe, environment) < 0
        || runOnce(runner, sink, LineSink::hash, tool, environment) < 0) {
        g_failed = true;
        state.SkipWithError("a child did not run");
        return;
    }
    const double pieces = static_cast<double>(sink.Pieces());
    const double hash = static_cast<double>(sink.Hash());
    if (sink.Newlines() != expected) {
        g_failed = true;
        state.SkipWithError("line ends lost");
        return;
    }

    for (auto _ : state) {
        const double lines = runOnce(runner, sink, LineSink::assemble, tool, environment);
        const bool linesOk = sink.Newlines() == expected;
        const double counting = runOnce(runner, sink, LineSink::count, tool, environment);
        const bool countOk = sink.Newlines() == expected;
        const double floor = runOnce(runner, sink, LineSink::assemble, pipe, environment);
        if (lines < 0 || counting < 0 || floor < 0 || !linesOk || !countOk) {
            g_failed = true;
            state.SkipWithError("a run went wrong");
            break;
        }
        state.SetIterationTime(lines);
        state.counters["lines_per_s"] = static_cast<double>(expected) / lines;
        state.counters["pipe_ms"] = 1000 * floor;
        state.counters["count_ms"] = 1000 * counting;
        state.counters["ratio"] = lines / floor;
        state.counters["count_ratio"] = counting / floor;
        state.counters["pieces"] = pieces;
        state.counters["pieces_hash"] = hash;
    }
}
BENCHMARK_CAPTURE(BM_RunnerLines, compiler, Source::compiler)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(benchutil::smokeRun() ? 1 : 5)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_RunnerLines, hostile, Source::hostile)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(benchutil::smokeRun() ? 1 : 5)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_RunnerLines, standin, Source::standIn)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(benchutil::smokeRun() ? 1 : 5)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv)
{
    benchutil::keepFreedMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_failed ? 1 : 0;
}
