/*
 * Copies, renames and removes a project's configurations and picks the active one. The three
 * editing buttons change the project manager at once and then patch the list to match, so closing
 * the dialog does not undo them. The choice of the active configuration waits for Select, whose OK
 * handling runs TransferDataFromWindow. Configurations are passed to the project manager by the
 * name read from the list, so the list must stay in step with what is registered. m_changed
 * records that an edit was made.
 */
#include "dialogs/ConfigsDlg.hpp"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "dialog_support.hpp"
#include "dialogs/DisplayFit.hpp"
#include "dialogs/NameListBox.hpp"
#include "dialogs/TextEntryDlg.hpp"
#include "gui_base/GuiAssert.hpp"
#include "model/ProjectManager.hpp"
#include "os/OsLib.hpp"

using qzgui::AskForText;
using qzgui::dialogs::ToRuntime;
using qzgui::dialogs::ToWx;
using qzgui::dialogs::FinishControls;

wxBEGIN_EVENT_TABLE(ConfigsDlgClass, wxDialog)
    EVT_BUTTON(ID_CONFIGS_COPY, ConfigsDlgClass::OnCopy)
    EVT_BUTTON(ID_CONFIGS_RENAME, ConfigsDlgClass::OnRename)
    EVT_BUTTON(ID_CONFIGS_REMOVE, ConfigsDlgClass::OnRemove)
wxEND_EVENT_TABLE()

wxSizer* CreateConfigsControls(wxWindow* parent, bool callFit, bool setSizer)
{
    auto* top = new wxBoxSizer(wxHORIZONTAL);

    auto* left = new wxBoxSizer(wxVERTICAL);
    top->Add(left, 0, wxALIGN_CENTER | wxALL, 5);
    left->Add(new wxStaticText(parent, wxID_STATIC, wxS("Project configurations:")), 0, wxALL, 5);
    // The names are the user's: a long one is shortened in its middle, where
    // names that differ only at their ends stay apart, whole in the tooltip.
    left->Add(new NameListBox(parent, ID_CONFIGS_LIST, wxSize(170, 150), wxLB_SINGLE | wxLB_SORT, 40), 0,
              wxLEFT | wxBOTTOM, 5);

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    top->Add(buttons, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    buttons->Add(new wxButton(parent, ID_CONFIGS_COPY, wxS("Copy")), 0, wxALIGN_CENTER | wxALL, 5);
    buttons->Add(new wxButton(parent, ID_CONFIGS_RENAME, wxS("Rename")), 0, wxALIGN_CENTER | wxALL, 5);
    buttons->Add(new wxButton(parent, ID_CONFIGS_REMOVE, wxS("Remove")), 0, wxALIGN_CENTER | wxALL, 5);
    // Select and Close carry wxID_OK and wxID_CANCEL, which wxDialog handles itself, so neither
    // appears in the event table. The first transfers the data and ends the dialog; the second
    // ends it without that transfer.
    buttons->Add(new wxButton(parent, wxID_OK, wxS("Select")), 0, wxALIGN_CENTER | wxALL, 5);
    buttons->Add(new wxButton(parent, wxID_CANCEL, wxS("Close")), 0, wxALIGN_CENTER | wxALL, 5);

    return FinishControls(parent, top, callFit, setSizer);
}

ConfigsDlgClass::ConfigsDlgClass(wxWindow* parent, qzrt::ProjectManager* projectManager,
                                 const qzrt::_eHndl<qzrt::Environment>& environment)
    : wxDialog(parent, wxID_ANY, wxS("Configuration manager"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      m_projectManager(projectManager), m_environment(environment)
{
    CreateConfigsControls(this, true, true);
}

NameListBox* ConfigsDlgClass::List() const
{
    return static_cast<NameListBox*>(FindWindow(ID_CONFIGS_LIST));
}

// Called whenever names have been put into the list, because a longer name can need a wider
// dialog.
void ConfigsDlgClass::FitList()
{
    qzgui::FitDialogToDisplay(*this);
}

bool ConfigsDlgClass::TransferDataToWindow()
{
    NameListBox* list = List();
    wxArrayString names;
    const auto registered = m_projectManager->getRegisteredConfigs();
    for (int i = 0; i < registered.size(); ++i)
        names.Add(ToWx(registered.at(i)));
    list->SetNames(names);
    QZ_GUI_CHECK("configs_dialog", !list->IsEmpty());
    FitList();
    // The active configuration starts out selected, so pressing Select without another choice
    // names it again.
    list->SelectName(ToWx(m_projectManager->getActiveConfigName()));
    if (!wxDialog::TransferDataToWindow())
        return false;
    // Remove needs at least two entries. OnCopy enables the button again after adding one, and
    // OnRemove disables it when a single entry is left.
    FindWindow(ID_CONFIGS_REMOVE)->Enable(list->GetCount() > 1);
    return true;
}

bool ConfigsDlgClass::TransferDataFromWindow()
{
    if (!wxDialog::TransferDataFromWindow())
        return false;
    const wxString name = List()->SelectedName();
    // An empty name means no entry is selected; the dialog still closes, and the active
    // configuration is not set.
    if (!QZ_GUI_CHECK("configs_dialog", !name.empty()))
        return true;
    m_projectManager->setActiveConfig(ToRuntime(name));
    return true;
}

void ConfigsDlgClass::OnCopy(wxCommandEvent&)
{
    NameListBox* list = List();
    const wxString selected = list->SelectedName();
    if (selected.empty()) {
        wxMessageBox(wxS("There is no configuration selected, copy failed!"), GetAppTitle(),
                     wxICON_EXCLAMATION, this);
        return;
    }
    // The question starts with the selected name, which is already taken, so pressing OK without
    // editing it ends in the refusal for a name that is not distinct. All refusals come before
    // copyConfig, so a failed copy changes neither the project nor the list.
    wxString name;
    if (!AskForText(this, wxS("Please enter an unique name for the new configuration ..."),
                    wxS("Copy configuration"), selected, name))
        return;
    if (name.empty()) {
        wxMessageBox(wxS("Invalid configuration name entered, copy failed!"), GetAppTitle(), wxICON_EXCLAMATION,
                     this);
        return;
    }
    if (m_projectManager->hasConfigNamed(ToRuntime(name))) {
        wxMessageBox(wxS("New configuration MUST have a distinct name, copy failed!"), GetAppTitle(),
                     wxICON_EXCLAMATION, this);
        return;
    }
    m_projectManager->copyConfig(ToRuntime(selected), ToRuntime(name));
    list->AppendName(name);
    FitList();
    m_changed = true;
    // Selected by name because the list is sorted and the copy can land at any position. This
    // moves only the selection in the list; the active configuration is set in
    // TransferDataFromWindow.
    list->SelectName(name);
    m_copied = true;
    FindWindow(ID_CONFIGS_REMOVE)->Enable();
}

void ConfigsDlgClass::OnRename(wxCommandEvent&)
{
    NameListBox* list = List();
    const int position = list->GetSelection();
    if (position == wxNOT_FOUND) {
        wxMessageBox(wxS("There is no configuration selected, rename failed!"), GetAppTitle(),
                     wxICON_EXCLAMATION, this);
        return;
    }
    // The old name is read before the question and kept, because renameConfig needs it together
    // with the new one. The position stays valid until the Delete below, as nothing alters the
    // list in between.
    const wxString selected = list->NameAt(static_cast<unsigned>(position));
    wxString name;
    if (!AskForText(this, wxS("Please enter a new, unique name for the configuration ..."),
                    wxS("Rename configuration"), selected, name))
        return;
    if (name.empty()) {
        wxMessageBox(wxS("Invalid configuration name entered, rename failed!"), GetAppTitle(),
                     wxICON_EXCLAMATION, this);
        return;
    }
    if (m_projectManager->hasConfigNamed(ToRuntime(name))) {
        wxMessageBox(wxS("New configuration name MUST be distinct, rename failed!"), GetAppTitle(),
                     wxICON_EXCLAMATION, this);
        return;
    }
    m_projectManager->renameConfig(ToRuntime(selected), ToRuntime(name));
    // The list is sorted: the renamed entry goes where its new name belongs.
    list->Delete(position);
    list->AppendName(name);
    FitList();
    // Deleting the old entry took the selection with it, so the renamed entry is selected again,
    // by name since its position may have changed.
    list->SelectName(name);
    m_changed = true;
}

void ConfigsDlgClass::OnRemove(wxCommandEvent&)
{
    NameListBox* list = List();
    const int position = list->GetSelection();
    const int count = static_cast<int>(list->GetCount());
    // The project keeps at least one configuration.
    if (position == wxNOT_FOUND || count < 2)
        return;
    const wxString selected = list->NameAt(static_cast<unsigned>(position));
    // Only the active configuration is asked about; another one is removed without a question.
    if (selected == ToWx(m_projectManager->getActiveConfigName())
        && wxMessageBox(wxS("Warning: You are about to remove the currently active configuration, are you sure?"),
                        GetAppTitle(), wxYES_NO | wxICON_QUESTION, this)
               != wxYES)
        return;
    m_projectManager->removeConfig(ToRuntime(selected));
    list->Delete(position);
    // Here count is still the number before the deletion. With three entries, removing position 2
    // selects 1, while removing position 0 selects 0, the entry that moved up into its place. An
    // entry therefore stays selected for the next button press.
    list->SetSelection(position == count - 1 ? position - 1 : position);
    if (list->GetCount() == 1)
        FindWindow(ID_CONFIGS_REMOVE)->Disable();
    m_changed = true;
}
