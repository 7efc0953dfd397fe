// The settings store on a file holding 50 compiler definitions: one
// "/Settings/" write (lock, status check, crash-safe replacement of the
// file) beside GLib's GKeyFile setting the same key and saving the file, and
// loading the compiler definitions beside GKeyFile loading the file and
// reading the same fields; the load also reports a bare wxFileConfig reading
// the file, which the store is built on.  Runs in a temporary home folder of
// its own; needs no display.
#include <stdlib.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <glib.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/utils.h>

#include "bench_util.hpp"
#include "gui_base/CompilerDefinitions.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "os/Startup.hpp"

namespace {

using benchutil::Clock;
using benchutil::secondsSince;

constexpr int kDefinitions = 50;
// With the 11 text fields below, the GKeyFile side makes 26 lookups in every group it accepts.
const char* const kLongFields[] = {"Language",  "DivisionMode", "CharBits",     "WcharBits",      "ShortBits",
                                   "IntBits",   "LongBits",     "LongLongBits", "FloatBits",      "DoubleBits",
                                   "LongDoubleBits", "PointerBits", "CharIsUnsigned", "WcharIsUnsigned",
                                   "ExternalPreprocessor"};
const char* const kTextFields[] = {"DisplayName", "IncludeDirs", "Definitions", "ExecutableFile", "CommandLine",
                                   "DefineIntro", "DefineSep",   "IncludeIntro", "IncludeSep",    "PreprocessedExt",
                                   "ExtraPath"};

// Folder made by mkdtemp; the other three paths lie inside it, so removing it recursively at the
// end of main takes them all along.
std::string g_home;
std::string g_ours;       // the store's local file
std::string g_reference;  // the same content, for GKeyFile
std::string g_global;

// Fills the settings file through the store's own functions and then copies its bytes, so both
// sides start from identical content. It needs the toolkit running and has to finish before any
// benchmark, since they all use the paths set here. Any failed step aborts.
void prepareFiles()
{
    // A writable array, because mkdtemp replaces the six X characters in place.
    char folder[] = "/tmp/qzbenchcfgXXXXXX";
    if (mkdtemp(folder) == nullptr)
        abort();
    g_home = folder;
    // Has to come before the store is created: the local file is expected below this folder
    // further down, and the user's real settings must stay untouched.
    wxSetEnv("HOME", wxString::FromUTF8(g_home));
    g_global = g_home + "/none.conf";
    wxConfigBase::Set(CreateSettingsStore(wxString::FromUTF8(g_global)));
    for (int i = 0; i < kDefinitions; ++i) {
        CompilerDefinition definition;
        definition.DisplayName = wxString::Format("compiler %d", i);
        definition.IncludeDirs = {"/usr/include", "/opt/my inc"};
        definition.Definitions = "A=1\nB";
        definition.ExecutableFile = "/usr/bin/cpp";
        AllocCompilerIndex(definition);
    }
    // Puts the key into the file before it is copied, so the timed writes replace an existing
    // value on both sides instead of adding one.
    WriteConfigLong(SettingsKey::GuiWidth, 0);
    // Set hands back the store installed until now, so this uninstalls and frees it in one step,
    // before its file is copied.
    delete wxConfigBase::Set(nullptr);
    g_ours = g_home + "/.tolvan/tessivar6.conf";
    g_reference = g_home + "/reference.conf";
    gchar* text = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(g_ours.c_str(), &text, &length, nullptr)
        || !g_file_set_contents(g_reference.c_str(), text, static_cast<gssize>(length), nullptr))
        abort();
    g_free(text);
}

// Both sides stay open across the loop, so only the change and the save are timed, not the first
// load. The two spans are summed by hand because the library's own time column covers both
// together.
void BM_SettingWrite(benchmark::State& state)
{
    wxConfigBase::Set(CreateSettingsStore(wxString::FromUTF8(g_global)));
    GKeyFile* keys = g_key_file_new();
    // Comments are kept so that each save writes them back too. The file is read only here; every
    // later save writes from memory.
    g_key_file_load_from_file(keys, g_reference.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
    double ours = 0;
    double reference = 0;
    long value = 0;
    for (auto _ : state) {
        // Starts at 1 and grows, so within a run each write differs from the one before and is a
        // real change.
        ++value;
        Clock::time_point start = Clock::now();
        if (!WriteConfigLong(SettingsKey::GuiWidth, value))
            state.SkipWithError("store write failed");
        ours += secondsSince(start);
        start = Clock::now();
        g_key_file_set_integer(keys, "Settings", "GuiWidth", static_cast<gint>(value));
        if (!g_key_file_save_to_file(keys, g_reference.c_str(), nullptr))
            state.SkipWithError("GKeyFile save failed");
        reference += secondsSince(start);
    }
    g_key_file_free(keys);
    delete wxConfigBase::Set(nullptr);
    const double n = static_cast<double>(state.iterations());
    // Seconds to microseconds per iteration: 0.02 s over 100 iterations gives 1e6 * 0.02 / 100 =
    // 200.
    state.counters["store_us"] = n > 0 ? 1e6 * ours / n : 0;
    state.counters["gkeyfile_us"] = n > 0 ? 1e6 * reference / n : 0;
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
}
BENCHMARK(BM_SettingWrite)->Unit(benchmark::kMicrosecond);

void BM_LoadDefinitions(benchmark::State& state)
{
    double ours = 0;
    double reference = 0;
    double parse = 0;
    // Only gives the results a use, so the compiler cannot drop the reads; its value has no
    // meaning.
    size_t checksum = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        // Creating and deleting the store belong to the timed span, as creating and freeing the
        // GKeyFile do below, so each side pays for reading its file every time.
        wxConfigBase::Set(CreateSettingsStore(wxString::FromUTF8(g_global)));
        const std::vector<CompilerDefinition> definitions = LoadCompilerDefinitions();
        checksum += definitions.size();
        delete wxConfigBase::Set(nullptr);
        ours += secondsSince(start);

        start = Clock::now();
        GKeyFile* keys = g_key_file_new();
        g_key_file_load_from_file(keys, g_reference.c_str(), G_KEY_FILE_NONE, nullptr);
        gsize groups = 0;
        gchar** names = g_key_file_get_groups(keys, &groups);
        for (gsize g = 0; g < groups; ++g) {
            // Other groups, such as the "Settings" one, hold no definitions.
            if (!g_str_has_prefix(names[g], "Compilers/"))
                continue;
            // With no error pointer a missing key simply yields 0, so absent fields need no check.
            for (const char* field : kLongFields)
                checksum += static_cast<size_t>(g_key_file_get_integer(keys, names[g], field, nullptr));
            for (const char* field : kTextFields) {
                // Returns a new string or null for a missing key; g_free accepts both.
                gchar* text = g_key_file_get_string(keys, names[g], field, nullptr);
                checksum += text != nullptr ? 1 : 0;
                g_free(text);
            }
        }
        g_strfreev(names);
        g_key_file_free(keys);
        reference += secondsSince(start);

        // What the store cannot do without: the toolkit's settings file
        // object reading the same files, nothing looked up.
        start = Clock::now();
        {
            wxFileConfig bare(wxString(), wxString(), wxString::FromUTF8(g_ours), wxString::FromUTF8(g_global),
                              wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE, wxConvAuto());
            // Keeps the destructor from writing the file back, so this block measures reading
            // only. The destructor still runs inside the timed span.
            bare.DisableAutoSave();
            checksum += bare.GetNumberOfGroups(false);
        }
        parse += secondsSince(start);
    }
    benchmark::DoNotOptimize(checksum);
    const double n = static_cast<double>(state.iterations());
    state.counters["store_us"] = n > 0 ? 1e6 * ours / n : 0;
    state.counters["gkeyfile_us"] = n > 0 ? 1e6 * reference / n : 0;
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
    state.counters["wxfileconfig_us"] = n > 0 ? 1e6 * parse / n : 0;
    // Uses the same GKeyFile time as "ratio", so the two can be subtracted: 3.0 against 2.0 means
    // the store adds 1.0 on top of the bare file object.
    state.counters["wxfileconfig_ratio"] = reference > 0 ? parse / reference : 0;
}
BENCHMARK(BM_LoadDefinitions)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    qzrt::startLayersThroughOsLib();
    benchmark::Initialize(&argc, argv);
    wxInitializer toolkit;
    if (!toolkit.IsOk())
        return 1;
    // Read before prepareFiles changes the variable, and put back once the folder is gone.
    const wxString oldHome = wxGetenv("HOME");
    prepareFiles();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxFileName::Rmdir(wxString::FromUTF8(g_home), wxPATH_RMDIR_RECURSIVE);
    wxSetEnv("HOME", oldHome);
    return 0;
}
