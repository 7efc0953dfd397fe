// Lookups in the XML grammar's action and goto tables: the (state, symbol)
// lookups that parsing a generated XMI-like document makes, answered by the
// grammar's lookups (from the generated constants, and by lookupRow on the
// built tables) beside a dense array of the same entries.  "ratio" is the
// lookups' time over the dense array's (above 1: slower); both run once
// untimed, then five warm repetitions are timed and "_median" gives the
// median ratio (bench_xml_support.hpp).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench_util.hpp"
#include "bench_xml_support.hpp"
#include "xml/Tables.hpp"
#include "xml/XMLParser.hpp"
#include "xml/XMLLex.hpp"

using namespace qzrt;

namespace {

// An XMI-like document of about 200 KB, fixed seed.
std::string xmiText() {
    std::mt19937 rng(4711);
    const char* const names[] = {"UML:Class", "UML:Attribute", "UML:Operation", "UML:Parameter",
                                 "UML:Association", "UML:Classifier.feature"};
    const char* const words[] = {"Shape", "value", "count", "a &lt; b", "x]y", "name_2"};
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- exported -->\n<XMI xmi.version='1.1'>\n";
    int id = 0;
    while (out.size() < (200u << 10)) {
        const char* name = names[rng() % std::size(names)];
        out += "  <";
        out += name;
        out += " xmi.id=\"a" + std::to_string(++id) + "\" name=\"";
        out += words[rng() % std::size(words)];
        out += "\" visibility='public'>";
        out += words[rng() % std::size(words)];
        out += "<![CDATA[raw ]] text]]></";
        out += name;
        out += ">\n";
    }
    out += "</XMI>\n";
    return out;
}

struct Lookup {
    bool isGoto;
    std::int32_t state;
    std::int32_t symbol;
};

// The lookups that a shift-reduce parse of the document makes, recorded by
// following the table entries on a stack of states only.
std::vector<Lookup> recordLookups() {
    const std::string text = xmiText();
    std::vector<int> codes;
    for (unsigned char c : text) codes.push_back(XMLLex::tokenCode(c));
    codes.back() = EndOfInput;  // the final line feed stands for the end

    std::vector<Lookup> lookups;
    std::vector<std::int32_t> stack;
    std::int32_t state = 0;
    bool done = false;
    const auto reduce = [&](std::int32_t rule) {
        for (;;) {
            const ReduceTableEntry r = XMLParser::reduceTableEntry(rule);
            if (r.rhsLength > 0) {
                state = stack[stack.size() - static_cast<std::size_t>(r.rhsLength)];
                stack.resize(stack.size() - static_cast<std::size_t>(r.rhsLength));
            }
            lookups.push_back({true, state, r.lhs});
            const ActionTableEntry g = XMLParser::gotoEntry(state, r.lhs);
            switch (g.action) {
            case ActionName::shift: stack.push_back(state); state = g.value; return;
            case ActionName::sh_red: stack.push_back(state); rule = g.value; break;
            case ActionName::skip: return;
            case ActionName::halt: done = true; return;
            default: std::fprintf(stderr, "goto error in state %d\n", state); std::abort();
            }
        }
    };
    for (std::size_t i = 0; i < codes.size() && !done; ++i) {
        for (bool again = true; again;) {
            again = false;
            lookups.push_back({false, state, codes[i]});
            const ActionTableEntry a = XMLParser::actionEntry(state, codes[i]);
            switch (a.action) {
            case ActionName::shift: stack.push_back(state); state = a.value; break;
            case ActionName::sh_red: stack.push_back(state); reduce(a.value); break;
            case ActionName::reduce: reduce(a.value); again = true; break;
            case ActionName::skip: break;
            default:
                std::fprintf(stderr, "syntax error at byte %zu in state %d\n", i, state);
                std::abort();
            }
        }
    }
    if (!done) std::abort();
    return lookups;
}

const std::vector<Lookup>& lookups() {
    static const std::vector<Lookup> recorded = recordLookups();
    return recorded;
}

// Dense arrays of every state's entries: 266 terminal codes, 145 nonterminals.
struct Dense {
    std::vector<ActionTableEntry> action, go;
    Dense() : action(XMLParser::stateCount * 266), go(XMLParser::stateCount * XMLParser::nonterminalCount) {
        for (int s = 0; s < XMLParser::stateCount; ++s) {
            for (int t = 0; t < 266; ++t) action[s * 266 + t] = XMLParser::actionEntry(s, t);
            for (int n = 0; n < XMLParser::nonterminalCount; ++n)
                go[s * XMLParser::nonterminalCount + n] = XMLParser::gotoEntry(s, n);
        }
    }
    ActionTableEntry at(const Lookup& l) const {
        return l.isGoto ? go[l.state * XMLParser::nonterminalCount + l.symbol] : action[l.state * 266 + l.symbol];
    }
};

template <class Answer>
double timeLookups(Answer answer) {
    const auto start = benchutil::Clock::now();
    std::int64_t sum = 0;
    for (const Lookup& l : lookups()) sum += answer(l).value;
    benchmark::DoNotOptimize(sum);
    return benchutil::secondsSince(start);
}

template <class Answer>
void ratioBenchmark(benchmark::State& state, const std::string& key, Answer answer) {
    static const Dense dense;
    lookups();  // recorded before the clock runs
    xmlbench::warmUp(key, [&] {
        timeLookups(answer);
        timeLookups([](const Lookup& l) { return dense.at(l); });
    });
    double ours = 0, reference = 0;
    for (auto _ : state) {
        ours += timeLookups(answer);
        reference += timeLookups([](const Lookup& l) { return dense.at(l); });
    }
    state.counters["lookups"] = static_cast<double>(lookups().size());
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
}

void BM_GeneratedLookups(benchmark::State& state) {
    ratioBenchmark(state, "generated", [](const Lookup& l) {
        return l.isGoto ? XMLParser::gotoEntry(l.state, l.symbol) : XMLParser::actionEntry(l.state, l.symbol);
    });
}

void BM_TableLookups(benchmark::State& state) {
    static const ActionTable action = XMLParser::actionTable();
    static const ActionTable go = XMLParser::gotoTable();
    ratioBenchmark(state, "table", [](const Lookup& l) {
        return lookupRow(l.state, l.isGoto ? go : action, l.symbol);
    });
}

BENCHMARK(BM_GeneratedLookups)->Apply(xmlbench::warmRepetitions);
BENCHMARK(BM_TableLookups)->Apply(xmlbench::warmRepetitions);

}  // namespace

BENCHUTIL_MAIN_KEEPING_FREED_MEMORY();
