/*
 * Turns a program name into the path of an executable regular file; on failure the result is empty
 * and `reason` says why, while on success `reason` is left untouched.
 */
#include "gui_base/ProgramLookup.hpp"

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace qzgui {

namespace {

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// `exists` is overwritten by each call, so a caller can tell a missing file from a folder or a
// file without execute permission.
bool usable(const std::string& candidate, bool& exists)
{
    struct stat info;
    exists = ::stat(candidate.c_str(), &info) == 0;
    return exists && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0;
}

}  // namespace

std::string FindProgram(const std::string& name, const std::string& path, std::string& reason)
{
    bool exists = false;
    if (name.empty()) {
        reason = "no program was named";
        return std::string();
    }
    if (name.find('/') != std::string::npos) {
        if (usable(name, exists))
            return name;
        reason = quoted(name) + (exists ? " is not executable" : " does not exist");
        return std::string();
    }
    std::string firstFound;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = path.find(':', start);
        std::string folder = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty entry means the current directory: "/bin:" gives "/bin", then, with `start` at
        // 5, the path's length, an empty folder and the bare name.
        std::string candidate = folder.empty() ? name : folder + "/" + name;
        if (usable(candidate, exists))
            return candidate;
        // Only remembered for the message, as a later folder may still hold a usable match.
        if (exists && firstFound.empty())
            firstFound = candidate;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    reason = firstFound.empty() ? quoted(name) + " was not found in the PATH"
                                : quoted(firstFound) + " is not executable";
    return std::string();
}

std::string FindProgramOnPath(const std::string& name, std::string& reason)
{
    const char* path = std::getenv("PATH");
    // The fallback serves an unset PATH only; an empty one searches the current directory.
    return FindProgram(name, path != nullptr ? path : "/bin:/usr/bin", reason);
}

}  // namespace qzgui
