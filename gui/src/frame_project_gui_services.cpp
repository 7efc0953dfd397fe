// What the model layer asks of the GUI: letting pending events run, the
// questions and messages of a build, and the job's temporary files.
#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "cpp/StdText.hpp"
#include "dialogs/MessageDialogs.hpp"
#include "gui/QzGuiApp.hpp"
#include "gui/QzGuiFrame.hpp"
#include "model/GuiServices.hpp"

namespace {

// Turns the model layer's requests into wxWidgets calls and their results back into the model's
// own types, so that the model sees only the qzrt::GuiServices interface. Message boxes take the
// main frame as parent, and the object keeps no state between calls.
const wchar_t kAlertCaption[] = L"Project Manager Alert";

wxString text(const qzrt::_eSeq<wchar_t>& message)
{
    return wxString(qzrt::stdWide(message));
}

class QzGuiServices : public qzrt::GuiServices {
public:
    bool yieldToGui() override
    {
        // With no window spared, user input is disabled in all of them while pending events run,
        // so a click can't start another command in the middle of a job.
        wxSafeYield(nullptr, false);
        return true;
    }

    qzrt::DialogButtonChoice::_eEnum askStopBuildOrIgnore(const qzrt::_eSeq<wchar_t>& message) override
    {
        switch (qzgui::AskStopBuildOrIgnore(GetMainFrame(), text(message))) {
        case 2:
            return qzrt::DialogButtonChoice::IdIgnore;
        case 3:
            return qzrt::DialogButtonChoice::IdIgnoreAll;
        // Whatever isn't 2 or 3 stops the build, so ignoring an error takes an explicit choice.
        default:
            return qzrt::DialogButtonChoice::IdAbort;
        }
    }

    qzrt::DialogButtonChoice::_eEnum askYesNoAlert(const qzrt::_eSeq<wchar_t>& message) override
    {
        int answer = wxMessageBox(text(message), kAlertCaption, wxYES_NO | wxCENTRE, GetMainFrame());
        // Yes comes back as IdRetry, not as a yes of its own; callers must compare with that.
        return answer == wxYES ? qzrt::DialogButtonChoice::IdRetry : qzrt::DialogButtonChoice::IdCancel;
    }

    qzrt::DialogButtonChoice::_eEnum showAlert(const qzrt::_eSeq<wchar_t>& message) override
    {
        wxMessageBox(text(message), kAlertCaption, wxOK | wxCENTRE, GetMainFrame());
        return qzrt::DialogButtonChoice::IdOk;
    }

    qzrt::DialogButtonChoice::_eEnum showDebugMessage(const qzrt::_eSeq<wchar_t>& message) override
    {
        wxMessageBox(text(message), "Tolvan Debug Window", wxOK | wxCENTRE, GetMainFrame());
        return qzrt::DialogButtonChoice::IdOk;
    }

    qzrt::_eSeq<wchar_t> makeTempFileName(const qzrt::_eSeq<wchar_t>& prefix) override
    {
        QzGuiFrame* frame = GetMainFrame();
        // Without a main frame there is nothing to create the name, and the caller gets an empty
        // sequence.
        if (frame == nullptr)
            return qzrt::_eSeq<wchar_t>();
        return qzrt::runtimeString(frame->CreateTempFileName(text(prefix)).ToStdWstring());
    }
};

}  // namespace

qzrt::GuiServices& GetModelGuiServices()
{
    // Built on the first call and kept until the program exits, so the returned reference may be
    // held.
    static QzGuiServices services;
    return services;
}
