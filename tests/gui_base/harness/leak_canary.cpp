// Leaks on purpose in its own event handlers, called from inside the
// toolkit's libraries, so that a check can see the GUI tests' leak report
// name them with the suppressions those tests run under: a suppression that
// names a library the program's handlers are called from would hide them.
// Usage: qz_leak_canary styled-text|paint
//   styled-text: a handler of the styled-text control's change notification;
//   paint: a paint handler, called from the toolkit's drawing.
#include <cstdio>
#include <cstring>
#include <string>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/stc/stc.h>

namespace {

// Written and cleared, so that the block is filled but no longer reachable.
char* volatile g_lastBlock = nullptr;

__attribute__((noinline)) void loseBlock(std::size_t size)
{
    char* block = new char[size];
    std::memset(block, 0x5a, size);
    g_lastBlock = block;
    g_lastBlock = nullptr;
}

__attribute__((noinline)) void leakInStyledTextHandler(wxStyledTextEvent& event)
{
    loseBlock(4001);
    event.Skip();
}

bool g_painted = false;

__attribute__((noinline)) void leakInPaintHandler(wxWindow* window)
{
    wxPaintDC dc(window);
    if (!g_painted)
        loseBlock(2001);
    g_painted = true;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string kind = argc > 1 ? argv[1] : "";
    if (kind != "styled-text" && kind != "paint") {
        std::fprintf(stderr, "usage: qz_leak_canary styled-text|paint\n");
        return 2;
    }
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot start the toolkit (is DISPLAY set?)\n");
        return 2;
    }
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "leak canary", wxPoint(0, 0), wxSize(300, 200));
        if (kind == "styled-text") {
            auto* text = new wxStyledTextCtrl(frame, wxID_ANY);
            text->Bind(wxEVT_STC_MODIFIED, &leakInStyledTextHandler);
            text->SetText("changed");
        } else {
            frame->Bind(wxEVT_PAINT, [frame](wxPaintEvent&) { leakInPaintHandler(frame); });
            frame->Show();
            for (int turn = 0; turn < 500 && !g_painted; ++turn) {
                wxTheApp->ProcessPendingEvents();
                loop.DispatchTimeout(10);
            }
            if (!g_painted)
                std::fprintf(stderr, "the frame was never painted\n");
        }
        frame->Destroy();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
    wxEntryCleanup();
    return 0;
}
