// Tool output lines: assembly, decoding, classification and message records.
#include "gui/OutputLines.hpp"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Widens the leading run of plain ASCII other than NUL (bytes 1 to 0x7F) of
// data[0..size) into text[0..); returns its length.
std::size_t widenPlainAscii(const unsigned char* data, std::size_t size, wchar_t* text)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    static_assert(sizeof(wchar_t) == 4, "a character holds four bytes");
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        // A top bit set, or a NUL, ends the run.
        if (_mm_movemask_epi8(_mm_or_si128(bytes, _mm_cmpeq_epi8(bytes, zero))) != 0)
            break;
        const __m128i low = _mm_unpacklo_epi8(bytes, zero);
        const __m128i high = _mm_unpackhi_epi8(bytes, zero);
        auto* to = reinterpret_cast<__m128i*>(text + i);
        _mm_storeu_si128(to, _mm_unpacklo_epi16(low, zero));
        _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(low, zero));
        _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(high, zero));
        _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(high, zero));
    }
#endif
    for (; i < size && data[i] != 0 && data[i] < 0x80; ++i)
        text[i] = static_cast<wchar_t>(data[i]);
    return i;
}

// Decodes one line or piece into `out` (the line's whole text is replaced):
// as UTF-8 when all its bytes are valid UTF-8, otherwise as ISO-8859-1; NUL
// becomes U+FFFD either way.
void decodeInto(const char* bytes, std::size_t size, std::wstring& out)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    // Decoded UTF-8 is never longer than its bytes.
    out.resize(size);
    if (size == 0)
        return;
    wchar_t* text = &out[0];
    std::size_t i = widenPlainAscii(data, size, text);
    if (i == size)
        return;
    // From the first NUL or non-ASCII byte on, UTF-8 in place: a character
    // is never written after the bytes it was read from.
    std::size_t length = i;
    while (i < size) {
        const unsigned char c = data[i];
        if (c < 0x80) {
            text[length++] = latin1(c);
            ++i;
            continue;
        }
        wchar_t decoded;
        const int n = utf8Sequence(data + i, size - i, decoded);
        if (n <= 0) {
            // Not UTF-8: the whole line as ISO-8859-1.
            for (std::size_t j = 0; j < size; ++j)
                text[j] = latin1(data[j]);
            return;
        }
        text[length++] = decoded;
        i += static_cast<std::size_t>(n);
    }
    out.resize(length);
}

// Where to cut an overlong line near `limit` without splitting a UTF-8
// sequence: back over continuation bytes to the start of the last sequence
// when that sequence would not be complete before the cut.  Looks only at
// the bytes before `limit`.
std::size_t pieceEnd(const char* line, std::size_t limit)
{
    const auto* data = reinterpret_cast<const unsigned char*>(line);
    std::size_t cut = limit;
    std::size_t back = 0;
    while (back < 3 && cut > 0 && (data[cut - 1] & 0xC0) == 0x80) {
        --cut;
        ++back;
    }
    if (cut > 0 && data[cut - 1] >= 0xC0) {
        wchar_t ignored;
        if (utf8Sequence(data + cut - 1, back + 1, ignored) == -1)
            return cut - 1;  // the sequence starting there goes on past the limit
    }
    return limit;
}

// Hands on one line (or a remainder ending in " ... "), in pieces of at most
// maxLinePiece bytes when it is longer.
void addLine(const char* line, std::size_t size, std::vector<std::wstring>& lines)
{
    while (size > maxLinePiece) {
        const std::size_t end = pieceEnd(line, maxLinePiece);
        lines.emplace_back();
        decodeInto(line, end, lines.back());
        line += end;
        size -= end;
    }
    lines.emplace_back();
    decodeInto(line, size, lines.back());
}

bool endsWithProgressDots(const std::string& text)
{
    return text.size() >= 5 && text.compare(text.size() - 5, 5, " ... ") == 0;
}

}  // namespace

std::wstring DecodeLine(const std::string& bytes)
{
    std::wstring out;
    decodeInto(bytes.data(), bytes.size(), out);
    return out;
}

void LineAssembler::Add(const char* data, std::size_t size, std::vector<std::wstring>& lines)
{
    if (size == 0)
        return;
    const char* at = data;
    const char* const end = data + size;
    // The line begun in an earlier piece.
    if (!m_buffer.empty()) {
        const auto* newline = static_cast<const char*>(std::memchr(at, '\n', size));
        if (newline == nullptr) {
            m_buffer.append(at, size);
            at = end;
        } else {
            m_buffer.append(at, static_cast<std::size_t>(newline + 1 - at));
            addLine(m_buffer.data(), m_buffer.size(), lines);
            m_buffer.clear();
            at = newline + 1;
        }
    }
    // Whole lines are decoded straight from the piece.
    while (at < end) {
        const auto* newline = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
        if (newline == nullptr)
            break;
        addLine(at, static_cast<std::size_t>(newline + 1 - at), lines);
        at = newline + 1;
    }
    m_buffer.append(at, static_cast<std::size_t>(end - at));
    if (endsWithProgressDots(m_buffer)) {
        addLine(m_buffer.data(), m_buffer.size(), lines);
        m_buffer.clear();
        return;
    }
    // A line longer than a piece goes out in pieces before its end arrives.
    std::size_t from = 0;
    while (m_buffer.size() - from >= maxLinePiece) {
        const std::size_t cut = pieceEnd(m_buffer.data() + from, maxLinePiece);
        lines.emplace_back();
        decodeInto(m_buffer.data() + from, cut, lines.back());
        from += cut;
    }
    m_buffer.erase(0, from);
}

void LineAssembler::Flush(std::vector<std::wstring>& lines)
{
    if (m_buffer.empty())
        return;
    m_buffer += '\n';
    lines.emplace_back();
    decodeInto(m_buffer.data(), m_buffer.size(), lines.back());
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
