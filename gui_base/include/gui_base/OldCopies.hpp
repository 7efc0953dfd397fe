// The copies of old content that saves written in place leave beside a file
// (or in the user's folder for such copies) when they are cut off, offered
// again when the file is opened.
#pragma once

#include <functional>

#include <wx/string.h>

class wxWindow;

namespace qzgui {

// The answers of the box that offers a copy.
enum class OldCopyAnswer { open, keep, remove };

// For each copy of old content that saves left for `file` (a name in the
// toolkit's file-name form; see qzrt::findOldCopies), a box over `parent`
// names the copy and the file and offers to open the copy, keep it or
// remove it.  Open calls `open` with the copy's path (toolkit's form) and
// keeps it; remove removes it, telling where it cannot.  Closing the box
// keeps the copy: nothing is removed unasked.
void OfferOldCopies(wxWindow* parent, const wxString& file, const std::function<void(const wxString&)>& open);

}  // namespace qzgui
