// The input validators: paths checked on disk with the offer to make a
// missing folder, package names, numeric limits and required texts, alone
// and inside the settings notebook.
#include <fstream>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/statbox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "GuiHarness.hpp"
#include "cpp/StdText.hpp"
#include "dialogs/SettingsDlg.hpp"
#include "dialogs/Validators.hpp"
#include "gui_base/FilteredTextValidator.hpp"
#include "gui_base/GuiUtils.hpp"
#include "model/ProjectManager.hpp"
#include "os/OsLib.hpp"

namespace {

wxString seenTitle(size_t i)
{
    return i < qztest::SeenDialogs().size() ? qztest::SeenDialogs()[i].title : wxString("<none>");
}
wxString seenMessage(size_t i)
{
    return i < qztest::SeenDialogs().size() ? qztest::SeenDialogs()[i].message : wxString("<none>");
}

// A project in a fresh temporary folder, a shown main frame and one text
// field whose validator is under test.
class Validators : public testing::Test {
protected:
    void SetUp() override
    {
        // CreateTempFileName reserves a unique name by creating an ordinary file under it. That
        // file has to go before a folder of the same name can be made.
        m_dir = wxFileName::CreateTempFileName("qzvalid");
        wxRemoveFile(m_dir);
        ASSERT_TRUE(wxMkdir(m_dir, 0700));
        // Starts as an error, so a newProject that leaves the result unset fails the check below
        // instead of passing by luck.
        qzrt::PmResult::_eEnum result = qzrt::PmResult::FileWriteError;
        m_pm.newProject(qzrt::runtimeString((m_dir + "/p.qzp").ToStdWstring()), false, m_env, result);
        ASSERT_EQ(result, qzrt::PmResult::Success);
        m_frame = new wxFrame(nullptr, wxID_ANY, "main", wxDefaultPosition, wxSize(500, 400));
        wxTheApp->SetTopWindow(m_frame);
        m_frame->Show();
        m_field = new wxTextCtrl(m_frame, wxID_ANY);
        // A sizer keeps the field at its size whatever size the window
        // manager first gives the window (GTK complains about a field laid
        // out smaller than it can draw it).
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        // Proportion 0 keeps the field from growing with the frame vertically.
        sizer->Add(m_field, 0, wxALL, 5);
        m_frame->SetSizer(sizer);
    }
    void TearDown() override
    {
        // The hook set by a test may capture that test's local variables by reference. It is
        // cleared here so that a later test cannot call it after they are gone.
        qzgui::SetMakeDirectoriesHook({});
        wxFileName::Rmdir(m_dir, wxPATH_RMDIR_RECURSIVE);
    }
    // The temporary stream is closed at the end of the statement, so the one-byte file is on disk
    // on return. The stream makes no folders and reports no failure here: the parent folder must
    // already exist.
    void touch(const wxString& relative) { std::ofstream((m_dir + "/" + relative).utf8_string()) << "x"; }
    // True for a file as well as for a folder, which lets the folder tests use it too.
    bool exists(const wxString& relative) const { return wxFileName::Exists(m_dir + "/" + relative); }

    // Validates `text` as a path of `kind` with no notebook; the message (if
    // any) is answered with `answer`.
    bool checkPath(int kind, const wxString& text, wxString* stored = nullptr)
    {
        // The text reaches the field through the validator's own variable and
        // TransferDataToWindow, not through SetValue. The variable must therefore be set before
        // the transfer, which would otherwise put the previous case's text in the field.
        m_value = text;
        // SetValidator keeps a clone and drops the validator of the previous call, so each call
        // can test another kind on the same field. The clone still points at the fixture's
        // members, which have to outlive its use.
        m_field->SetValidator(PathValidator(&m_value, kind, &m_pmPointer, &m_envPointer, "", nullptr));
        m_frame->TransferDataToWindow();
        const bool ok = m_frame->Validate();
        // The text is read back only after it was accepted, so on a refusal `stored` keeps what
        // the caller put there.
        if (ok && stored != nullptr) {
            m_frame->TransferDataFromWindow();
            *stored = m_value;
        }
        return ok;
    }

    wxString m_dir;
    qzrt::Environment m_env{L"/usr/bin/qzgui"};
    // The validators take the address of this pointer and not the object's own address, which is
    // why the pointer has to be a member and not a temporary. The same holds for m_pmPointer.
    qzrt::Environment* m_envPointer = &m_env;
    qzrt::ProjectManager m_pm;
    qzrt::ProjectManager* m_pmPointer = &m_pm;
    wxFrame* m_frame = nullptr;
    wxTextCtrl* m_field = nullptr;
    wxString m_value;
};

// Expected texts show what relative input is resolved against. File and output kinds start at the
// project folder, so "f" becomes p + "/f", while PATH_EXISTING_DIRECTORY starts at the root: "tmp"
// is accepted as /tmp and "nope-qz" is reported as '/nope-qz'. The row of ".." steps climbs past
// the root and must stop at "/". Kind 7 is none of the named kinds and accepts any text given
// here.
TEST_F(Validators, PathKindsAcceptOrNameTheResolvedPath)
{
    touch("src.qz");
    ASSERT_TRUE(wxMkdir(m_dir + "/src"));
    touch("src/a.qz");
    // An ordinary file that stands where a folder is wanted: as a parent in "f/x.txt" and as the
    // folder itself in "f".
    touch("f");
    const wxString p = m_dir;
    struct Case {
        int kind;
        wxString text;
        wxString message;  // empty: accepted without a message
    } cases[] = {
        {PATH_EXISTING_FILE, "src/a.qz", ""},
        {PATH_EXISTING_FILE, "src/b.qz", "File '" + p + "/src/b.qz' does not exist!"},
        {PATH_EXISTING_FILE, "src", "Path '" + p + "/src' exists as a directory, but a file specification is required!"},
        {PATH_OUTPUT_FILE, "src/new.qz", ""},
        {PATH_OUTPUT_FILE, "/x.txt", ""},
        {PATH_OUTPUT_FILE, "f/x.txt", "Path '" + p + "/f/x.txt' is invalid!"},
        {PATH_OUTPUT_DIRECTORY, "", ""},
        {PATH_OUTPUT_DIRECTORY, "/", ""},
        {PATH_OUTPUT_DIRECTORY, "src/", ""},
        {PATH_OUTPUT_DIRECTORY, "f",
         "Directory '" + p + "/f' exists as a file, but a directory specification is required!"},
        {PATH_EXISTING_DIRECTORY, "tmp", ""},
        {PATH_EXISTING_DIRECTORY, "", ""},
        {PATH_EXISTING_DIRECTORY, "nope-qz", "Directory '/nope-qz' not found"},
        {PATH_EXISTING_DIRECTORY, p + "/f",
         "Directory '" + p + "/f' exists as a file, but a directory specification is required!"},
        {PATH_EXISTING_FILE, "../../../../../../../../../../../..",
         "Path '/' exists as a directory, but a file specification is required!"},
        {7, "anything at all", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        qztest::ClearLog();
        // The record of dialogs grows from case to case, so each case remembers the count and
        // looks only at what was added after it.
        const size_t before = qztest::SeenDialogs().size();
        // The expected dialog and its answer are registered first, because the box opens and has
        // to be answered inside the Validate call.
        if (!c.message.empty())
            qztest::ExpectDialog(c.message, wxID_OK);
        EXPECT_EQ(checkPath(c.kind, c.text), c.message.empty());
        // Fatal on purpose: the lines below read the entry at `before`. For an accepted text the
        // count must not move at all.
        ASSERT_EQ(qztest::SeenDialogs().size(), before + (c.message.empty() ? 0 : 1));
        if (!c.message.empty()) {
            EXPECT_EQ(seenMessage(before), c.message);
            EXPECT_EQ(seenTitle(before), "Invalid data");
        }
    }
}

TEST_F(Validators, PathTooLongForTheSystemIsRefusedAsSuch)
{
    // The 5000 letters break both limits, being one name longer than 255 bytes in a path longer
    // than 4095, and the path limit is the one reported. The exact length is left out of the
    // expected text because it includes the temporary folder's own path.
    qztest::ExpectDialog("bytes long, and the system takes paths of at most 4095 bytes.", wxID_OK);
    EXPECT_FALSE(checkPath(PATH_OUTPUT_FILE, wxString('a', 5000)));
    // One byte over the name limit, while the whole path stays well below 4095 bytes, so this time
    // the name is reported. Here the number is exact, since it counts only the last component.
    qztest::ExpectDialog("' is 256 bytes long, and the file system takes names of at most 255 bytes.", wxID_OK);
    EXPECT_FALSE(checkPath(PATH_OUTPUT_FILE, wxString('a', 256)));
}

TEST_F(Validators, FoldersAreStoredWithoutOneTrailingSlashButTheRootStays)
{
    // The folder has to exist beforehand, or "gen" would bring up the offer to create it.
    ASSERT_TRUE(wxMkdir(m_dir + "/gen"));
    // Stripping the slash from "/" would leave an empty text, which is a different setting, so the
    // root is kept as it is. Empty text is accepted and stays empty.
    struct {
        const char* text;
        const char* stored;
    } cases[] = {{"gen/", "gen"}, {"/", "/"}, {"", ""}, {"gen", "gen"}};
    for (const auto& c : cases) {
        wxString stored;
        EXPECT_TRUE(checkPath(PATH_OUTPUT_DIRECTORY, c.text, &stored)) << c.text;
        EXPECT_EQ(stored, c.stored) << c.text;
    }
}

TEST_F(Validators, MissingFolderIsMadeOnlyOnYes)
{
    // The order of the rows matters. "No" and "Cancel" leave the folder missing, so the next row
    // can ask again; "Yes" creates it and therefore comes last for its folder. "deep/er" also
    // needs its missing parent "deep" to be made.
    struct {
        int kind;
        const char* text;
        const char* folder;
        int answer;
    } cases[] = {
        {PATH_OUTPUT_FILE, "out/x.txt", "out", wxID_NO},
        {PATH_OUTPUT_FILE, "out/x.txt", "out", wxID_CANCEL},
        {PATH_OUTPUT_FILE, "out/x.txt", "out", wxID_YES},
        {PATH_OUTPUT_DIRECTORY, "deep/er/", "deep/er", wxID_NO},
        {PATH_OUTPUT_DIRECTORY, "deep/er/", "deep/er", wxID_YES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const size_t before = qztest::SeenDialogs().size();
        qztest::ExpectDialog("does not exist, create now?", c.answer);
        EXPECT_EQ(checkPath(c.kind, c.text), c.answer == wxID_YES);
        EXPECT_EQ(exists(c.folder), c.answer == wxID_YES);
        ASSERT_EQ(qztest::SeenDialogs().size(), before + 1) << "no second message after creating";
        EXPECT_EQ(seenTitle(before), "Non-existent directory");
        // The question names the folder, not the text typed: "out/x.txt" asks about "out", and
        // "deep/er/" is shown without its last slash.
        EXPECT_EQ(seenMessage(before), "Directory '" + m_dir + "/" + c.folder + "' does not exist, create now?");
    }
}

// The hook stands in for the real creation and returns each error without touching the disk. The
// folder "made" thus stays missing, and every round begins with the question again.
TEST_F(Validators, FailedCreationIsExplainedAndRefused)
{
    struct {
        int error;
        const char* text;
    } cases[] = {
        {qzrt::FileError::permError, "Unable to create the directory due to permission problems!"},
        {qzrt::FileError::createError,
         "Failed to create the directory since a directory exists by the same name - this\nis an internal "
         "error, please report it to your software vendor. Thank you!"},
        {qzrt::FileError::diskFull, "Unable to create the directory because the disk is full!"},
        {qzrt::FileError::writeError, "Failed to create the directory, please try again later!"},
    };
    for (const auto& c : cases) {
        wxString asked;
        // Captures `asked` and `c` by reference, both local to this round. The next round installs
        // a new hook before validating, and TearDown removes the last one.
        qzgui::SetMakeDirectoriesHook([&](const wxString& path) {
            asked = path;
            return c.error;
        });
        const size_t before = qztest::SeenDialogs().size();
        // Two boxes open one after the other within a single Validate: first the question,
        // answered with Yes, then the explanation of the failure. They are registered in that
        // order.
        qztest::ExpectDialog("create now?", wxID_YES);
        qztest::ExpectDialog(c.text, wxID_OK);
        EXPECT_FALSE(checkPath(PATH_OUTPUT_DIRECTORY, "made"));
        EXPECT_EQ(asked, m_dir + "/made");
        ASSERT_EQ(qztest::SeenDialogs().size(), before + 2);
        EXPECT_EQ(seenMessage(before + 1), c.text);
        EXPECT_EQ(seenTitle(before + 1), "Tolvan Tessivar");
    }
}

TEST_F(Validators, DisabledFieldIsNeverChecked)
{
    m_value = "garbage/that/is/not/there";
    m_field->SetValidator(PathValidator(&m_value, PATH_EXISTING_FILE, &m_pmPointer, &m_envPointer, "", nullptr));
    m_frame->TransferDataToWindow();
    m_field->Disable();
    EXPECT_TRUE(m_frame->Validate());
    m_field->Enable();
    auto* panel = new wxPanel(m_frame);
    // The box holds "1.5", which this validator refuses when enabled. Only its parent panel gets
    // disabled below, so the check must respect a disabled ancestor and not just the control's own
    // state.
    auto* inner = new wxComboBox(panel, wxID_ANY, "1.5");
    wxString limit;
    inner->SetValidator(NumStringValidator(&limit, &m_envPointer, "field", nullptr));
    // The first field is enabled again and now names a file that exists, so any refusal could come
    // only from the box in the disabled panel.
    m_field->SetValue(m_dir + "/p.qzp");
    panel->Disable();
    EXPECT_TRUE(m_frame->Validate());
    EXPECT_TRUE(qztest::SeenDialogs().empty());
}

TEST_F(Validators, WithoutAProjectRelativeTextIsReadFromTheWorkingFolder)
{
    const wxString cwd = wxGetCwd();
    ASSERT_TRUE(wxSetWorkingDirectory(m_dir));
    // The validator gets the address of a null project pointer, which is how it is told that no
    // project is open.
    qzrt::ProjectManager* none = nullptr;
    m_value = "p.qzp";
    m_field->SetValidator(PathValidator(&m_value, PATH_EXISTING_FILE, &none, &m_envPointer, "", nullptr));
    m_frame->TransferDataToWindow();
    // The result is kept and checked only after the working folder is restored, so the process
    // does not remain in a folder that TearDown deletes.
    const bool ok = m_frame->Validate();
    wxSetWorkingDirectory(cwd);
    EXPECT_TRUE(ok);
}

// The settings notebook: two pages, the field on the second inside a static
// box.
class NotebookValidators : public Validators {
protected:
    void SetUp() override
    {
        // Must come first: the lines below need the base fixture's project and frame.
        Validators::SetUp();
        // The active configuration is copied under a known name and that copy made active, so the
        // tests can expect "Debug" in titles.
        m_pm.copyConfig(m_pm.getActiveConfigName(), qzrt::runtimeString(L"Debug"));
        m_pm.setActiveConfig(qzrt::runtimeString(L"Debug"));
        m_dialog = new wxDialog(m_frame, wxID_ANY, "Project settings", wxDefaultPosition, wxSize(420, 300));
        m_notebook = new SettingsNotebook(m_dialog);
        // An empty first page, which stays selected at the start. The controls under test are on
        // page 1, so a refusal that brings their page forward is visible as a change from 0 to 1.
        m_notebook->AddPage(new wxPanel(m_notebook), "Error reporting");
        m_page = new wxPanel(m_notebook);
        m_notebook->AddPage(m_page, "Code generation");
        auto* box = new wxStaticBox(m_page, wxID_ANY, "Output", wxPoint(5, 5), wxSize(300, 90));
        // The parent of this field is the static box, not the page, so finding the page from the
        // field takes more than one step up. The combo box sits directly on the page.
        m_text = new wxTextCtrl(box, wxID_ANY, wxString(), wxPoint(10, 30), wxSize(200, -1));
        m_combo = new wxComboBox(m_page, wxID_ANY, wxString(), wxPoint(10, 110), wxSize(200, -1));
        // Room for every control, whatever size the window manager first
        // gives the window: GTK complains about fields laid out smaller
        // than it can draw them.
        m_notebook->SetInitialSize(wxSize(400, 250));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_notebook, 1, wxEXPAND);
        m_dialog->SetSizerAndFit(sizer);
        m_notebook->SetSelection(0);
        // The dialog is shown over the main window once the window manager
        // has shown that (as in the program); before, the manager first
        // lays the dialog out at a pixel square.
        ASSERT_TRUE(qztest::RunUntil([this] { return m_frame->IsShownOnScreen() && m_frame->GetSize().x > 50; }));
        m_dialog->Show();
    }
    void TearDown() override
    {
        m_dialog->Destroy();
        Validators::TearDown();
    }
    // Works on the page alone, not on the whole dialog. Any validator on the page that is bound to
    // m_value receives `text`, so a test that sets two of them has to remove the one it is not
    // checking.
    bool validate(const wxString& text)
    {
        m_value = text;
        m_page->TransferDataToWindow();
        return m_page->Validate();
    }

    wxDialog* m_dialog = nullptr;
    SettingsNotebook* m_notebook = nullptr;
    wxPanel* m_page = nullptr;
    wxTextCtrl* m_text = nullptr;
    wxComboBox* m_combo = nullptr;
};

TEST_F(NotebookValidators, PackageNames)
{
    m_notebook->SetProject(&m_pm, &m_env, 1);
    m_text->SetValidator(PackageNameValidator(&m_value, &m_envPointer, "'Code generation' tab", m_notebook));
    const wxString zero = "' (in 'Code generation' tab) is invalid.\nThe name contains a zero-length component.";
    const wxString illegal = "' (in 'Code generation' tab) is invalid.\nThe name contains an illegal character.";
    // The whole name may be empty, but no component may: "a." splits into "a" and an empty part.
    // "a..b-" has both faults and is reported for the empty component. Letters outside ASCII count
    // as illegal characters.
    struct {
        const char* text;
        wxString tail;
    } cases[] = {
        {"a.b_1.C", ""}, {"", ""},         {"a..b", zero},    {".a", zero},       {"a.", zero},
        {".", zero},     {"a-b", illegal}, {"a.b$", illegal}, {"a..b-", zero},    {"\xC3\xA9", illegal},
        {"a b", illegal},
    };
    for (const auto& c : cases) {
        const wxString text = wxString::FromUTF8(c.text);
        SCOPED_TRACE(text);
        const size_t before = qztest::SeenDialogs().size();
        if (!c.tail.empty())
            qztest::ExpectDialog("Package name", wxID_OK);
        EXPECT_EQ(validate(text), c.tail.empty());
        if (!c.tail.empty()) {
            EXPECT_EQ(seenMessage(before), "Package name '" + text + c.tail);
            EXPECT_EQ(seenTitle(before), "Invalid data");
        }
    }
}

TEST_F(NotebookValidators, NumericLimits)
{
    m_notebook->SetProject(&m_pm, &m_env, 1);
    m_combo->SetValidator(
        NumStringValidator(&m_value, &m_envPointer, "field 'Boredom limit' of the 'Validation' tab", m_notebook));
    // The setting stays text from end to end. "0042" keeps its zeros, the 30-digit number would
    // not fit a 64-bit integer, and "None" keeps the case in which it was typed.
    for (const char* good : {"None", "NONE", "none", "", "0042", "123456789012345678901234567890"}) {
        EXPECT_TRUE(validate(good)) << good;
        m_page->TransferDataFromWindow();
        EXPECT_EQ(m_value, good);
    }
    // The whole text has to match: a sign, a fraction, a space at either end and a word that
    // merely begins with "None" are all refused.
    for (const char* bad : {"-1", "1.5", " 1", "1 ", "Nonesuch", "+3"}) {
        SCOPED_TRACE(bad);
        const size_t before = qztest::SeenDialogs().size();
        qztest::ExpectDialog("is invalid", wxID_OK);
        EXPECT_FALSE(validate(bad));
        EXPECT_EQ(seenMessage(before), wxString("Setting '") + bad
                                           + "' (in field 'Boredom limit' of the 'Validation' tab) is invalid. "
                                             "The\ndata must either be 'None' or a numeric entry!");
    }
}

TEST_F(NotebookValidators, InteractiveRefusalShowsThePageAndFocusesTheField)
{
    // With 1 as the last argument the check is interactive: the message belongs to the settings
    // dialog, its title names no configuration, and the refused field is brought into view. The
    // next test passes 0 for the contrast.
    m_notebook->SetProject(&m_pm, &m_env, 1);
    m_text->SetValidator(PathValidator(&m_value, PATH_EXISTING_FILE, &m_pmPointer, &m_envPointer,
                                       "'Code generation' tab", m_notebook));
    // The function runs while the box is open, the only time its parent can be looked at, and
    // returns the button to answer with. The cast makes the lambda return int instead of the
    // enumeration type.
    qztest::ExpectDialog("does not exist", [this](wxDialog& box) {
        EXPECT_EQ(box.GetParent(), m_dialog);
        return static_cast<int>(wxID_OK);
    });
    EXPECT_FALSE(validate("missing.qz"));
    EXPECT_EQ(seenMessage(0), "File '" + m_dir + "/missing.qz' (in 'Code generation' tab) does not exist!");
    EXPECT_EQ(seenTitle(0), "Invalid data");
    EXPECT_EQ(m_notebook->GetSelection(), 1);
    // Focus may arrive only after further events have been handled, so it is waited for and not
    // read once.
    EXPECT_TRUE(qztest::RunUntil([this] { return wxWindow::FindFocus() == m_text; }));
}

TEST_F(NotebookValidators, UnshownCheckNamesTheConfigurationAndSelectsNothing)
{
    // With 0 the check runs without the page in view. Messages then belong to the main frame, and
    // their titles have to say which configuration is meant, as the user cannot see it.
    m_notebook->SetProject(&m_pm, &m_env, 0);
    EXPECT_EQ(GetSettingsConfigName(m_notebook), "Debug");
    m_text->SetValidator(PathValidator(&m_value, PATH_OUTPUT_DIRECTORY, &m_pmPointer, &m_envPointer,
                                       "'Code generation' tab", m_notebook));
    qztest::ExpectDialog("create now?", [this](wxDialog& box) {
        EXPECT_EQ(box.GetParent(), m_frame);
        return static_cast<int>(wxID_NO);
    });
    EXPECT_FALSE(validate("gen"));
    EXPECT_EQ(seenTitle(0), "Non-existent directory (in settings for configuration 'Debug')");
    EXPECT_EQ(seenMessage(0), "Directory '" + m_dir + "/gen' (in 'Code generation' tab) does not exist, create now?");
    m_combo->SetValidator(NumStringValidator(&m_value, &m_envPointer, "field 'Time limit#1' of the 'Validation' tab",
                                             m_notebook));
    // Both controls are bound to m_value, so the path validator would be handed "12x" too and
    // could open a box of its own. It is taken off first.
    m_text->SetValidator(wxDefaultValidator);
    qztest::ExpectDialog("is invalid", [this](wxDialog& box) {
        EXPECT_EQ(box.GetParent(), m_frame);
        return static_cast<int>(wxID_OK);
    });
    EXPECT_FALSE(validate("12x"));
    // The numeric validator words the configuration more briefly than the path validator does
    // above.
    EXPECT_EQ(seenTitle(1), "Invalid data (in Debug)");
    EXPECT_EQ(m_notebook->GetSelection(), 0);

    // A notebook that was never given a project has no configuration name, and neither has a null
    // pointer; both yield empty text.
    SettingsNotebook bare(m_dialog);
    EXPECT_EQ(GetSettingsConfigName(&bare), "");
    EXPECT_EQ(GetSettingsConfigName(nullptr), "");
}

TEST_F(Validators, RequiredTextIsNeverTrimmed)
{
    wxString name;
    // The label is built as a temporary that is gone after this statement, yet the message below
    // must still show it. The validator therefore needs a copy of its own.
    m_field->SetValidator(NonEmptyTextValidator(wxString("Display ") + "name", wxFILTER_NONE, &name));
    // Text made only of spaces or tabs counts as missing, although the blanks around a real value
    // are kept, as " x " shows below.
    for (const char* blank : {"", "  ", "\t"}) {
        qztest::ExpectDialog("Please enter a value for Display name", wxID_OK);
        m_field->SetValue(blank);
        EXPECT_FALSE(m_frame->Validate()) << blank;
    }
    EXPECT_EQ(seenTitle(0), "Value required");
    m_field->SetValue(" x ");
    EXPECT_TRUE(m_frame->Validate());
    EXPECT_TRUE(m_frame->TransferDataFromWindow());
    EXPECT_EQ(name, " x ");
}

TEST_F(Validators, StringListFillsTheListAfresh)
{
    // Room for its scroll bars (GTK complains about a list too small for them).
    auto* list = new wxListBox(m_frame, wxID_ANY, wxPoint(5, 50), wxSize(200, 100));
    std::vector<wxString> folders{"/a", "/b"};
    list->SetValidator(StringVectorValidator(&folders));
    // The second transfer must leave two entries, not four: the list is emptied before it is
    // filled.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(m_frame->TransferDataToWindow());
        ASSERT_EQ(list->GetCount(), 2u);
        EXPECT_EQ(list->GetString(1), "/b");
    }
    // The transfer back does not collect entries from the list, so the vector keeps its two
    // folders.
    list->Append("/typed");
    EXPECT_TRUE(m_frame->TransferDataFromWindow());
    EXPECT_EQ(folders.size(), 2u);
}

TEST(DefinitionsValidator, EachLineIsANameOrAMacroWithAnOptionalValue)
{
    const struct {
        const char* text;
        int refusedLine;  // 0: accepted
    } cases[] = {
        {"A", 0},
        {"A=1", 0},
        {"A=\"x y\"", 0},
        {"A(x)=x", 0},
        {"MAX(a, b)=((a) > (b) ? (a) : (b))", 0},
        {"F()=1", 0},
        {"LOG(fmt, ...)=printf(fmt, __VA_ARGS__)", 0},
        {"V(args...)=f(args)", 0},
        {"A=", 0},
        {"_x1=2\n\nB\n", 0},
        {"", 0},
        {"BAD X=1", 1},
        {"=1", 1},
        {"1A", 1},
        {"A B", 1},
        {"A=1\nA B\nC", 2},
        {" A", 1},
        {"A ", 1},
        {"A(x", 1},
        {"A(x y)=1", 1},
        {"A(x,)=1", 1},
        {"A(1)=1", 1},
        {"A(x)y=1", 1},
        {"A\r\nB=2", 1},
    };
    for (const auto& c : cases) {
        const wxString refusal = DefinitionsValidator::CheckDefinitions(wxString::FromUTF8(c.text), "");
        if (c.refusedLine == 0) {
            EXPECT_EQ(refusal, "") << c.text;
            continue;
        }
        // Only the heading is compared here, since the quoted line and the explanation follow it.
        EXPECT_TRUE(refusal.StartsWith(wxString::Format("Line %d of the definitions is not a definition:\n",
                                                        c.refusedLine)))
            << c.text << " -> " << refusal.utf8_string();
    }
    // The second argument goes in directly after "definitions", so it has to bring its own leading
    // space.
    EXPECT_EQ(DefinitionsValidator::CheckDefinitions("A\nBAD X=1", " (in Definitions)"),
              "Line 2 of the definitions (in Definitions) is not a definition:\n\"BAD X=1\"\n"
              "A definition is a name, or a macro name with its parameter list in parentheses, optionally "
              "followed by '=' and its value.");
    // The refused line is quoted so that what makes it wrong shows.
    const struct {
        const char* text;
        const char* quoted;
    } shown[] = {
        {"A ", "\"A \""},
        {" A", "\" A\""},
        {"A\r\nB", "\"A\\r\""},
        {"A\t", "\"A\\t\""},
        {"A\x01", "\"A\\x01\""},
        {"S \"x\" \\", "\"S \\\"x\\\" \\\\\""},
    };
    for (const auto& c : shown) {
        const wxString refusal = DefinitionsValidator::CheckDefinitions(wxString::FromUTF8(c.text), "");
        EXPECT_TRUE(refusal.StartsWith(wxString("Line 1 of the definitions is not a definition:\n") + c.quoted + "\n"))
            << c.text << " -> " << refusal.utf8_string();
    }
}

TEST_F(Validators, DefinitionsAreRefusedWhereTypedAndKeptForCorrection)
{
    wxString definitions = "A=1";
    auto* field = new wxTextCtrl(m_frame, wxID_ANY, "", wxPoint(5, 50), wxSize(200, 80), wxTE_MULTILINE);
    // Without a notebook the name "Definitions" does not appear in the message expected below.
    field->SetValidator(DefinitionsValidator(&definitions, "Definitions", nullptr));
    ASSERT_TRUE(m_frame->TransferDataToWindow());
    EXPECT_EQ(field->GetValue(), "A=1");
    field->SetValue("A=1\nBAD X=1");
    qztest::ExpectDialog("Line 2 of the definitions is not a definition", wxID_OK);
    EXPECT_FALSE(m_frame->Validate());
    EXPECT_EQ(seenTitle(0), "Invalid data");
    EXPECT_EQ(field->GetValue(), "A=1\nBAD X=1");
    // The refusal leaves both sides alone: the field keeps the faulty text for editing, and the
    // variable keeps the last accepted value.
    EXPECT_EQ(definitions, "A=1");
    field->SetValue("A=1\nBAD=1");
    EXPECT_TRUE(m_frame->Validate());
    EXPECT_TRUE(m_frame->TransferDataFromWindow());
    EXPECT_EQ(definitions, "A=1\nBAD=1");
}

// Pastes `text` from the clipboard where the field's caret is, and waits
// until the toolkit has delivered it (reading the clipboard back queues
// behind the paste's own request).
void pasteInto(wxTextCtrl& field, const wxString& text)
{
    qztest::SetClipboardText(text);
    field.Paste();
    qztest::ClipboardText();
    qztest::Flush();
}

TEST_F(Validators, DigitsOnlyFieldsRefusePastedAndInsertedTextAsTheyRefuseKeys)
{
    // Both filter styles go through the same steps. Each round starts again from "12", because a
    // new validator is set and transferred to the window.
    for (long style : {long(wxFILTER_DIGITS), long(wxFILTER_NUMERIC)}) {
        wxString number = "12";
        m_field->SetValidator(qzgui::FilteredTextValidator(style, &number));
        ASSERT_TRUE(m_frame->TransferDataToWindow());
        m_field->SetInsertionPointEnd();
        pasteInto(*m_field, "EDSEED");
        pasteInto(*m_field, "34");
        // A refused paste changes nothing that could be waited for. The accepted "34" pasted after
        // it ends the wait, and the exact "1234" then proves that the letters left no trace.
        ASSERT_TRUE(qztest::RunUntil([&] { return m_field->GetValue() != "12"; }));
        EXPECT_EQ(m_field->GetValue(), "1234") << style;
        m_field->WriteText("x");
        EXPECT_EQ(m_field->GetValue(), "1234");
        // Selects the "23" of "1234". The filter must let a digit replace a selection, which gives
        // "194".
        m_field->SetSelection(1, 3);
        m_field->WriteText("9");
        EXPECT_EQ(m_field->GetValue(), "194");
        // Emptying the field is not an insertion of refused characters, so it has to get through
        // the filter.
        m_field->Clear();
        EXPECT_EQ(m_field->GetValue(), "");
        m_field->WriteText("7");
        EXPECT_TRUE(m_frame->TransferDataFromWindow());
        EXPECT_EQ(number, "7");
    }
}

}  // namespace
