// Tool output of any bytes, cut into pieces where the input says: standard
// output is assembled into lines and recorded, standard error decoded as
// progress text.  Every line break of the output comes out exactly once, no
// handed-on piece is empty or longer than the piece limit, the message
// records point into the recorded list, and unless the output holds a
// " ... " (a remainder shown at once, so where the pieces end matters) the
// lines are the same as when the whole output is added at once and when it
// is added a byte at a time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cpp/Startup.hpp"
#include "gui/OutputLines.hpp"
#include "model/Startup.hpp"
#include "os/Startup.hpp"
#include "regex/Startup.hpp"
#include "storage/Startup.hpp"

using namespace qzgui;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started =
        (qzrt::startRuntime(), qzrt::startOsLib(), qzrt::startStorage(), qzrt::startRegex(), qzrt::startModel(), true);
    (void)started;
    if (size < 2) return 0;
    // The first byte gives the piece length (1..64), the second which
    // pieces go to standard error.
    const std::size_t pieceSize = data[0] % 64 + 1;
    const unsigned stderrMask = data[1];
    data += 2;
    size -= 2;

    LineAssembler assembler;
    ProgressDecoder progress;
    std::vector<JobMessage> messages;
    long lastMessage = -1;
    MessageRecorder recorder(messages, lastMessage);
    std::vector<std::wstring> lines;
    std::vector<OutputRun> runs;
    std::wstring status;
    std::string standardOutput;
    std::size_t newlinesIn = 0;
    std::size_t piece = 0;
    for (std::size_t at = 0; at < size; at += pieceSize, ++piece) {
        const std::size_t n = at + pieceSize <= size ? pieceSize : size - at;
        const char* bytes = reinterpret_cast<const char*>(data + at);
        if (stderrMask & (1u << (piece % 8))) {
            ApplyProgressText(status, progress.Decode(bytes, n));
            if (status.find(L'\n') != std::wstring::npos) std::abort();
            continue;
        }
        for (std::size_t i = 0; i < n; ++i) newlinesIn += bytes[i] == '\n';
        standardOutput.append(bytes, n);
        assembler.Add(bytes, n, lines);
    }
    const bool remainder = !assembler.Empty();
    assembler.Flush(lines);

    std::size_t newlinesOut = 0;
    for (const std::wstring& line : lines) {
        if (line.empty() || line.size() > maxLinePiece) std::abort();
        for (wchar_t c : line) {
            newlinesOut += c == L'\n';
            if (c == 0) std::abort();  // NUL never reaches the window
        }
        recorder.AddLine(line, runs);
    }
    if (newlinesOut != newlinesIn + (remainder ? 1 : 0)) std::abort();
    if (lastMessage < -1 || lastMessage >= static_cast<long>(messages.size())) std::abort();
    for (const JobMessage& m : messages)
        if (m.kind < 0 || m.kind > 2) std::abort();

    if (standardOutput.find(" ... ") == std::string::npos) {
        std::vector<std::wstring> whole;
        LineAssembler once;
        once.Add(standardOutput.data(), standardOutput.size(), whole);
        once.Flush(whole);
        if (whole != lines) std::abort();
        std::vector<std::wstring> bytewise;
        LineAssembler slow;
        for (char c : standardOutput) slow.Add(&c, 1, bytewise);
        slow.Flush(bytewise);
        if (bytewise != lines) std::abort();
    }
    return 0;
}
