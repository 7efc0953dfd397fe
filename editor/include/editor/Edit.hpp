// The editor control of one open source file: the editing engine with its
// margins, markers, languages and colouring, lossless loading and saving,
// message annotations and the per-editor log of tracked lines.  GUI thread
// only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <ctime>

#include <wx/filename.h>
#include <wx/stc/stc.h>

#include "editor/FileDigest.hpp"
#include "editor/LineTracker.hpp"
#include "editor/TextCodec.hpp"

struct stat;

namespace qzgui {

struct LanguageInfo;
class EditHost;

// Adds the Zorvane lexer's keyword sets; called once by the application's
// start-up before any editor exists.
void RegisterLanguageLexer();

// A message shown under a line: 1-based line, text (lines separated by "\n"),
// kind 0 error, 1 warning, 2 information.
// With a tracking id, `line` is a line as that id's list names it at mark
// `trackingMark` (see LineTracker::Map), and the box follows that line's
// text.
struct EditAnnotation {
    int line = 1;
    wxString text;
    int kind = 0;
    int trackingId = -1;
    int trackingMark = -1;
};

// Disk states answered by CheckDiskState.
enum DiskState { DiskUnchanged = 0, DiskChanged = 1, DiskGone = 2 };

class Edit : public wxStyledTextCtrl {
public:
    // Files above this size are refused.
    static constexpr std::uint64_t kMaxFileSize = 256u * 1024u * 1024u;
    // The messages a line's box shows at most, its first ones: further
    // messages of the line are counted in its last row (the Results window
    // lists them all).
    static constexpr int kMaxBoxMessages = 100;
    // The rows a box takes at most, its counting row included: messages of
    // many rows each end it before kMaxBoxMessages.
    static constexpr int kMaxBoxRows = 2 * kMaxBoxMessages + 1;

    explicit Edit(wxWindow* parent);
    ~Edit() override;

    // ---- languages
    // The language of a file name (name and extension), "<default>" when no
    // pattern matches.
    static wxString DeterminePrefs(const wxString& fileName);
    bool InitializePrefs(const wxString& name, int tabWidth);
    const LanguageInfo* GetLanguage() const { return m_language; }

    // ---- files
    // `tabWidth` 0 or below keeps the language's tab width.
    bool LoadFile(const wxString& path, int tabWidth = -1);
    // An editor that loads one file after another (a search's hidden
    // editor, never shown) keeps its styles while the language and tab width
    // stay; a load then only replaces the text, its annotations and margin
    // texts.  Such an editor never checks its file on disk, so its loads
    // take no digest of the file's bytes.
    void KeepStylesAcrossLoads(bool keep) { m_keepStyles = keep; }
    // Loads the file again, keeping what the log and the boxes know of the
    // text as last saved (another program changed the file).
    bool Reload();
    bool Save();
    // `accept` (when given) is asked about the chosen name before the
    // question about overwriting an existing file; false chooses nothing.
    bool SaveAs(const std::function<bool(const wxString&)>& accept = {});
    bool SaveCopyAs(const std::function<bool(const wxString&)>& accept = {});
    bool SaveTo(const wxString& path, bool recordState);
    wxString AskSaveFileName(const wxString& title, const std::function<bool(const wxString&)>& accept = {});
    // What became of the file since the editor last read or wrote it.  Its
    // status (device, inode, size, modification and change times) is
    // compared first; the bytes, by their digest, where the status differs,
    // where it cannot be trusted (it was taken within the file system's time
    // granularity of the file's last change, so that a change in the same
    // tick keeps it), and always with `beforeSave`: a change that keeps the
    // time and size is seen before the editor's text goes over it.
    int CheckDiskState(bool beforeSave = false);
    // The file's modification time and size when last seen, and the digest
    // of its bytes then (null when not known).
    const std::timespec& GetDiskTime() const { return m_modTime; }
    std::uint64_t GetDiskSize() const { return m_fileSize; }
    const FileDigest* GetDiskDigest() const { return m_digestKnown ? &m_diskDigest : nullptr; }
    // The file's status change time, device and inode when last seen.
    const std::timespec& GetDiskChangeTime() const { return m_changeTime; }
    std::uint64_t GetDiskDevice() const { return m_fileDevice; }
    std::uint64_t GetDiskInode() const { return m_fileInode; }
    const wxFileName& GetFileName() const { return m_fileName; }
    TextEncoding GetEncoding() const { return m_encoding; }
    bool HasBom() const { return m_bom; }

    // ---- modified state and tab
    bool NeedsSave() const { return m_modified; }
    void RefreshModified();
    void MarkModified();
    void RefreshTab();
    wxString GetTabTitle() const;
    wxBitmap GetTabBitmap() const;
    // Whether the file's mode grants anyone write permission (the owner's
    // own rights do not count, so this holds for every user alike).
    static bool HasWritePermission(const wxString& path);

    // ---- edit commands and bookmarks
    void UndoIfPossible();
    void RedoIfPossible();
    void PasteIfPossible();
    void CutOrLine();
    void CopyOrLine();
    void ClearSelectedText();
    void SelectAllText();
    void SelectLine();
    void ToggleBookmark(int line);
    void GotoNextBookmark();
    void GotoPreviousBookmark();
    void ClearBookmarks();

    // ---- words under the caret
    // The identifier (not a keyword, outside comments and literals) at a
    // position, empty when none.
    wxString GetWordAt(int position) const;
    // Whether character `count` of a line lies outside comments, strings and
    // character literals.
    bool IsCodePosition(const wxString& lineText, unsigned count) const;
    static bool IsKeyword(const wxString& word);
    // The file named by an include line (C++) or import line (Zorvane) when
    // the window point lies between its quotes or angle brackets.
    wxString GetFileNameAt(const wxPoint& point);

    // ---- search hits
    // Whether the selection is a match found by the search dialog.
    bool HasSearchHit() const { return m_searchHit; }
    void SetSearchHit(bool hit);
    // Selects the target, scrolls it into view and marks the selection as a
    // search hit.  The keyboard focus stays where it is: in the search
    // dialog, Enter again goes on with the search instead of typing over
    // the match.
    void ShowSearchHit();

    // ---- annotations and tracked lines
    // Adds a message under its line, after what the line's box holds.
    void SetAnnotation(const EditAnnotation& message);
    // Many messages: each is queued (its UTF-8 text copied and measured) and
    // ApplyQueuedAnnotations puts them in, the messages of one named line
    // into its box at once, in order, so that the cost grows with the
    // messages however few lines they name.  A message's line is mapped when
    // it goes in (see EditAnnotation), so that edits made meanwhile are
    // followed.
    void QueueAnnotation(int line, int trackingId, int trackingMark, const char* text, std::size_t length, int kind);
    // Puts queued messages in, a line's box at a time, until `deadline`
    // (at least one box); true when none is left.
    bool ApplyQueuedAnnotations(std::chrono::steady_clock::time_point deadline);
    void DropQueuedAnnotations();
    // Removes every annotation.
    void ClearAnnotations();
    // The engine repaints a line together with the annotation rows under it
    // (and the next line when the caret is at the line's end) when only the
    // text changed in looks: the caret blinking, a selection.  Drawing a row
    // of a boxed annotation measures every line of the box, so an idle
    // editor would keep a processor busy.  A repaint of the text area
    // therefore covers text rows only, and no paint spans annotation rows:
    // text rows on the far side of them wait for the next paint.
    // Annotation rows never change with the caret or the selection, and any
    // change to them repaints the whole editor.
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;
    void StartTracking(int id) { m_tracker.Start(id); }
    void ClearTracking(int id) { m_tracker.Clear(id); }
    void EndTracking(int id) { m_tracker.End(id); }
    // Marks where the text stood when last saved, for a tool that starts
    // reading the file (see LineTracker).
    void MarkTracking(int id, int mark) { m_tracker.Mark(id, mark); }
    void ForgetTracking(int id, int mark) { m_tracker.Forget(id, mark); }
    int MapTrackedLine(int id, int line, int mark = -1) const { return m_tracker.Map(id, line, mark); }
    const LineTracker& GetTracker() const { return m_tracker; }
    // Takes the log of an earlier editor of this file, whose text was the
    // one loaded.
    void AdoptTracker(LineTracker tracker) { m_tracker = std::move(tracker); }

    // The Zorvane adapter's styling of [start line of `from`, `to`); public
    // for the benchmark and tests (the engine calls it on style-needed).
    void StyleZorvaneRange(int from, int to);

private:
    void OnStyleNeeded(wxStyledTextEvent& event);
    void OnMarginClick(wxStyledTextEvent& event);
    void OnChange(wxStyledTextEvent& event);
    void OnModified(wxStyledTextEvent& event);
    // Moves the annotation of line `from` to line `to`, when that has none.
    void MoveAnnotation(int from, int to);
    // Before text from `position` on is deleted: what the line it starts on
    // is to show once the lines it spans are joined.
    void KeepJoinedAnnotations(int position, int length);
    // The line a box's first message named, and whether its box follows
    // that line's text (its list still maps from its mark).
    struct BoxOrigin {
        int id;
        int line;
        int mark;
        bool operator==(const BoxOrigin& other) const {
            return id == other.id && line == other.line && mark == other.mark;
        }
    };
    struct BoxOriginHash {
        std::size_t operator()(const BoxOrigin& origin) const {
            return std::hash<std::uint64_t>()(std::uint64_t(std::uint32_t(origin.line)) << 32
                                              ^ std::uint32_t(origin.mark) * 2654435761u ^ std::uint32_t(origin.id));
        }
    };
    bool FollowsBox(const BoxOrigin& origin) const;
    // The 0-based line where the origin's line now is.
    int BoxLine(const BoxOrigin& origin) const;
    // The width of the widest line of a UTF-8 message text.
    int WidestAnnotationPiece(const char* text, std::size_t length);
    // Adds messages, in order, to the box of 0-based line `line`, the widest
    // of their lines being `widest`; those beyond kMaxBoxMessages messages
    // (or kMaxBoxRows rows) are counted in the box's last row.
    struct BoxMessage {
        const char* text;  // UTF-8
        std::size_t length;
        char style;
    };
    void AppendToBox(int line, const BoxMessage* messages, std::size_t count, int widest, const BoxOrigin& origin);
    // Drops the queued messages and what the boxes follow.
    void ForgetBoxes();
    // The boxes as they are, and put back (on the lines of their messages,
    // or where they were) after the text was loaded again.
    struct KeptBox {
        int line;
        wxString text;
        std::string styles;  // a style per byte, empty for one style
        char style;
        bool hasOrigin;
        BoxOrigin origin;
    };
    std::vector<KeptBox> KeepBoxes();
    void PutBackBoxes(const std::vector<KeptBox>& boxes);
    // Where the leading blanks of 0-based line `line` ended before the text
    // from `position` to `end` was put in.
    int BlanksBeforeInsertion(int line, int position, int end) const;
    // Logs a deletion about to be made (the lines it touches as they are).
    void TrackDeletion(int position, int length);
    void OnZoom(wxStyledTextEvent& event);
    void OnCharAdded(wxStyledTextEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    // The text rows of lines `first` to `last` and an extent across.
    struct TextRows {
        int first, last, left, right;
        bool operator==(const TextRows& other) const {
            return first == other.first && last == other.last && left == other.left && right == other.right;
        }
    };
    // Whether annotation rows show under the lines from `from` up to (not
    // including) `to`.
    bool HasAnnotationRows(int from, int to);
    // Whether the rows can be painted with those asked for since the last
    // paint without a paint spanning annotation rows.
    bool JoinsRepaint(const TextRows& rows);
    void RepaintRows(const TextRows& rows, bool eraseBackground);
    // Asks for the repaints Refresh put off (before the engine paints, so
    // that they come with the next paint).
    void OnPaintLaterRows(wxPaintEvent& event);
    EditHost* Host() const;
    void ShowSaveError(const wxString& path, const wxString& reason);
    // The width of a text in the annotation style, measured once per text
    // and zoom level (a job's messages repeat their texts, but for their
    // numbers).
    int AnnotationTextWidth(const wxString& text);
    // The digits the line-number margin makes room for with `lineCount`
    // lines.
    static int LineNumberDigits(int lineCount);
    // Sizes the line-number margin for the largest line number, in the
    // margin's font at the zoom level in force: after a change of language
    // (which sets the font), of the zoom level, and of the line count's
    // digits.
    void SizeLineNumberMargin();

    wxFileName m_fileName;
    // The file's modification time to the nanosecond when last seen.
    std::timespec m_modTime{};
    std::uint64_t m_fileSize = 0;
    // The rest of the status as last seen (or as the editor's own save
    // wrote it): identity, change time, and whether it may be trusted
    // without reading the bytes (see CheckDiskState).
    std::uint64_t m_fileDevice = 0;
    std::uint64_t m_fileInode = 0;
    std::timespec m_changeTime{};
    bool m_statusKnown = false;
    bool m_statusTrusted = false;
    FileDigest m_diskDigest{};
    bool m_digestKnown = false;
    // Records the status of the file as seen by `st` just now.
    void RecordDiskStatus(const struct stat& st);
    // Whether a status with these times, taken now, tells a later change
    // from this state (it was taken more than the file system's time
    // granularity after the file's last change).
    static bool StatusSettled(const std::timespec& modified, const std::timespec& changed);
    const LanguageInfo* m_language = nullptr;
    int m_lineNumberDigits = 0;
    bool m_modified = false;
    bool m_goneReported = false;
    bool m_searchHit = false;
    TextEncoding m_encoding = TextEncoding::Utf8;
    bool m_bom = false;
    bool m_foldCompact = false;
    bool m_keepStyles = false;
    LineTracker m_tracker;
    // Where the last change took text out, -1 when the last one put text in
    // or ended an undo or redo step, and how it was made.
    int m_deletedAt = -1;
    int m_deletedHow = 0;
    // The line ends the deletion under way took out, as logged before it.
    int m_trackedDeletionLines = 0;
    // The annotation of the line a deletion under way joins lines to (-1
    // none to set).
    struct JoinedAnnotation {
        int line = -1;
        wxString text, styles;
    };
    JoinedAnnotation m_joinedAnnotation;
    // Whether SetAnnotation put any in since ClearAnnotations.
    bool m_hasAnnotations = false;
    // The lines whose box follows the line of its first message: an index
    // into m_boxOrigins.
    std::vector<BoxOrigin> m_boxOrigins;
    LineColumns m_boxOriginOf;
    // Messages waiting for ApplyQueuedAnnotations: their texts one after
    // another, and the messages of each named line in order, the lines in
    // the order their first messages came.
    struct QueuedBoxes {
        struct Message {
            std::size_t start, length;
            char style;
        };
        struct Group {
            BoxOrigin origin;
            std::vector<Message> messages;
            int widest;
        };
        std::string texts;
        std::vector<Group> groups;
        std::unordered_map<BoxOrigin, std::size_t, BoxOriginHash> byLine;
        std::size_t next = 0;  // the next group to put in
    };
    QueuedBoxes m_queuedBoxes;
    std::unordered_map<std::wstring, int> m_annotationWidths;
    int m_annotationWidthsZoom = 0;
    // Text rows whose repaint waits for the next paint, and the lines of
    // those asked for since the last paint (-1 none).
    std::vector<TextRows> m_laterRows;
    int m_repaintFirst = -1;
    int m_repaintLast = -1;
};

// Reads a regular file whole, as the editor loads one (at most
// Edit::kMaxFileSize bytes); false with the reason otherwise: a file of
// another kind is refused without being opened or waited for.  `seen`, when
// given, gets the file's status as it was read.
bool ReadRegularFile(const wxString& path, std::string& bytes, wxString& reason, struct stat* seen = nullptr);

}  // namespace qzgui
