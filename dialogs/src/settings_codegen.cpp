// The "Code generation" page of the project settings dialog.
#include <vector>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "cpp/StdText.hpp"
#include "dialog_support.hpp"
#include "dialogs/SettingsPages.hpp"
#include "dialogs/TextEntryDlg.hpp"
#include "dialogs/SettingsRtcDlg.hpp"
#include "dialogs/Validators.hpp"
#include "gui_base/FilteredTextValidator.hpp"
#include "gui_base/GuiUtils.hpp"
#include "gui_base/TextField.hpp"
#include "gui_base/UiSeams.hpp"
#include "model/ProjectManager.hpp"
#include "model/ProjectUtilities.hpp"

using qzgui::dialogs::GroupBoxSizer;
using qzrt::OptionId;
using qzrt::OptionType;

namespace {

// Stands in for a real event when a handler is called directly. The handlers that get it ignore
// their argument; OnTargetLanguageChanged reads the selection from its event and so cannot be
// called with this one.
wxCommandEvent noEvent;

// One line of a choice control: `label` is what the user sees, `value` is the text kept in the
// project. The position in the table is also the selection index of the control, so both lookups
// below work by index.
struct ChoiceEntry {
    const char* label;
    const char* value;
};

const ChoiceEntry kCompilers[] = {
    {"ISO Standard", "ISO"}, {"Borland", "Borland"}, {"GCC", "Gcc"}, {"Visual C++", "Microsoft"}};
// The order matters beyond the display: RefreshPackageNameState enables the package name for
// positions 2 to 5, which are the two C++ entries, C# and Java. Inserting or moving an entry means
// adjusting that range.
const ChoiceEntry kLanguages[] = {{"Ada 2005", "Ada95"}, {"Ada (SPARK)", "SPARK"}, {"C++ (full)", "C++"},
                                  {"C++ (Embedded)", "EmbeddedC++"}, {"C#", "C#"}, {"Java", "Java"}};
const ChoiceEntry kCharSets[] = {{"Unicode", "0"}};

// The labels are added in table order and the control does not sort them, which keeps a selection
// index valid as an index into `entries`. The width of 100 is only a start; KeepItemsWhole can
// raise it, and must run after the labels are in.
template <size_t N>
wxChoice* makeChoice(wxWindow* parent, int id, const ChoiceEntry (&entries)[N])
{
    wxArrayString labels;
    for (const ChoiceEntry& e : entries)
        labels.Add(e.label);
    auto* choice = new wxChoice(parent, id, wxDefaultPosition, wxSize(100, -1), labels);
    qzgui::dialogs::KeepItemsWhole(choice);
    return choice;
}

// The entry whose stored text is exactly `text`, or wxNOT_FOUND.
template <size_t N>
int indexOf(const ChoiceEntry (&entries)[N], const wxString& text)
{
    // The comparison is case-sensitive: "Gcc" is found at position 2 of kCompilers, while "gcc"
    // gives wxNOT_FOUND and leaves the control without a selection.
    for (size_t i = 0; i < N; ++i)
        if (text == entries[i].value)
            return static_cast<int>(i);
    return wxNOT_FOUND;
}

// The stored text of the choice's entry; `stored` when it shows none.
template <size_t N>
wxString valueOf(const ChoiceEntry (&entries)[N], int index, const wxString& stored)
{
    // wxNOT_FOUND is -1 and fails the range test, so a project text that no entry stands for is
    // written back as it was read instead of being replaced by a default.
    return index >= 0 && index < static_cast<int>(N) ? wxString(entries[index].value) : stored;
}

// Finds a radio button anywhere below the page by its id. The cast is unchecked and callers use
// the result at once, so `id` must belong to a radio button that the constructor made.
wxRadioButton* radio(wxWindow* page, int id)
{
    return static_cast<wxRadioButton*>(page->FindWindow(id));
}

// The pieces of `text` between any of `separators`, without blanks, empty
// pieces dropped.
std::vector<wxString> splitWords(const wxString& text, const wchar_t* separators)
{
    // Starts with the whole text as one piece and splits every piece again for each separator.
    // With ",;" the text "a,b;c" becomes "a" and "b;c" after the first round, and "a", "b" and "c"
    // after the second.
    std::vector<qzrt::_eSeq<wchar_t>> pieces{qzrt::runtimeString(text.ToStdWstring())};
    for (const wchar_t* sep = separators; *sep != 0; ++sep) {
        std::vector<qzrt::_eSeq<wchar_t>> next;
        for (const auto& piece : pieces) {
            const auto parts = qzrt::splitList(piece, *sep, true);
            for (int i = 0; i < parts.size(); ++i)
                next.push_back(parts.at(i));
        }
        pieces.swap(next);
    }
    std::vector<wxString> words;
    for (const auto& piece : pieces)
        words.emplace_back(qzrt::stdWide(piece));
    return words;
}

}  // namespace

// Creates the controls only; their values arrive later through TransferDataToWindow. Each control
// in a group is a child of that group's static box, not of the page, and is found again by its id.
// The validators receive addresses of members because the project and the environment are not set
// until SettingsNotebook::SetProject runs.
SettingsCodeGenDlgClass::SettingsCodeGenDlgClass(wxWindow* notebook) : SettingsNotebookPage(notebook)
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* target = new GroupBoxSizer(wxVERTICAL, this, "Target platform");
    wxStaticBox* targetBox = target->GetStaticBox();
    auto* targetGrid = new wxFlexGridSizer(3, 0, 0);
    for (int col = 0; col < 3; ++col)
        targetGrid->AddGrowableCol(col);
    targetGrid->Add(new wxStaticText(targetBox, wxID_ANY, "Target compiler:"), 0, wxALL, 5);
    targetGrid->Add(new wxStaticText(targetBox, wxID_ANY, "Target language:"), 0, wxALL, 5);
    targetGrid->Add(new wxStaticText(targetBox, wxID_ANY, "Character set:"), 0, wxALL, 5);
    m_compiler = makeChoice(targetBox, ID_CG_COMPILER, kCompilers);
    m_language = makeChoice(targetBox, ID_CG_LANGUAGE, kLanguages);
    m_charSet = makeChoice(targetBox, ID_CG_CHARSET, kCharSets);
    // With a single entry there is nothing to choose. WriteOptions still goes through valueOf, so
    // a different stored character set survives.
    m_charSet->Disable();
    targetGrid->Add(m_compiler, 0, wxALL, 5);
    targetGrid->Add(m_language, 0, wxALL, 5);
    targetGrid->Add(m_charSet, 0, wxALL, 5);
    target->Add(targetGrid, 0, wxEXPAND);
    top->Add(target, 0, wxEXPAND | wxALL, 5);

    auto* middle = new wxFlexGridSizer(2, 0, 0);
    auto* layout = new GroupBoxSizer(wxVERTICAL, this, "Output layout");
    wxStaticBox* layoutBox = layout->GetStaticBox();
    auto* layoutGrid = new wxFlexGridSizer(2, 0, 0);
    layoutGrid->Add(new wxStaticText(layoutBox, wxID_ANY, "Chars per indent:"), 0, wxALL, 5);
    layoutGrid->Add(new wxStaticText(layoutBox, wxID_ANY, "Max line length:"), 0, wxALL, 5);
    auto* indent = new qzgui::TextField(layoutBox, ID_CG_INDENT, "4", 10);
    indent->SetValidator(qzgui::FilteredTextValidator(wxFILTER_NUMERIC, &m_indentText));
    // The indent is shown but cannot be edited on this page; WriteOptions writes m_indentText as
    // an inactive option.
    indent->Disable();
    auto* width = new qzgui::TextField(layoutBox, ID_CG_LINE_WIDTH, wxEmptyString, 10);
    width->SetValidator(qzgui::FilteredTextValidator(wxFILTER_NUMERIC, &m_lineWidthText));
    layoutGrid->Add(indent, 0, wxALL, 5);
    layoutGrid->Add(width, 0, wxALL, 5);
    layout->Add(layoutGrid);
    auto* braces = new wxBoxSizer(wxHORIZONTAL);
    // wxRB_GROUP opens a new group and the radio buttons created after it join until the next one
    // with the flag. The two brace buttons must therefore be created one after the other, the
    // flagged one first.
    braces->Add(new wxRadioButton(layoutBox, ID_CG_NEWLINE_BRACE, "Newline before brace", wxDefaultPosition,
                                  wxDefaultSize, wxRB_GROUP),
                0, wxALL, 5);
    braces->Add(new wxRadioButton(layoutBox, ID_CG_NO_NEWLINE_BRACE, "No newline before brace"), 0, wxALL, 5);
    layout->Add(braces);
    middle->Add(layout, 0, wxEXPAND | wxALL, 5);
    auto* additional = new GroupBoxSizer(wxVERTICAL, this, "Additional settings:");
    wxStaticBox* additionalBox = additional->GetStaticBox();
    additional->Add(new wxStaticText(additionalBox, wxID_ANY, "Namespace or package name:"), 0, wxALL, 5);
    auto* package = new qzgui::TextField(additionalBox, ID_CG_PACKAGE, wxEmptyString, 22);
    package->SetValidator(PackageNameValidator(&m_packageName, &m_environment, "'Code generation' tab", Notebook()));
    additional->Add(package, 0, wxALL, 5);
    middle->Add(additional, 0, wxEXPAND | wxALL, 5);
    top->Add(middle, 0, wxEXPAND);

    auto* lower = new wxFlexGridSizer(2, 0, 0);
    // Only the second column takes up extra width, so the output directory grows with the dialog
    // and the word list does not.
    lower->AddGrowableCol(1);
    auto* words = new GroupBoxSizer(wxVERTICAL, this, "Extra reserved words");
    wxStaticBox* wordsBox = words->GetStaticBox();
    // Big enough for the toolkit's scroll bars: at 30 by 40 pixels GTK has
    // no room for them once words are listed and complains.
    m_reservedWordList = new wxListBox(wordsBox, ID_CG_RESERVED_LIST, wxDefaultPosition, wxSize(100, 80), 0,
                                       nullptr, wxLB_SINGLE | wxLB_HSCROLL);
    words->Add(m_reservedWordList, 1, wxEXPAND | wxALL, 5);
    auto* wordButtons = new wxBoxSizer(wxHORIZONTAL);
    wordButtons->Add(new wxButton(wordsBox, ID_CG_RESERVED_ADD, "Add"), 0, wxALL, 5);
    wordButtons->Add(new wxButton(wordsBox, ID_CG_RESERVED_REMOVE, "Remove"), 0, wxALL, 5);
    words->Add(wordButtons);
    lower->Add(words, 1, wxEXPAND | wxALL, 5);
    auto* output = new GroupBoxSizer(wxVERTICAL, this, "Output directory");
    wxStaticBox* outputBox = output->GetStaticBox();
    output->Add(new wxStaticText(outputBox, wxID_ANY, "You can enter a path or use the Browse button"), 0, wxALL,
                5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* folder = new qzgui::TextField(outputBox, ID_CG_OUTPUT_DIR, wxEmptyString, 10);
    // The validator works on m_outputDir, which means that a typed path reaches the member when
    // data is transferred from the window, not while the user types.
    folder->SetValidator(PathValidator(&m_outputDir, PATH_OUTPUT_DIRECTORY, &m_projectManager, &m_environment,
                                       "'Code generation' tab", Notebook()));
    row->Add(folder, 1, wxALL, 5);
    row->Add(new wxButton(outputBox, ID_CG_OUTPUT_BROWSE, "Browse..."), 0, wxALL, 5);
    output->Add(row, 0, wxEXPAND);
    auto* where = new wxBoxSizer(wxHORIZONTAL);
    where->Add(new wxRadioButton(outputBox, ID_CG_SPECIFIED_DIR, "Specified directory", wxDefaultPosition,
                                 wxDefaultSize, wxRB_GROUP),
               0, wxALL, 5);
    where->Add(new wxRadioButton(outputBox, ID_CG_SOURCE_DIR, "Source file directory"), 0, wxALL, 5);
    output->Add(where);
    lower->Add(output, 1, wxEXPAND | wxALL, 5);
    top->Add(lower, 0, wxEXPAND);

    auto* checks = new GroupBoxSizer(wxVERTICAL, this, "Runtime checks");
    wxStaticBox* checksBox = checks->GetStaticBox();
    checks->Add(20, 10);
    checks->Add(new wxStaticText(checksBox, wxID_ANY,
                                 "  Choose one of the defaults and modify with the customize button..."),
                0, wxALL, 5);
    auto* presetRow = new wxBoxSizer(wxHORIZONTAL);
    auto* presets = new wxFlexGridSizer(4, 0, 0);
    // Starts the group of four presets, so checking one of them clears the other three.
    presets->Add(new wxRadioButton(checksBox, ID_CG_RTC_NONE, "None", wxDefaultPosition, wxDefaultSize, wxRB_GROUP),
                 0, wxALL, 5);
    presets->Add(new wxRadioButton(checksBox, ID_CG_RTC_SOME, "Some"), 0, wxALL, 5);
    presets->Add(new wxRadioButton(checksBox, ID_CG_RTC_ALL, "All"), 0, wxALL, 5);
    presets->Add(new wxRadioButton(checksBox, ID_CG_RTC_CUSTOM, "Custom"), 0, wxALL, 5);
    presetRow->Add(presets);
    presetRow->Add(new wxButton(checksBox, ID_CG_RTC_CUSTOMIZE, "Customize..."), 0, wxALL, 5);
    checks->Add(presetRow);
    top->Add(checks, 0, wxEXPAND | wxALL, 5);
    // No fixed minimum: measured before the page is on screen it would be
    // smaller than the page; the notebook asks the sizer when it lays out.
    SetSizer(top);

    // The controls sit inside static boxes, but their command events travel up through the parents
    // to the page, where the ids tell them apart. Setting a radio button or a choice from code
    // sends no such event, so code that does so must call the matching handler itself.
    Bind(wxEVT_RADIOBUTTON, &SettingsCodeGenDlgClass::OnRtcCustom, this, ID_CG_RTC_CUSTOM);
    Bind(wxEVT_RADIOBUTTON, &SettingsCodeGenDlgClass::OnRtcAll, this, ID_CG_RTC_ALL);
    Bind(wxEVT_RADIOBUTTON, &SettingsCodeGenDlgClass::OnRtcSome, this, ID_CG_RTC_SOME);
    Bind(wxEVT_RADIOBUTTON, &SettingsCodeGenDlgClass::OnRtcNone, this, ID_CG_RTC_NONE);
    Bind(wxEVT_RADIOBUTTON, &SettingsCodeGenDlgClass::OnSourceDirRadio, this, ID_CG_SOURCE_DIR);
    Bind(wxEVT_RADIOBUTTON, &SettingsCodeGenDlgClass::OnSpecifiedDirRadio, this, ID_CG_SPECIFIED_DIR);
    Bind(wxEVT_BUTTON, &SettingsCodeGenDlgClass::OnRemoveReservedWord, this, ID_CG_RESERVED_REMOVE);
    Bind(wxEVT_BUTTON, &SettingsCodeGenDlgClass::OnAddReservedWord, this, ID_CG_RESERVED_ADD);
    Bind(wxEVT_BUTTON, &SettingsCodeGenDlgClass::OnBrowseOutputDir, this, ID_CG_OUTPUT_BROWSE);
    Bind(wxEVT_BUTTON, &SettingsCodeGenDlgClass::OnCustomizeRtc, this, ID_CG_RTC_CUSTOMIZE);
    Bind(wxEVT_CHOICE, &SettingsCodeGenDlgClass::OnTargetLanguageChanged, this, ID_CG_LANGUAGE);
}

// Works in a fixed order: project values into members, members into the text fields through the
// validators, then the choices, list and radio buttons by hand. Without a project the option
// readers give empty texts, false and 0, so the page can still be filled.
bool SettingsCodeGenDlgClass::TransferDataToWindow()
{
    // The three stored texts are kept beside the controls because WriteOptions falls back on them
    // when a choice shows no selection.
    m_storedCompiler = OptionText(OptionId::SetCompMakVerSub);
    m_storedLanguage = OptionText(OptionId::SetTargetLanguage);
    m_storedCharSet = OptionText(OptionId::SetTargetCharSet);
    m_indentText = OptionText(OptionId::SetIndentAmount);
    m_lineWidthText = OptionText(OptionId::SetOpWidth);
    m_packageName = OptionText(OptionId::SetJavaPkgName);
    const int layoutStyle = OptionInt(OptionId::SetOpLayoutStyle);
    m_outputDir = OptionText(OptionId::SetTargetPath);
    // The path and its active flag are separate facts: the flag decides between "Specified
    // directory" and "Source file directory", and a path can be stored while inactive.
    const bool specifiedDir = OptionActive(OptionId::SetTargetPath);
    m_rtcPreset = OptionInt(OptionId::QZwhichRtChks);
    if (m_projectManager != nullptr)
        m_runtimeChecks = m_projectManager->getRuntimeCheckValues();
    // An older project may lack some of the checks.
    qzrt::completeRuntimeChecks(m_runtimeChecks);
    // The base class runs the validators, which copy the text members into their fields. Members
    // loaded after this call would not reach the fields.
    if (!wxPanel::TransferDataToWindow())
        return false;

    // A stored text no entry stands for shows no selection and is kept.
    m_compiler->SetSelection(indexOf(kCompilers, m_storedCompiler));
    const int language = indexOf(kLanguages, m_storedLanguage);
    m_language->SetSelection(language);
    RefreshPackageNameState(language);
    m_charSet->SetSelection(indexOf(kCharSets, m_storedCharSet));

    // The page can be filled more than once, by InitDialog in SetProject and again by the dialog's
    // own transfer. Without clearing, the words would be listed twice.
    m_reservedWordList->Clear();
    for (const wxString& word : splitWords(OptionText(OptionId::SetExtraRsvdWord), L";"))
        m_reservedWordList->Append(word);
    if (m_reservedWordList->GetCount() > 0)
        m_reservedWordList->SetSelection(0);

    // GTK cannot uncheck a radio button: each group gets its winner checked.
    radio(this, layoutStyle == 1 ? ID_CG_NEWLINE_BRACE : ID_CG_NO_NEWLINE_BRACE)->SetValue(true);
    if (specifiedDir) {
        radio(this, ID_CG_SPECIFIED_DIR)->SetValue(true);
        OnSpecifiedDirRadio(noEvent);
    } else {
        radio(this, ID_CG_SOURCE_DIR)->SetValue(true);
        OnSourceDirRadio(noEvent);
    }
    // A preset replaces the check values just read with the preset's own table. Any other number
    // counts as custom and keeps the values from the project.
    switch (m_rtcPreset) {
    case RTC_NONE:
    case RTC_SOME:
    case RTC_ALL:
        UsePreset(m_rtcPreset);
        break;
    default:
        OnRtcCustom(noEvent);
        break;
    }
    return true;
}

// Looks at m_outputDir and not at the field, so the data must have been transferred from the
// window first. The path may stay empty when the source file directory is used.
bool SettingsCodeGenDlgClass::CheckComplete()
{
    if (radio(this, ID_CG_SPECIFIED_DIR)->GetValue() && m_outputDir.empty())
        return ReportMissing("Please specify the output directory");
    return true;
}

// Needs a project manager, since the write helpers use it without a test. It reads both the
// members filled by the validators and the controls themselves, so it must run after the transfer
// and after CheckComplete has accepted the page.
void SettingsCodeGenDlgClass::WriteOptions()
{
    WriteString(OptionId::SetCompMakVerSub, OptionType::Build,
                valueOf(kCompilers, m_compiler->GetSelection(), m_storedCompiler), true);
    WriteString(OptionId::SetTargetLanguage, OptionType::Build,
                valueOf(kLanguages, m_language->GetSelection(), m_storedLanguage), true);
    WriteStringActive(OptionId::SetTargetCharSet, OptionType::Build,
                      valueOf(kCharSets, m_charSet->GetSelection(), m_storedCharSet), false, true);
    WriteStringActive(OptionId::SetIndentAmount, OptionType::Build, m_indentText, false);
    WriteString(OptionId::SetOpWidth, OptionType::Build, m_lineWidthText);
    // A new project keeps an empty name inactive; any name is written active.
    WriteStringActive(OptionId::SetJavaPkgName, OptionType::Build, m_packageName,
                      !m_packageName.empty() || OptionActive(OptionId::SetJavaPkgName), true);
    // Only a stored 1 checks "Newline before brace" on loading; any other value shows as the
    // second button and is written as 2.
    WriteInt(OptionId::SetOpLayoutStyle, OptionType::Build, radio(this, ID_CG_NEWLINE_BRACE)->GetValue() ? 1 : 2);
    // Joins the list as TransferDataToWindow will split it: "alpha" and "beta" become
    // "alpha;beta". An empty list gives an empty text and makes the option inactive.
    wxString words;
    for (unsigned i = 0; i < m_reservedWordList->GetCount(); ++i)
        words += (i == 0 ? "" : ";") + m_reservedWordList->GetString(i);
    WriteStringActive(OptionId::SetExtraRsvdWord, OptionType::Build, words, m_reservedWordList->GetCount() > 0,
                      true);
    // The path is written even when the source file directory is chosen, only inactive, so it is
    // there again if the user switches back later.
    WriteStringActive(OptionId::SetTargetPath, OptionType::Build, m_outputDir,
                      radio(this, ID_CG_SPECIFIED_DIR)->GetValue(), true);
    WriteInt(OptionId::QZwhichRtChks, OptionType::None, m_rtcPreset, true);
    // The checks are written as one set, whichever preset is chosen, and a difference in them
    // counts as a critical change.
    bool changed = false;
    m_projectManager->setRuntimeCheckOptions(m_runtimeChecks, nullptr, changed);
    NoteChange(changed, true);
}

void SettingsCodeGenDlgClass::RefreshPackageNameState(int languageIndex)
{
    // No selection is -1 and falls outside the range, which disables the field for a language this
    // page does not know.
    if (wxWindow* package = FindWindow(ID_CG_PACKAGE))
        package->Enable(languageIndex >= 2 && languageIndex <= 5);
}

// `preset` indexes the table of buttons, so it must be RTC_NONE, RTC_SOME or RTC_ALL and the table
// must keep their order. RTC_CUSTOM has no entry here and goes through OnRtcCustom.
void SettingsCodeGenDlgClass::UsePreset(int preset)
{
    static const int buttons[] = {ID_CG_RTC_NONE, ID_CG_RTC_SOME, ID_CG_RTC_ALL};
    // Checking the preset's button is what takes the check off "Custom".
    radio(this, buttons[preset])->SetValue(true);
    // "Custom" cannot be picked by a click while a preset is in force; the way to it is the
    // "Customize..." button, whose handler enables it again.
    FindWindow(ID_CG_RTC_CUSTOM)->Disable();
    switch (preset) {
    case RTC_NONE:
        m_runtimeChecks.checkValues = qzrt::runtimeChecksPresetNone();
        break;
    case RTC_SOME:
        m_runtimeChecks.checkValues = qzrt::runtimeChecksPresetSome();
        break;
    // Only RTC_ALL arrives here, given what the callers pass.
    default:
        m_runtimeChecks.checkValues = qzrt::runtimeChecksPresetAll();
        break;
    }
    m_rtcPreset = preset;
}

void SettingsCodeGenDlgClass::OnRtcNone(wxCommandEvent&)
{
    UsePreset(RTC_NONE);
}

void SettingsCodeGenDlgClass::OnRtcSome(wxCommandEvent&)
{
    UsePreset(RTC_SOME);
}

void SettingsCodeGenDlgClass::OnRtcAll(wxCommandEvent&)
{
    UsePreset(RTC_ALL);
}

// UsePreset leaves the button disabled, so it is enabled before it is checked. m_rtcPreset is not
// touched: on loading it already holds the stored number, and OnCustomizeRtc sets it after this
// call.
void SettingsCodeGenDlgClass::OnRtcCustom(wxCommandEvent&)
{
    wxRadioButton* custom = radio(this, ID_CG_RTC_CUSTOM);
    custom->Enable();
    custom->SetValue(true);
}

void SettingsCodeGenDlgClass::OnCustomizeRtc(wxCommandEvent&)
{
    auto* dialog = new SettingsRtcDlgClass(this);
    // The dialog gets the page's own check values by pointer, so it must have the pointer before
    // it is shown and must not outlive the page.
    dialog->m_checkValues = &m_runtimeChecks;
    // Any OK turns the setting into custom, even when the values still equal those of a preset.
    if (dialog->ShowModal() == wxID_OK) {
        OnRtcCustom(noEvent);
        m_rtcPreset = RTC_CUSTOM;
    }
    // A dialog made with `new` stays alive after ShowModal returns, whether it was accepted or
    // cancelled, so it is destroyed on both paths.
    dialog->Destroy();
}

void SettingsCodeGenDlgClass::OnSpecifiedDirRadio(wxCommandEvent&)
{
    FindWindow(ID_CG_OUTPUT_DIR)->Enable();
    FindWindow(ID_CG_OUTPUT_BROWSE)->Enable();
}

void SettingsCodeGenDlgClass::OnSourceDirRadio(wxCommandEvent&)
{
    // Disabling leaves the text in the field, so the path is still saved and comes back into use
    // when the other button is checked.
    FindWindow(ID_CG_OUTPUT_DIR)->Disable();
    FindWindow(ID_CG_OUTPUT_BROWSE)->Disable();
}

void SettingsCodeGenDlgClass::OnAddReservedWord(wxCommandEvent&)
{
    wxString typed;
    if (!qzgui::AskForText(this, "You may enter a single keyword or a comma separated list of keywords ...",
                           "Extra keyword entry", wxEmptyString, typed))
        return;
    // The old count tells whether the list was empty. In that case the first word gets selected so
    // that "Remove" has something to act on; otherwise the user's selection stays. Words already
    // listed are not looked for, so a repeated word is appended again.
    const unsigned before = m_reservedWordList->GetCount();
    // The stored list is joined by ";", so an entry must not hold one.
    for (const wxString& word : splitWords(typed, L",;"))
        m_reservedWordList->Append(word);
    if (before == 0 && m_reservedWordList->GetCount() > 0)
        m_reservedWordList->SetSelection(0);
}

void SettingsCodeGenDlgClass::OnRemoveReservedWord(wxCommandEvent&)
{
    // The count is taken before the deletion and made signed, to be compared with a selection that
    // can be -1.
    const int count = static_cast<int>(m_reservedWordList->GetCount());
    const int selected = m_reservedWordList->GetSelection();
    if (count == 0 || selected == wxNOT_FOUND)
        return;
    m_reservedWordList->Delete(selected);
    if (count == 1)
        return;
    // The word that moves into the gap is selected, or the new last one if the end was removed: of
    // 5 words, removing position 1 selects 1 again, and removing position 4 selects 3.
    m_reservedWordList->SetSelection(selected == count - 1 ? count - 2 : selected);
}

void SettingsCodeGenDlgClass::OnBrowseOutputDir(wxCommandEvent&)
{
    // Reads the field directly because m_outputDir may lag behind what the user has typed.
    auto* field = static_cast<wxTextCtrl*>(FindWindow(ID_CG_OUTPUT_DIR));
    wxString start = GetDirPathNoSlash(field->GetValue());
    // Any other result clears the start folder, so the chooser opens without a suggestion.
    if (GetPathKind(m_environment, start) != 2)
        start.clear();
    const wxString chosen = qzgui::ChooseDirectory(
        this, "Select the directory where the compiler output files will be stored.", start, wxDD_DEFAULT_STYLE);
    // A cancelled or refused choice leaves the field alone. An accepted one goes only into the
    // field and reaches m_outputDir with the next transfer.
    if (!chosen.empty() && AcceptChosenName(this, chosen))
        field->SetValue(chosen);
}

void SettingsCodeGenDlgClass::OnTargetLanguageChanged(wxCommandEvent& event)
{
    // The event carries the new position in kLanguages, the same index that loading passes in.
    RefreshPackageNameState(event.GetSelection());
}
