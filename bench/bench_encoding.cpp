// Decoding and encoding 10 MB of mixed UTF-8 text (ASCII with two-, three- and
// four-byte characters) with the runtime's UTF-8 coders, beside iconv on the
// same data.  "ratio" is the runtime's time over iconv's (below 1: faster).
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <chrono>
#include <memory>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include "bench_util.hpp"
#include "cpp/Wrappers"

using namespace qzrt;

namespace {

constexpr std::size_t kBytes = 10u << 20;

// The text: mostly ASCII letters and spaces, with Latin, CJK and emoji
// characters mixed in, fixed seed.
const std::vector<unsigned char>& utf8Text() {
    static const std::vector<unsigned char> text = [] {
        std::mt19937 rng(4711);
        std::uniform_int_distribution<int> kind(0, 99);
        std::vector<unsigned char> out;
        out.reserve(kBytes + 4);
        unsigned char buf[4];
        while (out.size() < kBytes) {
            const int k = kind(rng);
            int c;
            if (k < 70) c = 0x61 + static_cast<int>(rng() % 26);
            else if (k < 80) c = 0x20;
            else if (k < 90) c = 0xC0 + static_cast<int>(rng() % 0x140);
            else if (k < 97) c = 0x4E00 + static_cast<int>(rng() % 0x5000);
            else c = 0x1F300 + static_cast<int>(rng() % 0x300);
            const int n = _n_UTF8_Encoder::encodeInto(c, buf);
            out.insert(out.end(), buf, buf + n);
        }
        return out;
    }();
    return text;
}

const _eBytes& runtimeBytes() {
    static const _eBytes bytes(static_cast<int>(utf8Text().size()), utf8Text().data());
    return bytes;
}

const std::vector<wchar_t>& wideText() {
    static const std::vector<wchar_t> chars = [] {
        const _eSeq<wchar_t> s = decodeAll(decoderFor(_eSeq<wchar_t>::fromCString(L"utf8")), runtimeBytes());
        std::vector<wchar_t> v;
        v.reserve(static_cast<std::size_t>(s.size()));
        _eForEachElement(s.rootNode(), [&](wchar_t c) { v.push_back(c); });
        return v;
    }();
    return chars;
}

const _eSeq<wchar_t>& runtimeText() {
    static const _eSeq<wchar_t> s(static_cast<int>(wideText().size()), wideText().data());
    return s;
}

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double runtimeDecode() {
    const auto start = std::chrono::steady_clock::now();
    const _eSeq<wchar_t> s = decodeAll(decoderFor(_eSeq<wchar_t>::fromCString(L"utf8")), runtimeBytes());
    benchmark::DoNotOptimize(s.rootNode());
    return seconds(start);
}

double runtimeEncode() {
    const auto start = std::chrono::steady_clock::now();
    const _eBytes b = encodeAll(encoderFor(_eSeq<wchar_t>::fromCString(L"utf8")), runtimeText());
    benchmark::DoNotOptimize(b.rootNode());
    return seconds(start);
}

// Converts the whole input with iconv into a buffer large enough for it.
double iconvRun(const char* to, const char* from, const void* in, std::size_t inBytes, std::size_t outBytes) {
    const auto start = std::chrono::steady_clock::now();
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
    std::unique_ptr<char[]> out(new char[outBytes]);  // not zeroed: iconv writes every byte it reports
    char* src = const_cast<char*>(static_cast<const char*>(in));
    char* dst = out.get();
    std::size_t left = inBytes;
    std::size_t room = outBytes;
    if (iconv(cd, &src, &left, &dst, &room) == static_cast<std::size_t>(-1)) throw std::runtime_error("iconv");
    iconv_close(cd);
    benchmark::DoNotOptimize(out.get());
    return seconds(start);
}

double iconvDecode() {
    const auto& t = utf8Text();
    return iconvRun("WCHAR_T", "UTF-8", t.data(), t.size(), t.size() * sizeof(wchar_t));
}

double iconvEncode() {
    const auto& w = wideText();
    return iconvRun("UTF-8", "WCHAR_T", w.data(), w.size() * sizeof(wchar_t), w.size() * 4);
}

template <double (*Runtime)(), double (*Reference)()>
void ratioBenchmark(benchmark::State& state) {
    runtimeText();  // the data is made before the timing starts
    // One untimed run of each side first, so that no side pays for the
    // process's first growth of its heap.
    Runtime();
    Reference();
    double runtime = 0, reference = 0;
    for (auto _ : state) {
        runtime += Runtime();
        reference += Reference();
    }
    state.counters["ratio"] = reference > 0 ? runtime / reference : 0;
    const double mb = static_cast<double>(state.iterations()) * static_cast<double>(utf8Text().size()) / 1e6;
    state.counters["runtime_MB_per_s"] = runtime > 0 ? mb / runtime : 0;
    state.counters["iconv_MB_per_s"] = reference > 0 ? mb / reference : 0;
}

void BM_DecodeUtf8(benchmark::State& state) { ratioBenchmark<runtimeDecode, iconvDecode>(state); }
void BM_EncodeUtf8(benchmark::State& state) { ratioBenchmark<runtimeEncode, iconvEncode>(state); }
BENCHMARK(BM_DecodeUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeUtf8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHUTIL_MAIN_KEEPING_FREED_MEMORY();
