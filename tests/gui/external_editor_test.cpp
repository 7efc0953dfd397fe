// The main window beside an external editor run as a shell program, which it
// waits for inside the handler that started it: File > Exit or the window
// manager's close meanwhile neither destroys the window under that handler
// nor leaves the program running without a window.
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>

#include <wx/weakref.h>

#include "GuiHarness.hpp"
#include "gui/OutputBox.hpp"
#include "gui_base/CommandIds.hpp"
#include "project_fixture.hpp"

namespace {

class ExternalEditorTest : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        if (HasFatalFailure())
            return;
        const qztest::BlockingEditor editor = qztest::WriteBlockingEditor(m_root);
        m_started = editor.started;
        m_release = editor.release;
        writeLocal(("[Settings]\nUseExternalEditor=1\nRunEditorAsShellProgram=1\nEditorPath=" + editor.program
                    + "\nEditorFileMeta=$f\nEditorGotoMeta=+$l $f\n")
                       .utf8_string());
    }

    // Files tree: right-click on the project's source, Edit.
    static void editFromTree(QzGuiFrame* frame)
    {
        FilesControl& tree = *frame->m_filesControl;
        wxTreeItemId item;
        std::function<void(const wxTreeItemId&)> search = [&](const wxTreeItemId& parent) {
            wxTreeItemIdValue cookie;
            for (wxTreeItemId child = tree.GetFirstChild(parent, cookie); child.IsOk() && !item.IsOk();
                 child = tree.GetNextChild(parent, cookie)) {
                if (tree.GetItemText(child) == "a.qz")
                    item = child;
                else
                    search(child);
            }
        };
        search(tree.GetRootItem());
        ASSERT_TRUE(item.IsOk());
        tree.UnselectAll();
        tree.SelectItem(item, true);
        qztest::OnNextPopup([](const std::vector<qztest::PopupEntry>&) { return int(IdFilesPopupEdit); });
        wxTreeEvent event(wxEVT_TREE_ITEM_MENU, &tree, item);
        tree.GetEventHandler()->ProcessEvent(event);
    }

    // Results window: a double click on a message line, whose location the
    // window then opens.
    static void editFromMessageLine(QzGuiFrame* frame)
    {
        auto& results = *static_cast<OutputBoxTextCtrl*>(frame->m_results);
        results.SetValue("a.qz (3,1): Error! Type mismatch\n");
        wxMouseEvent click(wxEVT_LEFT_DCLICK);
        click.SetPosition(results.PositionToCoords(results.XYToPosition(1, 0)) + wxPoint(1, 2));
        click.SetEventObject(&results);
        results.GetEventHandler()->ProcessEvent(click);
    }

    wxString m_started, m_release;
};

// While the editor runs the window is disabled: neither File > Exit nor the
// window manager's close can reach it, so nothing closes it under the
// handler that waits.  Once the editor has ended the window works again and
// Exit ends the program at once.
TEST_F(ExternalEditorTest, ExitAndCloseWaitUntilTheEditorHasEnded)
{
    const struct {
        const char* name;
        void (*start)(QzGuiFrame*);
    } starts[] = {
        {"Files tree, Edit", &ExternalEditorTest::editFromTree},
        {"message line", &ExternalEditorTest::editFromMessageLine},
    };
    const struct {
        const char* name;
        void (*make)(QzGuiFrame*);
    } requests[] = {
        // A pick from the menu bar, which only a bar that takes input gives.
        {"File > Exit",
         [](QzGuiFrame* frame) {
             if (frame->GetMenuBar()->IsEnabled())
                 command(frame, IdExit);
         }},
        {"the window manager's close", [](QzGuiFrame* frame) { qztest::PutWindowManagerClose(*frame); }},
    };
    for (const auto& start : starts) {
        for (const auto& request : requests) {
            SCOPED_TRACE(std::string(start.name) + ", then " + request.name);
            QzGuiFrame* frame = openProjectWithSource("class A\nend\n");
            wxWeakRef<QzGuiFrame> alive(frame);
            bool released = false, closedWhileEditing = false, enabledWhileEditing = true;
            frame->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
                closedWhileEditing = closedWhileEditing || !released;
                event.Skip();
            });
            bool requested = false;
            qztest::ToolkitWatch watch([&] {
                if (!wxFileExists(m_started))
                    return false;
                if (!requested) {
                    requested = true;
                    enabledWhileEditing = alive && alive->IsEnabled();
                    request.make(frame);
                    return false;
                }
                // One more turn of the wait: time for the request to be
                // handled, had the wait handled it.
                released = true;
                std::ofstream(m_release.utf8_string()) << "go";
                return true;
            });
            start.start(frame);
            ASSERT_TRUE(qztest::RunUntil([&] { return watch.Done() && !wxFileExists(m_started); },
                                         std::chrono::seconds(40)));
            EXPECT_FALSE(enabledWhileEditing);
            EXPECT_FALSE(closedWhileEditing) << "the window was closed under the handler that waits";
            qztest::Flush();
            if (!alive) {
                ADD_FAILURE() << "the window is gone";
                continue;
            }
            EXPECT_TRUE(frame->IsEnabled());
            EXPECT_TRUE(frame->IsShown());
            EXPECT_TRUE(frame->m_projectManager.isProjectOpen());
            // Now Exit ends the program: its only window goes.
            command(frame, IdExit);
            EXPECT_TRUE(qztest::RunUntil([&] { return !alive; }, std::chrono::seconds(5)));
            EXPECT_TRUE(qztest::SeenDialogs().empty());
        }
    }
}

}  // namespace
