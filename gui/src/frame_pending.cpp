// Handlers of the main window whose work is not there yet: each says so in
// the status bar and does nothing else.
#include <wx/treectrl.h>

#include "gui/QzGuiFrame.hpp"

#define QZ_NOT_YET(Event, Name) \
    void QzGuiFrame::Name(Event&) { NotAvailableYet(#Name); }

QZ_NOT_YET(wxTreeEvent, OnFileTreeItemActivated)
QZ_NOT_YET(wxCommandEvent, OnConfigurationChoice)
QZ_NOT_YET(wxCommandEvent, OnRecentProject)
QZ_NOT_YET(CopyDataEvent, OnStartupProject)

QZ_NOT_YET(wxCommandEvent, OnFileNewProject)
QZ_NOT_YET(wxCommandEvent, OnFileOpenProject)
QZ_NOT_YET(wxCommandEvent, OnFileSaveProject)
QZ_NOT_YET(wxCommandEvent, OnFileSaveProjectAs)


QZ_NOT_YET(wxCommandEvent, OnProjectRemoveFiles)
QZ_NOT_YET(wxCommandEvent, OnProjectImportXML)
QZ_NOT_YET(wxCommandEvent, OnProjectConfigurations)
QZ_NOT_YET(wxCommandEvent, OnProjectSettings)




QZ_NOT_YET(wxCommandEvent, OnFilesPopupEdit)
QZ_NOT_YET(wxCommandEvent, OnFilesPopupBuild)
QZ_NOT_YET(wxCommandEvent, OnFilesPopupCheck)
QZ_NOT_YET(wxCommandEvent, OnFilesPopupVerify)
QZ_NOT_YET(wxCommandEvent, OnFilesPopupOpenProof)
QZ_NOT_YET(wxCommandEvent, OnFilesPopupOpenUnproven)
QZ_NOT_YET(wxCommandEvent, OnFilesPopupCopyPath)
QZ_NOT_YET(wxCommandEvent, OnFilesPopupProperties)

void QzGuiFrame::AddFileToProject(const wxString&)
{
    NotAvailableYet("AddFileToProject");
}

void QzGuiFrame::CreateAndAddSourceFile(const wxString&)
{
    NotAvailableYet("CreateAndAddSourceFile");
}
