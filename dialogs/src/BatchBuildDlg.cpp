/*
 * Lets the user choose which of a project's configurations to build in one run and hands that list
 * to the project manager. TransferDataToWindow fills the left list from the registered
 * configurations and the right one from the choice held in FrameServices. The add and remove
 * buttons then edit only the right-hand list, so nothing outside the dialog changes until Build is
 * pressed. OnBuild queues the targets and lets wxDialog's own OK handling call
 * TransferDataFromWindow, which writes the choice back to FrameServices.
 */
#include "dialogs/BatchBuildDlg.hpp"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "dialog_support.hpp"
#include "dialogs/DisplayFit.hpp"
#include "dialogs/NameListBox.hpp"
#include "gui_base/FrameServices.hpp"
#include "gui_base/GuiAssert.hpp"
#include "model/ProjectManager.hpp"

using qzgui::dialogs::ToRuntime;
using qzgui::dialogs::ToWx;
using qzgui::dialogs::DefaultCancelRow;
using qzgui::dialogs::FinishControls;

namespace {

const wxChar* const kCaption = wxS("Batch-build");

// Room for a configuration's name in each list, in average characters.
constexpr int kNameCharacters = 40;

// The selected positions, ascending.
wxArrayInt SelectedPositions(const wxListBox& list)
{
    // Sorted because the callers depend on the order: OnAdd appends the names in list order, and
    // OnRemove walks the positions backwards to delete from the highest down.
    wxArrayInt positions;
    list.GetSelections(positions);
    std::sort(positions.begin(), positions.end());
    return positions;
}

}  // namespace

wxBEGIN_EVENT_TABLE(BatchBuildDlgClass, wxDialog)
    EVT_BUTTON(ID_BATCH_REMOVE, BatchBuildDlgClass::OnRemove)
    EVT_BUTTON(ID_BATCH_ADD_ALL, BatchBuildDlgClass::OnAddAll)
    EVT_BUTTON(ID_BATCH_ADD, BatchBuildDlgClass::OnAdd)
    EVT_BUTTON(wxID_OK, BatchBuildDlgClass::OnBuild)
wxEND_EVENT_TABLE()

wxSizer* CreateBatchBuildControls(wxWindow* parent, bool callFit, bool setSizer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* grid = new wxFlexGridSizer(3, 0, 0);
    // Extra space goes to the two list columns and to the row that holds the lists; the button
    // column and the labels keep their size.
    grid->AddGrowableCol(0);
    grid->AddGrowableCol(2);
    grid->AddGrowableRow(1);
    top->Add(grid, 1, wxALIGN_CENTER | wxALL, 5);

    grid->Add(new wxStaticText(parent, wxID_STATIC, wxS("Available configurations:")), 0,
              wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Fills the middle cell of the heading row. The grid places its items left to right, three to
    // a row, so without this spacer the second label would stand above the buttons and the items
    // after it would shift by one cell.
    grid->Add(20, 20, 0, wxALL, 5);
    grid->Add(new wxStaticText(parent, wxID_STATIC, wxS("Target configurations:")), 0,
              wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // The names are the user's: a long one is shortened in its middle, where
    // names that differ only at their ends stay apart, whole in the tooltip.
    grid->Add(new NameListBox(parent, ID_BATCH_AVAILABLE, wxSize(160, 100), wxLB_EXTENDED, kNameCharacters), 1,
              wxEXPAND | wxALL, 5);
    auto* moves = new wxBoxSizer(wxVERTICAL);
    grid->Add(moves, 0, wxALIGN_CENTER | wxALL, 5);
    moves->Add(new wxButton(parent, ID_BATCH_ADD, wxS("Add -->")), 0, wxALIGN_CENTER | wxALL, 5);
    moves->Add(new wxButton(parent, ID_BATCH_ADD_ALL, wxS("Add ALL -->")), 0, wxALIGN_CENTER | wxALL, 5);
    moves->Add(new wxButton(parent, ID_BATCH_REMOVE, wxS("<-- Remove")), 0, wxALIGN_CENTER | wxALL, 5);
    grid->Add(new NameListBox(parent, ID_BATCH_TARGETS, wxSize(160, 100), wxLB_EXTENDED, kNameCharacters), 1,
              wxEXPAND | wxALL, 5);

    top->Add(new wxCheckBox(parent, ID_BATCH_REBUILD_ALL, wxS("Re-build all")), 0, wxLEFT | wxBOTTOM, 10);
    top->Add(new wxCheckBox(parent, ID_BATCH_POST_BUILD, wxS("Run post-build step on each job even if nothing to do")),
             0, wxLEFT | wxBOTTOM, 10);

    top->Add(DefaultCancelRow(parent, wxS("Build")), 0, wxALIGN_CENTER | wxALL, 5);

    return FinishControls(parent, top, callFit, setSizer);
}

BatchBuildDlgClass::BatchBuildDlgClass(wxWindow* parent, qzrt::ProjectManager* projectManager)
    : wxDialog(parent, wxID_ANY, wxS("Batch build manager"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      m_projectManager(projectManager)
{
    CreateBatchBuildControls(this, true, true);
}

NameListBox* BatchBuildDlgClass::Available() const
{
    // Found by id on each call and cast without a check, so the control made under this id must
    // stay a NameListBox. Targets and IsChecked rest on the same rule for their own ids.
    return static_cast<NameListBox*>(FindWindow(ID_BATCH_AVAILABLE));
}

NameListBox* BatchBuildDlgClass::Targets() const
{
    return static_cast<NameListBox*>(FindWindow(ID_BATCH_TARGETS));
}

bool BatchBuildDlgClass::IsChecked(int id) const
{
    return static_cast<wxCheckBox*>(FindWindow(id))->GetValue();
}

// Fills the available list before the targets, because a stored target is kept only if the
// available list holds its name. Without frame services the target list is left empty and the two
// boxes stay unticked.
bool BatchBuildDlgClass::TransferDataToWindow()
{
    NameListBox* available = Available();
    NameListBox* targets = Targets();
    wxArrayString names;
    const auto registered = m_projectManager->getRegisteredConfigs();
    for (int i = 0; i < registered.size(); ++i)
        names.Add(ToWx(registered.at(i)));
    available->SetNames(names);
    QZ_GUI_CHECK("batch_build_dialog", !available->IsEmpty());
    available->SelectName(ToWx(m_projectManager->getActiveConfigName()));

    // Keeps the stored order and takes each name once: stored targets Debug, Old, Debug, with Old
    // no longer registered, give just Debug.
    wxArrayString chosen;
    FrameServices* frame = GetFrameServices();
    if (QZ_GUI_CHECK("batch_build_dialog", frame != nullptr)) {
        // Targets whose configuration is gone (removed or renamed) are dropped.
        for (const wxString& name : frame->m_batchTargets)
            if (available->FindName(name) != wxNOT_FOUND && chosen.Index(name, true) == wxNOT_FOUND)
                chosen.Add(name);
        static_cast<wxCheckBox*>(FindWindow(ID_BATCH_REBUILD_ALL))->SetValue(frame->m_batchRebuildAll);
        static_cast<wxCheckBox*>(FindWindow(ID_BATCH_POST_BUILD))->SetValue(frame->m_batchPostBuildAlways);
    }
    targets->SetNames(chosen);
    // The lists are as wide as the names now in them need.
    qzgui::FitDialogToDisplay(*this);
    return true;
}

bool BatchBuildDlgClass::TransferDataFromWindow()
{
    FrameServices* frame = GetFrameServices();
    // Answers true even without frame services, so the dialog can still close; the choices are
    // then not stored.
    if (!QZ_GUI_CHECK("batch_build_dialog", frame != nullptr))
        return true;
    const NameListBox* targets = Targets();
    // The stored list is replaced, not extended: without the clear, targets from before would stay
    // in front of the ones now shown.
    frame->m_batchTargets.clear();
    for (unsigned i = 0; i < targets->GetCount(); ++i)
        frame->m_batchTargets.push_back(targets->NameAt(i));
    frame->m_batchRebuildAll = IsChecked(ID_BATCH_REBUILD_ALL);
    frame->m_batchPostBuildAlways = IsChecked(ID_BATCH_POST_BUILD);
    return true;
}

// Both add buttons go through here. A name already among the targets is reported and left where it
// is, so OnBuild does not queue a configuration twice.
void BatchBuildDlgClass::AddTarget(const wxString& name)
{
    NameListBox* targets = Targets();
    if (targets->FindName(name) == wxNOT_FOUND) {
        targets->AppendName(name);
        // A longer name than those before widens the list.
        qzgui::FitDialogToDisplay(*this);
    } else
        wxMessageBox(wxString::Format(wxS("Configuration '%s' is already in the target list and will not be re-added!"),
                                      name),
                     kCaption, wxICON_EXCLAMATION, this);
}

void BatchBuildDlgClass::OnAdd(wxCommandEvent&)
{
    const NameListBox* available = Available();
    const wxArrayInt selected = SelectedPositions(*available);
    if (selected.empty()) {
        wxMessageBox(wxS("No configurations are selected to add, please select at least one from the available "
                         "configurations list!"),
                     kCaption, wxICON_EXCLAMATION, this);
        return;
    }
    for (int position : selected)
        AddTarget(available->NameAt(static_cast<unsigned>(position)));
}

// Each name that is already a target brings up its own message: with three configurations
// available and one of them a target, two are added and one box is shown.
void BatchBuildDlgClass::OnAddAll(wxCommandEvent&)
{
    const NameListBox* available = Available();
    for (unsigned i = 0; i < available->GetCount(); ++i)
        AddTarget(available->NameAt(i));
}

void BatchBuildDlgClass::OnRemove(wxCommandEvent&)
{
    wxListBox* targets = Targets();
    const wxArrayInt selected = SelectedPositions(*targets);
    if (selected.empty()) {
        wxMessageBox(wxS("No targets are selected to remove!"), kCaption, wxICON_EXCLAMATION, this);
        return;
    }
    // Deletes from the highest position down, since a deletion moves the later entries up. With 1
    // and 3 selected, 3 goes first and 1 still means the same entry; in the other order, 3 would
    // by then be the old 4.
    for (size_t i = selected.size(); i-- > 0;)
        targets->Delete(selected[i]);
}

void BatchBuildDlgClass::OnBuild(wxCommandEvent& event)
{
    const NameListBox* targets = Targets();
    if (targets->IsEmpty()) {
        wxMessageBox(wxS("No targets selected, please add at least one from the available configurations list!"),
                     kCaption, wxICON_EXCLAMATION, this);
        // Returning without event.Skip() ends the handling of the click here, so the dialog stays
        // open with its lists as they were. The same happens when the re-build question is
        // answered No.
        return;
    }
    const bool rebuildAll = IsChecked(ID_BATCH_REBUILD_ALL);
    if (rebuildAll
        && wxMessageBox(wxS("You have opted to force a re-build of all chosen targets, are you sure?"), kCaption,
                        wxYES_NO | wxICON_QUESTION, this)
               != wxYES)
        return;

    // Comes after both early returns, so a refused or declined build never touches the project
    // manager's batch. The targets are added in list order, and nextBatchConfig is called once,
    // after the last of them. From here on the dialog should go on to close:
    // TransferDataFromWindow answers true on both its paths and so does not hold it open.
    m_projectManager->beginBatch();
    for (unsigned i = 0; i < targets->GetCount(); ++i)
        m_projectManager->addBatchConfig(ToRuntime(targets->NameAt(i)));
    m_projectManager->nextBatchConfig();
    // Set only on the path that goes on to build: 2 when all targets are to be re-built, otherwise
    // 1.
    m_buildMode = rebuildAll ? 2 : 1;
    // The dialog's own OK handling transfers the choices and ends it.
    event.Skip();
}
