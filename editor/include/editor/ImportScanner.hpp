// Finds the file names that a source names in its import statements
// (import "a.qz", "b.qz";) and in its C include lines (#include "x.h",
// #include <sys/types.h>), in the order they appear, duplicates kept.  Both
// kinds are recognised in every file, whatever its language.  Nothing is
// preprocessed and the names are not interpreted.
//
// The byte-level scan uses no toolkit type (the fuzz build compiles it on its
// own); ScanFileBytes reads a file through the OS library, ScanText and
// ScanFile are the toolkit-facing forms.  One object may scan any number of
// texts in turn; objects are independent of each other.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class wxString;
class wxArrayString;

namespace qzgui {

class ImportScanner {
public:
    // Files larger than this are not scanned (the editor refuses them too).
    static constexpr unsigned long long kMaxFileSize = 256ull * 1024u * 1024u;

    // The names in `size` bytes, as bytes.
    const std::vector<std::string>& ScanBytes(const char* data, std::size_t size);
    // The names in a file; empty when it cannot be opened, is not a regular
    // file (which is never opened or waited for) or is too large.  A read
    // error ends the scan with the names of the lines read before it.
    const std::vector<std::string>& ScanFileBytes(const std::string& path);

    // The names in an editor's text (its UTF-8 form, up to a zero character).
    // Names are decoded as UTF-8, else as ISO-8859-1.
    wxArrayString ScanText(const wxString& text);
    // The names in a file, decoded as ScanText does.
    wxArrayString ScanFile(const wxString& path);

    const std::vector<std::string>& GetResult() const { return m_result; }

private:
    std::vector<std::string> m_result;
    bool m_atLineStart = true;
    bool m_inLineComment = false;
    bool m_inBlockComment = false;
};

}  // namespace qzgui
