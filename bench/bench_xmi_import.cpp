// The UML importer from bytes to generated files, on a deterministic XMI 1.0
// model in the long element form: N classes in 50 packages, each with four
// typed attributes and two operations of two parameters, a parent for every
// second class, and N associations.  Phases, each reported per class:
//   parse       the XML lexer and parser building the element tree,
//   index       the document's dictionary and class list,
//   common      one file holding every class,
//   perClass    one file per class,
// all files written to tmpfs (/dev/shm) when there is one.  libxml2 reads the
// same bytes into its tree as the reference of the parse: "parse_ratio" is
// our parse time over libxml2's, "parse_share" the parse's part of the
// whole.  N is 500 and 5,000; a smoke run (QZ_BENCH_SMOKE set, or a
// sanitizer build) takes 40 classes.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <map>
#include <string>

#if defined(QZ_HAVE_LIBXML2)
#include <libxml/parser.h>
#include <libxml/tree.h>
#endif

#include "os/OsLib.hpp"
#include "os/Startup.hpp"
#include "storage/Startup.hpp"
#include "umlimport/Dictionary.hpp"
#include "umlimport/DocumentOutput.hpp"
#include "umlimport/Startup.hpp"
#include "umlimport/XMLElements.hpp"
#include "xml/Startup.hpp"
#include "xml/XMLLex.hpp"
#include "xml/XMLParser.hpp"

using namespace qzrt;
using namespace qzuml;

namespace {

bool smokeRun() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return std::getenv("QZ_BENCH_SMOKE") != nullptr;
#endif
}

const int packageCount = 50;

std::string name(const std::string& text) {
    return "<Foundation.Core.ModelElement.name>" + text + "</Foundation.Core.ModelElement.name>";
}

std::string typeRef(const std::string& tag, const std::string& id) {
    return "<" + tag + "><Foundation.Core.DataType xmi.idref=\"" + id + "\"/></" + tag + ">";
}

void appendClass(std::string& out, int c) {
    const std::string id = "c" + std::to_string(c);
    out += "<Foundation.Core.Class xmi.id=\"" + id + "\">" + name("Class" + std::to_string(c)) +
           "<Foundation.Core.Classifier.feature>\n";
    for (int a = 0; a < 4; ++a)
        out += "<Foundation.Core.Attribute xmi.id=\"" + id + "a" + std::to_string(a) + "\">" +
               name("attr" + std::to_string(a)) + "<Foundation.Core.ModelElement.visibility xmi.value=\"" +
               (a % 2 ? "public" : "private") + "\"/>" +
               typeRef("Foundation.Core.StructuralFeature.type", a % 2 ? "int" : "string") +
               "</Foundation.Core.Attribute>\n";
    for (int o = 0; o < 2; ++o) {
        out += "<Foundation.Core.Operation xmi.id=\"" + id + "o" + std::to_string(o) + "\">" +
               name("op" + std::to_string(o)) +
               "<Foundation.Core.ModelElement.visibility xmi.value=\"public\"/>"
               "<Foundation.Core.BehavioralFeature.parameter>";
        for (int p = 0; p < 2; ++p)
            out += "<Foundation.Core.Parameter xmi.id=\"" + id + "o" + std::to_string(o) + "p" + std::to_string(p) +
                   "\">" + name("p" + std::to_string(p)) +
                   "<Foundation.Core.Parameter.kind xmi.value=\"" + (p ? "return" : "in") + "\"/>" +
                   typeRef("Foundation.Core.Parameter.type", "int") + "</Foundation.Core.Parameter>";
        out += "</Foundation.Core.BehavioralFeature.parameter></Foundation.Core.Operation>\n";
    }
    out += "</Foundation.Core.Classifier.feature></Foundation.Core.Class>\n";
}

std::string end(int c, bool navigable, const std::string& role) {
    return "<Foundation.Core.AssociationEnd>" + (role.empty() ? std::string() : name(role)) +
           "<Foundation.Core.AssociationEnd.isNavigable xmi.value=\"" + (navigable ? "true" : "false") + "\"/>" +
           "<Foundation.Core.AssociationEnd.type><Foundation.Core.Class xmi.idref=\"c" + std::to_string(c) +
           "\"/></Foundation.Core.AssociationEnd.type></Foundation.Core.AssociationEnd>";
}

// The model of n classes, made once per n.
const std::string& model(int n) {
    static std::map<int, std::string> made;
    std::string& text = made[n];
    if (!text.empty()) return text;
    text = "<?xml version=\"1.0\"?>\n<XMI xmi.version=\"1.0\">\n<XMI.content>\n"
           "<Model_Management.Model xmi.id=\"m\">" + name("M") + "<Foundation.Core.Namespace.ownedElement>\n"
           "<Foundation.Core.DataType xmi.id=\"int\">" + name("int") + "</Foundation.Core.DataType>\n"
           "<Foundation.Core.DataType xmi.id=\"string\">" + name("string") + "</Foundation.Core.DataType>\n";
    for (int p = 0; p < packageCount; ++p) {
        text += "<Model_Management.Package xmi.id=\"p" + std::to_string(p) + "\">" + name("P" + std::to_string(p)) +
                "<Foundation.Core.Namespace.ownedElement>\n";
        for (int c = p; c < n; c += packageCount) appendClass(text, c);
        text += "</Foundation.Core.Namespace.ownedElement></Model_Management.Package>\n";
    }
    for (int c = 1; c < n; c += 2)
        text += "<Foundation.Core.Generalization xmi.id=\"g" + std::to_string(c) +
                "\"><Foundation.Core.Generalization.child><Foundation.Core.Class xmi.idref=\"c" + std::to_string(c) +
                "\"/></Foundation.Core.Generalization.child><Foundation.Core.Generalization.parent>"
                "<Foundation.Core.Class xmi.idref=\"c" + std::to_string(c - 1) +
                "\"/></Foundation.Core.Generalization.parent></Foundation.Core.Generalization>\n";
    for (int a = 0; a < n; ++a)
        text += "<Foundation.Core.Association xmi.id=\"as" + std::to_string(a) +
                "\"><Foundation.Core.Association.connection>" + end(a, a % 3 == 0, "") +
                end((a * 7 + 3) % n, true, "r" + std::to_string(a)) +
                "</Foundation.Core.Association.connection></Foundation.Core.Association>\n";
    text += "</Foundation.Core.Namespace.ownedElement></Model_Management.Model>\n</XMI.content>\n</XMI>\n";
    return text;
}

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

Environment& environment() {
    static const bool started = (std::setlocale(LC_ALL, "C.UTF-8"), startOsLib(), startStorage(), startXml(),
                                 startUmlImport(), true);
    (void)started;
    static const _eHndl<Environment> env(new Environment(L"/opt/qz/bin/bench_xmi_import"));
    return *env;
}

std::string outputFolder() {
    struct stat st;
    const std::string base = ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/xmi-bench-XXXXXX";
    if (!::mkdtemp(&pattern[0])) std::abort();
    return pattern + "/";
}

void removeFolder(const std::string& folder) {
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string entry = e->d_name;
            if (entry != "." && entry != "..") ::unlink((folder + entry).c_str());
        }
        ::closedir(d);
    }
    ::rmdir(folder.c_str());
}

_eSeq<wchar_t> wide(const std::string& s) {
    _eSeq<wchar_t> out;
    for (unsigned char c : s) out.append(static_cast<wchar_t>(c));
    return out;
}

void BM_ImportXmi(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string& text = model(n);
    Environment& env = environment();
    double parse = 0, index = 0, common = 0, perClass = 0, reference = 0;
    for (auto _ : state) {
        const std::string folder = outputFolder();
        auto t = Clock::now();
        _eHndl<XMLLex> lexer(new XMLLex(nullptr, 4));
        bool opened = false;
        lexer->openMemory(nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(), opened);
        _eHndl<XMLParser> parser(
            new XMLParser(_eHndl<ParseControl>(new ParseControl()), 0, _eHndl<XMLBuilder>(new UmlBuilder())));
        while (!parser->finished) parser->parseToken(lexer->nextToken());
        _eHndl<XMLDocument> document(dynamic_cast<XMLDocument*>(parser->getResult().get()));
        if (!document || parser->errors.size() != 0) std::abort();
        parse += since(t);

        t = Clock::now();
        document->buildDictionary();
        const ClassList& classes = document->getClassList();
        if (classes.size() != n) std::abort();
        index += since(t);

        const _eHndl<FileName> xmi = FileName::fromPath(wide(folder + "model.xmi"), env);
        t = Clock::now();
        TagSet names;
        for (int i = 0; i < classes.size(); ++i) names.insert(classes.at(i).first);
        if (generateCombinedFile(*document, *outputFileName(wide(folder), wide("All"), env), names, *xmi, env).size())
            std::abort();
        common += since(t);

        t = Clock::now();
        for (int i = 0; i < classes.size(); ++i)
            if (generateClassFile(*document, classes.at(i).first, wide(folder), *xmi, env).size()) std::abort();
        perClass += since(t);
        removeFolder(folder);

#if defined(QZ_HAVE_LIBXML2)
        t = Clock::now();
        xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "bench.xmi", nullptr,
                                      XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        if (doc == nullptr) std::abort();
        xmlFreeDoc(doc);
        reference += since(t);
#endif
    }
    const double perRun = static_cast<double>(state.iterations()) * n / 1e6;  // microseconds per class
    state.counters["parse_us_per_class"] = parse / perRun;
    state.counters["index_us_per_class"] = index / perRun;
    state.counters["common_us_per_class"] = common / perRun;
    state.counters["perClass_us_per_class"] = perClass / perRun;
    state.counters["own_over_parse"] = (index + common + perClass) / parse;
    state.counters["parse_share"] = parse / (parse + index + common + perClass);
    if (reference > 0) state.counters["parse_ratio"] = parse / reference;
}

void sizes(benchmark::internal::Benchmark* b) {
    if (smokeRun()) {
        b->Arg(40);
    } else {
        b->Arg(500)->Arg(5000);
    }
}

BENCHMARK(BM_ImportXmi)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
