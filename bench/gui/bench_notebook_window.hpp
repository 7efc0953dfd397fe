// An editor notebook in a shown frame of its own, laid out as the main
// window lays it out, for the benchmarks of the editor notebook.
#pragma once

#include <wx/app.h>
#include <wx/aui/aui.h>
#include <wx/frame.h>

#include "gui/EditorNotebook.hpp"

namespace editorbench {

class NotebookWindow {
public:
    NotebookWindow()
        : m_frame(new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(800, 600))),
          m_manager(m_frame),
          m_notebook(new EditorNotebook(m_frame, wxID_ANY)) {
        m_manager.AddPane(m_notebook, wxAuiPaneInfo().CenterPane());
        m_manager.Update();
        m_frame->Show();
    }
    // The frame goes, and the events its going leaves are handled.
    ~NotebookWindow() {
        m_manager.UnInit();
        delete m_frame;
        wxTheApp->ProcessPendingEvents();
    }
    NotebookWindow(const NotebookWindow&) = delete;
    NotebookWindow& operator=(const NotebookWindow&) = delete;

    EditorNotebook* notebook() const { return m_notebook; }

private:
    wxFrame* m_frame;
    wxAuiManager m_manager;
    EditorNotebook* m_notebook;
};

}  // namespace editorbench
