// What the main window's tool bar tests share: every tool of the four bars
// is reachable at a window size.
#pragma once

#include <algorithm>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>
#include <wx/aui/auibar.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include "GuiHarness.hpp"
#include "gui/QzGuiFrame.hpp"

namespace qztest {

inline wxString rectText(const wxRect& rect)
{
    return wxString::Format("%d,%d %dx%d", rect.x, rect.y, rect.width, rect.height);
}

// Sets `frame` to each of `sizes` in turn and checks, once laid out, that
// every tool of its four bars is reachable: each bar lies inside the
// window's client area, clear of the others, and each tool on it is shown
// whole or, for a bar cut short, listed behind its overflow button, which
// is shown; the configuration choice, which no overflow lists, is shown
// whole.
inline void checkEveryToolReachable(QzGuiFrame* frame, const std::vector<wxSize>& sizes)
{
    wxAuiToolBar* const bars[] = {frame->m_tbProject, frame->m_tbBuild, frame->m_tbEdit, frame->m_tbDocs};
    for (const wxSize& size : sizes) {
        SCOPED_TRACE(wxString::Format("%dx%d", size.x, size.y).utf8_string());
        frame->SetSize(size);
        // Laid out once the toolkit has given each bar the size it has, and
        // the window has settled as the toolkit shows it.
        qztest::ToolkitSettle settle;
        ASSERT_TRUE(qztest::RunUntil([&] {
            const bool laidOut = std::all_of(std::begin(bars), std::end(bars), [](wxAuiToolBar* bar) {
                return bar->GetSize().x > 1 && qztest::ToolkitScreenRect(*bar).GetSize() == bar->GetSize();
            });
            const bool settled = settle.Settled(*frame);
            if (!laidOut)
                settle.Restart();
            return laidOut && settled;
        }));
        if (size.x > 300) {
            EXPECT_EQ(frame->GetSize(), size);
        }
        const wxRect client(frame->ClientToScreen(wxPoint(0, 0)), frame->GetClientSize());
        std::vector<wxRect> placed;
        for (wxAuiToolBar* bar : bars) {
            const wxRect rect = qztest::ToolkitScreenRect(*bar);
            const wxString name = frame->m_auiManager.GetPane(bar).caption;
            SCOPED_TRACE(name.utf8_string());
            EXPECT_TRUE(bar->IsShownOnScreen());
            EXPECT_TRUE(client.Contains(rect)) << rectText(rect) << " in the client area " << rectText(client);
            for (const wxRect& other : placed)
                EXPECT_FALSE(other.Intersects(rect)) << rectText(rect) << " over " << rectText(other);
            placed.push_back(rect);
            const wxRect inside(wxPoint(0, 0), bar->GetClientSize());
            for (size_t i = 0; i < bar->GetToolCount(); ++i) {
                wxAuiToolBarItem* tool = bar->FindToolByIndex(int(i));
                if (tool->GetKind() == wxITEM_SEPARATOR)
                    continue;
                const wxString what = tool->GetWindow() != nullptr ? wxString("the configuration choice")
                                                                   : wxString::Format("tool %d", tool->GetId());
                if (bar->GetToolFitsByIndex(int(i))) {
                    EXPECT_TRUE(inside.Contains(bar->GetToolRect(tool->GetId())))
                        << what << " at " << rectText(bar->GetToolRect(tool->GetId())) << " in a bar of "
                        << rectText(inside);
                } else {
                    EXPECT_EQ(tool->GetWindow(), nullptr) << what << " is cut off";
                    EXPECT_TRUE(bar->GetOverflowVisible()) << what << " is cut off without an overflow button";
                }
            }
        }
    }
}


}  // namespace qztest
