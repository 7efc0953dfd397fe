// The XML lexer over a generated 20 MB XMI-like file, reading the file and
// reading the same bytes from memory, beside a plain getc loop over the
// file.  "ratio" is the lexer's time over the getc loop's (above 1: slower).
// Both run once untimed, then five warm repetitions are timed with freed
// memory kept for both, and "_median" gives the median ratio
// (bench_xml_support.hpp).  QZ_BENCH_XML_MB sets another size in MB; in a
// smoke run (QZ_BENCH_SMOKE set, or a sanitizer build), where the timings
// mean little, the default is 1 MB.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench_xml_support.hpp"
#include "os/OsLib.hpp"
#include "xml/XMLLex.hpp"

using namespace qzrt;

namespace {

std::size_t targetBytes() {
    const char* mb = std::getenv("QZ_BENCH_XML_MB");
    const long fallback = xmlbench::smokeRun() ? 1 : 20;
    const long n = mb ? std::atol(mb) : fallback;
    return static_cast<std::size_t>(n > 0 ? n : fallback) << 20;
}

// Elements and attributes as an XMI export has them, with some non-ASCII
// names and text, fixed seed.
const std::vector<unsigned char>& xmiText() {
    static const std::vector<unsigned char> text = [] {
        std::mt19937 rng(4711);
        const char* const names[] = {"UML:Class", "UML:Attribute", "UML:Operation", "UML:Parameter",
                                     "UML:Association", "UML:Classifier.feature"};
        const char* const words[] = {"Shape", "caf\xC3\xA9", "Stra\xC3\x9F\x65", "\xE4\xB8\xAD\xE6\x96\x87",
                                     "value", "count"};
        std::string out = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XMI xmi.version=\"1.1\">\n";
        const std::size_t limit = targetBytes();
        int id = 0;
        while (out.size() < limit) {
            const char* name = names[rng() % std::size(names)];
            out += "\t\t<";
            out += name;
            out += " xmi.id=\"a" + std::to_string(++id) + "\" name=\"";
            out += words[rng() % std::size(words)];
            out += "\" visibility=\"public\" isAbstract=\"false\">";
            out += words[rng() % std::size(words)];
            out += "</";
            out += name;
            out += ">\r\n";
        }
        out += "</XMI>\n";
        return std::vector<unsigned char>(out.begin(), out.end());
    }();
    return text;
}

// The text written to a temporary file, removed at exit.
const std::string& xmiFile() {
    static const struct File {
        std::string path;
        File() {
            char pattern[] = "/tmp/bench_xml_lex_XXXXXX";
            const int fd = mkstemp(pattern);
            if (fd < 0) std::abort();
            path = pattern;
            const auto& t = xmiText();
            std::size_t done = 0;
            while (done < t.size()) {
                const ssize_t n = write(fd, t.data() + done, t.size() - done);
                if (n <= 0) std::abort();
                done += static_cast<std::size_t>(n);
            }
            close(fd);
        }
        ~File() { std::remove(path.c_str()); }
    } file;
    return file.path;
}

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double getcLoop() {
    const auto start = std::chrono::steady_clock::now();
    std::FILE* f = std::fopen(xmiFile().c_str(), "rb");
    if (!f) std::abort();
    long sum = 0;
    for (int c = std::getc(f); c != EOF; c = std::getc(f)) sum += c;
    std::fclose(f);
    benchmark::DoNotOptimize(sum);
    return seconds(start);
}

long drain(XMLLex& lex) {
    long tokens = 0;
    while (lex.nextToken()->code != EndOfInput) ++tokens;
    return tokens;
}

double lexFile() {
    static const _eHndl<Environment> env(new Environment(L"/usr/bin/bench"));
    const auto start = std::chrono::steady_clock::now();
    _eSeq<wchar_t> path;
    for (char c : xmiFile()) path.append(static_cast<wchar_t>(c));
    XMLLex lex(env, 4);
    bool opened = false;
    lex.openSource(FileName::fromPath(path, *env), opened);
    if (!opened) std::abort();
    benchmark::DoNotOptimize(drain(lex));
    lex.close();
    return seconds(start);
}

double lexMemory() {
    const auto start = std::chrono::steady_clock::now();
    XMLLex lex(nullptr, 4);
    bool opened = false;
    lex.openMemory(nullptr, xmiText().data(), xmiText().size(), opened);
    if (!opened) std::abort();
    benchmark::DoNotOptimize(drain(lex));
    return seconds(start);
}

template <double (*Lexer)()>
void ratioBenchmark(benchmark::State& state) {
    xmiFile();  // the data is made before the timing starts
    xmlbench::warmUp(Lexer == lexFile ? "file" : "memory", [] {
        Lexer();
        getcLoop();
    });
    double lexer = 0, reference = 0;
    for (auto _ : state) {
        lexer += Lexer();
        reference += getcLoop();
    }
    state.counters["ratio"] = reference > 0 ? lexer / reference : 0;
    const double mb = static_cast<double>(state.iterations()) * static_cast<double>(xmiText().size()) / 1e6;
    state.counters["lexer_MB_per_s"] = lexer > 0 ? mb / lexer : 0;
    state.counters["getc_MB_per_s"] = reference > 0 ? mb / reference : 0;
}

void BM_LexFile(benchmark::State& state) { ratioBenchmark<lexFile>(state); }
void BM_LexMemory(benchmark::State& state) { ratioBenchmark<lexMemory>(state); }
BENCHMARK(BM_LexFile)->Apply(xmlbench::warmRepetitions);
BENCHMARK(BM_LexMemory)->Apply(xmlbench::warmRepetitions);

}  // namespace

BENCHUTIL_MAIN_KEEPING_FREED_MEMORY();
