// Menus, tool bars, popup menus and pictures as the main window shows them.
#include <set>

#include <gtest/gtest.h>
#include <wx/accel.h>
#include <wx/aui/auibar.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/menu.h>

#include "GuiHarness.hpp"
#include "gui_base/CommandIds.hpp"
#include "gui_base/CommandTables.hpp"
#include "gui_base/GuiUtils.hpp"
#include "gui_base/Pictures.hpp"

namespace {

// Builds the menu bar, tool bars, popup menus and pictures from the command tables and compares
// them with literal ids, labels, help texts and counts. Most expected ids are plain numbers, so a
// shifted constant fails instead of moving the expectation with it. Each test creates its own
// objects and needs nothing from the others. Menus are held by unique_ptr because no frame takes
// them over, while tool bars are filled on a frame made for the test.
struct Row {
    int id;
    const char* text;  // label, tab and accelerator as the item holds it
    const char* help;
    bool picture;
};

TEST(MenuBar, SevenMenusInOrderWithTheirItemCounts)
{
    std::unique_ptr<wxMenuBar> bar(CreateMenuBar());
    const char* titles[] = {"File", "Edit", "Project", "Build", "Options", "View", "Help"};
    const size_t counts[] = {14, 21, 9, 9, 5, 6, 5};  // separators included
    // Stops the test if a menu is missing, because the loop below would then ask for positions the
    // bar does not have.
    ASSERT_EQ(bar->GetMenuCount(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(bar->GetMenuLabelText(i), titles[i]);
        EXPECT_EQ(bar->GetMenu(i)->GetMenuItemCount(), counts[i]) << titles[i];
    }
    const wxMenu* file = bar->GetMenu(0);
    EXPECT_EQ(file->FindItemByPosition(file->GetMenuItemCount() - 1)->GetId(), IdExit)
        << "before any recent project, File ends with Exit";
}

// Looks each item up by id across the whole bar. An empty help text and a false picture are
// expectations too: such an item must have no help and no valid bitmap.
TEST(MenuBar, SampleRowsWithAcceleratorHelpAndPicture)
{
    std::unique_ptr<wxMenuBar> bar(CreateMenuBar());
    const Row rows[] = {
        {10212, "New project...", "Create a new project", true},
        {10215, "Save project as...", "Save the current project to a different file", false},
        {10217, "Open file...\tCtrl-O", "Open a source file in the editor", true},
        {10219, "Save file as...\tAlt-Ctrl-S", "Save the file in the Editor window under a different name", false},
        {10222, "Save all\tShift-Ctrl-S", "Save the project file and all modified source files", true},
        {10230, "Delete\tDel", "", false},
        {10236, "Find/Replace again\tF3", "Repeat the last Find or Replace", false},
        {10238, "Toggle bookmark\tCtrl-F2", "Add or remove a bookmark for the current line", false},
        {10244, "Create file...\tShift-INS", "Create a new file and add it to the project", true},
        {10252, "Re-build all...\tShift-F7", "Generate code for all files in the project", true},
        {10257, "Stop", "Stop the current operation", false},
        {10262, "C/C++ compilers...", "Define the C or C++ compilers that your projects can use", false},
        {10265, "View Verification Report", "", true},
        {10268, "&Larger font\tCtrl-+", "Increase the font size in the editor window", false},
        {10269, "&Smaller font\tCtrl--", "Decrease the font size in the editor window", false},
        {10272, "Zorvane Developer Language Reference\tShift-F1", "Open the Language Reference Manual", true},
        {10273, "Tolvan C Verifier reference\tCtrl-F1", "", true},
        {10274, "About...", "Display version information", false},
    };
    for (const Row& row : rows) {
        wxMenuItem* item = bar->FindItem(row.id);
        ASSERT_NE(item, nullptr) << row.id;
        // GetItemLabel keeps the ampersand and the text after the tab, so mnemonic and accelerator
        // are compared as well.
        EXPECT_EQ(item->GetItemLabel(), row.text) << row.id;
        EXPECT_EQ(item->GetHelp(), row.help) << row.id;
        EXPECT_EQ(item->GetBitmap().IsOk(), row.picture) << row.id;
        EXPECT_EQ(item->GetKind(), wxITEM_NORMAL);
    }
}

// The first pass checks that the toolkit can parse whatever follows a tab in a label; the second
// pins flags and key code for six chosen items.
TEST(MenuBar, EveryAcceleratorYieldsAKey)
{
    // Ctrl-+ and Ctrl-- are the delicate rows, since their key is also a character that can
    // separate modifiers from the key.
    struct Key {
        int id;
        int flags;
        int code;
    } keys[] = {
        {10244, wxACCEL_SHIFT, WXK_INSERT}, {10268, wxACCEL_CTRL, '+'},
        {10269, wxACCEL_CTRL, '-'},         {10219, wxACCEL_ALT | wxACCEL_CTRL, 'S'},
        {10230, wxACCEL_NORMAL, WXK_DELETE}, {10255, wxACCEL_SHIFT, WXK_F6},
    };
    std::unique_ptr<wxMenuBar> bar(CreateMenuBar());
    int withAccelerator = 0;
    for (size_t m = 0; m < bar->GetMenuCount(); ++m) {
        // GetMenuItems gives a menu's direct items, so entries inside a submenu would be neither
        // visited nor counted.
        for (wxMenuItem* item : bar->GetMenu(m)->GetMenuItems()) {
            if (!item->GetItemLabel().Contains("\t"))
                continue;
            ++withAccelerator;
            // GetAccel hands over a new entry that the caller must free, or null when there is no
            // usable accelerator.
            std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
            ASSERT_TRUE(accel && accel->IsOk()) << item->GetItemLabel();
        }
    }
    // The loop skips labels without a tab, so a lost accelerator would go unnoticed without this
    // total.
    EXPECT_EQ(withAccelerator, 32);
    for (const Key& key : keys) {
        std::unique_ptr<wxAcceleratorEntry> accel(bar->FindItem(key.id)->GetAccel());
        ASSERT_TRUE(accel);
        EXPECT_EQ(accel->GetFlags(), key.flags) << key.id;
        EXPECT_EQ(accel->GetKeyCode(), key.code) << key.id;
    }
}

TEST(ToolBars, ToolsInOrderWithHelpPicturesAndStartState)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "tools");
    // An id of -1 marks a separator, for which the kind is checked and nothing else.
    struct Bar {
        const ToolBarTable& table;
        std::vector<int> ids;  // 6008 stands for the choice control
    } bars[] = {
        {kProjectToolBar, {10212, 10213, 10214, -1, 6008, -1, 10244, 10243, 10245, 10246, 10249, 10265}},
        {kBuildToolBar, {10251, 10252, 10254, 10255, 10256, 10257, 10266}},
        {kEditToolBar, {10217, 10218, 10222, 10225, 10226, 10227, 10228, 10229, 10232}},
        {kDocsToolBar, {10271, 10272, 10273}},
    };
    for (const Bar& b : bars) {
        auto* bar = new wxAuiToolBar(frame, wxID_ANY);
        FillToolBar(*bar, b.table);
        ASSERT_EQ(bar->GetToolCount(), int(b.ids.size()));
        for (size_t i = 0; i < b.ids.size(); ++i) {
            wxAuiToolBarItem* item = bar->FindToolByIndex(int(i));
            if (b.ids[i] == -1) {
                EXPECT_EQ(item->GetKind(), wxITEM_SEPARATOR);
                continue;
            }
            EXPECT_EQ(item->GetId(), b.ids[i]);
            // The choice is a window placed in the bar, not a button, so the picture and help
            // checks below do not apply to it.
            if (b.ids[i] == IdConfigurationChoice) {
                auto* choice = dynamic_cast<wxChoice*>(item->GetWindow());
                ASSERT_NE(choice, nullptr);
                EXPECT_EQ(choice->GetName(), "choice");
                EXPECT_EQ(choice->GetCount(), 0u);
                continue;
            }
            EXPECT_TRUE(item->GetBitmapBundle().IsOk());
            EXPECT_TRUE(item->GetLabel().empty());
            EXPECT_FALSE(item->GetShortHelp().empty());
        }
    }
    // On the stack, its destructor takes it off the frame's list of children, so the frame must
    // still be alive then.
    wxAuiToolBar check(frame, wxID_ANY);
    FillToolBar(check, kBuildToolBar);
    // Nothing has updated the tools since FillToolBar, so these states come from the fill itself.
    EXPECT_FALSE(check.GetToolEnabled(IdBuild));
    EXPECT_TRUE(check.GetToolEnabled(IdCheck));
    EXPECT_EQ(check.GetToolShortHelp(IdClearResults), "Clear");
    EXPECT_EQ(check.GetToolLongHelp(IdClearResults), "Clear the Results window");
}

// Comparing whole id lists catches wrong order, extra entries and missing ones at once. An unknown
// name must give null and a logged error that quotes it.
TEST(PopupMenus, FoundByNameWithTheirEntries)
{
    struct Popup {
        const char* name;
        std::vector<int> ids;
    } popups[] = {
        {"ErrorMessageJumps", {10276, 10277, 10278, 10279, 10280}},
        {"SourceFileOperations", {10282, 10283, 10284, 10285, 10286, 10287, 10288, 10289, 10290}},
        {"EditorTabOperations", {10292, 10293, 10294, 10295, 10296, 10297}},
        {"ProjectDirOperations", {10243, 10244}},
    };
    for (const Popup& p : popups) {
        std::unique_ptr<wxMenu> menu(CreatePopupMenu(p.name));
        ASSERT_TRUE(menu) << p.name;
        std::vector<int> ids;
        for (const auto& entry : qztest::MenuEntries(*menu))
            ids.push_back(entry.id);
        EXPECT_EQ(ids, p.ids) << p.name;
    }
    std::unique_ptr<wxMenu> tabs(CreatePopupMenu("EditorTabOperations"));
    EXPECT_EQ(tabs->FindItem(IdTabSaveFile)->GetItemLabel(), "Save file\tCtrl-S");
    EXPECT_TRUE(tabs->FindItem(IdTabSaveFile)->GetBitmap().IsOk());
    std::unique_ptr<wxMenu> files(CreatePopupMenu("SourceFileOperations"));
    EXPECT_EQ(files->FindItem(IdFilesPopupCopyPath)->GetItemLabel(), "&Copy path to clipboard");
    EXPECT_EQ(files->FindItem(IdFilesPopupProperties)->GetHelp(),
              "Display/adjust properties for all currently selected files");
    EXPECT_EQ(CreatePopupMenu("NoSuchMenu"), nullptr);
    EXPECT_TRUE(qztest::WasLogged("Internal error: Unable to find \"NoSuchMenu\" popup menu!", wxLOG_Error));
}

TEST(Pictures, ToolPicturesByIndexOrIdMarkerAndIcons)
{
    EXPECT_TRUE(GetToolBitmap(0).IsSameAs(GetToolBitmap(0)) || GetToolBitmap(0).IsOk());
    wxImage byIndex = GetToolBitmap(0).ConvertToImage();
    // A picture can be asked for by index or by command id: 10298 stands for index 0, so with 30
    // pictures 10328 is the first id past the end.
    wxImage byId = GetToolBitmap(10298).ConvertToImage();
    ASSERT_TRUE(byIndex.IsOk());
    // Compares 768 bytes, 16 x 16 pixels of red, green and blue; mask and alpha are not in this
    // data.
    EXPECT_EQ(memcmp(byIndex.GetData(), byId.GetData(), 16 * 16 * 3), 0);
    // Both ranges are tried one step outside: 30 and 10328 lie past the last picture, -1 and 10297
    // before the first.
    for (int bad : {30, 10328, -1, 10297})
        EXPECT_FALSE(GetToolBitmap(bad).IsOk()) << bad;
    for (int i = 0; i < 30; ++i) {
        wxBitmap picture = GetToolBitmap(i);
        ASSERT_TRUE(picture.IsOk()) << i;
        EXPECT_EQ(picture.GetSize(), wxSize(16, 16)) << i;
    }
    EXPECT_TRUE(GetToolBitmap(26).GetMask() != nullptr) << "RGB pictures are masked";
    EXPECT_TRUE(GetMarkerBitmap(0).IsOk());
    // The id that GetToolBitmap refused above is accepted here as a marker.
    EXPECT_TRUE(GetMarkerBitmap(10328).IsOk());
    EXPECT_FALSE(GetMarkerBitmap(1).IsOk());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(GetImageListBitmap(i).GetSize(), wxSize(22, 22)) << i;
    EXPECT_FALSE(GetImageListBitmap(3).IsOk());
    EXPECT_EQ(GetAppIconBitmap().GetSize(), wxSize(32, 32));
    // The list fills itself on construction, matching the three 22 x 22 pictures above; the search
    // icon, at index 2, is its last entry.
    wxSystemImageList list;
    EXPECT_EQ(list.GetImageCount(), 3);
    EXPECT_EQ(list.GetSize(), wxSize(22, 22));
    EXPECT_EQ(wxSystemImageList::GetSearchIconIndex(), 2);
}

}  // namespace
