// The option text of one build job over a new project's 53 options: every
// option that applies to a Build job in the active configuration becomes its
// command-line argument, joined after "-z1".  Beside it the same rule over
// the same data held in std::map and std::wstring.  Reported: the ratio of
// the two times (above 1: the project's code is slower).
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "model/OptionItem.hpp"
#include "bench_model_main.hpp"

using namespace qzrt;

namespace {

// A new project's global options: the default table and the project-kind
// option, one configuration.
const OptionMap& projectOptions() {
    // Built on the first call, which comes from a benchmark body and so after runModelBenchmarks
    // has started the model layers. Both sides take their data from this one map.
    static const OptionMap options = [] {
        OptionMap m = getDefaultOptionTable(false);
        putOption(m, OptionId::IsJqxProject, _eHndl<OptionItem>(new OptionItem(OptionType::None, _eUnion(), 1, false)));
        return m;
    }();
    return options;
}

// Appends the arguments in the map's own index order. The reference walks a std::map by ascending
// id and BM_OptionText compares the two results as whole strings, so the two orders have to agree.
_eSeq<wchar_t> optionText(const OptionMap& options, int config) {
    _eSeq<wchar_t> text = extraSwitchZ1();
    const _eSeq<wchar_t> noPrefix;
    const int n = options.size();
    for (int i = 0; i < n; ++i) {
        const OptionMap::Pair p = options.pairAt(i);
        if (!p.second->appliesIn(config, OptionType::Build)) continue;
        const _eSeq<wchar_t> argument = optionToArgument(*p.second, p.first, false, noPrefix, config);
        // An option without an argument is passed over before the space is added, so exactly one
        // space stands in front of each argument.
        if (argument.size() == 0) continue;
        text.append(L' ');
        text.appendSeq(argument);
    }
    return text;
}

// ---- the reference: the same data and rule in standard containers -------------

struct StdOption {
    int type;
    // No value and an empty value are different cases: for a Standard switch with text x, no value
    // gives "-x", while an empty value gives no argument.
    std::optional<std::wstring> value;
    bool active;
};
struct StdSwitch {
    std::optional<std::wstring> text;
    int form;
};

std::wstring stdString(const _eSeq<wchar_t>& s) {
    std::wstring out;
    for (int i = 0; i < s.size(); ++i) out.push_back(s.at(i));
    return out;
}

// Reads configuration 0 only, the one optionText is asked for below. A null value becomes nullopt,
// so unboxText is called only for a value that is set.
const std::map<int, StdOption>& stdOptions() {
    static const std::map<int, StdOption> options = [] {
        std::map<int, StdOption> m;
        const OptionMap& o = projectOptions();
        for (int i = 0; i < o.size(); ++i) {
            const auto p = o.pairAt(i);
            const _eUnion v = p.second->valueIn(0);
            m[p.first] = StdOption{p.second->type, v ? std::optional<std::wstring>(stdString(unboxText(v.get())))
                                                     : std::nullopt,
                                   p.second->isActiveIn(0)};
        }
        return m;
    }();
    return options;
}

const std::map<int, StdSwitch>& stdSwitches() {
    static const std::map<int, StdSwitch> switches = [] {
        std::map<int, StdSwitch> m;
        const OptionSwitchTable t = getOptionSwitchTable();
        for (int i = 0; i < t.size(); ++i) {
            const auto p = t.pairAt(i);
            m[p.first] = StdSwitch{p.second.first ? std::optional<std::wstring>(stdString(unboxText(p.second.first.get())))
                                                  : std::nullopt,
                                   p.second.second};
        }
        return m;
    }();
    return switches;
}

std::wstring stdQuote(const std::wstring& s) {
    return s.find(L' ') == std::wstring::npos ? s : L"\"" + s + L"\"";
}

// An empty result means no argument, and the caller drops it. With switch text x, the Standard
// form turns the value "a b" into -x="a b" and ab into -x=ab, as stdQuote adds quotes only around
// text with a space.
std::wstring stdArgument(const StdOption& o, const StdSwitch& sw, const std::wstring& prefix) {
    switch (sw.form) {
        case ControlId::Standard:
            if (!sw.text) return std::wstring();
            if (!o.value) return L"-" + *sw.text;
            if (o.value->empty()) return std::wstring();
            return L"-" + *sw.text + L"=" + stdQuote(*o.value);
        case ControlId::NoOptIntro:
            return o.value ? *o.value : std::wstring();
        case ControlId::PrependReqd:
            if (!o.value) return std::wstring();
            // The prefix is joined on before quoting, so a space in either part puts the quotes
            // around the whole.
            return L"-" + *sw.text + L"=" + stdQuote(prefix + *o.value);
        default:
            return std::wstring();
    }
}

std::wstring stdOptionText(const std::map<int, StdOption>& options, const std::map<int, StdSwitch>& switches) {
    std::wstring text = L"-z1";
    const std::wstring noPrefix;
    for (const auto& [id, o] : options) {
        if (!o.active || (o.type != OptionType::Build && o.type != OptionType::All)) continue;
        // at() throws for an id that is not in the table, so every option that passes the filter
        // above needs a switch entry.
        const std::wstring argument = stdArgument(o, switches.at(id), noPrefix);
        if (argument.empty()) continue;
        text += L' ';
        text += argument;
    }
    return text;
}

double& stdSecondsPerText() {
    static double seconds = 0;
    return seconds;
}

void BM_OptionTextStd(benchmark::State& state) {
    const auto& options = stdOptions();
    const auto& switches = stdSwitches();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(stdOptionText(options, switches));
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The library may call this function several times with growing iteration counts. Each call
    // overwrites the mean, and the last one stays for BM_OptionText.
    stdSecondsPerText() = state.iterations() ? total / static_cast<double>(state.iterations()) : 0;
}
// Registered before BM_OptionText because benchmarks run in registration order by default and the
// ratio needs this result. If a filter leaves this one out, the ratio is reported as 0.
BENCHMARK(BM_OptionTextStd);

void BM_OptionText(benchmark::State& state) {
    const OptionMap& options = projectOptions();
    // Compared before the clock starts, which also builds the static tables outside the timing. If
    // the texts differ, the loop below runs no pass.
    if (stdString(optionText(options, 0)) != stdOptionText(stdOptions(), stdSwitches()))
        state.SkipWithError("the two option texts differ");
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(optionText(options, 0));
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double per = state.iterations() ? total / static_cast<double>(state.iterations()) : 0;
    state.counters["ratio_to_std"] = stdSecondsPerText() > 0 ? per / stdSecondsPerText() : 0;
}
BENCHMARK(BM_OptionText);

}  // namespace

int main(int argc, char** argv) { return runModelBenchmarks(argc, argv); }
