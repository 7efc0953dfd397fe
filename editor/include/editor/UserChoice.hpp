// The question asked about one file of several (save before closing, reload
// a file changed on disk, close a deleted file, save before a tool runs), with
// answers that can stand for every file still waiting in the same batch.
#pragma once

#include <cstdint>

#include <wx/filename.h>
#include <wx/string.h>

class wxWindow;

namespace qzgui {

// Results of a button.
enum UserChoiceResult { ChoiceDo = 2, ChoiceSkip = 8, ChoiceCancel = 16 };

struct UserChoiceButton {
    const wchar_t* label = nullptr;
    int result = 0;    // 0 ends the list
    int remember = 0;  // 0 this file only; 1 the rest answer 2; 2 the rest answer 8
    int flags = 0;     // bit 0 default button; bit 1 only for the last or only file
};

struct UserChoiceRequest {
    const wchar_t* title;
    const wchar_t* message;  // "$filename" is replaced by the file's name
    const wchar_t* extendedMessage;
    UserChoiceButton buttons[5];
};

// The state of one loop over several files.
struct UserChoiceBatch {
    std::int32_t rememberedAnswer = 0;  // 0 ask; 1 answer 2; 2 answer 8
    std::int32_t remaining = 0;         // files still to ask about, this one included
};

// Asks `request` about `fileName` (its name and extension are shown) and
// answers the chosen button's result, or the batch's remembered answer
// without asking.  Without a batch the buttons that speak for other files are
// not offered.  Escape and the close control choose the button with result
// 16, else the first with result 8 that speaks for this file only, else the
// first with result 8, so they never pick an action by accident.
int RequestUserChoice(UserChoiceBatch* batch, wxWindow* parent, const UserChoiceRequest& request,
                      const wxFileName& fileName);

}  // namespace qzgui
