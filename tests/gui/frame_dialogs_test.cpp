// Every dialog of the program as the user meets it, opened through the main
// window's own commands at the size it opens with: each visible control lies,
// where the toolkit draws it, wholly inside the client area and inside its
// parent (inside a group box: below its label and within its frame), gets at
// least the size the toolkit needs for it (labels, buttons and boxes their
// whole text, a group box's caption where the toolkit draws it, choices and
// combo boxes their longest item, lists without a horizontal scroll bar each
// item, read-only fields their value, one-line text fields the toolkit's
// height for their font), the window lies within the display's work area,
// the default button is the one Enter presses, and Escape ends the dialog as
// Cancel.  The compilers' lists hold a compiler with a long name.  A
// screenshot of each lands in the artifacts folder.  The main window's tool
// bars are checked the same way.  More runs of the layout checks have the
// toolkit's text half as large again and twice as large (see
// frame_dialogs.cmake).  Also the status bar's line and column field, and
// Enter in the Search and Replace dialog.
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <wx/anybutton.h>
#include <wx/app.h>
#include <wx/aui/framemanager.h>
// After the manager, whose pane type it uses.
#include <wx/aui/dockart.h>
#include <wx/dcclient.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/listbox.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/tooltip.h>

#include "ShopModel.hpp"
#include "project_fixture.hpp"

#include "dialogs/EditSearchRepNotebook.hpp"
#include "dialogs/SettingsPages.hpp"
#include "editor/Edit.hpp"
#include "gui/EditorNotebook.hpp"
#include "gui/SearchResults.hpp"
#include "gui_base/CommandIds.hpp"
#include "gui_base/CompilerDefinitions.hpp"
#include "gui_base/ConfigUtils.hpp"

namespace {

// A compiler name as long as users give them (106 characters).
const char* const kLongCompilerName =
    "GNU Arm Embedded Toolchain 10.3-2021.10 for Cortex-M4F with hardware floating point, bare metal, nano libc";

// Stores a compiler definition named so; its number.
int addLongCompiler()
{
    CompilerDefinition compiler;
    compiler.DisplayName = kLongCompilerName;
    EXPECT_TRUE(AllocCompilerIndex(compiler));
    return compiler.index;
}

// ---- The layout check ---------------------------------------------------------

wxString describe(wxWindow& window)
{
    wxString text = window.GetClassInfo()->GetClassName();
    if (!window.GetLabel().empty())
        text += " \"" + window.GetLabel() + "\"";
    else if (window.GetId() > 0)
        text += wxString::Format(" %d", window.GetId());
    return text;
}

// Controls whose text must show whole: their best size holds it.
bool showsItsLabel(wxWindow& window)
{
    return dynamic_cast<wxStaticText*>(&window) != nullptr || dynamic_cast<wxAnyButton*>(&window) != nullptr
           || dynamic_cast<wxCheckBox*>(&window) != nullptr || dynamic_cast<wxRadioButton*>(&window) != nullptr
           || dynamic_cast<wxStaticBox*>(&window) != nullptr || dynamic_cast<wxRadioBox*>(&window) != nullptr;
}

wxString rectText(const wxRect& rect)
{
    return wxString::Format("%d,%d %dx%d", rect.x, rect.y, rect.width, rect.height);
}

// A choice or combo box shows each of its items whole at its best width.
bool showsItsItems(wxWindow& window)
{
    return dynamic_cast<wxChoice*>(&window) != nullptr || dynamic_cast<wxComboBox*>(&window) != nullptr;
}

// A list without a horizontal scroll bar shows each of its items whole: the
// longest text with a character's room fits in the list's client width.
void checkListItems(wxWindow& window, std::vector<wxString>& faults)
{
    auto* list = dynamic_cast<wxListBox*>(&window);
    if (list == nullptr || list->HasFlag(wxLB_HSCROLL))
        return;
    for (unsigned item = 0; item < list->GetCount(); ++item) {
        const int needed = list->GetTextExtent(list->GetString(item)).x + list->GetCharWidth();
        if (needed > list->GetClientSize().x)
            faults.push_back(wxString::Format("%s shows \"%s\" in %d, its text needs %d", describe(window),
                                              list->GetString(item), list->GetClientSize().x, needed));
    }
}

// A region controls must lie in, with what the messages call it.
struct Area {
    wxRect rect;
    wxString name;
};

Area insideOf(wxWindow& window)
{
    if (auto* group = dynamic_cast<wxStaticBox*>(&window)) {
        const wxRect inside = qztest::ToolkitGroupInterior(*group);
        return {inside, "the inside of " + describe(window) + " " + rectText(inside)};
    }
    const wxRect rect = qztest::ToolkitScreenRect(window);
    return {rect, describe(window) + " " + rectText(rect)};
}

// The windows a group box's sizer lays out must be the box's children: GTK
// puts those inside the frame (where they are measured), while wxWidgets
// lays the others out as if the frame had no border.  The sizers are walked
// from `sizer` down, `box` the innermost group box met (none at first).
void checkGroupSizers(wxSizer& sizer, wxStaticBox* box, std::vector<wxString>& faults)
{
    for (wxSizerItem* item : sizer.GetChildren()) {
        wxSizer* inner = item->GetSizer();
        auto* group = dynamic_cast<wxStaticBoxSizer*>(inner);
        // A group box inside another is laid out by its sizer.
        wxWindow* window = group != nullptr ? group->GetStaticBox() : item->GetWindow();
        if (window != nullptr && box != nullptr && window->GetParent() != box)
            faults.push_back(describe(*window) + " is laid out in " + describe(*box) + " but is not its child");
        if (inner != nullptr)
            checkGroupSizers(*inner, group != nullptr ? group->GetStaticBox() : box, faults);
    }
}

// A group box's caption shows whole where the toolkit draws it: its label
// has the width its text needs and lies within the box at `boxRect`.
void checkCaption(wxWindow& box, const wxRect& boxRect, std::vector<wxString>& faults)
{
    const qztest::ToolkitCaption caption = qztest::ToolkitGroupCaption(box);
    if (caption.needed.x == 0)
        return;
    if (caption.rect.width < caption.needed.x || !boxRect.Contains(caption.rect))
        faults.push_back(wxString::Format("%s at %s shows its caption at %s, the caption needs %d wide",
                                          describe(box), rectText(boxRect), rectText(caption.rect),
                                          caption.needed.x));
}

// Measures every shown control below `parent` where the toolkit has put it:
// wholly inside `area` (the client area, its parent or the inside of the
// group box that holds it) and at least the size it needs.
void checkControls(wxWindow& parent, const Area& area, std::vector<wxString>& faults)
{
    if (wxSizer* sizer = parent.GetSizer())
        checkGroupSizers(*sizer, nullptr, faults);
    for (wxWindow* child : parent.GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown())
            continue;
        const wxRect rect = qztest::ToolkitScreenRect(*child);
        const wxString name = describe(*child);
        if (!area.rect.Contains(rect))
            faults.push_back(name + " at " + rectText(rect) + " reaches out of " + area.name);
        // Also one-line text fields: below the toolkit's minimum height GTK
        // cuts their text at the top and bottom once the font is large.
        const wxSize least = qztest::ToolkitMinimumSize(*child);
        if (rect.width < least.x || rect.height < least.y)
            faults.push_back(wxString::Format("%s is %dx%d, the toolkit needs %dx%d", name, rect.width, rect.height,
                                              least.x, least.y));
        if (showsItsLabel(*child)) {
            const wxSize best = child->GetBestSize();
            if (rect.width < best.x || rect.height < best.y)
                faults.push_back(wxString::Format("%s is %dx%d, its text needs %dx%d", name, rect.width,
                                                  rect.height, best.x, best.y));
        }
        if (dynamic_cast<wxStaticBox*>(child) != nullptr || dynamic_cast<wxRadioBox*>(child) != nullptr)
            checkCaption(*child, rect, faults);
        checkListItems(*child, faults);
        if (showsItsItems(*child) && rect.width < child->GetBestSize().x)
            faults.push_back(wxString::Format("%s is %d wide, its longest item needs %d", name, rect.width,
                                              child->GetBestSize().x));
        if (auto* text = dynamic_cast<wxTextCtrl*>(child);
            text != nullptr && !text->IsMultiLine() && !text->IsEditable() && !text->GetValue().empty()) {
            const int needed = text->GetSizeFromText(text->GetValue()).x;
            if (rect.width < needed)
                faults.push_back(wxString::Format("%s is %d wide, its value \"%s\" needs %d", name, rect.width,
                                                  text->GetValue(), needed));
        }
        if (auto* book = dynamic_cast<wxBookCtrlBase*>(child)) {
            if (wxWindow* page = book->GetCurrentPage())
                checkControls(*page, insideOf(*page), faults);
            continue;
        }
        checkControls(*child, insideOf(*child), faults);
    }
}

// A window wholly within the work area of its display: a larger one is cut
// at the screen's edges, whatever its controls.
void checkOnDisplay(wxTopLevelWindow& window, std::vector<wxString>& faults)
{
    const int number = wxDisplay::GetFromWindow(&window);
    const wxRect area = wxDisplay(number == wxNOT_FOUND ? 0u : unsigned(number)).GetClientArea();
    const wxRect rect = window.GetScreenRect();
    if (!area.Contains(rect))
        faults.push_back("the window at " + rectText(rect) + " reaches out of the display's work area "
                         + rectText(area));
}

// Checks the layout of `window` as it is shown now; `name` goes into the
// messages and the screenshot's file name.
void checkLayout(wxTopLevelWindow& window, const wxString& name)
{
    std::vector<wxString> faults;
    checkOnDisplay(window, faults);
    const wxRect client(window.ClientToScreen(wxPoint(0, 0)), window.GetClientSize());
    checkControls(window, {client, "the client area " + rectText(client)}, faults);
    for (const wxString& fault : faults)
        ADD_FAILURE() << name.utf8_string() << ": " << fault.utf8_string();
    wxString file = name;
    for (wxUniChar bad : {' ', '/', '(', ')', '.', ':'})
        file.Replace(wxString(bad), "-");
    EXPECT_FALSE(qztest::SaveArtifactScreenshot(window, "dialog-" + file + ".png").empty()) << name;
}

void checkDefaultButton(wxTopLevelWindow& window, wxWindow* found, const wxString& name)
{
    auto* button = dynamic_cast<wxButton*>(found);
    ASSERT_NE(button, nullptr) << name << ": no such button";
    EXPECT_EQ(window.GetDefaultItem(), button) << name;
    EXPECT_TRUE(qztest::IsToolkitDefault(*button)) << name << ": \"" << button->GetLabel()
                                                   << "\" is not the toolkit's default";
}

wxButton* buttonLabelled(wxWindow& window, const wxString& label)
{
    for (wxWindow* child : window.GetChildren()) {
        if (auto* button = dynamic_cast<wxButton*>(child); button != nullptr && button->GetLabel() == label)
            return button;
        if (wxButton* found = buttonLabelled(*child, label))
            return found;
    }
    return nullptr;
}

void click(wxWindow& button)
{
    wxCommandEvent event(wxEVT_BUTTON, button.GetId());
    event.SetEventObject(&button);
    button.ProcessWindowEvent(event);
}

// Runs `inside` in the real modal loop of the next dialog titled `title`
// once it is on screen and its size has settled (checked from a timer of
// the loop), then presses Escape there.  A dialog that Escape does not end
// fails the test and is cancelled.
void whenShown(const wxString& title, std::function<void(wxDialog&)> inside)
{
    qztest::ExpectDialog(title, [title, inside](wxDialog& dialog) {
        auto* timer = new wxTimer();
        auto state = std::make_shared<std::pair<int, wxSize>>(0, wxSize());
        const wxLongLong deadline = wxGetLocalTimeMillis() + 10000;
        timer->Bind(wxEVT_TIMER, [timer, state, deadline, title, inside, &dialog](wxTimerEvent&) {
            const bool late = wxGetLocalTimeMillis() > deadline;
            if (!late) {
                if (!dialog.IsShownOnScreen() || dialog.GetSize() != state->second) {
                    state->first = 0;
                    state->second = dialog.GetSize();
                    return;
                }
                if (++state->first < 3)
                    return;
            }
            // The timer (and this handler with what it holds) goes as soon as
            // the loop turns again: only copies are used from here on.
            const wxString name = title;
            const std::function<void(wxDialog&)> work = inside;
            wxDialog* shown = &dialog;
            timer->Stop();
            wxTheApp->CallAfter([timer] { delete timer; });
            if (late) {
                ADD_FAILURE() << name << ": the dialog never settled";
            } else {
                work(*shown);
                if (shown->IsModal())
                    qztest::PressKey(*shown, qztest::kKeyEscape);
            }
            if (shown->IsModal()) {
                ADD_FAILURE() << name << ": Escape did not end the dialog";
                shown->EndModal(wxID_CANCEL);
            }
        });
        timer->Start(20);
        return static_cast<int>(wxID_NONE);
    });
}

// The layout check of the next dialog titled `title`, with `defaultId` its
// default button (wxID_NONE: none is named), then `more` inside it.  The
// messages and screenshots call it `name` (empty: its title).
void expectLaidOut(const wxString& title, int defaultId, std::function<void(wxDialog&)> more = {},
                   const wxString& name = wxString())
{
    const wxString called = name.empty() ? title : name;
    whenShown(title, [called, defaultId, more](wxDialog& dialog) {
        checkLayout(dialog, called);
        if (defaultId != wxID_NONE)
            checkDefaultButton(dialog, dialog.FindWindow(defaultId), called);
        if (auto* book = dynamic_cast<wxBookCtrlBase*>(dialog.FindWindow("notebook"))) {
            for (size_t page = 1; page < book->GetPageCount(); ++page) {
                book->SetSelection(page);
                qztest::Flush();
                checkLayout(dialog, called + " " + book->GetPageText(page));
            }
            book->SetSelection(0);
        }
        if (more)
            more(dialog);
    });
}

// The return code of the last dialog met whose title contains `title`.
int endedWith(const wxString& title)
{
    const auto& seen = qztest::SeenDialogs();
    for (auto it = seen.rbegin(); it != seen.rend(); ++it)
        if (it->title.Contains(title))
            return it->returnCode;
    ADD_FAILURE() << "no dialog " << title;
    return wxID_NONE;
}

class DialogsTest : public ProjectTest {
public:
    // A frame with the project "p.qzp" holding a.qz (and its text) open.
    using ProjectTest::m_source;
    QzGuiFrame* openProject(bool jqx = false)
    {
        return openProjectWithSource("class A ^=\nend;\n// find me\n// find me again\n", jqx);
    }
};

// ---- Every dialog -------------------------------------------------------------

struct DialogCase {
    const char* name;      // what the messages call it
    const char* title;     // what its title contains
    int defaultButton;     // wxID_NONE: none named
    std::function<void(DialogsTest&, QzGuiFrame*)> open;
    int escapeGives = wxID_CANCEL;  // OK where the dialog has no Cancel
    bool cProject = false;          // opened in a C project, else a Zorvane one
    // Dialogs opened from inside this one (checked the same way), in order.
    std::vector<std::pair<const char*, std::function<void(wxDialog&)>>> inside = {};
    // More to see inside it once its layout is checked.
    std::function<void(wxDialog&)> more = {};
};

void openCommand(QzGuiFrame* frame, int id)
{
    command(frame, id);
}

TEST_F(DialogsTest, EveryDialogShowsItsControlsWholeAndEndsWithEscape)
{
    writeSystem("[Settings]\nSupportJqxProjects=1\nSupportQzProjects=1\n");
    const wxString model = m_root + "/shop.xmi";
    std::ofstream(model.utf8_string()) << kShopModelXmi;

    const DialogCase cases[] = {
        {"new project kind", "Select project type", wxID_NONE,
         [](DialogsTest&, QzGuiFrame* frame) { openCommand(frame, IdNewProject); }},
        {"new source file", "Create new source file", wxID_NONE,
         [](DialogsTest&, QzGuiFrame* frame) { openCommand(frame, IdCreateFile); }},
        {"import UML", "Import UML", wxID_NONE,
         [model](DialogsTest&, QzGuiFrame* frame) {
             answerChooser({model});
             openCommand(frame, IdImportUml);
         }},
        {"batch build", "Batch build manager", wxID_NONE,
         [](DialogsTest&, QzGuiFrame* frame) { openCommand(frame, IdBatchBuild); }},
        {"configurations", "Configuration manager", wxID_NONE,
         [](DialogsTest&, QzGuiFrame* frame) { openCommand(frame, IdConfigurations); }},
        {"project settings", "Project settings", wxID_NONE,
         [](DialogsTest&, QzGuiFrame* frame) { openCommand(frame, IdSettings); }},
        {"C project settings", "Project settings", wxID_NONE,
         [](DialogsTest&, QzGuiFrame* frame) {
             // The compiler choice lists the names users give their compilers.
             const int compiler = addLongCompiler();
             bool changed = false;
             frame->m_projectManager.setOptionInt(qzrt::OptionId::CCompilerIndex, qzrt::OptionType::All,
                                                  compiler, nullptr, changed);
             openCommand(frame, IdSettings);
         },
         wxID_CANCEL, true, {},
         [](wxDialog& dialog) {
             // The long name is shortened in the choice, whole in its tooltip.
             auto* choice = dynamic_cast<wxChoice*>(dialog.FindWindow(ID_PP_COMPILER));
             ASSERT_NE(choice, nullptr);
             const wxString shown = choice->GetStringSelection();
             EXPECT_NE(shown, kLongCompilerName);
             EXPECT_TRUE(shown.StartsWith("GNU Arm") && shown.EndsWith("libc")) << shown;
             ASSERT_NE(choice->GetToolTip(), nullptr);
             EXPECT_EQ(choice->GetToolTip()->GetTip(), kLongCompilerName);
         }},
        {"cross reference", "Cross reference", wxID_OK,
         [](DialogsTest&, QzGuiFrame* frame) { openCommand(frame, IdCrossReference); }},
        {"editor options", "Select a text editor", wxID_NONE,
         [](DialogsTest&, QzGuiFrame* frame) { openCommand(frame, IdOptionsEditor); }},
        {"priority", "Priority management", wxID_NONE,
         [](DialogsTest&, QzGuiFrame* frame) { openCommand(frame, IdOptionsJobPriority); }},
        {"build management", "Build management", wxID_NONE,
         [](DialogsTest&, QzGuiFrame* frame) { openCommand(frame, IdOptionsBuildManagement); }},
        {"miscellaneous", "Miscellaneous settings", wxID_NONE,
         [](DialogsTest&, QzGuiFrame* frame) { openCommand(frame, IdOptionsMiscellaneous); }},
        {"go to line", "Go to line", wxID_OK,
         [](DialogsTest& test, QzGuiFrame* frame) {
             ASSERT_TRUE(frame->m_editorNotebook->OpenFile(test.m_source, true));
             openCommand(frame, IdGoToLine);
         }},
        {"file properties", "a.qz properties", wxID_OK,
         [](DialogsTest&, QzGuiFrame* frame) {
             FilesControl& tree = *frame->m_filesControl;
             tree.UnselectAll();
             std::function<bool(const wxTreeItemId&)> pick = [&](const wxTreeItemId& parent) {
                 wxTreeItemIdValue cookie;
                 for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk();
                      item = tree.GetNextChild(parent, cookie)) {
                     if (tree.GetItemText(item) == "a.qz") {
                         tree.SelectItem(item, true);
                         return true;
                     }
                     if (pick(item))
                         return true;
                 }
                 return false;
             };
             ASSERT_TRUE(pick(tree.GetRootItem()));
             openCommand(frame, IdFilesPopupProperties);
         },
         wxID_OK},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        QzGuiFrame* frame = openProject(c.cProject);
        expectLaidOut(c.title, c.defaultButton, c.more, c.cProject ? wxString(c.title) + " of a C project" : wxString());
        c.open(*this, frame);
        EXPECT_EQ(endedWith(c.title), c.escapeGives) << c.name;
        frame->Destroy();
        qztest::Flush();
    }
}

TEST_F(DialogsTest, NestedDialogsShowTheirControlsWholeAndEndWithEscape)
{
    writeSystem("[Settings]\nSupportJqxProjects=1\nSupportQzProjects=1\n");
    {
        SCOPED_TRACE("runtime checks");
        QzGuiFrame* frame = openProject();
        expectLaidOut("Runtime checks", wxID_OK);
        expectLaidOut("Project settings", wxID_NONE, [](wxDialog& dialog) {
            auto* book = dynamic_cast<wxBookCtrlBase*>(dialog.FindWindow("notebook"));
            ASSERT_NE(book, nullptr);
            for (size_t page = 0; page < book->GetPageCount(); ++page) {
                book->SetSelection(page);
                if (wxButton* customize = buttonLabelled(*book->GetPage(page), "Customize...")) {
                    click(*customize);
                    return;
                }
            }
            ADD_FAILURE() << "no Customize... button";
        });
        command(frame, IdSettings);
        EXPECT_EQ(endedWith("Runtime checks"), wxID_CANCEL);
        frame->Destroy();
        qztest::Flush();
    }
    {
        SCOPED_TRACE("compilers");
        addLongCompiler();
        QzGuiFrame* frame = openProject(true);
        expectLaidOut("External preprocessor configuration", wxID_NONE);
        expectLaidOut("Compiler Definition", wxID_NONE, [](wxDialog& dialog) {
            // The preprocessor of the compiler is configured in a dialog of its own.
            chooseOwnPreprocessor(dialog);
            wxButton* configure = buttonLabelled(dialog, "Configure...");
            ASSERT_NE(configure, nullptr);
            EXPECT_TRUE(configure->IsEnabled());
            click(*configure);
        });
        expectLaidOut("C/C++ compilers", wxID_CANCEL, [](wxDialog& dialog) {
            wxButton* create = buttonLabelled(dialog, "New/Copy");
            ASSERT_NE(create, nullptr);
            click(*create);
        });
        command(frame, IdOptionsCompilers);
        EXPECT_EQ(endedWith("External preprocessor configuration"), wxID_CANCEL);
        EXPECT_EQ(endedWith("Compiler Definition"), wxID_CANCEL);
        EXPECT_EQ(endedWith("C/C++ compilers"), wxID_CANCEL);
        frame->Destroy();
        qztest::Flush();
    }
}

// ---- The main window -------------------------------------------------------------

TEST_F(DialogsTest, TheMainWindowShowsItsControlsWhole)
{
    QzGuiFrame* frame = openProject();
    auto* choice = dynamic_cast<wxChoice*>(frame->FindWindow(IdConfigurationChoice));
    ASSERT_NE(choice, nullptr);
    EXPECT_NE(choice->GetCount(), 0u) << "the configuration choice holds the project's configurations";
    // Shown once the window manager's part is done and the menu bar is back.
    ASSERT_TRUE(qztest::RunUntil([&] { return frame->IsShownOnScreen() && frame->GetMenuBar()->IsShown(); }));
    qztest::Flush();
    // The tool bar lies in the client area, the choice on it whole.
    std::vector<wxString> faults;
    checkOnDisplay(*frame, faults);
    wxWindow& bar = *choice->GetParent();
    const wxRect client(frame->ClientToScreen(wxPoint(0, 0)), frame->GetClientSize());
    const wxRect barRect = qztest::ToolkitScreenRect(bar);
    if (!client.Contains(barRect))
        faults.push_back("the tool bar at " + rectText(barRect) + " reaches out of the client area "
                         + rectText(client));
    checkControls(bar, insideOf(bar), faults);
    // The panes' captions ("Files", "Results") hold their text's height.
    wxAuiDockArt& art = *frame->m_auiManager.GetArtProvider();
    wxClientDC dc(frame);
    dc.SetFont(art.GetFont(wxAUI_DOCKART_CAPTION_FONT));
    if (art.GetMetric(wxAUI_DOCKART_CAPTION_SIZE) < dc.GetCharHeight())
        faults.push_back(wxString::Format("the panes' captions are %d px high for text of %d px",
                                          art.GetMetric(wxAUI_DOCKART_CAPTION_SIZE), dc.GetCharHeight()));
    for (const wxString& fault : faults)
        ADD_FAILURE() << "main window: " << fault.utf8_string();
    EXPECT_FALSE(qztest::SaveArtifactScreenshot(*frame, "main-window.png").empty());
}

// ---- Search and Replace ---------------------------------------------------------

class SearchDialogTest : public DialogsTest {
protected:
    void SetUp() override
    {
        DialogsTest::SetUp();
        if (HasFatalFailure())
            return;
        m_frame = openProject();
        ASSERT_TRUE(m_frame->m_editorNotebook->OpenFile(m_source, true));
        m_edit = m_frame->m_editorNotebook->GetCurrentEdit();
        ASSERT_NE(m_edit, nullptr);
        m_edit->GotoPos(0);
    }
    // The frame goes first: the search dialog is its notebook's to destroy.
    void TearDown() override
    {
        if (m_frame != nullptr)
            m_frame->Destroy();
        qztest::Flush();
        DialogsTest::TearDown();
    }
    // Opens the dialog on `page` through the frame's command and waits until
    // it is on screen.
    EditSearchRepNotebook* open(int commandId)
    {
        command(m_frame, commandId);
        EditSearchRepNotebook* book = m_frame->m_editorNotebook->GetSearchNotebook();
        EXPECT_NE(book, nullptr);
        if (book == nullptr)
            return nullptr;
        m_dialog = dynamic_cast<wxDialog*>(wxGetTopLevelParent(book));
        EXPECT_TRUE(qztest::RunUntil([&] { return m_dialog->IsShownOnScreen(); }));
        qztest::Flush();
        return book;
    }
    wxComboBox* field(EditSearchRepNotebook* book, int id = ID_SEARCH_FIND_TEXT)
    {
        return dynamic_cast<wxComboBox*>(book->FindOnPage(size_t(book->GetSelection()), id));
    }

    QzGuiFrame* m_frame = nullptr;
    qzgui::Edit* m_edit = nullptr;
    wxDialog* m_dialog = nullptr;
};

TEST_F(SearchDialogTest, EveryPageShowsItsControlsWholeWithItsDefaultButton)
{
    EditSearchRepNotebook* book = open(IdFind);
    ASSERT_NE(book, nullptr);
    const int defaults[] = {ID_SEARCH_FIND_NEXT, ID_SEARCH_FIND_NEXT, ID_SEARCH_LIST_ALL,
                            ID_SEARCH_FIND_NEXT_IN_FILES};
    for (size_t page = 0; page < book->GetPageCount(); ++page) {
        book->SetSelection(page);
        qztest::Flush();
        const wxString name = "Search and Replace " + book->GetPageText(page);
        checkLayout(*m_dialog, name);
        checkDefaultButton(*m_dialog, book->FindOnPage(page, defaults[page]), name);
    }
    // Escape puts the dialog away (it is kept for the next search).
    qztest::PressKey(*field(book), qztest::kKeyEscape);
    EXPECT_FALSE(m_dialog->IsShown());
}

TEST_F(SearchDialogTest, EnterInTheFindFieldFindsTheNextMatch)
{
    for (unsigned key : {qztest::kKeyReturn, qztest::kKeyPadEnter}) {
        SCOPED_TRACE(key == qztest::kKeyReturn ? "Return" : "keypad Enter");
        m_edit->GotoPos(0);
        EditSearchRepNotebook* book = open(IdFind);
        ASSERT_NE(book, nullptr);
        wxComboBox* find = field(book);
        find->SetValue("find me");
        qztest::PressKey(*find, key);
        const int first = m_edit->GetSelectionStart();
        EXPECT_EQ(m_edit->GetSelectedText(), "find me");
        EXPECT_EQ(m_edit->LineFromPosition(first), 2);
        qztest::PressKey(*find, key);
        EXPECT_EQ(m_edit->LineFromPosition(m_edit->GetSelectionStart()), 3) << "Enter again finds the next one";
    }
}

TEST_F(SearchDialogTest, EnterInTheFindInFilesFieldListsAll)
{
    for (unsigned key : {qztest::kKeyReturn, qztest::kKeyPadEnter}) {
        SCOPED_TRACE(key == qztest::kKeyReturn ? "Return" : "keypad Enter");
        EditSearchRepNotebook* book = open(IdFindInFiles);
        ASSERT_NE(book, nullptr);
        ASSERT_EQ(book->GetSelection(), EditSearchRepNotebook::PageFindInFiles);
        EditorNotebook& notebook = *m_frame->m_editorNotebook;
        auto searches = [&notebook] {
            EditorSearchHistory* tree = notebook.GetSearchResults();
            return tree == nullptr ? size_t(0) : tree->GetChildrenCount(tree->m_root, false);
        };
        const size_t before = searches();
        wxComboBox* find = field(book);
        find->SetValue("find me");
        qztest::PressKey(*find, key);
        ASSERT_TRUE(qztest::RunUntil([&] { return searches() > before; }));
        EditorSearchHistory* tree = notebook.GetSearchResults();
        wxTreeItemIdValue cookie;
        const wxTreeItemId search = tree->GetFirstChild(tree->m_root, cookie);
        EXPECT_EQ(tree->GetChildrenCount(search, true), 3u) << "the file and its two matching lines";
        m_dialog->Hide();
    }
}

// ---- The status bar -------------------------------------------------------------

TEST_F(DialogsTest, TheLineAndColumnFieldShowsALargePositionWhole)
{
    // The caret on line 76152, column 9999.
    const wxString path = m_root + "/long.qz";
    {
        std::ofstream out(path.utf8_string());
        for (int line = 1; line < 76152; ++line)
            out << "x\n";
        out << std::string(9998, 'y');
    }
    QzGuiFrame* frame = openProject();
    ASSERT_TRUE(frame->m_editorNotebook->OpenFile(path, true));
    qzgui::Edit* edit = frame->m_editorNotebook->GetCurrentEdit();
    ASSERT_NE(edit, nullptr);
    edit->DocumentEnd();
    wxStatusBar* status = frame->GetStatusBar();
    ASSERT_TRUE(qztest::RunUntil([&] { return status->GetStatusText(2) == FormatLineColumn(76152, 9999); }));
    wxImage drawn;
    ASSERT_TRUE(qztest::DrawWindow(*status, drawn));
    wxRect field;
    status->GetFieldRect(2, field);
    EXPECT_FALSE(status->GetField(2).IsEllipsized())
        << "\"" << status->GetStatusText(2) << "\" in a field " << field.width << " wide";

    // The widest position the editor can show, ten digits each.  No file
    // reaches it: the text is put in the field as the frame puts the caret's,
    // with the frame's idle updates (which would put the caret's back) held.
    const long largest = std::numeric_limits<int>::max();
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    frame->SetStatusText(FormatLineColumn(largest, largest), 2);
    const bool drew = qztest::DrawWindow(*status, drawn);
    const bool cut = status->GetField(2).IsEllipsized();
    const wxString shown = status->GetStatusText(2);
    wxIdleEvent::SetMode(wxIDLE_PROCESS_ALL);
    ASSERT_TRUE(drew);
    EXPECT_EQ(shown, FormatLineColumn(largest, largest));
    EXPECT_FALSE(cut) << "\"" << shown << "\" in a field " << field.width << " wide";
}

}  // namespace
