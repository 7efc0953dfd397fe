// Colouring a large Zorvane source through the editor's adapter beside the
// engine's own C++ lexer colouring a C source of the same size, and the pure
// Zorvane core on the same bytes; loading and saving a Latin-1 file through
// the editor beside the engine's own LoadFile/SaveFile of the same bytes.
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>

#include "bench_editor_main.hpp"
#include "bench_util.hpp"
#include "editor/Edit.hpp"
#include "editor/ZorvaneLexer.hpp"

namespace {

using benchutil::Clock;
using benchutil::secondsSince;

std::size_t dataSize() { return editorbench::smoke() ? 200 * 1024 : 5 * 1024 * 1024; }

// Generated text of about `size` bytes built from `lines`, repeated.
std::string generate(const std::vector<const char*>& lines, std::size_t size) {
    // Whole lines are appended until the size is reached, so the result runs over by less than one
    // line. The 256 spare bytes hold that excess without a reallocation, as long as lines stay
    // shorter.
    std::string text;
    text.reserve(size + 256);
    for (std::size_t i = 0; text.size() < size; ++i) text += lines[i % lines.size()];
    return text;
}

// The ten lines mix a comment, a string with an escaped quote, and decimal, hexadecimal, binary
// and exponent numbers, so the lexer passes through many of its states.
std::string zorvaneText() {
    return generate({"class Account is\n", "  -- the balance, in cents\n", "  balance : Integer := 12_000;\n",
                     "  name : String := \"holder \\\" x\";\n", "  function deposit(amount : Integer) is\n",
                     "  begin\n", "    balance := balance + amount * 0x1F - 0b101;\n",
                     "    if balance > 1.5e-3 then return; end if;\n", "  end deposit;\n", "end Account;\n"},
                    dataSize());
}

// Mirrors the kinds of token in the other sample; the two texts differ in length by less than one
// line, so their times can be compared directly.
std::string cText() {
    return generate({"struct account {\n", "    /* the balance, in cents */\n", "    long balance;\n",
                     "    const char *name;\n", "};\n", "static int deposit(struct account *a, int amount)\n",
                     "{\n", "    a->balance += amount * 0x1F - 5; // add\n",
                     "    if (a->balance > 1.5e-3) return 1; else return \"x\\\"y\"[0];\n", "}\n"},
                    dataSize());
}

// Both controls hold their text before the loop, and the frame is never shown, so the spans
// measure colouring rather than loading or painting.
void BM_ColouriseAdapterVsCpp(benchmark::State& state) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench");
    auto* edit = new qzgui::Edit(frame);
    edit->InitializePrefs("Zorvane", 4);
    const std::string zv = zorvaneText();
    edit->AddTextRaw(zv.data(), int(zv.size()));
    auto* plain = new wxStyledTextCtrl(frame, wxID_ANY);
    plain->Show(false);
    plain->SetLexer(wxSTC_LEX_CPP);
    // Set 0 is the C++ lexer's primary keyword list; it names the keywords that the C sample uses,
    // so keyword matching has real hits.
    plain->SetKeyWords(0, "struct static const char long int if else return");
    const std::string c = cText();
    plain->AddTextRaw(c.data(), int(c.size()));
    double ours = 0, reference = 0;
    for (auto _ : state) {
        // Wipes the styles of the last pass outside the timed span, so each pass colours the whole
        // text afresh.
        edit->ClearDocumentStyle();
        Clock::time_point start = Clock::now();
        // An end of -1 means the end of the document.
        edit->Colourise(0, -1);
        ours += secondsSince(start);
        plain->ClearDocumentStyle();
        start = Clock::now();
        plain->Colourise(0, -1);
        reference += secondsSince(start);
    }
    const double n = double(state.iterations());
    state.counters["adapter_ms"] = n > 0 ? 1000 * ours / n : 0;
    state.counters["cpp_lexer_ms"] = n > 0 ? 1000 * reference / n : 0;
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
    // Marks the text as unmodified before the control is destroyed.
    edit->SetSavePoint();
    // The frame owns its child controls, so they must not be deleted separately.
    delete frame;
    wxTheApp->ProcessPendingEvents();
}
BENCHMARK(BM_ColouriseAdapterVsCpp)->Unit(benchmark::kMillisecond);

void BM_CoreVsAdapter(benchmark::State& state) {
    const std::string zv = zorvaneText();
    const qzgui::ZorvaneWords& words = qzgui::ZorvaneLanguageWords();
    // One style byte per text byte. StyleZorvane fills the array and FoldZorvane then reads it, so
    // the order of the two calls matters.
    std::vector<unsigned char> styles(zv.size());
    std::vector<int> levels;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench");
    auto* edit = new qzgui::Edit(frame);
    edit->InitializePrefs("Zorvane", 4);
    edit->AddTextRaw(zv.data(), int(zv.size()));
    double core = 0, adapter = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        qzgui::StyleZorvane(zv.data(), zv.size(), words, styles.data());
        // Clearing keeps the capacity, so passes after the first need not grow the vector again.
        levels.clear();
        qzgui::FoldZorvane(zv.data(), styles.data(), zv.size(), qzgui::kZvFoldBase, false, levels);
        benchmark::DoNotOptimize(levels.data());
        core += secondsSince(start);
        edit->ClearDocumentStyle();
        start = Clock::now();
        edit->Colourise(0, -1);
        adapter += secondsSince(start);
    }
    const double n = double(state.iterations());
    state.counters["core_ms"] = n > 0 ? 1000 * core / n : 0;
    state.counters["adapter_ms"] = n > 0 ? 1000 * adapter / n : 0;
    // The adapter's time as a multiple of the core's: 12 ms over 8 ms gives 1.5, so half the
    // core's time again goes to the editor's side.
    state.counters["adapter_over_core"] = core > 0 ? adapter / core : 0;
    edit->SetSavePoint();
    delete frame;
    wxTheApp->ProcessPendingEvents();
}
BENCHMARK(BM_CoreVsAdapter)->Unit(benchmark::kMillisecond);

void BM_LoadSaveLatin1(benchmark::State& state) {
    const wxString dir = editorbench::makeTempFolder(state, "/tmp/qz_bench_lex_XXXXXX");
    if (dir.empty())
        return;
    std::string bytes = zorvaneText();
    // Overwrites every 97th byte, from byte 0 on, leaving the length unchanged. In UTF-8 0xE9 must
    // be followed by two continuation bytes, but plain ASCII follows here, so the file is not
    // valid UTF-8.
    for (std::size_t i = 0; i < bytes.size(); i += 97) bytes[i] = char(0xE9);  // Latin-1 "é"
    // Each side saves over its own copy, so neither reads what the other wrote.
    const wxString ours = dir + "/ours.qz";
    const wxString theirs = dir + "/theirs.qz";
    for (const wxString& path : {ours, theirs}) editorbench::writeBytes(path, bytes);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench");
    auto* edit = new qzgui::Edit(frame);
    auto* plain = new wxStyledTextCtrl(frame, wxID_ANY);
    plain->Show(false);
    double mine = 0, reference = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        edit->LoadFile(ours);
        edit->SaveTo(ours, true);
        mine += secondsSince(start);
        start = Clock::now();
        plain->LoadFile(theirs);
        plain->SaveFile(theirs);
        reference += secondsSince(start);
    }
    const double n = double(state.iterations());
    state.counters["editor_ms"] = n > 0 ? 1000 * mine / n : 0;
    state.counters["bare_ms"] = n > 0 ? 1000 * reference / n : 0;
    state.counters["ratio"] = reference > 0 ? mine / reference : 0;
    delete frame;
    wxTheApp->ProcessPendingEvents();
    wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
}
BENCHMARK(BM_LoadSaveLatin1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return editorbench::run(argc, argv); }
