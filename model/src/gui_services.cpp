/*
 * Passes requests for dialogs, yielding and temporary names to whichever GuiServices object is
 * installed. With none installed, each request gets a fixed answer instead, so the model can run
 * without a user interface. Answers are returned through the result parameter.
 */
#include "model/GuiServices.hpp"

namespace qzrt {

namespace {

// Returns a reference so that installGuiServices can assign through it. The pointer starts as null
// and is not owned here.
GuiServices*& current() noexcept {
    static GuiServices* services = nullptr;
    return services;
}

}  // namespace

// Returns the previous object so that a caller can put it back later; null uninstalls.
GuiServices* installGuiServices(GuiServices* services) noexcept {
    GuiServices* before = current();
    current() = services;
    return before;
}

GuiServices* installedGuiServices() noexcept { return current(); }

void YieldToGui(bool& result) { result = current() != nullptr ? current()->yieldToGui() : true; }

void AskStopBuildOrIgnore(const _eSeq<wchar_t>& message, DialogButtonChoice::_eEnum& result) {
    // With nobody to ask, a build problem stops the build.
    result = current() != nullptr ? current()->askStopBuildOrIgnore(message) : DialogButtonChoice::IdAbort;
}

void AskYesNoAlert(const _eSeq<wchar_t>& message, DialogButtonChoice::_eEnum& result) {
    result = current() != nullptr ? current()->askYesNoAlert(message) : DialogButtonChoice::IdCancel;
}

void ShowAlert(const _eSeq<wchar_t>& message, DialogButtonChoice::_eEnum& result) {
    result = current() != nullptr ? current()->showAlert(message) : DialogButtonChoice::IdOk;
}

void ShowDebugMessage(const _eSeq<wchar_t>& message, DialogButtonChoice::_eEnum& result) {
    result = current() != nullptr ? current()->showDebugMessage(message) : DialogButtonChoice::IdOk;
}

void MakeTempFileName(const _eSeq<wchar_t>& prefix, _eSeq<wchar_t>& result) {
    // An empty name means failure, and responseFileCommand tests for it.
    result = current() != nullptr ? current()->makeTempFileName(prefix) : _eSeq<wchar_t>();
}

}  // namespace qzrt
