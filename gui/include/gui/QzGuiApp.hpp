// The application object: parses the command line, creates the main window
// and turns a memory exhaustion or runtime exception that escapes the event
// loop into a message box and exit code 255.
#pragma once

#include <wx/app.h>
#include <wx/sharedptr.h>
#include <wx/string.h>

#include "gui_base/GuiUtils.hpp"

class QzGuiFrame;
class wxCmdLineParser;
namespace qzrt {
class GuiServices;
}

class QzGuiApp : public wxApp {
public:
    QzGuiApp();
    ~QzGuiApp() override;

    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;
    // Gives up the X primary selection before the toolkit shuts down.
    void CleanUp() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    // Traits whose log target is the program's (CreateProgramLog): what the
    // program logs is shown in boxes that keep long paths on the screen.
    wxAppTraits* CreateTraits() override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;

    // The file-type icons, or null before start-up made them.
    wxSystemImageList* GetImageList() const { return m_imageList.get(); }
    // The fatal error box with m_errorText.
    void ShowFatalError();

    QzGuiFrame* m_frame = nullptr;
    int m_exitCode = 0;
    wchar_t m_errorText[512] = {};
    wxString m_projectFile;
    bool m_repeat = false;
    wxSharedPtr<wxSystemImageList> m_imageList;

private:
    void OnActivateApp(wxActivateEvent& event);
    // Runs the event loop; OnRun's handling of escaping exceptions wraps it.
    int RunLoop();

    wxDECLARE_EVENT_TABLE();
};

// Creates the application object for the toolkit's entry (after checking
// that the toolkit was built as this program expects).
wxAppConsole* CreateQzGuiApp();
QzGuiApp& wxGetApp();
// The main window, or null before start-up created it.
QzGuiFrame* GetMainFrame();
// The GUI's services to the model layer (questions, messages, yielding and
// the job's temporary files), installed while the application runs.
qzrt::GuiServices& GetModelGuiServices();
