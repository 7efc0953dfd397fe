// What an editor asks of the window that holds it (the editor notebook): the
// searches started from its context menu and keys, and the notices that its
// text or its search-hit mark changed.  The notebook lives in a higher layer
// and fills this in; an editor finds it as its parent window.
#pragma once

#include <wx/string.h>

namespace qzgui {

class EditHost {
public:
    // Forgets where the find-next walk stood (the text changed).
    virtual void ResetFindNextPosition() = 0;
    // The search-hit mark of an editor changed.
    virtual void UpdateReplaceButtons() = 0;
    virtual void FindDefinitions(const wxString& name) = 0;
    virtual void FindReferences(const wxString& name) = 0;
    // Opens the file an include or import line names, seen from `directory`.
    virtual void OpenHeader(const wxString& name, const wxString& directory) = 0;

protected:
    ~EditHost() = default;
};

}  // namespace qzgui
