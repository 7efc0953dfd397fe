// The editor's save of a file its user may write in a folder that user may
// not (a read-only folder): the file is written in place by the replacement,
// with the old content's copy in the user's own folder for such copies, and
// at every moment of the save the file holds its old content, its new
// content, or the new content being written with the whole old content in a
// copy its owner can read.  A save that fails says why and keeps the file.
#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "GuiHarness.hpp"
#include "TempHome.hpp"
#include "editor/Edit.hpp"
#include "os/SafeReplace.hpp"

using namespace qzgui;

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

constexpr uid_t kOwner = 1235;  // the file's owner and saver where the test runs as root

class ReadOnlyFolderSave : public TempHomeTest {
protected:
    ReadOnlyFolderSave() : TempHomeTest("qzrofolder") {}
    void SetUp() override {
        TempHomeTest::SetUp();
        qzrt::FileFaults::clear();
        m_root8 = m_root.utf8_string();
        m_dir = m_root8 + "/ro";
        m_cache = m_root8 + "/cache";
        m_file = m_dir + "/s.qz";
        ASSERT_EQ(::chmod(m_root8.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(m_dir.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(m_cache.c_str(), 0755), 0);
        std::ofstream(m_root8 + "/in the way") << "a file";
        if (root()) {
            ASSERT_EQ(::chown(m_cache.c_str(), kOwner, kOwner), 0);
        }
        m_oldCache = std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : "";
        ::setenv("XDG_CACHE_HOME", m_cache.c_str(), 1);
        m_frame = new wxFrame(nullptr, wxID_ANY, "saves");
        m_edit = new Edit(m_frame);
        m_frame->Show();
    }
    void TearDown() override {
        qzrt::FileFaults::clear();
        m_frame->Destroy();
        ::chmod(m_dir.c_str(), 0755);
        if (m_oldCache.empty())
            ::unsetenv("XDG_CACHE_HOME");
        else
            ::setenv("XDG_CACHE_HOME", m_oldCache.c_str(), 1);
        TempHomeTest::TearDown();
    }
    static bool root() { return ::geteuid() == 0; }

    // A fresh file of `content` in the read-only folder, loaded into the
    // editor and changed to the new text.
    void start(const std::string& content) {
        ::chmod(m_dir.c_str(), 0755);
        ::unlink(m_file.c_str());
        std::filesystem::remove_all(m_cache + "/qzgui");
        std::ofstream(m_file, std::ios::binary) << content;
        if (root()) {
            ASSERT_EQ(::chown(m_file.c_str(), kOwner, kOwner), 0);
        } else {
            ASSERT_EQ(::chmod(m_dir.c_str(), 0555), 0);
        }
        ASSERT_TRUE(m_edit->LoadFile(wxString::FromUTF8(m_file)));
        m_edit->SetText(wxString::FromUTF8(kNew));
    }
    // Saves as the file's owner: as root, this thread's file accesses are
    // user 1235's.
    bool save() {
        if (root()) {
            ::setfsgid(kOwner);
            ::setfsuid(kOwner);
        }
        const bool saved = m_edit->Save();
        if (root()) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
        return saved;
    }
    // The copies in the user's folder for copies, whatever state they are in.
    std::vector<std::string> cachedCopies() const {
        std::vector<std::string> found;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(m_cache, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file() && it->path().extension() == ".old") found.push_back(it->path());
        return found;
    }
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir)) names.push_back(entry.path().filename());
        return names;
    }

    const std::string kOld = "old := 1;\nkept := 2;\n";
    const std::string kNew = "new := 10;\nlonger than the old text := 20;\n";
    std::string m_root8, m_dir, m_cache, m_file, m_oldCache;
    wxFrame* m_frame = nullptr;
    Edit* m_edit = nullptr;
};

// At each step the state a cut would leave; failed steps give the old file
// back and leave no copy.
TEST_F(ReadOnlyFolderSave, SaveInAReadOnlyFolderKeepsTheOldContentUntilTheNewIsWhole) {
    start(kOld);
    // Nothing can be made in the folder: the file is written in place.
    int snapshots = 0, withCopy = 0;
    qzrt::FileFaults::atStep([&](qzrt::ReplaceStep::_eEnum step) {
        ++snapshots;
        const std::string content = readAll(m_file);
        const std::vector<std::string> copies = cachedCopies();
        SCOPED_TRACE(qzrt::ReplaceStep::name(step));
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"s.qz"}) << "nothing beside the file";
        if (copies.empty()) {
            EXPECT_TRUE(content == kOld || content == kNew) << content;
            return;
        }
        ASSERT_EQ(copies.size(), 1u);
        ++withCopy;
        // Read with the owner's access: the copy is the owner's to read.
        EXPECT_EQ(readAll(copies[0]), kOld) << "the whole old content";
        EXPECT_TRUE(content == kOld || kNew.compare(0, content.size(), content) == 0) << content;
        struct stat st;
        ASSERT_EQ(::stat(std::filesystem::path(copies[0]).parent_path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    });
    ASSERT_TRUE(save());
    qzrt::FileFaults::atStep(nullptr);
    EXPECT_GE(snapshots, 5);
    EXPECT_GE(withCopy, 4) << "the copy is made before the file is cut";
    EXPECT_EQ(readAll(m_file), kNew);
    EXPECT_TRUE(cachedCopies().empty());
    EXPECT_FALSE(m_edit->NeedsSave());

    struct Case {
        const char* label;
        int failWrite;
        qzrt::ReplaceStep::_eEnum failStep;
        const char* cacheHome;  // null: the test's
        const char* named;
    };
    const std::string noCache = m_root8 + "/in the way/cache";
    const Case cases[] = {
        {"a write fails", 1, qzrt::ReplaceStep::none, nullptr, "Input/output error"},
        {"the sync fails", 0, qzrt::ReplaceStep::sync, nullptr, "Input/output error"},
        {"the close fails", 0, qzrt::ReplaceStep::close, nullptr, "Input/output error"},
        {"no copy anywhere", 0, qzrt::ReplaceStep::none, noCache.c_str(), "nor in this user's folder for such copies"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        start(kOld);
        if (c.cacheHome) ::setenv("XDG_CACHE_HOME", c.cacheHome, 1);
        if (c.failWrite) qzrt::FileFaults::failWrite(c.failWrite, EIO);
        if (c.failStep != qzrt::ReplaceStep::none) qzrt::FileFaults::failStep(c.failStep, EIO);
        qztest::ExpectDialog("Unable to save", wxID_OK);
        EXPECT_FALSE(save());
        ::setenv("XDG_CACHE_HOME", m_cache.c_str(), 1);
        qztest::ExpectScriptUsed();
        ASSERT_FALSE(qztest::SeenDialogs().empty());
        EXPECT_NE(qztest::SeenDialogs().back().message.find(c.named), wxString::npos)
            << qztest::SeenDialogs().back().message;
        EXPECT_EQ(readAll(m_file), kOld);
        EXPECT_TRUE(cachedCopies().empty());
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"s.qz"});
        EXPECT_TRUE(m_edit->NeedsSave());
        qzrt::FileFaults::clear();
    }
}

}  // namespace
