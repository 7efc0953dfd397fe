/*
 * Lets the user choose which runtime checks to generate, in a dialog built from three constant
 * tables. When it is shown, values go from *m_checkValues into the bool and level members and from
 * there into the check boxes and radio buttons; OK sends them back along the same path. Generic
 * validators carry the flags, while showLevel and readLevel carry the two radio groups. The
 * options are written only in OnOK, so Cancel leaves them as they were.
 */
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/valgen.h>

#include "dialog_support.hpp"
#include "dialogs/SettingsRtcDlg.hpp"

using qzgui::dialogs::GroupBoxSizer;
using qzrt::OptionId;

namespace {

// One row ties a check box to its option and to the member between them, so the constructor and
// both transfers can loop over the same table.
struct FlagCheck {
    int id;
    const char* label;
    OptionId::_eEnum option;
    bool SettingsRtcDlgClass::*member;
};

// In id order, which is also the order of the grid and of the writes.
const FlagCheck kFlags[] = {
    {SettingsRtcDlgClass::ID_PRECON, "Pre condition", OptionId::SetGenPreconChks, &SettingsRtcDlgClass::m_preconChks},
    {SettingsRtcDlgClass::ID_CONSTRAIN_TYPE, "Type constraint", OptionId::SetGenConstrainTypeChks,
     &SettingsRtcDlgClass::m_constrainTypeChks},
    {SettingsRtcDlgClass::ID_PST_ASSERT, "Post assert", OptionId::SetGenPstAssertChks,
     &SettingsRtcDlgClass::m_pstAssertChks},
    {SettingsRtcDlgClass::ID_RECURSION_VARIANT, "Recursion variant", OptionId::SetGenRecVariantChks,
     &SettingsRtcDlgClass::m_recursionVariantChks},
    {SettingsRtcDlgClass::ID_POSTCON, "Post condition", OptionId::SetGenPostconChks,
     &SettingsRtcDlgClass::m_postconChks},
    {SettingsRtcDlgClass::ID_ALL_GUARD_FALSE, "All guards false", OptionId::SetGenAllGuardFalseChks,
     &SettingsRtcDlgClass::m_allGuardFalseChks},
    {SettingsRtcDlgClass::ID_EMB_ASSERT, "Embedded assert", OptionId::SetGenEmbAssertChks,
     &SettingsRtcDlgClass::m_embAssertChks},
};

// The level is stored because it can differ from the button's position: the last class button has
// index 3 but level 4.
struct LevelButton {
    int id;
    const char* label;
    int level;
};

// The last row doubles as the fallback of showLevel and readLevel, so reordering the rows changes
// more than the layout.
const LevelButton kLoopLevels[] = {
    {SettingsRtcDlgClass::ID_LOOP_NONE, "None", 0},
    {SettingsRtcDlgClass::ID_LOOP_VARIANT, "Variant only", 1},
    {SettingsRtcDlgClass::ID_LOOP_INVARIANT, "Invariant only", 2},
    {SettingsRtcDlgClass::ID_LOOP_ALL, "All", 3},
};

// Level 1 has no button.
const LevelButton kClassLevels[] = {
    {SettingsRtcDlgClass::ID_CLASS_NONE, "None", 0},
    {SettingsRtcDlgClass::ID_CLASS_DESCENDANTS, "Support checks in descendant classes", 2},
    {SettingsRtcDlgClass::ID_CLASS_CONSTRUCTOR_EXIT, "On exit from constructor or schema", 3},
    {SettingsRtcDlgClass::ID_CLASS_ALL_METHODS, "On all method entry or exit", 4},
};

template <size_t N>
void addLevelGroup(wxWindow* dialog, wxBoxSizer* top, const char* caption, const LevelButton (&buttons)[N],
                   int columns)
{
    auto* box = new GroupBoxSizer(wxVERTICAL, dialog, caption);
    auto* grid = new wxFlexGridSizer(columns, 0, 0);
    // wxRB_GROUP on the first button alone starts a group that the later ones join; on each button
    // it would split them into groups of one.
    for (size_t i = 0; i < N; ++i)
        grid->Add(new wxRadioButton(box->GetStaticBox(), buttons[i].id, buttons[i].label, wxDefaultPosition,
                                    wxDefaultSize, i == 0 ? wxRB_GROUP : 0),
                  0, wxALL, 5);
    box->Add(grid, 0, wxEXPAND);
    top->Add(box, 0, wxEXPAND | wxALL, 5);
}

// Checks the button of `level`, the last one for any level without its own
// (GTK cannot uncheck a group, so exactly one button is always checked).
template <size_t N>
void showLevel(wxWindow* dialog, const LevelButton (&buttons)[N], int level)
{
    // Class level 1 matches no row, so the id stays that of the last button and readLevel later
    // returns 4.
    int id = buttons[N - 1].id;
    for (const LevelButton& b : buttons)
        if (b.level == level)
            id = b.id;
    // The pointer is used unchecked, so addLevelGroup must already have created a button for each
    // row of this table.
    static_cast<wxRadioButton*>(dialog->FindWindow(id))->SetValue(true);
}

template <size_t N>
int readLevel(wxWindow* dialog, const LevelButton (&buttons)[N])
{
    for (const LevelButton& b : buttons)
        if (static_cast<wxRadioButton*>(dialog->FindWindow(b.id))->GetValue())
            return b.level;
    // Reached only when no button is checked; it mirrors the fallback in showLevel.
    return buttons[N - 1].level;
}

}  // namespace

SettingsRtcDlgClass::SettingsRtcDlgClass(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Runtime checks", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* general = new GroupBoxSizer(wxVERTICAL, this, "General runtime checks to generate");
    auto* grid = new wxFlexGridSizer(4, 0, 0);
    for (const FlagCheck& flag : kFlags) {
        auto* box = new wxCheckBox(general->GetStaticBox(), flag.id, flag.label);
        // The validator keeps the member's address and fills it directly; the control stores its
        // own clone, so a temporary will do here.
        box->SetValidator(wxGenericValidator(&(this->*flag.member)));
        grid->Add(box, 0, wxALL, 5);
    }
    general->Add(grid, 0, wxEXPAND);
    top->Add(general, 0, wxEXPAND | wxALL, 5);
    addLevelGroup(this, top, "Loop checks to generate", kLoopLevels, 4);
    addLevelGroup(this, top, "Class invariant checks to generate", kClassLevels, 2);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 5);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
    // Comes after all the controls are added, because the fit takes the window size from the
    // sizer's contents.
    SetSizerAndFit(top);
    // OnOK does not skip the event, so wxDialog's own OK handling does not run and OnOK has to
    // validate, transfer and close by itself.
    Bind(wxEVT_BUTTON, &SettingsRtcDlgClass::OnOK, this, wxID_OK);
}

// The members are loaded before the base call, whose validators copy them into the check boxes.
// With a null m_checkValues the members' present values are shown.
bool SettingsRtcDlgClass::TransferDataToWindow()
{
    if (m_checkValues != nullptr) {
        for (const FlagCheck& flag : kFlags)
            this->*flag.member = qzrt::runtimeCheckFlag(*m_checkValues, flag.option);
        m_loopInvarChks = qzrt::runtimeCheckLevel(*m_checkValues, OptionId::SetGenLoopInvarChks);
        m_classInvarChks = qzrt::runtimeCheckLevel(*m_checkValues, OptionId::SetGenClassInvarChks);
    }
    if (!wxDialog::TransferDataToWindow())
        return false;
    showLevel(this, kLoopLevels, m_loopInvarChks);
    showLevel(this, kClassLevels, m_classInvarChks);
    return true;
}

// Updates the members only; the level members are already changed even if the base transfer then
// fails.
bool SettingsRtcDlgClass::TransferDataFromWindow()
{
    m_loopInvarChks = readLevel(this, kLoopLevels);
    m_classInvarChks = readLevel(this, kClassLevels);
    return wxDialog::TransferDataFromWindow();
}

void SettingsRtcDlgClass::OnOK(wxCommandEvent&)
{
    // A failed check or transfer keeps the dialog open with the options untouched.
    if (!Validate() || !TransferDataFromWindow())
        return;
    if (m_checkValues != nullptr) {
        for (const FlagCheck& flag : kFlags)
            qzrt::setRuntimeCheckFlag(*m_checkValues, flag.option, this->*flag.member);
        qzrt::setRuntimeCheckLevel(*m_checkValues, OptionId::SetGenLoopInvarChks, m_loopInvarChks);
        qzrt::setRuntimeCheckLevel(*m_checkValues, OptionId::SetGenClassInvarChks, m_classInvarChks);
    }
    EndModal(wxID_OK);
}
