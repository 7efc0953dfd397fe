// The built-in editor pane of the main window: one editor per open source
// file in tabs.  It opens, saves and closes files (asking before changes are
// lost), forwards the main window's edit commands to the current editor,
// keeps the editors' zoom equal, checks the open files for changes on disk,
// offers to save before a tool runs, shows a job's messages as annotations
// and hands out the line-tracking ids that map recorded locations to the
// lines where their text now is.  GUI thread only.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/dialog.h>
#include <wx/aui/auibook.h>
#include <wx/string.h>
#include <wx/weakref.h>

#include "editor/EditHost.hpp"
#include "editor/FileDigest.hpp"
#include "editor/LineTracker.hpp"
#include "editor/UserChoice.hpp"
#include "gui/OutputLines.hpp"

class QzGuiFrame;
class wxStyledTextCtrl;
class wxStyledTextEvent;
class EditorSearchHistory;
class EditorSearchResults;
class EditSearchRepNotebook;

namespace qzgui {
class Edit;
}  // namespace qzgui

// One hit of the search results tree: the file, 0-based line and column, and
// the tracking id of its search.
struct EditorSearchHit {
    wxString file;
    int line = 0;
    int column = 0;
    int trackingId = -1;
};

// Where the find-next-in-files walk stands.
struct FindNextState {
    wxString text;
    int domain = -1;     // 0 open files, 1 project files, 2 and what they import or include
    int flags = 0;       // the search's flags
    int pageIndex = -1;  // domain 0: the page being searched, -1 not searching
    int fileIndex = -1;  // domains 1 and 2: the index in `files`, -1 not searching
    int position = 0;    // where the next search in the page or file starts
    wxArrayString files; // domains 1 and 2: the files as taken when the walk started
};

class EditorNotebook : public wxAuiNotebook, public qzgui::EditHost {
public:
    EditorNotebook(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);
    ~EditorNotebook() override;

    // ---- pages
    qzgui::Edit* GetCurrentEdit() const;
    qzgui::Edit* GetEdit(int index) const;
    bool HasOpenFile() const;
    void FocusCurrentEdit();
    // The first page showing the same file as `fileName`, or -1.
    int FindPageByFileName(const wxString& fileName) const;
    // Opens the file in a new tab unless it is open; brings its tab to the
    // front when `select`.  False when the file cannot be loaded.
    bool OpenFile(const wxString& path, bool select);
    // The same, giving the file's editor (null when it cannot be loaded).
    qzgui::Edit* OpenFileEditor(const wxString& path, bool select);
    void ShowEditorPane(bool show);

    // A file's name too long for a tab is shown shortened in its middle,
    // whole as the tab's tooltip.
    bool SetPageText(size_t page, const wxString& text) override;

    // ---- saving and state
    void SavePage(int index);
    void SaveAll();
    void SaveCurrent();
    void SaveAs();
    void SaveCopyAs();
    bool IsCurrentModified() const;
    // Some page has unsaved changes (the engine's save point).
    bool AnyModified() const;
    // The pages whose editor needs saving.
    int CountModified() const;

    // ---- edit commands of the main window (no-ops without a current editor)
    void Undo();
    void Redo();
    void Paste();
    void Copy();
    void Cut();
    void Delete();
    void SelectAll();
    void ToggleBookmark();
    void NextBookmark();
    void PreviousBookmark();
    void ClearBookmarks();

    // ---- closing
    // 0 closed, 1 not closed (no page, or saving failed), 3 cancelled.
    int ClosePage(int index, qzgui::UserChoiceBatch* batch);
    void CloseCurrent();
    // False when the user cancelled or a save failed.
    bool CloseAll();

    // ---- other commands
    // Applies a zoom member (ZoomIn, ZoomOut) to the first page; true when
    // its zoom changed, and with no pages.
    bool Zoom(void (wxStyledTextCtrl::*zoom)());
    void GoToLine();

    // ---- changes on disk and saving before tools
    void CheckFilesChangedOnDisk(bool reloadUnmodifiedSilently);
    // 2 nothing saved, 0 saved, 1 a save failed, 3 cancelled.
    int SaveBeforeRunningTool(bool saveAll);
    // Writes an editor's text to its file.  When another program changed
    // the file since the editor read or last wrote it, the editor's
    // "Modified file also changed on disk" question comes first: "Discard
    // changes" loads the file instead and writes nothing, "Keep current"
    // writes the editor's text over it, Cancel leaves both as they are.
    // True when the editor ends up holding what its file holds (written, or
    // loaded in its place).
    bool SaveEditor(qzgui::Edit& edit);
    // A Save As chose `path` (of the editor `saver`; null for the
    // project's): where that names a file open in the window (the saver's
    // own among them) or, for an editor, the project file, and another
    // program changed it, the question of a save over a change is asked.
    // True when the file may be written.
    bool ConfirmSaveOver(qzgui::Edit* saver, const wxString& path);

    // ---- the files a job's tool reads
    // A job starts: the Results window names each open file whose editor
    // kept its own text over another program's change and has not saved it
    // since, as the lines the tool reads there cannot be mapped to the text.
    void NameFilesUnlikeDisk();
    // A child of a job is starting (with `newJob`, the job's first: what
    // earlier jobs noted goes).  For the job's first run of its tool,
    // `files` gives the files its runs read; those open in no editor are
    // noted as they are on disk, by the digest of their bytes: when such a
    // file is opened later (for the messages, say) and another program
    // changed it meanwhile, the Results window names it.
    void NoteFilesReadByTool(const std::function<std::vector<wxString>()>& files, bool newJob);
    // Waits until the background reading of the noted files is done (for
    // tests).
    void FinishNotingFilesReadByTool();

    // ---- annotations and tracked lines
    // A line recorded under a tracking id and a mark of it (-1: when the
    // id's log was last emptied) is mapped to the line where its text now
    // is in each call below that takes them.
    //
    // Opens the messages' files (in the background) and puts the messages
    // in, in order.  With a tracking id, each message's line is taken at its
    // own mark of that id (JobMessage::trackingMark).  A long list goes in
    // over several turns of the event loop, a slice at a time when the loop
    // is idle, so that the window stays responsive and queued work (a job's
    // next step) goes first; lines edited meanwhile are followed, and each
    // editor shows its new annotations once all of its messages are in.
    // ClearAnnotations drops what is left.
    void SetAnnotations(const std::vector<qzgui::JobMessage>& messages, int id = -1);
    // Messages of SetAnnotations not yet in their editors.
    bool AnnotationsPending() const;
    void ClearAnnotations();
    void ClearAnnotationAt(const wxString& path, int line, int id = -1, int mark = -1);
    bool HasAnnotationAt(const wxString& path, int line, int id = -1, int mark = -1) const;
    int StartLineTracking();
    void ClearTrackedLines(int id);
    void EndLineTracking(int id);
    // A new mark of the id in every open editor: where its text stood when
    // last saved, which is what a tool that starts now reads.  Lines the
    // tool names are mapped with that mark.
    int MarkTrackedLines(int id);
    // Drops what every open editor logged under the id before `mark`, and
    // the earlier marks (waiting until messages still going in with them
    // are in).
    void ForgetTrackedLines(int id, int mark);
    // In the current editor.
    int MapTrackedLine(int id, int line, int mark = -1) const;
    // Opens and selects the file with the caret at a 1-based line and column
    // (0 meaning the first) recorded under tracking id `id` and its mark.
    bool OpenFileAt(const wxString& path, int line, int column, int id, int mark = -1);
    void OpenSearchHit(const EditorSearchHit& hit);

    // ---- searches (the search commands fill these in)
    // 0 Find, 1 Replace, 2 Find in files, 3 Replace in files, 4 again.
    void ShowSearchDialog(int page);
    void ShowSearchDialogWindow();
    void ShowSearchResultsPane();
    void ResetFindNextPosition() override;
    void UpdateReplaceButtons() override;
    void FindDefinitions(const wxString& name) override;
    void FindReferences(const wxString& name) override;
    void OpenHeader(const wxString& name, const wxString& directory) override;
    // The dialog's page control, created with the dialog on first need.
    EditSearchRepNotebook* EnsureSearchDialog();
    // The dialog's page control, null before the dialog exists.
    EditSearchRepNotebook* GetSearchNotebook() const;
    void FindInCurrent(EditSearchRepNotebook* dialog, const wxString& text);
    void ReplaceInCurrent(EditSearchRepNotebook* dialog);
    void ReplaceAllInCurrent(EditSearchRepNotebook* dialog);
    // One step of the find-next walk.
    void DoFindNextInFiles(EditSearchRepNotebook* dialog, const wxString& text);
    void ListAllInFiles(EditSearchRepNotebook* dialog, const wxString& text);
    // Runs a search of the results pane and fills it (emptied first with
    // `reset`); refused while another search runs.
    void DoFindAllInFiles(EditorSearchResults* results, bool reset = false);
    // What the project's sources import or include (found on the header
    // search folders), without the project's own files.
    wxArrayString CollectImportedFiles();
    // The folders a name from a file of folder `dir` is looked up in, in order.
    std::vector<wxString> BuildHeaderSearchPath(const wxString& dir) const;
    bool FindInHeaderSearchPath(const wxString& name, const wxString& dir, wxString& found) const;
    // The results pane, null before the first search (and after it is gone).
    EditorSearchHistory* GetSearchResults() const;

    // ---- handlers (public so that tests can reach them)
    void OnTabRightDown(wxAuiNotebookEvent& event);
    void OnPageClose(wxAuiNotebookEvent& event);
    void OnPageChanged(wxAuiNotebookEvent& event);
    void OnCloseTab(wxCommandEvent& event);
    void OnCloseAllButThis(wxCommandEvent& event);
    void OnSaveTab(wxCommandEvent& event);
    void OnSetReadOnly(wxCommandEvent& event);
    void OnMakeWritable(wxCommandEvent& event);
    void OnSortTabs(wxCommandEvent& event);
    void OnEditorZoom(wxStyledTextEvent& event);
    void OnSearchDialogButton(wxCommandEvent& event);
    void OnProjectFilesChanged(wxCommandEvent& event);

    // The tab whose popup menu was opened last, -1 none.
    int m_popupTab = -1;
    // The main window, or null when the parent is another window.
    QzGuiFrame* m_frame = nullptr;
    // The tracking ids in use.
    std::set<int> m_lineTrackingIds;

    // The search dialog, null until first used; hidden when dismissed.  Held
    // weakly: when the windows are torn down at exit the dialog may go first.
    wxWeakRef<wxDialog> m_searchDialog;
    // The id of the last search dialog button handled, -1 none.
    int m_lastSearchCommand = -1;
    FindNextState m_findNext;
    // The search results pane, null until the first search.  Its window
    // belongs to the window hierarchy (and the docking manager's floating
    // frame); this only watches it.
    wxWeakRef<wxWindow> m_searchResults;
    // The search being run, null when none (one at a time: a search lets
    // pending events run).
    EditorSearchResults* m_runningSearch = nullptr;
    // SetAnnotations puts a list of up to this many messages in at once; a
    // longer list goes in by slices on the event loop's idle turns, each
    // taking about m_annotationSlice.
    std::size_t m_annotationsAtOnce = 200;
    std::chrono::milliseconds m_annotationSlice{15};

private:
    // The open project's source tab width; 0 (keep the language's) without one.
    int SourceTabWidth() const;
    // Search commands.
    // Tells the results pane that this notebook is going.
    void DetachSearchResults();
    void StartSearch(const wxString& text, int domain, int flags, int type);
    bool SearchInEditor(qzgui::Edit& edit, EditorSearchResults& results, const wxArrayString& patterns);
    bool ShowFindNextHit(int page);
    bool FileHoldsText(const wxString& path, const wxString& text, int flags);
    void PostRefreshCommands();
    void ChangePermission(bool makeReadOnly);
    // Asks about a file changed on disk; the batches of the check.
    void AskReloadChangedFile(int index, qzgui::UserChoiceBatch* batches);
    // Asks about a deleted file; true when its page was closed.
    bool AskCloseDeletedFile(int index, qzgui::UserChoiceBatch* batches);

    // What SetAnnotations has still to put in, in order: each message's
    // editor, line, kind and text (UTF-8, one after another in one buffer),
    // and where the next slice starts.  The buffers keep their room for the
    // next job.  The editors log their line changes under a tracking id of
    // this work alone, so that a message put in after the user edited its
    // file lands where its line now is.  While a long list goes in, each
    // editor's annotations are held hidden until its last message is in:
    // the engine then lays out and paints them once, not after every slice.
    struct PendingAnnotations {
        struct Message {
            int target;  // index into editors, -1 when its file could not be opened
            int line;
            int mark;    // of trackingId
            int kind;
            unsigned textLength;
            std::size_t textStart;
        };
        struct Editor {
            wxWeakRef<wxWindow> window;  // the Edit; gone when its tab closed meanwhile
            std::size_t remaining = 0;   // its messages not yet in
            bool held = false;           // its annotations are hidden until then
            int visibility = 0;          // how it showed annotations before
            bool tracked = false;        // it logs its changes under trackingId
        };
        std::vector<Message> messages;
        std::string texts;
        std::vector<Editor> editors;
        std::size_t next = 0;
        bool active = false;
        bool onIdle = false;  // the slices run from the notebook's idle events
        int trackingId = -1;  // the id the messages' lines were recorded under
        // A ForgetTrackedLines of trackingId that waits until these are in.
        bool forgetLater = false;
        int forgetMark = -1;
    };
    // Puts in pending messages until `minimum` are in and `budget` has
    // passed; the next idle turn runs the next slice.
    void ApplyPendingAnnotations(std::size_t minimum, std::chrono::milliseconds budget);
    // Shows an editor's held annotations again.
    static void ReleaseHeldAnnotations(PendingAnnotations::Editor& editor);
    void DropPendingAnnotations();
    void OnAnnotationIdle(wxIdleEvent& event);

    // The logs of tracked lines of files closed while lines are tracked: a
    // file opened again (by the user, or for a job's messages) maps the
    // lines of tools that read it before through the edits made before it
    // closed (the Results window says so when another program changed the
    // file since).  The tracking calls below reach these logs as they reach
    // the open editors.
    struct ClosedTracking {
        wxString path;
        qzgui::LineTracker tracker;
        std::timespec diskTime{};
        std::uint64_t diskSize = 0;
        // The digest of the file's bytes as its editor left it, if known.
        bool digestKnown = false;
        qzgui::FileDigest digest{};
    };
    std::vector<ClosedTracking> m_closedTracking;
    // Keeps the log of an editor about to close (without what was typed
    // since the last save when that is not saved).
    void KeepTracking(qzgui::Edit& edit);
    // Gives a newly loaded editor the log kept for its file, if any; false
    // when it got none.
    bool RestoreTracking(qzgui::Edit& edit);
    // The files NoteFilesReadByTool noted that no editor has opened since,
    // by absolute path: their place among the notes, which hold the status
    // each had before the tool started and, taken in the background while
    // the file kept that status, the digest of its bytes.
    struct ToolReadNotes;
    std::map<wxString, std::size_t> m_readByTool;
    std::shared_ptr<ToolReadNotes> m_toolReadNotes;
    // The files of the job's runs were noted, at this moment (when the
    // job's tool first started).
    bool m_readByToolNoted = false;
    std::timespec m_readByToolTime{};
    // A newly loaded editor whose file was noted: the Results window names
    // the file when its bytes changed since.  One that was not noted (a file
    // the tool found by itself: an included file, a header, a built-in
    // file) is named when it changed after the tool started.
    void CompareWithToolRead(qzgui::Edit& edit, bool restored);

    // The editors whose last save was cancelled at the question about a
    // change on disk: their next save asks again.
    std::vector<wxWeakRef<wxWindow>> m_saveCancelledOverChange;
    // Whether `edit` is one of them; with `forget` it is no longer.
    bool SaveWasCancelledOverChange(const qzgui::Edit& edit, bool forget);

    bool m_checkingDisk = false;
    bool m_inZoom = false;
    // The number of the next mark of a tracking id (one count for all ids).
    int m_nextTrackingMark = 0;
    PendingAnnotations m_pendingAnnotations;

    wxDECLARE_EVENT_TABLE();
};
