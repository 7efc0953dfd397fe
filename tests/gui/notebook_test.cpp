// The editor notebook in a docking frame: the question dialog with its
// batches, opening, closing and saving pages, the tab popup, sorting, zoom,
// "Go to line", files changed on disk, saving before tools, annotations and
// tracked lines.  Questions are answered by button label through the dialog
// hook; real files are changed on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/aui/aui.h>
#include <wx/button.h>
#include <wx/config.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/memconf.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "GuiHarness.hpp"
#include "editor/Edit.hpp"
#include "editor/UserChoice.hpp"
#include "gui/EditorNotebook.hpp"
#include "gui/OutputLines.hpp"
#include "gui_base/CommandIds.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "gui_base/Events.hpp"

using qzgui::Edit;
using qzgui::UserChoiceBatch;

namespace {

std::string readAll(const wxString& path) {
    std::ifstream in(path.utf8_string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const wxString& path, const std::string& bytes) {
    std::ofstream out(path.utf8_string(), std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The labels of the buttons of a question, in order.
std::vector<wxString> buttonLabels(wxDialog& dialog) {
    std::vector<wxString> labels;
    for (wxWindow* child : dialog.GetChildren())
        if (auto* button = dynamic_cast<wxButton*>(child)) labels.push_back(button->GetLabel());
    return labels;
}

// The texts of a question (message, extended message).
wxString dialogText(wxDialog& dialog) {
    wxString text;
    for (wxWindow* child : dialog.GetChildren())
        if (auto* label = dynamic_cast<wxStaticText*>(child)) text += label->GetLabel() + "|";
    return text;
}

struct Shown {
    wxString title;
    std::vector<wxString> labels;
    wxString text;
    wxString escapeLabel;
};

class NotebookTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qz_notebook_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_oldConfig = wxConfigBase::Set(new wxMemoryConfig);
        m_frame = new wxFrame(nullptr, wxID_ANY, "notebook", wxDefaultPosition, wxSize(800, 600));
        m_manager.SetManagedWindow(m_frame);
        m_notebook = new EditorNotebook(m_frame, IdEditorNotebook);
        m_manager.AddPane(m_notebook, wxAuiPaneInfo().CenterPane().Name("p_editor"));
        m_manager.GetPane(m_notebook).Hide();
        m_manager.Update();
        m_frame->Bind(QZ_EVT_JOB_STEP, [this](wxCommandEvent& event) {
            if (event.GetId() == JobStepRefreshCommands) ++m_refreshes;
        });
        m_frame->Show();
    }
    void TearDown() override {
        m_manager.UnInit();
        m_frame->Destroy();
        qztest::Flush();
        delete wxConfigBase::Set(m_oldConfig);
        chmod(m_dir.c_str(), 0700);
        const std::string command = "rm -rf '" + m_dir + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }
    wxString path(const char* name) const { return wxString(m_dir) + "/" + name; }
    // A file with the given text, opened in a new tab.
    Edit* open(const char* name, const std::string& text = "line 1\nline 2\nline 3\n", bool select = true) {
        writeAll(path(name), text);
        EXPECT_TRUE(m_notebook->OpenFile(path(name), select));
        return m_notebook->GetEdit(m_notebook->FindPageByFileName(path(name)));
    }
    Edit* openModified(const char* name) {
        Edit* edit = open(name);
        edit->AppendText("more\n");
        qztest::Flush();
        EXPECT_TRUE(edit->NeedsSave());
        return edit;
    }
    // The next question titled `title` is answered with the button `label`.
    void answer(const wxString& title, const wxString& label) {
        qztest::ExpectDialog(title, [this, label](wxDialog& dialog) {
            m_shown.push_back({dialog.GetTitle(), buttonLabels(dialog), dialogText(dialog), wxString()});
            for (wxWindow* child : dialog.GetChildren())
                if (auto* button = dynamic_cast<wxButton*>(child))
                    if (button->GetLabel() == label) return button->GetId();
            ADD_FAILURE() << "no button " << label.utf8_string();
            return int(wxID_NONE);
        });
    }
    // The next question titled `title` is dismissed with Escape.
    void escape(const wxString& title) {
        qztest::ExpectDialog(title, [this](wxDialog& dialog) {
            m_shown.push_back({dialog.GetTitle(), buttonLabels(dialog), dialogText(dialog), wxString()});
            if (wxWindow* button = dialog.FindWindow(dialog.GetEscapeId()))
                m_shown.back().escapeLabel = button->GetLabel();
            return dialog.GetEscapeId();
        });
    }
    std::vector<wxString> tabTitles() const {
        std::vector<wxString> titles;
        for (std::size_t i = 0; i < m_notebook->GetPageCount(); ++i) titles.push_back(m_notebook->GetPageText(i));
        return titles;
    }
    bool paneShown() { return m_manager.GetPane(m_notebook).IsShown(); }

    std::string m_dir;
    wxConfigBase* m_oldConfig = nullptr;
    wxFrame* m_frame = nullptr;
    wxAuiManager m_manager;
    EditorNotebook* m_notebook = nullptr;
    std::vector<Shown> m_shown;
    int m_refreshes = 0;
};

using Labels = std::vector<wxString>;

}  // namespace

// ---- the question ----------------------------------------------------------------

TEST_F(NotebookTest, ClosingQuestionsOfABatch) {
    // Three modified files closed together: "Save all" is offered while
    // others wait, not on the last one.
    const qzgui::UserChoiceRequest request{
        L"Closing file", L"Save \"$filename\"? ($filename)", L"more",
        {{L"Discard changes", 8, 0, 0}, {L"Save", 2, 0, 1}, {L"Save all", 2, 1, 0}, {L"Cancel", 16, 0, 0}, {}}};
    UserChoiceBatch batch;
    batch.remaining = 3;
    answer("Closing file", "Discard changes");
    answer("Closing file", "Discard changes");
    answer("Closing file", "Save");
    EXPECT_EQ(qzgui::RequestUserChoice(&batch, m_notebook, request, wxFileName("/x/a.qz")), 8);
    EXPECT_EQ(qzgui::RequestUserChoice(&batch, m_notebook, request, wxFileName("/x/b")), 8);
    EXPECT_EQ(qzgui::RequestUserChoice(&batch, m_notebook, request, wxFileName("/x/c.qz")), 2);
    EXPECT_EQ(batch.remaining, 0);
    ASSERT_EQ(m_shown.size(), 3u);
    EXPECT_EQ(m_shown[0].labels, (Labels{"Discard changes", "Save", "Save all", "Cancel"}));
    EXPECT_EQ(m_shown[1].labels, (Labels{"Discard changes", "Save", "Save all", "Cancel"}));
    EXPECT_EQ(m_shown[2].labels, (Labels{"Discard changes", "Save", "Cancel"}));
    EXPECT_TRUE(m_shown[0].text.StartsWith("Save \"a.qz\"? (a.qz)|more|"));
    EXPECT_TRUE(m_shown[1].text.StartsWith("Save \"b\"? (b)|"));

    // "Save all" answers the rest without a dialog and still counts down.
    m_shown.clear();
    batch = UserChoiceBatch();
    batch.remaining = 3;
    answer("Closing file", "Save all");
    EXPECT_EQ(qzgui::RequestUserChoice(&batch, m_notebook, request, wxFileName("/x/a.qz")), 2);
    EXPECT_EQ(qzgui::RequestUserChoice(&batch, m_notebook, request, wxFileName("/x/b.qz")), 2);
    EXPECT_EQ(qzgui::RequestUserChoice(&batch, m_notebook, request, wxFileName("/x/c.qz")), 2);
    EXPECT_EQ(batch.remaining, 0);
    EXPECT_EQ(m_shown.size(), 1u);

    // A preset remembered answer asks nothing; a single question never offers
    // the answers for other files.
    batch = UserChoiceBatch();
    batch.remaining = 2;
    batch.rememberedAnswer = 1;
    EXPECT_EQ(qzgui::RequestUserChoice(&batch, m_notebook, request, wxFileName("/x/a.qz")), 2);
    EXPECT_EQ(qzgui::RequestUserChoice(&batch, m_notebook, request, wxFileName("/x/b.qz")), 2);
    m_shown.clear();
    answer("Closing file", "Cancel");
    EXPECT_EQ(qzgui::RequestUserChoice(nullptr, m_notebook, request, wxFileName("/x/a.qz")), 16);
    EXPECT_EQ(m_shown[0].labels, (Labels{"Discard changes", "Save", "Cancel"}));
}

TEST_F(NotebookTest, EscapeNeverChoosesAnAction) {
    // Closing with several files: Cancel; a changed modified file alone:
    // "Keep current"; saving before a tool with several: "Don't save".
    Edit* a = openModified("a.qz");
    Edit* b = openModified("b.qz");
    (void)a;
    (void)b;
    escape("Closing file");
    EXPECT_FALSE(m_notebook->CloseAll());
    EXPECT_EQ(m_notebook->GetPageCount(), 2u);
    EXPECT_EQ(m_shown.back().labels, (Labels{"Discard changes", "Save", "Save all", "Cancel"}));

    EXPECT_EQ(m_shown.back().escapeLabel, "Cancel");
    // The first of two offers no Cancel: Escape leaves that file alone; the
    // last offers Cancel, which Escape then chooses.
    escape("Running external program");
    escape("Running external program");
    EXPECT_EQ(m_notebook->SaveBeforeRunningTool(false), 3);
    EXPECT_EQ(m_shown[m_shown.size() - 2].escapeLabel, "Don't save");
    EXPECT_EQ(m_shown.back().escapeLabel, "Cancel");
    EXPECT_TRUE(m_notebook->GetEdit(0)->NeedsSave());
    EXPECT_TRUE(m_notebook->GetEdit(1)->NeedsSave());

    writeAll(path("a.qz"), "changed on disk, longer\n");
    escape("Modified file also changed on disk");
    m_notebook->CheckFilesChangedOnDisk(false);
    EXPECT_EQ(m_shown.back().labels, (Labels{"Discard changes", "Keep current"}));
    EXPECT_EQ(m_shown.back().escapeLabel, "Keep current");
    EXPECT_NE(m_notebook->GetEdit(0)->GetText(), "changed on disk, longer\n");
    EXPECT_TRUE(m_notebook->GetEdit(0)->NeedsSave());
    for (int i = 0; i < 2; ++i) m_notebook->GetEdit(i)->SetSavePoint();
}

// ---- pages ---------------------------------------------------------------------------

TEST_F(NotebookTest, OpeningSelectsOnlyWhenAsked) {
    EXPECT_FALSE(paneShown());
    open("a.qz");
    EXPECT_TRUE(paneShown());
    open("b.qz");
    EXPECT_EQ(m_notebook->GetSelection(), 1);
    EXPECT_TRUE(m_notebook->OpenFile(path("a.qz"), false));
    EXPECT_EQ(m_notebook->GetSelection(), 1);
    EXPECT_EQ(m_notebook->GetPageCount(), 2u);
    EXPECT_TRUE(m_notebook->OpenFile(path("a.qz"), true));
    EXPECT_EQ(m_notebook->GetSelection(), 0);
    EXPECT_EQ(m_notebook->FindPageByFileName(wxString(m_dir) + "/./b.qz"), 1);
    EXPECT_EQ(m_notebook->FindPageByFileName(path("c.qz")), -1);
    EXPECT_FALSE(m_notebook->OpenFile(path("missing.qz"), true));
    EXPECT_TRUE(qztest::WasLogged("missing.qz"));
    EXPECT_EQ(m_notebook->GetPageCount(), 2u);
}

TEST_F(NotebookTest, ClosingAModifiedPage) {
    Edit* edit = openModified("a.qz");
    answer("Closing file", "Cancel");
    EXPECT_EQ(m_notebook->ClosePage(0, nullptr), 3);
    EXPECT_EQ(m_notebook->GetPageCount(), 1u);

    // A save that fails keeps the page and its changes.
    ASSERT_EQ(chmod(m_dir.c_str(), 0500), 0);
    const bool root = geteuid() == 0;
    if (!root) {
        chmod(path("a.qz").c_str(), 0400);
        answer("Closing file", "Save");
        qztest::ExpectDialog("Unable to write", wxID_OK);
        EXPECT_EQ(m_notebook->ClosePage(0, nullptr), 1);
        EXPECT_EQ(m_notebook->GetPageText(0), "a.qz*");
        chmod(path("a.qz").c_str(), 0600);
    }
    chmod(m_dir.c_str(), 0700);
    EXPECT_EQ(edit->GetTabTitle(), "a.qz*");

    m_refreshes = 0;
    answer("Closing file", "Discard changes");
    EXPECT_EQ(m_notebook->ClosePage(0, nullptr), 0);
    EXPECT_EQ(m_notebook->GetPageCount(), 0u);
    EXPECT_EQ(readAll(path("a.qz")), "line 1\nline 2\nline 3\n");
    EXPECT_FALSE(paneShown());
    qztest::Flush();
    EXPECT_GE(m_refreshes, 1);
    EXPECT_EQ(m_notebook->ClosePage(0, nullptr), 1);
}

TEST_F(NotebookTest, CloseAllWithSaveAll) {
    openModified("a.qz");
    openModified("b.qz");
    openModified("c.qz");
    answer("Closing file", "Save all");
    EXPECT_TRUE(m_notebook->CloseAll());
    EXPECT_EQ(m_notebook->GetPageCount(), 0u);
    EXPECT_EQ(m_shown.size(), 1u);
    for (const char* name : {"a.qz", "b.qz", "c.qz"})
        EXPECT_EQ(readAll(path(name)), "line 1\nline 2\nline 3\nmore\n") << name;
}

TEST_F(NotebookTest, CloseAllButThisOnTheLastTab) {
    for (const char* name : {"a.qz", "b.qz", "c.qz", "d.qz", "e.qz"}) open(name);
    m_notebook->GetEdit(2)->AppendText("x");
    qztest::Flush();
    m_notebook->m_popupTab = 4;
    answer("Closing file", "Discard changes");
    wxCommandEvent event(wxEVT_MENU, IdTabCloseAllButThis);
    m_notebook->OnCloseAllButThis(event);
    EXPECT_EQ(tabTitles(), (Labels{"e.qz"}));
    // The question stood alone: the one modified file of the batch.
    EXPECT_EQ(m_shown[0].labels, (Labels{"Discard changes", "Save", "Cancel"}));
}

TEST_F(NotebookTest, TabPopupEnabling) {
    open("a.qz");
    Edit* b = open("b.qz");
    std::vector<qztest::PopupEntry> entries;
    auto showPopup = [&](int tab) {
        qztest::OnNextPopup([&](const std::vector<qztest::PopupEntry>& seen) {
            entries = seen;
            return int(wxID_NONE);
        });
        wxAuiNotebookEvent event(wxEVT_AUINOTEBOOK_TAB_RIGHT_DOWN, m_notebook->GetId());
        event.SetSelection(tab);
        m_notebook->OnTabRightDown(event);
    };
    auto enabled = [&](int id) {
        for (const auto& entry : entries)
            if (entry.id == id) return entry.enabled;
        ADD_FAILURE() << "no entry " << id;
        return false;
    };
    showPopup(1);
    EXPECT_FALSE(enabled(IdTabSaveFile));
    EXPECT_TRUE(enabled(IdTabCloseAllButThis));
    EXPECT_TRUE(enabled(IdTabSetReadOnly));
    EXPECT_FALSE(enabled(IdTabMakeWritable));
    EXPECT_TRUE(enabled(IdTabClose));
    EXPECT_TRUE(enabled(IdTabSortTabs));

    b->AppendText("x");
    qztest::Flush();
    chmod(path("b.qz").c_str(), 0444);
    showPopup(1);
    EXPECT_TRUE(enabled(IdTabSaveFile));
    EXPECT_FALSE(enabled(IdTabSetReadOnly));
    EXPECT_TRUE(enabled(IdTabMakeWritable));

    unlink(path("b.qz").c_str());
    showPopup(1);
    EXPECT_FALSE(enabled(IdTabSetReadOnly));
    EXPECT_FALSE(enabled(IdTabMakeWritable));

    // Without the frame's services the permission change fails and says so.
    m_notebook->m_popupTab = 0;
    qztest::ExpectDialog("Failed to change file permissions!", wxID_OK);
    wxCommandEvent event(wxEVT_MENU, IdTabSetReadOnly);
    m_notebook->OnSetReadOnly(event);
    b->SetSavePoint();

    // With one page, "Close all but this" is off.
    m_notebook->DeletePage(1);
    showPopup(0);
    EXPECT_FALSE(enabled(IdTabCloseAllButThis));
}

TEST_F(NotebookTest, SortTabsByName) {
    open("b.c");
    open("A.c");
    open("a.h");
    m_notebook->SetSelection(0);
    wxCommandEvent event(wxEVT_MENU, IdTabSortTabs);
    m_notebook->OnSortTabs(event);
    EXPECT_EQ(tabTitles(), (Labels{"A.c", "a.h", "b.c"}));
    EXPECT_EQ(m_notebook->GetCurrentEdit()->GetFileName().GetFullName(), "b.c");
}

TEST_F(NotebookTest, ZoomIsKeptEqual) {
    Edit* a = open("a.qz");
    Edit* b = open("b.qz");
    Edit* c = open("c.qz");
    wxConfigBase::Get()->DeleteAll();
    b->ZoomIn();
    qztest::Flush();
    EXPECT_EQ(a->GetZoom(), b->GetZoom());
    EXPECT_EQ(c->GetZoom(), b->GetZoom());
    EXPECT_EQ(ReadConfigLong(SettingsKey::EditorZoom, -99), b->GetZoom());
    EXPECT_TRUE(m_notebook->Zoom(&wxStyledTextCtrl::ZoomOut));
    EXPECT_EQ(c->GetZoom(), a->GetZoom());
}

TEST_F(NotebookTest, GoToLine) {
    std::string text;
    for (int i = 1; i <= 20; ++i) text += "line " + std::to_string(i) + "\n";
    Edit* edit = open("a.qz", text);
    edit->GotoLine(4);
    auto type = [](const wxString& value, int result) {
        qztest::ExpectDialog("Go to line", [value, result](wxDialog& dialog) {
            auto* field = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(10202));
            EXPECT_NE(field, nullptr);
            if (field != nullptr) {
                EXPECT_EQ(field->GetValue(), "5");
                field->SetValue(value);
            }
            if (result == wxID_OK) dialog.TransferDataFromWindow();
            return result;
        });
    };
    type("12", wxID_CANCEL);
    m_notebook->GoToLine();
    EXPECT_EQ(edit->GetCurrentLine(), 4);
    type("0", wxID_OK);
    m_notebook->GoToLine();
    EXPECT_EQ(edit->GetCurrentLine(), 0);
    edit->GotoLine(4);
    type("99999999999", wxID_OK);
    m_notebook->GoToLine();
    EXPECT_EQ(edit->GetCurrentLine(), edit->GetLineCount() - 1);
    edit->GotoLine(4);
    type("99999999999999999999999", wxID_OK);
    m_notebook->GoToLine();
    EXPECT_EQ(edit->GetCurrentLine(), edit->GetLineCount() - 1);
}

// ---- changes on disk ---------------------------------------------------------------------

TEST_F(NotebookTest, TheFiveQuestionTexts) {
    struct Case {
        const char* title;
        const char* text;
    };
    Edit* clean = open("clean.qz");
    Edit* modified = openModified("mod.qz");
    open("gone.qz");
    openModified("gonemod.qz");
    writeAll(path("clean.qz"), "new text, longer than before\n");
    writeAll(path("mod.qz"), "new text, longer than before\n");
    unlink(path("gone.qz").c_str());
    unlink(path("gonemod.qz").c_str());
    answer("File changed on disk", "Don't reload");
    answer("Modified file also changed on disk", "Keep current");
    answer("File deleted", "Keep open");
    answer("Modified file deleted", "Keep open");
    m_notebook->CheckFilesChangedOnDisk(false);
    answer("Running external program", "Don't save any");
    EXPECT_EQ(m_notebook->SaveBeforeRunningTool(false), 2);
    const Case expected[] = {
        {"File changed on disk",
         "Reload the file \"clean.qz\" which was modified outside of the program?|You may preserve the "
         "current version in the editor or reload its new version.|"},
        {"Modified file also changed on disk",
         "Reload the file \"mod.qz\" discarding the current changes to it?|If you reload this file, all "
         "changes to it will be lost!|"},
        {"File deleted",
         "Close the deleted file \"gone.qz\"?|The file opened in the editor was deleted outside of this "
         "program.\nWould you like to close it in the editor too or keep it open even although it doesn't "
         "exist any more?|"},
        {"Modified file deleted",
         "Close the modified file \"gonemod.qz\" losing your changes?|This file was modified in the editor but "
         "deleted outside of this program.\nWould you like to close the file, losing all your changes, or "
         "keep it open in the editor?|"},
        {"Running external program",
         "Save changes to the file \"clean.qz\" before running the external program?|If you don't save the "
         "file, the changes to it won't be visible to the external program.|"},
    };
    ASSERT_EQ(m_shown.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(m_shown[i].title, expected[i].title);
        EXPECT_EQ(m_shown[i].text, wxString::FromUTF8(expected[i].text)) << i;
    }
    // Kept after a change or deletion: marked modified, not asked again.
    EXPECT_EQ(clean->GetTabTitle(), "clean.qz*");
    EXPECT_EQ(modified->GetTabTitle(), "mod.qz*");
    m_notebook->CheckFilesChangedOnDisk(false);
    EXPECT_EQ(m_shown.size(), 5u);
    for (std::size_t i = 0; i < m_notebook->GetPageCount(); ++i) m_notebook->GetEdit(int(i))->SetSavePoint();
}

TEST_F(NotebookTest, ReloadAllAndSilentReloading) {
    Edit* a = open("a.qz");
    Edit* b = open("b.qz");
    writeAll(path("a.qz"), "A\n");
    writeAll(path("b.qz"), "B\n");
    answer("File changed on disk", "Reload all");
    m_notebook->CheckFilesChangedOnDisk(false);
    EXPECT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(a->GetText(), "A\n");
    EXPECT_EQ(b->GetText(), "B\n");

    // A rewrite within the same second with the same size is still seen.
    writeAll(path("a.qz"), "C\n");
    Edit* c = openModified("c.qz");
    writeAll(path("c.qz"), "changed\n");
    answer("Modified file also changed on disk", "Discard changes");
    m_notebook->CheckFilesChangedOnDisk(true);
    EXPECT_EQ(a->GetText(), "C\n");
    EXPECT_EQ(c->GetText(), "changed\n");
    EXPECT_FALSE(c->NeedsSave());
    EXPECT_EQ(m_shown.size(), 2u);
}

TEST_F(NotebookTest, DeletedFilesClosedTogether) {
    for (const char* name : {"a.qz", "b.qz", "c.qz"}) open(name);
    for (const char* name : {"a.qz", "b.qz", "c.qz"}) unlink(path(name).c_str());
    answer("File deleted", "Close all");
    m_notebook->CheckFilesChangedOnDisk(false);
    EXPECT_EQ(m_notebook->GetPageCount(), 0u);
    EXPECT_EQ(m_shown.size(), 1u);
}

TEST_F(NotebookTest, ASecondCheckDuringAQuestionReturnsAtOnce) {
    open("a.qz");
    writeAll(path("a.qz"), "changed, and longer\n");
    int nested = 0;
    qztest::ExpectDialog("File changed on disk", [&](wxDialog& dialog) {
        m_notebook->CheckFilesChangedOnDisk(false);  // would ask again without the guard
        ++nested;
        for (wxWindow* child : dialog.GetChildren())
            if (auto* button = dynamic_cast<wxButton*>(child))
                if (button->GetLabel() == "Reload") return button->GetId();
        return int(wxID_NONE);
    });
    m_notebook->CheckFilesChangedOnDisk(false);
    EXPECT_EQ(nested, 1);
}

// ---- saving before tools -------------------------------------------------------------------

TEST_F(NotebookTest, SavingBeforeATool) {
    EXPECT_EQ(m_notebook->SaveBeforeRunningTool(false), 2);
    openModified("a.qz");
    answer("Running external program", "Cancel");
    EXPECT_EQ(m_notebook->SaveBeforeRunningTool(false), 3);
    EXPECT_EQ(m_shown[0].labels, (Labels{"Save", "Don't save", "Cancel"}));

    openModified("b.qz");
    m_shown.clear();
    answer("Running external program", "Save");
    answer("Running external program", "Don't save");
    EXPECT_EQ(m_notebook->SaveBeforeRunningTool(false), 0);
    ASSERT_EQ(m_shown.size(), 2u);
    EXPECT_EQ(m_shown[0].labels, (Labels{"Save", "Save all", "Don't save", "Don't save any"}));
    EXPECT_EQ(m_shown[1].labels, (Labels{"Save", "Don't save", "Cancel"}));
    EXPECT_FALSE(m_notebook->GetEdit(0)->NeedsSave());
    EXPECT_TRUE(m_notebook->GetEdit(1)->NeedsSave());

    m_notebook->GetEdit(0)->AppendText("again\n");
    qztest::Flush();
    answer("Running external program", "Don't save any");
    EXPECT_EQ(m_notebook->SaveBeforeRunningTool(false), 2);

    // The setting saves every file without a question.
    EXPECT_EQ(m_notebook->SaveBeforeRunningTool(true), 0);
    EXPECT_EQ(m_notebook->CountModified(), 0);
    EXPECT_EQ(readAll(path("b.qz")), "line 1\nline 2\nline 3\nmore\n");
}

// ---- annotations and tracked lines ------------------------------------------------------------

TEST_F(NotebookTest, MessagesBecomeAnnotations) {
    open("current.qz");
    writeAll(path("other.qz"), "one\ntwo\nthree\n");
    std::vector<qzgui::JobMessage> messages;
    messages.push_back({path("other.qz").ToStdWstring(), 2, 1, L"first", 0});
    messages.push_back({path("other.qz").ToStdWstring(), 2, 1, L"second", 1});
    for (int i = 0; i < 3; ++i) messages.push_back({path("nofile.qz").ToStdWstring(), 1, 1, L"lost", 0});
    m_notebook->SetAnnotations(messages);
    EXPECT_EQ(m_notebook->GetCurrentEdit()->GetFileName().GetFullName(), "current.qz");
    ASSERT_EQ(m_notebook->GetPageCount(), 2u);
    EXPECT_TRUE(m_notebook->HasAnnotationAt(path("other.qz"), 2));
    EXPECT_FALSE(m_notebook->HasAnnotationAt(path("other.qz"), 1));
    EXPECT_EQ(m_notebook->GetEdit(1)->AnnotationGetText(1), "first\nsecond");
    int unable = 0;
    for (const auto& entry : qztest::Logged())
        if (entry.text == "Unable to open \"" + path("nofile.qz") + "\"") ++unable;
    EXPECT_EQ(unable, 1);

    m_notebook->ClearAnnotationAt(path("other.qz"), 2);
    EXPECT_FALSE(m_notebook->HasAnnotationAt(path("other.qz"), 2));
    EXPECT_FALSE(m_notebook->HasAnnotationAt(path("closed.qz"), 1));
    m_notebook->ClearAnnotationAt(path("closed.qz"), 1);
    m_notebook->SetAnnotations(messages);
    m_notebook->ClearAnnotations();
    EXPECT_FALSE(m_notebook->HasAnnotationAt(path("other.qz"), 2));
    qztest::ClearLog();
}

// What an editor shows as annotations: per line with one, its text, its
// single style and its per-character styles.
struct ShownAnnotation {
    int line;
    wxString text;
    int style;
    wxString styles;
    bool operator==(const ShownAnnotation& other) const {
        return line == other.line && text == other.text && style == other.style && styles == other.styles;
    }
};

std::vector<ShownAnnotation> shownAnnotations(Edit& edit) {
    std::vector<ShownAnnotation> shown;
    for (int line = 0; line < edit.GetLineCount(); ++line) {
        const wxString text = edit.AnnotationGetText(line);
        if (!text.empty())
            shown.push_back({line, text, edit.AnnotationGetStyle(line), edit.AnnotationGetStyles(line)});
    }
    return shown;
}

// A long list of messages goes in a slice at a time on the event loop's
// turns, with the same result as all at once; lines edited meanwhile are
// followed, a tab closed meanwhile is not opened again, and clearing drops
// what was still to come.
TEST_F(NotebookTest, LongMessageListsGoInBySlices) {
    std::string text;
    for (int i = 1; i <= 40; ++i) text += "line " + std::to_string(i) + "\n";
    Edit* a = open("a.qz", text);
    Edit* b = open("b.qz", text);
    std::vector<qzgui::JobMessage> messages;
    for (int i = 0; i < 60; ++i) {
        const std::wstring file = (i % 3 == 2 ? path("b.qz") : path("a.qz")).ToStdWstring();
        messages.push_back({file, i % 20 + 1, 1, L"message " + std::to_wstring(i) + (i % 7 == 0 ? L"\n    more" : L""),
                            i % 3});
    }
    // All at once first: the reference.
    m_notebook->SetAnnotations(messages);
    ASSERT_FALSE(m_notebook->AnnotationsPending());
    const std::vector<ShownAnnotation> allAtOnceA = shownAnnotations(*a), allAtOnceB = shownAnnotations(*b);
    // Line 1 of a.qz holds messages 0 and 40 in that order (20 is b.qz's).
    EXPECT_EQ(a->AnnotationGetText(0), "message 0\n    more\nmessage 40");
    m_notebook->ClearAnnotations();
    EXPECT_TRUE(shownAnnotations(*a).empty());

    // One message per turn of the event loop.
    m_notebook->m_annotationsAtOnce = 1;
    m_notebook->m_annotationSlice = std::chrono::milliseconds::zero();
    m_notebook->SetAnnotations(messages);
    EXPECT_TRUE(m_notebook->AnnotationsPending());
    EXPECT_TRUE(shownAnnotations(*a).empty());
    ASSERT_TRUE(qztest::RunUntil([&] { return !m_notebook->AnnotationsPending(); }, std::chrono::seconds(30)));
    EXPECT_EQ(shownAnnotations(*a), allAtOnceA);
    EXPECT_EQ(shownAnnotations(*b), allAtOnceB);
    m_notebook->ClearAnnotations();

    // Three lines inserted above line 10 of a.qz after the first slices: the
    // later messages for lines 10 and on land three lines lower; b.qz's tab
    // closed meanwhile stays closed.
    m_notebook->SetAnnotations(messages);
    ASSERT_TRUE(qztest::RunUntil([&] { return shownAnnotations(*a).size() >= 2; }, std::chrono::seconds(30)));
    a->InsertText(a->PositionFromLine(8), "new 1\nnew 2\nnew 3\n");
    m_notebook->ClosePage(m_notebook->FindPageByFileName(path("b.qz")), nullptr);
    ASSERT_TRUE(m_notebook->AnnotationsPending());
    ASSERT_TRUE(qztest::RunUntil([&] { return !m_notebook->AnnotationsPending(); }, std::chrono::seconds(30)));
    EXPECT_EQ(m_notebook->FindPageByFileName(path("b.qz")), -1);
    std::vector<ShownAnnotation> moved;
    for (ShownAnnotation annotation : allAtOnceA) {
        if (annotation.line >= 8) annotation.line += 3;
        moved.push_back(annotation);
    }
    EXPECT_EQ(shownAnnotations(*a), moved);
    EXPECT_FALSE(a->GetTracker().IsTracking(-2));

    // Clearing drops what was still to come.
    m_notebook->ClearAnnotations();
    m_notebook->SetAnnotations(messages);
    m_notebook->ClearAnnotations();
    EXPECT_FALSE(m_notebook->AnnotationsPending());
    qztest::Flush();
    EXPECT_TRUE(shownAnnotations(*a).empty());
}

// While a long list goes in, the editor shown paints its annotations once
// all of its messages are in, not after every slice: painting boxed
// annotations is costly.
TEST_F(NotebookTest, ALongListPaintsItsEditorWhenItsMessagesAreIn) {
    std::string text;
    for (int i = 1; i <= 40; ++i) text += "line " + std::to_string(i) + "\n";
    Edit* a = open("a.qz", text);
    std::vector<qzgui::JobMessage> messages;
    for (int i = 0; i < 80; ++i)
        messages.push_back({path("a.qz").ToStdWstring(), i % 8 + 1, 1, L"message " + std::to_wstring(i), i % 3});
    // Paints that show some of the annotations while others are to come.
    int partial = 0;
    a->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        if (m_notebook->AnnotationsPending() && a->AnnotationGetVisible() != wxSTC_ANNOTATION_HIDDEN) ++partial;
        event.Skip();
    });
    m_notebook->m_annotationsAtOnce = 1;
    m_notebook->m_annotationSlice = std::chrono::milliseconds::zero();
    m_notebook->SetAnnotations(messages);
    ASSERT_TRUE(qztest::RunUntil([&] { return !m_notebook->AnnotationsPending(); }, std::chrono::seconds(30)));
    EXPECT_EQ(partial, 0);
    EXPECT_EQ(a->AnnotationGetVisible(), wxSTC_ANNOTATION_BOXED);
    EXPECT_EQ(a->AnnotationGetLines(0), 10);

    // Cleared halfway (a message per idle turn), the editor shows
    // annotations again.
    m_notebook->ClearAnnotations();
    m_notebook->SetAnnotations(messages);
    for (int turn = 0; turn < 40; ++turn) wxTheApp->ProcessIdle();
    ASSERT_TRUE(m_notebook->AnnotationsPending());
    m_notebook->ClearAnnotations();
    EXPECT_EQ(a->AnnotationGetVisible(), wxSTC_ANNOTATION_BOXED);
    EXPECT_EQ(partial, 0);
}

// The area of `window` waiting to be repainted, taken from the toolkit (so
// that no paint follows): what the window asked for since its last paint,
// read before any event (such as another window uncovering it on the shared
// display) can add to it.
wxRegion takeAreaToRepaint(wxWindow& window) {
    struct Rectangle {
        int x, y, width, height;
    };
    static auto* take = reinterpret_cast<void* (*)(void*)>(dlsym(RTLD_DEFAULT, "gdk_window_get_update_area"));
    static auto* count = reinterpret_cast<int (*)(const void*)>(dlsym(RTLD_DEFAULT, "cairo_region_num_rectangles"));
    static auto* get =
        reinterpret_cast<void (*)(const void*, int, Rectangle*)>(dlsym(RTLD_DEFAULT, "cairo_region_get_rectangle"));
    static auto* destroy = reinterpret_cast<void (*)(void*)>(dlsym(RTLD_DEFAULT, "cairo_region_destroy"));
    wxRegion area;
    if (take == nullptr || count == nullptr || get == nullptr || destroy == nullptr) {
        ADD_FAILURE() << "the toolkit's functions are missing";
        return area;
    }
    void* region = take(window.GTKGetDrawingWindow());
    if (region == nullptr) return area;
    for (int i = 0; i < count(region); ++i) {
        Rectangle rectangle;
        get(region, i, &rectangle);
        area.Union(rectangle.x, rectangle.y, rectangle.width, rectangle.height);
    }
    destroy(region);
    return area;
}

// The caret blinking in a line with a large annotation repaints the line,
// not the rows of the annotation under it (each row drawn measures the whole
// box, so an idle editor would keep the processor busy); what the engine
// asks to repaint beyond those rows (the next line, for a caret at the
// line's end) is repainted with the next paint.
TEST_F(NotebookTest, TheCaretsLineRepaintsWithoutItsAnnotationRows) {
    std::string text;
    for (int i = 1; i <= 60; ++i) text += "    line " + std::to_string(i) + "\n";
    Edit* edit = open("a.qz", text);
    std::vector<qzgui::JobMessage> messages;
    for (int i = 0; i < 30; ++i)
        messages.push_back({path("a.qz").ToStdWstring(), 2, 1, L"message " + std::to_wstring(i), i % 3});
    m_notebook->SetAnnotations(messages);
    ASSERT_FALSE(m_notebook->AnnotationsPending());
    ASSERT_EQ(edit->AnnotationGetLines(1), 30);
    // Rows from the top: line 1, line 2, its 30 annotation rows, line 3; a
    // strip of each inside the text area.
    const int row = edit->TextHeight(0);
    const int x = edit->GetClientSize().GetWidth() / 2;
    const wxRect line2(x, row, 1, row), annotation(x, 2 * row, 1, 30 * row), line3(x, 32 * row, 1, row);
    struct Case {
        const char* name;
        std::function<void()> change;
        bool nextLine;  // the engine repaints line 3 too
    };
    const Case cases[] = {
        // A new blinking period restarts the blink and repaints the caret.
        {"caret blink at the line's start", [&] { edit->SetCaretPeriod(edit->GetCaretPeriod() + 1); }, false},
        {"caret moved to the line's end", [&] { edit->GotoPos(edit->GetLineEndPosition(1)); }, true},
        {"caret blink at the line's end", [&] { edit->SetCaretPeriod(edit->GetCaretPeriod() + 1); }, true},
        {"selection of the line",
         [&] { edit->SetSelection(edit->PositionFromLine(1) + 2, edit->GetLineEndPosition(1)); }, true},
        {"selection into the next line",
         [&] { edit->SetSelection(edit->PositionFromLine(1) + 2, edit->PositionFromLine(2) + 3); }, true},
    };
    // Everything painted, nothing waiting.
    auto settle = [&] {
        for (int i = 0; i < 5; ++i) {
            edit->wxStyledTextCtrl::Refresh(false);
            edit->Update();
            if (takeAreaToRepaint(*edit).IsEmpty()) return;
        }
        ADD_FAILURE() << "the editor keeps asking for repaints";
    };
    edit->GotoPos(edit->PositionFromLine(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qztest::Flush();
        settle();
        c.change();
        const wxRegion now = takeAreaToRepaint(*edit);
        EXPECT_EQ(now.Contains(line2), wxInRegion);
        EXPECT_EQ(now.Contains(annotation), wxOutRegion) << now.GetBox().GetTop() << ".." << now.GetBox().GetBottom();
        // That paint done, the rest follows with the next one.
        edit->wxStyledTextCtrl::Refresh(false, &line2);
        edit->Update();
        const wxRegion next = takeAreaToRepaint(*edit);
        if (c.nextLine) {
            EXPECT_EQ(next.Contains(line3), wxInRegion);
        }
        EXPECT_EQ(next.Contains(annotation), wxOutRegion) << next.GetBox().GetTop() << ".." << next.GetBox().GetBottom();
    }
}

// Messages recorded at marks of a tracking id go in where their lines now
// are: a mark stands for the text as last saved.  What is logged before a
// mark is forgotten only once the messages that need it are in.
TEST_F(NotebookTest, MessagesAtTrackingMarksFollowTheEditsMadeSince) {
    std::string text;
    for (int i = 1; i <= 40; ++i) text += "line " + std::to_string(i) + "\n";
    Edit* a = open("a.qz", text);
    const int id = m_notebook->StartLineTracking();
    const int first = m_notebook->MarkTrackedLines(id);
    a->InsertText(0, "new 1\nnew 2\nnew 3\n");
    ASSERT_TRUE(a->Save());
    const int second = m_notebook->MarkTrackedLines(id);
    a->InsertText(0, "unsaved\n");
    // Line i of the text at the first mark and line i + 3 at the second
    // both read "line i".
    std::vector<qzgui::JobMessage> messages;
    for (int i = 1; i <= 20; ++i) {
        messages.push_back({path("a.qz").ToStdWstring(), i, 1, L"first " + std::to_wstring(i), 0, first});
        messages.push_back({path("a.qz").ToStdWstring(), i + 3, 1, L"second " + std::to_wstring(i), 1, second});
    }
    m_notebook->m_annotationsAtOnce = 1;
    m_notebook->m_annotationSlice = std::chrono::milliseconds::zero();
    m_notebook->SetAnnotations(messages, id);
    ASSERT_TRUE(m_notebook->AnnotationsPending());
    m_notebook->ForgetTrackedLines(id, second);
    ASSERT_TRUE(qztest::RunUntil([&] { return shownAnnotations(*a).size() >= 2; }, std::chrono::seconds(30)));
    a->InsertText(0, "more\n");
    ASSERT_TRUE(qztest::RunUntil([&] { return !m_notebook->AnnotationsPending(); }, std::chrono::seconds(30)));
    std::vector<std::pair<int, wxString>> expected, shown;
    for (int i = 1; i <= 20; ++i) expected.push_back({i + 4, wxString::Format("first %d\nsecond %d", i, i)});
    for (const ShownAnnotation& annotation : shownAnnotations(*a)) shown.push_back({annotation.line, annotation.text});
    EXPECT_EQ(shown, expected);
    // Now only what came since the second mark is kept.
    ASSERT_NE(a->GetTracker().Changes(id), nullptr);
    EXPECT_EQ(a->GetTracker().Changes(id)->size(), 1u);
    EXPECT_EQ(m_notebook->MapTrackedLine(id, 4, second), 6);
    m_notebook->EndLineTracking(id);
    a->SetSavePoint();
}

// A file closed while lines are tracked keeps its log: opened again it maps
// lines through the edits it was saved with, not through those dropped with
// "Discard changes", and marks made while it was closed stand at its saved
// text.  A file written by another program meanwhile keeps what the log
// knows of the text it was saved with (the Results window says that its
// lines may have moved).
TEST_F(NotebookTest, AClosedFileKeepsItsTrackedLinesForWhenItOpensAgain) {
    std::string text;
    for (int i = 1; i <= 20; ++i) text += "line " + std::to_string(i) + "\n";
    Edit* a = open("a.qz", text);
    const int id = m_notebook->StartLineTracking();
    const int first = m_notebook->MarkTrackedLines(id);
    a->InsertText(0, "new 1\nnew 2\n");
    ASSERT_TRUE(a->Save());
    a->InsertText(0, "unsaved\n");
    answer("Closing file", "Discard changes");
    ASSERT_EQ(m_notebook->ClosePage(m_notebook->FindPageByFileName(path("a.qz")), nullptr), 0);
    const int second = m_notebook->MarkTrackedLines(id);
    const int other = m_notebook->StartLineTracking();

    ASSERT_TRUE(m_notebook->OpenFile(path("a.qz"), true));
    a = m_notebook->GetCurrentEdit();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(m_notebook->MapTrackedLine(id, 5, first), 7);
    EXPECT_EQ(m_notebook->MapTrackedLine(id, 5, second), 5);
    a->InsertText(0, "x\n");
    EXPECT_EQ(m_notebook->MapTrackedLine(id, 5, first), 8);
    EXPECT_EQ(m_notebook->MapTrackedLine(id, 5, second), 6);
    EXPECT_EQ(m_notebook->MapTrackedLine(other, 5), 6);

    ASSERT_TRUE(a->Save());
    ASSERT_EQ(m_notebook->ClosePage(m_notebook->FindPageByFileName(path("a.qz")), nullptr), 0);
    writeAll(path("a.qz"), "written\nelsewhere\n" + text);
    ASSERT_TRUE(m_notebook->OpenFile(path("a.qz"), true));
    EXPECT_EQ(m_notebook->MapTrackedLine(id, 5, first), 8);
    EXPECT_EQ(m_notebook->MapTrackedLine(id, 5, second), 6);
    m_notebook->EndLineTracking(other);
    m_notebook->EndLineTracking(id);
}

// Once messages are in, an edit moves a box and its link (the tracked line)
// alike: a seeded run of insertions of every shape at any place, deletions
// and replacements within a line, and undoing and redoing them, with each
// message's box on the line that its tracked line maps to after each step.
// (Deletions across line ends are in the job tests: a box whose line they
// take joins the box of the line they join it to.)
TEST_F(NotebookTest, BoxesAndTrackedLinesAgreeThroughAnyEdit) {
    std::string text;
    for (int i = 1; i <= 60; ++i) text += "line " + std::to_string(i) + "\n";
    Edit* a = open("a.qz", text);
    const int id = m_notebook->StartLineTracking();
    const int mark = m_notebook->MarkTrackedLines(id);
    std::vector<qzgui::JobMessage> messages;
    for (int i = 1; i <= 60; i += 3)
        messages.push_back({path("a.qz").ToStdWstring(), i, 1, L"m" + std::to_wstring(i), 0, mark});
    m_notebook->SetAnnotations(messages, id);
    const char* const pieces[] = {"x", "\n", "ab\n", "\ncd", "\n\n", "e\nf\ng"};
    std::mt19937 random(63);
    auto below = [&random](int n) { return n > 0 ? int(random() % unsigned(n)) : 0; };
    for (int step = 0; step < 600; ++step) {
        const int at = below(a->GetLength() + 1);
        const int length = std::min(below(14), a->GetLineEndPosition(a->LineFromPosition(at)) - at);
        const char* piece = pieces[below(int(std::size(pieces)))];
        std::string did;
        switch (below(5)) {
        case 0:
            a->InsertText(at, piece);
            did = "insert";
            break;
        case 1:
            a->DeleteRange(at, length);
            did = "delete";
            break;
        case 2:
            a->SetTargetRange(at, at + length);
            a->ReplaceTarget(piece);
            did = "replace";
            break;
        case 3:
            a->Undo();
            did = "undo";
            break;
        default:
            a->Redo();
            did = "redo";
            break;
        }
        for (const qzgui::JobMessage& message : messages) {
            const int line = a->MapTrackedLine(id, message.line, mark) - 1;
            const wxArrayString box = wxSplit(a->AnnotationGetText(line), '\n', 0);
            ASSERT_NE(box.Index(wxString(message.text)), wxNOT_FOUND)
                << "step " << step << " (" << did << " at " << at << ", " << length << ") m" << message.line
                << " tracked to line " << line + 1;
        }
    }
    m_notebook->EndLineTracking(id);
    a->SetSavePoint();
}

TEST_F(NotebookTest, TrackedLocations) {
    std::string text;
    for (int i = 1; i <= 10; ++i) text += "line " + std::to_string(i) + "\n";
    Edit* edit = open("a.qz", text);
    const int id = m_notebook->StartLineTracking();
    edit->InsertText(0, "x\ny\nz\n");
    ASSERT_TRUE(m_notebook->OpenFileAt(path("a.qz"), 5, 1, id));
    EXPECT_EQ(edit->GetCurrentLine(), 7);
    m_notebook->ClearTrackedLines(id);
    ASSERT_TRUE(m_notebook->OpenFileAt(path("a.qz"), 5, 1, id));
    EXPECT_EQ(edit->GetCurrentLine(), 4);

    // Line 0 column 0: the start; a column past the end: the line's end.
    ASSERT_TRUE(m_notebook->OpenFileAt(path("a.qz"), 0, 0, id));
    EXPECT_EQ(edit->GetCurrentPos(), 0);
    ASSERT_TRUE(m_notebook->OpenFileAt(path("a.qz"), 4, 99, id));
    EXPECT_EQ(edit->GetCurrentPos(), edit->GetLineEndPosition(3));
    EXPECT_FALSE(m_notebook->OpenFileAt(path("none.qz"), 1, 1, id));
    qztest::ClearLog();

    // Ids are reused lowest first; a file opened later tracks them too.
    EXPECT_EQ(m_notebook->StartLineTracking(), 1);
    EXPECT_EQ(m_notebook->StartLineTracking(), 2);
    m_notebook->EndLineTracking(1);
    EXPECT_EQ(m_notebook->StartLineTracking(), 1);
    Edit* later = open("b.qz", text);
    later->InsertText(0, "new\n");
    EXPECT_EQ(later->MapTrackedLine(2, 3), 4);
    edit->InsertText(0, "new\n");
    m_notebook->SetSelection(0);
    EXPECT_EQ(m_notebook->MapTrackedLine(2, 3), 4);

    // A search hit's line and column count from 0.
    EditorSearchHit hit;
    hit.file = path("b.qz");
    hit.line = 2;
    hit.column = 3;
    hit.trackingId = 2;
    m_notebook->OpenSearchHit(hit);
    EXPECT_EQ(m_notebook->GetCurrentEdit(), later);
    EXPECT_EQ(later->GetCurrentLine(), 3);
    EXPECT_EQ(later->GetColumn(later->GetCurrentPos()), 3);
    for (int i = 0; i < 2; ++i) m_notebook->GetEdit(i)->SetSavePoint();
}

// ---- another program answering a save --------------------------------------------

namespace {

// Another program that rewrites a file as soon as a save of it lands (a
// formatter on save, a sync client): a thread watching the folder, which
// answers the first save of `name` once, in place or by a rename.
class SaveAnswerer {
public:
    SaveAnswerer(const std::string& folder, const std::string& name, std::string text, bool inPlace)
        : m_folder(folder), m_name(name), m_text(std::move(text)), m_inPlace(inPlace) {
        m_fd = inotify_init1(IN_CLOEXEC);
        EXPECT_GE(m_fd, 0);
        EXPECT_GE(inotify_add_watch(m_fd, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
        m_thread = std::thread([this] { run(); });
    }
    ~SaveAnswerer() {
        if (!m_done) {
            // Wakes the watcher with a save of its own name.
            writeAll(wxString(m_folder + "/" + m_name), m_text);
        }
        m_thread.join();
        ::close(m_fd);
    }
    bool done() const { return m_done; }

private:
    void run() {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0) return;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                if (event->len == 0 || m_name != event->name) continue;
                const std::string target = m_folder + "/" + m_name;
                if (m_inPlace) {
                    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
                    if (fd >= 0) {
                        EXPECT_EQ(::write(fd, m_text.data(), m_text.size()), ssize_t(m_text.size()));
                        ::close(fd);
                    }
                } else {
                    const std::string other = m_folder + "/.answer";
                    writeAll(wxString(other), m_text);
                    ::rename(other.c_str(), target.c_str());
                }
                m_done = true;
                return;
            }
        }
    }
    std::string m_folder, m_name, m_text;
    bool m_inPlace;
    int m_fd = -1;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

}  // namespace

// A program that rewrites the file the moment a save lands: the next check
// on activation, or the next save, asks about its change, and its text
// survives the answers that keep the file as it is on disk.
TEST_F(NotebookTest, AChangeRightAfterASaveIsAnotherProgramsChange) {
    struct Case {
        const char* what;
        bool inPlace;
        bool byActivation;
    };
    const Case cases[] = {
        {"rewritten in place, then an activation", true, true},
        {"renamed over, then an activation", false, true},
        {"rewritten in place, then a save", true, false},
        {"renamed over, then a save", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_notebook->DeleteAllPages();
        // The other program's text has the size of the editor's.
        Edit* edit = open("a.qz", "line 1\n");
        edit->AppendText("X\n");
        const std::string theirs = "LINE 1\nX\n";
        {
            SaveAnswerer answerer(m_dir, "a.qz", theirs, c.inPlace);
            m_notebook->SaveCurrent();
            ASSERT_TRUE(qztest::RunUntil([&] { return answerer.done(); }));
        }
        ASSERT_EQ(readAll(path("a.qz")), theirs);
        if (c.byActivation) {
            answer("File changed on disk", "Don't reload");
            m_notebook->CheckFilesChangedOnDisk(false);
            qztest::ExpectScriptUsed();
        } else {
            edit->AppendText("Y\n");
            escape("Modified file also changed on disk");
            m_notebook->SaveCurrent();
            qztest::ExpectScriptUsed();
            EXPECT_EQ(m_shown.back().escapeLabel, "Cancel");
            EXPECT_EQ(edit->GetText(), "line 1\nX\nY\n");
        }
        EXPECT_EQ(readAll(path("a.qz")), theirs);
        EXPECT_TRUE(edit->NeedsSave());
        edit->SetSavePoint();
        edit->RefreshModified();
    }
}

// The question before a save over another program's change: Return and
// Escape both keep the file as it is on disk.
TEST_F(NotebookTest, ASaveOverAChangeDefaultsToCancel) {
    Edit* edit = openModified("a.qz");
    writeAll(path("a.qz"), "theirs, longer than before\n");
    wxString defaultLabel, escapeLabel;
    qztest::ExpectDialog("Modified file also changed on disk", [&](wxDialog& dialog) {
        if (auto* button = dynamic_cast<wxButton*>(dialog.GetDefaultItem())) defaultLabel = button->GetLabel();
        if (wxWindow* button = dialog.FindWindow(dialog.GetEscapeId())) escapeLabel = button->GetLabel();
        return dialog.GetEscapeId();
    });
    m_notebook->SaveCurrent();
    qztest::ExpectScriptUsed();
    EXPECT_EQ(defaultLabel, "Cancel");
    EXPECT_EQ(escapeLabel, "Cancel");
    EXPECT_EQ(readAll(path("a.qz")), "theirs, longer than before\n");
    edit->SetSavePoint();
}

// Save As onto the name of a file open in the window that another program
// changed asks as a save would; Cancel writes nothing.
TEST_F(NotebookTest, SaveAsOntoAChangedOpenFileAsks) {
    struct Case {
        const char* what;
        bool own;  // the editor's own file, else another editor's
        const char* title;
        const char* label;
        bool written;
    };
    const Case cases[] = {
        {"its own name, cancelled", true, "Modified file also changed on disk", "Cancel", false},
        {"its own name, kept", true, "Modified file also changed on disk", "Keep current", true},
        {"another editor's file, cancelled", false, "File also changed on disk", "Cancel", false},
        {"another editor's file, overwritten", false, "File also changed on disk", "Overwrite", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_notebook->DeleteAllPages();
        open("b.qz", "b text\n", false);
        Edit* edit = openModified("a.qz");
        const wxString target = path(c.own ? "a.qz" : "b.qz");
        // sed -i: a new file takes the name.
        writeAll(target + ".new", "their line\n");
        ASSERT_EQ(::rename((target + ".new").utf8_string().c_str(), target.utf8_string().c_str()), 0);
        qztest::AnswerNextChooser(wxArrayString(1, target));
        answer(c.title, c.label);
        if (c.written) qztest::ExpectDialog("already exists", wxID_YES);
        m_notebook->SaveAs();
        qztest::ExpectScriptUsed();
        EXPECT_EQ(readAll(target) == "their line\n", !c.written);
        if (c.written) {
            EXPECT_EQ(readAll(target), edit->GetText().utf8_string());
        }
        for (std::size_t i = 0; i < m_notebook->GetPageCount(); ++i) m_notebook->GetEdit(int(i))->SetSavePoint();
    }
}
