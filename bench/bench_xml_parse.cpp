// Parsing XMI documents from memory: the XML lexer and XMLParser with the
// plain builder, beside libxml2's xmlReadMemory building its tree from the
// same bytes; both free their trees inside the timing.  Documents:
//   ParseXmi/<MB>        a generated XMI-like document of 1, 4, 16 and 20 MB
//                        (nested classes, text, character and entity
//                        references), to show how the time grows;
//   ParseXmi12/<n>       an XMI 1.2 model of n classes as a UML 1.4 tool
//                        writes it (3,365 classes: 21 MB);
//   ParseToolExport/<n>  an export shaped like that of a widespread
//                        modelling tool, in windows-1252 (256 classes: 4 MB).
// Each side runs once untimed, then five warm repetitions of each are timed
// with freed memory kept in the process for both (bench_xml_support.hpp);
// the "_median" rows give the median of each counter: ours_ms, libxml2_ms,
// "ratio" (ours over libxml2's; above 1: slower), the rates in MB/s, and the
// peak memory of one run of each side measured in a child process
// (ours_peak_MB, libxml2_peak_MB, "peak_ratio").  A smoke run (QZ_BENCH_SMOKE
// set, or a sanitizer build) takes the 1 MB document and small models.
// Without libxml2 at build time only our side runs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iterator>
#include <map>
#include <random>
#include <string>

#include "bench_xml_support.hpp"
#include "xml/Builder.hpp"
#include "xml/Startup.hpp"
#include "xml/XMLLex.hpp"
#include "xml/XMLParser.hpp"

using namespace qzrt;
using benchutil::Clock;
using benchutil::secondsSince;

namespace {

const char* const words[] = {"Shape", "Circle", "caf\xC3\xA9", "value", "count", "Stra\xC3\x9F\x65", "list",
                             "Node"};

std::string pick(std::mt19937& rng) { return words[rng() % std::size(words)]; }

void classElement(std::string& out, std::mt19937& rng, int& id, int depth) {
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    out += indent + "<UML:Class xmi.id=\"c" + std::to_string(++id) + "\" name=\"" + pick(rng) +
           "&lt;T&gt;\" visibility=\"public\" isAbstract=\"false\">\n";
    out += indent + "  <UML:Classifier.feature>\n";
    const int attributes = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < attributes; ++i)
        out += indent + "    <UML:Attribute xmi.id=\"a" + std::to_string(++id) + "\" name=\"" + pick(rng) +
               "\" initialValue=\"&quot;" + pick(rng) + "&quot; &amp;&#65;\"/>\n";
    const int operations = static_cast<int>(rng() % 3);
    for (int i = 0; i < operations; ++i) {
        out += indent + "    <UML:Operation xmi.id=\"o" + std::to_string(++id) + "\" name=\"operator&lt;\">\n";
        out += indent + "      <UML:Parameter name=\"" + pick(rng) + "\" kind=\"in\"/>\n";
        out += indent + "      <UML:Comment>Returns " + pick(rng) + " &amp; " + pick(rng) + " &#x263A;</UML:Comment>\n";
        out += indent + "    </UML:Operation>\n";
    }
    out += indent + "  </UML:Classifier.feature>\n";
    if (depth < 6 && rng() % 3 == 0) classElement(out, rng, id, depth + 1);
    out += indent + "</UML:Class>\n";
}

// The XMI-like document of about `mb` megabytes, made once per size (fixed seed).
const std::string& sizedDocument(int mb) {
    static std::map<int, std::string> made;
    std::string& text = made[mb];
    if (text.empty()) {
        std::mt19937 rng(4711);
        text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XMI xmi.version=\"1.1\" xmlns:UML=\"org.omg.xmi/UML1.3\">\n<XMI.content>\n";
        const std::size_t limit = static_cast<std::size_t>(mb) << 20;
        int id = 0;
        while (text.size() < limit) classElement(text, rng, id, 1);
        text += "</XMI.content>\n</XMI>\n";
    }
    return text;
}

const std::string& xmi12Document(int classes) {
    static std::map<int, std::string> made;
    std::string& text = made[classes];
    if (text.empty()) text = xmlbench::generatedXmi12(classes);
    return text;
}

const std::string& toolExportDocument(int classes) {
    static std::map<int, std::string> made;
    std::string& text = made[classes];
    if (text.empty()) text = xmlbench::toolExport(classes);
    return text;
}

// Our side: lexer, parser and plain builder over the bytes; the tree is
// released before returning.
void parseOurs(const std::string& text) {
    static const bool started = (startXml(), true);
    (void)started;
    _eHndl<XMLLex> lexer(new XMLLex(nullptr, 4));
    bool opened = false;
    lexer->openMemory(nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(), opened);
    _eHndl<XMLParser> parser(new XMLParser(_eHndl<ParseControl>(new ParseControl()), 0));
    parser->parseInput(*lexer);
    if (!opened || !parser->getResult()) std::abort();
}

struct Peaks {
    double ours = -1;
    double reference = -1;
};

void parseBenchmark(benchmark::State& state, const std::string& key, const std::string& text) {
    static std::map<std::string, Peaks> peaks;
    if (!peaks.count(key)) {
        // Measured before this process has parsed the document.
        Peaks p;
        p.ours = xmlbench::peakMegabytes([&] { parseOurs(text); });
#if defined(QZ_HAVE_LIBXML2)
        p.reference = xmlbench::peakMegabytes([&] { xmlbench::parseWithLibxml2(text); });
#endif
        peaks[key] = p;
    }
    xmlbench::warmUp(key, [&] {
        parseOurs(text);
#if defined(QZ_HAVE_LIBXML2)
        xmlbench::parseWithLibxml2(text);
#endif
    });
    double ours = 0, reference = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        parseOurs(text);
        ours += secondsSince(start);
#if defined(QZ_HAVE_LIBXML2)
        start = Clock::now();
        xmlbench::parseWithLibxml2(text);
        reference += secondsSince(start);
#endif
    }
    const double runs = static_cast<double>(state.iterations());
    const double mb = static_cast<double>(text.size()) / 1e6;
    state.counters["document_MB"] = mb;
    state.counters["ours_ms"] = ours * 1e3 / runs;
    state.counters["ours_MB_per_s"] = ours > 0 ? mb * runs / ours : 0;
    const Peaks& p = peaks[key];
    state.counters["ours_peak_MB"] = p.ours;
    if (reference > 0) {
        state.counters["libxml2_ms"] = reference * 1e3 / runs;
        state.counters["libxml2_MB_per_s"] = mb * runs / reference;
        state.counters["ratio"] = ours / reference;
        state.counters["libxml2_peak_MB"] = p.reference;
        if (p.reference > 0) state.counters["peak_ratio"] = p.ours / p.reference;
    }
}

void BM_ParseXmi(benchmark::State& state) {
    const int mb = static_cast<int>(state.range(0));
    parseBenchmark(state, "sized" + std::to_string(mb), sizedDocument(mb));
}

void BM_ParseXmi12(benchmark::State& state) {
    const int classes = static_cast<int>(state.range(0));
    parseBenchmark(state, "xmi12_" + std::to_string(classes), xmi12Document(classes));
}

void BM_ParseToolExport(benchmark::State& state) {
    const int classes = static_cast<int>(state.range(0));
    parseBenchmark(state, "tool" + std::to_string(classes), toolExportDocument(classes));
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1);
    if (!xmlbench::smokeRun()) b->Arg(4)->Arg(16)->Arg(20);
    xmlbench::warmRepetitions(b);
}

void xmi12Classes(benchmark::internal::Benchmark* b) {
    b->Arg(xmlbench::smokeRun() ? 40 : 3365);
    xmlbench::warmRepetitions(b);
}

void toolClasses(benchmark::internal::Benchmark* b) {
    b->Arg(xmlbench::smokeRun() ? 8 : 256);
    xmlbench::warmRepetitions(b);
}

BENCHMARK(BM_ParseXmi)->Apply(sizes);
BENCHMARK(BM_ParseXmi12)->Apply(xmi12Classes);
BENCHMARK(BM_ParseToolExport)->Apply(toolClasses);

}  // namespace

BENCHUTIL_MAIN_KEEPING_FREED_MEMORY();
