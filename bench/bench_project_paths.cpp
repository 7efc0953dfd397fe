// Making a project's paths relative for the file and absolute again: 10,000
// file names and the path options.  Beside it std::filesystem's
// lexically_relative and lexically_normal on the same names (backslashes
// turned into slashes first, as the project does).  Reported: the ratio of
// the two times (above 1: the project's code is slower).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "model/ProjectData.hpp"
#include "bench_model_main.hpp"

using namespace qzrt;

namespace {

// Two benchmarks handle the same generated names, and the one registered first leaves its mean
// seconds per iteration in referenceSeconds() for the second to divide by. The std run must
// therefore come first in the same process. The project is built once by project(), and each timed
// iteration converts a clone of it, so one iteration's result is not the next one's input.
constexpr int kFiles = 10000;
const wchar_t* const kFolder = L"/home/user/projects/example/";

_eSeq<wchar_t> text(const std::wstring& s) { return _eSeq<wchar_t>(static_cast<int>(s.size()), s.data()); }

// Spreads the files over 50 folders by f % 50: f = 123 gives src/part_23/file_123.qz below
// kFolder.
std::wstring fileName(int f) {
    return std::wstring(kFolder) + L"src/part_" + std::to_wstring(f % 50) + L"/file_" + std::to_wstring(f) + L".qz";
}

Environment& environment() {
    static _eHndl<Environment> env(new Environment(L"/usr/bin/qzgui-bench"));
    return *env;
}

const _eHndl<ProjectData>& project() {
    static const _eHndl<ProjectData> p = [] {
        _eHndl<ProjectData> d(new ProjectData(false));
        d->projectFiles = _eHndl<ProjectFileSet>(new ProjectFileSet);
        for (int f = 0; f < kFiles; ++f) d->projectFiles->files.put(text(fileName(f)), OptionMap());
        bool changed = false;
        const OptionIdSet paths = getPathOptionSet();
        for (int i = 0; i < paths.size(); ++i)
            d->setOption(paths.at(i), _eHndl<OptionItem>(new OptionItem(OptionType::All, boxText(text(std::wstring(kFolder) + L"out")))),
                         nullptr, changed);
        // One value holds two paths separated by a newline, the first inside the project folder
        // and the second outside it.
        d->setOption(OptionId::IncludeDirs,
                     _eHndl<OptionItem>(new OptionItem(OptionType::Build, boxText(text(std::wstring(kFolder) + L"inc\n/usr/include")))),
                     nullptr, changed);
        return d;
    }();
    return p;
}

// Gives 10,000 + 7 + 2 = 10,009 names, the counterpart of the file names and option values that
// project() sets.
std::vector<std::wstring> stdNames() {
    std::vector<std::wstring> names;
    for (int f = 0; f < kFiles; ++f) names.push_back(fileName(f));
    for (int i = 0; i < 7; ++i) names.push_back(std::wstring(kFolder) + L"out");
    names.push_back(std::wstring(kFolder) + L"inc");
    names.push_back(L"/usr/include");
    return names;
}

double& referenceSeconds() {
    static double s = 0;
    return s;
}

double since(std::chrono::steady_clock::time_point a) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

void BM_StdRelativeAndBack(benchmark::State& state) {
    const std::vector<std::wstring> names = stdNames();
    const std::filesystem::path folder(kFolder);
    const auto a = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::vector<std::wstring> out;
        out.reserve(names.size());
        // Taken by value because the separators are rewritten in place; the copy counts towards
        // the measured time.
        for (std::wstring name : names) {
            for (wchar_t& c : name)
                if (c == L'\\') c = L'/';
            // A name below the folder becomes src/part_0/file_0.qz, while /usr/include becomes
            // ../../../../usr/include; lexically_normal then cancels the .. steps against the
            // folder's four names.
            const std::filesystem::path relative = std::filesystem::path(name).lexically_relative(folder);
            out.push_back((folder / relative).lexically_normal().wstring());
        }
        benchmark::DoNotOptimize(out);
    }
    // The library may call this function several times with growing iteration counts; each call
    // overwrites the value, so the last run's mean stays.
    referenceSeconds() = state.iterations() ? since(a) / static_cast<double>(state.iterations()) : 0;
}
BENCHMARK(BM_StdRelativeAndBack)->Unit(benchmark::kMillisecond);

void BM_ConvertPathsRelativeAndBack(benchmark::State& state) {
    const _eSeq<wchar_t> folder = text(kFolder);
    const auto a = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The clone is made inside the loop, so its cost is part of the reported time.
        _eHndl<ProjectData> copy(static_cast<ProjectData*>(project()->clone()));
        copy->convertPaths(folder, false, environment());
        copy->convertPaths(folder, true, environment());
        benchmark::DoNotOptimize(copy);
    }
    const double per = state.iterations() ? since(a) / static_cast<double>(state.iterations()) : 0;
    // Stays 0 when the std benchmark was filtered out and left no time to divide by.
    state.counters["ratio_to_std"] = referenceSeconds() > 0 ? per / referenceSeconds() : 0;
}
BENCHMARK(BM_ConvertPathsRelativeAndBack)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runModelBenchmarks(argc, argv); }
