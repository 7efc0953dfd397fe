// The Import UML dialog through its real modal loop: choosing and parsing an
// XMI file, the class list, the checks on OK, the output folder, and who
// holds which import session afterwards.
#include "project_dialogs_fixture.hpp"

#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <fstream>
#include <memory>

#include "dialogs/ImportXmlDlg.hpp"
#include "support.hpp"
#include "ShopModel.hpp"
#include "umlimport/XMLImporter.hpp"

using namespace qztest;

namespace {

using Names = std::vector<wxString>;

// The list checks below depend on this model holding exactly two classes, Customer and Order.
const char* const kModel = kShopModelXmi;
// The text stops inside the UML:Model start tag, so parsing has to fail outright instead of
// yielding an empty class list.
const char kMalformed[] = "<?xml version='1.0'?><XMI><XMI.content><UML:Model\n";

// Stands in for the dialog's caller. The dialog gets the address of `slot`, so it can replace the
// session held there, and each test compares `slot` before and after a run. An empty string among
// the chooser answers means the user cancelled the chooser.
class ImportDialog : public ProjectDialogTest {
protected:
    using Step = std::function<void(ImportXMLDlgClass&)>;

    // Shows the dialog on `slot` with `step` run inside once it is on
    // screen (and any file chooser it opens at once has been answered);
    // `after` sees the dialog after its modal run.
    int run(Step step, Step after = {})
    {
        // The dialog is local to this call, so `after` is the last chance to query it. Once run()
        // returns, the dialog object has been destroyed too, and with it any session reference it
        // still held.
        ImportXMLDlgClass dialog(frame, &slot, &pm, env);
        // The step has to be registered before ShowModal, which blocks until the dialog ends.
        // Without a step nobody clicks anything, so that form suits only runs the dialog ends by
        // itself, such as after a cancelled chooser.
        if (step)
            RunInside("Import UML ...", [step](wxDialog& d) { step(static_cast<ImportXMLDlgClass&>(d)); });
        else
            qztest::ExpectDialog("Import UML ...", wxID_NONE);
        const int result = dialog.ShowModal();
        if (after)
            after(dialog);
        return result;
    }

    // The stream is a temporary that closes at the end of its statement, so the file is complete
    // before its path is returned. Writing to an existing name replaces the content, which the
    // re-parse test uses.
    wxString write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(path(name), std::ios::binary) << bytes;
        return wpath(name);
    }

    // A session of the caller's, parsed from `file`.
    void parseIntoSlot(const wxString& file)
    {
        // Replaces whatever session the slot held, so a test that wants to compare with the
        // earlier one must take its copy first.
        slot = std::make_shared<qzuml::XMLImporter>(env);
        bool ok = false;
        slot->importFile(R(file), qzrt::_eSeq<wchar_t>(), ok);
        // A failed ASSERT here leaves only this helper, not the test that called it.
        ASSERT_TRUE(ok);
        WriteConfigString("XMLfile", file);
    }

    void settings(bool all, const wxString& output, const wxString& name, bool perClass)
    {
        auto& data = pm.sessionDataSlot();
        data.makeUnique();
        data->importAllClasses = all;
        // Despite its name, xmlInputPath carries the output folder: the common file test sets
        // "gen" here and finds its target under gen/.
        data->xmlInputPath = R(output);
        data->outputFileName = R(name);
        data->oneFilePerClass = perClass;
    }

    static wxTextCtrl* text(wxDialog& d, int id) { return static_cast<wxTextCtrl*>(d.FindWindow(id)); }
    // Radio buttons and check boxes share no common GetValue, so the control's real type is tried
    // first. Any other control would be wrongly cast to a check box, so `id` must name one of
    // these two kinds.
    static bool checked(wxDialog& d, int id)
    {
        if (auto* radio = dynamic_cast<wxRadioButton*>(d.FindWindow(id)))
            return radio->GetValue();
        return static_cast<wxCheckBox*>(d.FindWindow(id))->GetValue();
    }

    // The caller's session pointer. It starts out empty in each test, because the test framework
    // builds a new fixture object every time.
    ImportSession slot;
    // Supplies the answers in order and records every request. The record grows across several
    // runs within one test unless it is cleared.
    Choosers choosers;
};

TEST_F(ImportDialog, WithoutASessionTheChooserOpensAndCancellingEndsTheDialog)
{
    WriteConfigString("XMLfile", "");
    // Proves that the callback ran at all; without it, the expectations inside could be skipped
    // unnoticed.
    bool checkedState = false;
    choosers.answers = {""};
    // The disabled state can only be seen while the chooser is open, since cancelling it ends the
    // dialog.
    choosers.onRequest = [&](const qzgui::FileChooserRequest& request) {
        wxWindow& d = *request.parent;
        EXPECT_TRUE(d.IsShown());
        EXPECT_FALSE(Enabled(d, wxID_OK));
        EXPECT_FALSE(Enabled(d, ID_IMPORT_CLASS_LIST));
        EXPECT_FALSE(Enabled(d, ID_IMPORT_SELECTED));
        EXPECT_FALSE(Enabled(d, ID_IMPORT_ALL));
        checkedState = true;
    };
    EXPECT_EQ(run({}), wxID_CANCEL);
    EXPECT_TRUE(checkedState);
    ASSERT_EQ(choosers.requests.size(), 1u);
    EXPECT_EQ(choosers.requests[0].message, "Select XML input file");
    EXPECT_EQ(choosers.requests[0].wildcard, "XMI files (*.xmi)|*.xmi|XML files(*.xml)|*.xml|All files|*.*");
    EXPECT_EQ(choosers.requests[0].style, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // The default "unset" differs from the stored empty string, so this also shows that the entry
    // still exists.
    EXPECT_EQ(ReadConfigString("XMLfile", L"unset"), "");
    EXPECT_FALSE(slot);
}

TEST_F(ImportDialog, TheChooserOpensOnTheFilterOfTheLastFile)
{
    struct Case {
        const char* last;
        int filter;
    };
    // The index counts the wildcard's pairs from zero: XMI is 0, XML is 1, all files is 2. Only a
    // lower-case .xml selects 1. "m.XML" falls back to 0, and so does "m.txt", which does not get
    // the all files entry.
    for (const Case& c : {Case{"m.xml", 1}, Case{"m.XML", 0}, Case{"m.xmi", 0}, Case{"", 0}, Case{"m.txt", 0}}) {
        SCOPED_TRACE(c.last);
        WriteConfigString("XMLfile", c.last);
        // Requests pile up over the loop, so they are cleared to let the size check below expect
        // exactly one per case.
        choosers.requests.clear();
        choosers.answers = {""};
        EXPECT_EQ(run({}), wxID_CANCEL);
        ASSERT_EQ(choosers.requests.size(), 1u);
        EXPECT_EQ(choosers.requests[0].filterIndex, c.filter);
        EXPECT_EQ(choosers.requests[0].defaultFile, c.last);
    }
}

TEST_F(ImportDialog, AMalformedFileIsExplainedAndTheChooserShownAgain)
{
    const wxString bad = write("bad.xmi", kMalformed);
    const wxString good = write("model.xmi", kModel);
    std::filesystem::create_directory(path("xmi"));
    WriteConfigString("XMLfile", "");
    choosers.answers = {bad, good};
    // Answering Yes here is what brings up the second message box with the parser's own text.
    qztest::ExpectDialog("Failed to extract XMI data from the specified file. Do you wish to see the actual parser "
                         "error message?",
                         wxID_YES);
    wxString shownError;
    qztest::ExpectDialog("XML Parser Error Information", [&](wxDialog& d) {
        shownError = dynamic_cast<wxMessageDialogBase&>(d).GetMessage();
        return static_cast<int>(wxID_OK);
    });
    std::weak_ptr<qzuml::XMLImporter> parsed;
    // Built here instead of through run(), because the step must wait until OK is enabled, that
    // is, until the second file has been parsed.
    ImportXMLDlgClass dialog(frame, &slot, &pm, env);
    RunInsideWhen(
        "Import UML ...", [](wxDialog& d) { return Enabled(d, wxID_OK); },
        [&](wxDialog& d) {
                  EXPECT_EQ(Entries(d, ID_IMPORT_CLASS_LIST), (Names{"Customer", "Order"}));
                  EXPECT_EQ(Selected(d, ID_IMPORT_CLASS_LIST), "Customer");
                  EXPECT_TRUE(Enabled(d, wxID_OK));
                  EXPECT_TRUE(Enabled(d, ID_IMPORT_ALL));
                  EXPECT_EQ(text(d, ID_IMPORT_INPUT_FILE)->GetValue(), good);
                  // Kept as a weak pointer, so that the test itself does not hold the session
                  // alive.
                  parsed = static_cast<ImportXMLDlgClass&>(d).m_session;
                  Click(d, wxID_CANCEL);
        });
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_FALSE(shownError.empty());
    EXPECT_TRUE(shownError.StartsWith("bad.xmi")) << shownError;
    // The second chooser started in the failed file's folder.
    ASSERT_EQ(choosers.requests.size(), 2u);
    EXPECT_EQ(choosers.requests[1].defaultDir, wxString::FromUTF8(dir));
    // Cancel: nothing handed over, the dialog's session released.
    EXPECT_FALSE(slot);
    // The dialog object still exists at this point, so the session must have been let go when the
    // modal run ended, not by the destructor.
    EXPECT_TRUE(parsed.expired());
    // Parsing a good file is not enough to have its path remembered; after Cancel the entry is
    // still empty.
    EXPECT_EQ(ReadConfigString("XMLfile", L"unset"), "");
}

TEST_F(ImportDialog, AChangedFileIsReParsedOnlyOnYes)
{
    const wxString file = write("model.xmi", kModel);
    parseIntoSlot(file);
    // A second owner, which together with `slot` accounts for the use count of 2 checked at the
    // end.
    const ImportSession earlier = slot;
    // Moves the file's time an hour past its present value, so the change shows however coarse the
    // file system's time stamps are.
    const auto touch = [&] {
        std::filesystem::last_write_time(path("model.xmi"),
                                         std::filesystem::last_write_time(path("model.xmi")) + std::chrono::hours(1));
    };
    const char question[] = "Do you wish to re-parse the XML input file?";

    // Unchanged: the session's names at once, no question.
    run([](ImportXMLDlgClass& d) {
        EXPECT_EQ(Entries(d, ID_IMPORT_CLASS_LIST), (Names{"Customer", "Order"}));
        Click(d, wxID_CANCEL);
    });
    touch();
    // No keeps the session already parsed, so the names are listed and OK is enabled as if the
    // file had not changed.
    qztest::ExpectDialog(question, wxID_NO);
    run([](ImportXMLDlgClass& d) {
        EXPECT_EQ(Entries(d, ID_IMPORT_CLASS_LIST), (Names{"Customer", "Order"}));
        EXPECT_TRUE(Enabled(d, wxID_OK));
        Click(d, wxID_CANCEL);
    });
    // Yes with a file that no longer parses: the chooser follows.
    write("model.xmi", kMalformed);
    // Rewriting the file set its time back to the present, so it has to be moved forward again.
    touch();
    qztest::ExpectDialog(question, wxID_YES);
    qztest::ExpectDialog("Failed to re-parse the current input file. Please\nchoose a different file...", wxID_OK);
    choosers.answers = {""};
    EXPECT_EQ(run({}), wxID_CANCEL);
    // Requests are not cleared in this test, so a count of one also shows that the two earlier
    // runs opened no chooser.
    EXPECT_EQ(choosers.requests.size(), 1u);
    // The caller's session was never replaced or released.
    EXPECT_EQ(slot, earlier);
    EXPECT_EQ(slot.use_count(), 2);
}

// No settings are made here, so the controls show what a fresh project's session data gives them.
TEST_F(ImportDialog, ANewProjectStartsWithEveryClassOneFilePerClassInItsFolder)
{
    parseIntoSlot(write("model.xmi", kModel));
    run([&](ImportXMLDlgClass& d) {
        EXPECT_TRUE(checked(d, ID_IMPORT_ALL));
        EXPECT_FALSE(checked(d, ID_IMPORT_SELECTED));
        EXPECT_FALSE(Enabled(d, ID_IMPORT_CLASS_LIST));
        EXPECT_EQ(text(d, ID_IMPORT_OUTPUT_DIR)->GetValue(), wpath(""));
        EXPECT_EQ(text(d, ID_IMPORT_COMMON_NAME)->GetValue(), "ImportedFromXML.qz");
        // The common name is filled in although it is disabled, since one file per class is on and
        // the name is not needed.
        EXPECT_FALSE(Enabled(d, ID_IMPORT_COMMON_NAME));
        EXPECT_TRUE(checked(d, ID_IMPORT_SEPARATE_FILES));
        Click(d, wxID_CANCEL);
    });
}

TEST_F(ImportDialog, ClassNamesHoldingControlCharactersAreListedEscapedAndChosenAsThemselves)
{
    parseIntoSlot(write("odd.xmi", kControlNamesXmi));
    settings(false, "", "", true);
    EXPECT_EQ(run(
                  [](ImportXMLDlgClass& d) {
                      // One line per entry, in the importer's escaped form.
                      EXPECT_EQ(Entries(d, ID_IMPORT_CLASS_LIST),
                                (Names{"Del\\x7f", "Line\\nFeed", "Plain", "Tab\\tbed"}));
                      auto* list = static_cast<wxListBox*>(d.FindWindow(ID_IMPORT_CLASS_LIST));
                      // The dialog may open with an entry already selected, as the malformed file
                      // test shows for "Customer", so the selection is emptied first. Entries 1
                      // and 3 are then the line feed and tab names.
                      list->DeselectAll();
                      list->SetSelection(1);
                      list->SetSelection(3);
                      Click(d, wxID_OK);
                  },
                  [](ImportXMLDlgClass& d) {
                      // The list shows a backslash and an "n", but the name returned holds a real
                      // line feed. Passing true returns the selected names only, false returns
                      // them all.
                      const wxArrayString chosen = d.GetClassNames(true);
                      EXPECT_EQ(Names(chosen.begin(), chosen.end()), (Names{"Line\nFeed", "Tab\tbed"}));
                      const wxArrayString all = d.GetClassNames(false);
                      EXPECT_EQ(Names(all.begin(), all.end()),
                                (Names{wxString(L"Del\x7f"), "Line\nFeed", "Plain", "Tab\tbed"}));
                  }),
              wxID_OK);
}

TEST_F(ImportDialog, SelectedOnlyWithNothingSelectedIsAccepted)
{
    parseIntoSlot(write("model.xmi", kModel));
    settings(false, "", "", true);
    EXPECT_EQ(run(
                  [](ImportXMLDlgClass& d) {
                      EXPECT_TRUE(checked(d, ID_IMPORT_SELECTED));
                      EXPECT_TRUE(Enabled(d, ID_IMPORT_CLASS_LIST));
                      // Removes any selection the dialog made by itself, so that OK really meets
                      // an empty one.
                      static_cast<wxListBox*>(d.FindWindow(ID_IMPORT_CLASS_LIST))->DeselectAll();
                      Click(d, wxID_OK);
                  },
                  [](ImportXMLDlgClass& d) {
                      EXPECT_TRUE(d.GetClassNames(true).empty());
                      EXPECT_EQ(d.GetClassNames(false).size(), 2u);
                  }),
              wxID_OK);
    // One file per class: the empty common name is neither checked nor lost.
    EXPECT_FALSE(pm.getSessionData()->importAllClasses);
    EXPECT_TRUE(pm.getSessionData()->oneFilePerClass);
    EXPECT_EQ(W(pm.getSessionData()->outputFileName), "");
}

TEST_F(ImportDialog, ACommonFileIsCheckedOnceAgainstThePathWritten)
{
    const wxString xmi = write("model.xmi", kModel);
    parseIntoSlot(xmi);
    std::filesystem::create_directory(path("gen"));
    // A single common file in "gen" with no name yet, which makes the first OK fail on the missing
    // name.
    settings(true, "gen", "", false);
    const wxString target = wpath("gen/Model.qz");

    run(
        [&](ImportXMLDlgClass& d) {
            // Missing name; XMLfile is written all the same.
            WriteConfigString("XMLfile", "");
            // Each expected box is registered before its click, because the click does not return
            // until the box has been answered.
            qztest::ExpectDialog("You must enter a name for the new file!", wxID_OK);
            Click(d, wxID_OK);
            EXPECT_TRUE(d.IsModal());
            EXPECT_EQ(ReadConfigString("XMLfile", L""), xmi);
            EXPECT_EQ(wxWindow::FindFocus(), d.FindWindow(ID_IMPORT_COMMON_NAME));

            // Already in the project.
            text(d, ID_IMPORT_COMMON_NAME)->SetValue("Model.qz");
            d.m_projectManager->addFileToProject(R(target));
            qztest::ExpectDialog("File 'Model.qz' already exists in the project, please choose another name!",
                                 wxID_OK);
            Click(d, wxID_OK);
            EXPECT_TRUE(d.IsModal());
            // Taken out again so that the next OK gets past the project check and reaches the one
            // for files on disk.
            d.m_projectManager->removeFileFromProject(R(target));

            // On disk: one question naming the path written; No and Escape
            // keep the dialog open.
            std::ofstream(path("gen/Model.qz")) << "old";
            for (int answer : {wxID_NO, wxID_CANCEL}) {
                qztest::ExpectDialog("A file by the name '" + target + "' already exists", answer);
                Click(d, wxID_OK);
                EXPECT_TRUE(d.IsModal());
            }
            // Only Yes lets OK through, and the single expectation shows that the question is not
            // asked a second time.
            qztest::ExpectDialog("A file by the name '" + target + "' already exists", wxID_YES);
            Click(d, wxID_OK);
        },
        [&](ImportXMLDlgClass& d) {
            EXPECT_EQ(d.GetNewFilePath(), target);
            EXPECT_EQ(d.GetOutputFolder(), wpath("gen/"));
        });
    // The folder is stored as typed, while GetOutputFolder returns it resolved: "gen" here, the
    // full path with a closing slash there.
    EXPECT_EQ(W(pm.getSessionData()->xmlInputPath), "gen");
    EXPECT_EQ(W(pm.getSessionData()->outputFileName), "Model.qz");
    EXPECT_FALSE(pm.getSessionData()->oneFilePerClass);
}

TEST_F(ImportDialog, TheOutputFolderIsReadFromTheProjectFolder)
{
    parseIntoSlot(write("model.xmi", kModel));
    std::filesystem::create_directory(path("gen"));
    std::filesystem::create_directory(path("elsewhere"));
    struct Case {
        wxString typed;
        wxString folder;
    };
    // "gen" and "gen/" must give the same folder with one closing slash, an empty entry means the
    // project folder itself, and the absolute "/" is left as it is.
    for (const Case& c : {Case{"gen", wpath("gen/")}, Case{"gen/", wpath("gen/")}, Case{"", wpath("")},
                          Case{"/", "/"}}) {
        SCOPED_TRACE(c.typed);
        // The job runner moves the working folder; the project folder holds.
        ASSERT_EQ(::chdir(path("elsewhere").c_str()), 0);
        run(
            [&](ImportXMLDlgClass& d) {
                text(d, ID_IMPORT_OUTPUT_DIR)->SetValue(c.typed);
                Click(d, wxID_OK);
            },
            [&](ImportXMLDlgClass& d) { EXPECT_EQ(d.GetOutputFolder(), c.folder); });
    }
}

TEST_F(ImportDialog, SessionsEndUpWithTheCallerOrReleased)
{
    const wxString first = write("model.xmi", kModel);
    // Same content as the first file, so sessions can be told apart only by identity, not by their
    // class names.
    const wxString second = write("other.xmi", kModel);
    parseIntoSlot(first);
    const ImportSession earlier = slot;

    // The close box after a parse: the new session is gone and every
    // runtime block it held given back; the caller keeps its session.
    {
        // Counting starts before the dialog is built and is read after it has been destroyed, so
        // both the parse and the dialog's own use are covered.
        qztest::AllocBalance balance;
        std::weak_ptr<qzuml::XMLImporter> parsed;
        choosers.answers = {second};
        run([&](ImportXMLDlgClass& d) {
            Click(d, ID_IMPORT_BROWSE_INPUT);
            parsed = d.m_session;
            EXPECT_NE(d.m_session, earlier);
            d.Close();
        });
        EXPECT_TRUE(parsed.expired());
        EXPECT_EQ(slot, earlier);
        EXPECT_EQ(balance.delta(), 0);
    }
    // Escape likewise.
    {
        std::weak_ptr<qzuml::XMLImporter> parsed;
        choosers.answers = {second};
        run([&](ImportXMLDlgClass& d) {
            Click(d, ID_IMPORT_BROWSE_INPUT);
            parsed = d.m_session;
            PressEscape(d);
        });
        EXPECT_TRUE(parsed.expired());
        EXPECT_EQ(slot, earlier);
    }
    // Ended while the file is read (the notice lets events run): the read
    // finishes on a session of its own, which then goes too.
    {
        std::weak_ptr<qzuml::XMLImporter> parsed;
        choosers.answers = {second};
        EXPECT_EQ(run([&](ImportXMLDlgClass& d) {
                      // CallAfter only queues the close. It is carried out once events run, which
                      // happens in the middle of the read started by the next line.
                      d.CallAfter([&d] { d.Close(); });
                      Click(d, ID_IMPORT_BROWSE_INPUT);
                      parsed = d.m_session;
                  }),
                  wxID_CANCEL);
        EXPECT_TRUE(parsed.expired());
        EXPECT_EQ(slot, earlier);
    }
    // Browse cancelled after a session was ready: the dialog ends cancelled.
    choosers.answers = {""};
    EXPECT_EQ(run([&](ImportXMLDlgClass& d) { Click(d, ID_IMPORT_BROWSE_INPUT); }), wxID_CANCEL);
    EXPECT_EQ(slot, earlier);

    // OK hands the new session over before validation: a refused OK and then
    // Cancel leave it with the caller.
    settings(true, "", "", false);
    ImportSession handed;
    choosers.answers = {second};
    EXPECT_EQ(run([&](ImportXMLDlgClass& d) {
                  Click(d, ID_IMPORT_BROWSE_INPUT);
                  handed = d.m_session;
                  qztest::ExpectDialog("You must enter a name for the new file!", wxID_OK);
                  Click(d, wxID_OK);
                  // The refused OK has already emptied the dialog's own pointer, so the Cancel
                  // that follows has no session left to release.
                  EXPECT_FALSE(d.m_session);
                  Click(d, wxID_CANCEL);
              }),
              wxID_CANCEL);
    EXPECT_EQ(slot, handed);
    EXPECT_NE(slot, earlier);
    // The two owners are `slot` and `handed`; a count of three would mean that something else
    // still holds the session.
    EXPECT_EQ(slot.use_count(), 2);
}

}  // namespace

