// The file- and toolkit-facing forms of the import and include scanner.
#include <cerrno>
#include <cstring>

#include <unistd.h>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "editor/ImportScanner.hpp"
#include "os/ReadOpen.hpp"

namespace qzgui {

namespace {

wxArrayString DecodeNames(const std::vector<std::string>& names) {
    wxArrayString out;
    out.reserve(names.size());
    for (const std::string& name : names) {
        wxString text = wxString::FromUTF8(name.data(), name.size());
        if (text.empty() && !name.empty()) text = wxString(name.data(), wxConvISO8859_1, name.size());
        out.push_back(text);
    }
    return out;
}

}  // namespace

const std::vector<std::string>& ImportScanner::ScanFileBytes(const std::string& path) {
    m_result.clear();
    // A FIFO or a device listed in a project is passed over unopened: the
    // search that asks reports it when it reads the file itself.
    const qzrt::native::ReadOpening opening = qzrt::native::openRegularForReading(path.c_str());
    if (opening.fd < 0) return m_result;
    const int fd = opening.fd;
    if (static_cast<unsigned long long>(opening.status.st_size) > kMaxFileSize) {
        ::close(fd);
        return m_result;
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(opening.status.st_size));
    char block[8192];
    bool failed = false;
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0) break;
        bytes.append(block, static_cast<std::size_t>(n));
        if (bytes.size() > kMaxFileSize) {  // grew while read
            ::close(fd);
            return m_result;
        }
    }
    ::close(fd);
    if (failed) {
        // Only the complete lines read before the error count.
        const std::size_t lastLine = bytes.rfind('\n');
        bytes.resize(lastLine == std::string::npos ? 0 : lastLine + 1);
    }
    return ScanBytes(bytes.data(), bytes.size());
}

wxArrayString ImportScanner::ScanText(const wxString& text) {
    const wxScopedCharBuffer bytes = text.utf8_str();
    const char* data = bytes.data();
    const std::size_t size = data == nullptr ? 0 : std::strlen(data);
    return DecodeNames(ScanBytes(data, size));
}

wxArrayString ImportScanner::ScanFile(const wxString& path) {
    const wxScopedCharBuffer name = path.fn_str();
    if (name.data() == nullptr || path.empty()) {
        m_result.clear();
        return wxArrayString();
    }
    return DecodeNames(ScanFileBytes(std::string(name.data())));
}

}  // namespace qzgui
