#include "editor/Edit.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/aui/auibook.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "editor/EditHost.hpp"
#include "editor/FileDigest.hpp"
#include "editor/Languages.hpp"
#include "editor/ZorvaneLexer.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "gui_base/Events.hpp"
#include "gui_base/FilePaths.hpp"
#include "gui_base/GuiUtils.hpp"
#include "gui_base/HeldKeys.hpp"
#include "gui_base/Pictures.hpp"
#include "gui_base/UiSeams.hpp"
#include "os/FileDigest.hpp"
#include "os/OsLib.hpp"
#include "os/ReadOpen.hpp"
#include "os/SafeReplace.hpp"

namespace qzgui {

void RegisterLanguageLexer() { (void)ZorvaneLanguageWords(); }

bool ReadRegularFile(const wxString& path, std::string& bytes, wxString& reason, struct stat* seen) {
    const wxScopedCharBuffer name = path.fn_str();
    if (name.data() == nullptr) {
        reason = wxString::FromUTF8(std::strerror(EILSEQ));
        return false;
    }
    const qzrt::native::ReadOpening opening = qzrt::native::openRegularForReading(name.data());
    if (opening.notRegular) {
        reason = wxString::FromUTF8(qzrt::native::notRegularText(opening.status.st_mode));
        return false;
    }
    if (opening.fd < 0) {
        reason = wxString::FromUTF8(std::strerror(opening.error));
        return false;
    }
    const int fd = opening.fd;
    const struct stat& st = opening.status;
    if (seen != nullptr) *seen = st;
    bool ok = true;
    if (std::uint64_t(st.st_size) > Edit::kMaxFileSize) {
        reason = _("the file is larger than 256 MiB");
        ok = false;
    }
    if (ok) {
        // Room for the size the file has; a file that grew meanwhile is read
        // on in pieces.
        bytes.resize(std::size_t(st.st_size));
        std::size_t done = 0;
        char probe[4096];
        for (;;) {
            const bool full = done == bytes.size();
            char* into = full ? probe : &bytes[done];
            const ssize_t got = ::read(fd, into, full ? sizeof probe : bytes.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                reason = wxString::FromUTF8(std::strerror(errno));
                ok = false;
                break;
            }
            if (got == 0) break;
            if (full) bytes.append(probe, std::size_t(got));
            done += std::size_t(got);
            if (done > Edit::kMaxFileSize) {
                reason = _("the file is larger than 256 MiB");
                ok = false;
                break;
            }
        }
        bytes.resize(done);
    }
    ::close(fd);
    return ok;
}


namespace {

// True for a character event that would type a control character: only
// the Tab and Return keys make the Tab and line ends that a text holds, and
// a letter with Ctrl makes them too (Ctrl+Alt+I a Tab, Ctrl+Alt+M a lone
// carriage return).  The event's modifiers are the keys really held (see
// UseHeldModifiers): a letter typed with AltGr is that letter.
bool IsTypedControlCharacter(const wxKeyEvent& event) {
    const wxChar made = event.GetUnicodeKey();
    const int character = made != WXK_NONE ? int(made) : event.GetKeyCode();
    const bool control = (character >= 0 && character < 0x20) || (character >= 0x7f && character < 0xa0);
    if (!control) return false;
    const bool layout = character == '\t' || character == '\n' || character == '\r';
    return !layout || event.RawControlDown();
}

}  // namespace

Edit::Edit(wxWindow* parent) {
    Show(false);
    Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "stcwindow");
    SetViewEOL(false);
    SetIndentationGuides(false);
    SetEdgeMode(wxSTC_EDGE_NONE);
    SetViewWhiteSpace(wxSTC_WS_INVISIBLE);
    SetOvertype(false);
    SetReadOnly(false);
    SetWrapMode(wxSTC_WRAP_NONE);
    StyleSetFont(wxSTC_STYLE_DEFAULT, wxFont(10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL,
                                             wxFONTWEIGHT_NORMAL, false, wxString()));
    SetZoom(int(std::clamp(ReadConfigLong(SettingsKey::EditorZoom, 0), -10L, 20L)));
    StyleSetForeground(wxSTC_STYLE_DEFAULT, wxColour("BLACK"));
    StyleSetBackground(wxSTC_STYLE_DEFAULT, wxColour("WHITE"));
    StyleSetForeground(wxSTC_STYLE_LINENUMBER, wxColour("DARK GREY"));
    StyleSetBackground(wxSTC_STYLE_LINENUMBER, wxColour("WHITE"));
    StyleSetForeground(wxSTC_STYLE_INDENTGUIDE, wxColour("DARK GREY"));
    SetTabWidth(4);
    InitializePrefs(LanguageName(Languages()[kDefaultLanguage]), 4);
    SetVisiblePolicy(wxSTC_VISIBLE_STRICT | wxSTC_VISIBLE_SLOP, 1);
    SetXCaretPolicy(wxSTC_CARET_EVEN | wxSTC_VISIBLE_STRICT | wxSTC_CARET_SLOP, 1);
    SetYCaretPolicy(wxSTC_CARET_EVEN | wxSTC_VISIBLE_STRICT | wxSTC_CARET_SLOP, 1);
    const struct {
        int marker, symbol;
    } folders[] = {{wxSTC_MARKNUM_FOLDEROPEN, wxSTC_MARK_BOXMINUS},
                   {wxSTC_MARKNUM_FOLDER, wxSTC_MARK_BOXPLUS},
                   {wxSTC_MARKNUM_FOLDERSUB, wxSTC_MARK_VLINE},
                   {wxSTC_MARKNUM_FOLDERTAIL, wxSTC_MARK_LCORNER},
                   {wxSTC_MARKNUM_FOLDEREND, wxSTC_MARK_BOXPLUSCONNECTED},
                   {wxSTC_MARKNUM_FOLDEROPENMID, wxSTC_MARK_BOXMINUSCONNECTED},
                   {wxSTC_MARKNUM_FOLDERMIDTAIL, wxSTC_MARK_TCORNER}};
    for (const auto& f : folders) MarkerDefine(f.marker, f.symbol, *wxWHITE, wxColour("#808080"));
    const wxBitmap bookmark = GetMarkerBitmap(10328);
    if (bookmark.IsOk()) MarkerDefineBitmap(0, bookmark);
    SetMarginType(1, wxSTC_MARGIN_SYMBOL);
    SetMarginMask(1, 1);
    SetMarginWidth(1, 16);
    SetMarginSensitive(1, true);
    // The engine's own commands for these keys are dropped.  A cleared key
    // stays the engine's, as a command that does nothing: the main window
    // looks its menus' accelerators (Ctrl+A, Ctrl+Y) up before the editor
    // gets a key.  Each holds Ctrl, which the engine sees only while the
    // Ctrl key is held (OnKeyDown gives it the keys really held), so that
    // none takes a character typed with AltGr; Ctrl+D and Ctrl+Alt+F are
    // OnKeyDown's before the engine has them.
    const struct {
        int key, modifiers;
    } cleared[] = {{'A', wxSTC_KEYMOD_CTRL},
                   {'D', wxSTC_KEYMOD_CTRL},
                   {'D', wxSTC_KEYMOD_CTRL | wxSTC_KEYMOD_SHIFT},
                   {'L', wxSTC_KEYMOD_CTRL},
                   {'L', wxSTC_KEYMOD_CTRL | wxSTC_KEYMOD_SHIFT},
                   {'T', wxSTC_KEYMOD_CTRL},
                   {'T', wxSTC_KEYMOD_CTRL | wxSTC_KEYMOD_SHIFT},
                   {'U', wxSTC_KEYMOD_CTRL},
                   {'U', wxSTC_KEYMOD_CTRL | wxSTC_KEYMOD_SHIFT},
                   {'Y', wxSTC_KEYMOD_CTRL}};
    for (const auto& k : cleared) CmdKeyClear(k.key, k.modifiers);
    UsePopUp(wxSTC_POPUP_NEVER);
    SetLayoutCache(wxSTC_CACHE_PAGE);
    SetBufferedDraw(true);
    SetCaretLineVisible(true);
    // Only changes of the text reach the handlers below: colouring and
    // folding (a notification per line) change neither the text nor its
    // modified state.
    SetModEventMask(wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT | wxSTC_MOD_BEFOREDELETE);

    Bind(wxEVT_STC_STYLENEEDED, &Edit::OnStyleNeeded, this);
    Bind(wxEVT_STC_MARGINCLICK, &Edit::OnMarginClick, this);
    Bind(wxEVT_STC_CHANGE, &Edit::OnChange, this);
    Bind(wxEVT_STC_MODIFIED, &Edit::OnModified, this);
    Bind(wxEVT_STC_ZOOM, &Edit::OnZoom, this);
    Bind(wxEVT_STC_CHARADDED, &Edit::OnCharAdded, this);
    Bind(wxEVT_KEY_DOWN, &Edit::OnKeyDown, this);
    // A key with Ctrl and Alt makes a control character (Ctrl+Alt+S makes
    // 0x13), which the engine types, as it takes Ctrl and Alt together for
    // AltGr.  The toolkit reports AltGr as Ctrl and Alt, and a letter typed
    // with it as the letter's control character: the event gets the keys
    // really held and the character typed first.
    Bind(wxEVT_CHAR, [](wxKeyEvent& event) {
        UseHeldModifiers(event);
        if (!IsTypedControlCharacter(event)) event.Skip();
    });
    Bind(wxEVT_CONTEXT_MENU, &Edit::OnContextMenu, this);
    Bind(wxEVT_PAINT, &Edit::OnPaintLaterRows, this);
}

Edit::~Edit() = default;

// ---- languages ------------------------------------------------------------

wxString Edit::DeterminePrefs(const wxString& fileName) {
    return ChooseLanguage(wxFileName(fileName).GetFullName());
}

bool Edit::InitializePrefs(const wxString& name, int tabWidth) {
    m_annotationWidths.clear();
    StyleClearAll();
    const LanguageInfo* language = FindLanguage(name);
    if (language == nullptr) return false;
    SetLexer(language->lexer);
    m_language = language;
    SetMarginType(0, wxSTC_MARGIN_NUMBER);
    StyleSetForeground(wxSTC_STYLE_LINENUMBER, wxColour("DARK GREY"));
    StyleSetBackground(wxSTC_STYLE_LINENUMBER, wxColour("WHITE"));
    SizeLineNumberMargin();
    StyleSetForeground(wxSTC_STYLE_DEFAULT, wxColour("DARK GREY"));
    StyleSetForeground(wxSTC_STYLE_INDENTGUIDE, wxColour("DARK GREY"));
    int keywordSet = 0;
    for (int i = 0; i < 32; ++i) {
        const LanguageStyle& style = language->styles[i];
        if (style.type < 0) continue;
        const StyleType& type = StyleTypes()[style.type];
        StyleSetFont(i, wxFont(10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                               false, wxString()));
        StyleSetForeground(i, wxColour(type.foreground));
        StyleSetBackground(i, wxColour("WHITE"));
        StyleSetBold(i, (type.fontStyle & 1) != 0);
        StyleSetItalic(i, (type.fontStyle & 2) != 0);
        StyleSetUnderline(i, (type.fontStyle & 4) != 0);
        StyleSetVisible(i, (type.fontStyle & 8) == 0);
        StyleSetCase(i, 0);
        if (style.words != nullptr) SetKeyWords(keywordSet++, style.words);
    }
    SetMarginType(3, wxSTC_MARGIN_SYMBOL);
    SetMarginWidth(3, 8);
    SetMarginSensitive(3, false);
    SetMarginType(2, wxSTC_MARGIN_SYMBOL);
    SetMarginMask(2, wxSTC_MASK_FOLDERS);
    SetMarginWidth(2, language->folds != 0 ? 16 : 0);
    SetMarginSensitive(2, language->folds != 0);
    const int folds = language->folds;
    auto flag = [&](int bit) { return (folds & bit) != 0 ? "1" : "0"; };
    SetProperty("fold", folds != 0 ? "1" : "0");
    SetProperty("fold.comment", flag(kFoldComment));
    SetProperty("fold.compact", flag(kFoldCompact));
    SetProperty("fold.preprocessor", flag(kFoldPreprocessor));
    SetProperty("fold.html", flag(kFoldHtml));
    SetProperty("fold.html.preprocessor", flag(kFoldHtmlPreprocessor));
    SetProperty("fold.comment.python", flag(kFoldCommentPython));
    SetProperty("fold.quotes.python", flag(kFoldQuotesPython));
    // The container lexer keeps no properties: the adapter keeps its own.
    m_foldCompact = (folds & kFoldCompact) != 0;
    SetFoldFlags(wxSTC_FOLDFLAG_LINEBEFORE_CONTRACTED | wxSTC_FOLDFLAG_LINEAFTER_CONTRACTED);
    if (tabWidth > 0) SetTabWidth(tabWidth);
    SetUseTabs(true);
    SetTabIndents(true);
    SetBackSpaceUnIndents(true);
    SetIndent(GetTabWidth());
    SetViewEOL(false);
    SetIndentationGuides(false);
    SetEdgeColumn(80);
    SetEdgeMode(wxSTC_EDGE_NONE);
    SetViewWhiteSpace(wxSTC_WS_INVISIBLE);
    SetOvertype(false);
    SetReadOnly(false);
    SetWrapMode(wxSTC_WRAP_NONE);
    SetScrollWidth(std::max(1, GetClientSize().GetWidth()));
    SetScrollWidthTracking(true);
    AnnotationSetVisible(wxSTC_ANNOTATION_BOXED);
    const wxColour backgrounds[3] = {wxColour(244, 220, 220), wxColour(255, 255, 128),
                                     wxColour(180, 255, 180)};
    for (int k = 0; k < 3; ++k) {
        StyleSetBackground(40 + k, backgrounds[k]);
        StyleSetForeground(40 + k, *wxBLACK);
        StyleSetSizeFractional(40 + k, StyleGetSizeFractional(wxSTC_STYLE_DEFAULT) * 9 / 10);
    }
    return true;
}

// ---- the Zorvane adapter ----------------------------------------------------

void Edit::OnStyleNeeded(wxStyledTextEvent& event) {
    StyleZorvaneRange(GetEndStyled(), event.GetPosition());
}

void Edit::StyleZorvaneRange(int from, int to) {
    const int length = GetLength();
    const int firstLine = LineFromPosition(std::clamp(from, 0, length));
    const int start = PositionFromLine(firstLine);
    to = std::clamp(to, 0, length);
    // Whole lines only: the lexer keeps no state across a line end.
    const int lastLine = LineFromPosition(to);
    int end = to;
    if (to > start && PositionFromLine(lastLine) != to) {
        end = lastLine + 1 < GetLineCount() ? PositionFromLine(lastLine + 1) : length;
    }
    if (end <= start) return;
    const char* text = GetCharacterPointer() + start;
    std::vector<unsigned char> styles(std::size_t(end - start));
    StyleZorvane(text, styles.size(), ZorvaneLanguageWords(), styles.data());
    StartStyling(start);
    SetStyleBytes(end - start, reinterpret_cast<char*>(styles.data()));
    const int startLevel =
        firstLine == 0 ? kZvFoldBase
                       : int((unsigned(GetFoldLevel(firstLine - 1)) >> 16) & kZvFoldNumberMask);
    std::vector<int> levels;
    FoldZorvane(text, styles.data(), styles.size(), startLevel, m_foldCompact, levels);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const int line = firstLine + int(i);
        if (GetFoldLevel(line) != levels[i]) SetFoldLevel(line, levels[i]);
    }
}

// ---- files ----------------------------------------------------------------

bool Edit::LoadFile(const wxString& path, int tabWidth) {
    m_fileName = qzgui::AbsoluteFileName(path);
    std::string bytes;
    wxString reason;
    struct stat seen;
    if (!ReadRegularFile(m_fileName.GetFullPath(), bytes, reason, &seen)) {
        wxLogError(_("Unable to open \"%s\": %s"), m_fileName.GetFullPath(), reason);
        return false;
    }
    const DecodedText decoded = DecodeFileBytes(bytes);
    m_encoding = decoded.encoding;
    m_bom = decoded.bom;
    SetReadOnly(false);
    // The undo history starts empty after loading: neither the old text's
    // removal nor the new text's insertion is recorded.
    SetUndoCollection(false);
    if (m_keepStyles) {
        // A full clear would have the control measure every style's font
        // again for the next text; the annotations go once the text is gone.
        DeleteRange(0, GetLength());
        AnnotationClearAll();
        MarginTextClearAll();
    } else {
        ClearAll();
    }
    const wxString language = DeterminePrefs(m_fileName.GetFullName());
    if (!m_keepStyles || m_language == nullptr || language != LanguageName(*m_language)
        || (tabWidth > 0 && tabWidth != GetTabWidth()))
        InitializePrefs(language, tabWidth);
    AddTextRaw(decoded.utf8.data(), int(decoded.utf8.size()));
    SetUndoCollection(true);
    const std::size_t lf = decoded.utf8.find('\n');
    if (lf != std::string::npos) SetEOLMode(lf > 0 && decoded.utf8[lf - 1] == '\r' ? wxSTC_EOL_CRLF : wxSTC_EOL_LF);
    EmptyUndoBuffer();
    SetSavePoint();
    GotoPos(0);
    m_tracker.ClearAll();
    ForgetBoxes();
    m_modified = false;
    m_goneReported = false;
    // The file as it was read; an editor that loads file after file for a
    // search never checks them, and takes no digest.
    RecordDiskStatus(seen);
    m_digestKnown = !m_keepStyles;
    if (m_digestKnown) m_diskDigest = DigestBytes(bytes.data(), bytes.size());
    RefreshTab();
    return true;
}

bool Edit::Reload() {
    const int line = GetCurrentLine();
    const int column = GetColumn(GetCurrentPos());
    // The file holds the text as another program left it, which is the text
    // as last saved as far as this editor knows: the log keeps what it
    // logged up to the last save, the boxes stay on the lines of their
    // messages and the messages still to go in wait.
    LineTracker tracker = m_tracker;
    tracker.DropUnsaved();
    const std::vector<KeptBox> boxes = KeepBoxes();
    QueuedBoxes queued = std::move(m_queuedBoxes);
    if (!LoadFile(m_fileName.GetFullPath(), GetTabWidth())) {
        m_queuedBoxes = std::move(queued);
        wxMessageBox(_("Failed to reload file!"), _("Error"), wxOK | wxICON_EXCLAMATION, this);
        return false;
    }
    m_tracker = std::move(tracker);
    m_queuedBoxes = std::move(queued);
    PutBackBoxes(boxes);
    GotoPos(FindColumn(std::min(line, GetLineCount() - 1), column));
    RefreshModified();
    return true;
}

std::vector<Edit::KeptBox> Edit::KeepBoxes() {
    std::vector<KeptBox> boxes;
    if (!m_hasAnnotations) return boxes;
    for (int line = 0; line < GetLineCount(); ++line) {
        if (AnnotationGetLines(line) <= 0) continue;
        const int origin = m_boxOriginOf.Get(line);
        KeptBox box{line, AnnotationGetText(line), AnnotationGetStyles(line).ToStdString(), char(AnnotationGetStyle(line)),
                    origin >= 0, origin >= 0 ? m_boxOrigins[std::size_t(origin)] : BoxOrigin{-1, 0, -1}};
        boxes.push_back(std::move(box));
    }
    return boxes;
}

void Edit::PutBackBoxes(const std::vector<KeptBox>& boxes) {
    for (const KeptBox& box : boxes) {
        const bool follows = box.hasOrigin && FollowsBox(box.origin);
        const int line = follows ? BoxLine(box.origin) : std::min(box.line, std::max(0, GetLineCount() - 1));
        m_hasAnnotations = true;
        const wxString old = AnnotationGetText(line);
        if (old.empty()) {
            AnnotationSetText(line, box.text);
            if (box.styles.empty())
                AnnotationSetStyle(line, box.style);
            else
                AnnotationSetStyles(line, wxString::FromAscii(box.styles.data(), box.styles.size()));
            if (follows) {
                m_boxOrigins.push_back(box.origin);
                m_boxOriginOf.Set(line, int(m_boxOrigins.size() - 1));
            }
            continue;
        }
        // Two boxes on one line: the second below the first.
        auto byteStyles = [](const wxString& text, std::string styles, char style) {
            styles.resize(text.utf8_str().length(), styles.empty() ? style : styles.back());
            return styles;
        };
        std::string styles = byteStyles(old, AnnotationGetStyles(line).ToStdString(), char(AnnotationGetStyle(line)));
        const std::string added = byteStyles(box.text, box.styles, box.style);
        styles += added.empty() ? box.style : added.front();
        styles += added;
        AnnotationSetText(line, old + "\n" + box.text);
        AnnotationSetStyles(line, wxString::FromAscii(styles.data(), styles.size()));
    }
}

bool Edit::Save() {
    if (!m_fileName.IsOk()) return SaveAs();
    if (!IsModified() && !m_modified) return true;
    return SaveTo(m_fileName.GetFullPath(), true);
}

bool Edit::SaveAs(const std::function<bool(const wxString&)>& accept) {
    const wxString path = AskSaveFileName(_("Save file as"), accept);
    if (path.empty()) return false;
    m_fileName = qzgui::AbsoluteFileName(path);
    return SaveTo(m_fileName.GetFullPath(), true);
}

bool Edit::SaveCopyAs(const std::function<bool(const wxString&)>& accept) {
    const wxString path = AskSaveFileName(_("Save copy of the file as"), accept);
    if (path.empty()) return false;
    return SaveTo(path, false);
}

wxString Edit::AskSaveFileName(const wxString& title, const std::function<bool(const wxString&)>& accept) {
    FileChooserRequest request;
    request.parent = this;
    request.message = title;
    // The chooser takes and gives names in the OS library's form, the
    // editor keeps its file's in the toolkit's.
    request.defaultDir = m_fileName.IsOk() ? SystemFileName(m_fileName.GetPath()) : wxString();
    request.defaultFile = m_fileName.IsOk() ? SystemFileName(m_fileName.GetFullName()) : wxString();
    request.wildcard = "*";
    request.style = wxFD_SAVE;
    // The editor writes a file of any name the system takes, text or not.
    std::function<bool(const wxString&)> asked;
    if (accept) asked = [&accept](const wxString& chosen) { return accept(ToolkitFileName(chosen)); };
    const wxString chosen = ChooseFileToSave(request, asked);
    return chosen.empty() ? wxString() : ToolkitFileName(chosen);
}

void Edit::ShowSaveError(const wxString& path, const wxString& reason) {
    ShowMessageBox(wxString::Format(_("Unable to save \"%s\": %s"), path, reason),
                   _("File save error"), wxOK | wxICON_EXCLAMATION, this);
}

bool Edit::SaveTo(const wxString& path, bool recordState) {
    const wxFileName target(path);
    const wxString full = target.GetFullPath();
    // Read-only as the tab's lock shows it (no write bit: this holds for root
    // too, whom access() always lets write), or not writable for this user.
    if (wxFileExists(full) && (!HasWritePermission(full) || (!wxIsWritable(full) && wxIsReadable(full)))) {
        ShowMessageBox(_("Unable to write to read-only file '") + target.GetFullName() + "'",
                       _("File save error"), wxOK | wxICON_EXCLAMATION, this);
        SetFocus();
        return false;
    }
    const char* text = GetCharacterPointer();
    const std::size_t length = std::size_t(GetLength());
    TextEncoding encoding = m_encoding;
    if (encoding == TextEncoding::Latin1 && !FitsLatin1(text, length)) {
        const int answer = wxMessageBox(
            wxString::Format(_("The file \"%s\" was read as ISO-8859-1 and now holds characters "
                               "that encoding cannot store. Save it as UTF-8?\n\n"
                               "Every other non-ASCII character in it will then be written in "
                               "UTF-8 too, also on lines that were not changed."),
                             target.GetFullName()),
            _("File save error"), wxYES_NO | wxICON_QUESTION, this);
        if (answer != wxYES) return false;
        encoding = TextEncoding::Utf8;
        m_encoding = encoding;
        m_bom = false;
    }
    std::string bytes;
    if (!EncodeFileBytes(text, length, encoding, m_bom, bytes)) {
        ShowSaveError(full, _("the text cannot be stored in the file's encoding"));
        return false;
    }
    const qzrt::ReplaceResult result =
        qzrt::replaceFile(SystemFileName(full).ToStdWstring(), [&](const qzrt::_eHndl<qzrt::FileRef>& file) {
            std::FILE* stream = file->handle.file;
            if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size())
                return qzrt::FileError::writeError;
            return qzrt::FileError::success;
        });
    // Where no new file can be made in the folder, the replacement writes
    // the file in place, keeping its old content until the new one is on
    // disk: the editor has no write of its own.
    const bool ok = result.ok();
    if (!ok) {
        wxString reason = result.error != 0 ? SystemErrorText(result.error)
                                            : wxString(_("the file could not be written"));
        if (!result.detail.empty()) reason += "; " + wxString(result.detail);
        ShowSaveError(full, reason);
    }
    if (ok && recordState) {
        m_tracker.Saved();
        SetSavePoint();
        RefreshModified();
        // What this save wrote is the editor's own: the file its descriptor
        // saw, and these bytes.  Whatever is at the path by now may already
        // be another program's (a formatter or a sync client answering the
        // save), which the next check finds as any other change.
        m_goneReported = false;
        m_statusKnown = false;
        m_statusTrusted = false;
        if (result.ok() && result.written.known) {
            const qzrt::WrittenFile& written = result.written;
            m_fileDevice = written.device;
            m_fileInode = written.inode;
            m_fileSize = std::uint64_t(written.size);
            m_modTime = {time_t(written.modifiedSeconds), written.modifiedNanoseconds};
            m_changeTime = {time_t(written.changedSeconds), written.changedNanoseconds};
            m_statusKnown = true;
            m_statusTrusted = StatusSettled(m_modTime, m_changeTime);
        }
        // Otherwise no status is known as its own: the next check compares
        // the bytes.
        m_diskDigest = DigestBytes(bytes.data(), bytes.size());
        m_digestKnown = true;
    }
    return ok;
}

bool Edit::StatusSettled(const std::timespec& modified, const std::timespec& changed) {
    return qzrt::fileStatusSettled(modified.tv_sec, changed.tv_sec);
}

void Edit::RecordDiskStatus(const struct stat& st) {
    m_fileDevice = std::uint64_t(st.st_dev);
    m_fileInode = std::uint64_t(st.st_ino);
    m_fileSize = std::uint64_t(st.st_size);
    m_modTime = st.st_mtim;
    m_changeTime = st.st_ctim;
    m_statusKnown = true;
    m_statusTrusted = StatusSettled(m_modTime, m_changeTime);
}

int Edit::CheckDiskState(bool beforeSave) {
    struct stat st;
    const wxString full = m_fileName.GetFullPath();
    if (!m_fileName.IsOk() || ::stat(full.fn_str(), &st) != 0) {
        if (m_goneReported) return DiskUnchanged;
        m_goneReported = true;
        return DiskGone;
    }
    // Coming back after a deletion counts as a change.
    const bool wasGone = m_goneReported;
    m_goneReported = false;
    auto same = [](const std::timespec& a, const std::timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    const bool sameStatus = !wasGone && m_statusKnown && std::uint64_t(st.st_dev) == m_fileDevice
                            && std::uint64_t(st.st_ino) == m_fileInode && std::uint64_t(st.st_size) == m_fileSize
                            && same(st.st_mtim, m_modTime) && same(st.st_ctim, m_changeTime);
    if (sameStatus && m_statusTrusted && !beforeSave) return DiskUnchanged;
    // A new status (a touch, a program that wrote the same bytes again), one
    // taken within a tick of the file's last change, or a save coming: the
    // bytes tell whether the file changed.
    if (sameStatus && !m_digestKnown) return DiskUnchanged;
    std::string bytes;
    wxString reason;
    struct stat seen;
    if (!ReadRegularFile(full, bytes, reason, &seen)) {
        m_statusKnown = false;
        m_digestKnown = false;
        return DiskChanged;
    }
    const FileDigest digest = DigestBytes(bytes.data(), bytes.size());
    const bool sameBytes = !wasGone && m_digestKnown && digest == m_diskDigest;
    RecordDiskStatus(seen);
    m_diskDigest = digest;
    m_digestKnown = true;
    return sameBytes ? DiskUnchanged : DiskChanged;
}

// ---- modified state and tab --------------------------------------------------

void Edit::RefreshModified() {
    m_modified = IsModified();
    RefreshTab();
    PostJobStep(this, JobStepRefreshCommands);
}

void Edit::MarkModified() {
    m_modified = true;
    RefreshTab();
}

void Edit::RefreshTab() {
    auto* notebook = dynamic_cast<wxAuiNotebook*>(GetParent());
    if (notebook == nullptr) return;
    const int index = notebook->GetPageIndex(this);
    if (index == wxNOT_FOUND) return;
    notebook->SetPageText(index, GetTabTitle());
    notebook->SetPageBitmap(index, GetTabBitmap());
}

wxString Edit::GetTabTitle() const {
    wxString title = m_fileName.IsOk() ? m_fileName.GetFullName() : wxString();
    if (NeedsSave()) title += "*";
    return title;
}

wxBitmap Edit::GetTabBitmap() const {
    const wxString full = m_fileName.GetFullPath();
    if (m_fileName.IsOk() && wxFileExists(full) && !HasWritePermission(full)) return GetToolBitmap(10318);
    return wxNullBitmap;
}

bool Edit::HasWritePermission(const wxString& path) {
    struct stat st;
    return ::stat(path.fn_str(), &st) == 0 && (st.st_mode & 0222) != 0;
}

// ---- edit commands and bookmarks ----------------------------------------------

void Edit::UndoIfPossible() { if (CanUndo()) Undo(); }
void Edit::RedoIfPossible() { if (CanRedo()) Redo(); }
void Edit::PasteIfPossible() { if (CanPaste()) Paste(); }
void Edit::CutOrLine() {
    if (GetSelectionEmpty()) SelectLine();
    Cut();
}
void Edit::CopyOrLine() {
    if (GetSelectionEmpty()) SelectLine();
    Copy();
}
void Edit::ClearSelectedText() { Clear(); }
void Edit::SelectAllText() { SetSelection(0, GetLength()); }
void Edit::SelectLine() {
    const int line = GetCurrentLine();
    const int end = line + 1 < GetLineCount() ? PositionFromLine(line + 1) : GetLength();
    SetSelection(PositionFromLine(line), end);
}
void Edit::ToggleBookmark(int line) {
    if ((MarkerGet(line) & 1) != 0)
        MarkerDelete(line, 0);
    else
        MarkerAdd(line, 0);
}
void Edit::GotoNextBookmark() {
    int line = MarkerNext(GetCurrentLine() + 1, 1);
    if (line < 0) line = MarkerNext(0, 1);
    if (line >= 0) GotoLine(line);
}
void Edit::GotoPreviousBookmark() {
    int line = MarkerPrevious(GetCurrentLine() - 1, 1);
    if (line < 0) line = MarkerPrevious(GetLineCount(), 1);
    if (line >= 0) GotoLine(line);
}
void Edit::ClearBookmarks() { MarkerDeleteAll(0); }

// ---- words under the caret --------------------------------------------------

namespace {
bool isWordCharacter(wxUniChar c) {
    return c.IsAscii() && (wxIsalnum(c) || c == '_');
}
}  // namespace

bool Edit::IsKeyword(const wxString& word) {
    const std::string utf8 = word.utf8_string();
    return ZorvaneLanguageWords().keywords.Contains(utf8) || ZorvaneLanguageWords().types.Contains(utf8);
}

bool Edit::IsCodePosition(const wxString& text, unsigned count) const {
    const bool zorvane = m_language == &Languages()[1];
    const wxUniChar quote = zorvane ? '`' : '\'';
    bool escape = false, inString = false, inChar = false, inComment = false;
    const std::size_t n = std::min<std::size_t>(count, text.length());
    for (std::size_t i = 0; i < n; ++i) {
        const wxUniChar c = text[i];
        const wxUniChar next = i + 1 < text.length() ? text[i + 1] : wxUniChar(0);
        if (escape) {
            escape = false;
        } else if (inString) {
            // Zorvane strings have no escape: they end at the next quote.
            if (c == '\\' && !zorvane) escape = true;
            else if (c == '"') inString = false;
        } else if (inChar) {
            if (c == '\\' && !zorvane) escape = true;
            else if (c == quote) inChar = false;
        } else if (inComment) {
            if (c == '*' && next == '/') inComment = false;
        } else if (c == '/' && next == '/') {
            return false;
        } else if (c == '/' && next == '*' && !zorvane) {
            inComment = true;
            ++i;
        } else if (c == '"') {
            inString = true;
        } else if (c == quote) {
            inChar = true;
        }
    }
    return !inString && !inChar && !inComment;
}

wxString Edit::GetWordAt(int position) const {
    if (position < 0 || position > GetLength()) return wxString();
    const int line = LineFromPosition(position);
    const int lineStart = PositionFromLine(line);
    // Positions count bytes, the line's text characters.
    const int column = const_cast<Edit*>(this)->CountCharacters(lineStart, position);
    const wxString text = GetLine(line);
    if (column < 0 || std::size_t(column) >= text.length()) return wxString();
    if (!isWordCharacter(text[column])) return wxString();
    std::size_t end = std::size_t(column);
    while (end < text.length() && isWordCharacter(text[end])) ++end;
    std::size_t start = std::size_t(column);
    while (start > 0 && isWordCharacter(text[start - 1])) --start;
    const wxUniChar first = text[start];
    if (!(first == '_' || (first.IsAscii() && wxIsalpha(first)))) return wxString();
    if (!IsCodePosition(text, unsigned(start))) return wxString();
    const wxString word = text.Mid(start, end - start);
    return IsKeyword(word) ? wxString() : word;
}

wxString Edit::GetFileNameAt(const wxPoint& point) {
    wxString keyword;
    const wxString language = m_language != nullptr ? LanguageName(*m_language) : wxString();
    if (language == "C++")
        keyword = "#include";
    else if (language == "Zorvane")
        keyword = "import";
    else
        return wxString();
    const int position = PositionFromPointClose(point.x, point.y);
    if (position < 0) return wxString();
    const int line = LineFromPosition(position);
    // Positions count bytes, the line's text characters.
    const int column = CountCharacters(PositionFromLine(line), position);
    const wxString text = GetLine(line);
    if (column < 0 || std::size_t(column) > text.length()) return wxString();
    std::size_t open = wxString::npos;
    for (std::size_t i = std::min<std::size_t>(std::size_t(std::max(column - 1, 0)), text.length());;) {
        if (i < text.length() && (text[i] == '<' || text[i] == '"')) {
            open = i;
            break;
        }
        if (i == 0) break;
        --i;
    }
    if (open == wxString::npos) return wxString();
    std::size_t close = wxString::npos;
    for (std::size_t i = std::size_t(std::max(column, 1)); i < text.length(); ++i) {
        if (text[i] == '>' || text[i] == '"') {
            close = i;
            break;
        }
    }
    if (close == wxString::npos || close <= open) return wxString();
    if ((text[open] == '<') != (text[close] == '>')) return wxString();
    const std::size_t at = text.find(keyword);
    if (at == wxString::npos || at > open) return wxString();
    return text.Mid(open + 1, close - open - 1);
}

// ---- search hits --------------------------------------------------------------

void Edit::SetSearchHit(bool hit) {
    if (!hit && !m_searchHit) return;
    m_searchHit = hit;
    if (EditHost* host = Host()) host->UpdateReplaceButtons();
}

void Edit::ShowSearchHit() {
    SetSelection(GetTargetStart(), GetTargetEnd());
    EnsureCaretVisible();
    SetSearchHit(true);
}

EditHost* Edit::Host() const { return dynamic_cast<EditHost*>(GetParent()); }

// ---- annotations ------------------------------------------------------------

void Edit::SetAnnotation(const EditAnnotation& message) {
    const wxScopedCharBuffer text = message.text.utf8_str();
    const BoxMessage one{text.data(), text.length(), char(40 + std::clamp(message.kind, 0, 2))};
    const BoxOrigin origin{message.trackingId, message.line, message.trackingMark};
    AppendToBox(BoxLine(origin), &one, 1, WidestAnnotationPiece(text.data(), text.length()), origin);
}

int Edit::BoxLine(const BoxOrigin& origin) const {
    const int line = FollowsBox(origin) ? m_tracker.Map(origin.id, origin.line, origin.mark) : origin.line;
    return std::clamp(line - 1, 0, std::max(0, GetLineCount() - 1));
}

int Edit::WidestAnnotationPiece(const char* text, std::size_t length) {
    int widest = 0;
    for (std::size_t from = 0; from <= length;) {
        const char* end = static_cast<const char*>(std::memchr(text + from, '\n', length - from));
        const std::size_t to = end != nullptr ? std::size_t(end - text) : length;
        widest = std::max(widest, AnnotationTextWidth(wxString::FromUTF8(text + from, to - from)));
        from = to + 1;
    }
    return widest;
}

namespace {

// The last row of a box that holds more messages than it shows, and the
// number it gives.
wxString hiddenMessagesRow(long count) {
    return wxString::Format(wxPLURAL("(%ld more message for this line: see the Results window)",
                                     "(%ld more messages for this line: see the Results window)", count),
                            count);
}

// The number of messages a box's last row says are not shown, 0 when it is
// a message.
long hiddenMessages(const wxString& row) {
    const std::size_t digits = row.find_first_of("0123456789");
    if (digits == wxString::npos) return 0;
    long count = 0;
    const wxString number = row.Mid(digits).BeforeFirst(' ');
    return number.ToLong(&count) && count > 0 && row == hiddenMessagesRow(count) ? count : 0;
}

}  // namespace

void Edit::AppendToBox(int line, const BoxMessage* messages, std::size_t count, int widest, const BoxOrigin& origin) {
    if (count == 0) return;
    m_hasAnnotations = true;
    constexpr char kHiddenStyle = 42;
    // What the box holds: its text and a style per byte (empty: all in its
    // one style), without a last row of hidden messages.
    wxString oldText = AnnotationGetText(line);
    int rows = oldText.empty() ? 0 : AnnotationGetLines(line);
    long hidden = 0;
    std::string text, styles;
    const char oldStyle = char(AnnotationGetStyle(line));
    if (!oldText.empty()) {
        const int lastRow = oldText.Find('\n', true);
        hidden = hiddenMessages(lastRow == wxNOT_FOUND ? oldText : oldText.Mid(std::size_t(lastRow) + 1));
        const wxScopedCharBuffer bytes = oldText.utf8_str();
        std::size_t keep = bytes.length();
        if (hidden > 0) {
            keep = lastRow == wxNOT_FOUND ? 0 : oldText.Left(std::size_t(lastRow)).utf8_str().length();
            --rows;
        }
        text.assign(bytes.data(), keep);
        styles = AnnotationGetStyles(line).ToStdString();
        if (styles.empty()) styles.assign(bytes.length(), oldStyle);
        styles.resize(keep, styles.empty() ? oldStyle : styles.back());
    }
    // The messages the box shows already: its rows, as no message takes
    // less than one (exact for messages of one row each).
    int shown = rows;
    // The first messages in order, the rest counted in a last row.  Each
    // shown message is one row or more; a box of very many rows is costly to
    // draw (each row measures them all) and to read, so messages of many
    // rows end it early.
    for (std::size_t i = 0; i < count; ++i) {
        const BoxMessage& message = messages[i];
        const int messageRows = 1 + int(std::count(message.text, message.text + message.length, '\n'));
        if (hidden > 0 || shown >= kMaxBoxMessages || rows + messageRows > kMaxBoxRows - 1) {
            ++hidden;
            continue;
        }
        if (rows > 0) {
            text += '\n';
            styles += message.style;
        }
        text.append(message.text, message.length);
        styles.append(message.length, message.style);
        rows += messageRows;
        ++shown;
    }
    if (hidden > 0) {
        const wxString rowText = hiddenMessagesRow(hidden);
        const wxScopedCharBuffer row = rowText.utf8_str();
        if (rows > 0) {
            text += '\n';
            styles += kHiddenStyle;
        }
        text.append(row.data(), row.length());
        styles.append(row.length(), kHiddenStyle);
    }
    const bool oneStyle = std::all_of(styles.begin(), styles.end(), [&](char c) { return c == styles.front(); });
    AnnotationSetText(line, wxString::FromUTF8(text.data(), text.size()));
    if (oneStyle)
        AnnotationSetStyle(line, styles.empty() ? messages[0].style : styles.front());
    else
        AnnotationSetStyles(line, wxString::FromAscii(styles.data(), styles.size()));
    if (oldText.empty()) {
        // The box follows the text of its first message's line.
        if (FollowsBox(origin)) {
            m_boxOrigins.push_back(origin);
            m_boxOriginOf.Set(line, int(m_boxOrigins.size() - 1));
        } else {
            m_boxOriginOf.Set(line, -1);
        }
    }
    const int pad = AnnotationTextWidth(wxString(' ', std::size_t(GetLineIndentation(line) + 4)));
    if (GetScrollWidth() < widest + pad) SetScrollWidth(widest + pad);
}

void Edit::QueueAnnotation(int line, int trackingId, int trackingMark, const char* text, std::size_t length,
                           int kind) {
    QueuedBoxes& queue = m_queuedBoxes;
    const BoxOrigin origin{trackingId, line, trackingMark};
    const auto found = queue.byLine.try_emplace(origin, queue.groups.size()).first;
    if (found->second == queue.groups.size()) queue.groups.push_back({origin, {}, 0});
    QueuedBoxes::Group& group = queue.groups[found->second];
    group.messages.push_back({queue.texts.size(), length, char(40 + std::clamp(kind, 0, 2))});
    queue.texts.append(text, length);
    group.widest = std::max(group.widest, WidestAnnotationPiece(text, length));
}

bool Edit::ApplyQueuedAnnotations(std::chrono::steady_clock::time_point deadline) {
    QueuedBoxes& queue = m_queuedBoxes;
    std::vector<BoxMessage> messages;
    for (bool first = true; queue.next < queue.groups.size(); first = false) {
        if (!first && std::chrono::steady_clock::now() >= deadline) return false;
        const QueuedBoxes::Group& group = queue.groups[queue.next++];
        // A line's messages go into its box at once: its text and styles are
        // read and set once, however many there are.
        messages.clear();
        for (const QueuedBoxes::Message& message : group.messages)
            messages.push_back({queue.texts.data() + message.start, message.length, message.style});
        AppendToBox(BoxLine(group.origin), messages.data(), messages.size(), group.widest, group.origin);
    }
    DropQueuedAnnotations();
    return true;
}

void Edit::DropQueuedAnnotations() {
    // The room stays for the next messages unless it is large.
    constexpr std::size_t kKeptRoom = std::size_t(16) << 20;
    QueuedBoxes& queue = m_queuedBoxes;
    if (queue.texts.capacity() > kKeptRoom || queue.groups.capacity() * sizeof(QueuedBoxes::Group) > kKeptRoom) {
        queue = QueuedBoxes();
    } else {
        queue.texts.clear();
        queue.groups.clear();
        queue.byLine.clear();
        queue.next = 0;
    }
}

void Edit::ForgetBoxes() {
    DropQueuedAnnotations();
    m_boxOrigins.clear();
    m_boxOriginOf.clear();
}

bool Edit::FollowsBox(const BoxOrigin& origin) const {
    return m_tracker.HasMark(origin.id, origin.mark);
}

void Edit::ClearAnnotations() {
    // Hidden while they go, so that the engine neither lays out nor redraws
    // each line in turn.
    const int visible = AnnotationGetVisible();
    AnnotationSetVisible(wxSTC_ANNOTATION_HIDDEN);
    AnnotationClearAll();
    m_hasAnnotations = false;
    ForgetBoxes();
    AnnotationSetVisible(visible);
}

void Edit::Refresh(bool eraseBackground, const wxRect* rect) {
    if (rect == nullptr || AnnotationGetVisible() == wxSTC_ANNOTATION_HIDDEN || !IsShownOnScreen()) {
        wxStyledTextCtrl::Refresh(eraseBackground, rect);
        return;
    }
    // Repaints reaching into the margins keep their rows (fold marks run
    // beside the annotation rows of a fold's lines; the engine's repaints of
    // everything start there too).
    int textStart = GetMarginLeft();
    for (int margin = 0; margin <= wxSTC_MAX_MARGIN; ++margin) textStart += GetMarginWidth(margin);
    const int rowHeight = TextHeight(0);
    if (rect->GetLeft() < textStart - 1 || rowHeight <= 0) {
        wxStyledTextCtrl::Refresh(eraseBackground, rect);
        return;
    }
    // The lines whose text rows the rectangle touches, in runs that no
    // annotation row separates.
    std::vector<TextRows> runs;
    const int top = GetFirstVisibleLine();
    const int end = VisibleFromDocLine(GetLineCount());  // the rows below the text
    const int bottom = std::min(rect->GetBottom(), GetClientSize().GetHeight() - 1);
    bool separate = true;
    for (int row = std::max(0, rect->GetTop() / rowHeight); row * rowHeight <= bottom; ++row) {
        if (top + row >= end) {
            wxStyledTextCtrl::Refresh(eraseBackground, rect);
            return;
        }
        const int line = DocLineFromVisible(top + row);
        if (top + row >= VisibleFromDocLine(line) + WrapCount(line)) {
            separate = true;  // an annotation row
            continue;
        }
        if (separate)
            runs.push_back({line, line, rect->GetLeft(), rect->GetRight()});
        else
            runs.back().last = line;
        separate = false;
    }
    for (const TextRows& rows : runs) {
        if (JoinsRepaint(rows))
            RepaintRows(rows, eraseBackground);
        else if (std::find(m_laterRows.begin(), m_laterRows.end(), rows) == m_laterRows.end())
            m_laterRows.push_back(rows);
    }
}

bool Edit::HasAnnotationRows(int from, int to) {
    for (int line = from; line < to; ++line)
        if (AnnotationGetLines(line) > 0 && GetLineVisible(line)) return true;
    return false;
}

bool Edit::JoinsRepaint(const TextRows& rows) {
    return m_repaintFirst < 0 ||
           !HasAnnotationRows(std::min(rows.first, m_repaintFirst), std::max(rows.last, m_repaintLast));
}

void Edit::RepaintRows(const TextRows& rows, bool eraseBackground) {
    const int rowHeight = TextHeight(0);
    const int top = GetFirstVisibleLine();
    const int first = (VisibleFromDocLine(rows.first) - top) * rowHeight;
    const int last = (VisibleFromDocLine(rows.last) + WrapCount(rows.last) - top) * rowHeight - 1;
    const wxRect rect(wxPoint(rows.left, first), wxPoint(rows.right, last));
    wxStyledTextCtrl::Refresh(eraseBackground, &rect);
    m_repaintFirst = m_repaintFirst < 0 ? rows.first : std::min(m_repaintFirst, rows.first);
    m_repaintLast = std::max(m_repaintLast, rows.last);
}

void Edit::OnPaintLaterRows(wxPaintEvent& event) {
    event.Skip();
    // This paint takes what was asked so far; what waited goes with the
    // next one, as far as it can go together.
    m_repaintFirst = m_repaintLast = -1;
    std::vector<TextRows> waiting;
    waiting.swap(m_laterRows);
    for (const TextRows& rows : waiting) {
        if (JoinsRepaint(rows))
            RepaintRows(rows, false);
        else
            m_laterRows.push_back(rows);
    }
}

int Edit::LineNumberDigits(int lineCount) {
    int digits = 1;
    for (; lineCount >= 10; lineCount /= 10) ++digits;
    // Six digits at least, so that the margin keeps its width while a file
    // grows up to a million lines.
    return std::max(digits, 6);
}

void Edit::SizeLineNumberMargin() {
    m_lineNumberDigits = LineNumberDigits(GetLineCount());
    SetMarginWidth(0, TextWidth(wxSTC_STYLE_LINENUMBER, "_" + wxString('9', m_lineNumberDigits)));
}

int Edit::AnnotationTextWidth(const wxString& text) {
    const int zoom = GetZoom();
    // Bounded: a flood of distinct texts starts the cache afresh.
    if (zoom != m_annotationWidthsZoom || m_annotationWidths.size() >= 4096) {
        m_annotationWidths.clear();
        m_annotationWidthsZoom = zoom;
    }
    // Digits are as wide as each other in the annotation font (as in nearly
    // every font): texts that differ in their numbers only (a job's
    // messages) are measured once.
    std::wstring key = text.ToStdWstring();
    std::replace_if(key.begin(), key.end(), [](wchar_t c) { return c >= L'1' && c <= L'9'; }, L'0');
    const auto found = m_annotationWidths.find(key);
    if (found != m_annotationWidths.end()) return found->second;
    const int width = TextWidth(40, wxString(key));
    m_annotationWidths.emplace(std::move(key), width);
    return width;
}

// ---- events -----------------------------------------------------------------

void Edit::OnMarginClick(wxStyledTextEvent& event) {
    const int line = LineFromPosition(event.GetPosition());
    if (event.GetMargin() == 2) {
        if ((GetFoldLevel(line) & wxSTC_FOLDLEVELHEADERFLAG) != 0) ToggleFold(line);
    } else if (event.GetMargin() == 1) {
        ToggleBookmark(line);
    }
}

void Edit::OnChange(wxStyledTextEvent&) {
    if (IsModified() != m_modified) RefreshModified();
}

void Edit::OnModified(wxStyledTextEvent& event) {
    const int type = event.GetModificationType();
    const int position = event.GetPosition();
    if ((type & wxSTC_MOD_BEFOREDELETE) != 0) {
        KeepJoinedAnnotations(position, event.GetLength());
        TrackDeletion(position, event.GetLength());
        return;
    }
    if ((type & (wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT)) == 0) return;
    if (EditHost* host = Host()) host->ResetFindNextPosition();
    SetSearchHit(false);
    // Text put in where text was just taken out, in the same step (a
    // replacement, typing over a selection, or the undo or redo of either)
    // stands for what it replaced.  A user's step starts a new undo action;
    // an undo or redo step ends with its last change.
    const int how = type & (wxSTC_PERFORMED_USER | wxSTC_PERFORMED_UNDO | wxSTC_PERFORMED_REDO);
    const bool replacing = (type & wxSTC_MOD_INSERTTEXT) != 0 && position == m_deletedAt && how == m_deletedHow
                           && (how != wxSTC_PERFORMED_USER || (type & wxSTC_STARTACTION) == 0);
    const bool stepEnds = (type & wxSTC_LASTSTEPINUNDOREDO) != 0;
    m_deletedAt = (type & wxSTC_MOD_DELETETEXT) != 0 && !stepEnds ? position : -1;
    m_deletedHow = how;
    const int added = event.GetLinesAdded();
    const int line = LineFromPosition(position);
    const int column = position - PositionFromLine(line);
    if ((type & wxSTC_MOD_INSERTTEXT) != 0) {
        const int length = event.GetLength();
        const int end = position + length;
        const int tail = added > 0 ? end - PositionFromLine(LineFromPosition(end)) : length;
        const LineTracker::Place at{line + 1, column, BlanksBeforeInsertion(line, position, end)};
        const int down =
            m_tracker.Inserted(at, added, tail, std::string_view(GetRangePointer(position, length), length), replacing);
        // The engine moves the annotation of a line that text is put in at
        // the start of with that line, and only then.  The box goes where
        // the line its first message named is, as that message's link does;
        // a box of no such line goes where the line's own text does.
        const int origin = m_boxOriginOf.Get(line);
        m_boxOriginOf.Shift(line, added);
        int boxLine = line + down;
        if (origin >= 0 && added > 0 && FollowsBox(m_boxOrigins[std::size_t(origin)])) {
            const int named = BoxLine(m_boxOrigins[std::size_t(origin)]);
            if (named >= line && named <= line + added) boxLine = named;
        }
        const int shown = added > 0 && column == 0 ? line + added : line;
        if (shown != boxLine) MoveAnnotation(shown, boxLine);
        if (boxLine != line) m_boxOriginOf.Move(line, boxLine, origin);
    } else if (-added != m_trackedDeletionLines) {
        // Taking out text between a carriage return and a line feed joins
        // them into one line end, and taking out the line feed of a pair
        // leaves the carriage return's: the lines the engine counts go.
        const int more = -added - m_trackedDeletionLines;
        const LineTracker::Place at{line + 1, column, GetLineIndentPosition(line) - PositionFromLine(line)};
        if (more > 0)
            m_tracker.Deleted(at, more, 0, LineTracker::Place{line + 1 + more, 0, 0});
        else
            m_tracker.Inserted(at, -more, 0);
        m_boxOriginOf.Shift(line, -more);
    }
    if (added != 0) {
        if (added < 0 && m_joinedAnnotation.line == line) {
            AnnotationSetText(line, m_joinedAnnotation.text);
            AnnotationSetStyles(line, m_joinedAnnotation.styles);
        }
        if (LineNumberDigits(GetLineCount()) != m_lineNumberDigits) SizeLineNumberMargin();
    }
    m_joinedAnnotation.line = -1;
}

namespace {
bool isBlank(int c) { return c == ' ' || c == '\t'; }
}  // namespace

int Edit::BlanksBeforeInsertion(int line, int position, int end) const {
    const int lineStart = PositionFromLine(line);
    for (int p = lineStart; p < position; ++p)
        if (!isBlank(GetCharAt(p))) return p - lineStart;
    // Blanks up to where the text went in: they went on behind it.
    const int length = GetLength();
    int p = end;
    while (p < length && isBlank(GetCharAt(p))) ++p;
    return position - lineStart + (p - end);
}

void Edit::TrackDeletion(int position, int length) {
    const int line = LineFromPosition(position);
    const int endPosition = position + length;
    const int lastLine = LineFromPosition(endPosition);
    const int lineStart = PositionFromLine(line);
    const int lastStart = PositionFromLine(lastLine);
    const LineTracker::Place at{line + 1, position - lineStart, GetLineIndentPosition(line) - lineStart};
    const LineTracker::Place end{lastLine + 1, endPosition - lastStart, GetLineIndentPosition(lastLine) - lastStart};
    const int lines = lastLine - line;
    m_trackedDeletionLines = lines;
    m_tracker.Deleted(at, lines, length, end,
                      std::string_view(length > 0 ? GetRangePointer(position, length) : "", std::size_t(length)));
    // The lines join the first, whose box shows the boxes of them all
    // (KeepJoinedAnnotations): it follows the first of them.
    int origin = m_boxOriginOf.Get(line);
    if (lines > 0 && m_hasAnnotations && AnnotationGetLines(line) == 0) {
        for (int l = line + 1; l <= lastLine; ++l) {
            if (AnnotationGetLines(l) > 0) {
                origin = m_boxOriginOf.Get(l);
                break;
            }
        }
    }
    m_boxOriginOf.Shift(line, -lines);
    if (lines > 0) m_boxOriginOf.Set(line, origin);
}

void Edit::KeepJoinedAnnotations(int position, int length) {
    m_joinedAnnotation.line = -1;
    if (!m_hasAnnotations) return;
    const int first = LineFromPosition(position);
    const int last = LineFromPosition(position + length);
    // The engine drops the annotations of the lines whose line ends go and
    // keeps the last line's: the lines all join the first, which shows
    // them all, in order.
    bool dropped = false;
    for (int line = first; line < last && !dropped; ++line) dropped = AnnotationGetLines(line) > 0;
    if (!dropped) return;
    std::string text, styles;
    for (int line = first; line <= last; ++line) {
        if (AnnotationGetLines(line) <= 0) continue;
        const wxString lineText = AnnotationGetText(line);
        const wxScopedCharBuffer bytes = lineText.utf8_str();
        std::string lineStyles = AnnotationGetStyles(line).ToStdString();
        lineStyles.resize(bytes.length(), lineStyles.empty() ? char(AnnotationGetStyle(line)) : lineStyles.back());
        if (!text.empty()) {
            text += '\n';
            styles += lineStyles.empty() ? char(AnnotationGetStyle(line)) : lineStyles.front();
        }
        text.append(bytes.data(), bytes.length());
        styles += lineStyles;
    }
    m_joinedAnnotation = {first, wxString::FromUTF8(text.data(), text.size()),
                          wxString::FromAscii(styles.data(), styles.size())};
}

void Edit::MoveAnnotation(int from, int to) {
    const wxString text = AnnotationGetText(from);
    if (text.empty() || !AnnotationGetText(to).empty()) return;
    const int style = AnnotationGetStyle(from);
    const wxString styles = AnnotationGetStyles(from);
    AnnotationClearLine(from);
    AnnotationSetText(to, text);
    if (styles.empty())
        AnnotationSetStyle(to, style);
    else
        AnnotationSetStyles(to, styles);
}

void Edit::OnZoom(wxStyledTextEvent& event) {
    SizeLineNumberMargin();
    event.Skip();
}

void Edit::OnCharAdded(wxStyledTextEvent& event) {
    const int c = event.GetKey();
    const bool newLine = c == '\n' || (c == '\r' && GetEOLMode() == wxSTC_EOL_CR);
    if (!newLine) return;
    const int line = GetCurrentLine();
    if (line == 0) return;
    const int indent = GetLineIndentation(line - 1);
    if (indent <= 0) return;
    SetLineIndentation(line, indent);
    GotoPos(GetLineIndentPosition(line));
}

void Edit::OnKeyDown(wxKeyEvent& event) {
    // The engine's key map and the keys below see the keys really held: a
    // character typed with AltGr is no Ctrl+Alt command.
    UseHeldModifiers(event);
    const int code = event.GetKeyCode();
    const int modifiers = event.GetModifiers();
    if (code == WXK_TAB) {
        if (modifiers == wxMOD_NONE)
            CmdKeyExecute(wxSTC_CMD_TAB);
        else if (modifiers == wxMOD_SHIFT)
            CmdKeyExecute(wxSTC_CMD_BACKTAB);
        else
            event.Skip();
        return;
    }
    const bool definitions = code == 'D' && modifiers == wxMOD_CONTROL;
    const bool references = code == 'F' && modifiers == (wxMOD_CONTROL | wxMOD_ALT);
    if (!definitions && !references) {
        event.Skip();
        return;
    }
    const wxString word = GetWordAt(GetCurrentPos());
    if (word.empty()) return;
    EditHost* host = Host();
    wxCHECK_RET(host != nullptr, "No notebook parent?");
    if (definitions)
        host->FindDefinitions(word);
    else
        host->FindReferences(word);
}

void Edit::OnContextMenu(wxContextMenuEvent& event) {
    enum { IdDefinitions = 6009, IdReferences = 6010 };
    const wxPoint point = ScreenToClient(event.GetPosition());
    const wxString fileName = GetFileNameAt(point);
    const wxString word = GetWordAt(PositionFromPointClose(point.x, point.y));
    const bool zorvane = m_language != nullptr && LanguageName(*m_language) == "Zorvane";
    wxMenu menu;
    menu.Append(wxID_OPEN, fileName.empty() ? wxString(_("&Open file under cursor"))
                                            : wxString::Format(_("&Open %s"), fileName));
    wxString definitions, references;
    if (!word.empty()) {
        definitions = wxString::Format(zorvane ? _("Find &definition of class or method '%s'")
                                               : _("Find &declaration of type '%s'"),
                                       word);
        references = wxString::Format(_("Find &references to '%s'"), word);
    } else {
        definitions = zorvane ? _("Find class/method &definition") : _("Find type &declaration");
        references = _("Find &references");
    }
    menu.Append(IdDefinitions, definitions + "\tCTRL+D");
    menu.Append(IdReferences, references + "\tCTRL+ALT+F");
    menu.AppendSeparator();
    menu.Append(wxID_CUT, _("Cu&t\tCTRL+X"));
    menu.Append(wxID_COPY, _("&Copy\tCTRL+C"));
    menu.Append(wxID_PASTE, _("&Paste\tCTRL+V"));
    menu.Append(wxID_DELETE, _("Delete\tDEL"));
    menu.AppendSeparator();
    menu.Append(wxID_SELECTALL, _("Select &all\tCTRL+A"));
    const bool selection = GetSelectionStart() != GetSelectionEnd();
    menu.Enable(wxID_OPEN, !fileName.empty());
    menu.Enable(IdDefinitions, !word.empty());
    menu.Enable(IdReferences, !word.empty());
    menu.Enable(wxID_CUT, selection);
    menu.Enable(wxID_COPY, selection);
    menu.Enable(wxID_DELETE, selection);
    menu.Enable(wxID_PASTE, CanPaste());
    const int id = GetPopupMenuSelection(*this, menu, point);
    EditHost* host = Host();
    switch (id) {
    case wxID_NONE:
        break;
    case wxID_OPEN:
    case IdDefinitions:
    case IdReferences:
        wxCHECK_RET(host != nullptr, "No notebook parent?");
        if (id == wxID_OPEN)
            host->OpenHeader(fileName, m_fileName.GetPath(wxPATH_GET_VOLUME));
        else if (id == IdDefinitions)
            host->FindDefinitions(word);
        else
            host->FindReferences(word);
        break;
    case wxID_CUT: Cut(); break;
    case wxID_COPY: Copy(); break;
    case wxID_PASTE: Paste(); break;
    case wxID_DELETE: Clear(); break;
    case wxID_SELECTALL: SelectAll(); break;
    default:
        wxFAIL_MSG("Unexpected menu item selected");
    }
}

}  // namespace qzgui
