// Construction of the main window and the enabling of its commands by state.
#include "gui/QzGuiFrame.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include <wx/aui/auibar.h>
#include <wx/aui/dockart.h>
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/dcclient.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include "gui/EditorNotebook.hpp"
#include "gui/FileHistory.hpp"
#include "gui/FilesControl.hpp"
#include "gui/OutputBox.hpp"
#include "gui_base/CommandIds.hpp"
#include "gui_base/CommandTables.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "gui_base/GuiAssert.hpp"
#include "gui_base/GuiUtils.hpp"
#include "gui_base/Pictures.hpp"
#include "gui_base/WindowPlace.hpp"

bool g_supportJqxProjects = false;
bool g_supportQzProjects = true;

const wxColour kErrorBackground(244, 220, 220);
const wxColour kWarningBackground(255, 255, 128);
const wxColour kInfoBackground(180, 255, 180);

namespace {

const wxColour kBlack(0, 0, 0);

// The status bar: a field is redrawn after its text changes only while the
// bar has room for it.  Before the window is laid out the bar is a pixel or
// two high, and asking to redraw a field of negative height makes pixman
// report an invalid rectangle; the text is drawn with the bar's first paint.
class StatusLine : public wxStatusBar {
public:
    StatusLine(wxWindow* parent, wxWindowID id, long style, const wxString& name)
        : wxStatusBar(parent, id, style, name)
    {
    }

protected:
    void DoUpdateStatusText(int number) override
    {
        wxRect field;
        if (GetFieldRect(number, field) && field.width > 0 && field.height > 0)
            wxStatusBar::DoUpdateStatusText(number);
    }
};

struct ToolBarPane {
    const char* name;
    const char* caption;
    int position;
};

}  // namespace

QzGuiFrame::QzGuiFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                       const wxSize& size, long style)
    : wxFrame(parent, id, title, position, size, style),
      m_auiManager(nullptr, wxAUI_MGR_DEFAULT),
      m_errorStyle(kBlack, kErrorBackground),
      m_warningStyle(kBlack, kWarningBackground),
      m_infoStyle(kBlack, kInfoBackground)
{
    m_auiManager.SetManagedWindow(this);
    SetSizeHints(300, 400);
    {
        wxIcon icon;
        icon.CopyFromBitmap(GetAppIconBitmap());
        SetIcon(icon);
    }
    SetMenuBar(CreateMenuBar());
    CreateToolbars();

    wxStatusBar* status = CreateStatusBar(3, wxSTB_DEFAULT_STYLE, 0, "status_line");
    {
        wxClientDC dc(status);
        dc.SetFont(status->GetFont());
        // The widest position the editor can show: its lines and columns
        // are counted in ints.
        const long largest = std::numeric_limits<int>::max();
        const wxString sample = FormatLineColumn(largest, largest);
        // The text, the field's margins on both sides and, as the last
        // field, the window's size grip.
        const int margins = 2 * (status->GetBorderX() + dc.GetCharWidth()) + 2 * dc.GetCharHeight();
        const int widths[] = {-1, -2, dc.GetTextExtent(sample).GetWidth() + margins};
        status->SetStatusWidths(3, widths);
    }
    SetStatusMessage(wxString("Welcome to ") + GetAppTitle() + "!");

    m_config = CreateSettingsStore(GetSystemSettingsFile());
    delete wxConfigBase::Set(m_config);

    g_supportJqxProjects = ReadConfigBool(SettingsKey::SupportJqxProjects, false);
    g_supportQzProjects = ReadConfigBool(SettingsKey::SupportQzProjects, false);

    m_baseTitle = GetAppTitle();
    SetTitle(m_baseTitle);

    m_fileHistory = new FileHistory(8, wxID_FILE1);
    if (wxMenuBar* bar = GetMenuBar()) {
        int file = bar->FindMenu("File");
        if (file != wxNOT_FOUND)
            m_fileHistory->UseMenu(bar->GetMenu(size_t(file)));
    }
    m_fileHistory->Load(*m_config);

    long width = ReadConfigLong(SettingsKey::GuiWidth, 0);
    long height = ReadConfigLong(SettingsKey::GuiHeight, 0);
    long x = ReadConfigLong(SettingsKey::GuiXpos, 0);
    long y = ReadConfigLong(SettingsKey::GuiYpos, 0);
    m_geometryRestored = IsGeometryAcceptable(width, height, x, y);
    // Wholly on a screen: at the saved place where that is on one now, else
    // centred in the work area, shrunk to it where it is smaller (800x500
    // with the frame on an 800x600 screen).
    const wxRect wanted =
        m_geometryRestored ? wxRect(int(x), int(y), int(width), int(height)) : wxRect(0, 0, 800, 500);
    SetSize(qzgui::PlaceOnScreen(wanted, m_geometryRestored));

    const ToolBarPane panes[] = {
        {"tb_project", "Project Toolbar", 0},
        {"tb_build", "Build Toolbar", 1},
        {"tb_edit", "Editor Toolbar", 2},
        {"tb_docs", "Documentation Toolbar", 3},
    };
    wxAuiToolBar* bars[] = {m_tbProject, m_tbBuild, m_tbEdit, m_tbDocs};
    for (int i = 0; i < 4; ++i) {
        m_auiManager.AddPane(bars[i], wxAuiPaneInfo()
                                          .Name(panes[i].name)
                                          .Caption(panes[i].caption)
                                          .ToolbarPane()
                                          .Top()
                                          .Position(panes[i].position)
                                          .CloseButton(false));
    }

    // The panes' captions are as high as their font needs: the art's own
    // height is a pixel size made for a text scale of 1.
    if (wxAuiDockArt* art = m_auiManager.GetArtProvider()) {
        wxClientDC dc(this);
        dc.SetFont(art->GetFont(wxAUI_DOCKART_CAPTION_FONT));
        const int needed = dc.GetCharHeight() + 4;
        if (art->GetMetric(wxAUI_DOCKART_CAPTION_SIZE) < needed)
            art->SetMetric(wxAUI_DOCKART_CAPTION_SIZE, needed);
    }

    m_results = new OutputBoxTextCtrl(this, IdResultsWindow);
    m_auiManager.AddPane(m_results, wxAuiPaneInfo()
                                        .Name("p_results")
                                        .Caption("Results")
                                        .Bottom()
                                        .CloseButton(false)
                                        .MaximizeButton(true)
                                        .MinSize(100, 50));

    m_filesControl = new FilesControl(this, IdProjectTree);
    m_filesControl->m_projectManager = &m_projectManager;
    m_filesControl->m_environment = &m_environment;
    m_auiManager.AddPane(m_filesControl, wxAuiPaneInfo()
                                             .Name("p_files")
                                             .Caption("Files")
                                             .Left()
                                             .CloseButton(false)
                                             .MinSize(100, 100));

    m_editorNotebook = new EditorNotebook(this, IdEditorNotebook);
    m_auiManager.AddPane(m_editorNotebook,
                         wxAuiPaneInfo().Name("p_editor").CenterPane().Hide().MinSize(100, 100));

    if (m_geometryRestored && ReadConfigBool(SettingsKey::RestorePerspective, true)) {
        wxString perspective = ReadConfigString(SettingsKey::GuiPerspective, L"");
        if (!perspective.empty())
            m_auiManager.LoadPerspective(perspective, false);
    }
    for (const char* name : {"tb_project", "tb_build", "tb_docs", "tb_edit"})
        m_auiManager.GetPane(name).Show();
    ArrangeToolBars();
    m_auiManager.Update();

    // The menus' accelerators are looked up before the focused window gets
    // the key: the editor's key map and the text and tree controls' own key
    // bindings would otherwise take some of them first.
    Bind(wxEVT_CHAR_HOOK, &QzGuiFrame::OnMenuKey, this);

    InitialiseCommands();
    CreateOutputHandling();
    SetFrameServices(this);
}

QzGuiFrame::~QzGuiFrame()
{
    if (GetFrameServices() == this)
        SetFrameServices(nullptr);
    DestroyOutputHandling();
    if (wxConfigBase* config = wxConfigBase::Get(false))
        config->Flush();
    m_auiManager.UnInit();
    delete m_fileHistory;
    m_fileHistory = nullptr;
}

// Under a window manager that reports its frame extents, the toolkit shows a
// program's first window only once it knows them: the window is realized
// two pixels by one, and the toolkit lays it out at that size when it is
// finally shown, before the window manager gives it its real size (at the
// first try, constrained only by the minimum size).  The menu bar cannot
// be narrower than its items, and GTK reports "extra_space >= 0" each time
// it is laid out narrower.  So while the show waits, the menu bar is hidden
// and the minimum size is the window's own; both come back once the window
// has its size, which is when its status bar is first drawn.  The waiting
// window is moved to its place, where the manager finds it (see
// KeepPlaceOfWaitingShow).
bool QzGuiFrame::Show(bool show)
{
    const bool wasShown = IsShown();
    const bool changed = wxFrame::Show(show);
#ifdef __WXGTK__
    if (show && !wasShown && m_deferShow)
        qzgui::KeepPlaceOfWaitingShow(*this);
    if (show && !wasShown && m_deferShow && GetMenuBar() != nullptr && GetMenuBar()->IsShown()
        && GetStatusBar() != nullptr) {
        GetMenuBar()->Hide();
        m_minSizeAfterShow = GetMinSize();
        SetMinSize(GetSize());
        GetStatusBar()->Bind(wxEVT_PAINT, &QzGuiFrame::OnFirstPaintAfterDeferredShow, this);
    }
#endif
    return changed;
}

void QzGuiFrame::OnFirstPaintAfterDeferredShow(wxPaintEvent& event)
{
    event.Skip();
    // GTK draws the window only once the window manager has given it its
    // size: the menu bar can come back now.
    if (GetStatusBar() != nullptr)
        GetStatusBar()->Unbind(wxEVT_PAINT, &QzGuiFrame::OnFirstPaintAfterDeferredShow, this);
    CallAfter([this] {
        if (GetMenuBar() != nullptr)
            GetMenuBar()->Show();
        SetMinSize(m_minSizeAfterShow);
    });
}

wxStatusBar* QzGuiFrame::OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name)
{
    auto* status = new StatusLine(this, id, style, name);
    status->SetFieldsCount(number);
    return status;
}

bool QzGuiFrame::IsGeometryAcceptable(long width, long height, long x, long y)
{
    return qzgui::AcceptsSavedGeometry(width, height, x, y);
}

bool QzGuiFrame::ArrangeToolBars()
{
    const int width = GetClientSize().x;
    if (width <= 0)
        return false;
    wxAuiDockArt* art = m_auiManager.GetArtProvider();
    const int borders = 2 * (art != nullptr ? art->GetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE) : 1);
    // The tool bars docked at the top, by layer, in their rows' order.
    struct Bar {
        wxAuiPaneInfo* pane;
        wxAuiToolBar* tools;
        int width;  // with all its tools
    };
    std::map<int, std::vector<Bar>> layers;
    wxAuiPaneInfoArray& panes = m_auiManager.GetAllPanes();
    for (size_t i = 0; i < panes.size(); ++i) {
        wxAuiPaneInfo& pane = panes[i];
        auto* tools = dynamic_cast<wxAuiToolBar*>(pane.window);
        if (tools == nullptr || !pane.IsToolbar() || !pane.IsShown() || !pane.IsDocked()
            || pane.dock_direction != wxAUI_DOCK_TOP)
            continue;
        // Its width with every tool shown, without the overflow button (the
        // bar measures itself as it is).
        if (tools->GetOverflowVisible()) {
            tools->SetOverflowVisible(false);
            tools->Realize();
        }
        layers[pane.dock_layer].push_back({&pane, tools, tools->GetBestSize().x + borders});
    }
    bool changed = false;
    for (auto& [layer, bars] : layers) {
        std::sort(bars.begin(), bars.end(), [](const Bar& a, const Bar& b) {
            return std::make_pair(a.pane->dock_row, a.pane->dock_pos)
                   < std::make_pair(b.pane->dock_row, b.pane->dock_pos);
        });
        // Rows as they are while each fits the window; once one does not,
        // each bar goes on the row of the bar before it where it fits and
        // on a new row where it does not.
        std::map<int, int> rowWidths;
        for (const Bar& bar : bars)
            rowWidths[bar.pane->dock_row] += bar.width;
        const bool fits = std::all_of(rowWidths.begin(), rowWidths.end(),
                                      [width](const std::pair<const int, int>& row) { return row.second <= width; });
        int row = bars.front().pane->dock_row;
        int used = 0;
        int position = 0;
        for (const Bar& bar : bars) {
            if (!fits) {
                if (used > 0 && used + bar.width > width) {
                    ++row;
                    used = 0;
                    position = 0;
                }
                if (bar.pane->dock_row != row || bar.pane->dock_pos != position) {
                    bar.pane->Row(row).Position(position);
                    changed = true;
                }
                used += bar.width;
                ++position;
            }
            // A bar wider than the window on a row of its own ends in its
            // overflow button, which lists the tools cut off.
            wxSize best = bar.tools->GetBestSize();
            if (bar.width > width) {
                bar.tools->SetOverflowVisible(true);
                bar.tools->Realize();
                best.x = std::max(width - borders, 1);
            }
            if (bar.pane->best_size != best) {
                bar.pane->BestSize(best);
                changed = true;
            }
        }
    }
    return changed;
}

void QzGuiFrame::CreateToolbars()
{
    m_tbProject = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    FillToolBar(*m_tbProject, kProjectToolBar);
    m_tbBuild = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    FillToolBar(*m_tbBuild, kBuildToolBar);
    m_tbEdit = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    FillToolBar(*m_tbEdit, kEditToolBar);
    m_tbDocs = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    FillToolBar(*m_tbDocs, kDocsToolBar);
    // A bar refuses a press on a tool it shows disabled.  A tool the window
    // has not yet enabled for a change it has not noticed yet (Save file's
    // after the first edit of a file, while the toolkit is still busy
    // drawing it) is looked at as things are now before the bar sees the
    // press, as a menu key's command is; so is every tool of the bar's
    // overflow menu.
    for (wxAuiToolBar* tools : {m_tbProject, m_tbBuild, m_tbEdit, m_tbDocs}) {
        const auto refreshFirst = [this, tools](wxMouseEvent& event) {
            event.Skip();
            const wxAuiToolBarItem* tool = tools->FindToolByPosition(event.GetX(), event.GetY());
            if (tool == nullptr || (tool->GetState() & wxAUI_BUTTON_STATE_DISABLED) != 0)
                UpdateMenusAndToolbars();
        };
        tools->Bind(wxEVT_LEFT_DOWN, refreshFirst);
        tools->Bind(wxEVT_LEFT_DCLICK, refreshFirst);
    }
}

// ---- Start-up --------------------------------------------------------------

void QzGuiFrame::ProcessStartupOptions(const wxString& projectFile, bool repeat)
{
    m_repeatMode = repeat;
    wxString file = projectFile;
    if (file.empty() && ReadConfigBool(SettingsKey::AutoOpenLastProject, false))
        file = GetMostRecentProject();
    if (!file.empty()) {
        CopyDataEvent open(CopyDataStartupProject, 0, 0, file);
        AddPendingEvent(open);
    }
}

void QzGuiFrame::SetEnvironment(const qzrt::_eHndl<qzrt::Environment>& environment)
{
    m_environment = environment;
    m_environment.makeUnique();
    if (m_filesControl != nullptr) {
        m_filesControl->m_projectManager = &m_projectManager;
        m_filesControl->m_environment = &m_environment;
    }
}

void QzGuiFrame::SetLastDirectory(const wxString& directory)
{
    g_lastProjectDirectory = RemoveTrailingPathSeparator(directory);
    m_sourceDirectory = g_lastProjectDirectory;
}

wxString QzGuiFrame::GetDefaultDirectory(const wxString& directory) const
{
    return GetDirPathNoSlash(directory);
}

// ---- Enabling --------------------------------------------------------------

void QzGuiFrame::EnableCommand(int id, bool enable)
{
    // Items may be missing (the C-verifier commands are removed when those
    // projects are not supported); the toolkit asserts on enabling them.
    wxMenuBar* bar = GetMenuBar();
    if (bar != nullptr && bar->FindItem(id) != nullptr)
        bar->Enable(id, enable);
    for (wxAuiToolBar* tools : {m_tbProject, m_tbBuild, m_tbEdit}) {
        if (tools != nullptr && tools->FindTool(id) != nullptr) {
            tools->EnableTool(id, enable);
            return;
        }
    }
    if (m_tbDocs != nullptr && m_tbDocs->FindTool(id) != nullptr)
        m_tbDocs->EnableTool(id, enable);
}

void QzGuiFrame::EnableClearResults(bool enable)
{
    EnableCommand(IdClearResults, enable);
}

void QzGuiFrame::EnableStopCommand(bool enable)
{
    EnableCommand(IdStop, enable);
}

void QzGuiFrame::EnableSettingsCommands(bool enable)
{
    EnableCommand(IdSettings, enable);
    if (wxWindow* choice = FindWindow(IdConfigurationChoice))
        choice->Enable(enable);
    if (wxMenuBar* bar = GetMenuBar(); bar != nullptr && bar->FindItem(IdConfigurations) != nullptr)
        bar->Enable(IdConfigurations, enable);
}

void QzGuiFrame::SetStatusMessage(const wxString& text)
{
    if (GetStatusBar() != nullptr)
        SetStatusText(text, 1);
}

CommandInputs QzGuiFrame::ReadCommandInputs() const
{
    CommandInputs in;
    in.projectOpen = m_projectOpen;
    in.jobRunning = m_jobRunning;
    in.saveable = m_projectManager.isProjectOpen() && m_projectManager.isProjectChanged();
    in.cProject = m_projectManager.isJqxProject();
    in.treeHasItems = m_filesControl != nullptr && m_filesControl->HasFiles();
    in.resultsCleared = m_resultsCleared;
    if (m_editorNotebook != nullptr) {
        in.openFile = m_editorNotebook->HasOpenFile();
        in.currentModified = m_editorNotebook->IsCurrentModified();
        in.anyModified = m_editorNotebook->AnyModified();
    }
    return in;
}

void QzGuiFrame::UpdateMenusAndToolbars()
{
    ApplyCommandState(ReadCommandInputs());
}

void QzGuiFrame::ApplyCommandState(const CommandInputs& in)
{
    enum State { NoProject, Busy, Idle };
    State state = !in.projectOpen ? NoProject : in.jobRunning ? Busy : Idle;
    bool idle = state == Idle;
    bool project = state != NoProject;
    wxMenuBar* bar = GetMenuBar();
    auto menu = [bar](int id, bool enable) {
        if (bar != nullptr && bar->FindItem(id) != nullptr)
            bar->Enable(id, enable);
    };
    // Both in Idle and No project; only the menu item while busy.
    auto busyMenuOnly = [&](int id, bool enable) {
        if (state == Busy)
            menu(id, enable);
        else
            EnableCommand(id, enable);
    };

    EnableCommand(IdNewProject, state != Busy);
    EnableCommand(IdOpenProject, state != Busy);
    EnableCommand(IdSaveProject, idle && in.saveable);
    menu(IdSaveProjectAs, idle);
    busyMenuOnly(IdOpenFile, project);
    busyMenuOnly(IdSaveFile, idle && in.currentModified);
    for (int id : {IdSaveFileAs, IdSaveCopyAs, IdCloseFile})
        menu(id, project && in.openFile);
    busyMenuOnly(IdSaveAll, idle && (in.saveable || in.anyModified));
    for (int id : {IdUndo, IdRedo, IdCut, IdCopy, IdPaste, IdFind})
        EnableCommand(id, project && in.openFile);
    for (int id : {IdDelete, IdSelectAll, IdReplace, IdGoToLine})
        menu(id, project && in.openFile);
    menu(IdFindInFiles, project);
    menu(IdReplaceInFiles, project);
    EnableCommand(IdAddFile, idle);
    EnableCommand(IdCreateFile, idle);
    EnableCommand(IdRemoveFiles, idle && in.treeHasItems);
    EnableCommand(IdImportUml, idle && !in.cProject);
    if (state == NoProject)
        menu(IdExportUml, false);
    EnableSettingsCommands(idle);
    EnableCommand(IdBuild, idle && !in.cProject);
    EnableCommand(IdReBuildAll, idle && !in.cProject);
    menu(IdBatchBuild, idle && !in.cProject);
    for (int id : {IdCheck, IdVerify, IdCrossReference})
        EnableCommand(id, idle);
    EnableStopCommand(state == Busy);
    EnableClearResults(idle && !in.resultsCleared);
    if (idle && m_filesControl != nullptr)
        m_filesControl->Enable(in.treeHasItems);

    if (state != Busy)
        SetStatusMessage("Ready");
    else if (!m_toolStatusShown)
        SetStatusMessage("Busy, please wait...");

    for (wxAuiToolBar* tools : {m_tbProject, m_tbBuild, m_tbEdit, m_tbDocs})
        if (tools != nullptr)
            tools->Refresh(true);
}

void QzGuiFrame::InitialiseCommands()
{
    // A menu shows its commands' states as they are when it opens.
    Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& event) {
        event.Skip();
        UpdateMenusAndToolbars();
    });
    for (int id : {IdExit, IdHelpUserGuide, IdHelpLanguageReference, IdHelpJqxReference})
        EnableCommand(id, true);
    wxMenuBar* bar = GetMenuBar();
    bar->Enable(IdExportUml, false);
    for (int id : {IdOptionsEditor, IdOptionsJobPriority, IdOptionsBuildManagement,
                   IdOptionsMiscellaneous, IdAbout})
        bar->Enable(id, true);
    if (!g_supportJqxProjects) {
        for (int id : {IdOptionsCompilers, IdHelpJqxReference}) {
            wxMenu* owner = nullptr;
            if (bar->FindItem(id, &owner) != nullptr && owner != nullptr)
                owner->Destroy(id);
        }
        if (m_tbDocs->FindTool(IdHelpJqxReference) != nullptr) {
            m_tbDocs->DeleteTool(IdHelpJqxReference);
            m_tbDocs->Realize();
        }
    }
    UpdateMenusAndToolbars();
}

// ---- Jobs ------------------------------------------------------------------

void QzGuiFrame::SetJobRunning(bool running)
{
    m_jobRunning = running;
    if (!running) {
        m_toolStatusShown = false;
        // Last first; a file that cannot be removed is reported and dropped.
        while (!m_tempFiles.empty()) {
            wxString file = m_tempFiles.back();
            m_tempFiles.pop_back();
            if (unlink(file.fn_str()) != 0 && errno != ENOENT)
                wxMessageBox(wxString::Format("Failed to remove temporary file \"%s\"", file),
                             GetAppTitle(), wxICON_ERROR, this);
        }
    }
    UpdateMenusAndToolbars();
}

void QzGuiFrame::PostJobStep(int id)
{
    ::PostJobStep(this, id);
}

void QzGuiFrame::BeepIfEnabled()
{
    if (ReadConfigBool(SettingsKey::BeepsOn, false))
        wxBell();
}
