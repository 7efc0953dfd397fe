// The three event types are allocated here, in one translation unit, so that
// their order is fixed: copy data, job step, project files changed.
#include "gui_base/Events.hpp"

#include <cstring>

wxDEFINE_EVENT(QZ_EVT_COPY_DATA, CopyDataEvent);
wxDEFINE_EVENT(QZ_EVT_JOB_STEP, wxCommandEvent);
wxDEFINE_EVENT(QZ_EVT_PROJECT_FILES_CHANGED, wxCommandEvent);

wxIMPLEMENT_DYNAMIC_CLASS(CopyDataEvent, wxEvent);

CopyDataEvent::CopyDataEvent() : wxEvent(0, QZ_EVT_COPY_DATA) {}

CopyDataEvent::CopyDataEvent(int id, int line, int column, const wxString& text)
    : wxEvent(id, QZ_EVT_COPY_DATA), m_text(text), m_line(line), m_column(column)
{
}

CopyDataEvent::CopyDataEvent(int id, const char* text, int length, int line, int column)
    : wxEvent(id, QZ_EVT_COPY_DATA), m_line(line), m_column(column)
{
    if (text != nullptr) {
        size_t count = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
        m_text.reserve(count);
        for (size_t i = 0; i < count; ++i)
            m_text.append(1, static_cast<wchar_t>(static_cast<unsigned char>(text[i])));
    }
}

CopyDataEvent::~CopyDataEvent() = default;

wxEvent* CopyDataEvent::Clone() const
{
    // The text is copied deeply: the clone crosses from a reader thread to
    // the GUI thread.
    auto* copy = new CopyDataEvent(*this);
    copy->m_text = m_text.Clone();
    return copy;
}

void PostJobStep(wxEvtHandler* receiver, int id)
{
    if (receiver == nullptr)
        return;
    wxCommandEvent step(QZ_EVT_JOB_STEP, id);
    wxPostEvent(receiver, step);
}
