// Storing and loading an object graph through a memory stream: 100,000
// strings in 10,000 collections, each collection referenced twice from the
// root (written once, then as a back-reference).  Reported: MB/s of stream
// bytes, and the ratio of the store or load time to copying the same number
// of bytes with memcpy (above 1: slower).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench_util.hpp"
#include "storage/Storage.hpp"
#include "cpp/TypeInfo.hpp"

using namespace qzrt;

namespace {

// The module of the two classes: 0 BenchBag, 1 BenchGraph.
_eModuleRecord benchModuleRecord;

constexpr int kCollections = 10000;
constexpr int kStringsEach = 10;

// Equality is identity: two bags holding the same strings still compare unequal.
class Bag : public _eStorable {
public:
    _eSeq<_eSeq<wchar_t>> strings;
    _eAnyBase* clone() const override { return new Bag(*this); }
    const std::type_info& typeId() const override { return typeid(Bag); }
    bool equals(const _eAnyBase* o) const override { return o == this; }
    // The index 0 has to agree with the position of BenchBag in the type table of benchModule and
    // with the case in makeBenchObject. If one of them changes alone, a stored bag is matched with
    // the wrong class on loading.
    static _eTypeInfoHndl type() {
        return _eSharedTypeInfo([] { return _eClassTypeInfo(&benchModuleRecord, 0); });
    }
    // Hands the object itself to the stream as a reference, while storeFields writes nothing but
    // the contents. load has to read exactly what storeFields wrote, in the same order.
    void store(_eStoreStream& s) const override { s.writeStorableRef(*this, type()); }
    void storeFields(_eStoreStream& s) const override { storeValue(s, strings); }
    void load(_eFillStream& s) override { loadValue(s, strings); }
};

class Graph : public _eStorable {
public:
    // Holds 20,000 handles to 10,000 bags, so entries 0 and 10,000 point to the same Bag.
    std::vector<_eHndl<_eAnyBase>> refs;
    _eAnyBase* clone() const override { return new Graph(*this); }
    const std::type_info& typeId() const override { return typeid(Graph); }
    bool equals(const _eAnyBase* o) const override { return o == this; }
    static _eTypeInfoHndl type() {
        return _eSharedTypeInfo([] { return _eClassTypeInfo(&benchModuleRecord, 1); });
    }
    void store(_eStoreStream& s) const override { s.writeStorableRef(*this, type()); }
    // The count goes first because load needs it to know how many handles follow.
    void storeFields(_eStoreStream& s) const override {
        s.writeCount(static_cast<int>(refs.size()));
        for (const auto& r : refs) storeHandle(s, r.get());
    }
    // Appends to refs without clearing it, so it relies on a newly made Graph such as
    // makeBenchObject returns. A count of zero leaves refs empty.
    void load(_eFillStream& s) override {
        const int n = s.readCollection();
        for (int i = 0; i < n; ++i) refs.push_back(s.readHandle());
    }
};

_eHndl<_eAny> makeBenchObject(std::int32_t index) {
    return index == 0 ? _eHndl<_eAny>(new Bag) : _eHndl<_eAny>(new Graph);
}

// Initialised before main and after benchModuleRecord, which has to stay defined above it in this
// file.
const _eModuleRegistration benchModule(benchModuleRecord, _eHeapTable(),
                                       _eTypeTableOf({_eTypeEntry(L"BenchBag"), _eTypeEntry(L"BenchGraph")}),
                                       _eInstantiationTable(), &makeBenchObject);

// Built on the first call and then shared. BM_StoreGraph calls it ahead of its loop, so building
// the graph is not timed.
const _eHndl<Graph>& graph() {
    static const _eHndl<Graph> g = [] {
        _eHndl<Graph> root(new Graph);
        std::vector<_eHndl<_eAnyBase>> bags;
        for (int c = 0; c < kCollections; ++c) {
            _eHndl<Bag> bag(new Bag);
            for (int i = 0; i < kStringsEach; ++i) {
                // For c = 12 and i = 3 this gives file_12_3.qz, 12 characters; no two strings in
                // the graph are equal.
                const std::wstring s = L"file_" + std::to_wstring(c) + L"_" + std::to_wstring(i) + L".qz";
                bag->strings.append(_eSeq<wchar_t>(static_cast<int>(s.size()), s.data()));
            }
            bags.push_back(bag);
        }
        // The second pass starts after the whole list has been added once, so each repeated
        // reference comes 10,000 entries after its first.
        for (int pass = 0; pass < 2; ++pass)
            for (const auto& b : bags) root->refs.push_back(b);
        return root;
    }();
    return g;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// The stream bytes of the graph, as a plain buffer.
const std::vector<unsigned char>& streamBytes() {
    static const std::vector<unsigned char> bytes = [] {
        // The stream is a temporary that ends with the store statement, so the function keeps the
        // cell itself to read the bytes, and releases it only after copying them out.
        _eByteCell* cell = _eByteCell::make();
        _eHndl<SerialError> err;
        storeStorableToFile(*graph(), nullptr, _eHndl<_eOutputStream>(new _eMemOutputStream({cell, 0})), 0, err);
        // Sized beforehand, because copyOut is given only a pointer and no length.
        std::vector<unsigned char> v(static_cast<std::size_t>(cell->value->size()));
        _eByteSeqOps::copyOut(cell->value->data(), v.data());
        _eByteCell::release(cell);
        return v;
    }();
    return bytes;
}

// Time of memcpy over the stream's byte count, averaged over many copies.
double memcpySeconds() {
    static const double t = [] {
        const auto& src = streamBytes();
        std::vector<unsigned char> dst(src.size());
        constexpr int reps = 200;
        const auto a = std::chrono::steady_clock::now();
        for (int i = 0; i < reps; ++i) {
            std::memcpy(dst.data(), src.data(), src.size());
            // These two calls keep the compiler from dropping copies whose result is never read.
            benchmark::DoNotOptimize(dst.data());
            benchmark::ClobberMemory();
        }
        return seconds(a, std::chrono::steady_clock::now()) / reps;
    }();
    return t;
}

// total sums only the clocked spans, whereas the library's own bytes per second covers the whole
// loop body, so the two rates can differ. With 4,000,000 bytes, 0.01 s per iteration and a memcpy
// of 0.001 s, MB_per_s is 400 and the ratio 10.
void report(benchmark::State& state, double total) {
    const double bytes = static_cast<double>(streamBytes().size());
    const double per = state.iterations() > 0 ? total / static_cast<double>(state.iterations()) : 0;
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["MB_per_s"] = per > 0 ? bytes / per / 1e6 : 0;
    state.counters["ratio_to_memcpy"] = memcpySeconds() > 0 ? per / memcpySeconds() : 0;
    state.counters["stream_bytes"] = bytes;
}

void BM_StoreGraph(benchmark::State& state) {
    const auto& g = graph();
    double total = 0;
    for (auto _ : state) {
        _eByteCell* cell = _eByteCell::make();
        // The clock starts once the cell exists and stops after the temporary stream is destroyed,
        // so stream setup and teardown count as store time.
        const auto a = std::chrono::steady_clock::now();
        _eHndl<SerialError> err;
        storeStorableToFile(*g, nullptr, _eHndl<_eOutputStream>(new _eMemOutputStream({cell, 0})), 0, err);
        total += seconds(a, std::chrono::steady_clock::now());
        // SkipWithError does not leave the loop body, so the cell is still released after a
        // failure.
        if (err) state.SkipWithError("store failed");
        _eByteCell::release(cell);
    }
    report(state, total);
}
BENCHMARK(BM_StoreGraph)->Unit(benchmark::kMillisecond);

void BM_LoadGraph(benchmark::State& state) {
    const auto& src = streamBytes();
    double total = 0;
    for (auto _ : state) {
        // Each iteration fills a new cell before the clock starts, which keeps this preparation
        // out of the load time.
        _eByteCell* cell = _eByteCell::make(_eBytes(static_cast<int>(src.size()), src.data()));
        const auto a = std::chrono::steady_clock::now();
        _eHndl<_eAnyBase> root = loadStorableFromFile(nullptr, _eHndl<_eInputStream>(new _eMemInputStream({cell, 0})), 0, 0);
        total += seconds(a, std::chrono::steady_clock::now());
        if (!root || root->typeId() != typeid(Graph)) state.SkipWithError("load failed");
        // Drops the loaded graph after the clock has stopped and before the cell is released, so
        // freeing its objects is not counted as loading.
        root = nullptr;
        _eByteCell::release(cell);
    }
    report(state, total);
}
BENCHMARK(BM_LoadGraph)->Unit(benchmark::kMillisecond);

// The reference: memcpy of the same number of bytes.
void BM_MemcpySameBytes(benchmark::State& state) {
    // The target buffer is allocated once outside the loop, so only the copying is measured. The
    // ratio in report comes from memcpySeconds, not from this benchmark.
    const auto& src = streamBytes();
    std::vector<unsigned char> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(src.size()) * state.iterations());
}
BENCHMARK(BM_MemcpySameBytes);

}  // namespace

// Stands outside the unnamed namespace because it expands to main. The graph and stream bytes are
// made on first use, hence after main has set the heap options.
BENCHUTIL_MAIN_KEEPING_FREED_MEMORY();
