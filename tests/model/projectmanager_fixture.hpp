// Helpers of the project-manager tests: a temporary folder (also the working
// directory), runtime texts of its paths and the listing of its files.
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "model/ProjectManager.hpp"
#include "os/SafeReplace.hpp"
#include "model_fixture.hpp"
#include "os_fixture.hpp"

namespace qztest {

inline _eSeq<wchar_t> R(const std::string& s) { return runtimeString(std::wstring(s.begin(), s.end())); }
inline _eSeq<wchar_t> R(const std::wstring& s) { return runtimeString(s); }

class ManagerTest : public qztest::TempDirTest {
protected:
    Environment& env = testEnvironment();

    void SetUp() override {
        TempDirTest::SetUp();
        FileFaults::clear();
    }
    void TearDown() override {
        FileFaults::clear();
        TempDirTest::TearDown();
    }

    // The names in the test folder.
    std::set<std::string> listing() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename());
        return names;
    }

    // A new project of the kind written at `name` in the folder; asserts
    // success.
    void create(ProjectManager& pm, const std::string& name, bool jqx = false) {
        PmResult::_eEnum r = PmResult::FileWriteError;
        pm.newProject(R(path(name)), jqx, env, r);
        ASSERT_EQ(r, PmResult::Success);
    }
};

}  // namespace qztest
