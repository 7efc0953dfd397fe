/*
 * Checks the text of dialog and settings fields and moves it between the controls and the caller's
 * variables. The settings validators share SettingsFieldValidator: each works out a message, and
 * Refuse shows it, leads the user to the field and returns the false that ends Validate. How that
 * looks depends on the notebook: if its m_interactive is 0, the message names the configuration
 * and the field is neither selected nor focused. PathValidator goes further, resolving the text to
 * a full path, testing it on disk and offering to create a missing output directory.
 */
#include "dialogs/Validators.hpp"

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/ctrlsub.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "cpp/StdText.hpp"
#include "dialogs/SettingsDlg.hpp"
#include "gui_base/FrameServices.hpp"
#include "gui_base/GuiAssert.hpp"
#include "gui_base/GuiUtils.hpp"
#include "gui_base/PreprocessorCommand.hpp"
#include "os/OsLib.hpp"

namespace {

// A function-local static is built on the first call, so a hook can be set even while other static
// objects are being constructed.
qzgui::MakeDirectoriesHook& makeDirectoriesHook()
{
    static qzgui::MakeDirectoriesHook hook;
    return hook;
}

// A hook that is set replaces the real creation completely. Its result is read as a
// qzrt::FileError code, so it must return FileError::success when the directory was made.
int makeDirectories(qzrt::Environment& environment, const wxString& path)
{
    if (makeDirectoriesHook())
        return makeDirectoriesHook()(path);
    return qzrt::FilePath::makeDirectories(environment, qzrt::runtimeString(path.ToStdWstring()));
}

wxString creationFailureText(int error)
{
    switch (error) {
    case qzrt::FileError::permError:
        return "Unable to create the directory due to permission problems!";
    case qzrt::FileError::createError:
        return "Failed to create the directory since a directory exists by the same name - this\n"
               "is an internal error, please report it to your software vendor. Thank you!";
    case qzrt::FileError::diskFull:
        return "Unable to create the directory because the disk is full!";
    default:
        return "Failed to create the directory, please try again later!";
    }
}

// The ranges are spelled out in ASCII, so the answer does not depend on the locale: 'é' and '-'
// are both refused.
bool isPackageNameChar(wxUniChar c)
{
    const wxUint32 code = c.GetValue();
    return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')
           || code == '_';
}

// The folder part of an absolute path: everything up to its last "/",
// without that "/" unless it is the root.
wxString directoryPart(const wxString& fullPath)
{
    const int slash = fullPath.Find('/', true);
    if (slash == wxNOT_FOUND)
        return fullPath;
    // For "/out/gen.cpp" the last slash is at 4, Left(5) gives "/out/" and the result is "/out".
    // For "/gen.cpp" the slash is at 0 and the root "/" remains.
    return RemoveTrailingPathSeparator(fullPath.Left(static_cast<size_t>(slash) + 1));
}

}  // namespace

// Setting an empty hook brings back FilePath::makeDirectories.
void qzgui::SetMakeDirectoriesHook(MakeDirectoriesHook hook)
{
    makeDirectoriesHook() = std::move(hook);
}

void ShowValueRequiredMessage(const wxString& fieldName, wxWindow* parent)
{
    wxMessageBox("Please enter a value for " + fieldName, "Value required", wxOK | wxICON_EXCLAMATION, parent);
}

// ---- StringVectorValidator -------------------------------------------------

StringVectorValidator::StringVectorValidator(std::vector<wxString>* strings) : m_strings(strings) {}

// The base is copied explicitly, as a handwritten copy constructor would otherwise
// default-construct it. Copies share the caller's vector, not its contents.
StringVectorValidator::StringVectorValidator(const StringVectorValidator& other)
    : wxValidator(other), m_strings(other.m_strings)
{
}

// wxWidgets attaches a clone to the control rather than the object passed in, so the vector must
// outlive the control.
wxObject* StringVectorValidator::Clone() const
{
    return new StringVectorValidator(*this);
}

bool StringVectorValidator::Validate(wxWindow*)
{
    return true;
}

bool StringVectorValidator::TransferToWindow()
{
    // wxItemContainer is a mixin beside wxWindow, not derived from it, so only a dynamic_cast can
    // reach it from the window pointer.
    auto* items = dynamic_cast<wxItemContainer*>(GetWindow());
    if (items == nullptr || m_strings == nullptr)
        return false;
    // Without clearing first, a second transfer would list each string twice.
    items->Clear();
    for (const wxString& text : *m_strings)
        items->Append(text);
    return true;
}

// The list flows only towards the control, so the vector is left alone. Returning false would make
// the whole dialog's transfer fail.
bool StringVectorValidator::TransferFromWindow()
{
    return true;
}

// ---- NonEmptyTextValidator -------------------------------------------------

NonEmptyTextValidator::NonEmptyTextValidator(const wxString& fieldName, long style, wxString* value)
    : wxTextValidator(style, value), m_fieldName(fieldName)
{
}

NonEmptyTextValidator::NonEmptyTextValidator(const NonEmptyTextValidator& other)
    : wxTextValidator(other), m_fieldName(other.m_fieldName)
{
}

wxObject* NonEmptyTextValidator::Clone() const
{
    return new NonEmptyTextValidator(*this);
}

// Blanks alone count as no value, since "  " strips to an empty string. This test comes before the
// base class's own, so an empty field gets the message with the field name.
bool NonEmptyTextValidator::Validate(wxWindow* parent)
{
    auto* entry = dynamic_cast<wxTextEntry*>(GetWindow());
    if (entry != nullptr && entry->GetValue().Strip(wxString::both).empty()) {
        ShowValueRequiredMessage(m_fieldName, parent ? wxGetTopLevelParent(parent) : nullptr);
        return false;
    }
    return wxTextValidator::Validate(parent);
}

// ---- SettingsFieldValidator ------------------------------------------------

SettingsFieldValidator::SettingsFieldValidator(wxString* value, qzrt::Environment** environment,
                                               const wxString& fieldName, SettingsNotebook* notebook)
    : m_notebook(notebook), m_environment(environment), m_value(value), m_fieldName(fieldName)
{
}

// Only the addresses are copied. As m_environment points to the owner's pointer, a clone also sees
// an environment that the owner assigns later.
SettingsFieldValidator::SettingsFieldValidator(const SettingsFieldValidator& other)
    : wxValidator(other),
      m_notebook(other.m_notebook),
      m_environment(other.m_environment),
      m_value(other.m_value),
      m_fieldName(other.m_fieldName)
{
}

bool SettingsFieldValidator::IsInteractive() const
{
    return m_notebook != nullptr && m_notebook->m_interactive != 0;
}

// Not the opposite of IsInteractive: without a notebook both return false, and the field is then
// treated as part of an ordinary dialog.
bool SettingsFieldValidator::IsUncheckedNotebook() const
{
    return m_notebook != nullptr && m_notebook->m_interactive == 0;
}

wxString SettingsFieldValidator::Suffix() const
{
    return m_notebook != nullptr ? wxString::Format(" (in %s)", m_fieldName) : wxString();
}

// With m_interactive at 0 the box belongs to the frame window, or to the application's top window
// if there are no frame services. Otherwise it belongs to the top-level window around the field.
// The result may be null.
wxWindow* SettingsFieldValidator::MessageParent(wxWindow* parent) const
{
    if (IsUncheckedNotebook()) {
        if (FrameServices* frame = GetFrameServices())
            return frame->GetFrameWindow();
        return wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
    }
    wxWindow* from = parent != nullptr ? parent : GetWindow();
    return from != nullptr ? wxGetTopLevelParent(from) : nullptr;
}

wxString SettingsFieldValidator::ErrorTitle() const
{
    wxString title = "Invalid data";
    if (IsUncheckedNotebook())
        title += " (in " + GetSettingsConfigName(m_notebook) + ")";
    return title;
}

void SettingsFieldValidator::ShowField()
{
    wxWindow* control = GetWindow();
    if (control == nullptr || IsUncheckedNotebook())
        return;
    if (m_notebook != nullptr) {
        // The page is the control's ancestor whose parent is the notebook.
        wxWindow* page = control;
        // Climbs from the control through any nested panels. It also stops at a top-level window,
        // so a control outside the notebook leaves the selected page unchanged.
        while (page != nullptr && page->GetParent() != m_notebook && !page->IsTopLevel())
            page = page->GetParent();
        if (page != nullptr && page->GetParent() == m_notebook) {
            const int index = m_notebook->FindPage(page);
            if (index != wxNOT_FOUND && index != m_notebook->GetSelection())
                m_notebook->SetSelection(static_cast<size_t>(index));
        }
    }
    // Focus comes after the page switch, because a control on a hidden page cannot usefully take
    // it.
    control->SetFocus();
}

// The result is false in every case, so callers can return it directly. The field is focused after
// the message box has closed, otherwise the box would take the focus away again.
bool SettingsFieldValidator::Refuse(const wxString& message, wxWindow* parent)
{
    ShowMessageBox(message, ErrorTitle(), wxOK | wxICON_EXCLAMATION, MessageParent(parent));
    ShowField();
    return false;
}

// ---- PackageNameValidator --------------------------------------------------

PackageNameValidator::PackageNameValidator(wxString* value, qzrt::Environment** environment,
                                           const wxString& fieldName, SettingsNotebook* notebook)
    : SettingsFieldValidator(value, environment, fieldName, notebook)
{
}

wxObject* PackageNameValidator::Clone() const
{
    return new PackageNameValidator(*this);
}

// Returns the error text, or an empty string for a valid name; an empty name is valid too. In
// "a..b" the first dot resets the count to 0, so the second dot finds a zero-length component.
wxString PackageNameValidator::CheckPackageName(const wxString& text, const wxString& suffix)
{
    if (text.empty())
        return wxString();
    const wxString zeroLength = "Package name '%s'%s is invalid.\nThe name contains a zero-length component.";
    size_t componentLength = 0;
    for (wxUniChar c : text) {
        if (c == '.') {
            if (componentLength == 0)
                return wxString::Format(zeroLength, text, suffix);
            componentLength = 0;
        } else if (isPackageNameChar(c)) {
            ++componentLength;
        } else {
            return wxString::Format("Package name '%s'%s is invalid.\nThe name contains an illegal character.",
                                    text, suffix);
        }
    }
    // The last component has no dot after it, so the loop cannot catch "a."; the count left at 0
    // does.
    if (componentLength == 0)
        return wxString::Format(zeroLength, text, suffix);
    return wxString();
}

bool PackageNameValidator::Validate(wxWindow* parent)
{
    auto* control = ControlAs<wxTextCtrl>();
    if (control == nullptr)
        return false;
    // A disabled field is accepted whatever it holds, so the user is not stopped by something that
    // cannot be edited.
    if (!control->IsEnabled())
        return true;
    const wxString message = CheckPackageName(control->GetValue(), Suffix());
    // Refuse runs only when there is a message, so a valid name shows no box.
    return message.empty() || Refuse(message, parent);
}

bool PackageNameValidator::TransferToWindow()
{
    return ShowTextIn<wxTextCtrl>();
}

bool PackageNameValidator::TransferFromWindow()
{
    return ReadTextFrom<wxTextCtrl>();
}

// ---- NumStringValidator ----------------------------------------------------

NumStringValidator::NumStringValidator(wxString* value, qzrt::Environment** environment, const wxString& fieldName,
                                       SettingsNotebook* notebook)
    : SettingsFieldValidator(value, environment, fieldName, notebook)
{
}

wxObject* NumStringValidator::Clone() const
{
    return new NumStringValidator(*this);
}

// Accepts an empty text, "none" in any letter case, or digits alone: "12" passes, while "-1" and
// "1.5" fail. Only the characters are checked, not the size of the number.
bool NumStringValidator::IsNumString(const wxString& text)
{
    if (text.empty() || text.CmpNoCase("none") == 0)
        return true;
    for (wxUniChar c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool NumStringValidator::Validate(wxWindow* parent)
{
    auto* control = ControlAs<wxComboBox>();
    if (control == nullptr)
        return false;
    if (!control->IsEnabled())
        return true;
    const wxString text = control->GetValue();
    if (IsNumString(text))
        return true;
    return Refuse(wxString::Format("Setting '%s'%s is invalid. The\ndata must either be 'None' or a numeric entry!",
                                   text, Suffix()),
                  parent);
}

bool NumStringValidator::TransferToWindow()
{
    return ShowTextIn<wxComboBox>();
}

bool NumStringValidator::TransferFromWindow()
{
    return ReadTextFrom<wxComboBox>();
}

// ---- DefinitionsValidator --------------------------------------------------

DefinitionsValidator::DefinitionsValidator(wxString* value, const wxString& fieldName, SettingsNotebook* notebook)
    : SettingsFieldValidator(value, nullptr, fieldName, notebook)
{
}

wxObject* DefinitionsValidator::Clone() const
{
    return new DefinitionsValidator(*this);
}

// Reports just the first problem, even if several lines are bad, and returns an empty string when
// there is none.
wxString DefinitionsValidator::CheckDefinitions(const wxString& text, const wxString& suffix)
{
    const std::vector<DefinitionProblem> problems = FindBadDefinitions(text);
    if (problems.empty())
        return wxString();
    return wxString::Format("Line %zu of the definitions%s is not a definition:\n%s\n"
                            "A definition is a name, or a macro name with its parameter list in "
                            "parentheses, optionally followed by '=' and its value.",
                            problems.front().line, suffix, QuotedLine(problems.front().text));
}

bool DefinitionsValidator::Validate(wxWindow* parent)
{
    auto* control = ControlAs<wxTextCtrl>();
    if (control == nullptr)
        return false;
    // Unlike the package and number checks, this one also passes without looking when the
    // notebook's m_interactive is 0.
    if (!control->IsEnabled() || IsUncheckedNotebook())
        return true;
    const wxString message = CheckDefinitions(control->GetValue(), Suffix());
    return message.empty() || Refuse(message, parent);
}

bool DefinitionsValidator::TransferToWindow()
{
    return ShowTextIn<wxTextCtrl>();
}

bool DefinitionsValidator::TransferFromWindow()
{
    return ReadTextFrom<wxTextCtrl>();
}

// ---- PathValidator ---------------------------------------------------------

PathValidator::PathValidator(wxString* value, int kind, qzrt::ProjectManager** projectManager,
                             qzrt::Environment** environment, const wxString& fieldName, SettingsNotebook* notebook)
    : SettingsFieldValidator(value, environment, fieldName, notebook), m_projectManager(projectManager), m_kind(kind)
{
}

wxObject* PathValidator::Clone() const
{
    return new PathValidator(*this);
}

bool PathValidator::TransferToWindow()
{
    return ShowTextIn<wxTextCtrl>();
}

bool PathValidator::TransferFromWindow()
{
    if (!ReadTextFrom<wxTextCtrl>())
        return false;
    // Only the stored value loses its trailing separator; the control keeps what was typed.
    if (m_kind == PATH_OUTPUT_DIRECTORY)
        *m_value = RemoveTrailingPathSeparator(*m_value);
    return true;
}

// Returns true only if the directory was created, and false both when the user declines and when
// creation fails. It dereferences m_environment unchecked, so it may be called only after Validate
// has found an environment.
bool PathValidator::OfferToCreate(const wxString& directory, wxWindow* parent)
{
    wxString title = "Non-existent directory";
    if (IsUncheckedNotebook())
        title += " (in settings for configuration '" + GetSettingsConfigName(m_notebook) + "')";
    wxWindow* owner = MessageParent(parent);
    const wxString question =
        wxString::Format("Directory '%s'%s does not exist, create now?", directory, Suffix());
    if (wxMessageBox(question, title, wxYES_NO | wxICON_QUESTION, owner) != wxYES)
        return false;
    const int error = makeDirectories(**m_environment, directory);
    if (error == qzrt::FileError::success)
        return true;
    wxMessageBox(creationFailureText(error), GetAppTitle(), wxOK | wxICON_EXCLAMATION, owner);
    return false;
}

bool PathValidator::Validate(wxWindow* parent)
{
    auto* control = ControlAs<wxTextCtrl>();
    if (control == nullptr)
        return false;
    if (!control->IsEnabled())
        return true;
    const wxString text = control->GetValue();
    // Relies on the order of the PATH_ constants: a kind outside this range is accepted without
    // any check.
    if (m_kind < PATH_EXISTING_FILE || m_kind > PATH_EXISTING_DIRECTORY)
        return true;
    // Only an existing directory may be left blank here; for the other kinds ResolveDialogPath
    // decides about empty text.
    if (m_kind == PATH_EXISTING_DIRECTORY && text.empty())
        return true;
    // Both pointers are followed at each validation, so a change made by the owner since
    // construction takes effect. The environment is required, while the project manager may be
    // null.
    qzrt::Environment* environment = m_environment != nullptr ? *m_environment : nullptr;
    wxCHECK_MSG(environment != nullptr, false, "path validator without an environment");
    const qzrt::ProjectManager* projectManager = m_projectManager != nullptr ? *m_projectManager : nullptr;

    wxString fullPath;
    if (!ResolveDialogPath(m_kind, text, projectManager, *environment, fullPath)) {
        // An empty refusal text means there is no more specific reason, so the message asks for
        // the missing path instead.
        const wxString tooLong = DialogPathRefusal(m_kind, text, projectManager);
        return Refuse(tooLong.empty() ? wxString::Format("Path information%s missing, please enter some!", Suffix())
                                      : tooLong,
                      parent);
    }

    const wxString suffix = Suffix();
    // The cases below read GetPathKind as 0 for nothing there, 1 for a file and 2 for a directory.
    switch (m_kind) {
    case PATH_EXISTING_FILE:
        switch (GetPathKind(environment, fullPath)) {
        case 0:
            return Refuse(wxString::Format("File '%s'%s does not exist!", fullPath, suffix), parent);
        case 1:
            return true;
        default:
            return Refuse(wxString::Format("Path '%s'%s exists as a directory, but a file specification is required!",
                                           fullPath, suffix),
                          parent);
        }
    // The output file itself need not exist; its folder must. "/out/gen.cpp" leads to a test of
    // "/out".
    case PATH_OUTPUT_FILE: {
        const wxString directory = directoryPart(fullPath);
        switch (GetPathKind(environment, directory)) {
        case 0:
            if (OfferToCreate(directory, parent))
                return true;
            // OfferToCreate has already spoken to the user, so the field is shown directly; Refuse
            // would add a second message.
            ShowField();
            return false;
        case 2:
            return true;
        default:
            return Refuse(wxString::Format("Path '%s'%s is invalid!", fullPath, suffix), parent);
        }
    }
    default: {
        // Without its trailing separator, "/out/" is tested and quoted in messages as "/out".
        const wxString directory = RemoveTrailingPathSeparator(fullPath);
        switch (GetPathKind(environment, directory)) {
        case 2:
            return true;
        case 0:
            // A directory that must already exist is refused when missing; creation is offered
            // only for the other kinds that get here.
            if (m_kind == PATH_EXISTING_DIRECTORY)
                return Refuse(wxString::Format("Directory '%s'%s not found", directory, suffix), parent);
            if (OfferToCreate(directory, parent))
                return true;
            ShowField();
            return false;
        default:
            return Refuse(
                wxString::Format("Directory '%s'%s exists as a file, but a directory specification is required!",
                                 directory, suffix),
                parent);
        }
    }
    }
}
