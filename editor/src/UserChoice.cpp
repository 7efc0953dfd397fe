/*
 * Asks the user to choose between a few buttons and can reuse one answer for a whole batch of
 * files. RequestUserChoice first looks for a remembered answer, then picks the buttons that suit
 * the situation and shows them in a modal dialog. The dialog only reports the position pressed,
 * which is mapped back to the button's entry for the result and the answer to remember.
 */
#include "editor/UserChoice.hpp"

#include <algorithm>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace qzgui {

namespace {

// The ids of the shown positions, in order.
constexpr int kPositionIds[4] = {wxID_YES, wxID_NO, wxID_CANCEL, wxID_HELP};

// Call order matters: construct, AddChoice for each button, then Finish, which measures the
// complete layout, and only then ShowModal.
class UserChoiceDialog : public wxDialog {
public:
    UserChoiceDialog(wxWindow* parent, const wxString& title, const wxString& message,
                     const wxString& extended)
        : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
                   "dialog") {
        m_top = new wxBoxSizer(wxVERTICAL);
        auto* text = new wxStaticText(this, wxID_ANY, message);
        wxFont bold = text->GetFont();
        bold.SetWeight(wxFONTWEIGHT_BOLD);
        text->SetFont(bold);
        m_top->Add(text, 0, wxALL, 10);
        if (!extended.empty())
            m_top->Add(new wxStaticText(this, wxID_ANY, extended), 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
        m_buttons = new wxBoxSizer(wxHORIZONTAL);
        m_top->Add(m_buttons, 0, wxALIGN_RIGHT | wxALL, 10);
        // Closing the window counts as Escape. With no escape button the close is refused, but one
        // that cannot be vetoed must still end the modal loop, so it answers with the first
        // position.
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
            if (GetEscapeId() == wxID_NONE && event.CanVeto())
                event.Veto();
            else
                EndModal(GetEscapeId() == wxID_NONE ? wxID_YES : GetEscapeId());
        });
    }

    void AddChoice(int id, const wxString& label, bool isDefault) {
        auto* button = new wxButton(this, id, label);
        button->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { EndModal(id); });
        m_buttons->Add(button, 0, wxLEFT, 6);
        if (isDefault) {
            button->SetDefault();
            button->SetFocus();
        }
    }

    void Finish() { SetSizerAndFit(m_top); CentreOnParent(); }

private:
    wxBoxSizer* m_top;
    wxBoxSizer* m_buttons;
};

}  // namespace

int RequestUserChoice(UserChoiceBatch* batch, wxWindow* parent, const UserChoiceRequest& request,
                      const wxFileName& fileName) {
    bool multiple = false;
    if (batch != nullptr) {
        // Counted down on every call, also when a remembered answer is used, so remaining must
        // start as the number of calls to come. Starting at 3, the first call leaves 2 and offers
        // the batch buttons; the third leaves 0 and is asked like a single file.
        --batch->remaining;
        if (batch->rememberedAnswer == 1) return ChoiceDo;
        if (batch->rememberedAnswer == 2) return ChoiceSkip;
        multiple = batch->remaining != 0;
    }
    // The shown buttons and the descriptor entry each stands for.
    const UserChoiceButton* shown[5] = {};
    int count = 0;
    for (const UserChoiceButton& entry : request.buttons) {
        if (entry.result == 0) break;
        // With more files to come, entries with flag 2 are dropped; otherwise those whose answer
        // would be remembered are.
        if (multiple ? (entry.flags & 2) != 0 : entry.remember != 0) continue;
        shown[count++] = &entry;
    }
    wxASSERT_MSG(count >= 2 && count <= 4, "Unexpected number of buttons used in the dialog");
    if (count == 0) {
        if (batch != nullptr) batch->rememberedAnswer = 0;
        return request.buttons[0].result;
    }
    // There are only four position ids.
    count = std::min(count, 4);

    wxString message(request.message);
    message.Replace("$filename", fileName.GetFullName());
    UserChoiceDialog dialog(parent, request.title, message, request.extendedMessage);
    // Escape prefers cancel, then a skip for this file alone, and only last a skip that would be
    // remembered for the rest.
    int escape = -1;
    for (int i = 0; i < count && escape < 0; ++i)
        if (shown[i]->result == ChoiceCancel) escape = i;
    for (int i = 0; i < count && escape < 0; ++i)
        if (shown[i]->result == ChoiceSkip && shown[i]->remember == 0) escape = i;
    for (int i = 0; i < count && escape < 0; ++i)
        if (shown[i]->result == ChoiceSkip) escape = i;
    // Ids follow position, not result, so two buttons with the same result but different remember
    // values stay distinct.
    for (int i = 0; i < count; ++i) dialog.AddChoice(kPositionIds[i], shown[i]->label, (shown[i]->flags & 1) != 0);
    // Without a "leave it" button Escape does nothing.
    dialog.SetEscapeId(escape >= 0 ? kPositionIds[escape] : wxID_NONE);
    dialog.SetAffirmativeId(wxID_NONE);
    dialog.Finish();
    const int answer = dialog.ShowModal();
    int chosen = -1;
    for (int i = 0; i < count; ++i)
        if (answer == kPositionIds[i]) chosen = i;
    const UserChoiceButton* entry = nullptr;
    if (chosen < 0) {
        wxFAIL_MSG("Unexpected dialog answer");
        entry = &request.buttons[0];
    } else {
        entry = shown[chosen];
    }
    // Stored for the next call on this batch, where 1 or 2 answers without a dialog.
    if (batch != nullptr) batch->rememberedAnswer = entry->remember;
    return entry->result;
}

}  // namespace qzgui
