// Every dialog of the program as the user meets it, opened through the main
// window's own commands at the size it opens with: each visible control lies,
// where the toolkit draws it, wholly inside the client area and inside its
// parent (inside a group box: below its label and within its frame; inside
// a scrolled area: within its scrolled extent), gets at least the size the
// toolkit needs for it (labels, buttons and boxes their whole text, a group
// box's caption where the toolkit draws it, choices and combo boxes their
// longest item, lists without a horizontal scroll bar each item, read-only
// fields their value, multi-line ones each line as GTK lays them out,
// one-line text fields the toolkit's height for their font), the window lies
// within the display's work area, the default button is the one Enter
// presses, and Escape ends the dialog as Cancel.  The dialogs hold long
// names users must tell apart (configurations and classes that differ only
// at their ends, compilers): each list shows them whole, or shortened in the
// middle with the whole name as its tooltip.  The questions for a name, the
// notices, the build's and the editor's questions and the toolkit's message
// boxes are checked too, and so is the whole main window, with a long
// recent project in its menu and the tab of a file with a long name.  A
// screenshot of each lands in the artifacts folder.  More runs of the layout
// checks are on screens of 800x600 and 1024x768 with the toolkit's text as
// it is, half as large again and twice as large (see frame_dialogs.cmake).
// Also the status bar's line and column field, and Enter in the Search and
// Replace dialog.
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/anybutton.h>
#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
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
#include <wx/evtloop.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/tooltip.h>

#include "ShopModel.hpp"
#include "project_fixture.hpp"

#include "dialogs/BatchBuildDlg.hpp"
#include "dialogs/ConfigsDlg.hpp"
#include "dialogs/EditSearchRepNotebook.hpp"
#include "dialogs/ImportXmlDlg.hpp"
#include "dialogs/MessageDialogs.hpp"
#include "dialogs/SettingsPages.hpp"
#include "editor/Edit.hpp"
#include "gui/EditorNotebook.hpp"
#include "gui/SearchResults.hpp"
#include "gui_base/CommandIds.hpp"
#include "gui_base/CompilerDefinitions.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "gui_base/GuiAssert.hpp"

namespace {

// A compiler name as long as users give them (106 characters), and one that
// differs from it only at its end.
const char* const kLongCompilerName =
    "GNU Arm Embedded Toolchain 10.3-2021.10 for Cortex-M4F with hardware floating point, bare metal, nano libc";
const char* const kLongCompilerName2 =
    "GNU Arm Embedded Toolchain 10.3-2021.10 for Cortex-M4F with hardware floating point, bare metal, newlib";

// Stores a compiler definition named so; its number.
int addLongCompiler(const char* name = kLongCompilerName)
{
    CompilerDefinition compiler;
    compiler.DisplayName = name;
    EXPECT_TRUE(AllocCompilerIndex(compiler));
    return compiler.index;
}

// Configuration names of 60 characters that differ only at their ends.
const char* const kLongConfigurations[] = {"Release build of the integration tests for the motor board 1",
                                           "Release build of the integration tests for the motor board 2"};

// A model whose two classes have names of 75 characters that differ only
// at their ends.
const char* const kLongClasses[] = {"VeryLongClassNameForTheWarehouseInventoryReconciliationServiceOfTheShopEast",
                                    "VeryLongClassNameForTheWarehouseInventoryReconciliationServiceOfTheShopWest"};
std::string longClassesXmi()
{
    return std::string("<?xml version='1.0'?><XMI xmi.version='1.2' xmlns:UML='org.omg.xmi.namespace.UML'>"
                       "<XMI.header/><XMI.content><UML:Model xmi.id='M' name='Long'><UML:Namespace.ownedElement>"
                       "<UML:Class xmi.id='C1' name='")
           + kLongClasses[0] + "'/><UML:Class xmi.id='C2' name='" + kLongClasses[1]
           + "'/></UML:Namespace.ownedElement></UML:Model></XMI.content></XMI>\n";
}

// `shown` is `whole` shortened in its middle: its start and its end around
// "...", and shorter.
bool shortenedInTheMiddle(const wxString& shown, const wxString& whole)
{
    const int cut = shown.Find("...");
    if (cut <= 0 || shown.length() >= whole.length())
        return false;
    const wxString start = shown.Left(size_t(cut));
    const wxString end = shown.Mid(size_t(cut) + 3);
    return !end.empty() && whole.StartsWith(start) && whole.EndsWith(end);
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

// The list's tooltip while the pointer is on entry `n`: a point over the
// entry is found by the toolkit's own hit test, and the pointer's motion
// there handled as the list handles it.
wxString tooltipOver(wxListBox& list, unsigned n)
{
    list.EnsureVisible(int(n));
    qztest::Flush();
    const wxSize client = list.GetClientSize();
    for (int y = 0; y < client.y; ++y) {
        const wxPoint point(client.x / 4, y);
        if (list.HitTest(point) != int(n))
            continue;
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetPosition(point);
        motion.SetEventObject(&list);
        list.ProcessWindowEvent(motion);
        return list.GetToolTipText();
    }
    return "(entry " + std::to_string(n) + " not in view)";
}

// `shown` is how a list shows `name`: whole, or shortened in its middle.
bool showsName(const wxString& shown, const wxString& name)
{
    return shown == name || shortenedInTheMiddle(shown, name);
}

// The long names the dialogs are opened with (configurations, classes,
// compilers), which lists must tell apart.
std::vector<wxString>& longNames()
{
    static std::vector<wxString> names;
    if (names.empty()) {
        names.insert(names.end(), std::begin(kLongConfigurations), std::end(kLongConfigurations));
        names.insert(names.end(), std::begin(kLongClasses), std::end(kLongClasses));
        names.push_back(kLongCompilerName);
        names.push_back(kLongCompilerName2);
    }
    return names;
}

// A list shows each long name whole, or shortened in its middle with the
// whole name as the list's tooltip while the pointer is on the entry; no
// two entries look alike.
void checkNameList(wxWindow& window, std::vector<wxString>& faults)
{
    auto* list = dynamic_cast<wxListBox*>(&window);
    if (list == nullptr)
        return;
    std::set<wxString> seen;
    for (unsigned n = 0; n < list->GetCount(); ++n) {
        const wxString shown = list->GetString(n);
        if (!seen.insert(shown).second)
            faults.push_back(describe(window) + " shows two entries as \"" + shown + "\"");
        for (const wxString& name : longNames()) {
            if (shown == name || !shortenedInTheMiddle(shown, name))
                continue;
            const wxString tip = tooltipOver(*list, n);
            if (tip != name)
                faults.push_back(describe(window) + " shows \"" + name + "\" as \"" + shown
                                 + "\" with the tooltip \"" + tip + "\"");
        }
    }
    // The pointer leaves the list.
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    leave.SetEventObject(list);
    list->ProcessWindowEvent(leave);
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
    // A scrolled area (a dialog too large for the display has one) holds its
    // controls in its whole scrolled extent, not only in the part in view.
    if (auto* scrolled = dynamic_cast<wxScrolledWindow*>(&window)) {
        const wxRect whole(scrolled->ClientToScreen(scrolled->CalcScrolledPosition(wxPoint(0, 0))),
                           scrolled->GetVirtualSize());
        return {whole, "the scrolled extent of " + describe(window) + " " + rectText(whole)};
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
// Windows `skip` answers true for are left out, with what they hold.
using Skip = std::function<bool(wxWindow&)>;
void checkControls(wxWindow& parent, const Area& area, std::vector<wxString>& faults, const Skip& skip = {})
{
    if (wxSizer* sizer = parent.GetSizer())
        checkGroupSizers(*sizer, nullptr, faults);
    for (wxWindow* child : parent.GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown() || (skip && skip(*child)))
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
        // A line too long for the screen may be cut in its middle where the
        // whole line is its tooltip.
        auto* label = dynamic_cast<wxStaticText*>(child);
        const bool cutInTheMiddle = label != nullptr && label->HasFlag(wxST_ELLIPSIZE_MIDDLE)
                                    && label->GetToolTipText() == label->GetLabelText();
        if (showsItsLabel(*child)) {
            const wxSize best = child->GetBestSize();
            if (rect.height < best.y || (rect.width < best.x && !cutInTheMiddle))
                faults.push_back(wxString::Format("%s is %dx%d, its text needs %dx%d", name, rect.width,
                                                  rect.height, best.x, best.y));
        }
        if (dynamic_cast<wxStaticBox*>(child) != nullptr || dynamic_cast<wxRadioBox*>(child) != nullptr)
            checkCaption(*child, rect, faults);
        checkListItems(*child, faults);
        checkNameList(*child, faults);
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
        // A read-only field of some lines shows all its lines whole, as GTK
        // lays them out (not its own measure of the font).
        if (auto* text = dynamic_cast<wxTextCtrl*>(child);
            text != nullptr && text->IsMultiLine() && !text->IsEditable() && !text->GetValue().empty()) {
            const qztest::ToolkitScrollExtent extent = qztest::ToolkitScrolledContent(*text);
            if (extent.whole.y > extent.shown.y)
                faults.push_back(wxString::Format("%s shows %d px of the %d its value \"%s\" takes", name,
                                                  extent.shown.y, extent.whole.y, text->GetValue()));
        }
        if (auto* book = dynamic_cast<wxBookCtrlBase*>(child)) {
            if (wxWindow* page = book->GetCurrentPage())
                checkControls(*page, insideOf(*page), faults, skip);
            continue;
        }
        checkControls(*child, insideOf(*child), faults, skip);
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

// What a dialog must show before it is checked (the classes of a model it
// reads once on screen); none: as it opens.
using Ready = std::function<bool(wxDialog&)>;

// Runs `inside` in the real modal loop of the next dialog titled `title`
// once it is on screen, `ready` holds and it has settled as the toolkit shows
// it (checked from a timer of the loop, not while the dialog's own work lets
// events run),
// then presses Escape there.  A dialog that Escape does not end fails the
// test and is cancelled.
void whenShown(const wxString& title, std::function<void(wxDialog&)> inside, Ready ready = {})
{
    qztest::ExpectDialog(title, [title, inside, ready](wxDialog& dialog) {
        auto* timer = new wxTimer();
        auto settle = std::make_shared<qztest::ToolkitSettle>();
        const wxLongLong deadline = wxGetLocalTimeMillis() + 10000;
        timer->Bind(wxEVT_TIMER, [timer, settle, deadline, title, inside, ready, &dialog](wxTimerEvent&) {
            const bool late = wxGetLocalTimeMillis() > deadline;
            if (!late) {
                wxEventLoopBase* loop = wxEventLoopBase::GetActive();
                const bool settled = settle->Settled(dialog);
                if ((loop != nullptr && loop->IsYielding()) || (ready && !ready(dialog))) {
                    settle->Restart();
                    return;
                }
                if (!settled)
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
// default button (wxID_NONE: none is named), once `ready` holds, then `more`
// inside it.  The messages and screenshots call it `name` (empty: its
// title).
void expectLaidOut(const wxString& title, int defaultId, std::function<void(wxDialog&)> more = {},
                   const wxString& name = wxString(), Ready ready = {})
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
    }, ready);
}

// The next message box of the toolkit's own (a GTK message dialog, which
// lays its text out itself) whose message or title contains `key`: once on
// screen and its size settled, it lies wholly within the display's work
// area; then it is cancelled.  A screenshot lands as `name`.
void expectMessageBox(const wxString& key, const wxString& name)
{
    qztest::ExpectDialog(key, [name](wxDialog& dialog) {
        auto* timer = new wxTimer();
        auto settle = std::make_shared<qztest::ToolkitSettle>();
        const wxLongLong deadline = wxGetLocalTimeMillis() + 10000;
        timer->Bind(wxEVT_TIMER, [timer, settle, deadline, name, &dialog](wxTimerEvent&) {
            const bool late = wxGetLocalTimeMillis() > deadline;
            const wxRect rect = qztest::ToolkitWindowRect(dialog);
            std::vector<int> geometry;
            if (!rect.IsEmpty())
                geometry = {rect.x, rect.y, rect.width, rect.height};
            if (!settle->Settled(std::move(geometry)) && !late)
                return;
            // The timer (and this handler with what it holds) goes as soon as
            // the loop turns again: only copies are used from here on.
            const wxString called = name;
            wxDialog* box = &dialog;
            timer->Stop();
            wxTheApp->CallAfter([timer] { delete timer; });
            if (late) {
                ADD_FAILURE() << called << ": the message box never settled";
            } else {
                const int number = wxDisplay::GetFromWindow(box->GetParent() != nullptr ? box->GetParent() : box);
                const wxRect area = wxDisplay(number == wxNOT_FOUND ? 0u : unsigned(number)).GetClientArea();
                EXPECT_TRUE(area.Contains(rect)) << called << ": the message box at " << rectText(rect)
                                                 << " reaches out of the display's work area " << rectText(area);
                EXPECT_FALSE(qztest::SaveArtifactScreenshot(*box, "message-" + called + ".png").empty()) << called;
            }
            qztest::ToolkitCancel(*box);
        });
        timer->Start(20);
        return static_cast<int>(wxID_NONE);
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
    // Adds the long configurations to the frame's project.
    static void addLongConfigurations(QzGuiFrame* frame)
    {
        for (const char* name : kLongConfigurations)
            frame->m_projectManager.copyConfig(seq("Default configuration"), seq(name));
    }
};

// The list `id` of the dialog shows `names`, in order, each whole or
// shortened in its middle.
void expectShows(wxDialog& dialog, int id, const std::vector<wxString>& names)
{
    auto* list = dynamic_cast<wxListBox*>(dialog.FindWindow(id));
    ASSERT_NE(list, nullptr) << id;
    ASSERT_EQ(list->GetCount(), names.size()) << id;
    for (unsigned n = 0; n < list->GetCount(); ++n)
        EXPECT_TRUE(showsName(list->GetString(n), names[n])) << list->GetString(n) << " for " << names[n];
}

// ---- Every dialog -------------------------------------------------------------

struct DialogCase {
    const char* name;      // what the messages call it
    const char* title;     // what its title contains
    int defaultButton;     // wxID_NONE: none named
    std::function<void(DialogsTest&, QzGuiFrame*)> open;
    int escapeGives = wxID_CANCEL;  // OK where the dialog has no Cancel
    bool cProject = false;          // opened in a C project, else a Zorvane one
    // Dialogs `more` opens from inside this one (checked the same way, with
    // their titles and default buttons), in order.
    std::vector<std::pair<const char*, int>> inside = {};
    // More to see inside it once its layout is checked.
    std::function<void(wxDialog&)> more = {};
    // What it must show before it is checked.
    Ready ready = {};
};

void openCommand(QzGuiFrame* frame, int id)
{
    command(frame, id);
}

TEST_F(DialogsTest, EveryDialogShowsItsControlsWholeAndEndsWithEscape)
{
    writeSystem("[Settings]\nSupportJqxProjects=1\nSupportQzProjects=1\n");
    const wxString model = m_root + "/long.xmi";
    std::ofstream(model.utf8_string()) << longClassesXmi();
    const std::vector<wxString> longConfigurations(std::begin(kLongConfigurations), std::end(kLongConfigurations));

    const DialogCase cases[] = {
        {"new project kind", "Select project type", wxID_NONE,
         [](DialogsTest&, QzGuiFrame* frame) { openCommand(frame, IdNewProject); }},
        {"new source file", "Create new source file", wxID_NONE,
         [](DialogsTest&, QzGuiFrame* frame) { openCommand(frame, IdCreateFile); }},
        // The model's classes have long names.
        {"import UML", "Import UML", wxID_NONE,
         [model](DialogsTest&, QzGuiFrame* frame) {
             answerChooser({model});
             openCommand(frame, IdImportUml);
         },
         wxID_CANCEL, false, {},
         [](wxDialog& dialog) {
             expectShows(dialog, ID_IMPORT_CLASS_LIST,
                         std::vector<wxString>(std::begin(kLongClasses), std::end(kLongClasses)));
         },
         [](wxDialog& dialog) {
             auto* list = dynamic_cast<wxListBox*>(dialog.FindWindow(ID_IMPORT_CLASS_LIST));
             return list != nullptr && list->GetCount() > 0;
         }},
        // Both lists hold the long configurations.
        {"batch build", "Batch build manager", wxID_NONE,
         [longConfigurations](DialogsTest&, QzGuiFrame* frame) {
             DialogsTest::addLongConfigurations(frame);
             frame->m_batchTargets = longConfigurations;
             openCommand(frame, IdBatchBuild);
         },
         wxID_CANCEL, false, {},
         [longConfigurations](wxDialog& dialog) {
             expectShows(dialog, ID_BATCH_TARGETS, longConfigurations);
             std::vector<wxString> all = longConfigurations;
             all.insert(all.begin(), "Default configuration");
             expectShows(dialog, ID_BATCH_AVAILABLE, all);
             // A target added again is refused in a message box naming it.
             auto* available = dynamic_cast<wxListBox*>(dialog.FindWindow(ID_BATCH_AVAILABLE));
             ASSERT_NE(available, nullptr);
             available->DeselectAll();
             available->SetSelection(1);
             expectMessageBox("is already in the target list", "batch-target-again");
             click(*dialog.FindWindow(ID_BATCH_ADD));
         }},
        // With the long configurations; its questions for a name too.
        {"configurations", "Configuration manager", wxID_NONE,
         [](DialogsTest&, QzGuiFrame* frame) {
             DialogsTest::addLongConfigurations(frame);
             openCommand(frame, IdConfigurations);
         },
         wxID_CANCEL, false, {{"Copy configuration", wxID_OK}, {"Rename configuration", wxID_OK}},
         [](wxDialog& dialog) {
             std::vector<wxString> all(std::begin(kLongConfigurations), std::end(kLongConfigurations));
             all.insert(all.begin(), "Default configuration");
             expectShows(dialog, ID_CONFIGS_LIST, all);
             click(*dialog.FindWindow(ID_CONFIGS_COPY));
             click(*dialog.FindWindow(ID_CONFIGS_RENAME));
         }},
        // With the question for extra keywords of the code generation page.
        {"project settings", "Project settings", wxID_NONE,
         [](DialogsTest&, QzGuiFrame* frame) { openCommand(frame, IdSettings); },
         wxID_CANCEL, false, {{"Extra keyword entry", wxID_OK}},
         [](wxDialog& dialog) {
             auto* book = dynamic_cast<wxBookCtrlBase*>(dialog.FindWindow("notebook"));
             ASSERT_NE(book, nullptr);
             for (size_t page = 0; page < book->GetPageCount(); ++page)
                 if (book->GetPageText(page) == "Code generation") {
                     book->SetSelection(page);
                     click(*book->GetPage(page)->FindWindow(ID_CG_RESERVED_ADD));
                     return;
                 }
             ADD_FAILURE() << "no Code generation page";
         }},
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
             EXPECT_TRUE(shortenedInTheMiddle(shown, kLongCompilerName)) << shown;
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
        expectLaidOut(c.title, c.defaultButton, c.more, c.cProject ? wxString(c.title) + " of a C project" : wxString(),
                      c.ready);
        for (const auto& inner : c.inside)
            expectLaidOut(inner.first, inner.second);
        c.open(*this, frame);
        EXPECT_EQ(endedWith(c.title), c.escapeGives) << c.name;
        for (const auto& inner : c.inside)
            EXPECT_EQ(endedWith(inner.first), wxID_CANCEL) << inner.first;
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
        addLongCompiler(kLongCompilerName2);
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

// ---- Questions, notices and message boxes ----------------------------------------

TEST_F(DialogsTest, QuestionsAndNoticesShowTheirControlsWhole)
{
    // A file whose name is as long as the system allows (255 bytes).
    const wxString longName = wxString('n', 252) + ".qz";
    const wxString longSource = m_root + "/" + longName;
    std::ofstream(longSource.utf8_string()) << "class B ^=\nend;\n";
    QzGuiFrame* frame = openProject();

    // The build's question when a file cannot be backed up, naming the file.
    expectLaidOut("Project Manager Alert", wxID_NONE, {}, "backup question");
    EXPECT_EQ(qzgui::AskStopBuildOrIgnore(frame, "Cannot make a backup copy of '" + longSource + "'"), 0);

    // The notice shown while a long piece of work runs.
    {
        auto* notice = new ModelessMessageDlg(frame, "Parsing XMI input file ...\n" + longSource, GetAppTitle(),
                                              wxICON_INFORMATION);
        notice->Show();
        ASSERT_TRUE(qztest::RunUntil([&] { return notice->IsShownOnScreen(); }));
        qztest::Flush();
        checkLayout(*notice, "notice");
        notice->Show(false);
        notice->Destroy();
    }

    // The editor's question before the tab of a changed file closes.
    ASSERT_TRUE(frame->m_editorNotebook->OpenFile(longSource, true));
    const size_t tabs = frame->m_editorNotebook->GetPageCount();
    frame->m_editorNotebook->GetCurrentEdit()->AppendText("// changed\n");
    expectLaidOut("Closing file", wxID_NONE, {}, "closing question");
    frame->m_editorNotebook->CloseCurrent();
    EXPECT_EQ(endedWith("Closing file"), wxID_CANCEL);
    EXPECT_EQ(frame->m_editorNotebook->GetPageCount(), tabs) << "cancelled: the tab stays";
    frame->m_editorNotebook->GetCurrentEdit()->SetSavePoint();

    // The toolkit's message box of the program's version.
    expectMessageBox("About", "about");
    command(frame, IdAbout);
}

// ---- The main window -------------------------------------------------------------

TEST_F(DialogsTest, TheMainWindowShowsItsControlsWhole)
{
    // A recent project whose path is 200 characters long, and a source file
    // whose name is as long as the system allows (255 bytes).
    wxString recent = "/srv/projects";
    while (recent.length() < 188)
        recent += "/component-folder";
    recent = recent.Left(188) + "/project.qzp";
    const wxString longName = wxString('n', 252) + ".qz";
    const wxString longSource = m_root + "/" + longName;
    std::ofstream(longSource.utf8_string()) << "class B ^=\nend;\n";
    QzGuiFrame* frame = openProject();
    const wxString project = frame->m_fileHistory->GetHistoryFile(0);
    frame->m_fileHistory->AddFileToHistory(recent);
    frame->m_fileHistory->AddFileToHistory(project);
    ASSERT_TRUE(frame->m_editorNotebook->OpenFile(longSource, true));
    auto* choice = dynamic_cast<wxChoice*>(frame->FindWindow(IdConfigurationChoice));
    ASSERT_NE(choice, nullptr);
    EXPECT_NE(choice->GetCount(), 0u) << "the configuration choice holds the project's configurations";
    // Shown once the window manager's part is done and the menu bar is back.
    ASSERT_TRUE(qztest::RunUntil([&] { return frame->IsShownOnScreen() && frame->GetMenuBar()->IsShown(); }));
    qztest::Flush();
    std::vector<wxString> faults;
    checkOnDisplay(*frame, faults);
    // Every control of the window where the toolkit has put it: the panes,
    // the editor's tab strip, the project tool bar and its choice (the other
    // tool bars are left out here), the status bar below the client area.
    wxWindow& projectBar = *choice->GetParent();
    const wxRect client(frame->ClientToScreen(wxPoint(0, 0)), frame->GetClientSize());
    checkControls(*frame, {client, "the client area " + rectText(client)}, faults, [&](wxWindow& window) {
        return (dynamic_cast<wxAuiToolBar*>(&window) != nullptr && &window != &projectBar)
               || &window == frame->GetStatusBar();
    });
    const wxRect whole = frame->GetScreenRect();
    const wxRect status = qztest::ToolkitScreenRect(*frame->GetStatusBar());
    if (!whole.Contains(status))
        faults.push_back("the status bar at " + rectText(status) + " reaches out of the window " + rectText(whole));
    // The panes' captions ("Files", "Results") hold their text's height.
    wxAuiDockArt& art = *frame->m_auiManager.GetArtProvider();
    wxClientDC dc(frame);
    dc.SetFont(art.GetFont(wxAUI_DOCKART_CAPTION_FONT));
    if (art.GetMetric(wxAUI_DOCKART_CAPTION_SIZE) < dc.GetCharHeight())
        faults.push_back(wxString::Format("the panes' captions are %d px high for text of %d px",
                                          art.GetMetric(wxAUI_DOCKART_CAPTION_SIZE), dc.GetCharHeight()));

    // The recent projects' menu items fit on the display: the long path (in
    // a folder of its own, so shown whole) shortened in its middle, whole in
    // the status bar while its item is highlighted.
    const int number = wxDisplay::GetFromWindow(frame);
    const wxRect work = wxDisplay(number == wxNOT_FOUND ? 0u : unsigned(number)).GetClientArea();
    ASSERT_EQ(frame->m_fileHistory->GetCount(), 2u);
    ASSERT_EQ(frame->m_fileHistory->GetHistoryFile(1), recent);
    for (int entry = 0; entry < 2; ++entry) {
        SCOPED_TRACE(entry);
        const int id = wxID_FILE1 + entry;
        wxMenuItem* item = frame->GetMenuBar()->FindItem(id);
        ASSERT_NE(item, nullptr);
        const wxSize itemSize = qztest::ToolkitMenuItemSize(*item);
        if (itemSize.x > work.width)
            faults.push_back(wxString::Format("the recent project's menu item \"%s\" is %d wide on a display of %d",
                                              item->GetItemLabelText(), itemSize.x, work.width));
        wxMenuEvent highlight(wxEVT_MENU_HIGHLIGHT, id);
        highlight.SetEventObject(frame);
        frame->ProcessWindowEvent(highlight);
        EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), frame->m_fileHistory->GetHistoryFile(size_t(entry)));
    }
    const wxString label = frame->GetMenuBar()->FindItem(wxID_FILE2)->GetItemLabelText();
    EXPECT_TRUE(shortenedInTheMiddle(label.AfterFirst(' '), recent)) << label;

    // The long file's tab shows its name shortened in its middle, whole in
    // its tooltip, and the tab with its close button fits in the tab strip.
    EditorNotebook& book = *frame->m_editorNotebook;
    const int page = book.GetSelection();
    ASSERT_NE(page, wxNOT_FOUND);
    const wxString title = book.GetPageText(size_t(page));
    EXPECT_TRUE(shortenedInTheMiddle(title, longName)) << title;
    EXPECT_EQ(book.GetPageToolTip(size_t(page)), longName);
    wxAuiTabCtrl* strip = nullptr;
    std::function<void(wxWindow&)> findStrip = [&](wxWindow& window) {
        for (wxWindow* child : window.GetChildren()) {
            if (auto* tabs = dynamic_cast<wxAuiTabCtrl*>(child); tabs != nullptr && tabs->IsShown())
                for (size_t i = 0; i < tabs->GetPageCount(); ++i)
                    if (tabs->GetPage(i).window == book.GetPage(size_t(page)))
                        strip = tabs;
            findStrip(*child);
        }
    };
    findStrip(book);
    ASSERT_NE(strip, nullptr);
    wxClientDC stripDc(strip);
    int extent = 0;
    const wxSize tab = book.GetArtProvider()->GetTabSize(stripDc, strip, title, wxBitmapBundle(), true,
                                                         wxAUI_BUTTON_STATE_NORMAL, &extent);
    if (tab.x > strip->GetClientSize().x)
        faults.push_back(wxString::Format("the tab \"%s\" is %d wide in a tab strip of %d", title, tab.x,
                                          strip->GetClientSize().x));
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
