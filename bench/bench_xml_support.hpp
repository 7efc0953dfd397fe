// What the benchmarks of the XML reader and the UML importer share: the
// short smoke run, warm repetitions, the peak memory of one side measured in
// a child process, libxml2's parse, and two generated XMI documents.
//
// Memory conditions: each benchmark program keeps freed memory in the
// process for both sides (BENCHUTIL_MAIN_KEEPING_FREED_MEMORY, see
// bench_util.hpp), and each side runs once untimed before the timed
// repetitions, so both sides run warm on memory they already hold.  Before
// that warm-up every benchmark hands back all memory lying idle (the
// runtime's free lists, then the C library's), so that what an earlier
// benchmark of the program left behind (a heap of many small free blocks
// after a large document) slows neither side.
//
// Peak memory is measured apart from the timing, in a child process forked
// for the one side: it first hands back every freed block (the runtime's free
// lists and the C library's heap), then runs the side once; the peak is the
// growth of the child's resident memory (VmHWM) over what it held before.
// The document itself is held before and is not counted.
#pragma once

#include <fcntl.h>
#include <malloc.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#if defined(QZ_HAVE_LIBXML2)
#include <libxml/parser.h>
#include <libxml/tree.h>
#endif

#include "bench_util.hpp"
#include "cpp/Alloc.hpp"

namespace xmlbench {

// The short run of the test suite (QZ_BENCH_SMOKE set), or a sanitizer
// build, whose timings mean little.
inline bool smokeRun() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return benchutil::smokeRun();
#endif
}

// Five warm repetitions reported by their mean, median and spread (two in a
// smoke run).  Each benchmark runs its sides once untimed first (warmUp).
template <class Benchmark>
void warmRepetitions(Benchmark* b) {
    b->Repetitions(smokeRun() ? 2 : 5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
}

// Runs `work` once, the first time it is called for `key`, after handing
// back the memory lying idle.
template <class Work>
void warmUp(const std::string& key, Work work) {
    static std::string done;
    if (done.find("|" + key + "|") != std::string::npos) return;
    qzrt::releaseFreeLists();
    malloc_trim(0);
    work();
    done += "|" + key + "|";
}

// A field of /proc/self/status in kB, or -1.
inline long statusKilobytes(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long value = -1;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') value = std::atol(line + n + 1);
    std::fclose(f);
    return value;
}

// The growth of resident memory, in MB, that one run of `work` causes in a
// child process that has handed back all freed memory first; -1 when it
// cannot be measured.
template <class Work>
double peakMegabytes(Work work) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (child == 0) {
        close(fds[0]);
        qzrt::releaseFreeLists();
        malloc_trim(0);
        long grown = -1;
        // Writing 5 resets the peak to the present size.
        const int reset = open("/proc/self/clear_refs", O_WRONLY);
        if (reset >= 0 && write(reset, "5", 1) == 1) {
            close(reset);
            const long before = statusKilobytes("VmRSS");
            work();
            const long peak = statusKilobytes("VmHWM");
            if (before >= 0 && peak >= 0) grown = peak - before;
        }
        const ssize_t ignored = write(fds[1], &grown, sizeof grown);
        (void)ignored;
        _exit(0);
    }
    close(fds[1]);
    long grown = -1;
    const ssize_t got = read(fds[0], &grown, sizeof grown);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != sizeof grown || grown < 0) return -1;
    return static_cast<double>(grown) / 1024.0;
}

#if defined(QZ_HAVE_LIBXML2)
// libxml2 builds its tree of the bytes and frees it.
inline void parseWithLibxml2(const std::string& text) {
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "bench.xmi", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) std::abort();
    xmlFreeDoc(doc);
}
#endif

// ---- documents ------------------------------------------------------------------------

// Identifiers as UML tools write them, made from a counter.
inline std::string uuid(unsigned n) {
    char text[64];
    std::snprintf(text, sizeof text, "I%08x_%04x_%04x_%04x_%012x", n * 2654435761u, n & 0xFFFFu, (n >> 3) & 0xFFFu,
                  (n * 7u) & 0xFFFFu, n);
    return text;
}

inline std::string toolId(unsigned n) {
    char text[64];
    std::snprintf(text, sizeof text, "-64--88-1-100-%x:%llx:-%x", n * 40503u, 0x11e2f3a4b5cULL + n, 0x8000 - (n & 0x7FF));
    return text;
}

inline const char* pickWord(std::mt19937& rng) {
    static const char* const words[] = {"order", "Customer", "total", "amount", "item", "Shape", "node", "count",
                                        "value", "Account", "balance", "date", "name", "list", "price", "stock"};
    return words[rng() % (sizeof words / sizeof words[0])];
}

// Text written piece by piece; the pieces of one << chain are taken in
// order (C++17), so identifiers and words drawn while writing come out the
// same with every compiler.
struct Writer {
    std::string text;
    Writer& operator<<(const std::string& s) {
        text += s;
        return *this;
    }
    Writer& operator<<(const char* s) {
        text += s;
        return *this;
    }
    Writer& operator<<(int n) {
        text += std::to_string(n);
        return *this;
    }
};

// An XMI 1.2 model as a UML 1.4 tool exports it (short element forms, names
// and flags in attributes, types by xmi.idref): `classes` classes in 20
// packages, each with a documentation tag, five typed attributes (one with
// its multiplicity), two operations with a return and one parameter; then
// an association and, for every third class, a generalization.  About 6.3
// KB a class: 3,365 classes make 21 MB.
inline std::string generatedXmi12(int classes) {
    std::mt19937 rng(1234);
    unsigned id = 0;
    const auto next = [&] { return uuid(++id); };
    const auto word = [&] { return pickWord(rng); };
    const char* const types[] = {"int", "double", "boolean", "String"};
    const auto type = [&] { return types[rng() % 4]; };
    Writer w;
    w.text.reserve(static_cast<std::size_t>(classes) * 6500 + 4096);
    w << "<?xml version = '1.0' encoding = 'UTF-8' ?>\n"
         "<XMI xmi.version = '1.2' xmlns:UML = 'org.omg.xmi.namespace.UML' timestamp = 'Mon Feb 02 10:00:00 2026'>\n"
         "  <XMI.header>\n    <XMI.documentation>\n      <XMI.exporter>generator</XMI.exporter>\n"
         "      <XMI.exporterVersion>1.0</XMI.exporterVersion>\n    </XMI.documentation>\n"
         "    <XMI.metamodel xmi.name=\"UML\" xmi.version=\"1.4\"/>\n  </XMI.header>\n  <XMI.content>\n"
         "    <UML:Model xmi.id = 'M' name = 'model' isSpecification = 'false' isRoot = 'false' isLeaf = 'false' "
         "isAbstract = 'false'>\n      <UML:Namespace.ownedElement>\n";
    for (const char* t : types)
        w << "        <UML:DataType xmi.id = 'T_" << t << "' name = '" << t
          << "' isSpecification = 'false' isRoot = 'false' isLeaf = 'false' isAbstract = 'false'/>\n";
    w << "        <UML:TagDefinition xmi.id = 'TD' name = 'documentation' isSpecification = 'false' "
         "tagType = 'String'/>\n";
    const int packages = 20;
    const std::string in = "            ";
    for (int p = 0; p < packages; ++p) {
        w << "        <UML:Package xmi.id = 'P" << p << "' name = 'package" << p
          << "' isSpecification = 'false' isRoot = 'false' isLeaf = 'false' isAbstract = 'false'>\n"
             "          <UML:Namespace.ownedElement>\n";
        for (int c = p; c < classes; c += packages) {
            w << in << "<UML:Class xmi.id = 'C" << c << "' name = '" << word() << "Class" << c
              << "' visibility = 'public' isSpecification = 'false' isRoot = 'false' isLeaf = 'false' "
                 "isAbstract = 'false' isActive = 'false'>\n";
            w << in << "  <UML:ModelElement.taggedValue>\n"
              << in << "    <UML:TaggedValue xmi.id = '" << next() << "' isSpecification = 'false'>\n"
              << in << "      <UML:TaggedValue.dataValue>Keeps the " << word() << " of an " << word() << " &amp; its "
              << word() << " for the " << word() << " view.</UML:TaggedValue.dataValue>\n"
              << in << "      <UML:TaggedValue.type><UML:TagDefinition xmi.idref = 'TD'/></UML:TaggedValue.type>\n"
              << in << "    </UML:TaggedValue>\n"
              << in << "  </UML:ModelElement.taggedValue>\n"
              << in << "  <UML:Classifier.feature>\n";
            for (int a = 0; a < 5; ++a) {
                w << in << "    <UML:Attribute xmi.id = '" << next() << "' name = '" << word() << a
                  << "' visibility = 'private' isSpecification = 'false' ownerScope = 'instance' "
                     "changeability = 'changeable' targetScope = 'instance'>\n";
                if (a == 0)
                    w << in << "      <UML:StructuralFeature.multiplicity>\n"
                      << in << "        <UML:Multiplicity xmi.id = '" << next() << "'>\n"
                      << in << "          <UML:Multiplicity.range>\n"
                      << in << "            <UML:MultiplicityRange xmi.id = '" << next()
                      << "' lower = '0' upper = '-1'/>\n"
                      << in << "          </UML:Multiplicity.range>\n"
                      << in << "        </UML:Multiplicity>\n"
                      << in << "      </UML:StructuralFeature.multiplicity>\n";
                w << in << "      <UML:StructuralFeature.type>\n"
                  << in << "        <UML:DataType xmi.idref = 'T_" << type() << "'/>\n"
                  << in << "      </UML:StructuralFeature.type>\n"
                  << in << "    </UML:Attribute>\n";
            }
            for (int o = 0; o < 2; ++o) {
                w << in << "    <UML:Operation xmi.id = '" << next() << "' name = 'get" << word() << o
                  << "' visibility = 'public' isSpecification = 'false' ownerScope = 'instance' isQuery = 'false' "
                     "concurrency = 'sequential' isRoot = 'false' isLeaf = 'false' isAbstract = 'false'>\n"
                  << in << "      <UML:BehavioralFeature.parameter>\n";
                for (int k = 0; k < 2; ++k) {
                    w << in << "        <UML:Parameter xmi.id = '" << next() << "' name = '";
                    if (k == 0)
                        w << "return";
                    else
                        w << word() << k;
                    w << "' isSpecification = 'false' kind = '" << (k == 0 ? "return" : "in") << "'>\n"
                      << in << "          <UML:Parameter.type><UML:DataType xmi.idref = 'T_" << type()
                      << "'/></UML:Parameter.type>\n"
                      << in << "        </UML:Parameter>\n";
                }
                w << in << "      </UML:BehavioralFeature.parameter>\n" << in << "    </UML:Operation>\n";
            }
            w << in << "  </UML:Classifier.feature>\n" << in << "</UML:Class>\n";
        }
        w << "          </UML:Namespace.ownedElement>\n        </UML:Package>\n";
    }
    for (int c = 0; c < classes; ++c) {
        w << "        <UML:Association xmi.id = 'A" << c
          << "' name = '' isSpecification = 'false' isRoot = 'false' isLeaf = 'false' isAbstract = 'false'>\n"
             "          <UML:Association.connection>\n";
        for (int end : {c, (c * 7 + 3) % classes})
            w << "            <UML:AssociationEnd xmi.id = '" << next()
              << "' visibility = 'public' isSpecification = 'false' isNavigable = 'true' ordering = 'unordered' "
                 "aggregation = 'none' targetScope = 'instance' changeability = 'changeable'>\n"
                 "              <UML:AssociationEnd.participant><UML:Class xmi.idref = 'C"
              << end << "'/></UML:AssociationEnd.participant>\n            </UML:AssociationEnd>\n";
        w << "          </UML:Association.connection>\n        </UML:Association>\n";
        if (c % 3 == 1)
            w << "        <UML:Generalization xmi.id = 'G" << c
              << "' isSpecification = 'false'>\n          <UML:Generalization.child><UML:Class xmi.idref = 'C" << c
              << "'/></UML:Generalization.child>\n          <UML:Generalization.parent><UML:Class xmi.idref = 'C"
              << c - 1 << "'/></UML:Generalization.parent>\n        </UML:Generalization>\n";
    }
    w << "      </UML:Namespace.ownedElement>\n    </UML:Model>\n  </XMI.content>\n</XMI>\n";
    return std::move(w.text);
}

// An XMI 1.1 export shaped like that of a widespread modelling tool:
// declared windows-1252 (documentation holds its quotes and euro sign), tab
// indentation and CR LF line ends, long generated identifiers, every flag
// spelled out, the tool's own properties of each element as a list of
// tagged values in attribute form, types, stereotypes and generalizations
// given by attributes, three attributes and six operations a class, and a
// class diagram whose nodes carry geometry and style.  About 15.5 KB a
// class: 256 classes make 4 MB.
inline std::string toolExport(int classes) {
    std::mt19937 rng(97);
    unsigned id = 0;
    const auto next = [&] { return toolId(++id); };
    const auto word = [&] { return pickWord(rng); };
    const std::string nl = "\r\n";
    Writer w;
    w.text.reserve(static_cast<std::size_t>(classes) * 16000 + 4096);
    // The tagged values of one element, each a line of its own.
    const auto tags = [&](const std::string& indent, std::initializer_list<std::pair<const char*, std::string>> list) {
        w << indent << "<UML:ModelElement.taggedValue>" << nl;
        for (const auto& t : list)
            w << indent << "\t<UML:TaggedValue tag=\"" << t.first << "\" value=\"" << t.second << "\"/>" << nl;
        w << indent << "</UML:ModelElement.taggedValue>" << nl;
    };
    w << "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" << nl
      << "<XMI xmi.version=\"1.1\" xmlns:UML=\"omg.org/UML1.3\" timestamp=\"2026-02-02 10:00:00\">" << nl
      << "\t<XMI.header>" << nl << "\t\t<XMI.documentation>" << nl << "\t\t\t<XMI.exporter>Modeller</XMI.exporter>"
      << nl << "\t\t\t<XMI.exporterVersion>2.5</XMI.exporterVersion>" << nl << "\t\t</XMI.documentation>" << nl
      << "\t</XMI.header>" << nl << "\t<XMI.content>" << nl << "\t\t<UML:Model name=\"EA Model\" xmi.id=\""
      << next() << "\">" << nl << "\t\t\t<UML:Namespace.ownedElement>" << nl;
    std::string typeIds[4];
    const char* const types[] = {"int", "float", "boolean", "String"};
    for (int t = 0; t < 4; ++t) {
        typeIds[t] = next();
        w << "\t\t\t\t<UML:DataType xmi.id=\"" << typeIds[t] << "\" name=\"" << types[t]
          << "\" visibility=\"public\" isRoot=\"false\" isLeaf=\"false\" isAbstract=\"false\"/>" << nl;
    }
    const std::string t4 = "\t\t\t\t";
    const std::string package = next();
    std::vector<std::string> ids;
    for (int c = 0; c < classes; ++c) {
        ids.push_back(next());
        const std::string name = std::string(word()) + "Entity" + std::to_string(c);
        w << t4 << "<UML:Class name=\"" << name << "\" xmi.id=\"" << ids.back()
          << "\" visibility=\"public\" namespace=\"" << package
          << "\" isRoot=\"false\" isLeaf=\"false\" isAbstract=\"false\" isActive=\"false\">" << nl;
        tags(t4 + "\t", {{"isSpecification", "false"}, {"ea_stype", "Class"}, {"ea_ntype", "0"},
                         {"version", "1.0"}, {"package", package}, {"date_created", "2026-01-12 09:41:07"},
                         {"date_modified", "2026-02-02 10:00:00"}, {"gentype", "Java"}, {"tagged", "0"},
                         {"package_name", "Domain"}, {"phase", "1.0"}, {"author", "modeller"},
                         {"complexity", "1"}, {"status", "Proposed"}, {"stereotype", "entity"},
                         {"ea_localid", std::to_string(100 + c)}, {"ea_eleType", "element"},
                         {"documentation", std::string("The \x93") + word() + "\x94 of one " + word() +
                                               ", priced in \x80; see the " + word() + " and " + word() +
                                               " for the rules that apply when it changes."},
                         {"style", "BackColor=-1;BorderColor=-1;BorderWidth=-1;FontColor=-1;VSwimLanes=1;"
                                   "HSwimLanes=1;BorderStyle=0;"}});
        w << t4 << "\t<UML:Classifier.feature>" << nl;
        for (int a = 0; a < 3; ++a) {
            const int type = static_cast<int>(rng() % 4);
            w << t4 << "\t\t<UML:Attribute name=\"" << word() << a
              << "\" changeable=\"none\" visibility=\"private\" ownerScope=\"instance\" targetScope=\"instance\">"
              << nl << t4 << "\t\t\t<UML:Attribute.initialValue>" << nl << t4
              << "\t\t\t\t<UML:Expression/>" << nl << t4 << "\t\t\t</UML:Attribute.initialValue>" << nl << t4
              << "\t\t\t<UML:StructuralFeature.type>" << nl << t4 << "\t\t\t\t<UML:Classifier xmi.idref=\""
              << typeIds[type] << "\"/>" << nl << t4 << "\t\t\t</UML:StructuralFeature.type>" << nl;
            tags(t4 + "\t\t\t", {{"type", types[type]}, {"derived", "0"}, {"containment", "Not Specified"},
                                 {"ordered", "0"}, {"collection", "false"}, {"position", std::to_string(a)},
                                 {"lowerBound", "1"}, {"upperBound", "1"}, {"duplicates", "0"},
                                 {"ea_guid", "{" + next() + "}"}, {"ea_localid", std::to_string(1000 + 3 * c + a)},
                                 {"styleex", "volatile=0;"}});
            w << t4 << "\t\t</UML:Attribute>" << nl;
        }
        for (int o = 0; o < 6; ++o) {
            const int type = static_cast<int>(rng() % 4);
            w << t4 << "\t\t<UML:Operation name=\"" << (o % 2 ? "set" : "get") << word() << o
              << "\" visibility=\"public\" ownerScope=\"instance\" isQuery=\"false\" concurrency=\"sequential\">"
              << nl;
            tags(t4 + "\t\t\t", {{"type", types[type]}, {"const", "false"}, {"synchronised", "0"},
                                 {"concurrency", "Sequential"}, {"position", std::to_string(o)},
                                 {"returnarray", "0"}, {"pure", "0"}, {"static", "0"}, {"abstract", "0"}, {"ea_guid", "{" + next() + "}"},
                                 {"ea_localid", std::to_string(5000 + 6 * c + o)}});
            w << t4 << "\t\t\t<UML:BehavioralFeature.parameter>" << nl;
            w << t4 << "\t\t\t\t<UML:Parameter kind=\"return\" visibility=\"public\">" << nl << t4
              << "\t\t\t\t\t<UML:Parameter.type>" << nl << t4 << "\t\t\t\t\t\t<UML:Classifier xmi.idref=\""
              << typeIds[type] << "\"/>" << nl << t4 << "\t\t\t\t\t</UML:Parameter.type>" << nl << t4
              << "\t\t\t\t\t<UML:Parameter.defaultValue>" << nl << t4 << "\t\t\t\t\t\t<UML:Expression body=\"\"/>"
              << nl << t4 << "\t\t\t\t\t</UML:Parameter.defaultValue>" << nl << t4 << "\t\t\t\t</UML:Parameter>" << nl;
            if (o % 2) {
                const int ptype = static_cast<int>(rng() % 4);
                w << t4 << "\t\t\t\t<UML:Parameter name=\"" << word() << "\" kind=\"in\" visibility=\"public\">"
                  << nl << t4 << "\t\t\t\t\t<UML:Parameter.type>" << nl << t4
                  << "\t\t\t\t\t\t<UML:Classifier xmi.idref=\"" << typeIds[ptype] << "\"/>" << nl << t4
                  << "\t\t\t\t\t</UML:Parameter.type>" << nl;
                tags(t4 + "\t\t\t\t\t", {{"pos", "0"}, {"type", types[ptype]}, {"const", "0"},
                                         {"ea_guid", "{" + next() + "}"}});
                w << t4 << "\t\t\t\t</UML:Parameter>" << nl;
            }
            w << t4 << "\t\t\t</UML:BehavioralFeature.parameter>" << nl << t4 << "\t\t</UML:Operation>" << nl;
        }
        w << t4 << "\t</UML:Classifier.feature>" << nl << t4 << "</UML:Class>" << nl;
    }
    for (int c = 1; c < classes; c += 2) {
        w << t4 << "<UML:Generalization subtype=\"" << ids[static_cast<std::size_t>(c)] << "\" supertype=\""
          << ids[static_cast<std::size_t>(c - 1)] << "\" xmi.id=\"" << next() << "\" visibility=\"public\">" << nl;
        tags(t4 + "\t", {{"style", "3"}, {"ea_type", "Generalization"}, {"direction", "Source -> Destination"},
                         {"linemode", "3"}, {"seqno", "0"}, {"headStyle", "0"}, {"lineStyle", "0"},
                         {"ea_localid", std::to_string(20000 + c)}});
        w << t4 << "</UML:Generalization>" << nl;
    }
    w << "\t\t\t</UML:Namespace.ownedElement>" << nl << "\t\t</UML:Model>" << nl;
    // The diagram: one node per class with its place and style.
    w << "\t\t<UML:Diagram name=\"Domain\" xmi.id=\"" << next() << "\" diagramType=\"ClassDiagram\" owner=\""
      << package << "\" toolName=\"Modeller\">" << nl;
    tags("\t\t\t", {{"version", "1.0"}, {"author", "modeller"}, {"type", "Logical"}});
    w << "\t\t\t<UML:Diagram.element>" << nl;
    for (int c = 0; c < classes; ++c)
        w << t4 << "<UML:DiagramElement geometry=\"Left=" << 40 + (c % 16) * 180 << ";Top=" << 40 + (c / 16) * 240
          << ";Right=" << 200 + (c % 16) * 180 << ";Bottom=" << 240 + (c / 16) * 240 << ";\" subject=\""
          << ids[static_cast<std::size_t>(c)] << "\" seqno=\"" << c + 1 << "\" style=\"DUID=" << next()
          << ";NSL=0;BCol=-1;BFol=-1;LCol=-1;LWth=-1;fontsz=0;bold=0;black=0;italic=0;ul=0;charset=0;pitch=0;\"/>"
          << nl;
    w << "\t\t\t</UML:Diagram.element>" << nl << "\t\t</UML:Diagram>" << nl << "\t</XMI.content>" << nl
      << "\t<XMI.difference/>" << nl << "\t<XMI.extensions xmi.extender=\"Modeller 2.5\"/>" << nl << "</XMI>" << nl;
    return std::move(w.text);
}

}  // namespace xmlbench
