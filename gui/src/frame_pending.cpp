// Handlers of the main window whose work is not there yet: each says so in
// the status bar and does nothing else.
#include <wx/treectrl.h>

#include "gui/QzGuiFrame.hpp"

#define QZ_NOT_YET(Event, Name) \
    void QzGuiFrame::Name(Event&) { NotAvailableYet(#Name); }

QZ_NOT_YET(wxCommandEvent, OnFilesPopupBuild)
QZ_NOT_YET(wxCommandEvent, OnFilesPopupCheck)
QZ_NOT_YET(wxCommandEvent, OnFilesPopupVerify)
