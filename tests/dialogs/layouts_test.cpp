// The layouts of the file-properties and go-to-line dialogs, the text
// fields the dialogs are built of, the lists of names users gave, the
// program's question for a line of text and dialogs kept on the display.
#include <chrono>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/scrolwin.h>
#include <wx/display.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/filedlg.h>
#include <wx/utils.h>
#include <wx/valtext.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include <gtk/gtk.h>

#include "GuiHarness.hpp"
#include "dialogs/DisplayFit.hpp"
#include "dialogs/NameListBox.hpp"
#include "dialogs/TextEntryDlg.hpp"
#include "project_dialogs_fixture.hpp"
#include "dialogs/FilePropertiesControls.hpp"
#include "gui_base/GotoLineControls.hpp"
#include "gui_base/NameFitting.hpp"
#include "gui_base/TextField.hpp"
#include "gui_base/UiSeams.hpp"

namespace {

TEST(FilePropertiesControls, ReadOnlyFieldsDisabledCheckBoxAndDefaultOk)
{
    wxDialog dialog(nullptr, wxID_ANY, "a.qz properties");
    std::unique_ptr<wxSizer> top(CreateFilePropertiesControls(&dialog, false, false));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(dialog.GetSizer(), nullptr);

    const std::pair<int, const char*> labels[] = {{10203, "Full &path:"},
                                                  {10205, "Last &modified:"},
                                                  {10207, "File &size:"},
                                                  {10209, "&Read only:"}};
    for (const auto& label : labels) {
        auto* text = dynamic_cast<wxStaticText*>(dialog.FindWindow(label.first));
        ASSERT_NE(text, nullptr) << label.first;
        EXPECT_EQ(text->GetLabel(), label.second);
    }
    for (int id : {10204, 10206, 10208}) {
        auto* field = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id));
        ASSERT_NE(field, nullptr) << id;
        EXPECT_FALSE(field->IsEditable()) << id;
        EXPECT_TRUE(field->IsEmpty());
    }
    auto* readOnly = dynamic_cast<wxCheckBox*>(dialog.FindWindow(10210));
    ASSERT_NE(readOnly, nullptr);
    EXPECT_FALSE(readOnly->IsEnabled());
    EXPECT_EQ(dialog.GetDefaultItem(), dialog.FindWindow(wxID_OK));

    dialog.SetSizer(top.release());
    dialog.Fit();
}

TEST(FilePropertiesControls, SetsTheSizerWhenAsked)
{
    wxDialog dialog(nullptr, wxID_ANY, "p");
    wxSizer* top = CreateFilePropertiesControls(&dialog, true, true);
    EXPECT_EQ(dialog.GetSizer(), top);
}

TEST(GotoLineControls, NamesDefaultOkAndADigitsOnlyField)
{
    wxDialog dialog(nullptr, wxID_ANY, "Go to line");
    wxSizer* top = CreateGotoLineControls(&dialog, true, true);
    EXPECT_EQ(dialog.GetSizer(), top);
    auto* label = dynamic_cast<wxStaticText*>(dialog.FindWindow(10201));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetLabel(), "Line number:");
    EXPECT_EQ(label->GetName(), "staticText");
    auto* text = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(10202));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetName(), "text");
    EXPECT_EQ(dialog.FindWindow(wxID_CANCEL)->GetLabel(), "Cancel");
    EXPECT_EQ(dialog.GetDefaultItem(), dialog.FindWindow(wxID_OK));

    // The editor attaches a digits-only validator to the field.
    wxTextValidator digits(wxFILTER_DIGITS);
    EXPECT_TRUE(digits.IsValid("12").empty());
    EXPECT_FALSE(digits.IsValid("1e5").empty());
    EXPECT_FALSE(digits.IsValid("-3").empty());
}

// A text field keeps its text whole in a larger font (as at a larger text
// scale): one-line fields at least as high as GTK needs for their font
// (below that GTK cuts the text at its top and bottom), a field of some
// columns wide enough for a number of a few digits, a multi-line field as
// high as its lines.
TEST(TextField, HoldsItsTextWholeInAnyFontSize)
{
    struct Case {
        const char* name;
        int columns;
        int lines;
        long style;
        wxString value;  // what it must show whole
    };
    const Case cases[] = {
        {"plain", 0, 0, 0, "12"},
        {"a number", 6, 0, 0, "1000"},
        {"read-only", 6, 0, wxTE_READONLY, "1000"},
        {"lines", 0, 2, wxTE_MULTILINE, ""},
        {"columns and lines", 20, 4, wxTE_MULTILINE, "1000"},
    };
    for (double scale : {1.0, 1.5, 2.0, 3.0}) {
        wxDialog dialog(nullptr, wxID_ANY, "fields");
        dialog.SetFont(dialog.GetFont().Scaled(static_cast<float>(scale)));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(scale));
            auto* field = new qzgui::TextField(&dialog, wxID_ANY, c.value, c.columns, c.style, wxDefaultValidator,
                                               wxTextCtrlNameStr, c.lines);
            // Its size as made and the least a sizer gives it.
            for (const wxSize& size : {field->GetSize(), field->GetEffectiveMinSize()}) {
                EXPECT_GE(size.y, qztest::ToolkitMinimumSize(*field).y);
                EXPECT_GE(size.y, field->GetCharHeight() * std::max(c.lines, 1));
            }
            const wxSize size = field->GetSize();
            if (!c.value.empty()) {
                EXPECT_GE(size.x, field->GetSizeFromText(c.value).x) << "\"" << c.value << "\"";
            }
        }
    }
}

// A multi-line field of some lines shows that many lines of text whole, as
// GTK lays them out on screen (its lines are higher than the font's
// character height), in the toolkit's font and in larger fonts set by the
// program.
TEST(TextField, ShowsItsLinesWholeOnScreen)
{
    for (double scale : {1.0, 1.5, 2.0, 3.0}) {
        for (int lines : {1, 2, 4}) {
            SCOPED_TRACE(std::to_string(lines) + " lines at " + std::to_string(scale));
            wxDialog dialog(nullptr, wxID_ANY, "fields");
            if (scale != 1.0)
                dialog.SetFont(dialog.GetFont().Scaled(static_cast<float>(scale)));
            wxString text = "d__JQX__;SAMPLE_DEFINITION_1";
            for (int line = 1; line < lines; ++line)
                text += "\ngj_|_" + std::to_string(line);
            auto* field = new qzgui::TextField(&dialog, wxID_ANY, text, 30,
                                               wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL, wxDefaultValidator,
                                               wxTextCtrlNameStr, lines);
            auto* top = new wxBoxSizer(wxVERTICAL);
            top->Add(field, 0, wxEXPAND | wxALL, 5);
            dialog.SetSizerAndFit(top);
            dialog.Show();
            ASSERT_TRUE(qztest::RunUntil([&] { return dialog.IsShownOnScreen(); }));
            qztest::Flush();
            const qztest::ToolkitScrollExtent extent = qztest::ToolkitScrolledContent(*field);
            EXPECT_GT(extent.whole.y, 0);
            EXPECT_LE(extent.whole.y, extent.shown.y) << "the field is " << field->GetSize().y << " high";
        }
    }
}

// A list of names shows a long one shortened in its middle but keeps, finds
// and selects the names themselves (exactly, case and all), each entry's
// name beside it wherever the list sorts it; the whole name of the selected
// entry is its tooltip while the entry is shortened.
TEST(NameListBox, KeepsTheWholeNamesItShortens)
{
    const wxString board1 = "Release build of the integration tests for the motor board 1";
    const wxString board2 = "Release build of the integration tests for the motor board 2";
    wxDialog dialog(nullptr, wxID_ANY, "names");
    auto* list = new NameListBox(&dialog, wxID_ANY, wxSize(160, 100), wxLB_EXTENDED | wxLB_SORT, 20);
    wxArrayString names;
    for (const wxString& name : {board2, wxString("debug"), board1})
        names.Add(name);
    list->SetNames(names);
    const int added = list->AppendName("Debug");
    EXPECT_EQ(added, list->FindName("Debug")) << "where it sorts";

    std::vector<wxString> kept;
    std::set<wxString> shownTexts;
    for (unsigned n = 0; n < list->GetCount(); ++n) {
        const wxString name = list->NameAt(n);
        const wxString shown = list->ShownAt(n);
        SCOPED_TRACE(name);
        kept.push_back(name);
        shownTexts.insert(shown);
        EXPECT_EQ(list->FindName(name), int(n));
        if (name.length() < 20) {
            EXPECT_EQ(shown, name);
            continue;
        }
        const int cut = shown.Find("...");
        ASSERT_GT(cut, 0) << shown;
        EXPECT_TRUE(name.StartsWith(shown.Left(size_t(cut))) && name.EndsWith(shown.Mid(size_t(cut) + 3))) << shown;
        EXPECT_EQ(list->FindName(shown), wxNOT_FOUND) << "found by what it shows";
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<wxString>{"Debug", board1, board2, "debug"}));
    EXPECT_EQ(shownTexts.size(), 4u) << "no two entries look alike";
    EXPECT_EQ(list->FindName("DEBUG"), wxNOT_FOUND);
    EXPECT_EQ(list->FindName("DEBUG"), wxNOT_FOUND);

    ASSERT_TRUE(list->SelectName(board2));
    EXPECT_EQ(list->SelectedName(), board2);
    EXPECT_EQ(list->GetToolTipText(), board2);
    ASSERT_TRUE(list->SelectName("debug"));
    EXPECT_EQ(list->SelectedName(), "debug");
    EXPECT_TRUE(list->GetToolTipText().empty());
    EXPECT_FALSE(list->SelectName("Release"));
    EXPECT_EQ(list->SelectedName(), "debug");
    // Its width holds the widest entry shown.
    dialog.SetSizerAndFit(new wxBoxSizer(wxVERTICAL));
    dialog.GetSizer()->Add(list);
    dialog.Fit();
    for (unsigned n = 0; n < list->GetCount(); ++n)
        EXPECT_LE(list->GetTextExtent(list->ShownAt(n)).x, list->GetSize().x) << list->ShownAt(n);
}

// The parts of `shown` between its "..." are found in `name` in that order,
// the first at its start and the last at its end: it shows only what the
// name has, where the name has it.
bool ShowsPartsOf(const wxString& shown, const wxString& name)
{
    wxArrayString parts;
    wxString rest = shown;
    for (int cut = rest.Find("..."); cut != wxNOT_FOUND; cut = rest.Find("...")) {
        parts.push_back(rest.Left(size_t(cut)));
        rest = rest.Mid(size_t(cut) + 3);
    }
    parts.push_back(rest);
    if (parts.size() == 1)
        return shown == name;
    if (!name.StartsWith(parts.front()) || !name.EndsWith(parts.back()))
        return false;
    size_t at = parts.front().length();
    for (size_t i = 1; i + 1 < parts.size(); ++i) {
        const size_t found = name.find(parts[i], at);
        if (found == wxString::npos)
            return false;
        at = found + parts[i].length();
    }
    return at + parts.back().length() <= name.length();
}

// Names of one list shortened to one room stay different from each other,
// also those that differ only in their middle: each shows what it has and,
// where shortened, fits the room (a little slack for the toolkit's
// measure of a text in pieces).
TEST(NameFitting, NamesOfOneListStayDistinct)
{
    wxDialog dialog(nullptr, wxID_ANY, "names");
    const int room = 40 * dialog.GetCharWidth();
    const auto numbered = [](const wxString& pattern, int count) {
        wxArrayString names;
        for (int i = 0; i < count; ++i)
            names.push_back(wxString::Format(pattern, i));
        return names;
    };
    const wxString tail(wxUniChar('Q'), 120);
    struct Case {
        const char* name;
        wxArrayString names;
        int room;
    } cases[] = {
        {"configurations differing in the middle",
         numbered("Debug build of the firmware for the %d motor controller of the test board", 3), room},
        {"classes differing early",
         numbered("VeryLongClassNameOfTheImportedModel%04d" + tail + "Branch0", 1002), room},
        {"classes differing late in the middle",
         numbered(tail + "Middle%d" + tail + "Branch0", 12), room},
        {"names differing at their ends", numbered("Release build of the integration tests, board %d", 3), room},
        {"short names", numbered("Debug%d", 3), room},
        {"no room for any of them", numbered("Debug build of the firmware %d for the test board", 3), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wxArrayString names = c.names;
        names.push_back(names[0]);  // a name listed twice looks the same
        const wxArrayString shown = qzgui::FitNamesToRoom(dialog, names, c.room);
        ASSERT_EQ(shown.size(), names.size());
        EXPECT_EQ(shown.back(), shown[0]);
        std::set<wxString> texts;
        size_t shortened = 0;
        for (size_t i = 0; i + 1 < names.size(); ++i) {
            SCOPED_TRACE(names[i].utf8_string());
            texts.insert(shown[i]);
            EXPECT_TRUE(ShowsPartsOf(shown[i], names[i])) << shown[i];
            if (shown[i] != names[i]) {
                ++shortened;
                EXPECT_LT(shown[i].length(), names[i].length());
                EXPECT_LE(dialog.GetTextExtent(shown[i]).x, c.room + dialog.GetCharWidth()) << shown[i];
            }
            // A name that fits alone is shown whole in the list too.
            if (dialog.GetTextExtent(names[i]).x <= c.room) {
                EXPECT_EQ(shown[i], names[i]);
            }
        }
        EXPECT_EQ(texts.size(), names.size() - 1) << "two different names look the same";
        if (c.room > 1 && dialog.GetTextExtent(names[0]).x > c.room) {
            EXPECT_EQ(shortened, names.size() - 1) << "shown whole where there is room to shorten";
        }
    }
}

// The widget below `widget` that carries a tooltip.
GtkWidget* toolTipCarrier(GtkWidget* widget)
{
    if (gtk_widget_get_has_tooltip(widget))
        return widget;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child != nullptr && found == nullptr; child = child->next)
            found = toolTipCarrier(GTK_WIDGET(child->data));
        g_list_free(children);
    }
    return found;
}

// The label showing `text` below `widget`.
GtkWidget* labelShowing(GtkWidget* widget, const char* text)
{
    if (GTK_IS_LABEL(widget) && g_strcmp0(gtk_label_get_text(GTK_LABEL(widget)), text) == 0)
        return widget;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child != nullptr && found == nullptr; child = child->next)
            found = labelShowing(GTK_WIDGET(child->data), text);
        g_list_free(children);
    }
    return found;
}

// A list's tooltip, asked for as the toolkit asks when the pointer rests
// on the list, shows its whole text in lines that fit the display: folded
// at spaces and within a word too long for a line (a name without spaces,
// a 255-byte file name); the text itself is kept, and a short one is one
// line.
TEST(NameFitting, LongToolTipsFoldWithinTheDisplay)
{
    wxDialog dialog(nullptr, wxID_ANY, "tips");
    auto* list = new NameListBox(&dialog, wxID_ANY, wxSize(160, 100), wxLB_SINGLE, 10);
    const int number = wxDisplay::GetFromWindow(&dialog);
    const wxRect area = wxDisplay(number == wxNOT_FOUND ? 0u : unsigned(number)).GetClientArea();
    wxString words;
    for (int i = 0; i < 40; ++i)
        words += wxString::Format("word%d ", i);
    words.Trim();
    struct Case {
        const char* name;
        wxString text;
        bool oneLine;
    } cases[] = {
        {"a short name", "Release build of the tests", true},
        {"a name of 200 characters", "VeryLongClassName" + wxString(wxUniChar('Q'), 176) + "Branch0", false},
        {"a file name of 255 bytes", wxString(wxUniChar(0x00e9), 120) + wxString(wxUniChar('x'), 12) + ".qz", false},
        {"words", words, false},
        {"a path of long names", "/home/user/" + wxString(wxUniChar('a'), 150) + "/" + wxString(wxUniChar('b'), 150),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->SetNames(wxArrayString(1, &c.text));
        list->SetSelection(0);
        ASSERT_EQ(list->GetToolTipText(), c.text);
        GtkWidget* carrier = toolTipCarrier(list->GetHandle());
        ASSERT_NE(carrier, nullptr);
        auto* tooltip = static_cast<GtkTooltip*>(g_object_new(GTK_TYPE_TOOLTIP, nullptr));
        gboolean handled = FALSE;
        g_signal_emit_by_name(carrier, "query-tooltip", 5, 5, FALSE, tooltip, &handled);
        EXPECT_TRUE(handled);
        GtkWidget* label = nullptr;
        GList* windows = gtk_window_list_toplevels();
        for (GList* window = windows; window != nullptr && label == nullptr; window = window->next)
            label = labelShowing(GTK_WIDGET(window->data), c.text.utf8_str());
        g_list_free(windows);
        ASSERT_NE(label, nullptr) << "no label shows the tooltip";
        int least = 0, natural = 0;
        gtk_widget_get_preferred_width(label, &least, &natural);
        EXPECT_LE(natural, area.width * 9 / 10);
        int high = 0, line = 0;
        gtk_widget_get_preferred_height_for_width(label, natural, nullptr, &high);
        // One line: the height with room for the whole text.
        gtk_widget_get_preferred_height_for_width(label, 100000, nullptr, &line);
        if (c.oneLine) {
            EXPECT_LE(high, line) << "folded";
        } else {
            EXPECT_GT(high, line) << "not folded";
        }
        g_object_unref(tooltip);
    }
}

// In the list, a name added that looks like one there is makes both show
// where they differ; the tooltip of a shortened entry is its name.
TEST(NameListBox, AddedNamesThatLookAlikeAreShownApart)
{
    wxDialog dialog(nullptr, wxID_ANY, "names");
    auto* list = new NameListBox(&dialog, wxID_ANY, wxSize(160, 100), wxLB_EXTENDED, 20);
    const wxString first = "Debug build of the firmware for the 1 motor controller of the test board";
    const wxString second = "Debug build of the firmware for the 2 motor controller of the test board";
    list->SetNames(wxArrayString(1, &first));
    const wxString before = list->ShownAt(0);
    EXPECT_NE(before, first);
    EXPECT_EQ(list->AppendName(second), 1);
    EXPECT_NE(list->ShownAt(0), list->ShownAt(1));
    EXPECT_EQ(list->NameAt(0), first);
    EXPECT_EQ(list->NameAt(1), second);
    EXPECT_EQ(list->AppendName("Release"), 2);
    EXPECT_EQ(list->ShownAt(2), "Release");

    const wxString unbroken = "VeryLongClassName" + wxString(wxUniChar('Q'), 176) + "Branch0";
    list->SetNames(wxArrayString(1, &unbroken));
    list->SetSelection(0);
    EXPECT_EQ(list->GetToolTipText(), unbroken);
}

// The toolkit's own choosers, one that opens files, one that saves one and
// one that picks a folder, open wholly within the work area of screens of
// 800x600 and 1024x768, under a window manager (each screen a display of
// its own); more runs have the toolkit's text twice as large
// (layouts.cmake), where its choosers ask for more room than the smaller
// screen has.
TEST(FileChoosers, FitTheWorkArea)
{
    if (!qztest::OnOwnDisplay()) {
        for (const wxSize& screen : {wxSize(800, 600), wxSize(1024, 768)}) {
            SCOPED_TRACE(wxString::Format("%dx%d", screen.x, screen.y).utf8_string());
            qztest::OwnDisplay display;
            display.screen = screen;
            qztest::RunOnOwnDisplay(display);
        }
        return;
    }
    const wxRect area = wxDisplay(0u).GetClientArea();
    qzgui::SetFileChooserHook({});
    struct Case {
        const char* title;
        long style;
    } cases[] = {
        {"Open the files", wxFD_OPEN | wxFD_MULTIPLE},
        {"Save the file as", wxFD_SAVE},
        {"Choose the folder", qzgui::kDirectoryChooser},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        wxRect placed;
        // The folder chooser has no title of its own.
        const wxString key = c.style == qzgui::kDirectoryChooser ? wxString() : wxString(c.title);
        qztest::ExpectDialogShown(key, [&placed, &area](wxDialog& dialog) {
            // On a busy machine the window manager may answer the chooser's
            // last move or resize after the toolkit has settled.
            qztest::RunUntil([&] { return area.Contains(qztest::ToolkitFrameRect(dialog)); },
                             std::chrono::seconds(5));
            placed = qztest::ToolkitFrameRect(dialog);
        });
        if (c.style == qzgui::kDirectoryChooser) {
            EXPECT_TRUE(qzgui::ChooseDirectoryWithToolkit(nullptr, c.title, wxGetHomeDir(), 0).empty());
        } else {
            qzgui::FileChooserRequest request;
            request.message = c.title;
            request.defaultDir = wxGetHomeDir();
            request.defaultFile = "name.qz";
            request.wildcard = "Project files (*.qzp)|*.qzp|All files (*)|*";
            request.style = c.style;
            EXPECT_TRUE(qzgui::ChooseFilesWithToolkit(request).empty());
        }
        EXPECT_FALSE(placed.IsEmpty());
        EXPECT_TRUE(area.Contains(placed)) << "at " << placed.x << "," << placed.y << " " << placed.width << "x"
                                           << placed.height << " in a work area of " << area.width << "x"
                                           << area.height;
        qztest::ExpectScriptUsed();
        // The watch on the chooser goes once the loop has turned.
        qztest::Flush();
    }
}

// A dialog larger than the display's work area shows its controls in a
// scrolled area that fits, its OK and Cancel below it in view; one that
// fits stays as it is.  One that grows past the work area once shown (a list
// filled) gets the area when fitted again.
TEST(DisplayFit, DialogsStayWithinTheWorkArea)
{
    const wxRect work = wxDisplay(0u).GetClientArea();
    struct Case {
        const char* name;
        wxSize content;    // the room its controls need
        wxSize grownTo;    // then, once shown (none: as it was)
        bool scrolled;
    };
    const Case cases[] = {
        {"small", wxSize(200, 100), wxDefaultSize, false},
        {"too wide", wxSize(work.width + 300, 100), wxDefaultSize, true},
        {"too high", wxSize(200, work.height + 300), wxDefaultSize, true},
        {"grows too high", wxSize(200, 100), wxSize(200, work.height + 300), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qztest::RunInsideWhen(
            "fitted", [](wxDialog& dialog) { return dialog.IsShownOnScreen(); },
            [&c, &work](wxDialog& dialog) {
                if (c.grownTo != wxDefaultSize) {
                    dialog.FindWindow("content")->SetMinSize(c.grownTo);
                    qzgui::FitDialogToDisplay(dialog);
                }
                wxScrolledWindow* area = qzgui::DisplayFitArea(dialog);
                EXPECT_EQ(area != nullptr, c.scrolled);
                EXPECT_TRUE(work.Contains(dialog.GetScreenRect())) << dialog.GetScreenRect().GetSize().x << "x"
                                                                   << dialog.GetScreenRect().GetSize().y;
                // The buttons stay the dialog's own, in view below the area.
                EXPECT_EQ(dialog.FindWindow(wxID_OK)->GetParent(), &dialog);
                if (area != nullptr) {
                    EXPECT_EQ(dialog.FindWindow("content")->GetParent(), area);
                    EXPECT_GE(area->GetVirtualSize().y, dialog.FindWindow("content")->GetSize().y);
                }
                dialog.EndModal(wxID_CANCEL);
            });
        wxDialog dialog(nullptr, wxID_ANY, "fitted");
        auto* top = new wxBoxSizer(wxVERTICAL);
        auto* content = new wxPanel(&dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "content");
        content->SetMinSize(c.content);
        top->Add(content, 1, wxEXPAND | wxALL, 5);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxButton(&dialog, wxID_OK, "OK"));
        row->Add(new wxButton(&dialog, wxID_CANCEL, "Cancel"));
        top->Add(row, 0, wxALIGN_CENTER | wxALL, 5);
        dialog.SetSizerAndFit(top);
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    }
}

// The question for a line of text: its title, its prompt, the text it
// starts with (all selected), OK the default; Return and keypad Enter in
// the field press OK and give the text typed, Escape cancels.  A prompt too
// wide for the display is folded: the dialog stays on it.
TEST(TextEntryDlg, AsksForALineWithItsPromptAndText)
{
    const wxString longPrompt = "You may enter a single keyword or a comma separated list of keywords, "
                                "each of them a name the generated code must not use for anything of its own, "
                                "which the generator then renames wherever the model uses it ...";
    struct Case {
        const char* name;
        wxString prompt;
        unsigned key;
        bool answered;
    };
    const Case cases[] = {
        {"Return", "Please enter an unique name for the new configuration ...", qztest::kKeyReturn, true},
        {"keypad Enter", "Please enter an unique name for the new configuration ...", qztest::kKeyPadEnter, true},
        {"Escape", "Please enter an unique name for the new configuration ...", qztest::kKeyEscape, false},
        {"long prompt", longPrompt, qztest::kKeyReturn, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qztest::RunInsideWhen(
            "Copy configuration", [](wxDialog& dialog) { return dialog.IsShownOnScreen(); },
            [&c](wxDialog& dialog) {
                auto* entry = dynamic_cast<TextEntryDlg*>(&dialog);
                ASSERT_NE(entry, nullptr);
                EXPECT_EQ(dialog.GetTitle(), "Copy configuration");
                // The prompt, folded where the dialog would not fit.
                bool prompted = false;
                for (wxWindow* child : dialog.GetChildren())
                    if (auto* text = dynamic_cast<wxStaticText*>(child)) {
                        wxString shown = text->GetLabel();
                        shown.Replace("\n", " ");
                        prompted = prompted || shown == c.prompt;
                    }
                EXPECT_TRUE(prompted);
                EXPECT_EQ(entry->GetValue(), "Debug");
                long from = 0, to = 0;
                entry->GetField()->GetSelection(&from, &to);
                EXPECT_EQ(to - from, 5) << "the text it starts with is selected";
                auto* ok = dynamic_cast<wxButton*>(dialog.FindWindow(wxID_OK));
                ASSERT_NE(ok, nullptr);
                EXPECT_EQ(dialog.GetDefaultItem(), ok);
                EXPECT_TRUE(qztest::IsToolkitDefault(*ok));
                const int number = wxDisplay::GetFromWindow(&dialog);
                const wxRect area = wxDisplay(number == wxNOT_FOUND ? 0u : unsigned(number)).GetClientArea();
                EXPECT_TRUE(area.Contains(dialog.GetScreenRect()));
                entry->GetField()->ChangeValue("Release");
                qztest::PressKey(*entry->GetField(), c.key);
                if (dialog.IsModal()) {
                    ADD_FAILURE() << "the key did not end the dialog";
                    dialog.EndModal(wxID_CANCEL);
                }
            });
        wxString value = "unchanged";
        EXPECT_EQ(qzgui::AskForText(nullptr, c.prompt, "Copy configuration", "Debug", value), c.answered);
        EXPECT_EQ(value, c.answered ? "Release" : "unchanged");
    }
}

}  // namespace
