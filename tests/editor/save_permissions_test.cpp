// Every kind of save keeps who may do what with the file it replaces: a
// project save, a settings write, an editor save and a generated file leave
// the file's access control list (mask included), mode and extended
// attributes as they were, for each of the file states of file_access.hpp.
#include <gtest/gtest.h>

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

}  // namespace
