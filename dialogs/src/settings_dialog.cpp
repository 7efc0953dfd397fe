/*
 * Runs the project settings dialog: it hands a project to a notebook of pages, fills them from the
 * project's options and writes the edits back on OK. SetProject gives each page its project
 * pointers and then initialises it, so the pages must have been added before. On OK the dialog
 * moves all fields into page members, lets each page check itself and only then writes, so a
 * refused page leaves the project untouched. The pages write through shared helpers that gather
 * two flags, changed and critically changed, which the dialog sums up for its caller.
 */
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include "cpp/StdText.hpp"
#include "dialogs/SettingsDlg.hpp"
#include "dialogs/SettingsPages.hpp"
#include "model/ProjectManager.hpp"
#include "model/ProjectUtilities.hpp"

#include "dialog_support.hpp"

using qzgui::dialogs::OkCancelRow;

namespace {

qzrt::_eSeq<wchar_t> runtimeText(const wxString& text)
{
    return qzrt::runtimeString(text.ToStdWstring());
}

}  // namespace

// ---- SettingsNotebookPage --------------------------------------------------

SettingsNotebookPage::SettingsNotebookPage(wxWindow* notebook)
    : wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER)
{
}

// Pages belong to both project kinds by default. One that returns false here is deleted from the
// notebook by SetProject.
bool SettingsNotebookPage::AppliesToProjectKind(bool)
{
    return true;
}

// The complete sequence for one page on its own. The dialog does not use it, because it would
// write one page's options before the next page had been checked.
bool SettingsNotebookPage::TransferDataFromWindow()
{
    if (!wxPanel::TransferDataFromWindow() || !CheckComplete())
        return false;
    WriteOptions();
    return true;
}

SettingsNotebook* SettingsNotebookPage::Notebook() const
{
    // Gives null when the parent is some other window, which ReportMissing allows for.
    return dynamic_cast<SettingsNotebook*>(GetParent());
}

// Brings the page at fault to the front before the message appears; ChangeSelection does so
// without sending page-changing events. The result is false so that a check can return this call
// directly.
bool SettingsNotebookPage::ReportMissing(const wxString& text)
{
    if (SettingsNotebook* notebook = Notebook())
        if (m_pageIndex < notebook->GetPageCount())
            notebook->ChangeSelection(m_pageIndex);
    wxMessageBox(text, "Missing information", wxOK | wxICON_ERROR, nullptr);
    return false;
}

wxString SettingsNotebookPage::OptionText(qzrt::OptionId::_eEnum id) const
{
    if (m_projectManager == nullptr)
        return wxString();
    return wxString(qzrt::stdWide(m_projectManager->getOptionValue(id)));
}

bool SettingsNotebookPage::OptionActive(qzrt::OptionId::_eEnum id) const
{
    return m_projectManager != nullptr && m_projectManager->isOptionActive(id);
}

int SettingsNotebookPage::OptionInt(qzrt::OptionId::_eEnum id) const
{
    return m_projectManager != nullptr ? m_projectManager->getOptionInt(id) : 0;
}

// Turns a stored number into the index of a control with `count` entries. With offset -1 and count
// 5, "3" gives 2, while "0" gives -1 and "6" gives 5, both reported as wxNOT_FOUND.
int SettingsNotebookPage::OptionIndex(qzrt::OptionId::_eEnum id, int offset, int count) const
{
    const wxString text = OptionText(id);
    // At most four digits, so the value cannot pass 9999 and the conversion below can neither fail
    // nor overflow. Signs and blanks are refused as well.
    if (text.empty() || text.length() > 4 || !qzrt::isAllDigits(runtimeText(text)))
        return wxNOT_FOUND;
    long value = 0;
    text.ToLong(&value);
    value += offset;
    return value >= 0 && value < count ? static_cast<int>(value) : wxNOT_FOUND;
}

void SettingsNotebookPage::NoteChange(bool changed, bool critical)
{
    // The flags only ever go from false to true here, so a later write that changes nothing cannot
    // hide an earlier change. A critical change sets both.
    m_changed = m_changed || changed;
    if (critical)
        m_criticalChanged = m_criticalChanged || changed;
}

void SettingsNotebookPage::WriteString(qzrt::OptionId::_eEnum id, qzrt::OptionType::_eEnum type,
                                       const wxString& value, bool critical)
{
    // An option missing from the project reads as the empty text: left
    // empty, it stays missing.
    if (value.empty() && !m_projectManager->hasOption(id))
        return;
    bool changed = false;
    m_projectManager->setOptionString(id, type, runtimeText(value), nullptr, changed);
    NoteChange(changed, critical);
}

void SettingsNotebookPage::WriteInt(qzrt::OptionId::_eEnum id, qzrt::OptionType::_eEnum type, int value,
                                    bool critical)
{
    // Unlike the text writers, this one has no early return, so the option is handed to the
    // project on each call.
    bool changed = false;
    m_projectManager->setOptionInt(id, type, value, nullptr, changed);
    NoteChange(changed, critical);
}

void SettingsNotebookPage::WriteNumeric(qzrt::OptionId::_eEnum id, qzrt::OptionType::_eEnum type,
                                        const wxString& value, bool critical)
{
    bool changed = false;
    m_projectManager->setOptionNumeric(id, type, runtimeText(value), nullptr, changed);
    NoteChange(changed, critical);
}

void SettingsNotebookPage::WriteActive(qzrt::OptionId::_eEnum id, qzrt::OptionType::_eEnum type, bool active,
                                       bool critical)
{
    bool changed = false;
    m_projectManager->setOptionActive(id, type, active, nullptr, changed);
    NoteChange(changed, critical);
}

// Writes text and active state together. The early return needs both to be the same as before: an
// empty text whose active state differs is still written.
void SettingsNotebookPage::WriteStringActive(qzrt::OptionId::_eEnum id, qzrt::OptionType::_eEnum type,
                                             const wxString& value, bool active, bool critical)
{
    // An option stored without a value reads as the empty text; writing the
    // empty text back would count as a change although nothing was edited.
    if (value.empty() && OptionText(id).empty() && OptionActive(id) == active)
        return;
    bool changed = false;
    m_projectManager->setOptionStringActive(id, type, runtimeText(value), active, nullptr, changed);
    NoteChange(changed, critical);
}

// ---- SettingsNotebook ------------------------------------------------------

SettingsNotebook::SettingsNotebook(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                   long style)
    : wxNotebook(parent, id, position, size, style)
{
}

SettingsNotebookPage* SettingsNotebook::GetSettingsPage(size_t index) const
{
    return dynamic_cast<SettingsNotebookPage*>(GetPage(index));
}

// Prepares the pages for one project. Deleted pages do not come back, so a notebook that has
// served one project kind lacks the pages meant only for the other.
void SettingsNotebook::SetProject(qzrt::ProjectManager* projectManager, qzrt::Environment* environment,
                                  int interactive)
{
    m_projectManager = projectManager;
    m_interactive = interactive;
    const bool isJqx = projectManager != nullptr && projectManager->isJqxProject();
    size_t i = 0;
    while (i < GetPageCount()) {
        SettingsNotebookPage* page = GetSettingsPage(i);
        if (page == nullptr) {
            ++i;
            continue;
        }
        if (!page->AppliesToProjectKind(isJqx)) {
            // Deleting moves the following pages down by one, so `i` must not advance: after page
            // 2 is deleted, the former page 3 is the new page 2. Indexes already given to earlier
            // pages stay right.
            DeletePage(i);
            continue;
        }
        page->m_pageIndex = static_cast<unsigned>(i);
        page->m_projectManager = projectManager;
        page->m_environment = environment;
        // InitDialog leads to the page's TransferDataToWindow, which reads the project; the
        // pointers above must be set first or the page would show empty values.
        page->InitDialog();
        ++i;
    }
}

wxString GetSettingsConfigName(const SettingsNotebook* notebook)
{
    if (notebook == nullptr || notebook->m_projectManager == nullptr)
        return wxString();
    return wxString(qzrt::stdWide(notebook->m_projectManager->getActiveConfigName()));
}

// ---- SettingsDlgClass ------------------------------------------------------

SettingsDlgClass::SettingsDlgClass(wxWindow* parent, wxWindowID id, const wxString& title,
                                   const wxString& configName, const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, configName.empty() ? title : title + " (" + configName + ")", pos, size, style)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_notebook = new SettingsNotebook(this);
    m_notebook->AddPage(new SettingsErrorReportingDlgClass(m_notebook), "Error reporting");
    m_notebook->AddPage(new SettingsPreprocessorDlgClass(m_notebook), "C/C++ compiler");
    m_notebook->AddPage(new SettingsValidationDlgClass(m_notebook), "Verification");
    m_notebook->AddPage(new SettingsCodeGenDlgClass(m_notebook), "Code generation");
    m_notebook->AddPage(new SettingsBuildDlgClass(m_notebook), "Build");
    m_notebook->AddPage(new SettingsMiscDlgClass(m_notebook), "Miscellaneous");
    top->Add(m_notebook, 0, wxEXPAND | wxALL, 5);
    top->Add(OkCancelRow(this), 0, wxALIGN_CENTER_HORIZONTAL);
    SetSizerAndFit(top);
    // The toolkit fits the dialog again when it makes its window, with the
    // theme's real sizes (the group boxes' label heights among them); the
    // pages' sizes measured before must not stand in for them.
    Bind(wxEVT_CREATE, [this](wxWindowCreateEvent& event) {
        // Without Skip the toolkit's own handling of the event would end here.
        event.Skip();
        // Creation events of child windows travel up to the dialog too; only its own matters.
        if (event.GetWindow() != this)
            return;
        for (size_t i = 0; i < m_notebook->GetPageCount(); ++i)
            m_notebook->GetPage(i)->InvalidateBestSize();
        m_notebook->InvalidateBestSize();
    });
}

// Checks a project without showing the dialog. SetProject has already filled the controls, so the
// validators see the project's values, and no option is written.
bool SettingsDlgClass::ValidateProject(qzrt::ProjectManager& projectManager, qzrt::Environment* environment)
{
    m_notebook->SetProject(&projectManager, environment, 0);
    return Validate();
}

int SettingsDlgClass::ShowModalWithProject(qzrt::ProjectManager& projectManager, qzrt::Environment* environment)
{
    m_notebook->SetProject(&projectManager, environment, 1);
    // ShowModal fills the pages again through TransferDataToWindow. OK runs Validate and then
    // TransferDataFromWindow, and a false from either keeps the dialog open.
    return ShowModal();
}

bool SettingsDlgClass::Validate()
{
    // Stops at the first page that fails, so the user is not met with complaints from several
    // pages at once.
    for (size_t i = 0; i < m_notebook->GetPageCount(); ++i)
        if (!m_notebook->GetPage(i)->Validate())
            return false;
    return true;
}

bool SettingsDlgClass::TransferDataToWindow()
{
    bool ok = true;
    // The transfer stands before `&& ok` so that the remaining pages are still filled after one
    // has failed.
    for (size_t i = 0; i < m_notebook->GetPageCount(); ++i)
        ok = m_notebook->GetPage(i)->TransferDataToWindow() && ok;
    // The pages show the project's values now (and the pages of the other
    // project kind are gone): the dialog is fitted again to the largest.
    m_notebook->InvalidateBestSize();
    if (GetSizer() != nullptr)
        GetSizer()->SetSizeHints(this);
    return ok;
}

bool SettingsDlgClass::TransferDataFromWindow()
{
    // Three passes, each over all pages: collect, check, write. Merging them would let the first
    // pages reach the project before a later page refuses.
    const size_t count = m_notebook->GetPageCount();
    // The qualified call skips the page's own override, which would check and write at once; here
    // the validators only copy fields into members.
    for (size_t i = 0; i < count; ++i)
        if (!m_notebook->GetPage(i)->wxWindow::TransferDataFromWindow())
            return false;
    for (size_t i = 0; i < count; ++i) {
        SettingsNotebookPage* page = m_notebook->GetSettingsPage(i);
        if (page != nullptr && !page->CheckComplete())
            return false;
    }
    bool changed = false;
    bool critical = false;
    for (size_t i = 0; i < count; ++i) {
        SettingsNotebookPage* page = m_notebook->GetSettingsPage(i);
        if (page == nullptr)
            continue;
        // The page's flags are complete only after this call, so they are read behind it.
        page->WriteOptions();
        changed = changed || page->m_changed;
        critical = critical || page->m_criticalChanged;
    }
    // Set only when every page was written; a refused OK leaves the previous results in place.
    m_settingsChanged = changed;
    m_criticalChanged = critical;
    return true;
}
