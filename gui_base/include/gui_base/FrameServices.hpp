// What the editor and the dialogs use of the main window, without including
// it: the open project's files and settings, the busy state and status
// text, the remembered folders and the batch-build choices.  The main window
// implements it and installs itself while it exists; tests may install their
// own.  GUI thread only.
#pragma once

#include <vector>

#include <wx/string.h>

class wxFrame;

namespace qzrt {
class Environment;
class ProjectManager;
template <class T> class _eHndl;
}  // namespace qzrt

class FrameServices {
public:
    virtual ~FrameServices() = default;

    // The main window, as parent of message boxes and dialogs.
    virtual wxFrame* GetFrameWindow() = 0;

    // ---- The open project
    virtual qzrt::ProjectManager& GetProjectManager() = 0;
    // The frame's environment (a counted reference; callers that hand it to
    // the project manager make their copy unique first).
    virtual const qzrt::_eHndl<qzrt::Environment>& GetEnvironment() const = 0;
    // The project's files in the project's order; empty without a project.
    virtual std::vector<wxString> GetProjectFileNames() const = 0;
    // For a C-verifier project its include folders (empty entries kept)
    // followed by those of the chosen compiler; empty for other projects.
    virtual std::vector<wxString> GetHeaderSearchDirs() const = 0;
    // The tab width of the project's sources.
    virtual int GetSourceTabWidth() const = 0;
    // Takes away (makeReadOnly) or gives back the file's write permission;
    // true when its status was read and the change succeeded.
    virtual bool SetFileWritable(const wxString& path, bool makeReadOnly) = 0;

    // ---- Busy state and status bar
    virtual bool IsJobRunning() const = 0;
    // Marks the window busy or idle (leaving busy re-applies the enabling and
    // deletes the job's temporary files).
    virtual void SetJobRunning(bool running) = 0;
    virtual void SetStatusMessage(const wxString& text) = 0;
    virtual void UpdateMenusAndToolbars() = 0;

    // ---- Remembered folders
    // The folder the source-file choosers start in (may be empty).
    virtual wxString GetSourceDirectory() const = 0;
    virtual void SetSourceDirectory(const wxString& directory) = 0;

    // ---- Temporary files of the running job
    // A new empty file named by the prefix and a unique ending, deleted when
    // the job ends; empty when none could be made.
    virtual wxString CreateTempFileName(const wxString& prefix) = 0;

    // ---- Batch-build choices, kept while the window lives (never stored)
    // The chosen target configurations, in order.
    std::vector<wxString> m_batchTargets;
    // "Re-build all".
    bool m_batchRebuildAll = false;
    // "Run post-build step on each job even if nothing to do".
    bool m_batchPostBuildAlways = false;
};

// The installed services (the main window while it exists), or null.
FrameServices* GetFrameServices();
// Installs `services` (null removes them); answers the ones installed before.
FrameServices* SetFrameServices(FrameServices* services);
