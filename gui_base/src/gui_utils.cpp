#include "gui_base/GuiUtils.hpp"

#include <cstring>
#include <string>

#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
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

wxString g_lastProjectDirectory;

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

wxMenu* CreatePopupMenu(const char* name)
{
    wxString title(name, wxConvCurrent ? *wxConvCurrent : wxConvLibc);
    wxMenuBar* bar = CreatePopupMenuBar();
    wxMenu* menu = nullptr;
    int position = bar->FindMenu(title);
    if (position != wxNOT_FOUND)
        menu = bar->Remove(position);
    delete bar;
    if (menu == nullptr)
        wxLogError("Internal error: Unable to find \"%s\" popup menu!", title);
    return menu;
}

wxString QuoteIfContainsSpace(const wxString& text)
{
    if (!text.Contains(" ") || text.StartsWith("\""))
        return text;
    return "\"" + text + "\"";
}

wxString JoinStrings(const std::vector<wxString>& items, const wxString& separator, bool quote)
{
    wxString joined;
    bool first = true;
    for (const wxString& item : items) {
        if (item.empty())
            continue;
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
        if (text.length() < 2)
            return wxString();
        return text.Mid(1, text.length() - 2);
    }
    return text;
}

int SplitString(std::vector<wxString>& list, wxString text, wxChar separator)
{
    int count = 0;
    for (;;) {
        int at = text.Find(separator);
        if (at == wxNOT_FOUND)
            break;
        if (at > 0) {
            list.push_back(text.Left(at));
            ++count;
        }
        text.Remove(0, at + 1);
    }
    if (!text.empty()) {
        list.push_back(text);
        ++count;
    }
    return count;
}

bool AddProjectExtension(wxString& path)
{
    if (path.empty() || path.EndsWith("/") || (path.length() > 3 && path.EndsWith(".qzp")))
        return false;
    path += ".qzp";
    return true;
}

bool ConfirmFileOverwrite(const wxString& path, qzrt::Environment& environment, wxWindow* parent)
{
    qzrt::FileError::_eEnum error = qzrt::FileError::_eEnum();
    auto stats = qzrt::FileStats::ofPath(environment, qzrt::runtimeString(path.ToStdWstring()), error);
    switch (qzrt::writableResultOf(stats.get())) {
    case qzrt::WritableResult::NonWritableFile:
        wxMessageBox(wxString::Format("A read-only file by the name '%s' already exists and since it "
                                      "is read-only, it cannot be\noverwritten.",
                                      ShownFileName(path)),
                     GetAppTitle(), wxICON_EXCLAMATION, parent);
        return false;
    case qzrt::WritableResult::WritableFile:
        return wxMessageBox(wxString::Format("A file by the name '%s' already exists and will be "
                                             "overwritten\nif you continue. Do you wish to continue?",
                                             ShownFileName(path)),
                            GetAppTitle(), wxYES_NO | wxICON_QUESTION, parent)
               == wxYES;
    default:
        return true;
    }
}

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
    return converted.empty() ? name : converted;
}

bool AcceptChosenName(wxWindow* parent, const wxString& name)
{
    const qzrt::_eSeq<wchar_t> refusal =
        qzrt::ProjectManager::nameRefusal(qzrt::runtimeString(name.ToStdWstring()));
    if (refusal.size() == 0)
        return true;
    wxMessageBox(wxString(qzrt::stdWide(refusal)), GetAppTitle(), wxICON_EXCLAMATION, parent);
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
        if (location)
            refusal = qzrt::ProjectManager::nameRefusal(location->toString());
    }
    if (refusal.size() == 0)
        return true;
    wxMessageBox(wxString(qzrt::stdWide(refusal)), GetAppTitle(), wxICON_EXCLAMATION, parent);
    return false;
}

wxString ShownFileName(const wxString& name)
{
    return wxString(qzrt::stdWide(qzrt::shownName(qzrt::runtimeString(name.ToStdWstring()))));
}

wxString SystemErrorText(int error)
{
    return wxString::FromUTF8(std::strerror(error));
}

wxString WithSystemCause(const wxString& message, int error)
{
    return error == 0 ? message : message + "\n" + SystemErrorText(error);
}

wxString RemoveTrailingPathSeparator(const wxString& path)
{
    if (path.length() > 1 && path.EndsWith("/"))
        return path.Left(path.length() - 1);
    return path;
}

wxString AppendPathSeparator(const wxString& path)
{
    if (path.EndsWith("/"))
        return path;
    return path + "/";
}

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

bool ResolveDialogPath(int kind, const wxString& text, const qzrt::ProjectManager* projectManager,
                       qzrt::Environment& environment, wxString& fullPath)
{
    std::wstring base;
    if (kind == PATH_EXISTING_DIRECTORY)
        base = L"/";
    else if (projectManager != nullptr)
        base = qzrt::stdWide(projectManager->projectDirectory());
    auto path = qzrt::FilePath::combine(environment, qzrt::runtimeString(base),
                                        qzrt::runtimeString(text.ToStdWstring()));
    if (!path)
        return false;
    fullPath = wxString(qzrt::stdWide(path->directory) + qzrt::stdWide(path->name));
    return true;
}

wxString GetDirPathNoSlash(const wxString& path)
{
    wxString directory = RemoveTrailingPathSeparator(path);
    return directory.empty() ? g_lastProjectDirectory : directory;
}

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
