// The toolkit-facing forms of the import and include scanner.
#include <cstring>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "editor/ImportScanner.hpp"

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
