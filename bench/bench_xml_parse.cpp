// Parsing a generated XMI-like document (nested classes with attributes,
// operations and parameters, text, character and entity references) from
// memory: the XML lexer and XMLParser with the plain builder, beside
// libxml2's xmlReadMemory building its tree from the same bytes.  "ratio" is
// our time over libxml2's (above 1: slower).  Sizes 1, 4, 16 and 20 MB show
// how the time grows; a smoke run (QZ_BENCH_SMOKE set, or a sanitizer
// build) takes 1 MB only.  Without libxml2 at build time only our side runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#if defined(QZ_HAVE_LIBXML2)
#include <libxml/parser.h>
#include <libxml/tree.h>
#endif

#include "xml/Builder.hpp"
#include "xml/Startup.hpp"
#include "xml/XMLLex.hpp"
#include "xml/XMLParser.hpp"

using namespace qzrt;

namespace {

bool smokeRun() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return std::getenv("QZ_BENCH_SMOKE") != nullptr;
#endif
}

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

// The document of about `mb` megabytes, made once per size (fixed seed).
const std::string& document(int mb) {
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

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double parseOurs(const std::string& text) {
    static const bool started = (startXml(), true);
    (void)started;
    const auto start = std::chrono::steady_clock::now();
    {
        _eHndl<XMLLex> lexer(new XMLLex(nullptr, 4));
        bool opened = false;
        lexer->openMemory(nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(), opened);
        _eHndl<XMLParser> parser(new XMLParser(_eHndl<ParseControl>(new ParseControl()), 0));
        while (!parser->finished) parser->parseToken(lexer->nextToken());
        if (!parser->getResult()) std::abort();
    }  // the tree is released inside the timing
    return secondsSince(start);
}

#if defined(QZ_HAVE_LIBXML2)
double parseLibxml2(const std::string& text) {
    const auto start = std::chrono::steady_clock::now();
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "bench.xmi", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) std::abort();
    xmlFreeDoc(doc);
    return secondsSince(start);
}
#endif

void BM_ParseXmi(benchmark::State& state) {
    const int mb = static_cast<int>(state.range(0));
    const std::string& text = document(mb);
    double ours = 0, reference = 0;
    for (auto _ : state) {
        ours += parseOurs(text);
#if defined(QZ_HAVE_LIBXML2)
        reference += parseLibxml2(text);
#endif
    }
    const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(text.size()) / 1e6;
    state.counters["ours_MB_per_s"] = ours > 0 ? bytes / ours : 0;
    if (reference > 0) {
        state.counters["libxml2_MB_per_s"] = bytes / reference;
        state.counters["ratio"] = ours / reference;
    }
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1);
    if (!smokeRun()) b->Arg(4)->Arg(16)->Arg(20);
}

BENCHMARK(BM_ParseXmi)->Apply(sizes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
