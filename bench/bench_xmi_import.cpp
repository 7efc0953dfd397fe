// The UML importer from bytes to generated files.  Documents:
//   ImportXmi/<n>         an XMI 1.0 model in the long element form: n
//                         classes in 50 packages, each with four typed
//                         attributes and two operations of two parameters, a
//                         parent for every second class, and n associations
//                         (500 and 5,000 classes);
//   ImportXmi12/<n>       the XMI 1.2 model of bench_xml_support.hpp (3,365
//                         classes: 21 MB);
//   ImportToolExport/<n>  the export shaped like a widespread modelling
//                         tool's, in windows-1252 (256 classes: 4 MB).
// Phases, each timed: parse (the XML lexer and parser building the element
// tree, as the import session drives them), index (the document's
// dictionary and class list), common (one file holding every class) and
// perClass (one file per class), all files written to tmpfs (/dev/shm) when
// there is one.  libxml2 reads the same bytes into its tree as the reference
// of the parse.
//
// Each side runs once untimed, then five warm repetitions are timed with
// freed memory kept in the process for both (bench_xml_support.hpp); the
// "_median" rows give: parse_ms and libxml2_ms, "parse_ratio" (our parse
// over libxml2's; above 1: slower), import_ms (all four phases) and
// "import_over_libxml2", the phases per class, the peak memory of a parse
// and index (ours_peak_MB) and of libxml2's parse (libxml2_peak_MB) with
// "peak_ratio", and first_import_ms, later_import_ms and
// "first_over_later": an import session (importFile, the class names, one
// common file) run four times in a fresh process of this program, started
// for the purpose with the C library's default memory handling as the
// program has it, the first import against the median of the other three.
// The larger ImportXmi also gives "perClass_over_smaller": its perClass phase
// per class against the median of the smaller model's in the same run (at
// most 1.3 is the goal: one class file costs about the same whatever the
// folder holds already).
// A smoke run (QZ_BENCH_SMOKE set, or a sanitizer build) takes small models.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_xml_support.hpp"
#include "os/OsLib.hpp"
#include "os/Startup.hpp"
#include "storage/Startup.hpp"
#include "umlimport/Dictionary.hpp"
#include "umlimport/DocumentOutput.hpp"
#include "umlimport/Startup.hpp"
#include "umlimport/XMLElements.hpp"
#include "umlimport/XMLImporter.hpp"
#include "xml/Startup.hpp"
#include "xml/XMLLex.hpp"
#include "xml/XMLParser.hpp"

extern char** environ;

using namespace qzrt;
using namespace qzuml;
using benchutil::Clock;
using benchutil::secondsSince;

namespace {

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

std::string longFormModel(int n) {
    std::string text = "<?xml version=\"1.0\"?>\n<XMI xmi.version=\"1.0\">\n<XMI.content>\n"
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

// The document of a kind ("long", "xmi12", "tool") and size, made once.
const std::string& model(const std::string& kind, int n) {
    static std::map<std::string, std::string> made;
    std::string& text = made[kind + std::to_string(n)];
    if (text.empty())
        text = kind == "long" ? longFormModel(n) : kind == "xmi12" ? xmlbench::generatedXmi12(n) : xmlbench::toolExport(n);
    return text;
}

void start() {
    static const bool started = (std::setlocale(LC_ALL, "C.UTF-8"), startOsLib(), startStorage(), startXml(),
                                 startUmlImport(), true);
    (void)started;
}

Environment& environment() {
    start();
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

// The parse as the import session drives it, from memory.
_eHndl<XMLDocument> parse(const std::string& text) {
    start();
    _eHndl<XMLLex> lexer(new XMLLex(nullptr, 4));
    bool opened = false;
    lexer->openMemory(nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(), opened);
    _eHndl<XMLParser> parser(
        new XMLParser(_eHndl<ParseControl>(new ParseControl()), 0, _eHndl<XMLBuilder>(new UmlBuilder())));
    parser->parseInput(*lexer);
    _eHndl<XMLDocument> document(dynamic_cast<XMLDocument*>(parser->getResult().get()));
    if (!opened || !document || parser->errors.size() != 0) std::abort();
    return document;
}

struct Phases {
    double parse = 0, index = 0, common = 0, perClass = 0;
};

// One import of the bytes: the four phases, timed.
Phases importOnce(const std::string& text) {
    Environment& env = environment();
    Phases t;
    const std::string folder = outputFolder();
    auto at = Clock::now();
    _eHndl<XMLDocument> document = parse(text);
    t.parse = secondsSince(at);

    at = Clock::now();
    document->buildDictionary();
    const ClassList& classes = document->getClassList();
    if (classes.size() == 0) std::abort();
    t.index = secondsSince(at);

    const _eHndl<FileName> xmi = FileName::fromPath(wide(folder + "model.xmi"), env);
    at = Clock::now();
    TagSet names;
    for (int i = 0; i < classes.size(); ++i) names.insert(classes.at(i).first);
    if (generateCombinedFile(*document, *outputFileName(wide(folder), wide("All"), env), names, *xmi, env).size())
        std::abort();
    t.common = secondsSince(at);

    at = Clock::now();
    for (int i = 0; i < classes.size(); ++i)
        if (generateClassFile(*document, classes.at(i).first, wide(folder), *xmi, env).size()) std::abort();
    t.perClass = secondsSince(at);
    removeFolder(folder);
    return t;
}

// ---- the first import of a process ----------------------------------------------------

const char firstImportSwitch[] = "--first-import=";

// In a process started for it: writes the document to a file, then runs four
// import sessions over it and prints the first one's time and the median of
// the others, in ms.
int firstImportMain(const std::string& spec) {
    const std::size_t colon = spec.find(':');
    const std::string kind = spec.substr(0, colon);
    const int n = std::atoi(spec.c_str() + colon + 1);
    const std::string& text = model(kind, n);
    const std::string folder = outputFolder();
    const std::string path = folder + "model.xmi";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) return 1;
    start();
    const _eHndl<Environment> env(new Environment(L"/opt/qz/bin/bench_xmi_import"));
    std::vector<double> ms;
    for (int run = 0; run < 4; ++run) {
        const auto at = Clock::now();
        {
            XMLImporter session(env);
            bool ok = false;
            session.importFile(wide(path), _eSeq<wchar_t>(), ok);
            if (!ok) return 1;
            const XMLImporter::TextList classes = session.getClassNames();
            TagSet names;
            for (int i = 0; i < classes.size(); ++i) names.insert(classes.at(i));
            session.generateCombinedFile(wide(folder), wide("All"), names, ok);
            if (!ok) return 1;
        }
        ms.push_back(secondsSince(at) * 1e3);
    }
    removeFolder(folder);
    std::sort(ms.begin() + 1, ms.end());
    std::printf("%f %f\n", ms[0], ms[2]);
    return 0;
}

// Runs firstImportMain in a new process of this program: {first, later} ms,
// or {-1, -1}.
std::pair<double, double> firstImport(const std::string& kind, int n) {
    const std::string arg = firstImportSwitch + kind + ":" + std::to_string(n);
    int fds[2];
    if (pipe(fds) != 0) return {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    char self[] = "/proc/self/exe";
    std::vector<char> argument(arg.begin(), arg.end());
    argument.push_back('\0');
    char* argv[] = {self, argument.data(), nullptr};
    pid_t child = 0;
    std::fflush(nullptr);
    const int spawned = posix_spawn(&child, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    char buffer[256];
    ssize_t got;
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(got));
    close(fds[0]);
    int status = 0;
    if (spawned == 0) waitpid(child, &status, 0);
    double first = -1, later = -1;
    if (spawned != 0 || status != 0 || std::sscanf(out.c_str(), "%lf %lf", &first, &later) != 2) return {-1, -1};
    return {first, later};
}

// ---- the benchmarks ----------------------------------------------------------------------

// The perClass phase per class (us) of each repetition of the smallest size
// of a kind run so far, by kind.
struct Smallest {
    int n = 0;
    std::vector<double> perClass;
};

std::map<std::string, Smallest>& smallest() {
    static std::map<std::string, Smallest> runs;
    return runs;
}

struct Once {
    double oursPeak = -1, referencePeak = -1, first = -1, later = -1;
};

void importBenchmark(benchmark::State& state, const std::string& kind) {
    const int n = static_cast<int>(state.range(0));
    const std::string& text = model(kind, n);
    const std::string key = kind + std::to_string(n);
    static std::map<std::string, Once> once;
    if (!once.count(key)) {
        Once o;
        // Measured before this process has imported the document.
        o.oursPeak = xmlbench::peakMegabytes([&] {
            _eHndl<XMLDocument> document = parse(text);
            document->buildDictionary();
            benchmark::DoNotOptimize(document->getClassList().size());
        });
#if defined(QZ_HAVE_LIBXML2)
        o.referencePeak = xmlbench::peakMegabytes([&] { xmlbench::parseWithLibxml2(text); });
#endif
        const auto firstAndLater = firstImport(kind, n);
        o.first = firstAndLater.first;
        o.later = firstAndLater.second;
        once[key] = o;
    }
    xmlbench::warmUp(key, [&] {
        importOnce(text);
#if defined(QZ_HAVE_LIBXML2)
        xmlbench::parseWithLibxml2(text);
#endif
    });
    Phases sum;
    double reference = 0;
    for (auto _ : state) {
        const Phases t = importOnce(text);
        sum.parse += t.parse;
        sum.index += t.index;
        sum.common += t.common;
        sum.perClass += t.perClass;
#if defined(QZ_HAVE_LIBXML2)
        const auto at = Clock::now();
        xmlbench::parseWithLibxml2(text);
        reference += secondsSince(at);
#endif
    }
    const double runs = static_cast<double>(state.iterations());
    const double whole = sum.parse + sum.index + sum.common + sum.perClass;
    const double perClass = 1e6 / (runs * n);  // microseconds per class
    state.counters["document_MB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["parse_ms"] = sum.parse * 1e3 / runs;
    state.counters["import_ms"] = whole * 1e3 / runs;
    state.counters["parse_us_per_class"] = sum.parse * perClass;
    state.counters["index_us_per_class"] = sum.index * perClass;
    state.counters["common_us_per_class"] = sum.common * perClass;
    state.counters["perClass_us_per_class"] = sum.perClass * perClass;
    Smallest& small = smallest()[kind];
    if (small.n == 0 || small.n == n) {
        small.n = n;
        small.perClass.push_back(sum.perClass * perClass);
    } else if (n > small.n) {
        std::vector<double> sorted = small.perClass;
        std::sort(sorted.begin(), sorted.end());
        state.counters["perClass_over_smaller"] = sum.perClass * perClass / sorted[sorted.size() / 2];
    }
    state.counters["parse_share"] = sum.parse / whole;
    const Once& o = once[key];
    state.counters["ours_peak_MB"] = o.oursPeak;
    if (o.first > 0) {
        state.counters["first_import_ms"] = o.first;
        state.counters["later_import_ms"] = o.later;
        state.counters["first_over_later"] = o.first / o.later;
    }
    if (reference > 0) {
        state.counters["libxml2_ms"] = reference * 1e3 / runs;
        state.counters["parse_ratio"] = sum.parse / reference;
        state.counters["import_over_libxml2"] = whole / reference;
        state.counters["libxml2_peak_MB"] = o.referencePeak;
        if (o.referencePeak > 0) state.counters["peak_ratio"] = o.oursPeak / o.referencePeak;
    }
}

void BM_ImportXmi(benchmark::State& state) { importBenchmark(state, "long"); }
void BM_ImportXmi12(benchmark::State& state) { importBenchmark(state, "xmi12"); }
void BM_ImportToolExport(benchmark::State& state) { importBenchmark(state, "tool"); }

void longSizes(benchmark::internal::Benchmark* b) {
    if (xmlbench::smokeRun())
        b->Arg(40);
    else
        b->Arg(500)->Arg(5000);
    xmlbench::warmRepetitions(b);
}

void xmi12Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(xmlbench::smokeRun() ? 40 : 3365);
    xmlbench::warmRepetitions(b);
}

void toolSizes(benchmark::internal::Benchmark* b) {
    b->Arg(xmlbench::smokeRun() ? 8 : 256);
    xmlbench::warmRepetitions(b);
}

BENCHMARK(BM_ImportXmi)->Apply(longSizes);
BENCHMARK(BM_ImportXmi12)->Apply(xmi12Sizes);
BENCHMARK(BM_ImportToolExport)->Apply(toolSizes);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strncmp(argv[1], firstImportSwitch, sizeof firstImportSwitch - 1) == 0)
        return firstImportMain(argv[1] + sizeof firstImportSwitch - 1);
    benchutil::keepFreedMemory();
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
