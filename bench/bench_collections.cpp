// The runtime's collections beside the standard library on the same data.
// Each benchmark runs both sides in turn and reports "ratio": the time of the
// runtime collection over the time of the standard one (below 1: faster).
//
//   StringAppendCompare  two 100,000-character strings built by appending one
//                        character at a time, then compared (std::wstring)
//   MapInsertLookup      100,000 insertions and look-ups with string keys
//                        (std::map<std::wstring, int>)
//   SetUnion             union of two 100,000-element sets of integers
//                        (std::set_union of the sorted ranges)
//   IntMapLookup/n       n look-ups (`at`) in a map of n random int keys,
//                        every map built by the same n puts in random order
//   IntMapInsert/n       n `put`s of random int keys into an empty map
//                        (both beside std::map and, where Abseil is installed,
//                        absl::btree_map; "ratio" is over std::map and
//                        "absl_ratio" over absl::btree_map; times per element
//                        in "rt_ns", "std_ns" and "absl_ns"; n = 1e3 to 1e6
//                        by powers of ten)
//   SeqRandomRead/n      n reads (`at`) at random positions of a sequence of
//                        n ints built by appending (std::vector; "ratio"
//                        over it, times per read)
//   IntSetLookup/n       n look-ups (`find`) in a set of n random ints, every
//                        set built by the same n inserts in random order
//   IntSetInsert/n       n `insert`s of random ints into an empty set
//                        (beside std::set and absl::btree_set, counters as
//                        for the int maps)
//   IntSetUnion/n        union of two sets of n random ints each, beside
//                        std::set_union of the sorted ranges into a vector
//                        (times per element of one set)
//   IntMapBytes/n        bytes the allocator holds for a map of n random int
//                        keys put in random order ("random_bytes", per
//                        element) and for the same keys put in ascending
//                        order ("ordered_bytes"); "ratio" = random over
//                        ordered, and the height of both trees
// The other int benchmarks run at n = 1e3, 1e5 and 1e6; the set benchmarks
// and the byte counts at 1e3 only in a smoke run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench_util.hpp"
#include "cpp/Alloc.hpp"
#include "cpp/Btree_2"

#if QZ_HAVE_ABSL
#include <absl/container/btree_map.h>
#include <absl/container/btree_set.h>
#endif

namespace {

using namespace qzrt;
using Str = _eSeq<wchar_t>;
using benchutil::Clock;

constexpr int kChars = 100000;
constexpr int kKeys = 100000;
constexpr int kElements = 100000;

void report(benchmark::State& state, double runtime, double standard) {
    state.counters["ratio"] = standard > 0 ? runtime / standard : 0;
    const double n = static_cast<double>(state.iterations());
    state.counters["runtime_ms"] = n > 0 ? runtime * 1e3 / n : 0;
    state.counters["std_ms"] = n > 0 ? standard * 1e3 / n : 0;
}

wchar_t charAt(int i) { return static_cast<wchar_t>(L'a' + i % 26); }

void BM_StringAppendCompare(benchmark::State& state) {
    double runtime = 0;
    double standard = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        {
            Str a;
            Str b;
            for (int i = 0; i < kChars; ++i) a.append(charAt(i));
            for (int i = 0; i < kChars; ++i) b.append(charAt(i));
            bool same = a == b;
            benchmark::DoNotOptimize(same);
        }
        runtime += benchutil::secondsSince(t);
        t = Clock::now();
        {
            std::wstring a;
            std::wstring b;
            for (int i = 0; i < kChars; ++i) a.push_back(charAt(i));
            for (int i = 0; i < kChars; ++i) b.push_back(charAt(i));
            bool same = a == b;
            benchmark::DoNotOptimize(same);
        }
        standard += benchutil::secondsSince(t);
    }
    report(state, runtime, standard);
}
BENCHMARK(BM_StringAppendCompare)->Unit(benchmark::kMillisecond);

struct Keys {
    std::vector<std::wstring> text;
    std::vector<Str> runtime;
};

const Keys& keys() {
    static const Keys k = [] {
        Keys out;
        std::mt19937 rng(11);
        for (int i = 0; i < kKeys; ++i) {
            std::wstring w = L"option." + std::to_wstring(rng() % 1000000u) + L"." + std::to_wstring(i);
            out.runtime.push_back(Str::fromLiteral(static_cast<int>(w.size()), w.data()));
            out.text.push_back(std::move(w));
        }
        return out;
    }();
    return k;
}

void BM_MapInsertLookup(benchmark::State& state) {
    const Keys& k = keys();
    double runtime = 0;
    double standard = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        {
            _eMap<Str, int> m;
            for (int i = 0; i < kKeys; ++i) m.put(k.runtime[static_cast<std::size_t>(i)], i);
            long sum = 0;
            for (int i = 0; i < kKeys; ++i) sum += m.at(k.runtime[static_cast<std::size_t>(i)]);
            benchmark::DoNotOptimize(sum);
        }
        runtime += benchutil::secondsSince(t);
        t = Clock::now();
        {
            std::map<std::wstring, int> m;
            for (int i = 0; i < kKeys; ++i) m[k.text[static_cast<std::size_t>(i)]] = i;
            long sum = 0;
            for (int i = 0; i < kKeys; ++i) sum += m.at(k.text[static_cast<std::size_t>(i)]);
            benchmark::DoNotOptimize(sum);
        }
        standard += benchutil::secondsSince(t);
    }
    report(state, runtime, standard);
}
BENCHMARK(BM_MapInsertLookup)->Unit(benchmark::kMillisecond);

struct SetData {
    _eSet<int> a;
    _eSet<int> b;
    std::vector<int> sortedA;
    std::vector<int> sortedB;
};

const SetData& sets() {
    static const SetData d = [] {
        SetData out;
        std::mt19937 rng(5);
        std::uniform_int_distribution<int> value(0, 4 * kElements);
        auto fill = [&](_eSet<int>& s, std::vector<int>& v) {
            while (s.size() < kElements) s.insert(value(rng));
            for (int i = 0; i < s.size(); ++i) v.push_back(s.at(i));
        };
        fill(out.a, out.sortedA);
        fill(out.b, out.sortedB);
        return out;
    }();
    return d;
}

void BM_SetUnion(benchmark::State& state) {
    const SetData& d = sets();
    double runtime = 0;
    double standard = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        {
            const _eSet<int> u = _eSet<int>::unite(d.a, d.b);
            benchmark::DoNotOptimize(u.rootNode());
        }
        runtime += benchutil::secondsSince(t);
        t = Clock::now();
        {
            std::vector<int> u;
            std::set_union(d.sortedA.begin(), d.sortedA.end(), d.sortedB.begin(), d.sortedB.end(),
                           std::back_inserter(u));
            benchmark::DoNotOptimize(u.data());
        }
        standard += benchutil::secondsSince(t);
    }
    report(state, runtime, standard);
}
BENCHMARK(BM_SetUnion)->Unit(benchmark::kMillisecond);

std::vector<int> randomKeys(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<int> out(static_cast<std::size_t>(n));
    for (int& k : out) k = static_cast<int>(rng() & 0x3fffffff);
    return out;
}

// The same keys in another order, for the look-ups.
std::vector<int> shuffled(std::vector<int> v, unsigned seed) {
    std::mt19937 rng(seed);
    std::shuffle(v.begin(), v.end(), rng);
    return v;
}

template <class F>
double timed(F f) {
    const auto t = Clock::now();
    f();
    return benchutil::secondsSince(t);
}

void reportPerElement(benchmark::State& state, double n, double rt, double std, double absl) {
    const double per = n * static_cast<double>(state.iterations());
    state.counters["rt_ns"] = per > 0 ? rt * 1e9 / per : 0;
    state.counters["std_ns"] = per > 0 ? std * 1e9 / per : 0;
    state.counters["ratio"] = std > 0 ? rt / std : 0;
    if (absl > 0) {
        state.counters["absl_ns"] = per > 0 ? absl * 1e9 / per : 0;
        state.counters["absl_ratio"] = rt / absl;
    }
}

void BM_IntMapLookup(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<int> keys = randomKeys(n, 7);
    const std::vector<int> probe = shuffled(keys, 8);
    // Every side is built by the same puts in the same random order, one
    // after the other, so that none has fuller nodes or a denser layout than
    // the others from being built in order.
    _eMap<int, int> m;
    std::map<int, int> sm;
#if QZ_HAVE_ABSL
    absl::btree_map<int, int> am;
#endif
    for (int i = 0; i < n; ++i) {
        const int k = keys[static_cast<std::size_t>(i)];
        m.put(k, i);
        sm[k] = i;
#if QZ_HAVE_ABSL
        am[k] = i;
#endif
    }
    double rt = 0, st = 0, ab = 0;
    for (auto _ : state) {
        rt += timed([&] {
            long sum = 0;
            for (int k : probe) sum += m.at(k);
            benchmark::DoNotOptimize(sum);
        });
        st += timed([&] {
            long sum = 0;
            for (int k : probe) sum += sm.at(k);
            benchmark::DoNotOptimize(sum);
        });
#if QZ_HAVE_ABSL
        ab += timed([&] {
            long sum = 0;
            for (int k : probe) sum += am.at(k);
            benchmark::DoNotOptimize(sum);
        });
#endif
    }
    reportPerElement(state, n, rt, st, ab);
}
BENCHMARK(BM_IntMapLookup)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_IntMapInsert(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<int> keys = randomKeys(n, 9);
    double rt = 0, st = 0, ab = 0;
    for (auto _ : state) {
        rt += timed([&] {
            _eMap<int, int> m;
            for (int i = 0; i < n; ++i) m.put(keys[static_cast<std::size_t>(i)], i);
            benchmark::DoNotOptimize(m.rootNode());
        });
        st += timed([&] {
            std::map<int, int> m;
            for (int i = 0; i < n; ++i) m[keys[static_cast<std::size_t>(i)]] = i;
            benchmark::DoNotOptimize(m.size());
        });
#if QZ_HAVE_ABSL
        ab += timed([&] {
            absl::btree_map<int, int> m;
            for (int i = 0; i < n; ++i) m[keys[static_cast<std::size_t>(i)]] = i;
            benchmark::DoNotOptimize(m.size());
        });
#endif
    }
    reportPerElement(state, n, rt, st, ab);
}
BENCHMARK(BM_IntMapInsert)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SeqRandomRead(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<int> sv;
    _eSeq<int> s;
    for (int i = 0; i < n; ++i) {
        s.append(i);
        sv.push_back(i);
    }
    std::mt19937 rng(11);
    std::vector<int> probe(static_cast<std::size_t>(n));
    for (int& p : probe) p = static_cast<int>(rng() % static_cast<unsigned>(n));
    double rt = 0, st = 0;
    for (auto _ : state) {
        rt += timed([&] {
            long sum = 0;
            for (int p : probe) sum += s.at(p);
            benchmark::DoNotOptimize(sum);
        });
        st += timed([&] {
            long sum = 0;
            for (int p : probe) sum += sv.at(static_cast<std::size_t>(p));
            benchmark::DoNotOptimize(sum);
        });
    }
    reportPerElement(state, n, rt, st, 0);
}
BENCHMARK(BM_SeqRandomRead)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_IntSetLookup(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<int> keys = randomKeys(n, 7);
    const std::vector<int> probe = shuffled(keys, 8);
    // Every side is built by the same inserts in the same random order (see
    // BM_IntMapLookup).
    _eSet<int> s;
    std::set<int> ss;
#if QZ_HAVE_ABSL
    absl::btree_set<int> as;
#endif
    for (int k : keys) {
        s.insert(k);
        ss.insert(k);
#if QZ_HAVE_ABSL
        as.insert(k);
#endif
    }
    // Every probe is in the set; each side counts its hits.
    const long wanted = static_cast<long>(probe.size());
    long hitsRt = 0, hitsStd = 0, hitsAbsl = wanted;
    double rt = 0, st = 0, ab = 0;
    for (auto _ : state) {
        rt += timed([&] {
            long hits = 0;
            for (int k : probe) {
                const auto r = s.find(k);
                hits += r.first != r.second;
            }
            hitsRt = hits;
        });
        st += timed([&] {
            long hits = 0;
            for (int k : probe) hits += ss.find(k) != ss.end();
            hitsStd = hits;
        });
#if QZ_HAVE_ABSL
        ab += timed([&] {
            long hits = 0;
            for (int k : probe) hits += as.find(k) != as.end();
            hitsAbsl = hits;
        });
#endif
        if (hitsRt != wanted || hitsStd != wanted || hitsAbsl != wanted) {
            state.SkipWithError("a key was not found");
            break;
        }
    }
    reportPerElement(state, n, rt, st, ab);
}
BENCHMARK(BM_IntSetLookup)->Apply(benchutil::elementCounts)->Unit(benchmark::kMillisecond);

void BM_IntSetInsert(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<int> keys = randomKeys(n, 9);
    double rt = 0, st = 0, ab = 0;
    for (auto _ : state) {
        int sizeRt = 0;
        std::size_t sizeStd = 0, sizeAbsl = 0;
        rt += timed([&] {
            _eSet<int> s;
            for (int k : keys) s.insert(k);
            sizeRt = s.size();
        });
        st += timed([&] {
            std::set<int> s;
            for (int k : keys) s.insert(k);
            sizeStd = s.size();
        });
#if QZ_HAVE_ABSL
        ab += timed([&] {
            absl::btree_set<int> s;
            for (int k : keys) s.insert(k);
            sizeAbsl = s.size();
        });
#else
        sizeAbsl = sizeStd;
#endif
        if (static_cast<std::size_t>(sizeRt) != sizeStd || sizeAbsl != sizeStd) {
            state.SkipWithError("different set sizes");
            break;
        }
    }
    reportPerElement(state, n, rt, st, ab);
}
BENCHMARK(BM_IntSetInsert)->Apply(benchutil::elementCounts)->Unit(benchmark::kMillisecond);

// A set of n distinct random ints from 0 .. 4n, and its elements in order.
void randomSet(int n, std::mt19937& rng, _eSet<int>& s, std::vector<int>& sorted) {
    std::uniform_int_distribution<int> value(0, 4 * n);
    while (s.size() < n) s.insert(value(rng));
    sorted.reserve(static_cast<std::size_t>(n));
    for (_eElementCursor<int> c(s.rootNode()); !c.done(); c.next())
        sorted.push_back(_eElementTraits<int>::copyOut(c.current()));
}

void BM_IntSetUnion(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::mt19937 rng(5);
    _eSet<int> a, b;
    std::vector<int> sortedA, sortedB;
    randomSet(n, rng, a, sortedA);
    randomSet(n, rng, b, sortedB);
    double rt = 0, st = 0;
    for (auto _ : state) {
        int sizeRt = 0;
        std::size_t sizeStd = 0;
        rt += timed([&] {
            const _eSet<int> u = _eSet<int>::unite(a, b);
            sizeRt = u.size();
        });
        st += timed([&] {
            std::vector<int> u;
            std::set_union(sortedA.begin(), sortedA.end(), sortedB.begin(), sortedB.end(),
                           std::back_inserter(u));
            sizeStd = u.size();
        });
        if (static_cast<std::size_t>(sizeRt) != sizeStd) {
            state.SkipWithError("different union sizes");
            break;
        }
    }
    reportPerElement(state, n, rt, st, 0);
}
BENCHMARK(BM_IntSetUnion)->Apply(benchutil::elementCounts)->Unit(benchmark::kMillisecond);

// The bytes the runtime's allocator holds for what build() makes, counted
// while it lives: its total of bytes in use after the build less before.
template <class Build>
double bytesHeld(Build build) {
    const std::int32_t before = memoryInUse();
    const auto made = build();
    const std::int32_t after = memoryInUse();
    if (before == INT32_MAX || after == INT32_MAX) return -1;  // totals out of step
    return static_cast<double>(after) - static_cast<double>(before);
}

void BM_IntMapBytes(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<int> keys = randomKeys(n, 9);
    std::vector<int> ordered = keys;
    std::sort(ordered.begin(), ordered.end());
    double randomOrder = 0, inOrder = 0;
    int size = 0, randomHeight = 0, orderedHeight = 0;
    for (auto _ : state) {
        randomOrder = bytesHeld([&] {
            _eMap<int, int> m;
            for (int i = 0; i < n; ++i) m.put(keys[static_cast<std::size_t>(i)], i);
            size = m.size();
            randomHeight = m.rootNode()->level();
            return m;
        });
        inOrder = bytesHeld([&] {
            _eMap<int, int> m;
            for (int i = 0; i < n; ++i) m.put(ordered[static_cast<std::size_t>(i)], i);
            orderedHeight = m.rootNode()->level();
            return m;
        });
    }
    if (randomOrder < 0 || inOrder <= 0 || size == 0) {
        state.SkipWithError("no allocator totals");
        return;
    }
    state.counters["random_bytes"] = randomOrder / size;
    state.counters["ordered_bytes"] = inOrder / size;
    state.counters["ratio"] = randomOrder / inOrder;
    state.counters["random_height"] = randomHeight;
    state.counters["ordered_height"] = orderedHeight;
}
// Counts, not times: one build of each map is enough.
BENCHMARK(BM_IntMapBytes)->Apply(benchutil::elementCounts)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHUTIL_MAIN_KEEPING_FREED_MEMORY();
