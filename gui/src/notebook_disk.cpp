// The editor notebook's checks for files changed on disk, saving before a
// tool runs, job messages as annotations and line tracking.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "cpp/StdText.hpp"
#include "editor/Edit.hpp"
#include "editor/TextCodec.hpp"
#include "gui/EditorNotebook.hpp"
#include "gui/OutputLines.hpp"
#include "gui/QzGuiFrame.hpp"
#include "gui_base/Events.hpp"
#include "gui_base/FilePaths.hpp"
#include "gui_base/FrameServices.hpp"
#include "model/ProjectManager.hpp"
#include "os/FileDigest.hpp"
#include "os/SafeReplace.hpp"

using qzgui::Edit;
using qzgui::UserChoiceBatch;
using qzgui::UserChoiceRequest;

namespace {

// The batches of one check, by kind of question.
enum { ChangedClean, ChangedModified, DeletedClean, DeletedModified, KindCount };

const UserChoiceRequest& diskQuestion(int kind) {
    static const UserChoiceRequest requests[KindCount] = {
        {L"File changed on disk",
         L"Reload the file \"$filename\" which was modified outside of the program?",
         L"You may preserve the current version in the editor or reload its new version.",
         {{L"Reload", 2, 0, 1}, {L"Reload all", 2, 1, 0}, {L"Don't reload", 8, 0, 0}, {L"Don't reload any", 8, 2, 0}, {}}},
        {L"Modified file also changed on disk",
         L"Reload the file \"$filename\" discarding the current changes to it?",
         L"If you reload this file, all changes to it will be lost!",
         {{L"Discard changes", 2, 0, 0}, {L"Keep all", 8, 2, 0}, {L"Keep current", 8, 0, 1}, {}, {}}},
        {L"File deleted",
         L"Close the deleted file \"$filename\"?",
         L"The file opened in the editor was deleted outside of this program.\nWould you like to close it in "
         L"the editor too or keep it open even although it doesn't exist any more?",
         {{L"Close", 2, 0, 0}, {L"Close all", 2, 1, 0}, {L"Keep open", 8, 0, 1}, {L"Keep all", 8, 2, 0}, {}}},
        {L"Modified file deleted",
         L"Close the modified file \"$filename\" losing your changes?",
         L"This file was modified in the editor but deleted outside of this program.\nWould you like to close "
         L"the file, losing all your changes, or keep it open in the editor?",
         {{L"Close", 2, 0, 0}, {L"Keep open", 8, 0, 1}, {L"Keep all", 8, 2, 0}, {}, {}}},
    };
    return requests[kind];
}

// Asked when a save would write over a file another program changed: the
// disk check's question about a modified file, where keeping the editor's
// text writes it, and Cancel (Escape too) writes nothing and keeps both.
const UserChoiceRequest& saveOverChangeQuestion() {
    const UserChoiceRequest& asked = diskQuestion(ChangedModified);
    static const UserChoiceRequest request{
        asked.title,
        asked.message,
        asked.extendedMessage,
        {{L"Discard changes", 2, 0, 0}, {L"Keep current", 8, 0, 0}, {L"Cancel", 16, 0, 1}, {}, {}}};
    return request;
}

// Asked when Save As would write over a file another program changed that
// is not the editor's own: one open in another editor, or the project file.
const UserChoiceRequest& saveAsOverChangeQuestion() {
    static const UserChoiceRequest request{
        L"File also changed on disk",
        L"The file \"$filename\" was changed outside of the program. Overwrite it?",
        L"If you overwrite the file, the changes made to it outside of the program will be lost.",
        {{L"Overwrite", 8, 0, 0}, {L"Cancel", 16, 0, 1}, {}, {}, {}}};
    return request;
}

const UserChoiceRequest& toolQuestion() {
    static const UserChoiceRequest request{
        L"Running external program",
        L"Save changes to the file \"$filename\" before running the external program?",
        L"If you don't save the file, the changes to it won't be visible to the external program.",
        {{L"Save", 2, 0, 1}, {L"Save all", 2, 1, 0}, {L"Don't save", 8, 0, 0}, {L"Don't save any", 8, 2, 0},
         {L"Cancel", 16, 0, 2}}};
    return request;
}

// Says in the Results window that a file another program changed may no
// longer match the lines the job's messages name: while a job runs, or when
// the window holds messages naming the file.
void reportChangedFile(QzGuiFrame* frame, const wxString& path, bool reloaded) {
    if (frame == nullptr || frame->m_trackingId < 0) return;
    bool named = frame->m_jobActive || frame->m_invocationSet;
    if (!named && !frame->m_messages.empty()) {
        // Relative names are the tool's, which runs in the project's folder.
        wxString base;
        if (frame->m_projectManager.isProjectOpen())
            base = wxFileName(wxString(qzrt::stdWide(frame->m_projectManager.getProjectFilePath()))).GetPath();
        std::vector<wxString> names;
        std::set<std::wstring> seen;
        for (const qzgui::JobMessage& message : frame->m_messages)
            if (seen.insert(message.file).second) names.push_back(qzgui::AbsolutePath(wxString(message.file), base));
        named = qzgui::FindSameFile(path, names) >= 0;
    }
    if (!named) return;
    frame->AppendResultsText(
        wxString::Format(reloaded ? _("\"%s\" was reloaded after another program changed it: its messages may no "
                                      "longer match its lines.\n")
                                  : _("\"%s\" was changed by another program: its messages may no longer match "
                                      "its lines.\n"),
                         path),
        true, false);
}

// The editor keeps its own text over a file that another program changed:
// its log no longer describes what the file holds.
void loseSavedText(Edit& edit) {
    if (!edit.GetTracker().KnowsSavedText()) return;
    qzgui::LineTracker tracker = edit.GetTracker();
    tracker.LoseSavedText();
    edit.AdoptTracker(std::move(tracker));
}

}  // namespace

// ---- changes on disk ---------------------------------------------------------------

void EditorNotebook::AskReloadChangedFile(int index, UserChoiceBatch* batches) {
    Edit* edit = GetEdit(index);
    if (edit == nullptr) return;
    const int kind = edit->NeedsSave() ? ChangedModified : ChangedClean;
    const bool reloaded =
        qzgui::RequestUserChoice(&batches[kind], this, diskQuestion(kind), edit->GetFileName()) == qzgui::ChoiceDo
        && edit->Reload();
    if (!reloaded) {
        loseSavedText(*edit);
        edit->MarkModified();
        PostRefreshCommands();
    }
    reportChangedFile(m_frame, edit->GetFileName().GetFullPath(), reloaded);
}

bool EditorNotebook::SaveEditor(Edit& edit) {
    // A file without a name is chosen first; a text as saved writes nothing.
    const wxString path = edit.GetFileName().GetFullPath();
    if (!edit.GetFileName().IsOk()) return edit.SaveAs([this, &edit](const wxString& chosen) {
        return ConfirmSaveOver(&edit, chosen);
    });
    if ((!edit.IsModified() && !edit.NeedsSave()) || !wxFileExists(path)) return edit.Save();
    // Just before writing: another program may have changed the file since
    // the editor read or wrote it (a formatter, a file sync, a build run
    // beside the window), also while the window kept the focus, and kept
    // its time and size.  A file deleted meanwhile is simply written again.
    const bool changed = edit.CheckDiskState(true) == qzgui::DiskChanged;
    if (SaveWasCancelledOverChange(edit, true) || changed) {
        const int answer = qzgui::RequestUserChoice(nullptr, this, saveOverChangeQuestion(), edit.GetFileName());
        if (answer == qzgui::ChoiceCancel) {
            loseSavedText(edit);
            edit.MarkModified();
            m_saveCancelledOverChange.emplace_back(&edit);
            PostRefreshCommands();
            return false;
        }
        if (answer == qzgui::ChoiceDo) {
            const bool reloaded = edit.Reload();
            if (!reloaded) {
                loseSavedText(edit);
                edit.MarkModified();
            }
            PostRefreshCommands();
            reportChangedFile(m_frame, path, reloaded);
            return reloaded;
        }
        // Kept: the file holds the other program's text until the editor's
        // is written.
        loseSavedText(edit);
        edit.MarkModified();
        reportChangedFile(m_frame, path, false);
    }
    return edit.Save();
}

bool EditorNotebook::ConfirmSaveOver(Edit* saver, const wxString& path) {
    const wxString full = qzgui::AbsolutePath(path);
    Edit* open = GetEdit(FindPageByFileName(full));
    bool changed = false;
    if (open != nullptr) {
        // A file open in the window is checked as its own save checks it.
        changed = open->CheckDiskState(true) == qzgui::DiskChanged;
        changed = SaveWasCancelledOverChange(*open, false) || changed;
    } else if (FrameServices* services = GetFrameServices(); saver != nullptr && services != nullptr
                                                            && services->GetProjectManager().isProjectOpen()
                                                            && services->GetEnvironment()) {
        qzrt::ProjectManager& manager = services->GetProjectManager();
        const wxString project(qzrt::stdWide(manager.getProjectFilePath()));
        if (qzgui::FindSameFile(full, {project}) >= 0) {
            const qzrt::ProjectFileState::_eEnum state = manager.checkProjectFile(*services->GetEnvironment());
            changed = state == qzrt::ProjectFileState::changed || state == qzrt::ProjectFileState::changedKept;
        }
    }
    if (!changed) return true;
    if (open != saver) {
        if (qzgui::RequestUserChoice(nullptr, this, saveAsOverChangeQuestion(), wxFileName(full)) != qzgui::ChoiceSkip)
            return false;
        if (open != nullptr) {
            // That editor no longer holds what its file holds.
            loseSavedText(*open);
            open->MarkModified();
            reportChangedFile(m_frame, full, false);
            PostRefreshCommands();
        }
        return true;
    }
    // The editor's own file: the question of its save.
    Edit& edit = *saver;
    const int answer = qzgui::RequestUserChoice(nullptr, this, saveOverChangeQuestion(), edit.GetFileName());
    if (answer == qzgui::ChoiceDo) {
        const bool reloaded = edit.Reload();
        if (!reloaded) {
            loseSavedText(edit);
            edit.MarkModified();
        }
        reportChangedFile(m_frame, full, reloaded);
    } else {
        loseSavedText(edit);
        edit.MarkModified();
        if (answer == qzgui::ChoiceCancel) {
            if (!SaveWasCancelledOverChange(edit, false)) m_saveCancelledOverChange.emplace_back(&edit);
        } else {
            SaveWasCancelledOverChange(edit, true);
            reportChangedFile(m_frame, full, false);
        }
    }
    PostRefreshCommands();
    return answer == qzgui::ChoiceSkip;
}

bool EditorNotebook::AskCloseDeletedFile(int index, UserChoiceBatch* batches) {
    Edit* edit = GetEdit(index);
    if (edit == nullptr) return false;
    const int kind = edit->NeedsSave() ? DeletedModified : DeletedClean;
    if (qzgui::RequestUserChoice(&batches[kind], this, diskQuestion(kind), edit->GetFileName()) == qzgui::ChoiceDo) {
        DeletePage(std::size_t(index));
        return true;
    }
    edit->MarkModified();
    PostRefreshCommands();
    return false;
}

void EditorNotebook::CheckFilesChangedOnDisk(bool reloadUnmodifiedSilently) {
    if (m_checkingDisk) return;
    m_checkingDisk = true;
    std::vector<int> states;
    UserChoiceBatch batches[KindCount];
    for (std::size_t i = 0; i < GetPageCount(); ++i) {
        Edit* edit = GetEdit(int(i));
        const int state = edit != nullptr ? edit->CheckDiskState() : qzgui::DiskUnchanged;
        states.push_back(state);
        if (state == qzgui::DiskChanged)
            ++batches[edit->NeedsSave() ? ChangedModified : ChangedClean].remaining;
        else if (state == qzgui::DiskGone)
            ++batches[edit->NeedsSave() ? DeletedModified : DeletedClean].remaining;
    }
    if (reloadUnmodifiedSilently) batches[ChangedClean].rememberedAnswer = 1;
    auto allAsked = [&batches] {
        for (const UserChoiceBatch& batch : batches)
            if (batch.remaining > 0) return false;
        return true;
    };
    for (std::size_t j = 0; j < states.size() && !allAsked();) {
        if (states[j] == qzgui::DiskChanged) {
            AskReloadChangedFile(int(j), batches);
        } else if (states[j] == qzgui::DiskGone && AskCloseDeletedFile(int(j), batches)) {
            states.erase(states.begin() + std::ptrdiff_t(j));
            continue;
        }
        ++j;
    }
    if (GetPageCount() == 0) {
        ShowEditorPane(false);
        PostRefreshCommands();
    }
    m_checkingDisk = false;
}

int EditorNotebook::SaveBeforeRunningTool(bool saveAll) {
    const int count = CountModified();
    if (count == 0) return 2;
    UserChoiceBatch batch;
    batch.remaining = count;
    batch.rememberedAnswer = saveAll ? 1 : 0;
    int result = 2;
    for (std::size_t i = 0; i < GetPageCount() && batch.remaining > 0; ++i) {
        Edit* edit = GetEdit(int(i));
        if (edit == nullptr || !edit->NeedsSave()) continue;
        const int answer = qzgui::RequestUserChoice(&batch, this, toolQuestion(), edit->GetFileName());
        if (answer == qzgui::ChoiceCancel) return 3;
        if (answer == qzgui::ChoiceDo) {
            if (!SaveEditor(*edit)) return 1;
            result = 0;
        }
    }
    return result;
}

// ---- annotations --------------------------------------------------------------------------

namespace {

// The tracking id of the editors' log for annotations still to come; not one
// the notebook hands out.
constexpr int kPendingAnnotationsId = -2;

// Appends the UTF-8 form of a text; what is no character (a lone surrogate,
// a value above U+10FFFF) becomes U+FFFD.
void appendUtf8(std::string& out, const std::wstring& text) {
    for (const wchar_t c : text) {
        unsigned u = static_cast<unsigned>(c);
        if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) u = 0xFFFD;
        qzgui::AppendUtf8(out, u);
    }
}

}  // namespace

void EditorNotebook::SetAnnotations(const std::vector<qzgui::JobMessage>& messages, int id) {
    if (messages.empty()) return;
    // Relative names are the tool's, which runs in the project's folder.
    wxString base;
    FrameServices* services = GetFrameServices();
    if (services != nullptr && services->GetProjectManager().isProjectOpen()) {
        const qzrt::_eSeq<wchar_t> project = services->GetProjectManager().getProjectFilePath();
        std::wstring wide;
        for (int i = 0; i < project.size(); ++i) wide += project.at(i);
        base = wxFileName(wxString(wide)).GetPath();
    }
    // Messages of an earlier call still waiting go in first, as they were
    // meant for the text as it was then.
    PendingAnnotations& pending = m_pendingAnnotations;
    if (pending.active) ApplyPendingAnnotations(pending.messages.size(), std::chrono::milliseconds::zero());
    pending.active = true;
    pending.trackingId = id;
    // Each file once, in the order the messages first name it: opened (in a
    // background tab when it is not open), or reported once when it cannot
    // be.  Names that differ in their text but not in the file they name
    // share the editor.
    std::unordered_map<std::wstring, int> byName;
    std::map<wxString, int> byPath;
    std::size_t textSize = 0;
    for (const qzgui::JobMessage& message : messages) textSize += message.text.size();
    pending.texts.reserve(textSize);
    pending.messages.reserve(messages.size());
    for (const qzgui::JobMessage& message : messages) {
        auto named = byName.find(message.file);
        if (named == byName.end()) {
            const wxString path = qzgui::AbsolutePath(wxString(message.file), base);
            auto known = byPath.find(path);
            int target = -1;
            if (known != byPath.end()) {
                target = known->second;
            } else {
                Edit* edit = OpenFileEditor(path, false);
                if (edit == nullptr) {
                    wxLogError(_("Unable to open \"%s\""), wxString(message.file));
                } else {
                    // An editor that logs its changes under the messages'
                    // id maps them from their marks; another one from now.
                    target = static_cast<int>(pending.editors.size());
                    pending.editors.push_back({edit});
                    pending.editors.back().tracked = id >= 0 && edit->GetTracker().IsTracking(id);
                    if (!pending.editors.back().tracked) edit->StartTracking(kPendingAnnotationsId);
                }
                byPath.emplace(path, target);
            }
            named = byName.emplace(message.file, target).first;
        }
        if (named->second >= 0) ++pending.editors[std::size_t(named->second)].remaining;
        const std::size_t start = pending.texts.size();
        appendUtf8(pending.texts, message.text);
        pending.messages.push_back({named->second, message.line, message.trackingMark, message.kind,
                                    unsigned(pending.texts.size() - start), start});
    }
    // A short list goes in at once; a long one from the next idle turn on,
    // after what is queued by then.
    if (pending.messages.size() <= m_annotationsAtOnce) {
        ApplyPendingAnnotations(pending.messages.size(), std::chrono::milliseconds::zero());
        return;
    }
    for (PendingAnnotations::Editor& editor : pending.editors) {
        auto* edit = static_cast<Edit*>(editor.window.get());
        if (edit == nullptr) continue;
        editor.visibility = edit->AnnotationGetVisible();
        editor.held = editor.visibility != wxSTC_ANNOTATION_HIDDEN;
        if (editor.held) edit->AnnotationSetVisible(wxSTC_ANNOTATION_HIDDEN);
    }
    if (!pending.onIdle) {
        Bind(wxEVT_IDLE, &EditorNotebook::OnAnnotationIdle, this);
        pending.onIdle = true;
    }
    wxWakeUpIdle();
}

bool EditorNotebook::AnnotationsPending() const { return m_pendingAnnotations.active; }

void EditorNotebook::ApplyPendingAnnotations(std::size_t minimum, std::chrono::milliseconds budget) {
    PendingAnnotations& pending = m_pendingAnnotations;
    if (!pending.active) return;
    const auto deadline = std::chrono::steady_clock::now() + budget;
    // All of them (SetAnnotations asks for the list's length): no deadline.
    const bool all = minimum >= pending.messages.size();
    std::size_t done = 0;
    // Each message to its editor's queue, then each editor's boxes.
    while (pending.next < pending.messages.size()) {
        if (done >= minimum && std::chrono::steady_clock::now() >= deadline) return;
        const PendingAnnotations::Message& message = pending.messages[pending.next];
        ++pending.next;
        ++done;
        if (message.target < 0) continue;  // its file could not be opened
        PendingAnnotations::Editor& editor = pending.editors[std::size_t(message.target)];
        auto* edit = static_cast<Edit*>(editor.window.get());
        if (edit == nullptr) continue;  // its tab closed since
        edit->QueueAnnotation(message.line, editor.tracked ? pending.trackingId : kPendingAnnotationsId,
                              editor.tracked ? message.mark : -1, pending.texts.data() + message.textStart,
                              message.textLength, message.kind);
        --editor.remaining;
    }
    for (PendingAnnotations::Editor& editor : pending.editors) {
        auto* edit = static_cast<Edit*>(editor.window.get());
        if (edit == nullptr) continue;
        if (!edit->ApplyQueuedAnnotations(all ? std::chrono::steady_clock::time_point::max() : deadline)) return;
        ReleaseHeldAnnotations(editor);
    }
    DropPendingAnnotations();
}

void EditorNotebook::ReleaseHeldAnnotations(PendingAnnotations::Editor& editor) {
    if (!editor.held) return;
    editor.held = false;
    if (auto* edit = static_cast<Edit*>(editor.window.get())) edit->AnnotationSetVisible(editor.visibility);
}

void EditorNotebook::DropPendingAnnotations() {
    PendingAnnotations& pending = m_pendingAnnotations;
    if (pending.onIdle) {
        Unbind(wxEVT_IDLE, &EditorNotebook::OnAnnotationIdle, this);
        pending.onIdle = false;
    }
    if (!pending.active) return;
    for (PendingAnnotations::Editor& editor : pending.editors) {
        ReleaseHeldAnnotations(editor);
        if (auto* edit = static_cast<Edit*>(editor.window.get())) {
            edit->DropQueuedAnnotations();
            edit->EndTracking(kPendingAnnotationsId);
        }
    }
    pending.editors.clear();
    // The room stays for the next job unless it is large.
    constexpr std::size_t kKeptRoom = std::size_t(16) << 20;
    pending.messages.clear();
    pending.texts.clear();
    if (pending.texts.capacity() > kKeptRoom) std::string().swap(pending.texts);
    if (pending.messages.capacity() * sizeof(PendingAnnotations::Message) > kKeptRoom)
        std::vector<PendingAnnotations::Message>().swap(pending.messages);
    pending.next = 0;
    pending.active = false;
    if (pending.forgetLater) {
        pending.forgetLater = false;
        ForgetTrackedLines(pending.trackingId, pending.forgetMark);
    }
    pending.trackingId = -1;
}

// A slice per idle turn: the toolkit runs the window's own events first and
// wxWidgets handles what is queued (a job's next step) before each idle
// turn, so neither waits for more than one slice.
void EditorNotebook::OnAnnotationIdle(wxIdleEvent& event) {
    event.Skip();
    ApplyPendingAnnotations(1, m_annotationSlice);
    if (AnnotationsPending()) event.RequestMore();
}

void EditorNotebook::ClearAnnotations() {
    DropPendingAnnotations();
    for (std::size_t i = 0; i < GetPageCount(); ++i)
        if (Edit* edit = GetEdit(int(i))) edit->ClearAnnotations();
}

void EditorNotebook::ClearAnnotationAt(const wxString& path, int line, int id, int mark) {
    Edit* edit = GetEdit(FindPageByFileName(path));
    if (edit == nullptr) return;
    line = edit->MapTrackedLine(id, line, mark);
    if (line < 1 || line > edit->GetLineCount()) return;
    edit->AnnotationClearLine(line - 1);
}

bool EditorNotebook::HasAnnotationAt(const wxString& path, int line, int id, int mark) const {
    const Edit* edit = GetEdit(FindPageByFileName(path));
    if (edit == nullptr) return false;
    line = edit->MapTrackedLine(id, line, mark);
    if (line < 1 || line > edit->GetLineCount()) return false;
    return !edit->AnnotationGetText(line - 1).empty();
}

// ---- tracked lines ----------------------------------------------------------------------------

int EditorNotebook::StartLineTracking() {
    int id = 0;
    while (m_lineTrackingIds.count(id) != 0) ++id;
    m_lineTrackingIds.insert(id);
    for (std::size_t i = 0; i < GetPageCount(); ++i) {
        Edit* edit = GetEdit(int(i));
        if (edit == nullptr) continue;
        if (edit->GetTracker().HasUnsavedChanges()) {
            // Typed and not saved: the log starts at the text as last saved,
            // which is what a tool reads in the file.
            qzgui::LineTracker tracker = edit->GetTracker();
            tracker.StartAtSavedText(id);
            edit->AdoptTracker(std::move(tracker));
        } else {
            edit->StartTracking(id);
        }
    }
    for (ClosedTracking& closed : m_closedTracking) closed.tracker.Start(id);
    return id;
}

void EditorNotebook::ClearTrackedLines(int id) {
    for (std::size_t i = 0; i < GetPageCount(); ++i)
        if (Edit* edit = GetEdit(int(i))) edit->ClearTracking(id);
    for (ClosedTracking& closed : m_closedTracking) closed.tracker.Clear(id);
}

void EditorNotebook::EndLineTracking(int id) {
    const bool known = m_lineTrackingIds.erase(id) == 1;
    wxCHECK_RET(known, "m_lineTrackingIds.erase(trackingIdx) == 1");
    for (std::size_t i = 0; i < GetPageCount(); ++i)
        if (Edit* edit = GetEdit(int(i))) edit->EndTracking(id);
    for (ClosedTracking& closed : m_closedTracking) closed.tracker.End(id);
    // A log without lists keeps nothing.
    if (m_lineTrackingIds.empty()) m_closedTracking.clear();
}

int EditorNotebook::MarkTrackedLines(int id) {
    const int mark = m_nextTrackingMark++;
    for (std::size_t i = 0; i < GetPageCount(); ++i)
        if (Edit* edit = GetEdit(int(i))) edit->MarkTracking(id, mark);
    for (ClosedTracking& closed : m_closedTracking) closed.tracker.Mark(id, mark);
    return mark;
}

void EditorNotebook::ForgetTrackedLines(int id, int mark) {
    PendingAnnotations& pending = m_pendingAnnotations;
    if (pending.active && pending.trackingId == id) {
        pending.forgetLater = true;
        pending.forgetMark = mark;
        return;
    }
    for (std::size_t i = 0; i < GetPageCount(); ++i)
        if (Edit* edit = GetEdit(int(i))) edit->ForgetTracking(id, mark);
    for (ClosedTracking& closed : m_closedTracking) closed.tracker.Forget(id, mark);
}

void EditorNotebook::KeepTracking(Edit& edit) {
    if (m_lineTrackingIds.empty() || !edit.GetFileName().IsOk()) return;
    const wxString path = edit.GetFileName().GetFullPath();
    std::vector<wxString> paths;
    for (const ClosedTracking& closed : m_closedTracking) paths.push_back(closed.path);
    const int found = qzgui::FindSameFile(path, paths);
    if (found >= 0) m_closedTracking.erase(m_closedTracking.begin() + found);
    ClosedTracking closed{path, edit.GetTracker(), edit.GetDiskTime(), edit.GetDiskSize(),
                          edit.GetDiskDigest() != nullptr, {}};
    if (closed.digestKnown) closed.digest = *edit.GetDiskDigest();
    // Only the ids in use: the editor's own work (messages going in) ends
    // with it.
    for (int id : closed.tracker.Ids())
        if (m_lineTrackingIds.count(id) == 0) closed.tracker.End(id);
    // Closed without saving: the file holds the text as last saved, unless
    // the editor was kept over a file changed on disk (modified with no
    // edit of its own): then the log says nothing about the file.
    if (edit.NeedsSave() && !edit.IsModified()) return;
    if (!edit.GetTracker().KnowsSavedText()) return;
    if (edit.NeedsSave()) closed.tracker.DropUnsaved();
    m_closedTracking.push_back(std::move(closed));
}

bool EditorNotebook::RestoreTracking(Edit& edit) {
    if (m_closedTracking.empty() || !edit.GetFileName().IsOk()) return false;
    std::vector<wxString> paths;
    for (const ClosedTracking& closed : m_closedTracking) paths.push_back(closed.path);
    const int found = qzgui::FindSameFile(edit.GetFileName().GetFullPath(), paths);
    if (found < 0) return false;
    ClosedTracking closed = std::move(m_closedTracking[std::size_t(found)]);
    m_closedTracking.erase(m_closedTracking.begin() + found);
    // The bytes tell whether another program changed the file since (a
    // touch leaves them): the log then still holds what this program knows
    // of the text, but the lines may have moved.
    const bool sameTime = closed.diskTime.tv_sec == edit.GetDiskTime().tv_sec
                          && closed.diskTime.tv_nsec == edit.GetDiskTime().tv_nsec
                          && closed.diskSize == edit.GetDiskSize();
    const bool same = closed.digestKnown && edit.GetDiskDigest() != nullptr ? closed.digest == *edit.GetDiskDigest()
                                                                           : sameTime;
    if (!same) reportChangedFile(m_frame, edit.GetFileName().GetFullPath(), false);
    edit.AdoptTracker(std::move(closed.tracker));
    for (int id : m_lineTrackingIds)
        if (!edit.GetTracker().IsTracking(id)) edit.StartTracking(id);
    return true;
}

int EditorNotebook::MapTrackedLine(int id, int line, int mark) const {
    const Edit* edit = GetCurrentEdit();
    return edit != nullptr ? edit->MapTrackedLine(id, line, mark) : line;
}

bool EditorNotebook::OpenFileAt(const wxString& path, int line, int column, int id, int mark) {
    if (!OpenFile(path, true)) return false;
    Edit* edit = GetCurrentEdit();
    if (edit == nullptr) return false;
    const int mapped = MapTrackedLine(id, line, mark);
    const int l = std::min(mapped > 0 ? mapped - 1 : 0, std::max(edit->GetLineCount() - 1, 0));
    const int c = column > 0 ? column - 1 : 0;
    edit->GotoPos(edit->FindColumn(l, c));
    return true;
}

void EditorNotebook::OpenSearchHit(const EditorSearchHit& hit) {
    OpenFileAt(wxFileName(hit.file).GetFullPath(), hit.line + 1, hit.column + 1, hit.trackingId);
}

bool EditorNotebook::SaveWasCancelledOverChange(const Edit& edit, bool forget) {
    bool found = false;
    for (std::size_t i = 0; i < m_saveCancelledOverChange.size();) {
        wxWindow* window = m_saveCancelledOverChange[i].get();
        const bool same = window == &edit;
        found = found || same;
        if (window == nullptr || (same && forget))
            m_saveCancelledOverChange.erase(m_saveCancelledOverChange.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
    return found;
}

// ---- the files a job's tool reads --------------------------------------------------

void EditorNotebook::NameFilesUnlikeDisk() {
    for (std::size_t i = 0; i < GetPageCount(); ++i) {
        const Edit* edit = GetEdit(int(i));
        if (edit != nullptr && edit->GetFileName().IsOk() && !edit->GetTracker().KnowsSavedText())
            reportChangedFile(m_frame, edit->GetFileName().GetFullPath(), false);
    }
}

namespace {

qzrt::WrittenFile statusOfEditor(const Edit& edit) {
    qzrt::WrittenFile status;
    status.known = true;
    status.device = edit.GetDiskDevice();
    status.inode = edit.GetDiskInode();
    status.size = std::int64_t(edit.GetDiskSize());
    status.modifiedSeconds = std::int64_t(edit.GetDiskTime().tv_sec);
    status.modifiedNanoseconds = edit.GetDiskTime().tv_nsec;
    status.changedSeconds = std::int64_t(edit.GetDiskChangeTime().tv_sec);
    status.changedNanoseconds = edit.GetDiskChangeTime().tv_nsec;
    return status;
}

}  // namespace

// The files a job's tool reads, noted by their status before it starts
// (a stat each, in the window's thread), and the digests of their bytes
// taken by a thread of their own while the tool runs.  A digest counts only
// where the file still had its noted status after it was read: the bytes
// are then those the tool found.
struct EditorNotebook::ToolReadNotes {
    enum : int { waiting, digested, unknown };
    struct File {
        std::string name;
        qzrt::WrittenFile noted;
        qzgui::FileDigest digest{};
        std::atomic<int> state{waiting};
    };
    explicit ToolReadNotes(std::size_t count) : files(new File[count]), count(count) {}
    ~ToolReadNotes() {
        stop = true;
        finish();
    }
    ToolReadNotes(const ToolReadNotes&) = delete;
    ToolReadNotes& operator=(const ToolReadNotes&) = delete;
    void finish() {
        if (worker.joinable()) worker.join();
    }
    void start() {
        worker = std::thread([this] {
            for (std::size_t i = 0; i < count && !stop; ++i) digest(files[i]);
        });
    }
    void digest(File& file) {
        int result = unknown;
        const int fd = ::open(file.name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        struct stat st;
        if (fd >= 0 && file.noted.known && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
            && qzrt::sameWrittenFile(qzrt::writtenFileStatus(st), file.noted)) {
            qzrt::DigestStream stream;
            char buffer[65536];
            bool read = true;
            for (;;) {
                if (stop) {
                    read = false;
                    break;
                }
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n > 0) {
                    stream.add(buffer, std::size_t(n));
                } else if (n == 0) {
                    break;
                } else if (errno != EINTR) {
                    read = false;
                    break;
                }
            }
            if (read && ::fstat(fd, &st) == 0 && qzrt::sameWrittenFile(qzrt::writtenFileStatus(st), file.noted)) {
                file.digest = stream.finish();
                result = digested;
            }
        }
        if (fd >= 0) ::close(fd);
        file.state.store(result, std::memory_order_release);
    }

    std::unique_ptr<File[]> files;
    std::size_t count = 0;
    std::atomic<bool> stop{false};
    std::thread worker;
};

void EditorNotebook::NoteFilesReadByTool(const std::function<std::vector<wxString>()>& files, bool newJob) {
    if (newJob) {
        m_toolReadNotes.reset();
        m_readByTool.clear();
        m_readByToolNoted = false;
    }
    if (m_readByToolNoted || !files) return;
    m_readByToolNoted = true;
    ::clock_gettime(CLOCK_REALTIME, &m_readByToolTime);
    // An open file's editor notices a change itself.  (A file open under
    // another name is noted too, but its messages go to its editor.)
    std::set<wxString> open;
    for (std::size_t i = 0; i < GetPageCount(); ++i) {
        const Edit* edit = GetEdit(int(i));
        if (edit != nullptr && edit->GetFileName().IsOk()) open.insert(edit->GetFileName().GetFullPath());
    }
    std::vector<wxString> paths;
    for (const wxString& file : files()) {
        wxString path = qzgui::AbsolutePath(file);
        if (open.count(path) == 0 && m_readByTool.emplace(path, paths.size()).second) paths.push_back(std::move(path));
    }
    auto notes = std::make_shared<ToolReadNotes>(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        ToolReadNotes::File& noted = notes->files[i];
        const wxScopedCharBuffer name = paths[i].fn_str();
        if (name.data() != nullptr) noted.name = name.data();
        struct stat st;
        if (!noted.name.empty() && ::stat(noted.name.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            noted.noted = qzrt::writtenFileStatus(st);
    }
    notes->start();
    m_toolReadNotes = std::move(notes);
}

void EditorNotebook::FinishNotingFilesReadByTool() {
    if (m_toolReadNotes) m_toolReadNotes->finish();
}

void EditorNotebook::CompareWithToolRead(Edit& edit, bool restored) {
    if (!m_readByToolNoted) return;
    const wxString path = edit.GetFileName().GetFullPath();
    const auto found = m_readByTool.find(path);
    if (found == m_readByTool.end()) {
        // A file the tool found by itself (an included file, a header, a
        // built-in file): what it read is not known, but a change after the
        // tool started shows in the file's change time, which is never later
        // than the system's clock.  (A change within a tick of the start,
        // where the file times' clock runs behind it, may pass unseen.)  On
        // a file system with whole-second times, a change in the second the
        // tool started counts too.
        if (restored) return;
        const std::timespec& changed = edit.GetDiskChangeTime();
        const std::timespec& started = m_readByToolTime;
        const bool after = changed.tv_nsec == 0 ? changed.tv_sec >= started.tv_sec
                                                : changed.tv_sec > started.tv_sec
                                                      || (changed.tv_sec == started.tv_sec
                                                          && changed.tv_nsec > started.tv_nsec);
        if (after) reportChangedFile(m_frame, path, false);
        return;
    }
    const std::size_t index = found->second;
    m_readByTool.erase(found);
    // A restored log says itself whether the file changed since its editor
    // closed.
    if (restored || !m_toolReadNotes || index >= m_toolReadNotes->count) return;
    ToolReadNotes::File& noted = m_toolReadNotes->files[index];
    if (!noted.noted.known) return;
    // The same status: the bytes the tool read.
    if (qzrt::sameWrittenFile(statusOfEditor(edit), noted.noted)) return;
    if (noted.state.load(std::memory_order_acquire) == ToolReadNotes::waiting) m_toolReadNotes->finish();
    const qzgui::FileDigest* now = edit.GetDiskDigest();
    const bool same = noted.state.load(std::memory_order_acquire) == ToolReadNotes::digested && now != nullptr
                      && *now == noted.digest;
    if (!same) reportChangedFile(m_frame, path, false);
}
