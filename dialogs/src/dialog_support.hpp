// Small pieces the project dialogs share: runtime texts as toolkit texts and
// back, and the exact selection of a list entry by its text.  Private to the
// dialogs layer.
#pragma once

#include <wx/ctrlsub.h>
#include <wx/string.h>

#include "cpp/StdText.hpp"

namespace qzgui {
namespace dialogs {

inline wxString ToWx(const qzrt::_eSeq<wchar_t>& text) { return wxString(qzrt::stdWide(text)); }
inline qzrt::_eSeq<wchar_t> ToRuntime(const wxString& text) { return qzrt::runtimeString(text.ToStdWstring()); }

// The position of the entry whose text is exactly `text` (case matters), or
// wxNOT_FOUND.  The toolkit's own lookup ignores case unless asked not to.
inline int FindExact(const wxItemContainerImmutable& list, const wxString& text)
{
    return list.FindString(text, true);
}

// Selects the entry whose text is exactly `text`; false (and the selection
// unchanged) when there is none.
inline bool SelectExact(wxItemContainerImmutable& list, const wxString& text)
{
    const int index = FindExact(list, text);
    if (index == wxNOT_FOUND)
        return false;
    list.SetSelection(index);
    return true;
}

}  // namespace dialogs
}  // namespace qzgui
