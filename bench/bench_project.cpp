// Storing and loading a project through a memory stream: 2,000 files with
// three local options each, the 53 global options and four configurations.
// Beside it the same content held in std::map and std::wstring, written to
// and read from a byte buffer with a plain length-prefixed encoding.
// Reported: MB/s of stream bytes and the ratio of the two times (above 1:
// the project's code is slower).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cpp/StdText.hpp"
#include "storage/Storage.hpp"
#include "model/ProjectData.hpp"
#include "bench_model_main.hpp"

using namespace qzrt;

namespace {

constexpr int kFiles = 2000;
constexpr int kConfigs = 4;

// Makes one value per configuration and adds the index, so the texts differ: "C++" gives "C++_0"
// to "C++_3". Three such items in each of 2,000 files make 24,000 local values.
_eHndl<OptionItem> itemIn(OptionType::_eEnum type, const std::wstring& value) {
    _eSeq<_eUnion> values;
    for (int c = 0; c < kConfigs; ++c) values.append(boxText(runtimeString(value + L"_" + std::to_wstring(c))));
    return _eHndl<OptionItem>(new OptionItem(type, values));
}

const _eHndl<ProjectData>& project() {
    static const _eHndl<ProjectData> p = [] {
        _eHndl<ProjectData> d(new ProjectData(false));
        // Starts from an empty list, so the project has just the four names below. Their number
        // has to match kConfigs, which sets how many values each item gets.
        d->registeredConfigs = _eSeq<_eSeq<wchar_t>>();
        for (const wchar_t* name : {L"Debug", L"Release", L"Proof", L"Check"}) d->registeredConfigs.append(runtimeString(name));
        // The new items are gathered in a separate map, so the index loop walks a globalOptions
        // that does not change under it.
        OptionMap global;
        for (int i = 0; i < d->globalOptions.size(); ++i) {
            const auto e = d->globalOptions.pairAt(i);
            global.put(e.first, e.second->spreadFirst(kConfigs));
        }
        d->globalOptions = global;
        d->projectFiles = _eHndl<ProjectFileSet>(new ProjectFileSet);
        for (int f = 0; f < kFiles; ++f) {
            OptionMap local;
            local.put(OptionId::SetMaxErrors, itemIn(OptionType::All, std::to_wstring(f)));
            local.put(OptionId::SetTargetLanguage, itemIn(OptionType::Build, L"C++"));
            local.put(OptionId::SetXrefFile, itemIn(OptionType::Xref, L"xref_" + std::to_wstring(f) + L".txt"));
            // The file number makes each path a distinct key, so no put replaces an earlier file.
            d->projectFiles->files.put(runtimeString(L"/home/user/projects/example/src/file_" + std::to_wstring(f) + L".qz"), local);
        }
        return d;
    }();
    return p;
}

// Writes through a memory stream into a cell that this function makes and has to release itself.
// The bytes are taken out before the release, as the cell may not be used after it.
_eBytes storeProject(const ProjectData& p) {
    _eByteCell* cell = _eByteCell::make();
    _eHndl<SerialError> err;
    storeStorableToFile(p, nullptr, _eHndl<_eOutputStream>(new _eMemOutputStream({cell, 0})), 0, err);
    const _eBytes bytes = cell->value->data();
    _eByteCell::release(cell);
    return bytes;
}

// Stored once and kept: this is the input of each load pass and the size that report uses for both
// directions.
const _eBytes& projectBytes() {
    static const _eBytes bytes = storeProject(*project());
    return bytes;
}

// ---- the reference ---------------------------------------------------------------

struct StdValue {
    std::optional<std::wstring> value;
    bool active;
};
struct StdItem {
    int type;
    std::map<int, StdValue> values;
};
using StdOptions = std::map<int, StdItem>;
struct StdProject {
    int revision = 0;
    // The map sorts by path text, so files are written in that order and not by number: file_10
    // comes before file_2.
    std::map<std::wstring, StdOptions> files;
    int fileRevision = 0;
    StdOptions global;
    bool requireNorm = false, changed = false;
    int activeConfig = 0;
    std::vector<std::wstring> configs;
};

// Keeps the values of all configurations under their own keys. A null value becomes nullopt, which
// the encoding marks with a flag.
StdOptions stdOptions(const OptionMap& m) {
    StdOptions out;
    for (int i = 0; i < m.size(); ++i) {
        const auto p = m.pairAt(i);
        StdItem item{p.second->type, {}};
        for (int j = 0; j < p.second->values.size(); ++j) {
            const auto e = p.second->values.pairAt(j);
            item.values[e.first] = StdValue{e.second->value ? std::optional<std::wstring>(stdWide(unboxText(e.second->value.get())))
                                                            : std::nullopt,
                                            e.second->active};
        }
        out[p.first] = item;
    }
    return out;
}

// Converted once from project(), so both sides hold the same files and options. The benchmarks ask
// for it before they start their clocks.
const StdProject& stdProject() {
    static const StdProject p = [] {
        StdProject s;
        const ProjectData& d = *project();
        s.revision = d.revision;
        for (int i = 0; i < d.projectFiles->files.size(); ++i) {
            const auto f = d.projectFiles->files.pairAt(i);
            s.files[stdWide(f.first)] = stdOptions(f.second);
        }
        s.fileRevision = d.projectFiles->revision;
        s.global = stdOptions(d.globalOptions);
        s.activeConfig = d.activeConfig;
        for (int i = 0; i < d.registeredConfigs.size(); ++i) s.configs.push_back(stdWide(d.registeredConfigs.at(i)));
        return s;
    }();
    return p;
}

// Appends to one growing buffer, integers as four bytes in the machine's own byte order. Reader
// takes them back the same way, so the buffer is for use on the same machine only.
struct Writer {
    std::vector<unsigned char> out;
    void i32(std::int32_t v) {
        unsigned char b[4];
        std::memcpy(b, &v, 4);
        out.insert(out.end(), b, b + 4);
    }
    // The length counts characters, not bytes. With a four-byte wchar_t, "ab" takes 4 + 8 = 12
    // bytes.
    void str(const std::wstring& s) {
        i32(static_cast<std::int32_t>(s.size()));
        const auto* p = reinterpret_cast<const unsigned char*>(s.data());
        out.insert(out.end(), p, p + s.size() * sizeof(wchar_t));
    }
    // Each count goes before its entries, so the reader knows how many to expect. An item with one
    // active value "ab" takes 36 bytes: 12 for id, type and count, then 4 for the configuration, 4
    // for the flag, 12 for the text and 4 for the active mark.
    void options(const StdOptions& m) {
        i32(static_cast<std::int32_t>(m.size()));
        for (const auto& [id, item] : m) {
            i32(id);
            i32(item.type);
            i32(static_cast<std::int32_t>(item.values.size()));
            for (const auto& [c, v] : item.values) {
                i32(c);
                i32(v.value ? 1 : 0);
                // A missing text is only the flag 0, while an empty text is the flag 1 and a
                // length of 0, so the two stay apart after loading.
                if (v.value) str(*v.value);
                i32(v.active);
            }
        }
    }
};

// Holds just a cursor that each read moves forward, with no end mark, so it has to be given a
// complete buffer as stdStore writes it and be read in the same order.
struct Reader {
    const unsigned char* p;
    std::int32_t i32() {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        p += 4;
        return v;
    }
    std::wstring str() {
        const std::int32_t n = i32();
        // The string gets its full length first, and its characters are then copied over the zeros
        // in one step.
        std::wstring s(static_cast<std::size_t>(n), L'\0');
        std::memcpy(&s[0], p, static_cast<std::size_t>(n) * sizeof(wchar_t));
        p += static_cast<std::size_t>(n) * sizeof(wchar_t);
        return s;
    }
    StdOptions options() {
        StdOptions m;
        for (std::int32_t n = i32(); n > 0; --n) {
            const int id = i32();
            // Creates the item in the map and fills it in place; a std::map reference stays valid
            // while other entries are added.
            StdItem& item = m[id];
            item.type = i32();
            for (std::int32_t k = i32(); k > 0; --k) {
                const int c = i32();
                StdValue v;
                if (i32()) v.value = str();
                v.active = i32() != 0;
                item.values.emplace(c, std::move(v));
            }
        }
        return m;
    }
};

// The order of these calls is the format. A field added or moved here needs the same change in
// stdLoad, or every later read starts at the wrong place.
std::vector<unsigned char> stdStore(const StdProject& s) {
    Writer w;
    w.i32(s.revision);
    w.i32(static_cast<std::int32_t>(s.files.size()));
    for (const auto& [name, local] : s.files) {
        w.str(name);
        w.options(local);
    }
    w.i32(s.fileRevision);
    w.options(s.global);
    w.i32(s.requireNorm);
    w.i32(s.changed);
    w.i32(s.activeConfig);
    w.i32(static_cast<std::int32_t>(s.configs.size()));
    for (const auto& c : s.configs) w.str(c);
    return w.out;
}

StdProject stdLoad(const std::vector<unsigned char>& bytes) {
    Reader r{bytes.data()};
    StdProject s;
    s.revision = r.i32();
    for (std::int32_t n = r.i32(); n > 0; --n) {
        // The name is read in a statement of its own because the order in which call arguments are
        // evaluated is not fixed, and it stands before the options in the buffer.
        std::wstring name = r.str();
        s.files.emplace(std::move(name), r.options());
    }
    s.fileRevision = r.i32();
    s.global = r.options();
    s.requireNorm = r.i32() != 0;
    s.changed = r.i32() != 0;
    s.activeConfig = r.i32();
    for (std::int32_t n = r.i32(); n > 0; --n) s.configs.push_back(r.str());
    return s;
}

double seconds(std::chrono::steady_clock::time_point a) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

// Hands the reference's mean time to the runtime's benchmark; 0 means that it has not run, and the
// ratio is then reported as 0.
double& stdStoreSeconds() {
    static double s = 0;
    return s;
}
double& stdLoadSeconds() {
    static double s = 0;
    return s;
}

// Takes the time of all passes together and divides it by their number. The rate uses the
// runtime's stream size and 1e6 bytes per MB: 5,000,000 bytes at 0.02 s per pass give 250 MB/s.
void report(benchmark::State& state, double total, double reference) {
    const double per = state.iterations() ? total / static_cast<double>(state.iterations()) : 0;
    const double bytes = projectBytes().size();
    state.counters["MB_per_s"] = per > 0 ? bytes / per / 1e6 : 0;
    state.counters["ratio_to_std"] = reference > 0 ? per / reference : 0;
    state.counters["stream_bytes"] = bytes;
}

void BM_StdStore(benchmark::State& state) {
    const StdProject& s = stdProject();
    const auto a = std::chrono::steady_clock::now();
    // The result is a temporary, so the time of freeing it counts in each pass, as it does in the
    // other loops.
    for (auto _ : state) benchmark::DoNotOptimize(stdStore(s));
    stdStoreSeconds() = state.iterations() ? seconds(a) / static_cast<double>(state.iterations()) : 0;
}
BENCHMARK(BM_StdStore)->Unit(benchmark::kMillisecond);

void BM_StdLoad(benchmark::State& state) {
    const std::vector<unsigned char> bytes = stdStore(stdProject());
    const auto a = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(stdLoad(bytes));
    stdLoadSeconds() = state.iterations() ? seconds(a) / static_cast<double>(state.iterations()) : 0;
}
// Both reference benchmarks are registered ahead of the runtime's, which read their times and by
// default run after them.
BENCHMARK(BM_StdLoad)->Unit(benchmark::kMillisecond);

void BM_StoreProject(benchmark::State& state) {
    const ProjectData& p = *project();
    const auto a = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(storeProject(p));
    // seconds(a) is evaluated before report is entered, so a first call of projectBytes() in there
    // does not count.
    report(state, seconds(a), stdStoreSeconds());
}
BENCHMARK(BM_StoreProject)->Unit(benchmark::kMillisecond);

void BM_LoadProject(benchmark::State& state) {
    const _eBytes& bytes = projectBytes();
    bool ok = true;
    const auto a = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Each pass loads from a new cell filled from the same bytes, and making and releasing
        // that cell is part of the measured time.
        _eByteCell* cell = _eByteCell::make(bytes);
        {
            // The inner block ends the life of root and of the stream handle before the cell under
            // the stream is released.
            _eHndl<_eAnyBase> root = loadStorableFromFile(nullptr, _eHndl<_eInputStream>(new _eMemInputStream({cell, 0})), 0, 0);
            // The null test comes before typeId(), and one failed pass keeps ok false for the rest
            // of the run.
            ok = ok && root && root->typeId() == typeid(ProjectData);
        }
        _eByteCell::release(cell);
    }
    const double total = seconds(a);
    if (!ok) state.SkipWithError("load failed");
    report(state, total, stdLoadSeconds());
}
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runModelBenchmarks(argc, argv); }
