// The project settings dialog: its pages for each kind of project, loading
// stored values safely, accepting all or nothing, and the unshown check of a
// configuration.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/fileconf.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/sstream.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "GuiHarness.hpp"
#include "cpp/StdText.hpp"
#include "dialogs/SettingsDlg.hpp"
#include "dialogs/SettingsPages.hpp"
#include "dialogs/SettingsRtcDlg.hpp"
#include "dialogs/TextEntryDlg.hpp"
#include "model/SettingsTrackers.hpp"
#include "model/ProjectManager.hpp"
#include "os/OsLib.hpp"

namespace {

using qzrt::OptionId;
using qzrt::OptionType;

// Project manager calls in these tests take the runtime's own string type, so wxWidgets text goes
// through std::wstring and is then wrapped by runtimeString.
qzrt::_eSeq<wchar_t> R(const wxString& text)
{
    return qzrt::runtimeString(text.ToStdWstring());
}

// Sends the button event straight to the control, so its handlers, including those of its page or
// dialog when the event propagates up, have finished by the time this returns. Nothing here looks
// at whether the button is enabled. A missing control fails the test but leaves this helper alone,
// and the caller goes on.
void click(wxWindow& window, int id)
{
    wxWindow* control = window.FindWindow(id);
    ASSERT_NE(control, nullptr);
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(control);
    control->ProcessWindowEvent(event);
}

// Checks a radio button as a click does: the button, then its handler.
void pick(wxWindow& window, int id)
{
    auto* button = dynamic_cast<wxRadioButton*>(window.FindWindow(id));
    ASSERT_NE(button, nullptr);
    // SetValue changes the button without sending an event, so a page that enables or disables
    // fields in its radio handler would not react. The event is therefore built and sent by hand
    // afterwards, when the handler already sees the new state.
    button->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, id);
    event.SetEventObject(button);
    event.SetInt(1);
    button->ProcessWindowEvent(event);
}

// FindWindow searches the whole subtree below the window, so a control can be reached from the
// dialog as well as from its page. The result is null when the id is absent or belongs to another
// control type, and many callers dereference it at once.
template <class T>
T* control(wxWindow& window, int id)
{
    return dynamic_cast<T*>(window.FindWindow(id));
}

// Pages are found by their visible title because the index of a page depends on the kind of
// project. An unknown title marks the test as failed and hands back the dialog itself, so that the
// returned reference still refers to a live window.
wxWindow& pageOf(SettingsDlgClass& dialog, const wxString& title)
{
    SettingsNotebook* notebook = dialog.GetNotebook();
    for (size_t i = 0; i < notebook->GetPageCount(); ++i)
        if (notebook->GetPageText(i) == title)
            return *notebook->GetPage(i);
    ADD_FAILURE() << "no page " << title.utf8_string();
    return dialog;
}

// Gives a test a temporary folder, a main frame, an in-memory configuration and a project manager.
// The usual order is open(), then set() for stored values, show() with a step that works the
// dialog, checks on m_dialog and value(), and finally TearDownDialog() before the next show(),
// which overwrites m_dialog.
class SettingsDialog : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = wxFileName::CreateTempFileName("qzsettings");
        // CreateTempFileName creates a file to reserve the name. It has to be removed before a
        // directory can take the same name.
        wxRemoveFile(m_dir);
        ASSERT_TRUE(wxMkdir(m_dir, 0700));
        m_frame = new wxFrame(nullptr, wxID_ANY, "main");
        wxTheApp->SetTopWindow(m_frame);
        m_frame->Show();
        wxStringInputStream settings("[Compilers/2]\nDisplayName=two\n[Compilers/10]\nDisplayName=ten\n");
        // Set returns the configuration object that was installed before and gives up its
        // ownership, so the old one is deleted here. The new one holds two compilers numbered 2
        // and 10, numbers that differ from their positions in a list.
        delete wxConfigBase::Set(new wxFileConfig(settings));
    }
    void TearDown() override
    {
        // Takes the test's configuration back out of wxWidgets and deletes it, so the next SetUp
        // starts with none installed.
        delete wxConfigBase::Set(nullptr);
        wxFileName::Rmdir(m_dir, wxPATH_RMDIR_RECURSIVE);
    }

    // Makes a new project in the temporary folder, with jqx choosing both the file name and the
    // kind of project. The result starts as an error, so the assertion holds only if newProject
    // reports success itself.
    void open(bool jqx)
    {
        qzrt::PmResult::_eEnum result = qzrt::PmResult::FileWriteError;
        m_pm.newProject(R(m_dir + (jqx ? "/c.qzp" : "/z.qzp")), jqx, m_env, result);
        ASSERT_EQ(result, qzrt::PmResult::Success);
        // The copy has to exist before it can be made active. From here on the tests read and
        // write the configuration named Debug, the name that the unshown check later expects in
        // its message title.
        m_pm.copyConfig(m_pm.getActiveConfigName(), R("Debug"));
        m_pm.setActiveConfig(R("Debug"));
    }
    // Returns the stored text whether or not the option is active. Tests that care about the
    // active state ask isOptionActive separately.
    wxString value(OptionId::_eEnum id) const { return wxString(qzrt::stdWide(m_pm.getOptionValue(id))); }
    // Writes the text and the active flag together under OptionType::All. The changed result is
    // dropped, since the tests compare values or whole projects instead.
    void set(OptionId::_eEnum id, const wxString& text, bool active = true)
    {
        bool changed = false;
        m_pm.setOptionStringActive(id, OptionType::All, R(text), active, nullptr, changed);
    }

    // Shows the dialog; `step` runs inside its modal loop.
    int show(std::function<void(SettingsDlgClass&)> step, const wxString& config = "")
    {
        // The dialog is created anew for each call and outlives its modal loop, so a test can
        // still read its title, pages and change flags after the result is back.
        m_dialog = new SettingsDlgClass(m_frame, -1, "Project settings", config);
        qztest::ExpectDialog("Project settings", [this, step](wxDialog&) {
            // CallAfter queues the step, so it runs when the modal loop handles pending events,
            // not inside this hook. The hook answers wxID_NONE and not a button, which leaves
            // closing the dialog to the step: it has to click OK or Cancel itself, or
            // ShowModalWithProject does not return.
            m_dialog->CallAfter([this, step] { step(*m_dialog); });
            return static_cast<int>(wxID_NONE);
        });
        const int result = m_dialog->ShowModalWithProject(m_pm, &m_env);
        return result;
    }
    // Does nothing when no dialog is held. Clearing the pointer keeps a second call from
    // destroying the same window again.
    void TearDownDialog()
    {
        if (m_dialog != nullptr)
            m_dialog->Destroy();
        m_dialog = nullptr;
    }
    static wxWindow& page(SettingsDlgClass& dialog, const wxString& title) { return pageOf(dialog, title); }

    wxString m_dir;
    qzrt::Environment m_env{L"/usr/bin/qzgui"};
    qzrt::ProjectManager m_pm;
    wxFrame* m_frame = nullptr;
    // Set by show() and null again after TearDownDialog(). Tests that create their own dialog keep
    // it in a local variable and leave this untouched.
    SettingsDlgClass* m_dialog = nullptr;
};

// Besides collecting the titles, this checks that the index stored in each page equals its
// position. Leaving out a page for one kind of project must therefore not leave gaps in the
// numbering, for example 0, 1, 3.
std::vector<wxString> pageTitles(SettingsDlgClass& dialog)
{
    std::vector<wxString> titles;
    for (size_t i = 0; i < dialog.GetNotebook()->GetPageCount(); ++i) {
        titles.push_back(dialog.GetNotebook()->GetPageText(i));
        EXPECT_EQ(dialog.GetNotebook()->GetSettingsPage(i)->m_pageIndex, i);
    }
    return titles;
}

TEST_F(SettingsDialog, PagesFitTheProjectKindAndTheTitleNamesTheConfiguration)
{
    open(false);
    set(OptionId::QZprebuildFile, "keep-me", true);
    // The configuration name handed to the dialog ends up in brackets after the title. The second
    // half of the test passes an empty name and gets the plain title.
    EXPECT_EQ(show([](SettingsDlgClass& d) { click(d, wxID_CANCEL); }, "Debug"), wxID_CANCEL);
    EXPECT_EQ(m_dialog->GetTitle(), "Project settings (Debug)");
    EXPECT_EQ(pageTitles(*m_dialog), (std::vector<wxString>{"Error reporting", "Verification", "Code generation", "Build", "Miscellaneous"}));
    TearDownDialog();

    // A second manager is used because show() always works on m_pm, so the expectation and the
    // modal call are spelled out again below.
    qzrt::ProjectManager c;
    qzrt::PmResult::_eEnum result = qzrt::PmResult::FileWriteError;
    c.newProject(R(m_dir + "/c.qzp"), true, m_env, result);
    ASSERT_EQ(result, qzrt::PmResult::Success);
    bool changed = false;
    c.setOptionStringActive(OptionId::QZprebuildFile, OptionType::None, R(""), true, nullptr, changed);
    // A full copy taken after the setup and before the dialog. Comparing against it after OK
    // covers every option that the project comparison looks at, not just those the pages show.
    const qzrt::ProjectManager before = c;
    auto* dialog = new SettingsDlgClass(m_frame, -1, "Project settings", "");
    EXPECT_EQ(dialog->GetTitle(), "Project settings");
    qztest::ExpectDialog("Project settings", [dialog](wxDialog&) {
        dialog->CallAfter([dialog] { click(*dialog, wxID_OK); });
        return static_cast<int>(wxID_NONE);
    });
    // The build page is gone, so its switched-on empty command is neither
    // checked nor written.
    EXPECT_EQ(dialog->ShowModalWithProject(c, &m_env), wxID_OK);
    EXPECT_EQ(pageTitles(*dialog), (std::vector<wxString>{"Error reporting", "C/C++ compiler", "Verification", "Miscellaneous"}));
    EXPECT_TRUE(c == before);
    dialog->Destroy();
}

TEST_F(SettingsDialog, AcceptingUnchangedValuesChangesNothing)
{
    open(false);
    const qzrt::ProjectManager before = m_pm;
    // The second run loads what the first OK accepted. A value that is rewritten into another form
    // on saving, or one that changes again on reloading, would make the comparison after the loop
    // fail.
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(show([](SettingsDlgClass& d) { click(d, wxID_OK); }), wxID_OK);
        EXPECT_FALSE(m_dialog->m_settingsChanged);
        EXPECT_FALSE(m_dialog->m_criticalChanged);
        TearDownDialog();
    }
    EXPECT_TRUE(m_pm == before);

    EXPECT_EQ(show([this](SettingsDlgClass& d) {
                  // Selection 1 is stored as the text "1" and the option becomes active. This
                  // counts as a changed setting but not as a critical one, unlike the reserved
                  // words and the runtime checks in later tests, which set both kinds of flag or
                  // the critical one.
                  control<wxChoice>(page(d, "Miscellaneous"), ID_MISC_VERBOSITY)->SetSelection(1);
                  click(d, wxID_OK);
              }),
              wxID_OK);
    EXPECT_TRUE(m_dialog->m_settingsChanged);
    EXPECT_FALSE(m_dialog->m_criticalChanged);
    EXPECT_EQ(value(OptionId::DoRunQuietly), "1");
    EXPECT_TRUE(m_pm.isOptionActive(OptionId::DoRunQuietly));
    TearDownDialog();
}

TEST_F(SettingsDialog, AnIncompletePageStopsEveryWrite)
{
    open(false);
    ASSERT_TRUE(wxMkdir(m_dir + "/backups"));
    // One way of leaving a page incomplete. The text in missing serves both to recognise the
    // message box and as its exact expected wording, page is the title that must be in front after
    // the refusal, and edit makes the page incomplete.
    struct Case {
        const char* missing;
        const char* page;
        std::function<void(SettingsDialog&, SettingsDlgClass&)> edit;
    } cases[] = {
        {"Please specify the pre-build command", "Build",
         [](SettingsDialog&, SettingsDlgClass& d) {
             // Both commands are switched on and left empty, yet the message about the pre-build
             // command is the one expected, so that command is checked first. The next case fills
             // it in to get as far as the post-build check.
             pick(pageOf(d, "Build"), ID_PREBUILD_ON);
             pick(pageOf(d, "Build"), ID_POSTBUILD_ON);
         }},
        {"Please specify the post-build command", "Build",
         [](SettingsDialog&, SettingsDlgClass& d) {
             pick(pageOf(d, "Build"), ID_PREBUILD_ON);
             control<wxTextCtrl>(pageOf(d, "Build"), ID_PREBUILD_TEXT)->SetValue("make");
             pick(pageOf(d, "Build"), ID_POSTBUILD_ON);
         }},
        {"Please specify the directory for backup files", "Miscellaneous",
         [](SettingsDialog&, SettingsDlgClass& d) {
             pick(pageOf(d, "Miscellaneous"), ID_MISC_BACKUP_ON);
             control<wxTextCtrl>(pageOf(d, "Miscellaneous"), ID_MISC_BACKUP_TEXT)->SetValue("");
         }},
        {"Please specify the directory for verification proof files", "Verification",
         [](SettingsDialog&, SettingsDlgClass& d) {
             wxWindow& page = pageOf(d, "Verification");
             // For the two save boxes setting the value is enough. The report box in the last case
             // also gets its checkbox event, sent by hand because SetValue sends none.
             control<wxCheckBox>(page, ID_VAL_SAVE_PROOFS)->SetValue(true);
             pick(page, ID_VAL_PROOF_SPECIFIED_DIR);
             control<wxTextCtrl>(page, ID_VAL_PROOF_DIR)->SetValue("");
         }},
        {"Please specify the directory for unproven information files", "Verification",
         [](SettingsDialog&, SettingsDlgClass& d) {
             wxWindow& page = pageOf(d, "Verification");
             control<wxCheckBox>(page, ID_VAL_SAVE_UNPROVEN)->SetValue(true);
             pick(page, ID_VAL_UNPROVEN_SPECIFIED_DIR);
             control<wxTextCtrl>(page, ID_VAL_UNPROVEN_DIR)->SetValue("");
         }},
        {"Please specify the filename for the verification report", "Error reporting",
         [](SettingsDialog&, SettingsDlgClass& d) {
             auto* box = control<wxCheckBox>(pageOf(d, "Error reporting"), ID_ERR_GENERATE_REPORT);
             box->SetValue(true);
             wxCommandEvent event(wxEVT_CHECKBOX, ID_ERR_GENERATE_REPORT);
             event.SetEventObject(box);
             box->ProcessWindowEvent(event);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        const qzrt::ProjectManager before = m_pm;
        // Dialogs are recorded one after another across the cases. The settings dialog itself
        // takes the entry at this index and the message box the one after it: with 4 seen so far,
        // they are entries 4 and 5.
        const size_t seen = qztest::SeenDialogs().size();
        int current = -1;
        EXPECT_EQ(show([&](SettingsDlgClass& d) {
                      // An edit on another page first: it must not be written.
                      control<wxChoice>(page(d, "Miscellaneous"), ID_MISC_VERBOSITY)->SetSelection(2);
                      control<wxTextCtrl>(page(d, "Miscellaneous"), ID_MISC_EXTRA_OPTIONS)->SetValue("-x");
                      c.edit(*this, d);
                      // The expectation must be in place before the click, because the OK handler
                      // opens the message box while click is still running.
                      qztest::ExpectDialog(c.missing, wxID_OK);
                      click(d, wxID_OK);
                      // Read between the refusal and the Cancel, when the notebook shows the page
                      // the dialog moved to. The refused OK has left the dialog open, which is why
                      // the step still has to cancel it.
                      current = d.GetNotebook()->GetSelection();
                      EXPECT_TRUE(m_pm == before);
                      click(d, wxID_CANCEL);
                  }),
                  wxID_CANCEL);
        // Stops the test before entry seen + 1 is read when no message box appeared.
        ASSERT_GT(qztest::SeenDialogs().size(), seen + 1);
        EXPECT_EQ(qztest::SeenDialogs()[seen + 1].title, "Missing information");
        EXPECT_EQ(qztest::SeenDialogs()[seen + 1].message, c.missing);
        EXPECT_EQ(m_dialog->GetNotebook()->GetPageText(static_cast<size_t>(current)), c.page);
        EXPECT_TRUE(m_pm == before);
        TearDownDialog();
    }
}

TEST_F(SettingsDialog, UnshownCheckNamesTheConfigurationAndWritesNothing)
{
    open(false);
    // A plain file where the backup folder is expected. The option holds just "plain", and the
    // expected message shows it joined to the project's folder, so relative folders are resolved
    // from there.
    std::ofstream((m_dir + "/plain").utf8_string()) << "x";
    set(OptionId::QZfileBackupDir, "plain", true);
    const qzrt::ProjectManager before = m_pm;
    auto* dialog = new SettingsDlgClass(m_frame, -1, "Project settings", "");
    qztest::ExpectDialog("exists as a file", wxID_OK);
    // ValidateProject runs the page checks without ShowModal, so the message box is the sole
    // dialog recorded. The dialog was given an empty configuration name, so the "Debug" in the
    // message title is not taken from the constructor argument.
    EXPECT_FALSE(dialog->ValidateProject(m_pm, &m_env));
    ASSERT_EQ(qztest::SeenDialogs().size(), 1u);
    EXPECT_EQ(qztest::SeenDialogs()[0].title, "Invalid data (in Debug)");
    EXPECT_EQ(qztest::SeenDialogs()[0].message,
              "Directory '" + m_dir
                  + "/plain' (in 'Miscellaneous' settings tab) exists as a file, but a directory specification "
                    "is required!");
    EXPECT_TRUE(m_pm == before);
    dialog->Destroy();

    set(OptionId::QZfileBackupDir, "plain", false);
    dialog = new SettingsDlgClass(m_frame, -1, "Project settings", "");
    // The same unusable folder passes once the option is inactive, since an inactive setting is
    // not checked. No expectation is queued, because no message box should appear.
    EXPECT_TRUE(dialog->ValidateProject(m_pm, &m_env));
    dialog->Destroy();
}

TEST_F(SettingsDialog, StoredValuesThatNoControlCanShowAreKept)
{
    open(false);
    struct Row {
        OptionId::_eEnum id;
        const char* stored;
        int shownId;       // the choice or radio box
        int shown;         // its selection
        const char* kept;  // the value after an untouched OK
    } rows[] = {
        {OptionId::DoRunQuietly, "5", ID_MISC_VERBOSITY, wxNOT_FOUND, "5"},
        {OptionId::DoRunQuietly, "1a", ID_MISC_VERBOSITY, wxNOT_FOUND, "1a"},
        {OptionId::DoRunQuietly, "2", ID_MISC_VERBOSITY, 2, "2"},
        {OptionId::SetReportingLevel, "0", ID_ERR_LEVEL, wxNOT_FOUND, "0"},
        {OptionId::SetReportingLevel, "", ID_ERR_LEVEL, wxNOT_FOUND, ""},
        {OptionId::SetReportingLevel, "3", ID_ERR_LEVEL, 2, "3"},
        {OptionId::VerificationReportStyle, "HTML", ID_ERR_REPORT_STYLE, 2, "text"},
        {OptionId::VerificationReportStyle, "tex", ID_ERR_REPORT_STYLE, 1, "tex"},
        {OptionId::VerificationReportDetail, "7", ID_ERR_REPORT_DETAIL, 2, "2"},
    };
    // Stored text is matched to a control entry in different ways. Verbosity "2" is index 2, while
    // reporting level "3" is index 2 because levels count from 1, so "0" has no entry. Values
    // without an entry leave those two controls unselected and survive OK. Report style and detail
    // instead fall back to index 2 and store it: "HTML" becomes "text" and "7" becomes "2".
    for (const Row& r : rows) {
        SCOPED_TRACE(wxString(r.stored) + " " + std::to_string(r.id));
        set(r.id, r.stored, true);
        // -2 is neither a valid index nor wxNOT_FOUND, which is -1. A step that never finds the
        // control therefore cannot pass as an empty selection.
        int shown = -2;
        EXPECT_EQ(show([&](SettingsDlgClass& d) {
                      wxWindow* window = d.FindWindow(r.shownId);
                      if (auto* choice = dynamic_cast<wxChoice*>(window))
                          shown = choice->GetSelection();
                      else if (auto* radio = dynamic_cast<wxRadioBox*>(window))
                          shown = radio->GetSelection();
                      click(d, wxID_OK);
                  }),
                  wxID_OK);
        EXPECT_EQ(shown, r.shown);
        EXPECT_EQ(value(r.id), r.kept);
        TearDownDialog();
    }
    // Each radio pair has exactly one button checked after a load.
    set(OptionId::QZfileBackupDir, "", false);
    show([](SettingsDlgClass& d) {
        // Relies on the id of an Off button being that of its On button plus one. Changing the
        // order of these ids would make the loop compare unrelated controls.
        for (int on : {ID_PREBUILD_ON, ID_POSTBUILD_ON, ID_MISC_BACKUP_ON})
            EXPECT_NE(control<wxRadioButton>(d, on)->GetValue(), control<wxRadioButton>(d, on + 1)->GetValue());
        // The backup option was stored as inactive, so Off is checked and the folder field is
        // disabled after loading, with no click involved.
        EXPECT_TRUE(control<wxRadioButton>(d, ID_MISC_BACKUP_OFF)->GetValue());
        EXPECT_FALSE(control<wxTextCtrl>(d, ID_MISC_BACKUP_TEXT)->IsEnabled());
        click(d, wxID_CANCEL);
    });
    TearDownDialog();
}

TEST_F(SettingsDialog, LimitsShowNoneForNoLimitAndKeepTypedDigits)
{
    open(false);
    // Zero, empty text and text that is not a number are shown as None and written back as "0".
    // Digits are kept as typed: "007" is shown and stored as "007", not shortened to "7".
    struct {
        const char* stored;
        const char* shown;
        const char* written;
    } rows[] = {{"0", "None", "0"}, {"", "None", "0"}, {"1a", "None", "0"}, {"007", "007", "007"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.stored);
        set(OptionId::SetRewriterTimeLimit, r.stored);
        wxString shown;
        EXPECT_EQ(show([&](SettingsDlgClass& d) {
                      shown = control<wxComboBox>(d, ID_VAL_TIME_LIMIT1)->GetValue();
                      click(d, wxID_OK);
                  }),
                  wxID_OK);
        EXPECT_EQ(shown, r.shown);
        EXPECT_EQ(value(OptionId::SetRewriterTimeLimit), r.written);
        TearDownDialog();
    }
    // A typed limit that is no number is refused with the field's name, on
    // its page, and nothing is written.
    const qzrt::ProjectManager before = m_pm;
    int current = -1;
    EXPECT_EQ(show([&](SettingsDlgClass& d) {
                  control<wxChoice>(d, ID_MISC_VERBOSITY)->SetSelection(2);
                  // Moves to the first page so that the later index 1, the Verification page for
                  // this kind of project, proves that the refusal switched pages. The field can be
                  // filled without its page being in front.
                  d.GetNotebook()->SetSelection(0);
                  control<wxComboBox>(d, ID_VAL_TIME_LIMIT1)->SetValue("12x");
                  qztest::ExpectDialog("is invalid", wxID_OK);
                  click(d, wxID_OK);
                  current = d.GetNotebook()->GetSelection();
                  click(d, wxID_CANCEL);
              }),
              wxID_CANCEL);
    EXPECT_EQ(current, 1);
    // Pins the whole message, including the line break inside it. The short text given to
    // ExpectDialog above serves just to recognise the box.
    EXPECT_EQ(qztest::SeenDialogs().back().message,
              "Setting '12x' (in field 'Time limit#1' of the 'Validation' tab) is invalid. The\ndata must either be "
              "'None' or a numeric entry!");
    EXPECT_TRUE(m_pm == before);
    TearDownDialog();
}

TEST_F(SettingsDialog, CompilerIsNamedByItsNumberAndUnknownNumbersAreKept)
{
    open(true);
    // The stored value is the number in the configuration group name, not a list position: "10"
    // selects the compiler called ten although the list has two entries. Numbers and words without
    // a group show an empty selection and are written back unchanged.
    struct {
        const char* stored;
        wxString shown;
        const char* written;
    } rows[] = {{"10", "ten", "10"}, {"7", "", "7"}, {"gcc", "", "gcc"}, {"2", "two", "2"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.stored);
        set(OptionId::CCompilerIndex, r.stored);
        set(OptionId::MisraCheckType, "9");
        set(OptionId::IncludeDirs, "\n/a\n\n/b\n");
        // A marker that differs from the empty string, which is a legitimate result here for an
        // unknown compiler.
        wxString shown = "<unset>";
        int misra = -1;
        EXPECT_EQ(show([&](SettingsDlgClass& d) {
                      auto* choice = control<wxChoice>(d, ID_PP_COMPILER);
                      EXPECT_EQ(choice->GetCount(), 2u);
                      shown = choice->GetStringSelection();
                      misra = control<wxRadioBox>(d, ID_PP_MISRA)->GetSelection();
                      // The stored folders contain three empty lines among the two paths. Empty
                      // lines are dropped on loading, so two entries are listed and the option is
                      // written back as "/a\n/b".
                      EXPECT_EQ(control<wxListBox>(d, ID_PP_INCLUDE_LIST)->GetCount(), 2u);
                      click(d, wxID_OK);
                  }),
                  wxID_OK);
        EXPECT_EQ(shown, r.shown);
        // The stored 9 matches no button, so the box falls back to index 2 and OK stores "2".
        // Unlike the compiler number, this unknown value is not kept.
        EXPECT_EQ(misra, 2);
        EXPECT_EQ(value(OptionId::CCompilerIndex), r.written);
        EXPECT_EQ(value(OptionId::MisraCheckType), "2");
        EXPECT_EQ(value(OptionId::IncludeDirs), "/a\n/b");
        TearDownDialog();
    }
}

TEST_F(SettingsDialog, IncludeFoldersAreEditedInPlace)
{
    open(true);
    // Joins the list into one string such as "/a|/b", so that order and contents are compared at
    // once.
    auto entries = [](wxWindow& d) {
        auto* list = control<wxListBox>(d, ID_PP_INCLUDE_LIST);
        wxString all;
        for (unsigned i = 0; i < list->GetCount(); ++i)
            all += (i ? "|" : "") + list->GetString(i);
        return all;
    };
    EXPECT_EQ(show([&](SettingsDlgClass& d) {
                  wxWindow& page = pageOf(d, "C/C++ compiler");
                  auto* list = control<wxListBox>(d, ID_PP_INCLUDE_LIST);
                  // Nothing to remove or move in an empty list.
                  click(page, ID_PP_REMOVE);
                  click(page, ID_PP_UP);
                  click(page, ID_PP_DOWN);
                  // The chooser's answer has to be queued before Add is clicked, because Add opens
                  // the chooser and waits for it within the click.
                  qztest::AnswerNextChooser(wxArrayString(1, "/a"));
                  click(page, ID_PP_ADD);
                  qztest::AnswerNextChooser(wxArrayString(1, "/c"));
                  click(page, ID_PP_ADD);
                  // With the first entry selected, a new folder is inserted right behind it and
                  // not at the end: "/a|/c" becomes "/a|/b|/c".
                  list->SetSelection(0);
                  qztest::AnswerNextChooser(wxArrayString(1, "/b"));
                  click(page, ID_PP_ADD);
                  EXPECT_EQ(entries(d), "/a|/b|/c");
                  const wxString refused = "/opt/a;b";
                  // This wxArrayString constructor takes a count and a pointer to strings, which
                  // is why the path needs a named variable.
                  qztest::AnswerNextChooser(wxArrayString(1, &refused));
                  qztest::ExpectDialog("Invalid folder", wxID_OK);
                  click(page, ID_PP_ADD);
                  EXPECT_EQ(qztest::SeenDialogs().back().message,
                            "Folder '/opt/a;b' contains the ';' character and cannot be used as an include folder");
                  // Moving the first entry up or the last one down leaves the list as it is. The
                  // first of these comparisons also shows that the refused folder was not added.
                  list->SetSelection(0);
                  click(page, ID_PP_UP);
                  EXPECT_EQ(entries(d), "/a|/b|/c");
                  list->SetSelection(2);
                  click(page, ID_PP_DOWN);
                  EXPECT_EQ(entries(d), "/a|/b|/c");
                  list->SetSelection(1);
                  click(page, ID_PP_UP);
                  EXPECT_EQ(entries(d), "/b|/a|/c");
                  // The selection travels with the moved entry. The Down click that follows relies
                  // on this: without selecting anything again it takes the same entry back to
                  // index 1.
                  EXPECT_EQ(list->GetSelection(), 0);
                  click(page, ID_PP_DOWN);
                  EXPECT_EQ(entries(d), "/a|/b|/c");
                  // Removal asks first, and Cancel keeps the entry. The same question is answered
                  // with OK below, where "/b" at index 1 goes and "/a|/c" remains.
                  qztest::ExpectDialog("remove this include folder", wxID_CANCEL);
                  click(page, ID_PP_REMOVE);
                  EXPECT_EQ(entries(d), "/a|/b|/c");
                  list->SetSelection(1);
                  qztest::ExpectDialog("remove this include folder", wxID_OK);
                  click(page, ID_PP_REMOVE);
                  EXPECT_EQ(entries(d), "/a|/c");
                  click(d, wxID_OK);
              }),
              wxID_OK);
    EXPECT_EQ(value(OptionId::IncludeDirs), "/a\n/c");
    TearDownDialog();
}

TEST_F(SettingsDialog, ADefinitionThatIsNoneIsRefusedOnThePageAndKeptForCorrection)
{
    open(true);
    EXPECT_EQ(show([&](SettingsDlgClass& d) {
                  auto* field = control<wxTextCtrl>(d, ID_PP_DEFINITIONS);
                  ASSERT_NE(field, nullptr);
                  field->SetValue("A=1\nBAD X=1");
                  qztest::ExpectDialog(
                      "Line 2 of the definitions (in Preprocessor symbol definitions) is not a definition", wxID_OK);
                  click(d, wxID_OK);
                  // A refused OK must not end the modal loop, and the text has to stay in the
                  // field so that it can be corrected. The stored option is still empty at this
                  // point.
                  EXPECT_TRUE(d.IsModal());
                  EXPECT_EQ(field->GetValue(), "A=1\nBAD X=1");
                  EXPECT_EQ(value(OptionId::PreprocessorDefs), "");
                  // The corrected second line defines a macro with a parameter, which is accepted,
                  // while the space in "BAD X=1" was not. The second OK then stores both lines as
                  // typed.
                  field->SetValue("A=1\nBAD(X)=X");
                  click(d, wxID_OK);
              }),
              wxID_OK);
    EXPECT_EQ(value(OptionId::PreprocessorDefs), "A=1\nBAD(X)=X");
    TearDownDialog();
}

TEST_F(SettingsDialog, AnInactiveReportKeepsItsName)
{
    open(false);
    bool changed = false;
    // Stores a report name but leaves it inactive, so the page loads with the report switched off.
    // The name is still displayed in its disabled field, and OK writes it back without making it
    // active.
    m_pm.setOptionStringActive(OptionId::VerificationReportFile, OptionType::Prover, R("/tmp/r.html"), false,
                               nullptr, changed);
    EXPECT_EQ(show([](SettingsDlgClass& d) {
                  auto* file = control<wxTextCtrl>(d, ID_ERR_REPORT_FILE);
                  EXPECT_EQ(file->GetValue(), "/tmp/r.html");
                  EXPECT_FALSE(file->IsEnabled());
                  EXPECT_FALSE(control<wxRadioBox>(d, ID_ERR_REPORT_STYLE)->IsEnabled());
                  click(d, wxID_OK);
              }),
              wxID_OK);
    EXPECT_EQ(value(OptionId::VerificationReportFile), "/tmp/r.html");
    EXPECT_FALSE(m_pm.isOptionActive(OptionId::VerificationReportFile));
    TearDownDialog();
}

TEST_F(SettingsDialog, BrowsedCommandsReachTheShellAsOneWord)
{
    struct {
        const char* path;
        const char* inserted;
    } cases[] = {
        {"/opt/my tools/run.sh", "'/opt/my tools/run.sh'"},
        {"/opt/tools/run.sh", "/opt/tools/run.sh"},
        {"/tmp/it's $x", "'/tmp/it'\\''s $x'"},
        {"/a/\"q\"`b`\\c", "'/a/\"q\"`b`\\c'"},
    };
    // Paths of plain characters stay as they are, and others are put in single quotes, inside
    // which the shell takes $, backquotes, double quotes and backslashes literally. A single quote
    // cannot stand inside such a quotation, so it becomes '\'': close the quotation, add an
    // escaped quote, open it again. Thus it's turns into 'it'\''s'.
    for (const auto& c : cases)
        EXPECT_EQ(SettingsBuildDlgClass::QuoteForShell(c.path), c.inserted) << c.path;

    // The quoted form runs that very file.
    open(false);
    const wxString script = m_dir + "/it's $x run";
    {
        // The inner block closes the stream before the script is run. Its text is then fully
        // written, and Linux would refuse to execute a file that is still open for writing.
        std::ofstream out(script.utf8_string());
        // The script derives its folder from $0 and leaves ran.txt beside itself, so the check
        // does not depend on the working directory. If the quoting split the path or expanded $x,
        // another command would run and the file would be missing.
        out << "#!/bin/sh\necho ran > \"$(dirname \"$0\")/ran.txt\"\n";
    }
    ASSERT_EQ(chmod(script.utf8_string().c_str(), 0700), 0);
    EXPECT_EQ(show([&](SettingsDlgClass& d) {
                  // Switching the command on first makes the option active when OK is clicked.
                  // Browse then places the chosen path in the field already quoted, as the stored
                  // value below shows.
                  pick(page(d, "Build"), ID_PREBUILD_ON);
                  qztest::AnswerNextChooser(wxArrayString(1, &script));
                  click(page(d, "Build"), ID_PREBUILD_BROWSE);
                  click(d, wxID_OK);
              }),
              wxID_OK);
    TearDownDialog();
    const wxString command = value(OptionId::QZprebuildFile);
    EXPECT_EQ(command, SettingsBuildDlgClass::QuoteForShell(script));
    EXPECT_TRUE(m_pm.isOptionActive(OptionId::QZprebuildFile));
    // The job runner hands the command to "/bin/sh -c", as system() does.
    EXPECT_EQ(std::system(command.utf8_string().c_str()), 0);
    EXPECT_TRUE(wxFileName::FileExists(m_dir + "/ran.txt"));
}

// ---- Code generation ---------------------------------------------------------

TEST_F(SettingsDialog, ReservedWordsLoadOnceAndAddSplitsAndCompacts)
{
    open(false);
    set(OptionId::SetExtraRsvdWord, "alpha; beta;;gamma", true);
    std::vector<wxString> shown;
    // Starts at a value that is neither an index nor wxNOT_FOUND, so a step that did not run is
    // noticed.
    int selected = -2;
    EXPECT_EQ(show([&](SettingsDlgClass& d) {
                  wxWindow& p = page(d, "Code generation");
                  auto* list = control<wxListBox>(p, ID_CG_RESERVED_LIST);
                  for (unsigned i = 0; i < list->GetCount(); ++i)
                      shown.push_back(list->GetString(i));
                  selected = list->GetSelection();
                  qztest::ExpectDialog("Extra keyword entry", [](wxDialog& entry) {
                      // The entry is split at commas and semicolons, spaces inside a part are
                      // removed and empty parts are dropped. " a b,c,,d;e" therefore adds ab, c, d
                      // and e.
                      dynamic_cast<TextEntryDlg&>(entry).SetValue(" a b,c,,d;e");
                      return static_cast<int>(wxID_OK);
                  });
                  click(p, ID_CG_RESERVED_ADD);
                  click(d, wxID_OK);
              }),
              wxID_OK);
    // Loaded at SetProject and again when shown: still three entries.
    EXPECT_EQ(shown, (std::vector<wxString>{"alpha", "beta", "gamma"}));
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(value(OptionId::SetExtraRsvdWord), "alpha;beta;gamma;ab;c;d;e");
    EXPECT_TRUE(m_pm.isOptionActive(OptionId::SetExtraRsvdWord));
    // Reserved words count as a critical change, in contrast to the verbosity setting, which
    // leaves this flag false.
    EXPECT_TRUE(m_dialog->m_criticalChanged);
    TearDownDialog();

    // Remove keeps a neighbour selected; an emptied list is written empty
    // and inactive.
    std::vector<int> selections;
    EXPECT_EQ(show([&](SettingsDlgClass& d) {
                  wxWindow& p = page(d, "Code generation");
                  auto* list = control<wxListBox>(p, ID_CG_RESERVED_LIST);
                  // Seven words are stored by now, so this selects index 6. Removing it moves the
                  // selection to 5, the new last entry. Removing index 0 leaves 0 selected, and an
                  // emptied list has no selection.
                  list->SetSelection(list->GetCount() - 1);
                  click(p, ID_CG_RESERVED_REMOVE);
                  selections.push_back(list->GetSelection());
                  list->SetSelection(0);
                  click(p, ID_CG_RESERVED_REMOVE);
                  selections.push_back(list->GetSelection());
                  while (list->GetCount() > 0) {
                      list->SetSelection(0);
                      click(p, ID_CG_RESERVED_REMOVE);
                  }
                  selections.push_back(list->GetSelection());
                  // One more click on the empty list must have no effect. No expectation is queued
                  // for these removals, since reserved words go without a question, unlike include
                  // folders.
                  click(p, ID_CG_RESERVED_REMOVE);
                  click(d, wxID_OK);
              }),
              wxID_OK);
    EXPECT_EQ(selections, (std::vector<int>{5, 0, wxNOT_FOUND}));
    EXPECT_EQ(value(OptionId::SetExtraRsvdWord), "");
    EXPECT_FALSE(m_pm.isOptionActive(OptionId::SetExtraRsvdWord));
    TearDownDialog();
}

TEST_F(SettingsDialog, CodeGenerationKeepsWhatItCannotShow)
{
    open(false);
    struct Row {
        OptionId::_eEnum id;
        const char* stored;
        int control;
        int shownIndex;
        const char* written;
    };
    const Row rows[] = {
        {OptionId::SetTargetLanguage, "Ada2012", ID_CG_LANGUAGE, wxNOT_FOUND, "Ada2012"},
        {OptionId::SetCompMakVerSub, "gcc", ID_CG_COMPILER, wxNOT_FOUND, "gcc"},
        {OptionId::SetTargetCharSet, "1", ID_CG_CHARSET, wxNOT_FOUND, "1"},
        {OptionId::SetTargetLanguage, "Ada95", ID_CG_LANGUAGE, 0, "Ada95"},
        {OptionId::SetCompMakVerSub, "Microsoft", ID_CG_COMPILER, 3, "Microsoft"},
    };
    // A stored value that matches no entry leaves its choice unselected and survives OK. The
    // character set row is stored as inactive and its text is kept as well. The last two rows are
    // the counterpart, with values that do have an entry.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        set(row.id, row.stored, row.id != OptionId::SetTargetCharSet);
        int shown = -2;
        // Begins as the opposite of what the language rows expect, so the check fails if the step
        // never reads the field. The package field is disabled for the known language as well as
        // for the unknown one.
        bool packageEnabled = true;
        EXPECT_EQ(show([&](SettingsDlgClass& d) {
                      wxWindow& p = page(d, "Code generation");
                      shown = control<wxChoice>(p, row.control)->GetSelection();
                      packageEnabled = p.FindWindow(ID_CG_PACKAGE)->IsEnabled();
                      click(d, wxID_OK);
                  }),
                  wxID_OK);
        EXPECT_EQ(shown, row.shownIndex);
        EXPECT_EQ(value(row.id), row.written);
        if (row.id == OptionId::SetTargetLanguage) {
            EXPECT_FALSE(packageEnabled);
        }
        TearDownDialog();
    }

    // A layout style other than 1 shows "No newline before brace" and is
    // written as 2; each group has exactly one checked button.
    set(OptionId::SetOpLayoutStyle, "3");
    EXPECT_EQ(show([&](SettingsDlgClass& d) {
                  wxWindow& p = page(d, "Code generation");
                  EXPECT_FALSE(control<wxRadioButton>(p, ID_CG_NEWLINE_BRACE)->GetValue());
                  EXPECT_TRUE(control<wxRadioButton>(p, ID_CG_NO_NEWLINE_BRACE)->GetValue());
                  EXPECT_NE(control<wxRadioButton>(p, ID_CG_SPECIFIED_DIR)->GetValue(),
                            control<wxRadioButton>(p, ID_CG_SOURCE_DIR)->GetValue());
                  click(d, wxID_OK);
              }),
              wxID_OK);
    EXPECT_EQ(value(OptionId::SetOpLayoutStyle), "2");
    TearDownDialog();

    // A specified but empty output folder stops every write.
    set(OptionId::SetTargetPath, "", true);
    const qzrt::ProjectManager before = m_pm;
    // Queued before show() adds its expectation for the settings dialog, although that dialog
    // opens first. The test thus relies on expectations not being taken in the order they were
    // queued.
    qztest::ExpectDialog("Please specify the output directory", wxID_OK);
    EXPECT_EQ(show([](SettingsDlgClass& d) {
                  control<wxChoice>(page(d, "Miscellaneous"), ID_MISC_VERBOSITY)->SetSelection(1);
                  click(d, wxID_OK);
                  // Code generation is the third page for this kind of project. The verbosity edit
                  // on the last page must not have reached the project when this page is refused.
                  EXPECT_EQ(d.GetNotebook()->GetSelection(), 2);
                  click(d, wxID_CANCEL);
              }),
              wxID_CANCEL);
    EXPECT_TRUE(m_pm == before);
    TearDownDialog();
}

TEST(RuntimeCheckPresets, AreSharedCompleteAndNeverChangedByAHolder)
{
    using namespace qzrt;
    // Two calls return the same root node, so a preset is built once and shared by its holders.
    EXPECT_EQ(runtimeChecksPresetAll().rootNode(), runtimeChecksPresetAll().rootNode());
    RuntimeChecksTracker held;
    held.checkValues = runtimeChecksPresetAll();
    // Changing a held preset must give the holder its own nodes. If the shared ones were written,
    // the table below would find preconditions off and loop level 1 in "All", where it expects 1
    // and 3.
    setRuntimeCheckFlag(held, OptionId::SetGenPreconChks, false);
    setRuntimeCheckLevel(held, OptionId::SetGenLoopInvarChks, 1);

    struct Row {
        OptionId::_eEnum id;
        int none, some, all;  // levels, or 0/1 for flags
    };
    const Row rows[] = {
        {OptionId::SetGenPreconChks, 0, 1, 1},        {OptionId::SetGenPostconChks, 0, 0, 1},
        {OptionId::SetGenClassInvarChks, 0, 3, 4},    {OptionId::SetGenEmbAssertChks, 0, 1, 1},
        {OptionId::SetGenPstAssertChks, 0, 0, 1},     {OptionId::SetGenLoopInvarChks, 0, 0, 3},
        {OptionId::SetGenRecVariantChks, 0, 0, 1},    {OptionId::SetGenConstrainTypeChks, 0, 0, 1},
        {OptionId::SetGenAllGuardFalseChks, 0, 1, 1},
    };
    RuntimeChecksTracker presets[3];
    presets[1].checkValues = runtimeChecksPresetSome();  // built first: "None" comes with it
    presets[0].checkValues = runtimeChecksPresetNone();
    presets[2].checkValues = runtimeChecksPresetAll();
    for (RuntimeChecksTracker& preset : presets) {
        ASSERT_EQ(preset.checkValues.size(), 9);
        // Entries come in ascending order of their option ids, which run without a gap from 13 to
        // 21. An added or reordered option id would break this check.
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(static_cast<int>(preset.checkValues.pairAt(i).first), 13 + i);
    }
    for (const Row& row : rows) {
        const int expected[] = {row.none, row.some, row.all};
        // Class and loop invariants hold a level and the other seven options a flag. The two kinds
        // are read through different functions, so the option decides which one is used.
        const bool level = row.id == OptionId::SetGenClassInvarChks || row.id == OptionId::SetGenLoopInvarChks;
        for (int p = 0; p < 3; ++p) {
            SCOPED_TRACE(testing::Message() << "option " << static_cast<int>(row.id) << " preset " << p);
            if (level)
                EXPECT_EQ(runtimeCheckLevel(presets[p], row.id), expected[p]);
            else
                EXPECT_EQ(runtimeCheckFlag(presets[p], row.id), expected[p] != 0);
        }
    }

    // An older project's checks get the missing entries from "Some".
    RuntimeChecksTracker old;
    // The tracker starts with a single entry, preconditions off. Completing it adds the other
    // eight without touching this one: it stays false although "Some" has it on, while the class
    // invariant level arrives as 3.
    old.checkValues.put(OptionId::SetGenPreconChks, _eUnion(new _eBasicTypeWrapper<bool>(false)));
    completeRuntimeChecks(old);
    EXPECT_EQ(old.checkValues.size(), 9);
    EXPECT_FALSE(runtimeCheckFlag(old, OptionId::SetGenPreconChks));
    EXPECT_TRUE(runtimeCheckFlag(old, OptionId::SetGenAllGuardFalseChks));
    EXPECT_EQ(runtimeCheckLevel(old, OptionId::SetGenClassInvarChks), 3);
}

// Runs the runtime checks dialog on `checks`; `step` works it inside its
// modal loop.
int runChecksDialog(wxWindow* parent, qzrt::RuntimeChecksTracker& checks, std::function<void(wxDialog&)> step)
{
    auto* dialog = new SettingsRtcDlgClass(parent);
    // The dialog is given the address of the caller's tracker, and it has to be set before
    // ShowModal. The tracker must therefore live until the modal loop has ended.
    dialog->m_checkValues = &checks;
    qztest::ExpectDialog("Runtime checks", [step](wxDialog& d) {
        // The dialog can be captured by reference because it is destroyed only after ShowModal has
        // returned. As in show(), the step has to end the loop with a click of its own.
        d.CallAfter([&d, step] { step(d); });
        return static_cast<int>(wxID_NONE);
    });
    const int result = dialog->ShowModal();
    dialog->Destroy();
    return result;
}

// Reads check boxes and radio buttons alike, so a loop over mixed ids can use it. An id that
// belongs to neither kind must not be passed, since the second cast is dereferenced without a
// test.
bool ticked(wxWindow& w, int id)
{
    if (auto* box = dynamic_cast<wxCheckBox*>(w.FindWindow(id)))
        return box->GetValue();
    return dynamic_cast<wxRadioButton*>(w.FindWindow(id))->GetValue();
}

TEST_F(SettingsDialog, RuntimeChecksDialogShowsAndStoresEachCheck)
{
    using qzrt::RuntimeChecksTracker;
    RuntimeChecksTracker checks;
    checks.checkValues = qzrt::runtimeChecksPresetSome();
    std::vector<int> on;
    EXPECT_EQ(runChecksDialog(m_frame, checks, [&](wxDialog& d) {
                  // Walks the ids as numbers, so the dialog's controls from the first to the last
                  // must have consecutive ids. The order of the ids also fixes the order of the
                  // expected list.
                  for (int id = SettingsRtcDlgClass::ID_PRECON; id <= SettingsRtcDlgClass::ID_CLASS_ALL_METHODS; ++id)
                      if (ticked(d, id))
                          on.push_back(id);
                  // Changes then Cancel: nothing stored.
                  control<wxCheckBox>(d, SettingsRtcDlgClass::ID_POSTCON)->SetValue(true);
                  control<wxRadioButton>(d, SettingsRtcDlgClass::ID_LOOP_ALL)->SetValue(true);
                  click(d, wxID_CANCEL);
              }),
              wxID_CANCEL);
    // What "Some" looks like in the dialog: three flags are on, loop level 0 is the None button,
    // and class level 3 is the button for constructor exit.
    EXPECT_EQ(on, (std::vector<int>{SettingsRtcDlgClass::ID_PRECON, SettingsRtcDlgClass::ID_ALL_GUARD_FALSE,
                                    SettingsRtcDlgClass::ID_EMB_ASSERT, SettingsRtcDlgClass::ID_LOOP_NONE,
                                    SettingsRtcDlgClass::ID_CLASS_CONSTRUCTOR_EXIT}));
    // Comparing root nodes is stricter than comparing values. Cancel must not even replace the
    // tree by an equal copy.
    EXPECT_EQ(checks.checkValues.rootNode(), qzrt::runtimeChecksPresetSome().rootNode());

    // Levels without a button of their own show the highest and store it.
    qzrt::setRuntimeCheckLevel(checks, OptionId::SetGenClassInvarChks, 1);
    // Level 9 is above the loop range and level 1 for classes has no button. Both show the highest
    // button, and OK stores what that button means: 3 for loops and 4 for classes.
    qzrt::setRuntimeCheckLevel(checks, OptionId::SetGenLoopInvarChks, 9);
    EXPECT_EQ(runChecksDialog(m_frame, checks, [](wxDialog& d) {
                  EXPECT_TRUE(ticked(d, SettingsRtcDlgClass::ID_CLASS_ALL_METHODS));
                  EXPECT_TRUE(ticked(d, SettingsRtcDlgClass::ID_LOOP_ALL));
                  click(d, wxID_OK);
              }),
              wxID_OK);
    EXPECT_EQ(qzrt::runtimeCheckLevel(checks, OptionId::SetGenClassInvarChks), 4);
    EXPECT_EQ(qzrt::runtimeCheckLevel(checks, OptionId::SetGenLoopInvarChks), 3);

    // Each box stores its own check; the preset held before is untouched.
    const RuntimeChecksTracker before = checks;
    EXPECT_EQ(runChecksDialog(m_frame, checks, [](wxDialog& d) {
                  control<wxCheckBox>(d, SettingsRtcDlgClass::ID_CONSTRAIN_TYPE)->SetValue(true);
                  click(d, wxID_OK);
              }),
              wxID_OK);
    // Goes through the whole set of runtime checks, so a box wired to a neighbouring option shows
    // up as a difference. For flags, the inequality works as an exclusive or: the one option that
    // was ticked must have flipped, and the others must equal their earlier value.
    const qzrt::OptionIdSet ids = qzrt::getRuntimeCheckOptionSet();
    for (int i = 0; i < ids.size(); ++i) {
        const OptionId::_eEnum id = ids.at(i);
        if (id == OptionId::SetGenClassInvarChks || id == OptionId::SetGenLoopInvarChks)
            EXPECT_EQ(qzrt::runtimeCheckLevel(checks, id), qzrt::runtimeCheckLevel(before, id));
        else
            EXPECT_EQ(qzrt::runtimeCheckFlag(checks, id),
                      qzrt::runtimeCheckFlag(before, id) != (id == OptionId::SetGenConstrainTypeChks));
    }
    RuntimeChecksTracker some;
    some.checkValues = qzrt::runtimeChecksPresetSome();
    EXPECT_FALSE(qzrt::runtimeCheckFlag(some, OptionId::SetGenConstrainTypeChks));
}

TEST_F(SettingsDialog, RuntimeCheckPresetsAndCustomizeOnThePage)
{
    open(false);
    // A stored preset brings its own values, whatever the checks say.
    set(OptionId::QZwhichRtChks, "1");
    set(OptionId::SetGenPostconChks, "1");
    // The project says preset "Some" but also has postconditions on, which "Some" leaves off. The
    // preset wins: OK writes "0" for them and reports a critical change although nothing on the
    // page was touched.
    EXPECT_EQ(show([](SettingsDlgClass& d) {
                  wxWindow& p = page(d, "Code generation");
                  EXPECT_TRUE(ticked(p, ID_CG_RTC_SOME));
                  EXPECT_FALSE(p.FindWindow(ID_CG_RTC_CUSTOM)->IsEnabled());
                  click(d, wxID_OK);
              }),
              wxID_OK);
    EXPECT_EQ(value(OptionId::SetGenPostconChks), "0");
    EXPECT_TRUE(m_dialog->m_criticalChanged);
    TearDownDialog();

    // Customize + OK turns the preset into Custom with the values it held.
    EXPECT_EQ(show([](SettingsDlgClass& d) {
                  wxWindow& p = page(d, "Code generation");
                  pick(p, ID_CG_RTC_ALL);
                  qztest::ExpectDialog("Runtime checks", [](wxDialog& rtc) {
                      // The inner dialog runs its own modal loop inside the Customize click, so
                      // its OK is queued to run there. Once click returns, the inner dialog is
                      // closed and the page has already switched to Custom.
                      rtc.CallAfter([&rtc] { click(rtc, wxID_OK); });
                      return static_cast<int>(wxID_NONE);
                  });
                  click(p, ID_CG_RTC_CUSTOMIZE);
                  EXPECT_TRUE(ticked(p, ID_CG_RTC_CUSTOM));
                  EXPECT_FALSE(ticked(p, ID_CG_RTC_ALL));
                  EXPECT_TRUE(p.FindWindow(ID_CG_RTC_CUSTOM)->IsEnabled());
                  click(d, wxID_OK);
              }),
              wxID_OK);
    EXPECT_EQ(value(OptionId::QZwhichRtChks), "3");
    // The values come from "All", the preset that was picked before customizing: postconditions on
    // and loop level 3, where "Some" would have given 0 for both.
    EXPECT_EQ(value(OptionId::SetGenPostconChks), "1");
    EXPECT_EQ(value(OptionId::SetGenLoopInvarChks), "3");
    TearDownDialog();

    // Custom loads as stored; "None" then disables it and drops its values.
    EXPECT_EQ(show([](SettingsDlgClass& d) {
                  wxWindow& p = page(d, "Code generation");
                  EXPECT_TRUE(ticked(p, ID_CG_RTC_CUSTOM));
                  pick(p, ID_CG_RTC_NONE);
                  // Custom can be chosen only while custom values are held. Picking a preset drops
                  // them, so the button is disabled and unchecked, and OK stores the zeros of
                  // "None" for both flags and levels.
                  EXPECT_FALSE(p.FindWindow(ID_CG_RTC_CUSTOM)->IsEnabled());
                  EXPECT_FALSE(ticked(p, ID_CG_RTC_CUSTOM));
                  click(d, wxID_OK);
              }),
              wxID_OK);
    EXPECT_EQ(value(OptionId::QZwhichRtChks), "0");
    EXPECT_EQ(value(OptionId::SetGenPreconChks), "0");
    EXPECT_EQ(value(OptionId::SetGenClassInvarChks), "0");
    TearDownDialog();
}

}  // namespace
