// Saving and opening a project of 2,000 files on disk through the project
// manager, sync included, beside the floor of any crash-safe save of the same
// number of bytes: fwrite to a new file, fflush, fsync, close and rename, and
// reading them back with fread.  Reported: the ratio of the two times (above
// 1: the manager is slower).  The files go to a folder made in the working
// directory, so the sync reaches a real disk rather than a memory file system.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "bench_model_main.hpp"
#include "bench_util.hpp"
#include "model/ProjectManager.hpp"

using namespace qzrt;
using benchutil::Clock;
using benchutil::secondsSince;

namespace {

// The first call of manager() builds the project and saves it, and the size of that file sets how
// many bytes the plain stdio benchmarks write and read. Those are registered first and leave their
// mean seconds in two static variables, which report() later divides the manager's times by.
// Running a manager benchmark without its reference gives a ratio of 0. All files live in one
// temporary folder shared through folder().
constexpr int kFiles = 2000;

// Widens char by char without decoding, so the text must be ASCII.
_eSeq<wchar_t> text(const std::string& s) { return runtimeString(std::wstring(s.begin(), s.end())); }

Environment& environment() {
    static _eHndl<Environment> env(new Environment(L"/usr/bin/qzgui-bench"));
    return *env;
}

// The folder of the benchmark's files, removed at exit.
struct Folder {
    std::string path;
    Folder() {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "qzpm_bench_XXXXXX";
        if (::mkdtemp(pattern) == nullptr) std::abort();
        path = std::filesystem::absolute(pattern).string();
    }
    ~Folder() {
        // With an error code remove_all reports failure without throwing a filesystem error out of
        // the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// manager() calls this while its own static is still being built, so the folder is finished first
// and, at exit, destroyed after the manager.
Folder& folder() {
    static Folder f;
    return f;
}

std::string projectPath() { return folder().path + "/big.qzp"; }
std::string referencePath() { return folder().path + "/reference.bin"; }

// A manager holding the 2,000-file project, saved once.
ProjectManager& manager() {
    static ProjectManager pm = [] {
        ProjectManager m;
        PmResult::_eEnum r = PmResult::Success;
        m.newProject(text(projectPath()), false, environment(), r);
        if (r != PmResult::Success) std::abort();
        for (const char* name : {"Debug", "Release", "Proof"}) m.copyConfig(m.getActiveConfigName(), text(name));
        for (int f = 0; f < kFiles; ++f) {
            const _eSeq<wchar_t> file = text(folder().path + "/src/file_" + std::to_string(f) + ".qz");
            m.addFileToProject(file);
            bool changed = false;
            // The value differs from file to file, from 0 for the first to 1999 for the last.
            m.setOptionInt(OptionId::SetMaxErrors, OptionType::All, f, &file, changed);
            m.setOptionString(OptionId::SetTargetLanguage, OptionType::Build, text("C++"), &file, changed);
            m.setOptionString(OptionId::SetXrefFile, OptionType::Xref,
                              text(folder().path + "/xref/file_" + std::to_string(f) + ".txt"), &file, changed);
        }
        // Puts the file on disk that projectFileSize() measures and BM_OpenProject reads.
        m.saveProject(environment(), r);
        if (r != PmResult::Success) std::abort();
        return m;
    }();
    return pm;
}

long projectFileSize() {
    // Called for its side effect: the file does not exist until the manager has been built.
    manager();
    return static_cast<long>(std::filesystem::file_size(projectPath()));
}

double& referenceSaveSeconds() {
    static double s = 0;
    return s;
}
double& referenceOpenSeconds() {
    static double s = 0;
    return s;
}

// A total of 2 s over 100 iterations is 0.02 s each; against a reference of 0.01 s the ratio is 2.
void report(benchmark::State& state, double total, double reference) {
    const double per = state.iterations() ? total / static_cast<double>(state.iterations()) : 0;
    state.counters["ratio_to_fwrite"] = reference > 0 ? per / reference : 0;
    state.counters["file_bytes"] = static_cast<double>(projectFileSize());
}

// ---- the floor ----------------------------------------------------------------------

bool referenceSave(const std::vector<char>& bytes) {
    // The temporary lies in the target's folder because rename cannot move a file across file
    // systems.
    const std::string temp = referencePath() + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The call stands before ok so that it runs even after an earlier failure; for fclose below
    // this also releases the stream. fflush must precede fsync, which does not see bytes still in
    // the stdio buffer.
    ok = std::fflush(f) == 0 && ok;
    ok = ::fsync(::fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    // Here ok stands first: after a failed write the rename is skipped and an earlier
    // reference.bin stays as it was.
    ok = ok && std::rename(temp.c_str(), referencePath().c_str()) == 0;
    // Syncing the folder makes the rename itself durable. If the folder cannot be opened, this
    // step is skipped and the result is left unchanged.
    const int dir = ::open(folder().path.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ok = ::fsync(dir) == 0 && ok;
        ::close(dir);
    }
    return ok;
}

void BM_ReferenceSave(benchmark::State& state) {
    const std::vector<char> bytes(static_cast<std::size_t>(projectFileSize()), 'x');
    bool ok = true;
    const auto a = Clock::now();
    for (auto _ : state) ok = referenceSave(bytes) && ok;
    referenceSaveSeconds() = state.iterations() ? secondsSince(a) / static_cast<double>(state.iterations()) : 0;
    if (!ok) state.SkipWithError("write failed");
}
BENCHMARK(BM_ReferenceSave)->Unit(benchmark::kMillisecond);

void BM_ReferenceOpen(benchmark::State& state) {
    const std::vector<char> bytes(static_cast<std::size_t>(projectFileSize()), 'x');
    // Written before the clock starts, so the read does not depend on BM_ReferenceSave having run.
    // After SkipWithError the loop body is not entered.
    if (!referenceSave(bytes)) state.SkipWithError("write failed");
    std::vector<char> buffer(bytes.size());
    bool ok = true;
    const auto a = Clock::now();
    for (auto _ : state) {
        std::FILE* f = std::fopen(referencePath().c_str(), "rb");
        // A null f stops the chain before fread; ok comes last so that the read still happens
        // after an earlier failure.
        ok = f && std::fread(buffer.data(), 1, buffer.size(), f) == buffer.size() && ok;
        if (f) std::fclose(f);
        benchmark::DoNotOptimize(buffer.data());
    }
    referenceOpenSeconds() = state.iterations() ? secondsSince(a) / static_cast<double>(state.iterations()) : 0;
    if (!ok) state.SkipWithError("read failed");
}
BENCHMARK(BM_ReferenceOpen)->Unit(benchmark::kMillisecond);

// ---- the project manager ----------------------------------------------------------------

void BM_SaveProject(benchmark::State& state) {
    ProjectManager& pm = manager();
    bool ok = true;
    const auto a = Clock::now();
    for (auto _ : state) {
        PmResult::_eEnum r = PmResult::Success;
        pm.saveProject(environment(), r);
        ok = ok && r == PmResult::Success;
    }
    // Taken before report(), whose file size lookup would otherwise be counted.
    const double total = secondsSince(a);
    if (!ok) state.SkipWithError("save failed");
    report(state, total, referenceSaveSeconds());
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);

void BM_OpenProject(benchmark::State& state) {
    manager();
    const _eSeq<wchar_t> path = text(projectPath());
    bool ok = true;
    const auto a = Clock::now();
    for (auto _ : state) {
        // A new manager for each iteration, so its construction and destruction are timed along
        // with the open.
        ProjectManager pm;
        // Starts as an error, so an open that left r untouched would count as failed.
        PmResult::_eEnum r = PmResult::FileReadError;
        pm.openProject(path, environment(), r);
        ok = ok && r == PmResult::Success && pm.getProjectFileNames().size() == kFiles;
    }
    const double total = secondsSince(a);
    if (!ok) state.SkipWithError("open failed");
    report(state, total, referenceOpenSeconds());
}
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runModelBenchmarks(argc, argv); }
