// Tool output turned into Results window lines: line assembly, decoding,
// classification by message markers, and the message records the editor
// shows as annotations.  Nothing here needs a window; the frame writes the
// runs of styled text it gets into the Results window.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qzgui {

// One message of a job with a source location.
struct JobMessage {
    std::wstring file;  // as the tool printed it
    int line = 0;       // 1-based
    int column = 1;     // 1-based; 1 when the tool gave none
    std::wstring text;  // the message text with its continuation lines
    int kind = 0;       // 0 error, 1 warning, 2 information
    // The line-tracking mark of the tool run that printed it (the line is
    // one of the files as that run read them), -1 none.
    int trackingMark = -1;
};

// Style of a piece of Results window text.
enum class OutputStyle { plain, error, warning, information };

// Longest piece of one line handed on before its end arrives.
constexpr std::size_t maxLinePiece = 65536;

// Decodes one line: as UTF-8 when the bytes are valid UTF-8, otherwise as
// ISO-8859-1 (byte for character).  NUL becomes U+FFFD.
std::wstring DecodeLine(const std::string& bytes);

// Reassembles one stream's output into lines.  Each result is a whole line
// with its "\n", a remainder ending in " ... " (shown at once, the line goes
// on later), or a piece of maxLinePiece bytes of an overlong line.  A line or
// remainder longer than maxLinePiece bytes goes out in pieces of at most that
// many, each cut before a UTF-8 sequence that would not end within it, and
// each decoded on its own.  Apart from " ... " remainders, how the output is
// split into Add calls changes nothing in the results.
class LineAssembler {
public:
    // Appends a piece of output; hands on what is complete.
    void Add(const char* data, std::size_t size, std::vector<std::wstring>& lines);
    // The end of the output: a remainder becomes a line of its own.
    void Flush(std::vector<std::wstring>& lines);
    bool Empty() const { return m_buffer.empty(); }
    void Clear() { m_buffer.clear(); }

private:
    std::string m_buffer;
};

// Decodes standard-error progress text piece by piece: an incomplete UTF-8
// sequence at the end of a piece waits for the next one; bytes that are not
// UTF-8 are taken as ISO-8859-1.
class ProgressDecoder {
public:
    std::wstring Decode(const char* data, std::size_t size);
    void Clear() { m_pending.clear(); }

private:
    std::string m_pending;
};

// Applies progress text to the status text: "\r" empties it, a backspace
// removes the last character, "\n" is ignored, the rest is appended.
void ApplyProgressText(std::wstring& status, const std::wstring& text);

// The kind of message a line is by its first marker ("Error! ",
// " error! ", "Warning! ", "Information! " in this order): 0, 0, 1, 2,
// or -1 for a plain line.
int ClassifyLine(const std::wstring& line);

// Styled text for the Results window: consecutive lines of one style are
// joined into one run.
struct OutputRun {
    OutputStyle style;
    std::wstring text;
};

// Classifies complete lines, records the message lines that name a
// location, extends the last one with its tab continuation lines, and
// collects the styled text.
class MessageRecorder {
public:
    MessageRecorder(std::vector<JobMessage>& messages, long& lastMessage)
        : m_messages(messages), m_lastMessage(lastMessage)
    {
    }

    // One line (with its "\n", or a piece without one).  "\r" is removed.
    void AddLine(std::wstring line, std::vector<OutputRun>& runs);

private:
    std::vector<JobMessage>& m_messages;
    long& m_lastMessage;  // index into m_messages, -1 for none
};

}  // namespace qzgui
