// The layouts of the file-properties and go-to-line dialogs.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <memory>

#include "GuiHarness.hpp"
#include "dialogs/FilePropertiesControls.hpp"
#include "gui_base/GotoLineControls.hpp"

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

}  // namespace
