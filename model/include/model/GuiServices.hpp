// What the model layer needs of the GUI: letting pending window events run
// during a long operation, asking the user, showing a message, and a
// temporary file that the GUI removes when the job ends.  The GUI installs
// its implementation at start-up; tests install their own.  GUI thread only.
#pragma once

#include "cpp/EnumDecls.hpp"
#include "cpp/Seq.hpp"

namespace qzrt {

class GuiServices {
public:
    virtual ~GuiServices() = default;

    // Runs the pending events with the windows disabled; true when done.
    virtual bool yieldToGui() = 0;
    // "Ignore", "Ignore all" or "Stop build": IdIgnore, IdIgnoreAll or IdAbort.
    virtual DialogButtonChoice::_eEnum askStopBuildOrIgnore(const _eSeq<wchar_t>& message) = 0;
    // Yes gives IdRetry, anything else IdCancel.
    virtual DialogButtonChoice::_eEnum askYesNoAlert(const _eSeq<wchar_t>& message) = 0;
    virtual DialogButtonChoice::_eEnum showAlert(const _eSeq<wchar_t>& message) = 0;
    virtual DialogButtonChoice::_eEnum showDebugMessage(const _eSeq<wchar_t>& message) = 0;
    // A new empty file named by the prefix and a unique ending, removed when
    // the job ends; the empty text when none could be made.
    virtual _eSeq<wchar_t> makeTempFileName(const _eSeq<wchar_t>& prefix) = 0;
};

// Installs the services (null removes them) and answers the ones installed
// before.  The caller keeps the object alive while it is installed.
GuiServices* installGuiServices(GuiServices* services) noexcept;
GuiServices* installedGuiServices() noexcept;

// The model layer's calls.  Without installed services nothing is shown:
// the yield answers true, the stop-or-ignore question IdAbort, the yes/no
// question IdCancel, the messages IdOk, and no temporary file is made.
void YieldToGui(bool& result);
void AskStopBuildOrIgnore(const _eSeq<wchar_t>& message, DialogButtonChoice::_eEnum& result);
void AskYesNoAlert(const _eSeq<wchar_t>& message, DialogButtonChoice::_eEnum& result);
void ShowAlert(const _eSeq<wchar_t>& message, DialogButtonChoice::_eEnum& result);
void ShowDebugMessage(const _eSeq<wchar_t>& message, DialogButtonChoice::_eEnum& result);
void MakeTempFileName(const _eSeq<wchar_t>& prefix, _eSeq<wchar_t>& result);

}  // namespace qzrt
