#include "gui/QzGuiApp.hpp"

#include <csignal>
#include <cwchar>
#include <new>

#include <wx/apptrait.h>
#include <wx/clipbrd.h>
#include <wx/cmdline.h>
#include <wx/image.h>
#include <wx/msgdlg.h>

#include "cpp/Except.hpp"
#include "editor/Edit.hpp"
#include "gui/EditorNotebook.hpp"
#include "gui/QzGuiFrame.hpp"
#include "gui_base/DialogKeys.hpp"
#include "gui_base/GuiAssert.hpp"
#include "gui_base/GuiUtils.hpp"
#include "model/GuiServices.hpp"
#include "os/OsLib.hpp"

wxBEGIN_EVENT_TABLE(QzGuiApp, wxApp)
    EVT_ACTIVATE_APP(QzGuiApp::OnActivateApp)
wxEND_EVENT_TABLE()

wxAppConsole* CreateQzGuiApp()
{
    wxAppConsole::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "qzgui");
    return new QzGuiApp;
}

QzGuiApp& wxGetApp()
{
    return *static_cast<QzGuiApp*>(wxApp::GetInstance());
}

QzGuiFrame* GetMainFrame()
{
    auto* app = dynamic_cast<QzGuiApp*>(wxApp::GetInstance());
    return app != nullptr ? app->m_frame : nullptr;
}

namespace {

// Return in every dialog of the program (see DialogKeys.hpp).
qzgui::DialogKeyFilter& dialogKeys()
{
    static qzgui::DialogKeyFilter filter;
    return filter;
}

}  // namespace

QzGuiApp::QzGuiApp()
{
    wxEvtHandler::AddFilter(&dialogKeys());
}

QzGuiApp::~QzGuiApp()
{
    wxEvtHandler::RemoveFilter(&dialogKeys());
}

void QzGuiApp::OnInitCmdLine(wxCmdLineParser& parser)
{
    static const wxCmdLineEntryDesc entries[] = {
        {wxCMD_LINE_PARAM, nullptr, nullptr, "project-file", wxCMD_LINE_VAL_STRING,
         wxCMD_LINE_PARAM_OPTIONAL},
        {wxCMD_LINE_SWITCH, "r", "repeat", "repeat build/check/verify command forever",
         wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, "?", "help", "display help", wxCMD_LINE_VAL_NONE,
         wxCMD_LINE_OPTION_HELP},
        {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
    };
    parser.SetDesc(entries);
}

bool QzGuiApp::OnCmdLineParsed(wxCmdLineParser& parser)
{
    if (parser.GetParamCount() > 0)
        m_projectFile = parser.GetParam(0);
    m_repeat = parser.Found("r");
    return true;
}

namespace {

class ProgramTraits : public wxGUIAppTraits {
public:
    wxLog* CreateLogTarget() override { return CreateProgramLog(); }
};

}  // namespace

wxAppTraits* QzGuiApp::CreateTraits()
{
    return new ProgramTraits;
}

bool QzGuiApp::OnInit()
{
    // A file-size limit (ulimit -f) makes a write fail with EFBIG, which a
    // save reports and recovers from, instead of ending the program half way
    // through it.  The job runner starts its children with every signal at
    // its default.
    std::signal(SIGXFSZ, SIG_IGN);
    if (!wxApp::OnInit())
        return false;
    if (wxImage::FindHandler(wxBITMAP_TYPE_XPM) == nullptr)
        wxImage::AddHandler(new wxXPMHandler);
    m_imageList.reset(new wxSystemImageList);
    m_frame = new QzGuiFrame(nullptr, wxID_ANY, GetAppTitle(), wxDefaultPosition, wxDefaultSize,
                             wxDEFAULT_FRAME_STYLE);
    m_frame->ProcessStartupOptions(m_projectFile, m_repeat);
    try {
        wxString programPath = argc > 0 ? wxString(argv[0]) : wxString();
        qzrt::_eHndl<qzrt::Environment> environment(new qzrt::Environment(programPath.wc_str()));
        qzgui::RegisterLanguageLexer();
        m_frame->SetEnvironment(environment);
        qzrt::installGuiServices(&GetModelGuiServices());
        m_frame->Show(true);
        return true;
    } catch (const std::bad_alloc&) {
        std::wcsncpy(m_errorText, L"Memory allocation failure!\n", 511);
    } catch (const qzrt::_xCeption& exception) {
        exception.formatMessage(m_errorText, 512);
    }
    ShowFatalError();
    return false;
}

int QzGuiApp::OnExit()
{
    if (qzrt::installedGuiServices() == &GetModelGuiServices())
        qzrt::installGuiServices(nullptr);
    return wxApp::OnExit();
}

void QzGuiApp::CleanUp()
{
    // Each selection made in an editor is offered to other programs as the X
    // primary selection: the editing control hands the clipboard a copy of
    // the text, which the clipboard frees at exit only for the regular
    // clipboard, not for the primary selection.  It is given up here, on the
    // way out of the program and of every test program that runs under this
    // application object, while the toolkit still runs.
    wxClipboard* clipboard = wxTheClipboard;
    clipboard->UsePrimarySelection(true);
    if (clipboard->Open()) {
        clipboard->Clear();
        clipboard->Close();
    }
#ifdef __WXGTK__
    // Another program may have taken the selection a moment ago, before its
    // notice (which frees the copy) was handled: Clear then leaves the copy.
    clipboard->GTKClearData(wxClipboard::Primary);
#endif
    clipboard->UsePrimarySelection(false);
    wxApp::CleanUp();
}

int QzGuiApp::RunLoop()
{
    int result = wxApp::OnRun();
    return result != 0 ? result : m_exitCode;
}

int QzGuiApp::OnRun()
{
    try {
        return RunLoop();
    } catch (const std::bad_alloc&) {
        std::wcsncpy(m_errorText, L"Memory allocation failure!\n", 511);
    } catch (const qzrt::_xCeption& exception) {
        exception.formatMessage(m_errorText, 512);
    }
    ShowFatalError();
    return 255;
}

void QzGuiApp::ShowFatalError()
{
    m_errorText[511] = L'\0';
    wxMessageBox(m_errorText, GetAppTitle(), wxICON_EXCLAMATION, m_frame);
}

void QzGuiApp::OnActivateApp(wxActivateEvent& event)
{
    if (event.GetActive() && m_frame != nullptr)
        m_frame->GetEventHandler()->QueueEvent(event.Clone());
    event.Skip();
}
