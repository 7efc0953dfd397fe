// Two message dialogs beside the standard message box: a question with three
// buttons whose labels the caller chooses, and a notice that does not block
// (shown while a long piece of work runs, hidden afterwards).  GUI thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

class wxSizer;

// A question with three buttons (ids 6004, 6005, 6006, left to right).  The
// caller runs it with ShowModal and reads PressedId; closing it by the close
// box or Escape leaves PressedId at wxID_NONE.
class ThreeButtonDialog : public wxDialog {
public:
    enum { ID_BUTTON1 = 6004, ID_BUTTON2 = 6005, ID_BUTTON3 = 6006 };

    ThreeButtonDialog(wxWindow* parent, wxWindowID id, const wxString& message,
                      const wxString& caption, const wxString& label1, const wxString& label2,
                      const wxString& label3, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE);

    int PressedId() const { return m_pressedId; }

private:
    void OnButton(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnClose(wxCloseEvent& event);

    int m_pressedId = wxID_NONE;
};

namespace qzgui {

// The question the build asks when backing up or recording a file fails:
// "Ignore" gives 2, "Ignore all" 3, "Stop build", Escape or the close box 0
// (the values of DialogButtonChoice IdIgnore, IdIgnoreAll and IdAbort).
int AskStopBuildOrIgnore(wxWindow* parent, const wxString& message);

}  // namespace qzgui

// A message box that does not block: the caller shows it, carries on with its
// work and hides it.  The style's button flags (wxYES, wxNO, wxOK, wxFORWARD,
// wxBACKWARD, wxSETUP, wxMORE, wxHELP, wxCANCEL) choose its buttons; with none
// it is a plain notice that the user cannot close.
class ModelessMessageDlg : public wxDialog {
public:
    ModelessMessageDlg(wxWindow* parent, const wxString& message, const wxString& caption,
                       long style = wxOK, const wxPoint& pos = wxDefaultPosition);

    // Shows or hides the dialog, then lets the GUI handle its pending events
    // once, so that the notice is drawn before the caller's work goes on.
    // Once Destroy() has been called it only hides: handling events then could
    // run the pending deletion of this very window.
    bool Show(bool show = true) override;

    // Replaces the message, growing the dialog where the new one needs
    // more room.  Handles no events: the new text is drawn when the GUI
    // next does.
    void SetMessage(const wxString& message);
    const wxString& GetMessage() const { return m_message; }

    // Queues the dialog for deletion at the next idle time and hides it
    // without handling events, so the caller may go on using the pointer until
    // it returns to the event loop.
    bool Destroy() override;

    bool IsNoticeShown() const { return m_shown; }
    long GetStyleFlags() const { return m_style; }
    int PressedId() const { return m_pressedId; }

    // Run after the matching button has hidden the dialog.
    virtual void OkPressed() {}
    virtual void CancelPressed() {}
    virtual void YesPressed() {}
    virtual void NoPressed() {}

private:
    void OnOk(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnYes(wxCommandEvent& event);
    void OnNo(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    wxSizer* m_textRow = nullptr;
    wxString m_message;
    bool m_shown = false;
    bool m_destroying = false;
    long m_style;
    int m_pressedId = wxID_NONE;
};
