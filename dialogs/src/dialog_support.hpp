// Small pieces the project dialogs share: runtime texts as toolkit texts and
// back, the exact selection of a list entry by its text, the common button
// rows, group boxes and layout endings.  Private to the dialogs layer.
#pragma once

#include <wx/ctrlsub.h>
#include <wx/sizer.h>
#include <wx/string.h>

#include "cpp/StdText.hpp"

class wxWindow;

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

// A row with "OK" and "Cancel" buttons (the toolkit's OK and cancel ids).
wxBoxSizer* OkCancelRow(wxWindow* parent);

// A row with the default button (OK id) labelled `label` and a "Cancel"
// button, both centred.
wxBoxSizer* DefaultCancelRow(wxWindow* parent, const wxString& label);

// The sizer of a group box, at least as wide as the box's caption: the
// toolkit's own counts only what the box holds, and GTK cuts a longer
// caption at both ends.  Every group box of the dialogs is laid out by one.
class GroupBoxSizer : public wxStaticBoxSizer {
public:
    GroupBoxSizer(int orient, wxWindow* parent, const wxString& caption)
        : wxStaticBoxSizer(orient, parent, caption)
    {
    }
    wxSize CalcMin() override;
};

// Makes a choice or combo box built with a fixed width at least its best
// width, which shows its longest item whole; a larger fixed width stays.
void KeepItemsWhole(wxWindow* list);

// A name the user gave, as an item of `list` that leaves the dialog room on
// the screen: whole when it fits in `characters` average characters of the
// list's font and in a quarter of the display's work area, else shortened
// in its middle to fit (the list then shows the whole name elsewhere, as
// its tooltip).  See gui_base/NameFitting.hpp.
wxString FitName(wxWindow* list, const wxString& name, int characters);

// The common ending of a controls builder: `top` becomes the sizer of
// `parent` when `setSizer` is set (sizing `parent` to it when `callFit` is
// set too); returns `top`.
wxSizer* FinishControls(wxWindow* parent, wxSizer* top, bool callFit, bool setSizer);

// The folder lists are stored joined by ";": a folder whose name holds one is
// refused with a message box over `parent` (false).
bool AcceptListedFolder(wxWindow* parent, const wxString& folder);

}  // namespace dialogs
}  // namespace qzgui
