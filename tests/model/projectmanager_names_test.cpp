// File names a project cannot keep.  The OS library reads a byte of a name
// that is not text in the locale as one of U+DC80..U+DCFF; the project file
// holds names as UTF-8, which has no form for those characters.  Such a name
// is refused, with a message that names the file, at every way into a
// project, and no save writes a name other than the one in memory; a name
// that is text, whatever its script or plane, is kept exactly.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "model/ProjectUtilities.hpp"
#include "os/Native.hpp"
#include "project_fixture.hpp"
#include "projectmanager_fixture.hpp"

using namespace qztest;

namespace {

// A name as the OS library reads its bytes.
std::wstring fromSystem(const std::string& bytes) { return native::toWide(bytes); }

bool existsBytes(const std::string& bytes) {
    struct stat st;
    return ::lstat(bytes.c_str(), &st) == 0;
}

std::wstring refusalFor(const std::wstring& shownPath) {
    return L"Cannot use '" + shownPath +
           L"' in a project: its name holds bytes that are not text in the system's character encoding "
           L"(shown as \\xNN), and a project keeps its file names as text.";
}

// A file name (bytes as on disk) and how a message shows it; "" when the
// name is text and a project keeps it.
struct Name {
    const char* bytes;
    const wchar_t* shown;
};

const Name kNames[] = {
    {"caf\xe9", L"caf\\xe9"},                     // Latin-1 on a UTF-8 system
    {"\xff\xfe-x", L"\\xff\\xfe-x"},              // no lead byte at all
    {"cut\xc3", L"cut\\xc3"},                     // a sequence cut off
    {"s\xed\xb3\xa9", L"s\\xed\\xb3\\xa9"},       // a surrogate written as UTF-8
    {"caf\xc3\xa9", L""},                         // U+00E9
    {"\xe6\x97\xa5\xe6\x9c\xac", L""},            // two CJK characters
    {"smile\xf0\x9f\x98\x80", L""},               // U+1F600, outside the basic plane
    {"r\xef\xbf\xbd", L""},                       // U+FFFD is text like any other
};

class ProjectNames : public ManagerTest {
public:
    // For the ways below, which take the fixture as an argument.
    using ManagerTest::env;
    using TempDirTest::dir;
    using TempDirTest::path;

protected:
    void SetUp() override {
        ManagerTest::SetUp();
        create(pm, "base.qzp");
        keep = R(dir + "/keep.qz");
        pm.addFileToProject(keep);
        PmResult::_eEnum r = PmResult::FileWriteError;
        pm.saveProject(env, r);
        ASSERT_EQ(r, PmResult::Success);
        base = readText(path("base.qzp"));
    }

public:
    // The project's names after a save and a reopening, in order, each
    // step checked.
    std::set<std::wstring> savedAndReopened() {
        PmResult::_eEnum r = PmResult::FileWriteError;
        pm.saveProject(env, r);
        EXPECT_EQ(r, PmResult::Success);
        pm.reopenProject(env, r);
        EXPECT_EQ(r, PmResult::Success);
        const std::vector<std::wstring> names = list(pm.getProjectFileNames());
        return std::set<std::wstring>(names.begin(), names.end());
    }

    ProjectManager pm;
    _eSeq<wchar_t> keep;
    std::string base;
};

// One way into a project: does it with the file name (bytes) and answers the
// path it took (as bytes) and the refusal it got; `kept` then checks that a
// name that was not refused is the project's, exactly.
struct Way {
    const char* name;
    std::function<std::string(ProjectNames&, const std::string&, _eSeq<wchar_t>&)> enter;
    std::function<void(ProjectNames&, const std::string&)> kept;
};

TEST_F(ProjectNames, EachWayInRefusesANameThatIsNotTextAndKeepsTextExactly) {
    const Way ways[] = {
        {"add",
         [](ProjectNames& t, const std::string& n, _eSeq<wchar_t>& refusal) {
             const std::string file = t.path(n + "-added.qz");
             const bool added = t.pm.addFileToProject(R(fromSystem(file)), &refusal);
             EXPECT_EQ(added, refusal.size() == 0);
             return file;
         },
         [](ProjectNames& t, const std::string& file) {
             EXPECT_EQ(t.savedAndReopened(), (std::set<std::wstring>{fromSystem(file), wide(t.keep)}));
         }},
        {"new source file",
         [](ProjectNames& t, const std::string& n, _eSeq<wchar_t>& refusal) {
             const std::string file = t.path(n + "-made.qz");
             bool ok = false;
             t.pm.createSourceFile(R(fromSystem(file)), S(L"me"), true, false, t.env, ok, &refusal);
             EXPECT_EQ(ok, refusal.size() == 0);
             EXPECT_EQ(existsBytes(file), ok) << "a refused name leaves no file";
             return file;
         },
         [](ProjectNames& t, const std::string& file) {
             EXPECT_EQ(t.savedAndReopened(), (std::set<std::wstring>{fromSystem(file), wide(t.keep)}));
         }},
        {"open",
         [](ProjectNames& t, const std::string& n, _eSeq<wchar_t>& refusal) {
             const std::string file = t.path(n + "-opened.qzp");
             qztest::writeAll(file, t.base);
             PmResult::_eEnum r = PmResult::Success;
             t.pm.openProject(R(fromSystem(file)), t.env, r, &refusal);
             EXPECT_EQ(r, refusal.size() == 0 ? PmResult::Success : PmResult::FileGeneralError);
             return file;
         },
         [](ProjectNames& t, const std::string& file) {
             EXPECT_EQ(wide(t.pm.getProjectFilePath()), fromSystem(file));
             EXPECT_EQ(t.savedAndReopened(), std::set<std::wstring>{wide(t.keep)});
         }},
        {"new project",
         [](ProjectNames& t, const std::string& n, _eSeq<wchar_t>& refusal) {
             const std::string file = t.path(n + "-new.qzp");
             PmResult::_eEnum r = PmResult::Success;
             t.pm.newProject(R(fromSystem(file)), false, t.env, r, &refusal);
             EXPECT_EQ(r, refusal.size() == 0 ? PmResult::Success : PmResult::FileGeneralError);
             EXPECT_EQ(existsBytes(file), refusal.size() == 0) << "a refused name leaves no file";
             return file;
         },
         [](ProjectNames& t, const std::string& file) {
             EXPECT_EQ(wide(t.pm.getProjectFilePath()), fromSystem(file));
             EXPECT_TRUE(t.savedAndReopened().empty());
         }},
        {"save as",
         [](ProjectNames& t, const std::string& n, _eSeq<wchar_t>& refusal) {
             const std::string file = t.path(n + "-saved.qzp");
             PmResult::_eEnum r = PmResult::Success;
             t.pm.saveProjectAs(R(fromSystem(file)), t.env, r, &refusal);
             EXPECT_EQ(r, refusal.size() == 0 ? PmResult::Success : PmResult::FileGeneralError);
             EXPECT_EQ(existsBytes(file), refusal.size() == 0) << "a refused name leaves no file";
             if (refusal.size() > 0) {
                 EXPECT_EQ(wide(t.pm.getProjectFilePath()), widen(t.path("base.qzp")));
             }
             return file;
         },
         [](ProjectNames& t, const std::string& file) {
             EXPECT_EQ(wide(t.pm.getProjectFilePath()), fromSystem(file));
             EXPECT_EQ(t.savedAndReopened(), std::set<std::wstring>{wide(t.keep)});
         }},
        // A relative name is made absolute from the current folder, whose
        // name is the system's.
        {"open from the current folder",
         [](ProjectNames& t, const std::string& n, _eSeq<wchar_t>& refusal) {
             const std::string folder = t.path("in-" + n);
             EXPECT_EQ(::mkdir(folder.c_str(), 0755), 0);
             qztest::writeAll(folder + "/p.qzp", t.base);
             EXPECT_EQ(::chdir(folder.c_str()), 0);
             PmResult::_eEnum r = PmResult::Success;
             t.pm.openProject(S(L"p.qzp"), t.env, r, &refusal);
             EXPECT_EQ(::chdir(t.dir.c_str()), 0);
             EXPECT_EQ(r, refusal.size() == 0 ? PmResult::Success : PmResult::FileGeneralError);
             return folder + "/p.qzp";
         },
         [](ProjectNames& t, const std::string& file) {
             EXPECT_EQ(wide(t.pm.getProjectFilePath()), fromSystem(file));
         }},
        {"new from the current folder",
         [](ProjectNames& t, const std::string& n, _eSeq<wchar_t>& refusal) {
             const std::string folder = t.path("new-" + n);
             EXPECT_EQ(::mkdir(folder.c_str(), 0755), 0);
             EXPECT_EQ(::chdir(folder.c_str()), 0);
             PmResult::_eEnum r = PmResult::Success;
             t.pm.newProject(S(L"n.qzp"), false, t.env, r, &refusal);
             EXPECT_EQ(::chdir(t.dir.c_str()), 0);
             EXPECT_EQ(r, refusal.size() == 0 ? PmResult::Success : PmResult::FileGeneralError);
             EXPECT_EQ(existsBytes(folder + "/n.qzp"), refusal.size() == 0);
             return folder + "/n.qzp";
         },
         [](ProjectNames& t, const std::string& file) {
             EXPECT_EQ(wide(t.pm.getProjectFilePath()), fromSystem(file));
         }},
    };
    for (const Way& way : ways) {
        for (const Name& name : kNames) {
            SCOPED_TRACE(std::string(way.name) + ": " + name.bytes);
            // Every way starts from the open base project.
            qztest::writeAll(path("base.qzp"), base);
            PmResult::_eEnum r = PmResult::FileWriteError;
            pm.openProject(R(path("base.qzp")), env, r);
            ASSERT_EQ(r, PmResult::Success);
            _eSeq<wchar_t> refusal = S(L"stale");
            const std::string file = way.enter(*this, name.bytes, refusal);
            const bool refused = *name.shown != L'\0';
            if (refused) {
                // The message names the file: the system's path, its bytes
                // that are not text shown as escapes.
                std::wstring shownPath = widen(file);
                shownPath.replace(shownPath.rfind(widen(name.bytes)), std::string(name.bytes).size(), name.shown);
                EXPECT_EQ(wide(refusal), refusalFor(shownPath));
                EXPECT_EQ(wide(ProjectManager::nameRefusal(R(fromSystem(file)))), refusalFor(shownPath));
                EXPECT_EQ(list(pm.getProjectFileNames()), std::vector<std::wstring>{wide(keep)});
                EXPECT_EQ(readText(path("base.qzp")), base) << "the open project is untouched";
            } else {
                EXPECT_EQ(wide(refusal), L"");
                way.kept(*this, file);
            }
        }
    }
}

// A name that names no file (what a file chooser answered with nothing
// picked, or a folder) is refused with a message saying so by every way in,
// whoever calls: nothing is written, no entry is made and the open project
// stays as it was.
TEST_F(ProjectNames, EachWayInRefusesANameThatNamesNoFile) {
    struct Way {
        const char* name;
        std::function<void(ProjectNames&, const _eSeq<wchar_t>&, _eSeq<wchar_t>&)> enter;
    };
    const Way ways[] = {
        {"add",
         [](ProjectNames& t, const _eSeq<wchar_t>& name, _eSeq<wchar_t>& refusal) {
             EXPECT_FALSE(t.pm.addFileToProject(name, &refusal));
         }},
        {"new source file",
         [](ProjectNames& t, const _eSeq<wchar_t>& name, _eSeq<wchar_t>& refusal) {
             bool ok = true;
             t.pm.createSourceFile(name, S(L"me"), true, false, t.env, ok, &refusal);
             EXPECT_FALSE(ok);
         }},
        {"open",
         [](ProjectNames& t, const _eSeq<wchar_t>& name, _eSeq<wchar_t>& refusal) {
             PmResult::_eEnum r = PmResult::Success;
             t.pm.openProject(name, t.env, r, &refusal);
             EXPECT_EQ(r, PmResult::FileGeneralError);
         }},
        {"new project",
         [](ProjectNames& t, const _eSeq<wchar_t>& name, _eSeq<wchar_t>& refusal) {
             PmResult::_eEnum r = PmResult::Success;
             t.pm.newProject(name, false, t.env, r, &refusal);
             EXPECT_EQ(r, PmResult::FileGeneralError);
         }},
        {"save as",
         [](ProjectNames& t, const _eSeq<wchar_t>& name, _eSeq<wchar_t>& refusal) {
             PmResult::_eEnum r = PmResult::Success;
             t.pm.saveProjectAs(name, t.env, r, &refusal);
             EXPECT_EQ(r, PmResult::FileGeneralError);
             EXPECT_EQ(wide(t.pm.getProjectFilePath()), widen(t.path("base.qzp")));
         }},
    };
    ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
    // The test folder is the working folder: "" and "sub/" made absolute
    // are folders there.
    const char* const folders[] = {"sub/", "sub/.", "sub/..", ".", "/"};
    std::vector<std::pair<std::string, std::wstring>> names = {{"", L"No file name was given."}};
    for (const std::string& text : {path("sub/"), path("sub/.."), std::string("/")})
        names.emplace_back(text, L"Cannot use '" + widen(text) + L"' as a file name: it names a folder, not a file.");
    for (const char* text : folders)
        names.emplace_back(text, L"Cannot use '" + widen(text) + L"' as a file name: it names a folder, not a file.");
    const std::set<std::string> before = listing();
    for (const Way& way : ways) {
        for (const auto& name : names) {
            SCOPED_TRACE(std::string(way.name) + ": \"" + name.first + "\"");
            PmResult::_eEnum r = PmResult::FileWriteError;
            pm.openProject(R(path("base.qzp")), env, r);
            ASSERT_EQ(r, PmResult::Success);
            _eSeq<wchar_t> refusal = S(L"stale");
            way.enter(*this, R(name.first), refusal);
            EXPECT_EQ(wide(refusal), name.second);
            EXPECT_EQ(listing(), before) << "nothing is written";
            EXPECT_EQ(readText(path("base.qzp")), base);
            pm.openProject(R(path("base.qzp")), env, r);
            EXPECT_EQ(list(pm.getProjectFileNames()), std::vector<std::wstring>{wide(keep)});
        }
    }
}

// ---- the system's limits ------------------------------------------------------------
//
// A name is taken up to the system's limits, counted in the bytes the system
// gets (UTF-8 here): a part of NAME_MAX bytes, a path of PATH_MAX - 1.  One
// byte more is refused where the name comes in, with a message naming the
// limit; a name taken is saved and read back exactly.

// `count` characters `c` (of any width).
std::string times(const std::string& c, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += c;
    return out;
}

// A path below `folder` of exactly `total` bytes whose last part is `last`,
// its folders made; the folder parts have at most 200 bytes.
std::string pathOfLength(const std::string& folder, std::size_t total, const std::string& last) {
    std::string path = folder;
    while (path.size() + 1 + last.size() < total) {
        const std::size_t room = total - path.size() - 1 - last.size();
        // A part and its separator, leaving no room of a single byte.
        std::size_t part = room > 201 ? 200 : room - 1;
        if (room > 201 && room < 203) part = 150;
        path += "/" + std::string(part, 'd');
    }
    path += "/" + last;
    std::filesystem::create_directories(path.substr(0, path.rfind('/')));
    return path;
}

TEST_F(ProjectNames, EachWayInTakesNamesUpToTheSystemsLimitsAndRefusesLongerOnes) {
    const std::string e = "\xc3\xa9";  // two bytes
    struct Case {
        const char* what;
        std::function<std::string(const std::string& ext)> file;  // the path, as bytes
        // After "Cannot use '<path>'" for that path; "" when it is taken.
        std::function<std::wstring(const std::string& file)> refusal;
    };
    ProjectNames& t = *this;
    const auto taken = [](const std::string&) { return std::wstring(); };
    const Case cases[] = {
        {"a part of 150 characters (the old limit was 254 for the path)",
         [&t](const std::string& ext) { return t.path("sub/" + std::string(150 - ext.size(), 'c') + ext); }, taken},
        {"a part of NAME_MAX bytes in two-byte characters",
         [&t, e](const std::string& ext) { return t.path(times(e, 125) + std::string(5 - ext.size(), 'x') + ext); },
         taken},
        {"a part a byte longer",
         [&t, e](const std::string& ext) { return t.path(times(e, 125) + std::string(6 - ext.size(), 'x') + ext); },
         [](const std::string& file) {
             return L"': its part '" + fromSystem(file.substr(file.rfind('/') + 1)) +
                    L"' is 256 bytes long, and the file system takes names of at most 255 bytes.";
         }},
        {"a path of PATH_MAX - 1 bytes",
         [&t](const std::string& ext) { return pathOfLength(t.dir, PATH_MAX - 1, "f" + ext); }, taken},
        {"a path a byte longer", [&t](const std::string& ext) { return pathOfLength(t.dir, PATH_MAX, "f" + ext); },
         [](const std::string&) {
             return std::wstring(L"': its path is 4096 bytes long, and the system takes paths of at most 4095 bytes.");
         }},
    };
    struct Entry {
        const char* name;
        const char* ext;
        // Enters the file; answers whether it was taken.
        std::function<bool(ProjectNames&, const std::string&, _eSeq<wchar_t>&)> enter;
        std::function<void(ProjectNames&, const std::string&)> kept;
    };
    const Entry ways[] = {
        {"add", ".qz",
         [](ProjectNames& t, const std::string& file, _eSeq<wchar_t>& refusal) {
             return t.pm.addFileToProject(R(fromSystem(file)), &refusal);
         },
         [](ProjectNames& t, const std::string& file) {
             EXPECT_EQ(t.savedAndReopened(), (std::set<std::wstring>{fromSystem(file), wide(t.keep)}));
         }},
        {"new source file", ".qz",
         [](ProjectNames& t, const std::string& file, _eSeq<wchar_t>& refusal) {
             bool ok = false;
             t.pm.createSourceFile(R(fromSystem(file)), S(L"me"), true, false, t.env, ok, &refusal);
             EXPECT_EQ(existsBytes(file), ok);
             return ok;
         },
         [](ProjectNames& t, const std::string& file) {
             EXPECT_EQ(t.savedAndReopened(), (std::set<std::wstring>{fromSystem(file), wide(t.keep)}));
         }},
        {"open", ".qzp",
         [](ProjectNames& t, const std::string& file, _eSeq<wchar_t>& refusal) {
             // Too long a file cannot be written: there is nothing to open.
             std::ofstream(file, std::ios::binary) << t.base;
             PmResult::_eEnum r = PmResult::Success;
             t.pm.openProject(R(fromSystem(file)), t.env, r, &refusal);
             EXPECT_EQ(r == PmResult::Success, refusal.size() == 0);
             return r == PmResult::Success;
         },
         [](ProjectNames& t, const std::string& file) {
             // The project's names are relative to its file.
             EXPECT_EQ(wide(t.pm.getProjectFilePath()), fromSystem(file));
             EXPECT_EQ(t.savedAndReopened(), std::set<std::wstring>{fromSystem(file.substr(0, file.rfind('/')) +
                                                                               "/keep.qz")});
         }},
        {"new project", ".qzp",
         [](ProjectNames& t, const std::string& file, _eSeq<wchar_t>& refusal) {
             PmResult::_eEnum r = PmResult::Success;
             t.pm.newProject(R(fromSystem(file)), false, t.env, r, &refusal);
             EXPECT_EQ(existsBytes(file), r == PmResult::Success);
             return r == PmResult::Success;
         },
         [](ProjectNames& t, const std::string& file) {
             EXPECT_EQ(wide(t.pm.getProjectFilePath()), fromSystem(file));
             EXPECT_TRUE(t.savedAndReopened().empty());
         }},
        {"save as", ".qzp",
         [](ProjectNames& t, const std::string& file, _eSeq<wchar_t>& refusal) {
             PmResult::_eEnum r = PmResult::Success;
             t.pm.saveProjectAs(R(fromSystem(file)), t.env, r, &refusal);
             EXPECT_EQ(existsBytes(file), r == PmResult::Success);
             if (r != PmResult::Success) {
                 EXPECT_EQ(wide(t.pm.getProjectFilePath()), widen(t.path("base.qzp")));
             }
             return r == PmResult::Success;
         },
         [](ProjectNames& t, const std::string& file) {
             EXPECT_EQ(wide(t.pm.getProjectFilePath()), fromSystem(file));
             EXPECT_EQ(t.savedAndReopened(), std::set<std::wstring>{wide(t.keep)});
         }},
    };
    ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
    for (const Entry& way : ways) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ": " + c.what);
            qztest::writeAll(path("base.qzp"), base);
            PmResult::_eEnum r = PmResult::FileWriteError;
            pm.openProject(R(path("base.qzp")), env, r);
            ASSERT_EQ(r, PmResult::Success);
            const std::string file = c.file(way.ext);
            const std::wstring refused = c.refusal(file);
            _eSeq<wchar_t> refusal = S(L"stale");
            const bool entered = way.enter(*this, file, refusal);
            if (refused.empty()) {
                EXPECT_TRUE(entered);
                EXPECT_EQ(wide(refusal), L"");
                way.kept(*this, file);
            } else {
                EXPECT_FALSE(entered);
                EXPECT_EQ(wide(refusal), L"Cannot use '" + fromSystem(file) + refused);
                EXPECT_EQ(wide(ProjectManager::lengthRefusal(R(fromSystem(file)))), wide(refusal));
                EXPECT_EQ(readText(path("base.qzp")), base) << "the open project is untouched";
            }
        }
    }
}

// A stored name is made absolute against the project's folder however long
// that makes it (a project moved into a deeper folder): it stays in the
// project's folder, where it fails as too long, never taken from the
// working folder; saved, it is stored as it was.
TEST_F(ProjectNames, AStoredNameThatResolvesPastTheLimitStaysInTheProjectsFolder) {
    const std::string tail = "sub/C" + std::string(200, 'c') + ".qz";
    ASSERT_TRUE(pm.addFileToProject(R(widen(path(tail)))));
    PmResult::_eEnum r = PmResult::FileWriteError;
    pm.saveProject(env, r);
    ASSERT_EQ(r, PmResult::Success);
    // The same project in a folder that leaves too little room for the name.
    const std::string moved = pathOfLength(dir, PATH_MAX - 100, "p.qzp");
    std::filesystem::copy_file(path("base.qzp"), moved);
    ProjectManager there;
    there.openProject(R(widen(moved)), env, r);
    ASSERT_EQ(r, PmResult::Success);
    const std::string folder = moved.substr(0, moved.rfind('/') + 1);
    EXPECT_EQ(list(there.getProjectFileNames()), (std::vector<std::wstring>{widen(folder + "keep.qz"),
                                                                           widen(folder + tail)}));
    // It is still the project's name: saved and read back from the old
    // folder it is the name it was.
    there.addFileToProject(R(widen(folder + "x.qz")));
    there.saveProject(env, r);
    ASSERT_EQ(r, PmResult::Success);
    std::filesystem::copy_file(moved, path("back.qzp"));
    ProjectManager back;
    back.openProject(R(path("back.qzp")), env, r);
    ASSERT_EQ(r, PmResult::Success);
    EXPECT_EQ(list(back.getProjectFileNames()),
              (std::vector<std::wstring>{widen(path("keep.qz")), widen(path(tail)), widen(path("x.qz"))}));
}

// A stored name that holds a NUL is no file's: the system would read it up
// to the NUL, another file.  The project file is refused as corrupt.
TEST_F(ProjectNames, AStoredNameWithANulIsRefused) {
    _eHndl<ProjectData> record(new ProjectData(false));
    record->addFile(R(std::wstring(L"/x/a\0b.qz", 10)));
    PmResult::_eEnum r = PmResult::FileGeneralError;
    ProjectManager::writeProjectFile(FilePath(R(dir + "/"), S(L"nul.qzp")), env, record, r);
    ASSERT_EQ(r, PmResult::Success);
    ProjectManager reader;
    reader.openProject(R(path("nul.qzp")), env, r);
    EXPECT_EQ(r, PmResult::FileReadError);
    EXPECT_FALSE(reader.isProjectOpen());
}

// A record that holds such a name anyway (a path option, a source added to
// the record itself) is never saved as another name: the save fails and the
// file on disk stays as it was.
TEST_F(ProjectNames, ASaveNeverWritesANameItWouldAlter) {
    const std::wstring latin1 = fromSystem(path("caf\xe9"));
    ASSERT_EQ(latin1.find(L'\x00e9'), std::wstring::npos);
    bool changed = false;
    pm.setOptionString(OptionId::IncludeDirs, OptionType::All, R(latin1 + L"/inc"), nullptr, changed);
    ASSERT_TRUE(changed);
    PmResult::_eEnum r = PmResult::Success;
    pm.saveProject(env, r);
    EXPECT_EQ(r, PmResult::FileWriteError);
    EXPECT_TRUE(pm.isProjectChanged());
    EXPECT_EQ(readText(path("base.qzp")), base);
    EXPECT_EQ(listing(), (std::set<std::string>{"base.qzp"}));
    pm.saveProjectAs(R(path("other.qzp")), env, r);
    EXPECT_EQ(r, PmResult::FileWriteError);
    EXPECT_EQ(listing(), (std::set<std::string>{"base.qzp"}));

    _eHndl<ProjectData> record(new ProjectData(false));
    record->addFile(R(latin1 + L".qz"));
    ProjectManager::writeProjectFile(FilePath(R(dir + "/"), S(L"direct.qzp")), env, record, r);
    EXPECT_EQ(r, PmResult::FileWriteError);
    EXPECT_EQ(listing(), (std::set<std::string>{"base.qzp"}));
}

}  // namespace
