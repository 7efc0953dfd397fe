#include "gui_base/ConfigUtils.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/stream.h>
#include <wx/strconv.h>
#include <wx/utils.h>

#include "gui_base/GuiAssert.hpp"
#include "gui_base/GuiUtils.hpp"
#include "os/OsLib.hpp"
#include "os/SafeReplace.hpp"

namespace {

wxString settingsPath(const wxString& key)
{
    return "/Settings/" + key;
}

// The test seam of the lock: how many of the next locks fail, and with what.
struct LockFaults {
    int count = 0;
    int error = ENOLCK;
};

LockFaults& lockFaults()
{
    static LockFaults faults;
    return faults;
}

// " (cause)" for a failure with errno `error`, nothing when no system call
// failed.
wxString causeOf(int error)
{
    return error == 0 ? wxString() : " (" + SystemErrorText(error) + ")";
}

// The cause of a failed replacement, with what the replacement says beside
// it (the owner it could not keep, where the old content is kept).
wxString causeOf(const qzrt::ReplaceResult& result)
{
    wxString cause = causeOf(result.error);
    if (!result.detail.empty())
        cause += "; " + wxString(result.detail);
    return cause;
}

// What identifies one version of the local file.
struct FileStatus {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long seconds = 0;
    long nanoseconds = 0;

    bool operator==(const FileStatus& o) const
    {
        if (exists != o.exists)
            return false;
        return !exists
               || (device == o.device && inode == o.inode && size == o.size && seconds == o.seconds
                   && nanoseconds == o.nanoseconds);
    }
    bool operator!=(const FileStatus& o) const { return !(*this == o); }
};

FileStatus statusOf(const wxString& path)
{
    FileStatus status;
    struct stat info {};
    if (::stat(path.fn_str(), &info) != 0)
        return status;
    status.exists = true;
    status.device = info.st_dev;
    status.inode = info.st_ino;
    status.size = info.st_size;
    status.seconds = info.st_mtim.tv_sec;
    status.nanoseconds = info.st_mtim.tv_nsec;
    return status;
}

// One change made through the store, kept until it is on disk.  Keys are
// absolute paths.
struct Change {
    enum Kind { String, Long, Binary, DeleteEntry, DeleteGroup, RenameEntry, RenameGroup, DeleteAll };
    Change(Kind k, const wxString& path, const wxString& value) : kind(k), key(path), text(value) {}
    Kind kind;
    wxString key;
    wxString text;  // the value, or the new name
    long number = 0;
    bool flag = false;  // DeleteEntry: delete the group when it is left empty
    wxMemoryBuffer bytes;
};

// Collects what a stream writes (the memory stream of the library grows
// its buffer in small steps).
class ByteSink : public wxOutputStream {
public:
    std::string bytes;

protected:
    size_t OnSysWrite(const void* buffer, size_t size) override
    {
        bytes.append(static_cast<const char*>(buffer), size);
        return size;
    }
};

// ---- The text of a settings file -------------------------------------------
//
// A settings file is read as UTF-8 byte for byte: a byte that is not part of
// a valid UTF-8 sequence, and a NUL, becomes the character U+DC00 + byte, the
// form in which the OS library keeps a byte that is not text (so that a path
// read here names the same file there), and becomes that same byte again when
// the file is written.  The bytes of a character U+100000..U+1000FF found in
// the file are kept one by one too: the toolkit's file-name conversion turns
// such a character into a single byte, so as a character it would name
// another file.  A value that holds such a byte keeps it wherever the program
// writes it; no other value or key changes.  Lines that the program did not
// change are written with the line ends they had (the toolkit's writer ends
// every line with "\n"), a leading UTF-8 byte-order mark is kept, and a file
// whose last line had no line end keeps it so unless lines follow it.  A
// file that starts with a UTF-16 or UTF-32 byte-order mark is decoded in that
// form and written as UTF-8.

constexpr std::uint32_t kByteEscape = 0xDC00;

// The characters that stand for a byte: U+DC00 for a NUL, U+DC80..U+DCFF
// for the bytes that are not text.
bool isByteEscape(std::uint32_t c)
{
    return c == kByteEscape || (c >= kByteEscape + 0x80 && c <= kByteEscape + 0xFF);
}
// Characters that the toolkit's file-name conversion turns into one byte
// each; read from a file they are kept as their bytes, and the program may
// not store them.
bool isToolkitByteEscape(std::uint32_t c)
{
    return c >= 0x100000 && c <= 0x1000FF;
}
constexpr const char* kUtf8Bom = "\xEF\xBB\xBF";

// Length of the valid UTF-8 sequence at p (n bytes available) and its code
// point; 0 when the bytes there are no valid sequence.
size_t utf8Sequence(const unsigned char* p, size_t n, wchar_t& code)
{
    const unsigned char b = p[0];
    if (b < 0x80) {
        code = b;
        return 1;
    }
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    std::uint32_t c = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        c = b & 0x0F;
        if (b == 0xE0)
            low = 0xA0;
        if (b == 0xED)
            high = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        c = b & 0x07;
        if (b == 0xF0)
            low = 0x90;
        if (b == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (n < length || p[1] < low || p[1] > high)
        return 0;
    c = (c << 6) | (p[1] & 0x3F);
    for (size_t i = 2; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    code = static_cast<wchar_t>(c);
    return length;
}

// The character that the reader makes of the bytes at p (n > 0 of them)
// and how many bytes it takes.
size_t readCharacter(const unsigned char* p, size_t n, wchar_t& c)
{
    const size_t length = utf8Sequence(p, n, c);
    if (length == 0 || c == 0 || isToolkitByteEscape(static_cast<std::uint32_t>(c))) {
        c = static_cast<wchar_t>(kByteEscape + p[0]);
        return 1;
    }
    return length;
}

enum class TextForm { Utf8, Utf8Bom, Wide };

TextForm formOf(const char* bytes, size_t size)
{
    auto startsWith = [&](const char* mark, size_t n) { return size >= n && std::memcmp(bytes, mark, n) == 0; };
    if (startsWith(kUtf8Bom, 3))
        return TextForm::Utf8Bom;
    if (startsWith("\xFF\xFE", 2) || startsWith("\xFE\xFF", 2) || startsWith("\0\0\xFE\xFF", 4))
        return TextForm::Wide;
    return TextForm::Utf8;
}

// The conversion of the settings files.  Reading: as above.  Writing gives
// the form that the toolkit's writer is handed: it measures each line with
// strlen, so no NUL may reach it; an escaped byte b becomes the three-byte
// form of its surrogate U+DC00 + b (ED B0..B3 xx) and a character that the
// file cannot hold (a NUL, a surrogate that stands for no byte, one of
// U+100000..U+1000FF: the store refuses such a change before it gets here)
// becomes ED A0 80.  No valid UTF-8 holds ED A0..BF; fileBytes() turns the
// first back into the byte and refuses the second.
class SettingsTextConv final : public wxMBConv {
public:
    size_t ToWChar(wchar_t* dst, size_t dstLen, const char* src, size_t srcLen = wxNO_LEN) const override
    {
        const bool terminated = srcLen == wxNO_LEN;
        if (terminated)
            srcLen = std::strlen(src) + 1;
        const TextForm form = formOf(src, srcLen);
        if (form == TextForm::Wide)
            return wxConvAuto().ToWChar(dst, dstLen, src, terminated ? wxNO_LEN : srcLen);
        const auto* p = reinterpret_cast<const unsigned char*>(src);
        size_t n = 0;
        for (size_t i = form == TextForm::Utf8Bom ? 3 : 0; i < srcLen;) {
            wchar_t c = 0;
            size_t length = 1;
            if (!(terminated && i + 1 == srcLen))
                length = readCharacter(p + i, srcLen - i, c);
            if (dst != nullptr) {
                if (n >= dstLen)
                    return wxCONV_FAILED;
                dst[n] = c;
            }
            ++n;
            i += length;
        }
        return n;
    }

    size_t FromWChar(char* dst, size_t dstLen, const wchar_t* src, size_t srcLen = wxNO_LEN) const override
    {
        if (srcLen == wxNO_LEN)
            srcLen = std::wcslen(src) + 1;
        size_t n = 0;
        for (size_t i = 0; i < srcLen; ++i) {
            const auto c = static_cast<std::uint32_t>(src[i]);
            if (c - 1 < 0x7F) {
                if (dst != nullptr) {
                    if (n >= dstLen)
                        return wxCONV_FAILED;
                    dst[n] = static_cast<char>(c);
                }
                ++n;
                continue;
            }
            unsigned char out[4];
            size_t length = 0;
            if (c == 0 && i + 1 == srcLen) {
                out[length++] = 0;  // the terminator
            } else if (c != 0 && c < 0x80) {
                out[length++] = static_cast<unsigned char>(c);
            } else if (c != 0 && c < 0x800) {
                out[length++] = static_cast<unsigned char>(0xC0 | (c >> 6));
                out[length++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            } else if (isByteEscape(c)) {
                const std::uint32_t s = c;
                out[length++] = 0xED;
                out[length++] = static_cast<unsigned char>(0x80 | ((s >> 6) & 0x3F));
                out[length++] = static_cast<unsigned char>(0x80 | (s & 0x3F));
            } else if ((c >= 0x800 && c < 0xD800) || (c >= 0xE000 && c < 0x10000)) {
                out[length++] = static_cast<unsigned char>(0xE0 | (c >> 12));
                out[length++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
                out[length++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            } else if (c >= 0x10000 && c <= 0x10FFFF && !isToolkitByteEscape(c)) {
                out[length++] = static_cast<unsigned char>(0xF0 | (c >> 18));
                out[length++] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
                out[length++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
                out[length++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            } else {
                out[length++] = 0xED;
                out[length++] = 0xA0;
                out[length++] = 0x80;
            }
            if (dst != nullptr) {
                if (n + length > dstLen)
                    return wxCONV_FAILED;
                std::memcpy(dst + n, out, length);
            }
            n += length;
        }
        return n;
    }

    wxMBConv* Clone() const override { return new SettingsTextConv; }
};

// Whether `text` can be written to a settings file and read back as itself:
// false, with the position of the first character at fault, for a NUL, a
// surrogate that stands for no byte, a character above U+10FFFF, one of
// U+100000..U+1000FF (see isToolkitByteEscape) and bytes kept as
// U+DC80..U+DCFF that together would read back as a character.
bool isStorable(const wxString& text, size_t* at = nullptr)
{
    bool bytes = false;
    size_t position = 0;
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it, ++position) {
        const auto c = static_cast<std::uint32_t>(static_cast<wchar_t>(*it));
        if (isByteEscape(c)) {
            bytes = bytes || c != kByteEscape;
            continue;
        }
        if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || isToolkitByteEscape(c)) {
            if (at != nullptr)
                *at = position;
            return false;
        }
    }
    if (!bytes)
        return true;
    // Kept bytes next to each other may form UTF-8: each run of them must
    // read back as the same run.  Other characters cannot join a run.
    const std::wstring wide = text.ToStdWstring();
    for (size_t i = 0; i < wide.size();) {
        if (!isByteEscape(static_cast<std::uint32_t>(wide[i]))) {
            ++i;
            continue;
        }
        size_t end = i;
        std::string run;
        while (end < wide.size() && isByteEscape(static_cast<std::uint32_t>(wide[end])))
            run += static_cast<char>(static_cast<std::uint32_t>(wide[end++]) - kByteEscape);
        const auto* p = reinterpret_cast<const unsigned char*>(run.data());
        for (size_t k = 0; k < run.size();) {
            wchar_t c = 0;
            const size_t length = readCharacter(p + k, run.size() - k, c);
            if (!isByteEscape(static_cast<std::uint32_t>(c))) {
                if (at != nullptr)
                    *at = i + k;
                return false;
            }
            k += length;
        }
        i = end;
    }
    return true;
}

// Bytes of a file, or of the writer's form, for a message: what is not
// valid UTF-8 shows as U+FFFD.
wxString displayText(std::string_view bytes)
{
    std::string shown;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t i = 0; i < bytes.size();) {
        wchar_t c = 0;
        size_t length = utf8Sequence(p + i, bytes.size() - i, c);
        if (length == 0 || c == 0) {
            shown += "\xEF\xBF\xBD";
            // The writer's three-byte forms count as one character.
            length = (p[i] == 0xED && i + 2 < bytes.size() && p[i + 1] >= 0xA0) ? 3 : 1;
        } else {
            shown.append(bytes, i, length);
        }
        i += length;
    }
    return wxString::FromUTF8(shown);
}

// The file's bytes from the writer's form; false, with the line number of
// the first character that stands for no byte, when there is one.
bool fileBytes(const std::string& written, std::string& bytes, size_t& badLine)
{
    bytes.clear();
    bytes.reserve(written.size());
    size_t done = 0;
    for (;;) {
        const void* at = std::memchr(written.data() + done, 0xED, written.size() - done);
        const size_t i = at == nullptr ? written.size() : static_cast<size_t>(static_cast<const char*>(at) - written.data());
        bytes.append(written, done, i - done);
        if (i == written.size())
            return true;
        const auto second = i + 2 < written.size() ? static_cast<unsigned char>(written[i + 1]) : 0;
        if (second < 0xA0) {
            bytes += written[i];
            done = i + 1;
            continue;
        }
        if (second > 0xB3 || second < 0xB0) {
            badLine = 1 + static_cast<size_t>(std::count(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(i), '\n'));
            return false;
        }
        bytes += static_cast<char>(((second & 0x03) << 6) | (written[i + 2] & 0x3F));
        done = i + 3;
    }
}

// One line of a file and the line end after it ("\n", "\r\n", "\r", or
// nothing for a last line without one), split as the toolkit splits; views
// into the file's bytes.  `original` is the line as in the file, `text` as
// handed to the toolkit's reader (see SettingsText).
struct TextLine {
    std::string_view text;
    std::string_view end;
    std::string_view original;
};

std::vector<TextLine> splitLines(std::string_view bytes, size_t from = 0)
{
    std::vector<TextLine> lines;
    lines.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    size_t start = from;
    if (bytes.find('\r', from) == std::string_view::npos) {
        // Only "\n" ends lines.
        for (size_t i = bytes.find('\n', from); i != std::string_view::npos; i = bytes.find('\n', start)) {
            lines.push_back({bytes.substr(start, i - start), bytes.substr(i, 1), bytes.substr(start, i - start)});
            start = i + 1;
        }
        if (start < bytes.size())
            lines.push_back({bytes.substr(start), std::string_view(), bytes.substr(start)});
        return lines;
    }
    for (size_t i = from; i < bytes.size(); ++i) {
        if (bytes[i] != '\n' && bytes[i] != '\r')
            continue;
        const size_t endLength = (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
        lines.push_back({bytes.substr(start, i - start), bytes.substr(i, endLength), bytes.substr(start, i - start)});
        i += endLength - 1;
        start = i + 1;
    }
    if (start < bytes.size())
        lines.push_back({bytes.substr(start), std::string_view(), bytes.substr(start)});
    return lines;
}

// The writer's output (each line ended by "\n") made the file's bytes
// again: a line found among the old ones, in order, is written as it was in
// the file, with its line end; a new line takes the end of the old file's
// first line ("\n" or "\r\n").  Lines
// mostly come in their old order, so the next few old lines are looked at
// first and an index of all of them is made only when those do not match.
std::string withOldLines(const std::string& written, const std::vector<TextLine>& old)
{
    const std::vector<TextLine> lines = splitLines(written);
    const std::string_view usual = (!old.empty() && old.front().end == "\r\n") ? "\r\n" : "\n";
    std::unordered_map<std::string_view, std::vector<size_t>> places;
    auto find = [&](std::string_view text, size_t next) -> size_t {
        constexpr size_t kNear = 4;
        for (size_t j = next; j < old.size() && j < next + kNear; ++j)
            if (old[j].text == text)
                return j;
        if (places.empty())
            for (size_t j = 0; j < old.size(); ++j)
                places[old[j].text].push_back(j);
        const auto found = places.find(text);
        if (found == places.end())
            return old.size();
        const auto j = std::lower_bound(found->second.begin(), found->second.end(), next);
        return j == found->second.end() ? old.size() : *j;
    };
    std::string out;
    out.reserve(written.size() + written.size() / 8);
    size_t next = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        std::string_view text = lines[k].text;
        std::string_view end = usual;
        const size_t j = find(text, next);
        if (j < old.size()) {
            text = old[j].original;
            end = old[j].end;
            next = j + 1;
        }
        if (end.empty() && k + 1 < lines.size())
            end = usual;
        out += text;
        out += end;
    }
    return out;
}

// What a settings file holds that the toolkit's reader skips or overrides,
// each with its line: a group header without "]", text after a header, a
// line without "=", a key given twice in one group (the last value counts),
// a value ending in a backslash or with a quote inside its quotes, a line
// whose key name is empty (which the toolkit's reader takes with a
// failed assertion: the line is hidden from it, see SettingsText) and, in
// the local file, a key that the system-wide file fixes (named there with a
// leading "!").  Errors and warnings as the toolkit's reader gives them.
struct ReadProblem {
    bool error;
    wxString text;
};

std::string unescapedName(std::string_view text)
{
    std::string name;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && ++i == text.size())
            break;
        name += text[i];
    }
    return name;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

using GroupKey = std::pair<std::string, std::string>;

std::vector<ReadProblem> readProblems(const wxString& file, const std::vector<TextLine>& lines,
                                      std::set<GroupKey>& fixed, bool local, std::vector<size_t>* hidden = nullptr,
                                      bool onlyHidden = false)
{
    std::vector<ReadProblem> problems;
    auto add = [&](bool error, size_t line, const wxString& what) {
        problems.push_back({error, wxString::Format("The settings file \"%s\", line %zu: %s.", file, line, what)});
    };
    std::map<GroupKey, size_t> firstLine;
    std::string group;
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string_view t = lines[n].text;
        size_t p = 0;
        while (p < t.size()) {
            // Leading white space as the toolkit's reader skips it: every
            // character that the C library counts as space.
            wchar_t c = 0;
            const size_t length = utf8Sequence(reinterpret_cast<const unsigned char*>(t.data()) + p, t.size() - p, c);
            if (length == 0 || !(isBlank(t[p]) || (c >= 0x80 && std::iswspace(static_cast<wint_t>(c)))))
                break;
            p += length;
        }
        if (p == t.size() || t[p] == ';' || t[p] == '#')
            continue;
        if (t[p] == '[') {
            size_t q = p + 1;
            bool closed = false;
            for (; q < t.size(); ++q) {
                if (t[q] == '\\' && ++q == t.size())
                    break;
                if (t[q] == ']') {
                    closed = true;
                    break;
                }
            }
            if (!closed) {
                add(true, n + 1, "the group header has no closing \"]\"; the line is ignored");
                continue;
            }
            if (onlyHidden)
                continue;
            group = unescapedName(t.substr(p + 1, q - p - 1));
            size_t r = q + 1;
            while (r < t.size() && (t[r] == ' ' || t[r] == '\t'))
                ++r;
            if (r < t.size() && t[r] != '#' && t[r] != ';')
                add(false, n + 1,
                    wxString::Format("\"%s\" after the group header is ignored", displayText(t.substr(r))));
            continue;
        }
        size_t q = p;
        while (q < t.size() && t[q] != '=') {
            if (t[q] == '\\' && ++q == t.size())
                break;
            ++q;
        }
        if (q >= t.size()) {
            add(true, n + 1, "\"=\" is missing; the line is ignored");
            continue;
        }
        size_t keyEnd = q;
        while (keyEnd > p && isBlank(t[keyEnd - 1]))
            --keyEnd;
        if (keyEnd == p || (keyEnd == p + 1 && t[p] == '\\')) {
            add(true, n + 1, "the key name is empty; the line is ignored");
            if (hidden != nullptr)
                hidden->push_back(n);
            continue;
        }
        if (onlyHidden)
            continue;
        std::string key = unescapedName(t.substr(p, keyEnd - p));
        if (!local && !key.empty() && key[0] == '!') {
            key.erase(0, 1);
            fixed.insert({group, key});
        } else if (local && fixed.count({group, key}) != 0) {
            add(false, n + 1,
                wxString::Format("the key \"%s\" is fixed by the system-wide settings file; the line is ignored",
                                 displayText(key)));
            continue;
        }
        const auto inserted = firstLine.insert({{group, key}, n + 1});
        if (!inserted.second)
            add(false, n + 1,
                wxString::Format("the key \"%s\" was first found at line %zu; the value of this line is used",
                                 displayText(key), inserted.first->second));
        // The value: a backslash at its end, and a quote inside a quoted
        // value, are dropped.
        size_t v = q + 1;
        while (v < t.size() && isBlank(t[v]))
            ++v;
        const bool quoted = v < t.size() && t[v] == '"';
        for (size_t i = quoted ? v + 1 : v; i < t.size(); ++i) {
            if (t[i] == '\\') {
                if (++i == t.size())
                    add(false, n + 1, "the backslash at the end of the value is ignored");
            } else if (quoted && t[i] == '"' && i + 1 != t.size()) {
                add(false, n + 1, wxString::Format("the quote at position %zu of the value is ignored", i - v));
            }
        }
    }
    return problems;
}

// A settings file's text: its bytes, the bytes handed to the toolkit's
// reader and the lines of both.  The reader gets the file as it is, except
// that a line it cannot take (an empty key name) is hidden behind a leading
// "#", as a comment; written back, that line is the file's own again.
class SettingsText {
public:
    SettingsText() = default;
    SettingsText(const SettingsText&) = delete;
    SettingsText& operator=(const SettingsText&) = delete;

    // Takes `bytes` as the file's text; returns what its lines hold that the
    // reader skips or overrides.
    // With `onlyHidden`, the lines are looked at only for what to hide
    // (for a text this program wrote), and no problem is returned.
    std::vector<ReadProblem> assign(std::string bytes, const wxString& name, std::set<GroupKey>& fixed, bool local,
                                    bool onlyHidden = false)
    {
        m_bytes = std::move(bytes);
        m_fed.clear();
        m_lines.clear();
        m_form = formOf(m_bytes.data(), m_bytes.size());
        if (m_form == TextForm::Wide)
            return {};
        const size_t start = m_form == TextForm::Utf8Bom ? 3 : 0;
        std::vector<TextLine> lines = splitLines(m_bytes, start);
        std::vector<size_t> hidden;
        std::vector<ReadProblem> problems = readProblems(name, lines, fixed, local, &hidden, onlyHidden);
        if (!hidden.empty()) {
            std::vector<size_t> at;
            at.reserve(lines.size());
            m_fed.assign(m_bytes, 0, start);
            auto next = hidden.begin();
            for (size_t n = 0; n < lines.size(); ++n) {
                at.push_back(m_fed.size());
                if (next != hidden.end() && *next == n) {
                    m_fed += '#';
                    ++next;
                }
                m_fed += lines[n].original;
                m_fed += lines[n].end;
            }
            const std::string_view fed(m_fed);
            for (size_t n = 0; n < lines.size(); ++n)
                lines[n].text = fed.substr(at[n], (n + 1 < lines.size() ? at[n + 1] : m_fed.size()) - at[n]
                                                      - lines[n].end.size());
        }
        m_lines = std::move(lines);
        return problems;
    }

    TextForm form() const { return m_form; }
    const std::vector<TextLine>& lines() const { return m_lines; }
    // What the toolkit's reader is given.
    const std::string& fed() const { return m_fed.empty() ? m_bytes : m_fed; }

private:
    std::string m_bytes;
    std::string m_fed;  // empty when the reader gets m_bytes
    TextForm m_form = TextForm::Utf8;
    std::vector<TextLine> m_lines;  // views into m_bytes and m_fed
};

// ---- Reading a settings file without blocking -------------------------------

struct SettingsSource {
    enum State { Missing, Read, NotRegular, Unreadable, TooLarge, TooManyLines };
    State state = Missing;
    std::string bytes;
    int error = 0;
    wxString kind;  // NotRegular: what it is
};

wxString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "a special file";
}

// Only a regular file is opened (a FIFO or a device could block the open or
// act on it), and the open cannot block: its kind is checked again on the
// open file.
SettingsSource readSource(const wxString& path)
{
    SettingsSource source;
    if (path.empty())
        return source;
    const wxCharBuffer name = path.fn_str();
    struct stat info {};
    auto failed = [&](int error) {
        if (error == ENOENT || error == ENOTDIR) {
            source.state = SettingsSource::Missing;
        } else {
            source.state = SettingsSource::Unreadable;
            source.error = error;
        }
        return source;
    };
    auto notRegular = [&](mode_t mode) {
        source.state = SettingsSource::NotRegular;
        source.kind = kindOf(mode);
        return source;
    };
    if (::stat(name, &info) != 0)
        return failed(errno);
    if (!S_ISREG(info.st_mode))
        return notRegular(info.st_mode);
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return failed(error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return notRegular(info.st_mode);
    }
    auto tooLarge = [&]() {
        ::close(fd);
        source.bytes.clear();
        source.bytes.shrink_to_fit();
        source.state = SettingsSource::TooLarge;
        return source;
    };
    if (info.st_size > kMaxSettingsFileBytes)
        return tooLarge();
    // Read to the end (the file may have grown since), but never more than
    // the bound.
    source.bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got > 0 && static_cast<long long>(source.bytes.size()) + got > kMaxSettingsFileBytes)
            return tooLarge();
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            source.bytes.clear();
            return failed(error);
        }
        source.bytes.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    // The toolkit's reader keeps each group's keys in a sorted array and
    // inserts every key read in its place: the time it takes grows with the
    // square of the keys of a group that are not in order.  The number of
    // lines bounds it (a key takes a line; a CR LF ends one line).
    size_t lines = 0;
    const std::string& b = source.bytes;
    for (size_t i = 0; i < b.size(); ++i)
        if (b[i] == '\n' || (b[i] == '\r' && (i + 1 == b.size() || b[i + 1] != '\n')))
            ++lines;
    if (lines > kMaxSettingsFileLines) {
        source.bytes.clear();
        source.bytes.shrink_to_fit();
        source.state = SettingsSource::TooManyLines;
        return source;
    }
    source.state = SettingsSource::Read;
    return source;
}

// The bytes read, under a name that the toolkit's reader can open: an
// anonymous file in memory, so that it parses exactly what was checked and
// read.  Where the system has none, the file's own name (a regular file a
// moment ago).
class ReadCopy {
public:
    ReadCopy(const std::string& bytes, const wxString& path) : m_name(path)
    {
        m_fd = ::memfd_create("settings", MFD_CLOEXEC);
        if (m_fd < 0)
            return;
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t put = ::write(m_fd, bytes.data() + done, bytes.size() - done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return;
            done += static_cast<size_t>(put);
        }
        const wxString procName = wxString::Format("/proc/self/fd/%d", m_fd);
        if (::access(procName.fn_str(), R_OK) == 0)
            m_name = procName;
    }
    ~ReadCopy()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ReadCopy(const ReadCopy&) = delete;
    ReadCopy& operator=(const ReadCopy&) = delete;

    const wxString& name() const { return m_name; }

private:
    wxString m_name;
    int m_fd = -1;
};

}  // namespace

// The settings object installed by the main window: a wxFileConfig over the
// two files, exchanged for a fresh one whenever the local file changed on
// disk, and written through the crash-safe file replacement under the lock.
class SharedSettingsStore final : public wxConfigBase {
public:
    SharedSettingsStore(const wxString& localFile, const wxString& globalFile, const wxString& lockFile)
        : wxConfigBase(kSettingsAppName, kSettingsVendorName, localFile, globalFile,
                       wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE),
          m_localFile(localFile), m_globalFile(globalFile), m_lockFile(lockFile)
    {
        SetExpandEnvVars(false);
        SetRecordDefaults(false);
        m_file = readFiles();
    }

    ~SharedSettingsStore() override
    {
        if (!m_pending.empty())
            Flush(false);
        discard(m_file.release());
    }

    // wxConfigBase: paths and enumeration.
    void SetPath(const wxString& path) override { m_file->SetPath(path); }
    // A copy of its own: a reload replaces the object whose path this was.
    const wxString& GetPath() const override
    {
        m_path = m_file->GetPath();
        return m_path;
    }
    bool GetFirstGroup(wxString& name, long& cookie) const override
    {
        refresh();
        return m_file->GetFirstGroup(name, cookie);
    }
    bool GetNextGroup(wxString& name, long& cookie) const override { return m_file->GetNextGroup(name, cookie); }
    bool GetFirstEntry(wxString& name, long& cookie) const override
    {
        refresh();
        return m_file->GetFirstEntry(name, cookie);
    }
    bool GetNextEntry(wxString& name, long& cookie) const override { return m_file->GetNextEntry(name, cookie); }
    size_t GetNumberOfEntries(bool recursive) const override
    {
        refresh();
        return m_file->GetNumberOfEntries(recursive);
    }
    size_t GetNumberOfGroups(bool recursive) const override
    {
        refresh();
        return m_file->GetNumberOfGroups(recursive);
    }
    bool HasGroup(const wxString& name) const override
    {
        refresh();
        return m_file->HasGroup(name);
    }
    bool HasEntry(const wxString& name) const override
    {
        refresh();
        return m_file->HasEntry(name);
    }

    // wxConfigBase: changes.
    bool Flush(bool) override
    {
        if (m_depth > 0)
            return true;  // the unit's end writes
        if (m_pending.empty())
            return true;
        beginUnit();
        return endUnit();
    }
    bool RenameEntry(const wxString& oldName, const wxString& newName) override
    {
        Change c{Change::RenameEntry, absolute(oldName), newName};
        return change(c);
    }
    bool RenameGroup(const wxString& oldName, const wxString& newName) override
    {
        Change c{Change::RenameGroup, absolute(oldName), newName};
        return change(c);
    }
    bool DeleteEntry(const wxString& key, bool deleteGroupIfEmpty) override
    {
        Change c{Change::DeleteEntry, absolute(key), wxString()};
        c.flag = deleteGroupIfEmpty;
        return change(c);
    }
    bool DeleteGroup(const wxString& key) override
    {
        Change c{Change::DeleteGroup, absolute(key), wxString()};
        return change(c);
    }
    // Empties the local file (it stays, empty); the global file is untouched.
    bool DeleteAll() override
    {
        Change c{Change::DeleteAll, wxString(), wxString()};
        return change(c);
    }

    // The scoped read unit: one check of the file at its start.
    void beginSnapshot()
    {
        if (m_snapshotDepth == 0)
            refresh();
        ++m_snapshotDepth;
    }
    void endSnapshot()
    {
        if (m_snapshotDepth > 0)
            --m_snapshotDepth;
    }

    // The scoped write unit.  Without the lock nothing is written: another
    // instance could write between this one's reload and its write, and one
    // of the two changes would be lost.
    void beginUnit()
    {
        if (m_depth++ > 0)
            return;
        lock();
        // A local file that could not be read is tried again: writing the
        // tree read without it would erase it.
        if (statusOf(m_localFile) != m_status || m_localState == SettingsSource::Unreadable
            || m_localState == SettingsSource::NotRegular || m_localState == SettingsSource::TooLarge
            || m_localState == SettingsSource::TooManyLines)
            reload();
    }
    bool endUnit()
    {
        if (m_depth == 0 || --m_depth > 0)
            return true;
        bool ok = !m_unitRefused;
        m_unitRefused = false;
        if (!m_pending.empty()) {
            if (m_lockFailure.empty())
                ok = write() && ok;
            else {
                wxLogError("%s", m_lockFailure);
                ok = false;
            }
        }
        unlock();
        return ok;
    }

protected:
    bool DoReadString(const wxString& key, wxString* value) const override
    {
        refresh();
        return m_file->Read(key, value);
    }
    bool DoReadLong(const wxString& key, long* value) const override
    {
        refresh();
        return m_file->Read(key, value);
    }
    bool DoReadBinary(const wxString& key, wxMemoryBuffer* value) const override
    {
        refresh();
        return m_file->Read(key, value);
    }
    bool DoWriteString(const wxString& key, const wxString& value) override
    {
        Change c{Change::String, absolute(key), value};
        return change(c);
    }
    bool DoWriteLong(const wxString& key, long value) override
    {
        Change c{Change::Long, absolute(key), wxString()};
        c.number = value;
        return change(c);
    }
    bool DoWriteBinary(const wxString& key, const wxMemoryBuffer& value) override
    {
        Change c{Change::Binary, absolute(key), wxString()};
        c.bytes = value;
        return change(c);
    }

private:
    // A fresh object over the two files as they are now.  Each file is read
    // once, without blocking; what cannot be read, and every line that the
    // reader skips or overrides, is reported with its line (each problem
    // once in the life of the store).  The toolkit's own messages are
    // silenced: they lack the line or cut it off at a NUL.
    std::unique_ptr<wxFileConfig> readFiles()
    {
        m_status = statusOf(m_localFile);
        SettingsSource local = readSource(m_localFile);
        SettingsSource global = readSource(m_globalFile);
        reportSource(local.state, local.kind, local.error, m_localFile, true);
        reportSource(global.state, global.kind, global.error, m_globalFile, false);
        m_localState = local.state;
        m_localKind = local.kind;
        m_localError = local.error;
        std::set<GroupKey> fixed;
        SettingsText globalText;
        reportLines(globalText.assign(std::move(global.bytes), m_globalFile, fixed, false));
        reportLines(m_local.assign(std::move(local.bytes), m_localFile, fixed, true));

        std::unique_ptr<ReadCopy> localCopy, globalCopy;
        if (local.state == SettingsSource::Read)
            localCopy = std::make_unique<ReadCopy>(m_local.fed(), m_localFile);
        if (global.state == SettingsSource::Read)
            globalCopy = std::make_unique<ReadCopy>(globalText.fed(), m_globalFile);
        long style = 0;
        wxString localName, globalName;
        if (local.state == SettingsSource::Read) {
            style |= wxCONFIG_USE_LOCAL_FILE;
            localName = localCopy->name();
        }
        if (global.state == SettingsSource::Read) {
            style |= wxCONFIG_USE_GLOBAL_FILE;
            globalName = globalCopy->name();
        }
        std::unique_ptr<wxFileConfig> file;
        {
            wxLogNull quiet;
            file = std::make_unique<wxFileConfig>(kSettingsAppName, kSettingsVendorName, localName, globalName,
                                                  style, SettingsTextConv());
        }
        file->SetExpandEnvVars(false);
        file->SetRecordDefaults(false);
        // This store writes the file itself; the object never does.
        file->DisableAutoSave();
        return file;
    }

    // A file that is there but cannot be read is reported once while it
    // stays so, on reading and on writing alike; once it is read, or
    // written, again, a new failure is reported again.
    void reportSource(SettingsSource::State state, const wxString& kind, int error, const wxString& path, bool local)
    {
        const wxString consequence = local ? "; settings are not saved." : "; its defaults are not used.";
        wxString text;
        if (state == SettingsSource::NotRegular)
            text = wxString::Format("The settings file \"%s\" is %s, not a regular file; it is not read%s", path, kind,
                                    consequence);
        else if (state == SettingsSource::Unreadable)
            text = wxString::Format("The settings file \"%s\" cannot be read%s%s", path, causeOf(error), consequence);
        else if (state == SettingsSource::TooLarge)
            text = wxString::Format("The settings file \"%s\" is larger than %lld MiB; it is not read%s", path,
                                    kMaxSettingsFileBytes >> 20, consequence);
        else if (state == SettingsSource::TooManyLines)
            text = wxString::Format("The settings file \"%s\" has more than %ld lines; it is not read%s", path,
                                    static_cast<long>(kMaxSettingsFileLines), consequence);
        if (text.empty()) {
            m_sourceReported.erase(path);
            return;
        }
        wxString& reported = m_sourceReported[path];
        if (reported == text)
            return;
        reported = text;
        if (local)
            wxLogError("%s", text);
        else
            wxLogWarning("%s", text);
    }

    void reportLines(const std::vector<ReadProblem>& problems)
    {
        for (const ReadProblem& problem : problems)
            reportOnce(problem.error ? wxLOG_Error : wxLOG_Warning, problem.text);
    }

    // A problem met on reading is reported the first time only: the files
    // are read again whenever they change, and on every write while the
    // local file cannot be read.
    void reportOnce(wxLogLevel level, const wxString& text)
    {
        if (!m_reported.insert(text).second)
            return;
        if (level == wxLOG_Error)
            wxLogError("%s", text);
        else
            wxLogWarning("%s", text);
    }

    static void discard(wxFileConfig* file) { delete file; }

    // Changes whose key or text the file cannot hold (a NUL or a
    // surrogate that the program put there) are dropped, and the tree is
    // built again without them.
    void dropUnstorableChanges()
    {
        std::vector<Change> kept;
        for (const Change& c : m_pending)
            if (isStorable(c.key)
                && ((c.kind != Change::String && c.kind != Change::RenameEntry && c.kind != Change::RenameGroup)
                    || isStorable(c.text)))
                kept.push_back(c);
        m_pending.swap(kept);
        reload();
    }

    // A key made absolute against the current path.
    wxString absolute(const wxString& key) const
    {
        if (key.StartsWith("/"))
            return key;
        const wxString& path = m_file->GetPath();
        return (path.empty() || path == "/") ? "/" + key : path + "/" + key;
    }

    // Reads of a store outside a unit follow the file on disk.
    void refresh() const
    {
        if (m_depth == 0 && m_snapshotDepth == 0 && statusOf(m_localFile) != m_status)
            const_cast<SharedSettingsStore*>(this)->reload();
    }

    // A fresh object over the files as they are now, with the changes not
    // yet written applied again.
    void reload()
    {
        const wxString path = m_file->GetPath();
        std::unique_ptr<wxFileConfig> fresh = readFiles();
        discard(m_file.release());
        m_file = std::move(fresh);
        for (const Change& c : m_pending)
            apply(c);
        m_file->SetPath(path);
    }

    bool apply(const Change& c)
    {
        wxFileConfig& f = *m_file;
        switch (c.kind) {
        case Change::String:
            return f.Write(c.key, c.text);
        case Change::Long:
            return f.Write(c.key, c.number);
        case Change::Binary:
            return f.Write(c.key, c.bytes);
        case Change::DeleteEntry:
            return f.DeleteEntry(c.key, c.flag);
        case Change::DeleteGroup:
            return f.DeleteGroup(c.key);
        case Change::RenameEntry: {
            const wxString path = f.GetPath();
            f.SetPath(c.key.BeforeLast('/').empty() ? "/" : c.key.BeforeLast('/'));
            const bool ok = f.RenameEntry(c.key.AfterLast('/'), c.text);
            f.SetPath(path);
            return ok;
        }
        case Change::RenameGroup: {
            const wxString path = f.GetPath();
            f.SetPath(c.key.BeforeLast('/').empty() ? "/" : c.key.BeforeLast('/'));
            const bool ok = f.RenameGroup(c.key.AfterLast('/'), c.text);
            f.SetPath(path);
            return ok;
        }
        case Change::DeleteAll:
            return deleteAllLocal();
        }
        return false;
    }

    // wxFileConfig::DeleteAll removes the file on its own; here the groups
    // and entries of the root go, and the emptied tree is written as usual.
    bool deleteAllLocal()
    {
        wxFileConfig& f = *m_file;
        const wxString path = f.GetPath();
        f.SetPath("/");
        std::vector<wxString> groups, entries;
        wxString name;
        long cookie = 0;
        for (bool more = f.GetFirstGroup(name, cookie); more; more = f.GetNextGroup(name, cookie))
            groups.push_back(name);
        for (bool more = f.GetFirstEntry(name, cookie); more; more = f.GetNextEntry(name, cookie))
            entries.push_back(name);
        for (const wxString& g : groups)
            f.DeleteGroup(g);
        for (const wxString& e : entries)
            f.DeleteEntry(e, false);
        f.SetPath(path);
        return true;
    }

    // A change whose key, value or new name the file cannot hold as it is
    // (see isStorable) is refused, naming its key; it leaves the file and
    // the pending changes as they were.
    bool refused(const Change& c)
    {
        if (c.kind == Change::DeleteAll)
            return false;
        size_t at = 0;
        const wxString* text = &c.key;
        const char* what = "its name";
        bool storable = isStorable(c.key, &at);
        if (storable && (c.kind == Change::String || c.kind == Change::RenameEntry || c.kind == Change::RenameGroup)) {
            text = &c.text;
            what = c.kind == Change::String ? "its value" : "its new name";
            storable = isStorable(c.text, &at);
        }
        if (storable)
            return false;
        const auto code = static_cast<unsigned>(static_cast<wchar_t>((*text)[at]));
        wxLogError("The setting \"%s\" is not saved: %s holds a character that the settings file \"%s\" cannot "
                   "store as it is (U+%04X at position %zu).",
                   displayKey(c.key), what, m_localFile, code, at + 1);
        return true;
    }

    // A key for a message: what stands for a byte, or cannot be shown, is
    // shown as U+FFFD.
    static wxString displayKey(const wxString& key)
    {
        wxString shown;
        for (wxString::const_iterator it = key.begin(); it != key.end(); ++it) {
            const auto c = static_cast<std::uint32_t>(static_cast<wchar_t>(*it));
            const bool showable = c != 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF) && !isToolkitByteEscape(c);
            shown += showable ? wxUniChar(*it) : wxUniChar(0xFFFD);
        }
        return shown;
    }

    // One change: outside a unit it is a unit of its own.
    bool change(const Change& c)
    {
        if (refused(c)) {
            if (m_depth > 0)
                m_unitRefused = true;
            return false;
        }
        beginUnit();
        const bool applied = apply(c);
        if (applied)
            m_pending.push_back(c);
        const bool written = endUnit();
        return applied && written;
    }

    // Writes the whole local tree over the file; on success the pending
    // changes are done with.  Called under the lock.
    bool write()
    {
        // A local file that exists but cannot be read was not loaded:
        // writing the tree would erase it.  Only a regular file is replaced.
        if (m_localState == SettingsSource::NotRegular || m_localState == SettingsSource::Unreadable
            || m_localState == SettingsSource::TooLarge || m_localState == SettingsSource::TooManyLines) {
            reportSource(m_localState, m_localKind, m_localError, m_localFile, true);
            return false;
        }
        struct stat info {};
        if (::stat(m_localFile.fn_str(), &info) == 0) {
            if (!S_ISREG(info.st_mode)) {
                reportSource(SettingsSource::NotRegular, kindOf(info.st_mode), 0, m_localFile, true);
                return false;
            }
            if (::access(m_localFile.fn_str(), R_OK) != 0) {
                reportSource(SettingsSource::Unreadable, wxString(), errno, m_localFile, true);
                return false;
            }
            if (info.st_size > kMaxSettingsFileBytes) {
                reportSource(SettingsSource::TooLarge, wxString(), 0, m_localFile, true);
                return false;
            }
        }
        ByteSink out;
        m_file->Save(out, SettingsTextConv());
        std::string bytes;
        size_t badLine = 0;
        if (!fileBytes(out.bytes, bytes, badLine)) {
            const std::vector<TextLine> lines = splitLines(out.bytes);
            const wxString shown = badLine <= lines.size() ? displayText(lines[badLine - 1].text) : wxString();
            wxLogError("The settings file \"%s\" cannot be written: line %zu (\"%s\") would hold a character that "
                       "the file cannot store; settings are not saved.",
                       m_localFile, badLine, shown);
            dropUnstorableChanges();
            return false;
        }
        if (m_local.form() != TextForm::Wide)
            bytes = withOldLines(bytes, m_local.lines());
        if (m_local.form() == TextForm::Utf8Bom)
            bytes.insert(0, kUtf8Bom);
        const qzrt::ReplaceResult result =
            qzrt::replaceFile(m_localFile.ToStdWstring(), [&](const qzrt::_eHndl<qzrt::FileRef>& target) {
                std::FILE* stream = target->handle.file;
                if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size())
                    return qzrt::FileError::writeError;
                return qzrt::FileError::success;
            });
        if (result.ok() || result.targetReplaced())
            written(bytes);
        if (result.ok()) {
            m_pending.clear();
            return true;
        }
        if (result.targetReplaced()) {
            // The file holds this tree, but the rename may not survive a
            // crash: the changes stay pending and go out with the next write.
            wxLogError("The settings file \"%s\" is written, but its folder cannot be synced to disk%s; the "
                       "settings are saved again with the next change.",
                       m_localFile, causeOf(result));
        } else {
            wxLogError("The settings file \"%s\" cannot be written%s; settings are not saved.", m_localFile,
                       causeOf(result));
        }
        return false;
    }

    // The local file now holds `bytes`.
    void written(const std::string& bytes)
    {
        m_status = statusOf(m_localFile);
        m_localState = SettingsSource::Read;
        m_sourceReported.erase(m_localFile);
        std::set<GroupKey> fixed;
        m_local.assign(bytes, m_localFile, fixed, true, true);
    }

    // Takes the lock for a write unit; on failure the unit writes nothing
    // and reports m_lockFailure.
    void lock()
    {
        m_lockFailure.clear();
        m_lockFd = ::open(m_lockFile.fn_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_lockFd < 0) {
            const int error = errno;
            m_lockFailure = wxString::Format(
                "The settings lock file \"%s\" cannot be opened%s; settings are not saved.", m_lockFile,
                causeOf(error));
            return;
        }
        int failed;
        do
            failed = takeLock(m_lockFd);
        while (failed == EINTR);
        if (failed != 0) {
            m_lockFailure = wxString::Format(
                "The settings lock file \"%s\" cannot be locked%s; settings are not saved.", m_lockFile,
                causeOf(failed));
            ::close(m_lockFd);
            m_lockFd = -1;
        }
    }
    // An exclusive lock on the open lock file, waiting for other holders: 0,
    // or the errno of the failure.
    static int takeLock(int fd)
    {
        LockFaults& faults = lockFaults();
        if (faults.count > 0) {
            --faults.count;
            return faults.error;
        }
        return ::flock(fd, LOCK_EX) == 0 ? 0 : errno;
    }
    void unlock()
    {
        if (m_lockFd < 0)
            return;
        ::flock(m_lockFd, LOCK_UN);
        ::close(m_lockFd);
        m_lockFd = -1;
    }

    const wxString m_localFile;
    const wxString m_globalFile;
    const wxString m_lockFile;
    std::unique_ptr<wxFileConfig> m_file;
    mutable wxString m_path;
    FileStatus m_status;           // of the local file at the last load or write
    std::vector<Change> m_pending;  // changes not yet on disk, oldest first
    int m_depth = 0;               // nesting of write units
    int m_snapshotDepth = 0;       // nesting of read units
    int m_lockFd = -1;
    bool m_unitRefused = false;    // a change of the open unit was refused
    wxString m_lockFailure;        // why the unit's lock could not be taken; empty when held
    // The local file as last read or written: whether it was read, and its
    // text.
    SettingsSource::State m_localState = SettingsSource::Missing;
    wxString m_localKind;  // not a regular file: what it is
    int m_localError = 0;  // not readable: why
    SettingsText m_local;
    std::set<wxString> m_reported;  // problems of lines met on reading, reported once
    std::map<wxString, wxString> m_sourceReported;  // per file: the failure to read it last reported
};

SettingsWriteBatch::SettingsWriteBatch(wxConfigBase* config) : m_config(config)
{
    if (auto* store = dynamic_cast<SharedSettingsStore*>(m_config)) {
        store->beginUnit();
    }
    m_open = true;
}

SettingsWriteBatch::SettingsWriteBatch() : SettingsWriteBatch(wxConfigBase::Get(false)) {}

SettingsWriteBatch::~SettingsWriteBatch()
{
    Commit();
}

bool SettingsWriteBatch::Commit()
{
    if (!m_open)
        return m_result;
    m_open = false;
    if (auto* store = dynamic_cast<SharedSettingsStore*>(m_config))
        m_result = store->endUnit();
    else
        m_result = m_config != nullptr && m_config->Flush(false);
    return m_result;
}

SettingsReadSnapshot::SettingsReadSnapshot(wxConfigBase* config) : m_config(config)
{
    if (auto* store = dynamic_cast<SharedSettingsStore*>(m_config))
        store->beginSnapshot();
}

SettingsReadSnapshot::~SettingsReadSnapshot()
{
    if (auto* store = dynamic_cast<SharedSettingsStore*>(m_config))
        store->endSnapshot();
}

wxString GetSettingsFolder()
{
    wxString folder = wxGetHomeDir();
    if (folder.empty())
        folder = "/";
    if (!folder.EndsWith("/"))
        folder += "/";
    folder += ".";
    folder += kSettingsVendorName;
    folder += "/";
    return folder;
}

wxConfigBase* CreateSettingsStore(const wxString& globalFile)
{
    wxString folder = GetSettingsFolder();
    wxString folderNoSlash = folder.Left(folder.length() - 1);
    // Only the user may look into the folder: it holds the command paths
    // and templates that the program runs.
    if (!wxDirExists(folderNoSlash) && !wxMkdir(folderNoSlash, 0700))
        wxLogError("Cannot create the settings folder \"%s\".", folderNoSlash);
    const wxString localFile = folder + kSettingsAppName + ".conf";
    const wxString lockFile = folder + kSettingsAppName + ".lock";
    return new SharedSettingsStore(localFile, globalFile, lockFile);
}

wxConfigBase* GetConfig()
{
    wxConfigBase* config = wxConfigBase::Get(false);
    QZ_GUI_CHECK("config_utils", config != nullptr);
    return config;
}

bool IsCommandSettingKey(const wxString& key)
{
    static const wchar_t* const commandKeys[] = {
        SettingsKey::EditorFileMeta,       SettingsKey::EditorGotoMeta,
        SettingsKey::EditorOptsMeta,       SettingsKey::EditorCustomFileMeta,
        SettingsKey::EditorCustomGotoMeta, SettingsKey::EditorPath,
        SettingsKey::Compiler,
    };
    for (const wchar_t* name : commandKeys)
        if (key == name)
            return true;
    return false;
}

long ReadConfigLong(const wxString& key, long defaultValue)
{
    wxConfigBase* config = GetConfig();
    if (config == nullptr)
        return defaultValue;
    long value = defaultValue;
    if (!config->Read(settingsPath(key), &value, defaultValue))
        value = defaultValue;
    return value;
}

bool ReadConfigBool(const wxString& key, bool defaultValue)
{
    return ReadConfigLong(key, defaultValue ? 1 : 0) == 1;
}

wxString ReadConfigStringDefault(const wxString& key, const wxString& defaultValue)
{
    wxString value = defaultValue;
    if (wxConfigBase* config = GetConfig())
        value = config->Read(settingsPath(key), defaultValue);
    return IsCommandSettingKey(key) ? value : wxExpandEnvVars(value);
}

wxString ReadConfigString(const wxString& key, const wchar_t* defaultValue)
{
    return ReadConfigStringDefault(key, defaultValue != nullptr ? wxString(defaultValue) : wxString());
}

bool WriteConfigLong(const wxString& key, long value)
{
    wxConfigBase* config = GetConfig();
    if (config == nullptr)
        return false;
    return config->Write(settingsPath(key), value) && config->Flush(false);
}

bool WriteConfigBool(const wxString& key, bool value)
{
    return WriteConfigLong(key, value ? 1 : 0);
}

bool WriteConfigString(const wxString& key, const wxString& value)
{
    wxConfigBase* config = GetConfig();
    if (config == nullptr)
        return false;
    return config->Write(settingsPath(key), value) && config->Flush(false);
}

wxString GetMostRecentProject()
{
    wxConfigBase* config = GetConfig();
    if (config == nullptr)
        return wxString();
    return wxExpandEnvVars(config->Read("/Recent File List/File1", wxString()));
}

bool GetSaveModifiedFilesOnRun()
{
    return ReadConfigBool(SettingsKey::SaveModifiedFilesOnRunTolvan, false);
}

bool GetReloadModifiedFilesOnShowApp()
{
    return ReadConfigBool(SettingsKey::ReloadModifiedFilesOnShowApp, false);
}

namespace {

wxString& systemSettingsFile()
{
    static wxString path = kDefaultGlobalSettingsFile;
    return path;
}

}  // namespace

wxString GetSystemSettingsFile()
{
    return systemSettingsFile();
}

void SetSystemSettingsFile(const wxString& path)
{
    systemSettingsFile() = path;
}

void FailSettingsLocks(int count, int error)
{
    lockFaults().count = count > 0 ? count : 0;
    lockFaults().error = error;
}
