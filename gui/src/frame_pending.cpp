// Handlers of the main window whose work is not there yet: each says so in
// the status bar and does nothing else.
#include <wx/treectrl.h>

#include "gui/QzGuiFrame.hpp"

#define QZ_NOT_YET(Event, Name) \
    void QzGuiFrame::Name(Event&) { NotAvailableYet(#Name); }

QZ_NOT_YET(CopyDataEvent, OnOpenFileAtLocation)
QZ_NOT_YET(CopyDataEvent, OnShowHtmlDocument)
QZ_NOT_YET(CopyDataEvent, OnClearAnnotationAt)

QZ_NOT_YET(wxCommandEvent, OnFileOpen)
QZ_NOT_YET(wxCommandEvent, OnFileSave)
QZ_NOT_YET(wxCommandEvent, OnFileSaveAs)
QZ_NOT_YET(wxCommandEvent, OnFileSaveCopyAs)
QZ_NOT_YET(wxCommandEvent, OnFileClose)
QZ_NOT_YET(wxCommandEvent, OnFileSaveAll)

QZ_NOT_YET(wxCommandEvent, OnEditUndo)
QZ_NOT_YET(wxCommandEvent, OnEditRedo)
QZ_NOT_YET(wxCommandEvent, OnEditCut)
QZ_NOT_YET(wxCommandEvent, OnEditCopy)
QZ_NOT_YET(wxCommandEvent, OnEditPaste)
QZ_NOT_YET(wxCommandEvent, OnEditDelete)
QZ_NOT_YET(wxCommandEvent, OnEditSelectAll)
QZ_NOT_YET(wxCommandEvent, OnEditGoToLine)
QZ_NOT_YET(wxCommandEvent, OnToggleBookmark)
QZ_NOT_YET(wxCommandEvent, OnNextBookmark)
QZ_NOT_YET(wxCommandEvent, OnPreviousBookmark)
QZ_NOT_YET(wxCommandEvent, OnClearBookmarks)



QZ_NOT_YET(wxCommandEvent, OnOptionsEditor)
QZ_NOT_YET(wxCommandEvent, OnOptionsJobPriority)
QZ_NOT_YET(wxCommandEvent, OnOptionsBuildManagement)
QZ_NOT_YET(wxCommandEvent, OnOptionsCompilers)
QZ_NOT_YET(wxCommandEvent, OnOptionsMiscellaneous)

QZ_NOT_YET(wxCommandEvent, OnViewReport)
QZ_NOT_YET(wxCommandEvent, OnClearAnnotations)
QZ_NOT_YET(wxCommandEvent, OnLargerFont)
QZ_NOT_YET(wxCommandEvent, OnSmallerFont)
QZ_NOT_YET(wxCommandEvent, OnHelpUserGuide)
QZ_NOT_YET(wxCommandEvent, OnHelpLanguageReference)
QZ_NOT_YET(wxCommandEvent, OnHelpJqxReference)
QZ_NOT_YET(wxCommandEvent, OnAbout)

QZ_NOT_YET(wxCommandEvent, OnFilesPopupBuild)
QZ_NOT_YET(wxCommandEvent, OnFilesPopupCheck)
QZ_NOT_YET(wxCommandEvent, OnFilesPopupVerify)
QZ_NOT_YET(wxCommandEvent, OnFilesPopupOpenProof)
QZ_NOT_YET(wxCommandEvent, OnFilesPopupOpenUnproven)

bool QzGuiFrame::EditFiles(const wxArrayString&)
{
    NotAvailableYet("EditFiles");
    return true;
}
