#include "gui_base/FilePaths.hpp"

#include <sys/stat.h>

#include <wx/filefn.h>
#include <wx/utils.h>

namespace qzgui {

namespace {

// The absolute folder `base` names: the working folder when empty.
wxString absoluteBase(const wxString& base)
{
    if (IsAbsoluteName(base))
        return base;
    const wxString cwd = wxGetCwd();
    return base.empty() ? cwd : cwd + "/" + base;
}

// The path as it is when absolute, else below the absolute folder `base`.
wxString joined(const wxString& path, const wxString& base)
{
    return IsAbsoluteName(path) ? path : absoluteBase(base) + "/" + path;
}

// Resolving ".", ".." and empty parts is the only normalisation a name gets
// (no environment variables, no "~", no case).
constexpr int kNormalise = wxPATH_NORM_DOTS;

}  // namespace

bool IsAbsoluteName(const wxString& name)
{
    // The toolkit takes a name that starts with "~" for absolute too.
    return name.StartsWith("/");
}

wxFileName AbsoluteFileName(const wxString& name, const wxString& base)
{
    wxFileName file(joined(name, base));
    file.Normalize(kNormalise);
    return file;
}

wxString AbsolutePath(const wxString& name, const wxString& base)
{
    return AbsoluteFileName(name, base).GetFullPath();
}

wxString AbsoluteFolder(const wxString& folder, const wxString& base)
{
    wxString path = folder;
    if (path.StartsWith("~")) {
        const std::size_t slash = path.find('/');
        const wxString home = wxGetUserHome(path.substr(1, slash == wxString::npos ? wxString::npos : slash - 1));
        if (!home.empty())
            path = home + (slash == wxString::npos ? wxString() : path.substr(slash));
    }
    wxFileName dir = wxFileName::DirName(joined(path, base));
    dir.Normalize(kNormalise);
    return dir.GetPath();
}

int FindSameFile(const wxString& name, const std::vector<wxString>& paths)
{
    const wxString wanted = AbsolutePath(name);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (paths[i] == wanted)
            return int(i);
    }
    // One file under two names: a link, or a folder reached through one.
    struct stat mine;
    if (::stat(wanted.fn_str(), &mine) != 0)
        return -1;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        struct stat other;
        if (!paths[i].empty() && ::stat(paths[i].fn_str(), &other) == 0 && other.st_dev == mine.st_dev
            && other.st_ino == mine.st_ino)
            return int(i);
    }
    return -1;
}

bool RelativeToFolder(const wxString& path, const wxString& folder, wxFileName& relative)
{
    const wxFileName file = AbsoluteFileName(path);
    wxFileName dir = wxFileName::DirName(joined(folder, wxString()));
    dir.Normalize(kNormalise);
    const wxArrayString& fileDirs = file.GetDirs();
    const wxArrayString& folderDirs = dir.GetDirs();
    if (file.GetVolume() != dir.GetVolume() || fileDirs.size() < folderDirs.size())
        return false;
    for (std::size_t i = 0; i < folderDirs.size(); ++i) {
        if (fileDirs[i] != folderDirs[i])
            return false;
    }
    wxString rest;
    for (std::size_t i = folderDirs.size(); i < fileDirs.size(); ++i)
        rest << fileDirs[i] << wxFileName::GetPathSeparator();
    rest << file.GetFullName();
    if (rest.empty())
        relative.Clear();
    else
        relative.Assign(rest, wxPATH_UNIX);
    return true;
}

}  // namespace qzgui
