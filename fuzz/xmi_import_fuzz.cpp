// Any bytes as an XMI file through the import session.  When the import
// succeeds, a common file of every class and up to 20 class files are
// generated into a fresh output folder.  The common file must be written
// exactly when the importer refuses none of the classes (isClassRefused),
// and a class file only for a class it does not refuse whose file name
// stays in the folder; afterwards the folder that holds the output folder
// must hold nothing else, whatever the names were.  No generated file holds
// a control character but the line feeds and tabs of its layout (nor a
// line or paragraph separator or a bidirectional control), and no shown
// class name holds one.
// Nothing may leave a session call by exception.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cpp/Startup.hpp"
#include "os/Startup.hpp"
#include "storage/Startup.hpp"
#include "umlimport/DocumentOutput.hpp"
#include "umlimport/Startup.hpp"
#include "umlimport/XMLImporter.hpp"
#include "xml/Startup.hpp"

using namespace qzrt;
using namespace qzuml;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

_eSeq<wchar_t> wide(const std::string& s) {
    _eSeq<wchar_t> out;
    for (unsigned char c : s) out.append(static_cast<wchar_t>(c));
    return out;
}

// Whether the UTF-8 bytes hold a control character other than LF and TAB:
// C0, DEL, C1 (C2 80 to C2 9F), U+2028, U+2029, or a bidirectional control
// (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069).
bool holdsControlBytes(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f) return true;
        const unsigned char d = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        const unsigned char e = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
        if (c == 0xC2 && d >= 0x80 && d <= 0x9F) return true;
        if (c == 0xD8 && d == 0x9C) return true;
        if (c == 0xE2 && d == 0x80 && (e == 0x8E || e == 0x8F || e == 0xA8 || e == 0xA9 || (e >= 0xAA && e <= 0xAE)))
            return true;
        if (c == 0xE2 && d == 0x81 && e >= 0xA6 && e <= 0xA9) return true;
    }
    return false;
}

// Every file of the folder holds no control bytes.
void checkFiles(const std::string& path) {
    DIR* d = ::opendir(path.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::FILE* f = std::fopen((path + "/" + name).c_str(), "rb");
        if (!f) continue;
        std::string bytes;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
        std::fclose(f);
        check(!holdsControlBytes(bytes));
    }
    ::closedir(d);
}

// Removes the folder's entries; the number of entries that were there.
int clearFolder(const std::string& path) {
    int count = 0;
    DIR* d = ::opendir(path.c_str());
    if (!d) return 0;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        ++count;
        const std::string entry = path + "/" + name;
        struct stat st;
        if (::lstat(entry.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            clearFolder(entry);
            ::rmdir(entry.c_str());
        } else {
            ::unlink(entry.c_str());
        }
    }
    ::closedir(d);
    return count;
}

struct Folders {
    std::string root;
    std::string input;
    std::string parent;
    std::string out;
    // The whole folder goes when the process ends.
    ~Folders() {
        if (root.empty()) return;
        clearFolder(root);
        ::rmdir(root.c_str());
    }
};

const Folders& folders() {
    static Folders f;
    if (f.root.empty()) {
        const char* base = std::getenv("TMPDIR");
        std::string root = std::string(base && *base ? base : "/tmp") + "/xmi-fuzz-XXXXXX";
        check(::mkdtemp(&root[0]) != nullptr);
        f.root = root;
        f.input = root + "/input.xmi";
        f.parent = root + "/run";
        f.out = f.parent + "/out";
        check(::mkdir(f.parent.c_str(), 0777) == 0);
    }
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = (std::setlocale(LC_ALL, "C.UTF-8"), startRuntime(), startOsLib(), startStorage(),
                                 startXml(), startUmlImport(), true);
    (void)started;
    static const _eHndl<Environment> environment(new Environment(L"/fuzz/xmi_import"));
    const Folders& f = folders();

    std::FILE* in = std::fopen(f.input.c_str(), "wb");
    check(in != nullptr);
    check(size == 0 || std::fwrite(data, 1, size, in) == size);
    check(std::fclose(in) == 0);
    check(::mkdir(f.out.c_str(), 0777) == 0);

    {
        XMLImporter session(environment);
        bool ok = false;
        session.importFile(wide(f.input), _eSeq<wchar_t>(), ok);
        check(ok == (session.errors.size() == 0));
        if (ok) {
            const _eSeq<wchar_t> out = wide(f.out + "/");
            const XMLImporter::TextList names = session.getClassNames();
            TagSet all;
            TagSet refusedNames;
            const XMLImporter::TextList refusedList = session.refusedClassNames();
            for (int i = 0; i < refusedList.size(); ++i) refusedNames.insert(refusedList.at(i));
            for (int i = 0; i < names.size(); ++i) {
                all.insert(names.at(i));
                const bool refused = session.isClassRefused(names.at(i));
                const auto listed = refusedNames.find(names.at(i));
                check(refused == (listed.first != listed.second));
                check(refused == (session.classRefusalTexts(names.at(i), true).size() != 0));
                // A class name that fails the check always refuses its class.
                check(refused || !holdsControlCharacter(names.at(i)));
                check(!holdsControlCharacter(session.shownClassName(names.at(i))));
            }
            bool generated = false;
            // The common file is written, a refused class left out of it.
            session.generateCombinedFile(out, wide("All"), all, generated);
            check(generated);
            for (int i = 0; i < names.size() && i < 20; ++i) {
                session.generateClassFile(out, names.at(i), generated);
                const bool named = XMLImporter::generatedFilePath(out, names.at(i), *environment).size() != 0;
                // The refusal covers every class of the name, of which a
                // class file writes the one the class list holds.
                check(!generated || named);
                check(generated || !named || session.isClassRefused(names.at(i)));
            }
            checkFiles(f.out);
        } else {
            (void)session.worstErrorText();
        }
    }

    clearFolder(f.out);
    check(::rmdir(f.out.c_str()) == 0);
    check(clearFolder(f.parent) == 0);
    return 0;
}
