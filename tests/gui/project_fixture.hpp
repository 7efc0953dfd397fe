// Project files for the tests of the main window's project commands: made
// with the project manager itself, opened in a frame that has an environment.
#pragma once

#include <clocale>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/toplevel.h>

#include "GuiHarness.hpp"
#include "cpp/StdText.hpp"
#include "frame_fixture.hpp"
#include "gui/FileHistory.hpp"
#include "gui/FilesControl.hpp"
#include "model/ProjectUtilities.hpp"
#include "os/Native.hpp"

// The program's entry takes the character locale from the environment
// (C.UTF-8 for the tests) before it reads names; a test program has to do
// so itself.
class UserLocale {
public:
    UserLocale() : m_saved(std::setlocale(LC_CTYPE, nullptr)) { qzrt::native::useUserLocale(); }
    ~UserLocale() { std::setlocale(LC_CTYPE, m_saved.c_str()); }
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;

private:
    std::string m_saved;
};

// Writes `bytes` to the file named by the system's bytes `path`.
inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The project's message for a name that is not text; `shown` is the path
// with those bytes as \xNN.
inline wxString refusalFor(const wxString& shown)
{
    return "Cannot use '" + shown
           + "' in a project: its name holds bytes that are not text in the system's character encoding "
             "(shown as \\xNN), and a project keeps its file names as text.";
}

// Sends the menu command `id` to the frame.
inline void command(QzGuiFrame* frame, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
}

// The next file chooser answers these paths (none: cancelled).
inline void answerChooser(const std::vector<wxString>& paths)
{
    wxArrayString answer;
    for (const wxString& path : paths)
        answer.Add(path);
    qztest::AnswerNextChooser(answer);
}

// In a Compiler Definition dialog: chooses the compiler's own preprocessor,
// as a click on its radio button would, so that "Configure..." opens.  The
// button is found at any depth (on a small screen the dialog's controls are
// in a scrolled area).
inline void chooseOwnPreprocessor(wxWindow& dialog)
{
    for (wxWindow* control : dialog.GetChildren()) {
        if (auto* own = dynamic_cast<wxRadioButton*>(control);
            own != nullptr && own->GetLabel() == "Use compiler's own preprocessor") {
            own->SetValue(true);
            wxCommandEvent chosen(wxEVT_RADIOBUTTON, own->GetId());
            chosen.SetEventObject(own);
            chosen.SetInt(1);
            own->ProcessWindowEvent(chosen);
        }
        chooseOwnPreprocessor(*control);
    }
}

class ProjectTest : public FrameTest {
protected:
    // The windows go before the home folder does: a frame writes its
    // settings when it is destroyed.
    void TearDown() override
    {
        std::vector<wxWindow*> windows(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
        for (wxWindow* window : windows)
            window->Destroy();
        qztest::Flush();
        FrameTest::TearDown();
    }

    static qzrt::_eSeq<wchar_t> seq(const wxString& text) { return qzrt::runtimeString(text.ToStdWstring()); }
    static wxString str(const qzrt::_eSeq<wchar_t>& text) { return wxString(qzrt::stdWide(text)); }

    // A project file `name` in the test folder holding `files`.
    wxString makeProject(const wxString& name, const std::vector<wxString>& files = {}, bool jqx = false)
    {
        wxString path = m_root + "/" + name;
        qzrt::ProjectManager pm;
        qzrt::PmResult::_eEnum result = qzrt::PmResult::Success;
        pm.newProject(seq(path), jqx, *m_env, result);
        EXPECT_FALSE(qzrt::isErrorResult(result)) << path;
        for (const wxString& file : files)
            pm.addFileToProject(seq(file));
        pm.saveProject(*m_env, result);
        EXPECT_FALSE(qzrt::isErrorResult(result)) << path;
        return path;
    }
    QzGuiFrame* projectFrame()
    {
        QzGuiFrame* frame = makeFrame();
        frame->SetEnvironment(m_env);
        return frame;
    }
    // A frame with the project "p.qzp" open, holding the one source a.qz of
    // the text `source` (its path in m_source).
    QzGuiFrame* openProjectWithSource(const std::string& source, bool jqx = false)
    {
        m_source = m_root + "/a.qz";
        std::ofstream(m_source.utf8_string()) << source;
        QzGuiFrame* frame = projectFrame();
        EXPECT_EQ(frame->OpenProjectFile(makeProject("p.qzp", {m_source}, jqx)), 0);
        return frame;
    }
    // `frame` (a new one when null) with a new "p.qzp" holding the source
    // a.qz open; the project open before is closed without being saved.
    QzGuiFrame* freshProject(QzGuiFrame* frame)
    {
        if (frame == nullptr)
            return openProjectWithSource("a");
        if (frame->m_projectManager.isProjectOpen()) {
            if (frame->m_projectManager.isProjectChanged())
                qztest::ExpectDialog("has not been saved since last change", wxID_NO);
            EXPECT_EQ(frame->CloseProject(), 0);
        }
        EXPECT_EQ(frame->OpenProjectFile(makeProject("p.qzp", {m_source})), 0);
        return frame;
    }
    static std::string contents(const wxString& path)
    {
        std::ifstream in(path.utf8_string(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The labels of the tree, depth first, indented by two blanks a level.
    static std::vector<wxString> treeLabels(FilesControl& tree)
    {
        std::vector<wxString> labels;
        if (tree.GetRootItem().IsOk())
            collect(tree, tree.GetRootItem(), "", labels);
        return labels;
    }

    qzrt::_eHndl<qzrt::Environment> m_env{new qzrt::Environment(L"qzgui")};
    wxString m_source;

private:
    static void collect(FilesControl& tree, const wxTreeItemId& parent, const wxString& indent,
                        std::vector<wxString>& labels)
    {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk();
             item = tree.GetNextChild(parent, cookie)) {
            labels.push_back(indent + tree.GetItemText(item));
            collect(tree, item, indent + "  ", labels);
        }
    }
};
