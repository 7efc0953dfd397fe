// The pages of the project settings dialog.  Each edits one group of the
// active configuration's options; the ids name their controls.
#pragma once

#include <vector>

#include <wx/string.h>

#include "gui_base/CompilerDefinitions.hpp"
#include "model/SettingsTrackers.hpp"

#include "dialogs/SettingsDlg.hpp"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxListBox;
class wxRadioBox;
class wxRadioButton;
class wxTextCtrl;

enum SettingsControlId {
    // "Build"
    ID_PREBUILD_ON = 10400,
    ID_PREBUILD_OFF,
    ID_PREBUILD_TEXT,
    ID_PREBUILD_BROWSE,
    ID_POSTBUILD_ON,
    ID_POSTBUILD_OFF,
    ID_POSTBUILD_TEXT,
    ID_POSTBUILD_BROWSE,
    // "Miscellaneous"
    ID_MISC_VERBOSITY = 10420,
    ID_MISC_TAB_WIDTH,
    ID_MISC_PREPARSED,
    ID_MISC_BACKUP_TEXT,
    ID_MISC_BACKUP_BROWSE,
    ID_MISC_BACKUP_ON,
    ID_MISC_BACKUP_OFF,
    ID_MISC_EXTRA_OPTIONS,
    // "Error reporting"
    ID_ERR_SECONDARY = 10440,
    ID_ERR_SHORT_NAMES,
    ID_ERR_LEVEL,
    ID_ERR_MAX_ERRORS,
    ID_ERR_GENERATE_REPORT,
    ID_ERR_REPORT_STYLE,
    ID_ERR_REPORT_DETAIL,
    ID_ERR_REPORT_FILE,
    ID_ERR_REPORT_BROWSE,
    // "Verification"
    ID_VAL_TIME_LIMIT1 = 10045,
    ID_VAL_TIME_LIMIT2 = 10046,
    ID_VAL_BOREDOM_LIMIT = 10047,
    ID_VAL_MEMORY_LIMIT = 10048,
    ID_VAL_SAVE_PROOFS = 10049,
    ID_VAL_PROOF_FORMAT = 10050,
    ID_VAL_PROOF_DETAIL = 10051,
    ID_VAL_PROOF_SOURCE_DIR = 10052,
    ID_VAL_PROOF_SPECIFIED_DIR = 10053,
    ID_VAL_PROOF_DIR = 10054,
    ID_VAL_PROOF_BROWSE = 10055,
    ID_VAL_SAVE_UNPROVEN = 10056,
    ID_VAL_UNPROVEN_FORMAT = 10057,
    ID_VAL_UNPROVEN_DETAIL = 10058,
    ID_VAL_UNPROVEN_SOURCE_DIR = 10059,
    ID_VAL_UNPROVEN_SPECIFIED_DIR = 10060,
    ID_VAL_UNPROVEN_DIR = 10061,
    ID_VAL_UNPROVEN_BROWSE = 10062,
    // "Code generation"
    ID_CG_COMPILER = 10063,
    ID_CG_LANGUAGE = 10064,
    ID_CG_CHARSET = 10065,
    ID_CG_INDENT = 10066,
    ID_CG_LINE_WIDTH = 10067,
    ID_CG_NEWLINE_BRACE = 10068,
    ID_CG_NO_NEWLINE_BRACE = 10069,
    ID_CG_PACKAGE = 10070,
    ID_CG_RESERVED_LIST = 10071,
    ID_CG_RESERVED_ADD = 10072,
    ID_CG_RESERVED_REMOVE = 10073,
    ID_CG_OUTPUT_DIR = 10074,
    ID_CG_OUTPUT_BROWSE = 10075,
    ID_CG_SPECIFIED_DIR = 10076,
    ID_CG_SOURCE_DIR = 10077,
    ID_CG_RTC_NONE = 10078,
    ID_CG_RTC_SOME = 10079,
    ID_CG_RTC_ALL = 10080,
    ID_CG_RTC_CUSTOM = 10081,
    ID_CG_RTC_CUSTOMIZE = 10082,
    // "C/C++ compiler"
    ID_PP_COMPILER = 10460,
    ID_PP_MISRA,
    ID_PP_INCLUDE_LIST,
    ID_PP_ADD,
    ID_PP_REMOVE,
    ID_PP_UP,
    ID_PP_DOWN,
    ID_PP_DEFINITIONS,
    ID_PP_EXTRA_OPTIONS,
};

// "Build": the commands run before and after a build (Zorvane projects).
class SettingsBuildDlgClass : public SettingsNotebookPage {
public:
    explicit SettingsBuildDlgClass(wxWindow* notebook);

    bool AppliesToProjectKind(bool isJqxProject) override { return !isJqxProject; }
    bool TransferDataToWindow() override;
    bool CheckComplete() override;
    void WriteOptions() override;

    void OnPrebuildOn(wxCommandEvent& event);
    void OnPrebuildOff(wxCommandEvent& event);
    void OnPostbuildOn(wxCommandEvent& event);
    void OnPostbuildOff(wxCommandEvent& event);
    void OnBrowsePrebuild(wxCommandEvent& event);
    void OnBrowsePostbuild(wxCommandEvent& event);

    // The path as the shell must see it in a command: unchanged when it holds
    // only characters the shell takes literally, else in single quotes (a
    // quote inside written '\'').
    static wxString QuoteForShell(const wxString& path);
    // The folder a command's chooser starts in (empty: the chooser's own).
    wxString BrowseStartFolder(const wxString& command) const;

    wxString m_prebuildCommand;
    wxString m_postbuildCommand;

private:
    void Browse(wxTextCtrl* field, const wxString& title);
    void EnableStep(bool prebuild, bool on);
};

// "Miscellaneous": verbosity, tab width, pre-parsed imports, backups and
// additional options (every project).
class SettingsMiscDlgClass : public SettingsNotebookPage {
public:
    explicit SettingsMiscDlgClass(wxWindow* notebook);

    bool TransferDataToWindow() override;
    bool CheckComplete() override;
    void WriteOptions() override;

    void OnBackupFolderOn(wxCommandEvent& event);
    void OnBackupFolderOff(wxCommandEvent& event);
    void OnBrowseBackupFolder(wxCommandEvent& event);

    wxString m_tabWidth;
    bool m_preParsedImports = false;
    wxString m_backupFolder;
    wxString m_extraOptions;

private:
    wxChoice* m_verbosity;
};

// "Error reporting": which messages the tool shows and the verification
// report (every project).
class SettingsErrorReportingDlgClass : public SettingsNotebookPage {
public:
    explicit SettingsErrorReportingDlgClass(wxWindow* notebook);

    bool TransferDataToWindow() override;
    bool CheckComplete() override;
    void WriteOptions() override;

    void OnGenerateReportClicked(wxCommandEvent& event);
    void OnBrowseReportFile(wxCommandEvent& event);

    bool m_showSecondaryErrors = false;
    bool m_shortFilenames = false;
    wxString m_maxErrors;
    bool m_generateReport = false;
    wxString m_reportFile;

private:
    wxChoice* m_level;
    wxRadioBox* m_style;
    wxRadioBox* m_detail;
};

// "Verification": the prover's limits and where its proofs and unproven
// information go (every project).
class SettingsValidationDlgClass : public SettingsNotebookPage {
public:
    explicit SettingsValidationDlgClass(wxWindow* notebook);

    bool TransferDataToWindow() override;
    bool CheckComplete() override;
    void WriteOptions() override;

    void OnSaveOutputCheck(wxCommandEvent& event);
    void OnLocationRadio(wxCommandEvent& event);
    void OnBrowseProofDir(wxCommandEvent& event);
    void OnBrowseUnprovenDir(wxCommandEvent& event);

    wxString m_timeLimit1;
    wxString m_timeLimit2;
    wxString m_boredomLimit;
    wxString m_memoryLimit;
    bool m_saveProofs = false;
    wxString m_proofDir;
    bool m_proofDirSpecified = false;
    bool m_saveUnproven = false;
    wxString m_unprovenDir;
    bool m_unprovenDirSpecified = false;

private:
    void BrowseDir(int fieldId, const wxString& message);

    wxRadioBox* m_proofFormat;
    wxRadioBox* m_proofDetail;
    wxRadioBox* m_unprovenFormat;
    wxRadioBox* m_unprovenDetail;
};

// "C/C++ compiler": the compiler, MISRA checking, include folders and the
// preprocessor's symbols and options (C-verifier projects).
class SettingsPreprocessorDlgClass : public SettingsNotebookPage {
public:
    explicit SettingsPreprocessorDlgClass(wxWindow* notebook);

    bool AppliesToProjectKind(bool isJqxProject) override { return isJqxProject; }
    bool TransferDataToWindow() override;
    void WriteOptions() override;

    void OnAddIncludeDir(wxCommandEvent& event);
    void OnRemoveIncludeDir(wxCommandEvent& event);
    void OnMoveIncludeDirUp(wxCommandEvent& event);
    void OnMoveIncludeDirDown(wxCommandEvent& event);

    std::vector<CompilerDefinition> m_compilers;
    std::vector<wxString> m_includeDirs;
    wxString m_definitions;
    wxString m_extraOptions;

private:
    // Refills the list from m_includeDirs and selects `selection`.
    void Refill(int selection);
    // The chosen compiler's whole name as the compiler choice's tooltip.
    void ShowChosenCompiler();

    wxChoice* m_compiler;
    wxRadioBox* m_misra;
    wxListBox* m_list;
};

// "Code generation": the target, the layout of the generated text, extra
// reserved words, the output folder and the runtime checks (Zorvane
// projects).  Most of its changes affect every file.
class SettingsCodeGenDlgClass : public SettingsNotebookPage {
public:
    enum RtcPreset { RTC_NONE = 0, RTC_SOME = 1, RTC_ALL = 2, RTC_CUSTOM = 3 };

    explicit SettingsCodeGenDlgClass(wxWindow* notebook);

    bool AppliesToProjectKind(bool isJqxProject) override { return !isJqxProject; }
    bool TransferDataToWindow() override;
    bool CheckComplete() override;
    void WriteOptions() override;

    // Enables the package field for the C++, C# and Java targets.
    void RefreshPackageNameState(int languageIndex);

    void OnRtcNone(wxCommandEvent& event);
    void OnRtcSome(wxCommandEvent& event);
    void OnRtcAll(wxCommandEvent& event);
    void OnRtcCustom(wxCommandEvent& event);
    void OnCustomizeRtc(wxCommandEvent& event);
    void OnSpecifiedDirRadio(wxCommandEvent& event);
    void OnSourceDirRadio(wxCommandEvent& event);
    void OnAddReservedWord(wxCommandEvent& event);
    void OnRemoveReservedWord(wxCommandEvent& event);
    void OnBrowseOutputDir(wxCommandEvent& event);
    void OnTargetLanguageChanged(wxCommandEvent& event);

    wxString m_indentText;
    wxString m_lineWidthText;
    wxString m_packageName;
    wxString m_outputDir;
    int m_rtcPreset = RTC_SOME;
    qzrt::RuntimeChecksTracker m_runtimeChecks;

private:
    void UsePreset(int preset);

    wxChoice* m_compiler;
    wxChoice* m_language;
    wxChoice* m_charSet;
    wxListBox* m_reservedWordList;
    // The stored texts, written back when the choice shows no entry.
    wxString m_storedCompiler;
    wxString m_storedLanguage;
    wxString m_storedCharSet;
};
