// Every kind of save keeps who may do what with the file it replaces: a
// project save, a settings write, an editor save and a generated file leave
// the file's access control list (mask included), mode and extended
// attributes as they were, for each of the file states of file_access.hpp,
// and its owner and group where a new file could not keep them.
#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include <wx/config.h>
#include <wx/frame.h>

#include "GuiHarness.hpp"
#include "TempHome.hpp"
#include "editor/Edit.hpp"
#include "file_access.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "model/ProjectManager.hpp"
#include "os/OsLib.hpp"
#include "os/SafeReplace.hpp"
#include "umlimport/ImportOptions.hpp"
#include "umlimport/ZorvaneOutput.hpp"
#include "xml/Location.hpp"
#include "xml/XMLError.hpp"

using namespace qzgui;

namespace {

using qzrt::runtimeString;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

qzrt::_eSeq<wchar_t> R(const std::string& s) { return runtimeString(std::wstring(s.begin(), s.end())); }

qzrt::Environment& environment() {
    static qzrt::_eHndl<qzrt::Environment> env(new qzrt::Environment(L"/usr/bin/qzgui-test"));
    return *env;
}

class SavePermissions : public TempHomeTest {
protected:
    SavePermissions() : TempHomeTest("qzsaveperm") {}
    void SetUp() override {
        TempHomeTest::SetUp();
        qzrt::FileFaults::clear();
        m_dir = (m_root + "/work").utf8_string();
        ASSERT_EQ(::mkdir(m_dir.c_str(), 0755), 0);
        m_frame = new wxFrame(nullptr, wxID_ANY, "saves");
        m_edit = new Edit(m_frame);
        m_frame->Show();
    }
    void TearDown() override {
        delete wxConfigBase::Set(nullptr);
        m_frame->Destroy();
        TempHomeTest::TearDown();
    }

    std::string path(const char* name) const { return m_dir + "/" + name; }

    // A kind of save: `create` makes the file through the product where it
    // can and answers its path; `save` writes it again and answers whether
    // the save reported success.
    struct Kind {
        const char* label;
        std::function<std::string()> create;
        std::function<bool()> save;
    };

    std::vector<Kind> kinds() {
        return {
            {"project",
             [this] {
                 m_project = std::make_unique<qzrt::ProjectManager>();
                 qzrt::PmResult::_eEnum r = qzrt::PmResult::FileWriteError;
                 m_project->newProject(R(path("p.qzp")), false, environment(), r);
                 EXPECT_EQ(r, qzrt::PmResult::Success);
                 return path("p.qzp");
             },
             [this] {
                 m_project->addFileToProject(R(path("a.qz")));
                 qzrt::PmResult::_eEnum r = qzrt::PmResult::FileWriteError;
                 m_project->saveProject(environment(), r);
                 return r == qzrt::PmResult::Success;
             }},
            {"settings",
             [this] {
                 delete wxConfigBase::Set(nullptr);
                 wxConfigBase::Set(CreateSettingsStore(m_root + "/global.conf"));
                 EXPECT_TRUE(WriteConfigLong(SettingsKey::GuiWidth, 1));
                 return localPath().utf8_string();
             },
             [] { return WriteConfigLong(SettingsKey::GuiHeight, 2); }},
            {"editor",
             [this] {
                 std::ofstream(path("e.qz"), std::ios::binary) << "x := 1;\n";
                 EXPECT_TRUE(m_edit->LoadFile(path("e.qz")));
                 return path("e.qz");
             },
             [this] {
                 m_edit->AppendText("y := 2;\n");
                 return m_edit->Save();
             }},
            {"generated file",
             [this] {
                 EXPECT_TRUE(generate(L"Shop"));
                 return path("Shop.qz");
             },
             [this] { return generate(L"Till"); }},
        };
    }

    // Writes Shop.qz holding one class of that name.
    bool generate(const wchar_t* className) {
        qzuml::TokenList tokens;
        for (const wchar_t* word : {L"class", className, L"^=", L"end", L";"}) tokens.append(runtimeString(word));
        const qzrt::FileName target(R(m_dir + "/"), runtimeString(L"Shop"), runtimeString(L"qz"), environment());
        const qzrt::FileName xmi(R(m_dir + "/"), runtimeString(L"model.xmi"), {}, environment());
        qzuml::XMLErrorSet errors;
        qzuml::ZorvaneOutput::writeFile(*qzuml::ZorvaneOutput::fromTokens(tokens), qzuml::ImportOptions(), target, xmi,
                                        environment(), errors);
        return errors.size() == 0;
    }

    std::string m_dir;
    wxFrame* m_frame = nullptr;
    Edit* m_edit = nullptr;
    std::unique_ptr<qzrt::ProjectManager> m_project;
};

TEST_F(SavePermissions, EveryKindOfSaveKeepsAccessAndAttributes) {
    const std::string missing = qztest::accessSupportMissing(m_dir);
    if (!missing.empty()) GTEST_SKIP() << missing;
    for (const Kind& kind : kinds()) {
        for (const qztest::AccessState& state : qztest::accessStates()) {
            SCOPED_TRACE(std::string(kind.label) + ", " + state.label);
            const std::string file = kind.create();
            ASSERT_TRUE(qztest::applyAccessState(file, state)) << file << ": " << std::strerror(errno);
            const qztest::FileAccess before = qztest::accessOf(file);
            const std::string oldContent = readAll(file);
            ASSERT_TRUE(kind.save());
            EXPECT_NE(readAll(file), oldContent) << "the save wrote nothing";
            EXPECT_EQ(qztest::accessOf(file), before);
            ::unlink(file.c_str());
        }
    }
}

// A save that a new file could not take over keeps the file's owner, group,
// mode, access control list and attributes, through every kind of save: the
// owner refused (as on a file system that squashes root), the access
// unreadable (as where a file system misreports), and a save by another user
// (1235) whom the file's list lets write it; a user's settings are their
// own, and are not saved by another.
TEST_F(SavePermissions, EveryKindOfSaveKeepsTheOwner) {
    const std::string missing = qztest::accessSupportMissing(m_dir);
    if (!missing.empty()) GTEST_SKIP() << missing;
    enum class Way { ownerRefused, accessUnreadable, anotherUser };
    const struct {
        const char* label;
        Way way;
    } cases[] = {
        {"owner refused", Way::ownerRefused},
        {"access unreadable", Way::accessUnreadable},
        {"another user", Way::anotherUser},
    };
    const bool root = ::geteuid() == 0;
    ASSERT_EQ(::chmod(m_root.fn_str(), 0755), 0);
    ASSERT_EQ(::chmod(m_dir.c_str(), 0777), 0);
    for (const auto& c : cases) {
        if (c.way != Way::accessUnreadable && !root) continue;  // no other user to own the file
        for (const Kind& kind : kinds()) {
            if (c.way == Way::anotherUser && std::string(kind.label) == "settings") continue;
            SCOPED_TRACE(std::string(kind.label) + ", " + c.label);
            const std::string file = kind.create();
            if (root) {
                ASSERT_EQ(::chown(file.c_str(), 1234, 2345), 0);
            }
            ASSERT_TRUE(qztest::applyAccessState(
                file, {"", 0644, "u::rw-,u:1235:rw-,g::r--,m::rw-,o::r--", {{"user.origin", "alice"}}}))
                << file << ": " << std::strerror(errno);
            const qztest::FileAccess before = qztest::accessOf(file);
            struct stat old, now;
            ASSERT_EQ(::stat(file.c_str(), &old), 0);
            const std::string oldContent = readAll(file);
            if (c.way == Way::ownerRefused) qzrt::FileFaults::failOwner(EPERM);
            if (c.way == Way::accessUnreadable) qzrt::FileFaults::failAccessRead("", EOPNOTSUPP);
            bool saved = false;
            if (c.way == Way::anotherUser) {
                // This thread's file accesses become the other user's.
                ::setfsgid(1235);
                ::setfsuid(1235);
                saved = kind.save();
                ::setfsuid(0);
                ::setfsgid(0);
            } else {
                saved = kind.save();
            }
            EXPECT_TRUE(saved);
            EXPECT_FALSE(qzrt::FileFaults::armed());
            qzrt::FileFaults::clear();
            EXPECT_NE(readAll(file), oldContent) << "the save wrote nothing";
            EXPECT_EQ(qztest::accessOf(file), before);
            ASSERT_EQ(::stat(file.c_str(), &now), 0);
            EXPECT_EQ(now.st_uid, old.st_uid);
            EXPECT_EQ(now.st_gid, old.st_gid);
            EXPECT_EQ(now.st_ino, old.st_ino) << "written in place";
            ::unlink(file.c_str());
        }
    }
}

}  // namespace
