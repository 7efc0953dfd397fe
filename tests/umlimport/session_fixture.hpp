// A fresh folder of files for the import session's tests, removed with
// everything in it at the end of the test.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "os/OsLib.hpp"

namespace qztest {

// Each byte becomes one character and UTF-8 is not decoded. Going through unsigned char keeps byte
// 0xC3 at 0xC3 instead of a negative value.
inline qzrt::_eSeq<wchar_t> rt(const std::string& s) {
    qzrt::_eSeq<wchar_t> out;
    for (unsigned char c : s) out.append(static_cast<wchar_t>(c));
    return out;
}

// The reverse of rt(): only the low byte of each character is kept, so it suits text whose
// characters fit in a byte.
inline std::string narrow(const qzrt::_eSeq<wchar_t>& s) {
    std::string out;
    for (int i = 0; i < s.size(); ++i) out += static_cast<char>(s.at(i));
    return out;
}

inline void removeTree(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a symbolic link is unlinked and the folder it points to
    // stays. A path that does not exist is passed over.
    if (::lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        if (DIR* d = ::opendir(path.c_str())) {
            while (dirent* e = ::readdir(d)) {
                const std::string name = e->d_name;
                // Without this test the recursion would enter the folder itself and its parent.
                // The contents go first because rmdir needs an empty folder.
                if (name != "." && name != "..") removeTree(path + "/" + name);
            }
            ::closedir(d);
        }
        ::rmdir(path.c_str());
    } else {
        ::unlink(path.c_str());
    }
}

// The names in a folder.
inline std::set<std::string> listFolder(const std::string& path) {
    std::set<std::string> names;
    if (DIR* d = ::opendir(path.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.insert(name);
        }
        ::closedir(d);
    }
    // The names come sorted; a folder that cannot be opened gives an empty set.
    return names;
}

class TempFolder {
public:
    TempFolder() {
        const char* base = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkdtemp writes the final name over the six X in place.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/qzuml-XXXXXX";
        if (!::mkdtemp(&pattern[0])) ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
    }
    ~TempFolder() { removeTree(path_); }
    // Not copyable, since each copy's destructor would remove the same folder.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder, without a trailing '/'.
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes the bytes to the named file and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const {
        // Binary mode keeps line ends as given, and the stream closes on return, before the caller
        // uses the path.
        std::ofstream out(file(name), std::ios::binary);
        out << bytes;
        return file(name);
    }
    std::string make(const std::string& name) const {
        ::mkdir(file(name).c_str(), 0777);
        return file(name);
    }

private:
    std::string path_;
};

// A missing file reads as "", the same as an empty one.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline qzrt::_eHndl<qzrt::Environment> environment() {
    // Made at the first call and shared by all later ones.
    static const qzrt::_eHndl<qzrt::Environment> env(new qzrt::Environment(L"/opt/qz/bin/qzgui"));
    return env;
}

}  // namespace qztest
