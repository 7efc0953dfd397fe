// Every file and folder chooser of the program as the toolkit itself shows
// it: each command and Browse button runs with the seam removed, so the real
// chooser opens with exactly the arguments the command passes; it is closed
// from a timer once it is on screen.  A toolkit assertion (such as "the file
// name shouldn't contain the path") or a GTK warning fails the test.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/timer.h>

#include "ShopModel.hpp"
#include "project_fixture.hpp"

#include "gui/EditorNotebook.hpp"
#include "gui_base/CommandIds.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "gui_base/UiSeams.hpp"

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

// Clicks every button of `dialog` whose label starts with `prefix`, each
// showing a real chooser, which is cancelled; on every page of a notebook.
void browseAll(wxDialog& dialog, const wxString& prefix, int* count)
{
    auto clickAll = [&](wxWindow& area) {
        for (wxButton* button : buttonsLabelled(area, prefix)) {
            const size_t before = qztest::SeenDialogs().size();
            cancelRealChooser();
            click(*button);
            EXPECT_EQ(qztest::SeenDialogs().size(), before + 1)
                << dialog.GetTitle() << ": \"" << button->GetLabel() << "\" showed no chooser";
            ++*count;
        }
    };
    if (auto* book = dynamic_cast<wxBookCtrlBase*>(dialog.FindWindow("notebook"))) {
        for (size_t page = 0; page < book->GetPageCount(); ++page) {
            book->SetSelection(page);
            clickAll(*book->GetPage(page));
        }
    } else {
        clickAll(dialog);
    }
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

TEST_F(ChoosersTest, BrowseButtonsOfEveryDialogShowTheToolkitsChooserWithoutComplaint)
{
    writeSystem("[Settings]\nSupportJqxProjects=1\nSupportQzProjects=1\n");
    struct Case {
        const char* title;
        int commandId;
        const char* prefix;  // the label the buttons start with
        bool jqx;
    };
    const Case cases[] = {
        {"Cross reference", IdCrossReference, "Browse", false},
        {"Project settings", IdSettings, "Browse", false},
        {"Project settings", IdSettings, "Browse", true},
        {"Select a text editor", IdOptionsEditor, "Browse", false},
        {"Miscellaneous settings", IdOptionsMiscellaneous, "Browse", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QzGuiFrame* frame = openProject(c.jqx);
        int clicked = 0;
        inside(c.title, [&c, &clicked](wxDialog& dialog) { browseAll(dialog, c.prefix, &clicked); });
        command(frame, c.commandId);
        EXPECT_GT(clicked, 0) << c.title;
        frame->Destroy();
        qztest::Flush();
    }
}

TEST_F(ChoosersTest, ImportOutputFolderAndCompilerDialogsShowTheToolkitsChooserWithoutComplaint)
{
    writeSystem("[Settings]\nSupportJqxProjects=1\nSupportQzProjects=1\n");
    {
        SCOPED_TRACE("Import UML output folder");
        QzGuiFrame* frame = openProject();
        const wxString model = m_root + "/shop.xmi";
        std::ofstream(model.utf8_string()) << kShopModelXmi;
        // The input chooser through the seam: the output folder's is the one
        // looked at here.
        qzgui::SetFileChooserHook([model](const qzgui::FileChooserRequest&) { return wxArrayString(1, &model); });
        inside("Import UML", [](wxDialog& dialog) {
            ASSERT_TRUE(qztest::RunUntil([&] { return dialog.FindWindow(wxID_OK)->IsEnabled(); }));
            qzgui::SetFileChooserHook({});
            wxButton* output = dynamic_cast<wxButton*>(dialog.FindWindow(10133));
            ASSERT_NE(output, nullptr);
            cancelRealChooser();
            click(*output);
        });
        command(frame, IdImportUml);
        frame->Destroy();
        qztest::Flush();
    }
    {
        SCOPED_TRACE("Compiler dialogs");
        QzGuiFrame* frame = openProject(true);
        int clicked = 0;
        inside("External preprocessor configuration",
               [&clicked](wxDialog& dialog) { browseAll(dialog, "Browse", &clicked); });
        inside("Compiler Definition", [&clicked](wxDialog& dialog) {
            // The include folder chooser, then the preprocessor's dialog.
            for (wxButton* add : buttonsLabelled(dialog, "Add")) {
                cancelRealChooser();
                click(*add);
                ++clicked;
            }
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
        frame->Destroy();
        qztest::Flush();
    }
}

}  // namespace
