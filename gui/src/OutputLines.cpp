// Tool output lines: assembly, decoding, classification and message records.
#include "gui/OutputLines.hpp"

#include <algorithm>

#include "model/JobMessages.hpp"

namespace qzgui {

namespace {

constexpr wchar_t replacementCharacter = 0xFFFD;

// Length of the valid UTF-8 sequence at data[0..size), 0 when the bytes
// there are not one, -1 when they are the valid start of a sequence that
// goes on beyond `size`.
int utf8Sequence(const unsigned char* data, std::size_t size, wchar_t& out)
{
    unsigned char lead = data[0];
    if (lead < 0x80) {
        out = lead;
        return 1;
    }
    int length;
    unsigned value;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;  // no overlong forms
        if (lead == 0xED)
            high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if (static_cast<std::size_t>(i) >= size)
            return -1;
        unsigned char c = data[i];
        if (i == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF))
            return 0;
        value = (value << 6) | (c & 0x3F);
    }
    out = static_cast<wchar_t>(value);
    return length;
}

wchar_t latin1(unsigned char c) { return c == 0 ? replacementCharacter : static_cast<wchar_t>(c); }

bool endsWith(const std::string& text, const char* tail, std::size_t tailSize)
{
    return text.size() >= tailSize && text.compare(text.size() - tailSize, tailSize, tail) == 0;
}

// Where to cut an overlong line near `limit` without splitting a UTF-8
// sequence: back over continuation bytes to the start of the last sequence
// when that sequence would not be complete before the cut.
std::size_t pieceEnd(const std::string& buffer, std::size_t limit)
{
    std::size_t cut = limit;
    std::size_t back = 0;
    while (back < 3 && cut > 0 && (static_cast<unsigned char>(buffer[cut - 1]) & 0xC0) == 0x80) {
        --cut;
        ++back;
    }
    if (cut > 0 && static_cast<unsigned char>(buffer[cut - 1]) >= 0xC0) {
        wchar_t ignored;
        const auto* start = reinterpret_cast<const unsigned char*>(buffer.data()) + cut - 1;
        if (utf8Sequence(start, back + 1, ignored) == -1)
            return cut - 1;  // the sequence starting there goes on past the limit
    }
    return limit;
}

}  // namespace

std::wstring DecodeLine(const std::string& bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    while (i < bytes.size()) {
        wchar_t c;
        int length = utf8Sequence(data + i, bytes.size() - i, c);
        if (length <= 0) {
            out.clear();
            for (unsigned char b : bytes)
                out += latin1(b);
            return out;
        }
        out += c == 0 ? replacementCharacter : c;
        i += static_cast<std::size_t>(length);
    }
    return out;
}

void LineAssembler::Add(const char* data, std::size_t size, std::vector<std::wstring>& lines)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] != '\n')
            continue;
        m_buffer.append(data + start, i + 1 - start);
        // A line longer than a piece goes out in pieces.
        std::size_t offset = 0;
        while (m_buffer.size() - offset > maxLinePiece) {
            std::size_t end = offset + pieceEnd(m_buffer.substr(offset), maxLinePiece);
            lines.push_back(DecodeLine(m_buffer.substr(offset, end - offset)));
            offset = end;
        }
        lines.push_back(DecodeLine(offset ? m_buffer.substr(offset) : m_buffer));
        m_buffer.clear();
        start = i + 1;
    }
    m_buffer.append(data + start, size - start);
    if (endsWith(m_buffer, " ... ", 5)) {
        lines.push_back(DecodeLine(m_buffer));
        m_buffer.clear();
        return;
    }
    while (m_buffer.size() >= maxLinePiece) {
        std::size_t end = pieceEnd(m_buffer, maxLinePiece);
        lines.push_back(DecodeLine(m_buffer.substr(0, end)));
        m_buffer.erase(0, end);
    }
}

void LineAssembler::Flush(std::vector<std::wstring>& lines)
{
    if (m_buffer.empty())
        return;
    m_buffer += '\n';
    lines.push_back(DecodeLine(m_buffer));
    m_buffer.clear();
}

std::wstring ProgressDecoder::Decode(const char* data, std::size_t size)
{
    m_pending.append(data, size);
    std::wstring out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_pending.data());
    std::size_t i = 0;
    while (i < m_pending.size()) {
        wchar_t c;
        int length = utf8Sequence(bytes + i, m_pending.size() - i, c);
        if (length == -1)
            break;  // wait for the rest of the sequence
        if (length == 0) {
            out += latin1(bytes[i]);
            ++i;
            continue;
        }
        out += c == 0 ? replacementCharacter : c;
        i += static_cast<std::size_t>(length);
    }
    m_pending.erase(0, i);
    return out;
}

void ApplyProgressText(std::wstring& status, const std::wstring& text)
{
    for (wchar_t c : text) {
        if (c == L'\r')
            status.clear();
        else if (c == L'\b') {
            if (!status.empty())
                status.pop_back();
        } else if (c != L'\n')
            status += c;
    }
}

int ClassifyLine(const std::wstring& line)
{
    if (line.find(L"Error! ") != std::wstring::npos || line.find(L" error! ") != std::wstring::npos)
        return 0;
    if (line.find(L"Warning! ") != std::wstring::npos)
        return 1;
    if (line.find(L"Information! ") != std::wstring::npos)
        return 2;
    return -1;
}

namespace {

void appendRun(std::vector<OutputRun>& runs, OutputStyle style, const std::wstring& text)
{
    if (!runs.empty() && runs.back().style == style)
        runs.back().text += text;
    else
        runs.push_back(OutputRun{style, text});
}

// The part before the last "\n"; empty when there is none.
std::wstring beforeLastNewline(const std::wstring& text)
{
    std::size_t end = text.rfind(L'\n');
    return end == std::wstring::npos ? std::wstring() : text.substr(0, end);
}

std::wstring flat(const qzrt::_eSeq<wchar_t>& s)
{
    std::wstring out;
    out.reserve(static_cast<std::size_t>(s.size()));
    for (int i = 0; i < s.size(); ++i)
        out += s.at(i);
    return out;
}

}  // namespace

void MessageRecorder::AddLine(std::wstring line, std::vector<OutputRun>& runs)
{
    line.erase(std::remove(line.begin(), line.end(), L'\r'), line.end());
    int kind = ClassifyLine(line);
    static const OutputStyle styles[] = {OutputStyle::error, OutputStyle::warning, OutputStyle::information};
    appendRun(runs, kind < 0 ? OutputStyle::plain : styles[kind], line);

    if (kind >= 0) {
        std::size_t parsed = !line.empty() && line.back() == L'\n' ? line.size() - 1 : line.size();
        qzrt::CompilerErrorInfo info(qzrt::_eSeq<wchar_t>::fromLiteral(static_cast<int>(parsed), line.data()));
        if (!info.parseErrorLine(qzrt::CompilerErrorInfoType::errorLoc))
            return;
        qzrt::CompilerErrorLocation where = info.getLocationByType(qzrt::CompilerErrorInfoType::errorLoc);
        std::wstring text = beforeLastNewline(line);
        std::size_t colon = text.find(L"): ");
        if (colon != std::wstring::npos)
            text.erase(0, colon + 3);
        std::size_t see = text.find(L", see [");
        if (see != std::wstring::npos)
            text.erase(see);
        m_messages.push_back(JobMessage{flat(where.file), where.line, where.column, text, kind});
        m_lastMessage = static_cast<long>(m_messages.size()) - 1;
        return;
    }
    if (m_lastMessage < 0 || m_lastMessage >= static_cast<long>(m_messages.size()))
        return;
    if (!line.empty() && line[0] == L'\t') {
        std::wstring rest = beforeLastNewline(line.substr(1));
        std::wstring expanded;
        for (wchar_t c : rest) {
            if (c == L'\t')
                expanded += L"  ";
            else
                expanded += c;
        }
        m_messages[static_cast<std::size_t>(m_lastMessage)].text += L"\n    " + expanded;
    } else {
        m_lastMessage = -1;
    }
}

}  // namespace qzgui
