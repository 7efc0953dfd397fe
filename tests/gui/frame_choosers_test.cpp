// Every file and folder chooser of the program as the toolkit itself shows
// it: each command and Browse button runs with the seam removed, so the real
// chooser opens with exactly the arguments the command passes; it is closed
// from a timer once it is on screen.  A toolkit assertion (such as "the file
// name shouldn't contain the path") or a GTK warning fails the test.  Then
// what the user picks in the real choosers is what each command uses: a
// name that is not text is refused with the project's message, and a name
// of text is taken exactly.
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/ctrlsub.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "ShopModel.hpp"
#include "project_fixture.hpp"

#include "dialogs/ImportXmlDlg.hpp"
#include "dialogs/SettingsPages.hpp"
#include "dialogs/XrefDlg.hpp"
#include "editor/Edit.hpp"
#include "gui/EditorNotebook.hpp"
#include "gui_base/CommandIds.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "gui_base/GuiAssert.hpp"
#include "gui_base/GuiUtils.hpp"
#include "gui_base/UiSeams.hpp"
#include "os/Native.hpp"

namespace {

// Runs `step` inside the modal loop of the next dialog whose title or
// message contains `key` once it is on screen (checked from a timer), then
// ends the dialog with `end` unless the step ended it.
void inside(const wxString& key, std::function<void(wxDialog&)> step, int end = wxID_CANCEL)
{
    qztest::ExpectDialog(key, [key, step, end](wxDialog& dialog) {
        auto* timer = new wxTimer();
        const wxLongLong deadline = wxGetLocalTimeMillis() + 10000;
        timer->Bind(wxEVT_TIMER, [timer, deadline, key, step, end, &dialog](wxTimerEvent&) {
            const bool late = wxGetLocalTimeMillis() > deadline;
            if (!late && !dialog.IsShownOnScreen())
                return;
            // Copies only from here on: the timer goes at the next turn of
            // the loop.
            const wxString name = key;
            const std::function<void(wxDialog&)> work = step;
            const int answer = end;
            wxDialog* shown = &dialog;
            timer->Stop();
            wxTheApp->CallAfter([timer] { delete timer; });
            if (late)
                ADD_FAILURE() << name << ": never on screen";
            else if (work)
                work(*shown);
            if (shown->IsModal())
                shown->EndModal(answer);
        });
        timer->Start(20);
        return static_cast<int>(wxID_NONE);
    });
}

// The next real chooser, whatever it asks, is shown and cancelled.
void cancelRealChooser()
{
    inside("", {});
}

std::vector<wxButton*> buttonsLabelled(wxWindow& window, const wxString& prefix)
{
    std::vector<wxButton*> found;
    for (wxWindow* child : window.GetChildren()) {
        if (auto* button = dynamic_cast<wxButton*>(child);
            button != nullptr && button->GetLabel().StartsWith(prefix))
            found.push_back(button);
        for (wxButton* more : buttonsLabelled(*child, prefix))
            found.push_back(more);
    }
    return found;
}

void click(wxButton& button)
{
    button.Enable();
    wxCommandEvent event(wxEVT_BUTTON, button.GetId());
    event.SetEventObject(&button);
    button.ProcessWindowEvent(event);
}

class ChoosersTest : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        if (HasFatalFailure())
            return;
        // The toolkit's own choosers from here on (the harness puts the seam
        // back after the test).
        qzgui::SetFileChooserHook({});
    }
public:
    wxString Root() const { return m_root; }
    using ProjectTest::m_source;
    QzGuiFrame* openProject(bool jqx = false) { return openProjectWithSource("class A ^=\nend;\n", jqx); }
};

TEST_F(ChoosersTest, CommandsShowTheToolkitsChooserWithoutComplaint)
{
    struct Case {
        const char* name;
        std::function<void(ChoosersTest&, QzGuiFrame*)> run;
    };
    const Case cases[] = {
        {"Open",
         [](ChoosersTest&, QzGuiFrame* frame) {
             cancelRealChooser();
             command(frame, IdOpenFile);
         }},
        {"Add files",
         [](ChoosersTest&, QzGuiFrame* frame) {
             cancelRealChooser();
             command(frame, IdAddFile);
         }},
        {"New project",
         [](ChoosersTest&, QzGuiFrame* frame) {
             cancelRealChooser();
             command(frame, IdNewProject);
         }},
        {"Save project as",
         [](ChoosersTest&, QzGuiFrame* frame) {
             cancelRealChooser();
             command(frame, IdSaveProjectAs);
         }},
        {"New source file",
         [](ChoosersTest&, QzGuiFrame* frame) {
             qztest::ExpectDialog("Create new source file", wxID_OK);
             cancelRealChooser();
             command(frame, IdCreateFile);
         }},
        {"Save file as",
         [](ChoosersTest& test, QzGuiFrame* frame) {
             ASSERT_TRUE(frame->m_editorNotebook->OpenFile(test.m_source, true));
             cancelRealChooser();
             command(frame, IdSaveFileAs);
         }},
        {"Import UML with the last file remembered",
         [](ChoosersTest& test, QzGuiFrame* frame) {
             // Any earlier import leaves the full path of its file.
             const wxString model = test.Root() + "/shop.xmi";
             std::ofstream(model.utf8_string()) << kShopModelXmi;
             WriteConfigString("XMLfile", model);
             // The dialog opens the input chooser at once; cancelling it ends
             // the dialog.
             qztest::ExpectDialog("Import UML", wxID_NONE);
             cancelRealChooser();
             command(frame, IdImportUml);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QzGuiFrame* frame = openProject();
        const size_t before = qztest::SeenDialogs().size();
        c.run(*this, frame);
        bool chooser = false;
        for (size_t i = before; i < qztest::SeenDialogs().size(); ++i)
            chooser = chooser || qztest::SeenDialogs()[i].returnCode == wxID_CANCEL;
        EXPECT_TRUE(chooser) << c.name << ": no chooser was shown and cancelled";
        frame->Destroy();
        qztest::Flush();
    }
}

// ---- What the user picks is what the program uses ------------------------------
//
// The toolkit's choosers are worked by the toolkit's own calls: the folder
// and the file are set as the system's bytes, and the chooser is accepted
// once it holds them.  A folder named in Latin-1 ("s\xe9") is not text in
// the tests' UTF-8 locale; the toolkit's dialogs hand such a name on as an
// empty one.

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::set<std::string> listing(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.insert(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

// A name as the program holds it: the system's bytes as the OS library
// reads them.
wxString programName(const std::string& bytes)
{
    return wxString(qzrt::native::toWide(bytes));
}

class PickTest : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        if (HasFatalFailure())
            return;
        m_bytes = m_root.utf8_string();
        m_bad = m_bytes + "/s\xe9";
        m_good = m_bytes + "/s\xc3\xa9\xf0\x9f\x98\x80";  // é and U+1F600
        const std::string project = contents(makeProject("copied.qzp"));
        for (const std::string& folder : {m_bad, m_good}) {
            ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
            writeBytes(folder + "/a.qz", folder == m_bad ? "-- not text\n" : "-- text\n");
            writeBytes(folder + "/p.qzp", project);
            writeBytes(folder + "/m.xmi", kShopModelXmi);
        }
        // Relative names are made absolute from the working folder.
        m_cwd = m_bytes + "/cwd";
        ASSERT_EQ(::mkdir(m_cwd.c_str(), 0755), 0);
        m_oldCwd = wxGetCwd();
        ASSERT_TRUE(wxSetWorkingDirectory(wxString::FromUTF8(m_cwd.c_str())));
    }
    void TearDown() override
    {
        wxSetWorkingDirectory(m_oldCwd);
        ProjectTest::TearDown();
    }

public:
    // The project's message for `picked` (in the folder that is not text).
    wxString refusal(const std::string& picked) const
    {
        return refusalFor(m_root + "/s\\xe9" + wxString::FromUTF8(picked.substr(m_bad.size())));
    }
    // The messages of the program's message boxes shown from `seen` on.
    static std::vector<wxString> messagesSince(size_t seen)
    {
        std::vector<wxString> messages;
        for (size_t i = seen; i < qztest::SeenDialogs().size(); ++i)
            if (qztest::SeenDialogs()[i].title == wxString(GetAppTitle()))
                messages.push_back(qztest::SeenDialogs()[i].message);
        return messages;
    }
    // Nothing anywhere got a name made of the extension alone, as the empty
    // name a chooser gave once became.
    void expectNoEmptyName(QzGuiFrame* frame) const
    {
        EXPECT_TRUE(listing(m_cwd).empty());
        EXPECT_FALSE(exists(m_bytes + "/.qzp"));
        for (const wxString& name : frame->GetProjectFileNames())
            EXPECT_FALSE(name.empty() || name.EndsWith("/")) << name;
    }

    UserLocale m_locale;
    std::string m_bytes, m_bad, m_good, m_cwd;
    wxString m_importField, m_oldCwd;
    using ProjectTest::m_root;
    using ProjectTest::m_source;
    using ProjectTest::str;
    using ProjectTest::treeLabels;
};

// Runs Import UML with its dialog shown for real: once the dialog has read
// its input file (OK is enabled), `step` runs on it and the dialog is
// cancelled.  A dialog that ends before (its chooser cancelled) is left so.
void importOnceRead(QzGuiFrame* frame, std::function<void(wxDialog&)> step)
{
    std::unique_ptr<qztest::ToolkitWatch> watch;
    qztest::ExpectDialog("Import UML", [&watch, step](wxDialog& dialog) {
        wxWeakRef<wxDialog> shown(&dialog);
        watch = std::make_unique<qztest::ToolkitWatch>([shown, step] {
            if (!shown || !shown->IsModal() || !shown->FindWindow(wxID_OK)->IsEnabled())
                return false;
            step(*shown);
            shown->EndModal(wxID_CANCEL);
            return true;
        });
        return static_cast<int>(wxID_NONE);
    });
    command(frame, IdImportUml);
}

// A road to a chooser: the command, the file picked in the folder (typed
// where the chooser saves, none where it picks a folder), and what the
// program then holds, checked after a pick it refused and after one it took.
struct Road {
    const char* name;
    const char* file;
    bool refuses;  // a name that is not text (the editor takes any name)
    std::function<void(PickTest&, QzGuiFrame*)> run;
    std::function<void(PickTest&, QzGuiFrame*, const std::string& picked, bool refused)> check;
    // Answers through the seam the choosers that come before the one picked in.
    std::function<void(PickTest&)> before = {};
};

TEST_F(PickTest, EveryRoadRefusesANameThatIsNotTextAndTakesTextExactly)
{
    const Road roads[] = {
        {"Open project", "p.qzp", true, [](PickTest&, QzGuiFrame* frame) { command(frame, IdOpenProject); },
         [](PickTest& t, QzGuiFrame* frame, const std::string& picked, bool refused) {
             // A refused name leaves the open project open.
             EXPECT_TRUE(frame->m_projectOpen);
             EXPECT_EQ(t.str(frame->m_projectManager.getProjectFilePath()),
                       refused ? t.m_root + "/p.qzp" : programName(picked));
             if (!refused) {
                 EXPECT_EQ(frame->GetTitle(), programName(picked) + " - Tolvan Tessivar");
             }
         }},
        {"Add files", "a.qz", true, [](PickTest&, QzGuiFrame* frame) { command(frame, IdAddFile); },
         [](PickTest& t, QzGuiFrame* frame, const std::string& picked, bool refused) {
             std::vector<wxString> names{t.m_source};
             if (!refused)
                 names.push_back(programName(picked));
             EXPECT_EQ(frame->GetProjectFileNames(), names);
             const std::vector<wxString> labels = treeLabels(*frame->m_filesControl);
             EXPECT_EQ(labels.size() == 2, refused) << "the tree gains the file, or nothing";
             for (const wxString& label : labels)
                 EXPECT_FALSE(label.Strip(wxString::both).empty()) << "an entry without a name";
             EXPECT_EQ(frame->m_projectManager.isProjectChanged(), !refused);
         }},
        {"New project", "n.qzp", true, [](PickTest&, QzGuiFrame* frame) { command(frame, IdNewProject); },
         [](PickTest& t, QzGuiFrame* frame, const std::string& picked, bool refused) {
             EXPECT_EQ(exists(picked), !refused);
             EXPECT_TRUE(frame->m_projectOpen);
             EXPECT_EQ(t.str(frame->m_projectManager.getProjectFilePath()),
                       refused ? t.m_root + "/p.qzp" : programName(picked));
         }},
        {"Save project as", "p2.qzp", true, [](PickTest&, QzGuiFrame* frame) { command(frame, IdSaveProjectAs); },
         [](PickTest& t, QzGuiFrame* frame, const std::string& picked, bool refused) {
             EXPECT_EQ(exists(picked), !refused);
             const wxString path = refused ? t.m_root + "/p.qzp" : programName(picked);
             EXPECT_EQ(t.str(frame->m_projectManager.getProjectFilePath()), path);
             EXPECT_EQ(frame->GetTitle(), path + " - Tolvan Tessivar");
             EXPECT_EQ(frame->m_fileHistory->GetHistoryFile(0), path);
         }},
        {"New source file", "n.qz", true,
         [](PickTest&, QzGuiFrame* frame) {
             qztest::ExpectDialog("Create new source file", wxID_OK);
             command(frame, IdCreateFile);
         },
         [](PickTest& t, QzGuiFrame* frame, const std::string& picked, bool refused) {
             EXPECT_EQ(exists(picked), !refused);
             std::vector<wxString> names{t.m_source};
             if (!refused)
                 names.push_back(programName(picked));
             EXPECT_EQ(frame->GetProjectFileNames(), names);
         }},
        {"Import UML input file", "m.xmi", true,
         [](PickTest& t, QzGuiFrame* frame) {
             // A refused name asks again: cancelling that chooser ends the
             // dialog.
             t.m_importField = "unset";
             importOnceRead(frame, [&t](wxDialog& dialog) {
                 t.m_importField = static_cast<wxTextCtrl*>(dialog.FindWindow(ID_IMPORT_INPUT_FILE))->GetValue();
             });
         },
         [](PickTest& t, QzGuiFrame*, const std::string& picked, bool refused) {
             EXPECT_EQ(t.m_importField, refused ? wxString("unset") : programName(picked));
         }},
        {"Import UML output folder", "", true,
         [](PickTest& t, QzGuiFrame* frame) {
             importOnceRead(frame, [&t](wxDialog& dialog) {
                 auto* field = static_cast<wxTextCtrl*>(dialog.FindWindow(ID_IMPORT_OUTPUT_DIR));
                 field->SetValue("before");
                 click(*static_cast<wxButton*>(dialog.FindWindow(ID_IMPORT_BROWSE_OUTPUT)));
                 t.m_importField = field->GetValue();
             });
         },
         [](PickTest& t, QzGuiFrame*, const std::string& picked, bool refused) {
             EXPECT_EQ(t.m_importField, refused ? wxString("before") : programName(picked));
         },
         [](PickTest& t) {
             const wxString model = programName(t.m_good + "/m.xmi");
             qztest::AnswerNextChooser(wxArrayString(1, &model));
         }},
        {"Open file", "a.qz", false, [](PickTest&, QzGuiFrame* frame) { command(frame, IdOpenFile); },
         [](PickTest&, QzGuiFrame* frame, const std::string& picked, bool) {
             // The editor opens the very file picked, whatever its name.
             qzgui::Edit* edit = frame->m_editorNotebook->GetCurrentEdit();
             ASSERT_NE(edit, nullptr);
             EXPECT_EQ(SystemFileName(edit->GetFileName().GetFullPath()), programName(picked));
             EXPECT_EQ(edit->GetText(), wxString::FromUTF8(readBytes(picked)));
         }},
        {"Save file as", "b.qz", false,
         [](PickTest& t, QzGuiFrame* frame) {
             ASSERT_TRUE(frame->m_editorNotebook->OpenFile(t.m_source, true));
             command(frame, IdSaveFileAs);
         },
         [](PickTest& t, QzGuiFrame* frame, const std::string& picked, bool) {
             // Saved under the very name picked, and nowhere else.
             EXPECT_EQ(readBytes(picked), readBytes(t.m_source.utf8_string()));
             qzgui::Edit* edit = frame->m_editorNotebook->GetCurrentEdit();
             ASSERT_NE(edit, nullptr);
             EXPECT_EQ(SystemFileName(edit->GetFileName().GetFullPath()), programName(picked));
         }},
    };
    for (const Road& road : roads) {
        for (const std::string& folder : {m_bad, m_good}) {
            const bool refused = road.refuses && folder == m_bad;
            SCOPED_TRACE(std::string(road.name) + (folder == m_bad ? " (not text)" : " (text)"));
            QzGuiFrame* frame = openProjectWithSource("class A ^=\nend;\n");
            const std::string picked = *road.file != '\0' ? folder + "/" + road.file : folder;
            const std::set<std::string> before = listing(folder);
            const size_t seen = qztest::SeenDialogs().size();
            if (road.before)
                road.before(*this);
            qztest::PickInNextChooser(folder, *road.file != '\0' ? std::vector<std::string>{road.file}
                                                                  : std::vector<std::string>{});
            if (refused) {
                qztest::ExpectDialog(refusal(picked), wxID_OK);
                if (std::string(road.name) == "Import UML input file")
                    qztest::AnswerNextChooser({});
            }
            road.run(*this, frame);
            EXPECT_EQ(messagesSince(seen), refused ? std::vector<wxString>{refusal(picked)} : std::vector<wxString>{});
            // Nothing is written but the file picked, where it is taken.
            std::set<std::string> added;
            for (const std::string& name : listing(folder))
                if (before.count(name) == 0)
                    added.insert(name);
            if (refused || *road.file == '\0') {
                EXPECT_TRUE(added.empty());
            } else {
                EXPECT_TRUE(added.empty() || added == std::set<std::string>{road.file});
            }
            road.check(*this, frame, picked, refused);
            expectNoEmptyName(frame);
            qztest::ExpectScriptUsed();
            frame->m_projectManager.closeProject();
            frame->Destroy();
            qztest::Flush();
        }
    }
}

// A name the project refuses is refused before anything is asked about it:
// typed without its extension where a file of the longer name exists (the
// overwrite question), or while the open project has unsaved changes (the
// question whether to save them before it is closed).  The open project
// stays open and unsaved, and nothing is written.
TEST_F(PickTest, ANameThatIsNotTextIsRefusedBeforeAnyQuestion)
{
    struct Case {
        const char* name;
        int commandId;
        const char* typed;  // in the folder that is not text; picked where the chooser opens files
    };
    const Case cases[] = {
        {"Save project as", IdSaveProjectAs, "p"},
        {"New project", IdNewProject, "p"},
        {"Open project", IdOpenProject, "p.qzp"},
    };
    const std::string existing = m_bad + "/p.qzp";
    const std::string bytes = readBytes(existing);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QzGuiFrame* frame = openProjectWithSource("class A ^=\nend;\n");
        frame->m_projectManager.addFileToProject(seq(m_root + "/x.qz"));
        ASSERT_TRUE(frame->m_projectManager.isProjectChanged());
        const std::set<std::string> before = listing(m_bad);
        const size_t seen = qztest::SeenDialogs().size();
        qztest::PickInNextChooser(m_bad, {c.typed});
        qztest::ExpectDialog(refusal(existing), wxID_OK);
        command(frame, c.commandId);
        EXPECT_EQ(messagesSince(seen), std::vector<wxString>{refusal(existing)});
        EXPECT_EQ(qztest::SeenDialogs().size(), seen + 2) << "the chooser and the refusal, nothing else";
        EXPECT_TRUE(frame->m_projectOpen);
        EXPECT_EQ(str(frame->m_projectManager.getProjectFilePath()), m_root + "/p.qzp");
        EXPECT_TRUE(frame->m_projectManager.isProjectChanged());
        EXPECT_EQ(listing(m_bad), before);
        EXPECT_EQ(readBytes(existing), bytes);
        qztest::ExpectScriptUsed();
        frame->m_projectManager.closeProject();
        frame->Destroy();
        qztest::Flush();
    }
}

// Several files picked at once: each is refused or taken on its own, and
// the one taken is saved and read back as the very name picked.
TEST_F(PickTest, AddFilesTakesEachNamePickedAtOnceOrRefusesIt)
{
    const std::string smile = "smile\xf0\x9f\x98\x80.qz";
    const std::string latin1 = "caf\xe9.qz";
    writeBytes(m_bytes + "/" + smile, "x");
    writeBytes(m_bytes + "/" + latin1, "x");
    QzGuiFrame* frame = openProjectWithSource("class A ^=\nend;\n");
    qztest::PickInNextChooser(m_bytes, {latin1, smile});
    qztest::ExpectDialog(refusalFor(m_root + "/caf\\xe9.qz"), wxID_OK);
    command(frame, IdAddFile);
    const wxString added = programName(m_bytes + "/" + smile);
    EXPECT_EQ(frame->GetProjectFileNames(), (std::vector<wxString>{m_source, added}));
    EXPECT_EQ(treeLabels(*frame->m_filesControl),
              (std::vector<wxString>{"Project directory", "  a.qz", wxString(L"  smile\U0001F600.qz")}));
    command(frame, IdSaveProject);
    EXPECT_FALSE(frame->m_projectManager.isProjectChanged());
    // The next chooser opens where the user went, a folder whose name is
    // not text like any other.
    qztest::PickInNextChooser(m_bad, {"a.qz"}, m_bytes);
    qztest::ExpectDialog(refusal(m_bad + "/a.qz"), wxID_OK);
    command(frame, IdAddFile);
    qztest::PickInNextChooser(m_good, {"a.qz"}, m_bad);
    command(frame, IdAddFile);
    EXPECT_EQ(frame->GetProjectFileNames(), (std::vector<wxString>{m_source, added, programName(m_good + "/a.qz")}));
    qzrt::ProjectManager reopened;
    qzrt::PmResult::_eEnum r = qzrt::PmResult::FileGeneralError;
    reopened.openProject(seq(m_root + "/p.qzp"), *m_env, r);
    ASSERT_EQ(r, qzrt::PmResult::Success);
    ASSERT_EQ(reopened.getProjectFileNames().size(), 2);
    std::string bytes;
    ASSERT_TRUE(qzrt::native::toMultibyte(qzrt::stdWide(reopened.getProjectFileNames().at(1)), bytes));
    EXPECT_EQ(bytes, m_bytes + "/" + smile) << "the stored name names the file";
    frame->m_projectManager.closeProject();
}

// ---- Choosers that name a file to write ----------------------------------------
//
// No toolkit question comes before the program's check: each save chooser,
// shown by the toolkit and worked as a user types a name, is told to ask
// nothing about replacing a file.  A name the program refuses is refused
// with its message alone; a name it takes, where a file of that name
// exists, gets the program's own question, the name shown escaped.

// Whether the toolkit's chooser `dialog` asks itself before replacing a
// file (read through GTK's own call).
bool asksBeforeReplacing(wxDialog& dialog)
{
    using Get = int (*)(void*);
    static const auto get =
        reinterpret_cast<Get>(::dlsym(RTLD_DEFAULT, "gtk_file_chooser_get_do_overwrite_confirmation"));
    EXPECT_NE(get, nullptr);
    return get != nullptr && get(dialog.GetHandle()) != 0;
}

// A file name of 256 bytes, one more than the file system takes.
const std::string kTooLongName = std::string(253, 'n') + ".qz";

// A save chooser of the program: how it is reached, and what it checks.
struct Writer {
    const char* name;
    const char* title;  // the chooser's
    bool project;    // takes only names a project keeps (as text)
    bool extension;  // adds ".qzp"
    std::function<void(PickTest&, QzGuiFrame*)> run;
};

class WriteTest : public PickTest {
protected:
    void SetUp() override
    {
        PickTest::SetUp();
        if (HasFatalFailure())
            return;
        // Each chooser is the toolkit's, worked here; the harness puts its
        // seam back after the test.
        qzgui::SetFileChooserHook([this](const qzgui::FileChooserRequest& request) {
            m_styles.push_back(request.style);
            if (!m_answer.empty())
                return wxArrayString(1, &m_answer);
            qztest::ExpectDialog(request.message, [this](wxDialog& dialog) {
                m_asked.push_back(asksBeforeReplacing(dialog));
                qztest::DriveToolkitChooser(dialog, m_folder, {m_typed});
                return static_cast<int>(wxID_NONE);
            });
            return qzgui::ChooseFilesWithToolkit(request);
        });
    }

public:
    std::string m_folder, m_typed;
    wxString m_answer;  // the chooser's answer without showing it, when not empty
    std::vector<long> m_styles;
    std::vector<bool> m_asked;
};

// The program's question about replacing `path` (in the OS library's form).
wxString replaceQuestion(const wxString& path)
{
    return wxString::Format("A file by the name '%s' already exists and will be overwritten\n"
                            "if you continue. Do you wish to continue?",
                            ShownFileName(path));
}

TEST_F(WriteTest, NoToolkitQuestionComesBeforeTheProgramsCheck)
{
    const Writer writers[] = {
        {"Save project as", "Save project as", true, true,
         [](PickTest&, QzGuiFrame* frame) { command(frame, IdSaveProjectAs); }},
        {"New project", "New Project", true, true, [](PickTest&, QzGuiFrame* frame) { command(frame, IdNewProject); }},
        {"New source file", "Save new source file", true, false,
         [](PickTest&, QzGuiFrame* frame) {
             qztest::ExpectDialog("Create new source file", wxID_OK);
             command(frame, IdCreateFile);
         }},
        {"Save file as", "Save file as", false, false,
         [](PickTest& t, QzGuiFrame* frame) {
             ASSERT_TRUE(frame->m_editorNotebook->OpenFile(t.m_source, true));
             command(frame, IdSaveFileAs);
         }},
        {"Save copy as", "Save copy of the file as", false, false,
         [](PickTest& t, QzGuiFrame* frame) {
             ASSERT_TRUE(frame->m_editorNotebook->OpenFile(t.m_source, true));
             command(frame, IdSaveCopyAs);
         }},
        {"Cross-reference file", "Select cross-reference output file", true, false,
         [](PickTest&, QzGuiFrame* frame) {
             inside("Cross reference", [](wxDialog& dialog) {
                 click(*static_cast<wxButton*>(dialog.FindWindow(ID_XREF_BROWSE)));
             });
             command(frame, IdCrossReference);
         }},
        {"Verification report file", "Specify verification report file", true, false,
         [](PickTest&, QzGuiFrame* frame) {
             inside("Project settings", [](wxDialog& dialog) {
                 auto* book = dynamic_cast<wxBookCtrlBase*>(dialog.FindWindow("notebook"));
                 ASSERT_NE(book, nullptr);
                 for (size_t page = 0; page < book->GetPageCount(); ++page)
                     if (wxWindow* browse = book->GetPage(page)->FindWindow(ID_ERR_REPORT_BROWSE)) {
                         book->SetSelection(page);
                         click(*static_cast<wxButton*>(browse));
                         return;
                     }
                 ADD_FAILURE() << "no report file Browse button";
             });
             command(frame, IdSettings);
         }},
    };
    // Through the toolkit's chooser, a name typed; the folders that GTK's
    // chooser enters rather than answers ("d/", an existing "d") through the
    // seam, as the chooser's answer.
    enum Expected { question, refusedWhereProject, folder, noName, tooLong };
    struct Case {
        const char* what;
        bool bad;  // in the folder whose name is not text
        const char* typed;
        const char* answered;  // through the seam, in the folder
        Expected expected;
        bool extensionOnly;  // only where an extension is added
    };
    const Case cases[] = {
        {"an existing file in a folder that is not text", true, "p.qzp", "", refusedWhereProject, false},
        {"an existing file", false, "p.qzp", "", question, false},
        {"the extension alone in a folder", false, "d/.qzp", "", noName, true},
        {"the extension alone", false, ".qzp", "", noName, true},
        {"a folder's name with its separator", false, "", "d/", folder, false},
        {"an existing folder's name", false, "", "d", folder, false},
        {"a part too long for the file system", false, "", kTooLongName.c_str(),
         tooLong, false},
    };
    for (const Writer& w : writers) {
        for (const Case& c : cases) {
            // Where no extension is added, "d/.qzp" is a hidden file like any
            // other; where one is, "d" gets it (d.qzp).
            if (c.extensionOnly != w.extension && (c.extensionOnly || std::string(c.answered) == "d"))
                continue;
            // Where any name is taken, the folder that is not text already
            // gets the program's question.
            if (c.expected == question && !w.project)
                continue;
            SCOPED_TRACE(std::string(w.name) + ": " + c.what);
            QzGuiFrame* frame = openProjectWithSource("class A ^=\nend;\n");
            m_folder = c.bad ? m_bad : m_good;
            m_typed = c.typed;
            m_answer = *c.answered != '\0' ? programName(m_folder + "/" + c.answered) : wxString();
            ASSERT_EQ(::mkdir((m_folder + "/d").c_str(), 0755) == 0 || errno == EEXIST, true);
            const std::string existing = m_folder + "/p.qzp";
            const std::string bytes = readBytes(existing);
            const std::set<std::string> before = listing(m_folder), inFolder = listing(m_folder + "/d");
            m_styles.clear();
            m_asked.clear();
            const size_t seen = messagesSince(0).size();
            wxString expected;
            switch (c.expected) {
            case refusedWhereProject:
                expected = w.project ? refusal(existing) : replaceQuestion(programName(existing));
                break;
            case question:
                expected = replaceQuestion(programName(existing));
                break;
            case folder:
                expected = "Cannot use '" + m_answer + "' as a file name: it names a folder, not a file.";
                break;
            case noName:
                expected = "No file name was given.";
                break;
            case tooLong: {
                wxString saved = m_answer;
                if (w.extension)
                    AddProjectExtension(saved);
                expected = str(qzrt::ProjectManager::lengthRefusal(seq(saved)));
                EXPECT_TRUE(expected.StartsWith("Cannot use '" + saved + "': its part ")) << expected;
                break;
            }
            }
            qztest::ExpectDialog(expected, wxID_NO);
            w.run(*this, frame);
            const std::vector<wxString> messages = messagesSince(0);
            EXPECT_EQ(std::vector<wxString>(messages.begin() + seen, messages.end()), std::vector<wxString>{expected});
            EXPECT_EQ(m_asked, m_answer.empty() ? std::vector<bool>{false} : std::vector<bool>{})
                << "the toolkit's chooser asks nothing";
            ASSERT_EQ(m_styles.size(), 1u);
            EXPECT_EQ(m_styles[0] & wxFD_OVERWRITE_PROMPT, 0);
            // Nothing is written anywhere.
            EXPECT_EQ(readBytes(existing), bytes);
            EXPECT_EQ(listing(m_folder), before);
            EXPECT_EQ(listing(m_folder + "/d"), inFolder);
            expectNoEmptyName(frame);
            EXPECT_EQ(str(frame->m_projectManager.getProjectFilePath()), m_root + "/p.qzp");
            qztest::ExpectScriptUsed();
            frame->m_projectManager.closeProject();
            frame->Destroy();
            qztest::Flush();
        }
    }
}

// The import's output folder, chosen too long for the file system, is
// refused where it is chosen, with the project's message: nothing is
// generated into a folder the system cannot take.
TEST_F(PickTest, AnOutputFolderTooLongForTheSystemIsRefusedWhereItIsChosen)
{
    QzGuiFrame* frame = openProjectWithSource("class A ^=\nend;\n");
    const wxString model = programName(m_good + "/m.xmi");
    const wxString folder = m_root + "/" + wxString('f', 256);
    const wxString message = str(qzrt::ProjectManager::lengthRefusal(seq(folder)));
    ASSERT_TRUE(message.StartsWith("Cannot use '" + folder + "': its part ")) << message;
    qztest::AnswerNextChooser(wxArrayString(1, &model));
    qztest::AnswerNextChooser(wxArrayString(1, &folder));
    qztest::ExpectDialog(message, wxID_OK);
    importOnceRead(frame, [this](wxDialog& dialog) {
        auto* field = static_cast<wxTextCtrl*>(dialog.FindWindow(ID_IMPORT_OUTPUT_DIR));
        field->SetValue("before");
        click(*static_cast<wxButton*>(dialog.FindWindow(ID_IMPORT_BROWSE_OUTPUT)));
        m_importField = field->GetValue();
    });
    EXPECT_EQ(m_importField, "before");
    frame->m_projectManager.closeProject();
}

// ---- The settings dialogs' choosers ----------------------------------------------
//
// Every Browse button of the dialogs and the Add buttons of the include
// folder lists show the toolkit's chooser; a name that is not text is
// refused with the project's message and nothing in the dialog changes, a
// name of text is taken exactly.

// The texts a dialog shows: its text fields and the items of its lists.
std::multiset<wxString> texts(wxWindow& window)
{
    std::multiset<wxString> found;
    for (wxWindow* child : window.GetChildren()) {
        if (auto* field = dynamic_cast<wxTextCtrl*>(child))
            found.insert(field->GetValue());
        else if (auto* list = dynamic_cast<wxItemContainerImmutable*>(child))
            for (unsigned i = 0; i < list->GetCount(); ++i)
                found.insert(list->GetString(i));
        const std::multiset<wxString> inside = texts(*child);
        found.insert(inside.begin(), inside.end());
    }
    return found;
}

// The chooser buttons of `area`: those labelled "Browse" and the Add button
// of an include folder list (`addId`).
std::vector<wxButton*> chooserButtons(wxWindow& area, int addId)
{
    std::vector<wxButton*> buttons = buttonsLabelled(area, "Browse");
    for (wxButton* add : buttonsLabelled(area, "Add"))
        if (add->GetId() == addId)
            buttons.push_back(add);
    return buttons;
}

// Clicks each chooser button of `dialog` (on every page of a notebook)
// twice: picking in the folder that is not text, then in the one of text.
void pickThroughAll(PickTest& t, wxDialog& dialog, int addId, int* count)
{
    auto pickAll = [&](wxWindow& area) {
        for (wxButton* button : chooserButtons(area, addId)) {
            SCOPED_TRACE(dialog.GetTitle() + ": " + button->GetLabel());
            // A file chooser gets the file, a folder chooser the folder.
            const std::string file = "a.qz";
            std::multiset<wxString> before = texts(dialog);
            size_t seen = qztest::SeenDialogs().size();
            qztest::PickInNextChooser(t.m_bad, {file});
            qztest::ExpectDialog("Cannot use '", wxID_OK);
            click(*button);
            const std::vector<wxString> messages = t.messagesSince(seen);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_TRUE(messages[0] == t.refusal(t.m_bad + "/" + file) || messages[0] == t.refusal(t.m_bad))
                << messages[0];
            EXPECT_EQ(texts(dialog), before) << "nothing changes";

            // A chooser that names a file to write: the program asks its own
            // question about the existing file picked (the toolkit's chooser
            // asks none), once the name has passed.
            const bool writes = button->GetId() == ID_XREF_BROWSE || button->GetId() == ID_ERR_REPORT_BROWSE;
            seen = qztest::SeenDialogs().size();
            qztest::PickInNextChooser(t.m_good, {file});
            if (writes)
                qztest::ExpectDialog("already exists and will be overwritten", wxID_YES);
            click(*button);
            EXPECT_EQ(t.messagesSince(seen).size(), writes ? 1u : 0u);
            std::multiset<wxString> added = texts(dialog);
            for (const wxString& text : before) {
                const auto found = added.find(text);
                if (found != added.end())
                    added.erase(found);
            }
            // The field or list that takes the name (a field showing the
            // command it makes up may change with it).
            const wxString path = programName(t.m_good + "/" + file), folder = programName(t.m_good);
            bool taken = false;
            for (const wxString& text : added)
                taken = taken || text == path || text == folder || text == SettingsBuildDlgClass::QuoteForShell(path);
            EXPECT_TRUE(taken) << "the name is taken exactly";
            ++*count;
        }
    };
    if (auto* book = dynamic_cast<wxBookCtrlBase*>(dialog.FindWindow("notebook"))) {
        for (size_t page = 0; page < book->GetPageCount(); ++page) {
            book->SetSelection(page);
            pickAll(*book->GetPage(page));
        }
    } else {
        pickAll(dialog);
    }
}

TEST_F(PickTest, SettingsChoosersRefuseANameThatIsNotTextAndTakeTextExactly)
{
    writeSystem("[Settings]\nSupportJqxProjects=1\nSupportQzProjects=1\n");
    struct Case {
        const char* title;
        int commandId;
        bool jqx;
    };
    const Case cases[] = {
        {"Cross reference", IdCrossReference, false},
        {"Project settings", IdSettings, false},
        {"Project settings", IdSettings, true},
        {"Select a text editor", IdOptionsEditor, false},
        {"Miscellaneous settings", IdOptionsMiscellaneous, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QzGuiFrame* frame = openProjectWithSource("class A ^=\nend;\n", c.jqx);
        int clicked = 0;
        inside(c.title, [this, &clicked](wxDialog& dialog) { pickThroughAll(*this, dialog, ID_PP_ADD, &clicked); });
        command(frame, c.commandId);
        EXPECT_GT(clicked, 0) << c.title;
        frame->Destroy();
        qztest::Flush();
    }
}

TEST_F(PickTest, CompilerDialogsChoosersRefuseANameThatIsNotTextAndTakeTextExactly)
{
    writeSystem("[Settings]\nSupportJqxProjects=1\nSupportQzProjects=1\n");
    QzGuiFrame* frame = openProjectWithSource("class A ^=\nend;\n", true);
    int clicked = 0;
    inside("External preprocessor configuration",
           [this, &clicked](wxDialog& dialog) { pickThroughAll(*this, dialog, wxID_NONE, &clicked); });
    inside("Compiler Definition", [this, &clicked](wxDialog& dialog) {
        // The include folder list's Add, then the preprocessor's dialog.
        for (wxButton* add : buttonsLabelled(dialog, "Add"))
            pickThroughAll(*this, dialog, add->GetId(), &clicked);
        chooseOwnPreprocessor(dialog);
        for (wxButton* configure : buttonsLabelled(dialog, "Configure"))
            click(*configure);
    });
    inside("C/C++ compilers", [](wxDialog& dialog) {
        for (wxButton* create : buttonsLabelled(dialog, "New/Copy"))
            click(*create);
    });
    command(frame, IdOptionsCompilers);
    EXPECT_EQ(clicked, 3) << "Add, and the preprocessor's two Browse buttons";
}

}  // namespace
