// A file's access and attributes as the system reports them, for the tests
// that check a save keeps them: the mode, the access control list as text and
// every extended attribute with its value; and the file states those tests
// start from.  Programs that include this link the ACL library.
#pragma once

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace qztest {

struct FileAccess {
    unsigned mode = ~0u;  // st_mode & 07777; ~0u when the file is missing
    std::string acl;      // the access control list, entries separated by ","
    std::map<std::string, std::string> attributes;  // every attribute, the list's own among them

    bool operator==(const FileAccess& o) const { return mode == o.mode && acl == o.acl && attributes == o.attributes; }
    bool operator!=(const FileAccess& o) const { return !(*this == o); }
};

inline std::ostream& operator<<(std::ostream& out, const FileAccess& a) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", a.mode);
    out << "mode " << mode << ", acl [" << a.acl << "], attributes {";
    for (const auto& [name, value] : a.attributes) {
        out << " " << name << "=";
        if (name.rfind("system.", 0) == 0 || name.rfind("security.", 0) == 0)
            out << "<" << value.size() << " bytes>";
        else
            out << "\"" << value << "\"";
    }
    return out << " }";
}

inline FileAccess accessOf(const std::string& path) {
    FileAccess access;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return access;
    access.mode = st.st_mode & 07777;
    if (acl_t acl = acl_get_file(path.c_str(), ACL_TYPE_ACCESS)) {
        if (char* text = acl_to_any_text(acl, nullptr, ',', 0)) {
            access.acl = text;
            acl_free(text);
        }
        acl_free(acl);
    }
    std::vector<char> names(65536);
    const ssize_t length = ::listxattr(path.c_str(), names.data(), names.size());
    for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(&names[at])) + 1) {
        const char* name = &names[at];
        std::vector<char> value(65536);
        const ssize_t size = ::getxattr(path.c_str(), name, value.data(), value.size());
        access.attributes[name] = size < 0 ? "<unreadable>" : std::string(value.data(), static_cast<std::size_t>(size));
    }
    return access;
}

// Sets the access control list given as text ("u::rw-,u:1234:rw-,g::r--,
// m::rw-,o::---"); false (errno set) when the system refuses it.
inline bool setAccessList(const std::string& path, const char* text, acl_type_t type = ACL_TYPE_ACCESS) {
    acl_t acl = acl_from_text(text);
    if (!acl) return false;
    const bool set = acl_set_file(path.c_str(), type, acl) == 0;
    const int error = errno;
    acl_free(acl);
    errno = error;
    return set;
}

inline bool setAttribute(const std::string& path, const std::string& name, const std::string& value) {
    return ::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

// Why the file system of `folder` cannot show that a save keeps access
// control lists and user attributes; empty when it can.
inline std::string accessSupportMissing(const std::string& folder) {
    const std::string probe = folder + "/.access-probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return "cannot create " + probe + ": " + std::strerror(errno);
    ::close(fd);
    std::string missing;
    if (!setAccessList(probe, "u::rw-,u:1234:r--,g::---,m::r--,o::---"))
        missing = std::string("access control lists: ") + std::strerror(errno);
    else if (!setAttribute(probe, "user.probe", "1"))
        missing = std::string("user attributes: ") + std::strerror(errno);
    ::unlink(probe.c_str());
    return missing.empty() ? missing : "the file system of " + folder + " keeps no " + missing;
}

// A state a file to be saved starts in: its mode, then its access control
// list (none when null), then its attributes.
struct AccessState {
    const char* label;
    unsigned mode;
    const char* acl;
    std::vector<std::pair<std::string, std::string>> attributes;
};

// The states every kind of save is checked in.  In the first the owning
// group may only read while the mask, and so the group bits of the mode,
// allow writing: a save that copies only the mode gives the group write.
inline const std::vector<AccessState>& accessStates() {
    static const std::vector<AccessState> states = {
        {"named user entry", 0640, "u::rw-,u:1234:rw-,g::r--,m::rw-,o::---", {}},
        {"named group entry", 0644, "u::rw-,g::r--,g:2345:rw-,m::rw-,o::r--", {}},
        {"mask narrower than the group", 0640, "u::rw-,g::rw-,m::r--,o::---", {}},
        {"user attributes", 0640, nullptr, {{"user.note", "keep"}, {"user.empty", ""}}},
        {"list and attribute", 0660, "u::rw-,u:1234:r--,g::rw-,m::rw-,o::---", {{"user.origin", "tool"}}},
        {"none", 0640, nullptr, {}},
    };
    return states;
}

// Puts the file at `path` into `state`; false (errno set) when the system
// refuses a part of it.
inline bool applyAccessState(const std::string& path, const AccessState& state) {
    if (::chmod(path.c_str(), state.mode) != 0) return false;
    if (state.acl && !setAccessList(path, state.acl)) return false;
    for (const auto& [name, value] : state.attributes)
        if (!setAttribute(path, name, value)) return false;
    return true;
}

}  // namespace qztest
