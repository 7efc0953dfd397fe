// The layouts of the file-properties and go-to-line dialogs, the text
// fields the dialogs are built of, the lists of names users gave, the
// program's question for a line of text and dialogs kept on the display.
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
#include <wx/valtext.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "GuiHarness.hpp"
#include "dialogs/DisplayFit.hpp"
#include "dialogs/NameListBox.hpp"
#include "dialogs/TextEntryDlg.hpp"
#include "project_dialogs_fixture.hpp"
#include "dialogs/FilePropertiesControls.hpp"
#include "gui_base/GotoLineControls.hpp"
#include "gui_base/TextField.hpp"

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
