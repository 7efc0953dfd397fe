// The box that offers a copy of old content left by a save that was cut off.
#include "gui_base/OldCopies.hpp"

#include <cerrno>
#include <string>
#include <vector>

#include <wx/msgdlg.h>

#include "gui_base/GuiUtils.hpp"
#include "os/SafeReplace.hpp"

namespace qzgui {

namespace {

// Shows one modal box for one copy. The buttons keep the ids of Yes, No and Cancel under other
// labels, so the answer is read from those ids.
OldCopyAnswer AskAboutCopy(wxWindow* parent, const wxString& file, const wxString& copy) {
    wxMessageDialog box(parent,
                        wxString::Format(_("A copy of the old content of \"%s\" was left by a save that did not "
                                           "end:\n\"%s\"\n\nThe file may hold only part of its new content. Open "
                                           "the copy, keep it, or remove it?"),
                                         file, copy),
                        _("Copy of old content"), wxYES_NO | wxCANCEL | wxICON_QUESTION | wxCANCEL_DEFAULT);
    box.SetYesNoCancelLabels(_("&Open"), _("&Remove"), _("&Keep"));
    // Closing the box without choosing gives the Cancel id, which the default branch takes as
    // keep.
    switch (box.ShowModal()) {
    case wxID_YES:
        return OldCopyAnswer::open;
    case wxID_NO:
        return OldCopyAnswer::remove;
    default:
        return OldCopyAnswer::keep;
    }
}

}  // namespace

// Asks about the found copies one after another, and a removal that fails does not stop the rest.
// `found` stays as findOldCopies gave it for the removal, while the converted names serve for
// opening and for messages.
void OfferOldCopies(wxWindow* parent, const wxString& file, const std::function<void(const wxString&)>& open) {
    const std::vector<std::wstring> copies = qzrt::findOldCopies(SystemFileName(file).ToStdWstring());
    for (const std::wstring& found : copies) {
        const wxString copy = ToolkitFileName(wxString(found));
        const wxString shownCopy = ShownFileName(wxString(found));
        switch (AskAboutCopy(parent, ShownFileName(SystemFileName(file)), shownCopy)) {
        case OldCopyAnswer::open:
            // An empty `open` is allowed: the copy then stays where it is.
            if (open) open(copy);
            break;
        case OldCopyAnswer::remove:
            if (!qzrt::removeOldCopy(found)) {
                // Taken at once, because the calls that build the message may change errno.
                const int error = errno;
                ShowMessageBox(wxString::Format(_("The copy \"%s\" cannot be removed: %s"), shownCopy,
                                                SystemErrorText(error)),
                               _("Copy of old content"), wxOK | wxICON_EXCLAMATION, parent);
            }
            break;
        case OldCopyAnswer::keep:
            break;
        }
    }
}

}  // namespace qzgui
