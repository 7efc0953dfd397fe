// The main window as its constructor leaves it: geometry, layout, settings
// folder, project kinds and status bar; shown as a program's first window,
// wholly on screens of every size; its tool bars in narrow windows; and its
// screenshot.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <wx/aui/auibar.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/menu.h>

#include "GuiHarness.hpp"
#include "frame_fixture.hpp"
#include "tool_bars_check.hpp"
#include "gui_base/CommandIds.hpp"
#include "gui_base/WindowPlace.hpp"

namespace {

TEST(Geometry, AcceptedInsideTheBoundsOrOnAScreenWithNoZero)
{
    struct Case {
        long width, height, x, y;
        bool accepted;
    } cases[] = {
        {300, 400, -200, 1, true},   {800, 600, 0, 10, false},    {800, 600, 10, 0, false},
        {0, 600, 10, 10, false},     {800, 0, 10, 10, false},     {800, 600, 10, 700, true},
        {5000, 600, 10, 10, true},   {5001, 600, 10, 10, false},  {800, 399, 10, 10, false},
        {800, 4000, 10, 10, true},   {800, 4001, 10, 10, false},  {299, 600, 10, 10, false},
        {800, 600, 900, 10, true},
        // Beyond the fixed bounds, kept where some of it lies on the (test)
        // screen, and only there.
        {300, 400, -201, 1, true},   {800, 600, 10, 701, true},   {800, 600, 10, -1, true},
        {800, 600, 901, 10, true},   {800, 600, 3000, 10, false}, {800, 600, 10, 5000, false},
        {300, 400, -3000, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QzGuiFrame::IsGeometryAcceptable(c.width, c.height, c.x, c.y), c.accepted)
            << c.width << "x" << c.height << " at " << c.x << "," << c.y;
}

// Where a window opens among the displays' work areas: two side by side,
// the primary one on the right below a panel 24 pixels high.
TEST(Geometry, PlacedWhollyInAWorkArea)
{
    const std::vector<wxRect> areas = {wxRect(0, 0, 1024, 768), wxRect(1024, 24, 1600, 876)};
    struct Case {
        const char* name;
        wxRect wanted;
        bool placed;
        wxRect expected;
    } cases[] = {
        {"a window without a place", {0, 0, 800, 500}, false, {1424, 212, 800, 500}},
        {"a place on the other display", {20, 30, 640, 480}, true, {20, 30, 640, 480}},
        {"a place on the primary display", {1100, 100, 640, 480}, true, {1100, 100, 640, 480}},
        {"a place across both, more on the other", {600, 100, 640, 480}, true, {192, 144, 640, 480}},
        {"a place across both, more on the primary", {800, 100, 640, 480}, true, {1504, 222, 640, 480}},
        {"a place under the primary's panel", {1100, 10, 640, 480}, true, {1504, 222, 640, 480}},
        {"a place on no display", {3000, 2000, 640, 480}, true, {1504, 222, 640, 480}},
        {"larger than the work area it is on", {10, 10, 1200, 900}, true, {0, 0, 1024, 768}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qzgui::PlaceInWorkArea(c.wanted, c.placed, areas, 1), c.expected) << c.name;
    EXPECT_EQ(qzgui::PlaceInWorkArea(wxRect(0, 0, 800, 500), false, {wxRect(0, 0, 800, 600)}, 0),
              wxRect(0, 50, 800, 500));
}

// Which saved places are worth keeping: any with some of it on one of the
// work areas (a second screen to the right or below included), none that
// lies wholly beside them.
TEST(Geometry, PlacesOnEveryWorkAreaAreKept)
{
    const std::vector<wxRect> areas = {wxRect(0, 0, 1280, 1024), wxRect(1280, 24, 1600, 876)};
    struct Case {
        const char* name;
        wxRect frame;
        bool kept;
    } cases[] = {
        {"on the first screen", {20, 30, 640, 480}, true},
        {"on the second screen, right of the first", {1500, 100, 800, 600}, true},
        {"across both", {1000, 100, 800, 600}, true},
        {"below the second screen's panel, on the first", {1200, 5, 800, 600}, true},
        {"partly left of the first", {-500, 600, 640, 480}, true},
        {"in the corner under the second screen's panel", {2800, 2, 60, 20}, false},
        {"right of both", {2880, 100, 640, 480}, false},
        {"below the second", {1500, 900, 640, 480}, false},
        {"above the first", {100, -480, 640, 480}, false},
        {"of no size", {100, 100, 0, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qzgui::LiesOnWorkAreas(c.frame, areas), c.kept) << c.name;
    EXPECT_FALSE(qzgui::LiesOnWorkAreas(wxRect(10, 10, 640, 480), {}));
    // A saved geometry within the fixed bounds is taken up whatever the
    // screens; one beyond them only where it lies on a screen.
    struct Saved {
        long width, height, x, y;
        bool accepted;
    } saved[] = {
        {800, 600, 900, 10, true},    {800, 600, 1500, 100, true}, {800, 600, 1500, 800, true},
        {800, 600, 2900, 100, false}, {800, 600, 100, 1100, false}, {800, 600, 0, 10, false},
        {800, 600, 1500, 0, false},   {299, 600, 1500, 100, false}, {5001, 600, 1500, 100, false},
        {800, 4001, 1500, 100, false}, {800, 600, 1L << 40, 100, false}, {800, 600, -(1L << 40), 100, false},
    };
    for (const Saved& c : saved)
        EXPECT_EQ(qzgui::AcceptsSavedGeometry(c.width, c.height, c.x, c.y, areas), c.accepted)
            << c.width << "x" << c.height << " at " << c.x << "," << c.y;
    // The display the tests run on is the first of them.
    EXPECT_TRUE(qzgui::LiesOnScreen(wxRect(wxDisplay().GetClientArea().GetTopLeft(), wxSize(640, 480))));
    EXPECT_FALSE(qzgui::LiesOnScreen(wxRect(wxDisplay().GetGeometry().GetBottomRight() + wxPoint(1, 1),
                                            wxSize(640, 480))));
}

TEST_F(FrameTest, FreshUserGetsTheDefaultWindowAndAPrivateSettingsFolder)
{
    QzGuiFrame* frame = makeFrame();
    // Under a window manager the first show finishes in the event loop.
    ASSERT_TRUE(qztest::RunUntil([&] { return frame->IsShownOnScreen() && frame->GetMenuBar()->IsShown(); }));
    EXPECT_FALSE(frame->m_geometryRestored);
    EXPECT_EQ(frame->GetSize(), wxSize(800, 500));
    EXPECT_EQ(frame->GetTitle(), "Tolvan Tessivar");
    EXPECT_EQ(frame->GetName(), "frame");
    EXPECT_EQ(frame->GetMinSize(), wxSize(300, 400));
    EXPECT_EQ(frame->GetStatusBar()->GetFieldsCount(), 3);
    EXPECT_EQ(frame->GetStatusBar()->GetName(), "status_line");
    EXPECT_EQ(status(frame), "Ready") << "the welcome text gives way to the state";
    struct stat info {};
    ASSERT_EQ(stat((m_home + "/.tolvan").utf8_string().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(wxConfigBase::Get(false), frame->m_config);
    for (const char* pane : {"tb_project", "tb_build", "tb_edit", "tb_docs", "p_results", "p_files"})
        EXPECT_TRUE(frame->m_auiManager.GetPane(pane).IsShown()) << pane;
    EXPECT_FALSE(frame->m_auiManager.GetPane("p_editor").IsShown());
    EXPECT_EQ(frame->m_results->GetId(), IdResultsWindow);
    EXPECT_EQ(frame->m_errorStyle.GetBackgroundColour(), wxColour(244, 220, 220));
    EXPECT_EQ(frame->m_warningStyle.GetBackgroundColour(), wxColour(255, 255, 128));
    EXPECT_EQ(frame->m_infoStyle.GetBackgroundColour(), wxColour(180, 255, 180));
}

TEST_F(FrameTest, SavedGeometryIsUsedWhenAcceptable)
{
    writeLocal("[Settings]\nGuiWidth=640\nGuiHeight=480\nGuiXpos=20\nGuiYpos=30\n");
    QzGuiFrame* frame = makeFrame();
    EXPECT_TRUE(frame->m_geometryRestored);
    EXPECT_EQ(frame->GetSize(), wxSize(640, 480));
}

TEST_F(FrameTest, HomeWithATrailingSlashGetsNoSecondSlash)
{
    wxSetEnv("HOME", m_home + "/");
    QzGuiFrame* frame = makeFrame();
    ASSERT_NE(frame->m_config, nullptr);
    EXPECT_EQ(frame->m_config, wxConfigBase::Get(false));
    EXPECT_TRUE(wxDirExists(m_home + "/.tolvan"));
    EXPECT_EQ(GetSettingsFolder(), m_home + "/.tolvan/");
}

// A layout with the Files pane and the build tool bar hidden, saved by a
// frame of its own.
std::string hiddenLayout()
{
    auto* frame = new QzGuiFrame(nullptr, wxID_ANY, "layout");
    frame->m_auiManager.GetPane("p_files").Hide();
    frame->m_auiManager.GetPane("tb_build").Hide();
    std::string perspective = frame->m_auiManager.SavePerspective().utf8_string();
    frame->Destroy();
    qztest::Flush();
    return perspective;
}

TEST_F(FrameTest, SavedLayoutOnlyWithAcceptedGeometryAndRestorePerspective)
{
    std::string layout = hiddenLayout();
    struct Case {
        const char* geometry;
        const char* restore;
        bool filesShown;
    } cases[] = {
        {"GuiWidth=640\nGuiHeight=480\nGuiXpos=20\nGuiYpos=30\n", "", false},
        {"GuiWidth=640\nGuiHeight=480\nGuiXpos=20\nGuiYpos=30\n", "RestorePerspective=0\n", true},
        {"GuiWidth=640\nGuiHeight=480\nGuiXpos=0\nGuiYpos=30\n", "", true},
    };
    for (const Case& c : cases) {
        writeLocal(std::string("[Settings]\n") + c.geometry + c.restore + "GuiPerspective=" + layout + "\n");
        QzGuiFrame* frame = makeFrame();
        EXPECT_EQ(frame->m_auiManager.GetPane("p_files").IsShown(), c.filesShown) << c.geometry << c.restore;
        EXPECT_TRUE(frame->m_auiManager.GetPane("tb_build").IsShown())
            << "tool bars are shown whatever the layout said";
        frame->Destroy();
        qztest::Flush();
    }
}

TEST_F(FrameTest, CVerifierCommandsOnlyWhenTheSystemFileSupportsThem)
{
    writeSystem("[Settings]\nSupportJqxProjects=1\n");
    QzGuiFrame* with = makeFrame();
    EXPECT_TRUE(g_supportJqxProjects);
    EXPECT_FALSE(g_supportQzProjects);
    EXPECT_NE(with->GetMenuBar()->FindItem(IdOptionsCompilers), nullptr);
    EXPECT_NE(with->GetMenuBar()->FindItem(IdHelpJqxReference), nullptr);
    EXPECT_NE(with->m_tbDocs->FindTool(IdHelpJqxReference), nullptr);
    with->Destroy();
    qztest::Flush();

    writeSystem("[Settings]\n");
    QzGuiFrame* without = makeFrame();
    EXPECT_FALSE(g_supportJqxProjects);
    EXPECT_EQ(without->GetMenuBar()->FindItem(IdOptionsCompilers), nullptr);
    EXPECT_EQ(without->GetMenuBar()->FindItem(IdHelpJqxReference), nullptr);
    EXPECT_EQ(without->m_tbDocs->FindTool(IdHelpJqxReference), nullptr);
    EXPECT_EQ(without->m_tbDocs->GetToolCount(), 2);
    // Enabling a removed command is quietly left alone.
    without->EnableCommand(IdHelpJqxReference, false);
    without->EnableCommand(IdOptionsCompilers, true);
}

TEST_F(FrameTest, FileMenuEndsWithExitAndHelpAndOptionsAreEnabled)
{
    QzGuiFrame* frame = makeFrame();
    wxMenu* file = frame->GetMenuBar()->GetMenu(0);
    EXPECT_EQ(file->FindItemByPosition(file->GetMenuItemCount() - 1)->GetId(), IdExit);
    wxMenuBar* bar = frame->GetMenuBar();
    for (int id : {IdExit, IdHelpUserGuide, IdHelpLanguageReference, IdOptionsEditor,
                   IdOptionsJobPriority, IdOptionsBuildManagement, IdOptionsMiscellaneous, IdAbout})
        EXPECT_TRUE(bar->IsEnabled(id)) << id;
    EXPECT_FALSE(bar->IsEnabled(IdExportUml));
    EXPECT_TRUE(frame->m_tbDocs->GetToolEnabled(IdHelpUserGuide));
}

// The main window as the program's first window: under a window manager the
// toolkit lays it out at two pixels by one before the manager sizes it, and
// nothing in it may ask for room it cannot have (GTK and pixman complain).
// It runs in a program of its own on a display of its own with a window
// manager (the harness shows a window of each kind before the tests, and
// the shared display has no window manager).
TEST_F(FrameTest, AsTheProgramsFirstWindowItShowsWithoutToolkitComplaints)
{
    std::string output;
    if (qztest::RunOnOwnDisplay(&output)) {
        EXPECT_EQ(output.find("pixman"), std::string::npos) << output;
        return;
    }
    QzGuiFrame* frame = makeFrame();
    // Shared with the handler, which may still run after this test's end
    // (the frame goes at the next idle time).
    auto drawn = std::make_shared<bool>(false);
    frame->GetStatusBar()->Bind(wxEVT_PAINT, [drawn](wxPaintEvent& event) {
        *drawn = true;
        event.Skip();
    });
    ASSERT_TRUE(qztest::RunUntil([&] { return *drawn && frame->GetMenuBar()->IsShown(); }));
    qztest::Flush();
    EXPECT_EQ(frame->GetMinSize(), wxSize(300, 400));
    frame->Destroy();
}

// The main window opens wholly on a screen of each size users have, under
// a window manager: for a fresh user centred in the work area at 800x500
// with its frame, shrunk where the screen is smaller; at a saved place that
// is on the screen, and centred (shrunk to the work area where larger)
// where the saved place is not wholly on it.  Each run is a program of its
// own on a display of its own, whose first window (the one whose show
// waits for the manager) opens with the first geometry of the run, the
// others then one after another.
TEST_F(FrameTest, OpensWhollyOnTheScreenAtEachSize)
{
    const char* const kSaved = "QZ_SAVED_GEOMETRIES";
    const wxRect fresh;  // nothing saved
    const wxRect onScreen(20, 30, 640, 480), toTheRight(850, 300, 640, 480);
    const wxRect huge(10, 10, 3000, 2000), fromLarger(20, 30, 1200, 900);
    if (!qztest::OnOwnDisplay()) {
        const struct {
            wxSize screen;
            std::vector<wxRect> geometries;
        } runs[] = {
            {{800, 600}, {fresh, onScreen, toTheRight}},
            {{800, 600}, {huge}},
            {{800, 600}, {fromLarger}},
            {{800, 600}, {toTheRight}},
            {{1024, 768}, {fresh, onScreen, toTheRight}},
            {{1024, 768}, {wxRect(1, 1, 1024, 768)}},
            {{1024, 768}, {fromLarger}},
            {{1366, 768}, {fresh, onScreen, toTheRight}},
            {{1366, 768}, {huge, wxRect(-500, 600, 640, 480)}},
            {{1600, 1000}, {fresh, onScreen, toTheRight}},
            {{1600, 1000}, {huge}},
        };
        for (const auto& run : runs) {
            wxString geometries;
            for (const wxRect& saved : run.geometries)
                geometries += wxString::Format("%d %d %d %d;", saved.width, saved.height, saved.x, saved.y);
            SCOPED_TRACE(wxString::Format("%dx%d: %s", run.screen.x, run.screen.y, geometries).utf8_string());
            wxSetEnv(kSaved, geometries);
            qztest::OwnDisplay display;
            display.screen = run.screen;
            display.coldStart = true;
            qztest::RunOnOwnDisplay(display);
        }
        wxUnsetEnv(kSaved);
        return;
    }
    const wxRect area = wxDisplay().GetClientArea();
    const auto centred = [&](int width, int height) {
        const wxSize size(std::min(width, area.width), std::min(height, area.height));
        return wxRect(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2, size.x, size.y);
    };
    wxString geometries;
    ASSERT_TRUE(wxGetEnv(kSaved, &geometries));
    for (const wxString& geometry : wxSplit(geometries, ';', '\0')) {
        if (geometry.empty())
            continue;
        SCOPED_TRACE(geometry.utf8_string());
        wxRect saved;
        ASSERT_EQ(sscanf(geometry.utf8_str(), "%d %d %d %d", &saved.width, &saved.height, &saved.x, &saved.y), 4);
        writeLocal(saved.IsEmpty() ? std::string("[Settings]\n")
                                   : wxString::Format("[Settings]\nGuiWidth=%d\nGuiHeight=%d\nGuiXpos=%d\nGuiYpos=%d\n",
                                                      saved.width, saved.height, saved.x, saved.y)
                                         .utf8_string());
        const wxRect expected = saved.IsEmpty()          ? centred(800, 500)
                                : area.Contains(saved) ? saved
                                                       : centred(saved.width, saved.height);
        QzGuiFrame* frame = makeFrame();
        // Placed once the window manager's part is done and the window has
        // held its place and size for a few turns.
        wxRect placed;
        qztest::ToolkitSettle settle(5);
        ASSERT_TRUE(qztest::RunUntil([&] {
            placed = qztest::ToolkitFrameRect(*frame);
            std::vector<int> shown;
            // Until the manager has put its frame round the window (slow on
            // a loaded machine) the frame is the window's own.
            const bool framed = placed.width > qztest::ToolkitWindowRect(*frame).width;
            if (frame->IsShownOnScreen() && frame->GetMenuBar()->IsShown() && framed)
                shown = {placed.x, placed.y, placed.width, placed.height};
            return settle.Settled(std::move(shown));
        }));
        EXPECT_TRUE(area.Contains(placed)) << "at " << placed.x << "," << placed.y << " " << placed.width << "x"
                                           << placed.height << " in a work area of " << area.width << "x"
                                           << area.height;
        EXPECT_EQ(placed, expected) << "at " << placed.x << "," << placed.y << " " << placed.width << "x"
                                    << placed.height;
        frame->Destroy();
        qztest::Flush();
    }
}

// Every tool of the four tool bars stays reachable in a window as wide as
// a maximised one on a screen of 1024x768 and of 800x600, and as narrow as
// the window goes: each bar, grip included, lies inside the window's client
// area, clear of the others, and each tool on it is shown whole or, for a
// bar cut short, listed behind its overflow button, which is shown.  The
// configuration choice, which no overflow lists, is shown whole.  More runs
// have the toolkit's text half as large again and twice as large
// (frame_construction.cmake).
TEST_F(FrameTest, EveryToolStaysReachableInANarrowWindow)
{
    QzGuiFrame* frame = makeFrame();
    ASSERT_TRUE(qztest::RunUntil([&] { return frame->IsShownOnScreen() && frame->GetMenuBar()->IsShown(); }));
    // Also as narrow as the window goes (its menu bar's width), where the
    // project tool bar alone is wider than the window.
    qztest::checkEveryToolReachable(frame, {wxSize(1024, 768), wxSize(800, 600), wxSize(300, 600)});
    EXPECT_FALSE(qztest::SaveArtifactScreenshot(*frame, "main-window-narrow.png").empty());
}

TEST_F(FrameTest, ScreenshotOfTheMainWindowShowsItWhateverCoversIt)
{
    QzGuiFrame* frame = makeFrame();
    frame->Raise();
    ASSERT_TRUE(qztest::RunUntil([&] { return frame->IsShownOnScreen(); }));
    // Another program's window over it, as on the shared test display.
    auto* cover = new wxFrame(nullptr, wxID_ANY, "cover", frame->GetScreenPosition(), frame->GetSize(),
                              wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP);
    cover->SetBackgroundColour(*wxRED);
    cover->Show();
    ASSERT_TRUE(qztest::RunUntil([&] { return cover->IsShownOnScreen(); }));
    // The window manager places a new window where it likes: moved over the
    // frame once it is up.
    cover->Move(frame->GetScreenPosition());
    cover->Raise();
    ASSERT_TRUE(qztest::RunUntil([&] { return cover->GetScreenPosition() == frame->GetScreenPosition(); }));
    qztest::Flush();

    const wxString path = qztest::SaveArtifactScreenshot(*frame, "main-window.png");
    ASSERT_FALSE(path.empty());
    wxImage shot(path, wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(shot.IsOk());
    // The frame's own window: its client area and menu bar, without the
    // window manager's decorations.
    EXPECT_GE(shot.GetWidth(), frame->GetClientSize().x);
    EXPECT_GT(shot.GetHeight(), frame->GetClientSize().y);
    EXPECT_LE(shot.GetWidth(), frame->GetSize().x);
    long red = 0;
    for (int y = 0; y < shot.GetHeight(); ++y)
        for (int x = 0; x < shot.GetWidth(); ++x)
            if (shot.GetRed(x, y) == 255 && shot.GetGreen(x, y) == 0 && shot.GetBlue(x, y) == 0)
                ++red;
    EXPECT_LT(red, long(shot.GetWidth()) * shot.GetHeight() / 100) << "the covering window is in the picture";
    cover->Destroy();
}

}  // namespace
