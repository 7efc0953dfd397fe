/*
 * Shared helpers for the GUI: popup menus and icons, text and path handling, checks on files and
 * names, and message boxes. ShowMessageBox is the centre of the last two groups: it measures the
 * text, leaves what fits to the toolkit's box and shows the rest in ShortenedMessageBox, and the
 * overwrite and name checks as well as ProgramLog report through it. The name checks ask the
 * project manager for a refusal text, where an empty one means the name is accepted.
 */
#include "gui_base/GuiUtils.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include <gtk/gtk.h>
#include <wx/artprov.h>
#include <wx/display.h>
#include <wx/fontutil.h>
#include <wx/generic/logg.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/window.h>

#include "cpp/EnumDecls.hpp"
#include "gui_base/CommandTables.hpp"
#include "gui_base/GuiAssert.hpp"
#include "gui_base/Pictures.hpp"
#include "cpp/StdText.hpp"
#include "model/ProjectManager.hpp"
#include "model/ProjectUtilities.hpp"
#include "model/SupportCode.hpp"
#include "os/Native.hpp"
#include "os/OsLib.hpp"

// Read by GetDirPathNoSlash as the answer for an empty path.
wxString g_lastProjectDirectory;

// The order of the Add calls fixes the indices that users of the list rely on: 0 is the folder, 1
// the file, 2 the search picture. The list has one size for all its images, taken from the folder
// picture.
wxSystemImageList::wxSystemImageList()
{
    wxBitmap dir = ::GetImageListBitmap(0);
    wxBitmap file = ::GetImageListBitmap(1);
    wxBitmap search = ::GetImageListBitmap(2);
    int width = dir.GetWidth();
    int height = dir.GetHeight();
    wxASSERT_MSG(file.GetWidth() == width && file.GetHeight() == height
                     && search.GetWidth() == width && search.GetHeight() == height,
                 "Icons should be of the same size");
    Create(width, height, true, 1);
    Add(dir);
    Add(file);
    Add(search);
}

// Builds a whole menu bar just to take one menu out of it by title. The caller owns the returned
// menu; when no title matches, the error is logged and null comes back.
wxMenu* CreatePopupMenu(const char* name)
{
    wxString title(name, wxConvCurrent ? *wxConvCurrent : wxConvLibc);
    wxMenuBar* bar = CreatePopupMenuBar();
    wxMenu* menu = nullptr;
    int position = bar->FindMenu(title);
    // Remove detaches the menu from the bar, so deleting the bar below does not delete the menu
    // with it.
    if (position != wxNOT_FOUND)
        menu = bar->Remove(position);
    delete bar;
    if (menu == nullptr)
        wxLogError("Internal error: Unable to find \"%s\" popup menu!", title);
    return menu;
}

// Only a space calls for quotes, and text that begins with a quote counts as quoted already. So my
// file becomes "my file", while myfile is unchanged.
wxString QuoteIfContainsSpace(const wxString& text)
{
    if (!text.Contains(" ") || text.StartsWith("\""))
        return text;
    return "\"" + text + "\"";
}

// Empty items are skipped together with their separator: a, an empty item and "b c" joined by a
// comma with quote set give a,"b c".
wxString JoinStrings(const std::vector<wxString>& items, const wxString& separator, bool quote)
{
    wxString joined;
    bool first = true;
    for (const wxString& item : items) {
        if (item.empty())
            continue;
        // The flag, not the index, decides on the separator, because the first items may be empty
        // and skipped.
        if (!first)
            joined += separator;
        first = false;
        joined += quote ? QuoteIfContainsSpace(item) : item;
    }
    return joined;
}

wxString Unquote(const wxString& text)
{
    if (text.StartsWith("\"") && text.EndsWith("\"")) {
        // A single quote character both starts and ends with a quote. Without this check the
        // length minus 2 would wrap round, as length() is unsigned.
        if (text.length() < 2)
            return wxString();
        return text.Mid(1, text.length() - 2);
    }
    return text;
}

// Appends to the list without clearing it and returns only the number of parts added. Empty parts
// are dropped: "a,,b," split at commas adds a and b and returns 2. The text is taken by value
// because the loop eats it from the front.
int SplitString(std::vector<wxString>& list, wxString text, wxChar separator)
{
    int count = 0;
    for (;;) {
        int at = text.Find(separator);
        if (at == wxNOT_FOUND)
            break;
        // A separator at position 0 means an empty part, which is removed without being stored.
        if (at > 0) {
            list.push_back(text.Left(at));
            ++count;
        }
        text.Remove(0, at + 1);
    }
    // What follows the last separator has none of its own to end it, so it is added here.
    if (!text.empty()) {
        list.push_back(text);
        ++count;
    }
    return count;
}

// Returns true only when the path was changed. An empty path, a folder path ending in a slash and
// a path that already has the extension are left alone; the comparison minds case.
bool AddFileExtension(wxString& path, const wxString& extension)
{
    if (path.empty() || path.EndsWith("/") || path.EndsWith(extension))
        return false;
    path += extension;
    return true;
}

bool AddProjectExtension(wxString& path)
{
    return AddFileExtension(path, ".qzp");
}

// Returns true when the caller may go on writing: there is no file in the way as far as
// writableResultOf tells, or the user answered Yes. A read-only file is reported and ends in false
// without a question.
bool ConfirmFileOverwrite(const wxString& path, qzrt::Environment& environment, wxWindow* parent)
{
    qzrt::FileError::_eEnum error = qzrt::FileError::_eEnum();
    auto stats = qzrt::FileStats::ofPath(environment, qzrt::runtimeString(path.ToStdWstring()), error);
    switch (qzrt::writableResultOf(stats.get())) {
    case qzrt::WritableResult::NonWritableFile:
        ShowMessageBox(wxString::Format("A read-only file by the name '%s' already exists and since it "
                                        "is read-only, it cannot be\noverwritten.",
                                        ShownFileName(path)),
                       GetAppTitle(), wxICON_EXCLAMATION, parent);
        return false;
    case qzrt::WritableResult::WritableFile:
        return ShowMessageBox(wxString::Format("A file by the name '%s' already exists and will be "
                                               "overwritten\nif you continue. Do you wish to continue?",
                                               ShownFileName(path)),
                              GetAppTitle(), wxYES_NO | wxICON_QUESTION, parent)
               == wxYES;
    default:
        return true;
    }
}

// ---- Message boxes that stay on the screen -----------------------------------

namespace {

// The box of ShowMessageBox for a message too wide for the toolkit's: its
// icon, the text of CreateShortenedText and the buttons of the style.  A
// message dialog to whoever looks (GetMessage answers the whole message).
class ShortenedMessageBox : public wxMessageDialogBase {
public:
    // The base class gets the whole message, so GetMessage still returns it although the labels
    // may show it shortened.
    ShortenedMessageBox(wxWindow* parent, const wxString& message, const wxString& caption, long style)
        : wxMessageDialogBase(parent, message, caption, style)
    {
        // The window must exist before the bitmap, labels and buttons below can be made as its
        // children.
        wxDialog::Create(m_parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        const wxBitmap icon = wxArtProvider::GetBitmap(ArtOf(style), wxART_MESSAGE_BOX);
        // The icon and its 10 pixel gap come off the text's share: with 1840 pixels of room and a
        // 48 pixel icon, 1782 remain. The floor of 100 below keeps the labels usable on a very
        // narrow display.
        int room = MessageTextWidth(parent);
        if (icon.IsOk()) {
            row->Add(new wxStaticBitmap(this, wxID_ANY, icon), 0, wxRIGHT, 10);
            room -= icon.GetWidth() + 10;
        }
        row->Add(CreateShortenedText(this, message, std::max(room, 100)), 1, wxEXPAND);
        auto* top = new wxBoxSizer(wxVERTICAL);
        top->Add(row, 1, wxEXPAND | wxALL, 10);
        // Only the button flags are passed on. The sizer is null when there are none, which
        // ShowMessageBox prevents by adding wxOK.
        if (wxSizer* buttons = CreateSeparatedButtonSizer(style & (wxOK | wxCANCEL | wxYES_NO | wxNO_DEFAULT)))
            top->Add(buttons, 0, wxEXPAND | wxALL, 10);
        SetSizerAndFit(top);
        // Yes and No end the box with their own answers, Escape with No
        // when there is no Cancel.
        for (const int id : {wxID_YES, wxID_NO})
            Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { EndModal(id); }, id);
        if ((style & wxYES_NO) != 0 && (style & wxCANCEL) == 0)
            SetEscapeId(wxID_NO);
        // Centring uses the final size, so it follows SetSizerAndFit.
        Centre(wxBOTH);
    }

private:
    // When several icon flags are set, error wins over warning and warning over question. A style
    // with no icon flag gets the question picture if it asks Yes or No, otherwise the information
    // one.
    static wxArtID ArtOf(long style)
    {
        if ((style & wxICON_ERROR) != 0)
            return wxART_ERROR;
        if ((style & wxICON_WARNING) != 0)
            return wxART_WARNING;
        if ((style & wxICON_QUESTION) != 0 || ((style & wxICON_MASK) == 0 && (style & wxYES_NO) != 0))
            return wxART_QUESTION;
        return wxART_INFORMATION;
    }
};

// The width of `text` in the toolkit's font for dialogs, as its labels lay
// it out on the screen.  One layout serves every measure (a run of many
// boxes measures one after another), made anew when the font changes.
int DialogTextWidth(const wxString& text)
{
    static PangoLayout* layout = nullptr;
    static wxString layoutFont;
    const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    const wxString fontName = font.GetNativeFontInfoDesc();
    // The font description serves as the key of the kept layout: a changed font releases the old
    // layout and builds another.
    if (layout == nullptr || fontName != layoutFont) {
        if (layout != nullptr)
            g_object_unref(layout);
        layout = pango_layout_new(gdk_pango_context_get());
        if (const wxNativeFontInfo* info = font.GetNativeFontInfo())
            pango_layout_set_font_description(layout, info->description);
        layoutFont = fontName;
    }
    const wxScopedCharBuffer utf8 = text.utf8_str();
    // Pango takes the length in bytes, not characters, hence the length of the UTF-8 buffer.
    pango_layout_set_text(layout, utf8.data(), int(utf8.length()));
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    return width;
}

// Whether the toolkit's box would show every word of the message within
// `width`: it folds lines between words only.
bool WordsFit(const wxString& message, int width)
{
    // The '\0' turns off wxSplit's escape character, so a backslash in a file name stays part of
    // the text.
    for (const wxString& line : wxSplit(message, '\n', '\0')) {
        // A line that fits whole holds no word too long for the box.
        if (DialogTextWidth(line) <= width)
            continue;
        for (const wxString& word : wxSplit(line, ' ', '\0'))
            if (DialogTextWidth(word) > width)
                return false;
    }
    return true;
}

// The width of the work area of display `index`.  The window system is
// asked (a round trip) at most once a second: a run of boxes, one a file,
// asks many times within moments.
int WorkAreaWidth(unsigned index)
{
    using Clock = std::chrono::steady_clock;
    static unsigned askedFor = 0;
    static int width = 0;
    static Clock::time_point askedAt;
    const Clock::time_point now = Clock::now();
    // The age counts from the last real query, since a kept answer does not renew askedAt. A width
    // of 0 means nothing has been asked yet, and another display index always asks again.
    if (width == 0 || index != askedFor || now - askedAt > std::chrono::seconds(1)) {
        width = wxDisplay(index).GetClientArea().GetWidth();
        askedFor = index;
        askedAt = now;
    }
    return width;
}

}  // namespace

// Gives the widest text a message may have on the display that shows the window: the work area
// less 80 pixels, but at least 200. A work area of 1920 gives 1840. Display 0 stands in when there
// is no window or its middle lies on no display.
int MessageTextWidth(const wxWindow* window)
{
    // The display under the middle of the window's top-level window: asking
    // for the window's own display costs the window system a round trip.
    const wxWindow* top = window != nullptr ? wxGetTopLevelParent(const_cast<wxWindow*>(window)) : nullptr;
    const int shown = top != nullptr ? wxDisplay::GetFromPoint(top->GetRect().GetPosition()
                                                               + wxSize(top->GetRect().GetWidth() / 2,
                                                                        top->GetRect().GetHeight() / 2))
                                     : wxNOT_FOUND;
    return std::max(200, WorkAreaWidth(shown == wxNOT_FOUND ? 0u : unsigned(shown)) - 80);
}

// Makes one label per line of the message. The sizer comes back unattached, for the caller to add
// to its own layout.
wxSizer* CreateShortenedText(wxWindow* parent, const wxString& message, int maxWidth)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    for (const wxString& line : wxSplit(message, '\n', '\0')) {
        // Escaping the mnemonics makes an ampersand in a file name show as itself instead of
        // underlining the next letter.
        auto* text = new wxStaticText(parent, wxID_ANY, wxControl::EscapeMnemonics(line), wxDefaultPosition,
                                      wxDefaultSize, wxST_ELLIPSIZE_MIDDLE);
        const wxSize best = text->GetBestSize();
        // Holding the label below its best width is what makes it shorten the line in the middle;
        // the tooltip keeps the full text within reach.
        if (best.x > maxWidth) {
            text->SetMinSize(wxSize(maxWidth, best.y));
            text->SetToolTip(line);
        }
        column->Add(text);
    }
    return column;
}

// Returns wxYES, wxNO, wxOK or wxCANCEL style answers whichever box is shown, so callers need not
// know which it was. With a text width of 1840, a single word of more than 1760 pixels, such as a
// long path, leads to the shortened box.
int ShowMessageBox(const wxString& message, const wxString& caption, long style, wxWindow* parent)
{
    // The icon and the margins of the toolkit's box beside its text.
    if (WordsFit(message, MessageTextWidth(parent) - 80))
        return wxMessageBox(message, caption, style, parent);
    // The shortened box makes only the buttons its style names, so a style without any gets OK.
    if ((style & (wxOK | wxCANCEL | wxYES_NO)) == 0)
        style |= wxOK;
    ShortenedMessageBox box(parent, message, caption, style);
    // ShowModal gives window ids, which differ from the flags wxMessageBox returns. Closing the
    // box in another way counts as cancelling.
    switch (box.ShowModal()) {
    case wxID_YES:
        return wxYES;
    case wxID_NO:
        return wxNO;
    case wxID_OK:
        return wxOK;
    default:
        return wxCANCEL;
    }
}

namespace {

// Replaces the two display steps of wxLogGui so that log messages with very long words go through
// ShowMessageBox too.
class ProgramLog : public wxLogGui {
    void DoShowSingleLogMessage(const wxString& message, const wxString& title, int style) override
    {
        ShowMessageBox(message, title, style, nullptr);
    }
    // Several messages gathered while the program was busy: one above the
    // other, most recent last, in one box.
    void DoShowMultipleLogMessages(const wxArrayString& messages, const wxArrayInt&, const wxArrayLong&,
                                   const wxString& title, int style) override
    {
        // With '\0' as escape character, wxJoin adds no backslashes to messages that hold line
        // breaks themselves.
        ShowMessageBox(wxJoin(messages, '\n', '\0'), title, style, nullptr);
    }
};

}  // namespace

// The caller owns the new log; nothing here installs it as the active target.
wxLog* CreateProgramLog()
{
    return new ProgramLog;
}

// Turns the toolkit's form of a file name into the one qzrt::native::toWide gives for the same
// bytes. ToolkitFileName goes the other way.
wxString SystemFileName(const wxString& name)
{
    // A name the conversion cannot take (it gives no bytes) is left as it is.
    const wxScopedCharBuffer bytes = name.fn_str();
    if (bytes.data() == nullptr || bytes.length() == 0)
        return name;
    return wxString(qzrt::native::toWide(bytes.data(), bytes.length()));
}

wxString ToolkitFileName(const wxString& name)
{
    std::string bytes;
    if (name.empty() || !qzrt::native::toMultibyte(name.ToStdWstring(), bytes))
        return name;
    const wxString converted(bytes.c_str(), *wxConvFileName);
    // An empty result from a name that was not empty means the conversion failed, so the name is
    // returned unchanged.
    return converted.empty() ? name : converted;
}

// Shows at most one refusal: the length is looked at only when the name itself passed.
bool AcceptChosenName(wxWindow* parent, const wxString& name)
{
    const qzrt::_eSeq<wchar_t> text = qzrt::runtimeString(name.ToStdWstring());
    qzrt::_eSeq<wchar_t> refusal = qzrt::ProjectManager::nameRefusal(text);
    if (refusal.size() == 0)
        refusal = qzrt::ProjectManager::lengthRefusal(text);
    if (refusal.size() == 0)
        return true;
    ShowMessageBox(wxString(qzrt::stdWide(refusal)), GetAppTitle(), wxICON_EXCLAMATION, parent);
    return false;
}

bool AcceptProjectPath(wxWindow* parent, const wxString& path, qzrt::Environment& environment)
{
    const qzrt::_eSeq<wchar_t> name = qzrt::runtimeString(path.ToStdWstring());
    qzrt::_eSeq<wchar_t> refusal = qzrt::ProjectManager::fileNameRefusal(name);
    if (refusal.size() == 0) {
        // The project keeps the name made absolute: the working folder's
        // name is checked too.
        qzrt::PmResult::_eEnum result = qzrt::PmResult::Success;
        const qzrt::_eHndl<qzrt::FilePath> location =
            qzrt::ProjectManager::resolveProjectPath(name, environment, result);
        // A path that cannot be resolved adds no refusal here, so only the check of the name as
        // typed counts for it.
        if (location && result == qzrt::PmResult::Success)
            refusal = qzrt::ProjectManager::fileNameRefusal(location->toString());
    }
    if (refusal.size() == 0)
        return true;
    ShowMessageBox(wxString(qzrt::stdWide(refusal)), GetAppTitle(), wxICON_EXCLAMATION, parent);
    return false;
}

// ConfirmFileOverwrite uses this form in its messages only; the file itself is looked up by the
// unchanged path.
wxString ShownFileName(const wxString& name)
{
    return wxString(qzrt::stdWide(qzrt::shownName(qzrt::runtimeString(name.ToStdWstring()))));
}

wxString SystemErrorText(int error)
{
    return wxString::FromUTF8(std::strerror(error));
}

// An error of 0 means there is no system cause, and the message stays as it is.
wxString WithSystemCause(const wxString& message, int error)
{
    return error == 0 ? message : message + "\n" + SystemErrorText(error);
}

// Takes off one slash at most, and the length test keeps the root "/" from becoming empty.
wxString RemoveTrailingPathSeparator(const wxString& path)
{
    if (path.length() > 1 && path.EndsWith("/"))
        return path.Left(path.length() - 1);
    return path;
}

// An empty path becomes "/", the root.
wxString AppendPathSeparator(const wxString& path)
{
    if (path.EndsWith("/"))
        return path;
    return path + "/";
}

// Returns 2 for a directory, 1 for a file and 0 for anything else, a null environment included.
int GetPathKind(qzrt::Environment* environment, const wxString& path)
{
    if (environment == nullptr)
        return 0;
    qzrt::FileError::_eEnum error = qzrt::FileError::_eEnum();
    auto stats = qzrt::FileStats::ofPath(*environment, qzrt::runtimeString(path.ToStdWstring()), error);
    switch (qzrt::statResultOf(stats.get())) {
    case qzrt::StatResult::Directory:
        return 2;
    case qzrt::StatResult::File:
        return 1;
    default:
        return 0;
    }
}

namespace {

// The absolute, normalised text a dialog field names, however long; false
// when none can be formed.
bool dialogPathText(int kind, const wxString& text, const qzrt::ProjectManager* projectManager,
                    std::wstring& absolute)
{
    // The base stays empty when there is no project manager, except for an existing directory,
    // which is taken from the root.
    std::wstring base;
    if (kind == PATH_EXISTING_DIRECTORY)
        base = L"/";
    else if (projectManager != nullptr)
        base = qzrt::stdWide(projectManager->projectDirectory());
    return qzrt::native::absolutePath(base, text.ToStdWstring(), absolute);
}

}  // namespace

// Writes fullPath only on success. False means that no absolute path could be formed, or that the
// path or one of its names is too long.
bool ResolveDialogPath(int kind, const wxString& text, const qzrt::ProjectManager* projectManager,
                       qzrt::Environment&, wxString& fullPath)
{
    std::wstring absolute;
    if (!dialogPathText(kind, text, projectManager, absolute))
        return false;
    const qzrt::native::PathFit::Kind fit = qzrt::native::pathFit(absolute).kind;
    if (fit == qzrt::native::PathFit::pathTooLong || fit == qzrt::native::PathFit::nameTooLong)
        return false;
    fullPath = wxString(absolute);
    return true;
}

// Gives the length refusal for the same absolute text that ResolveDialogPath tests. An empty
// answer also covers text from which no absolute path can be formed, so it does not prove that the
// path resolves.
wxString DialogPathRefusal(int kind, const wxString& text, const qzrt::ProjectManager* projectManager)
{
    std::wstring absolute;
    if (!dialogPathText(kind, text, projectManager, absolute))
        return wxString();
    return wxString(qzrt::stdWide(qzrt::ProjectManager::lengthRefusal(qzrt::runtimeString(absolute))));
}

wxString GetDirPathNoSlash(const wxString& path)
{
    wxString directory = RemoveTrailingPathSeparator(path);
    // Only an empty path falls back to the last project directory; "/" keeps its slash and is
    // returned.
    return directory.empty() ? g_lastProjectDirectory : directory;
}

// Looks at direct children only, not at buttons nested in panels, and picks those with wxRB_GROUP,
// the style that starts a group.
void ClearRadioButtons(wxWindow* window)
{
    if (window == nullptr)
        return;
    for (wxWindow* child : window->GetChildren()) {
        auto* button = dynamic_cast<wxRadioButton*>(child);
        if (button != nullptr && button->HasFlag(wxRB_GROUP))
            button->SetValue(false);
    }
}
