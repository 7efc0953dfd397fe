// Indexing a parsed XMI model: the dictionary of xmi.ids, the class list, and
// the associations and generalizations of every class, over a deterministic
// model of N classes in 50 packages (four attributes and two operations
// each, a parent for every second class, N associations).  The reference
// indexes the same tree with std::map: every xmi.id to its element and every
// class name to its class, by the same walk.  Counters give the time per
// class of each phase and "ratio", our dictionary and class list over the
// reference.  Both run once untimed, then five warm repetitions are timed
// with freed memory kept for both; "_median" gives the median of each
// counter (bench_xml_support.hpp).  500 and 5,000 classes show whether the time per class stays
// flat; a smoke run (QZ_BENCH_SMOKE set, or a sanitizer build) takes 50.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench_util.hpp"
#include "bench_xml_support.hpp"
#include "cpp/ToText.hpp"
#include "os/OsLib.hpp"
#include "umlimport/Dictionary.hpp"
#include "umlimport/Startup.hpp"
#include "umlimport/TypeNames.hpp"
#include "xml/Startup.hpp"
#include "xml/XMLLex.hpp"
#include "xml/XMLParser.hpp"

using namespace qzrt;
using namespace qzuml;
using benchutil::Clock;
using benchutil::secondsSince;

namespace {

std::string ref(const char* tag, int id) {
    return std::string("<") + tag + " xmi.idref=\"c" + std::to_string(id) + "\"/>";
}

std::string model(int classes) {
    const int packages = 50;
    std::string out = "<XMI xmi.version=\"1.2\"><XMI.content><UML:Model xmi.id=\"m\" name=\"M\">"
                      "<UML:Namespace.ownedElement>";
    out += "<UML:DataType xmi.id=\"int\" name=\"int\"/><UML:DataType xmi.id=\"dbl\" name=\"double\"/>";
    for (int p = 0; p < packages; ++p) {
        out += "<UML:Package xmi.id=\"p" + std::to_string(p) + "\" name=\"P" + std::to_string(p) +
               "\"><UML:Namespace.ownedElement>";
        for (int c = p; c < classes; c += packages) {
            const std::string n = std::to_string(c);
            out += "<UML:Class xmi.id=\"c" + n + "\" name=\"K" + n + "\"><UML:Classifier.feature>";
            for (int a = 0; a < 4; ++a)
                out += "<UML:Attribute xmi.id=\"a" + n + "_" + std::to_string(a) + "\" name=\"f" + std::to_string(a) +
                       "\"><UML:StructuralFeature.type><UML:DataType xmi.idref=\"" + (a % 2 ? "int" : "dbl") +
                       "\"/></UML:StructuralFeature.type></UML:Attribute>";
            for (int o = 0; o < 2; ++o)
                out += "<UML:Operation xmi.id=\"o" + n + "_" + std::to_string(o) + "\" name=\"op" + std::to_string(o) +
                       "\"><UML:BehavioralFeature.parameter><UML:Parameter name=\"x\" type=\"int\"/>"
                       "<UML:Parameter name=\"y\" type=\"dbl\"/></UML:BehavioralFeature.parameter></UML:Operation>";
            out += "</UML:Classifier.feature></UML:Class>";
        }
        out += "</UML:Namespace.ownedElement></UML:Package>";
    }
    for (int c = 0; c < classes; ++c) {
        out += "<UML:Association xmi.id=\"s" + std::to_string(c) + "\"><UML:Association.connection>";
        for (int end : {c, (c * 7 + 3) % classes})
            out += "<UML:AssociationEnd><UML:AssociationEnd.type>" + ref("UML:Class", end) +
                   "</UML:AssociationEnd.type></UML:AssociationEnd>";
        out += "</UML:Association.connection></UML:Association>";
        if (c % 2 == 1)
            out += "<UML:Generalization xmi.id=\"g" + std::to_string(c) + "\"><UML:Generalization.child>" +
                   ref("UML:Class", c) + "</UML:Generalization.child><UML:Generalization.parent>" +
                   ref("UML:Class", c - 1) + "</UML:Generalization.parent></UML:Generalization>";
    }
    return out + "</UML:Namespace.ownedElement></UML:Model></XMI.content></XMI>";
}

_eHndl<XMLDocument> parse(const std::string& text) {
    static const bool started = (startXml(), startUmlImport(), true);
    (void)started;
    static const _eHndl<Environment> environment(new Environment(L"/bench/xmi"));
    _eHndl<XMLLex> lexer(new XMLLex(environment, 4));
    bool opened = false;
    lexer->openMemory(nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(), opened);
    _eHndl<XMLParser> parser(
        new XMLParser(_eHndl<ParseControl>(new ParseControl()), 0, _eHndl<XMLBuilder>(new UmlBuilder())));
    parser->parseInput(*lexer);
    const _eHndl<StackValue> result = parser->getResult();
    if (!result) std::abort();
    return _eHndl<XMLDocument>(&dynamic_cast<XMLDocument&>(*result));
}

std::wstring wide(const Text& t) {
    std::wstring s;
    for (int i = 0; i < t.size(); ++i) s += t.at(i);
    return s;
}

// The reference: ids and class names into std::map over the same tree.
std::size_t indexWithStdMap(const XMLElement& root) {
    static const Text idName = Text::fromCString(L"xmi.id");
    std::map<std::wstring, const XMLElement*> ids;
    std::map<std::wstring, const XMLElement*> classes;
    std::vector<const XMLElement*> pending{&root};
    while (!pending.empty()) {
        const XMLElement* e = pending.back();
        pending.pop_back();
        const auto found = e->attributes.findKey(idName);
        if (found.first != found.second)
            ids.emplace(wide(e->attributes.pairAt(found.first).second->text(*Context::defaultContext())), e);
        if (e->typeId() == typeid(FCClassElement)) classes[wide(typeName(*e))] = e;
        const XMLcontent& content = *e->content;
        for (int i = content.items.size() - 1; i >= 0; --i)
            if (const auto* child = dynamic_cast<const XMLElement*>(content.items.at(i).get())) pending.push_back(child);
    }
    return ids.size() + classes.size();
}

void BM_IndexModel(benchmark::State& state) {
    const int classes = static_cast<int>(state.range(0));
    const _eHndl<XMLDocument> doc = parse(model(classes));
    const auto& root = dynamic_cast<const XMLElement&>(*doc->root);
    xmlbench::warmUp("index" + std::to_string(classes), [&] {
        root.buildDictionary();
        root.classList();
        benchmark::DoNotOptimize(indexWithStdMap(root));
    });
    double dictionary = 0, classList = 0, relations = 0, reference = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const _eHndl<XMLDictionary> dict = root.buildDictionary();
        dictionary += secondsSince(start);

        start = Clock::now();
        const ClassList list = root.classList();
        classList += secondsSince(start);
        if (list.size() != classes) std::abort();

        start = Clock::now();
        const _eHndl<Context> ctx(new Context(dict));
        int found = 0;
        for (int c = 0; c < classes; ++c) {
            const Text id = Text::fromCString(L"c").concat(_eIntToString(c));
            found += ctx->associationsOf(id).size() + ctx->generalizationsOf(id).size();
        }
        relations += secondsSince(start);
        if (found < classes) std::abort();

        start = Clock::now();
        benchmark::DoNotOptimize(indexWithStdMap(root));
        reference += secondsSince(start);
    }
    const double perClass = 1e9 / (static_cast<double>(state.iterations()) * classes);
    state.counters["dictionary_ns_per_class"] = dictionary * perClass;
    state.counters["classlist_ns_per_class"] = classList * perClass;
    state.counters["relations_ns_per_class"] = relations * perClass;
    state.counters["stdmap_ns_per_class"] = reference * perClass;
    state.counters["ratio"] = reference > 0 ? (dictionary + classList) / reference : 0;
}

void sizes(benchmark::internal::Benchmark* b) {
    if (xmlbench::smokeRun())
        b->Arg(50);
    else
        b->Arg(500)->Arg(5000);
    xmlbench::warmRepetitions(b);
}

BENCHMARK(BM_IndexModel)->Apply(sizes);

}  // namespace

BENCHUTIL_MAIN_KEEPING_FREED_MEMORY();
