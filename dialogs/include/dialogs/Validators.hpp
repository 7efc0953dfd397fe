// Input validators that bind dialog controls to variables of their dialog and
// check the entry before the dialog accepts it, and the message shown for a
// missing value.  The bound variables, the project-manager and environment
// members they point to and the notebook belong to the dialog and outlive
// the validators.  GUI thread only.
#pragma once

#include <functional>
#include <vector>

#include <wx/string.h>
#include <wx/valtext.h>
#include <wx/validate.h>

class SettingsNotebook;

namespace qzrt {
class Environment;
class ProjectManager;
}  // namespace qzrt

// "Please enter a value for <field name>", titled "Value required".
void ShowValueRequiredMessage(const wxString& fieldName, wxWindow* parent);

// Fills a control with items (a list box) from a vector of texts; reads
// nothing back and checks nothing: the owner edits the vector itself and
// refreshes the control through TransferToWindow.
class StringVectorValidator : public wxValidator {
public:
    explicit StringVectorValidator(std::vector<wxString>* strings);
    StringVectorValidator(const StringVectorValidator& other);

    wxObject* Clone() const override;
    bool Validate(wxWindow* parent) override;
    bool TransferToWindow() override;
    bool TransferFromWindow() override;

private:
    std::vector<wxString>* m_strings;
};

// A text validator that first refuses a text that is blank (the stored text
// is never trimmed), naming the field in its message.
class NonEmptyTextValidator : public wxTextValidator {
public:
    NonEmptyTextValidator(const wxString& fieldName, long style = wxFILTER_NONE, wxString* value = nullptr);
    NonEmptyTextValidator(const NonEmptyTextValidator& other);

    wxObject* Clone() const override;
    bool Validate(wxWindow* parent) override;

private:
    wxString m_fieldName;
};

// What the three checking validators share: the notebook of the settings
// dialog (null for other dialogs), the dialog's environment member, the bound
// text and the field's name for messages, and how a refusal is shown.
class SettingsFieldValidator : public wxValidator {
public:
    SettingsFieldValidator(wxString* value, qzrt::Environment** environment, const wxString& fieldName,
                           SettingsNotebook* notebook);
    SettingsFieldValidator(const SettingsFieldValidator& other);

protected:
    // " (in <field name>)" with a notebook, else empty.
    wxString Suffix() const;
    // The window message boxes belong to: the main window while the settings
    // are only checked, else the top-level window of `parent`.
    wxWindow* MessageParent(wxWindow* parent) const;
    // "Invalid data", naming the configuration while the settings are only
    // checked.
    wxString ErrorTitle() const;
    // Shows `message` as a refusal, then shows the field to the user (its
    // page made current, the focus on it) unless the settings are only being
    // checked; answers false.
    bool Refuse(const wxString& message, wxWindow* parent);
    // Selects the page holding the control and focuses it, as fits the
    // notebook.
    void ShowField();
    bool IsInteractive() const;
    bool IsUncheckedNotebook() const;
    // True when there is no control of the right class to work on.
    template <class Control>
    Control* ControlAs() const
    {
        return dynamic_cast<Control*>(GetWindow());
    }
    // The bound text shown in the control of class `Control`, and read back
    // from it; false without such a control or a bound text.
    template <class Control>
    bool ShowTextIn() const
    {
        auto* control = ControlAs<Control>();
        if (control == nullptr || m_value == nullptr)
            return false;
        control->ChangeValue(*m_value);
        return true;
    }
    template <class Control>
    bool ReadTextFrom()
    {
        auto* control = ControlAs<Control>();
        if (control == nullptr || m_value == nullptr)
            return false;
        *m_value = control->GetValue();
        return true;
    }

    SettingsNotebook* m_notebook;
    qzrt::Environment** m_environment;
    wxString* m_value;
    wxString m_fieldName;
};

// A package or namespace name: empty, or components of ASCII letters, digits
// and "_" separated by single ".".
class PackageNameValidator : public SettingsFieldValidator {
public:
    PackageNameValidator(wxString* value, qzrt::Environment** environment, const wxString& fieldName,
                         SettingsNotebook* notebook);
    PackageNameValidator(const PackageNameValidator& other) = default;

    wxObject* Clone() const override;
    bool Validate(wxWindow* parent) override;
    bool TransferToWindow() override;
    bool TransferFromWindow() override;

    // The refusal text for `text` ("" when it is a valid name).
    static wxString CheckPackageName(const wxString& text, const wxString& suffix);
};

// A limit in an editable combo box: "None" in any case, empty, or decimal
// digits only.
class NumStringValidator : public SettingsFieldValidator {
public:
    NumStringValidator(wxString* value, qzrt::Environment** environment, const wxString& fieldName,
                       SettingsNotebook* notebook);
    NumStringValidator(const NumStringValidator& other) = default;

    wxObject* Clone() const override;
    bool Validate(wxWindow* parent) override;
    bool TransferToWindow() override;
    bool TransferFromWindow() override;

    static bool IsNumString(const wxString& text);
};

// Preprocessor symbol definitions, one a line: a name (an identifier, or a
// function-like macro's name with its parameter list) with an optional
// "=value".  Empty lines are ignored, as every reader of the text skips
// them.  A refusal names the line and keeps the text in the field.  The
// stored texts of a configuration are only checked where they are typed:
// the check of the settings without the dialog shown passes them.
class DefinitionsValidator : public SettingsFieldValidator {
public:
    DefinitionsValidator(wxString* value, const wxString& fieldName, SettingsNotebook* notebook);
    DefinitionsValidator(const DefinitionsValidator& other) = default;

    wxObject* Clone() const override;
    bool Validate(wxWindow* parent) override;
    bool TransferToWindow() override;
    bool TransferFromWindow() override;

    // The refusal text for `text` ("" when every line is a definition).
    static wxString CheckDefinitions(const wxString& text, const wxString& suffix);
};

// A path of one of the kinds of DialogPathKind (gui_base/GuiUtils.hpp),
// checked on disk; a missing folder is offered to be made.  The project
// manager and environment members are read at each check, so they may be
// filled after the validator is made.
class PathValidator : public SettingsFieldValidator {
public:
    PathValidator(wxString* value, int kind, qzrt::ProjectManager** projectManager,
                  qzrt::Environment** environment, const wxString& fieldName, SettingsNotebook* notebook);
    PathValidator(const PathValidator& other) = default;

    wxObject* Clone() const override;
    bool Validate(wxWindow* parent) override;
    bool TransferToWindow() override;
    // A folder's text (kind 2) is stored without one trailing "/".
    bool TransferFromWindow() override;

private:
    // The offer to make `directory`; true when the user agreed and it was made.
    bool OfferToCreate(const wxString& directory, wxWindow* parent);

    qzrt::ProjectManager** m_projectManager;
    int m_kind;
};

namespace qzgui {

// Makes a folder and its missing parents, answering a FileError value.
// Tests replace it to see how a failure is reported; an empty function
// restores the file system's.
using MakeDirectoriesHook = std::function<int(const wxString& path)>;
void SetMakeDirectoriesHook(MakeDirectoriesHook hook);

}  // namespace qzgui
