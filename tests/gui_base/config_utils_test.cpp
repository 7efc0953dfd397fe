// The settings store over a per-test home folder and system-wide file.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "GuiHarness.hpp"
#include "TempHome.hpp"
#include "gui_base/ConfigUtils.hpp"

namespace {

std::string readFile(const wxString& path)
{
    std::ifstream in(path.utf8_string());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SettingsStore : public TempHomeTest {
protected:
    SettingsStore() : TempHomeTest("qzsettings") {}
    void SetUp() override
    {
        TempHomeTest::SetUp();
        m_global = m_root + "/global.conf";
    }
    void TearDown() override
    {
        delete wxConfigBase::Set(nullptr);
        TempHomeTest::TearDown();
    }
    void writeGlobal(const std::string& text) { std::ofstream(m_global.utf8_string()) << text; }
    void open() { wxConfigBase::Set(CreateSettingsStore(m_global)); }

    wxString m_global;
};

TEST_F(SettingsStore, FreshUserReadsDefaultsAndFirstWriteCreatesTheLocalFile)
{
    open();
    EXPECT_EQ(ReadConfigLong(SettingsKey::GuiWidth, 0), 0);
    EXPECT_TRUE(ReadConfigBool(SettingsKey::RestorePerspective, true));
    EXPECT_FALSE(ReadConfigBool(SettingsKey::BeepsOn, false));
    EXPECT_EQ(ReadConfigString(SettingsKey::EditorFileMeta, kDefaultEditorFileMeta), "$f");
    EXPECT_EQ(ReadConfigString(SettingsKey::EditorPath, nullptr), "");
    EXPECT_EQ(GetMostRecentProject(), "");
    wxString local = m_home + "/.tolvan/tessivar6.conf";
    EXPECT_FALSE(wxFileExists(local)) << "reading never writes";
    EXPECT_TRUE(WriteConfigBool(SettingsKey::BeepsOn, true));
    EXPECT_EQ(readFile(local), "[Settings]\nBeepsOn=1\n");
    EXPECT_TRUE(ReadConfigBool(SettingsKey::BeepsOn, false));
}

TEST_F(SettingsStore, FolderIsPrivateAndATrailingSlashInHomeIsNotDoubled)
{
    wxSetEnv("HOME", m_home + "/");
    EXPECT_EQ(GetSettingsFolder(), m_home + "/.tolvan/");
    open();
    struct stat info {};
    ASSERT_EQ(stat((m_home + "/.tolvan").utf8_string().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(SettingsStore, GlobalFileGivesDefaultsUntilTheLocalFileHasTheKey)
{
    writeGlobal("[Settings]\nCompiler=/opt/qz/bin/qzc\nSupportJqxProjects=1\n");
    open();
    EXPECT_EQ(ReadConfigString(SettingsKey::Compiler, L""), "/opt/qz/bin/qzc");
    EXPECT_TRUE(ReadConfigBool(SettingsKey::SupportJqxProjects, false));
    WriteConfigString(SettingsKey::Compiler, "/usr/local/bin/qzc");
    EXPECT_EQ(ReadConfigString(SettingsKey::Compiler, L""), "/usr/local/bin/qzc");
    EXPECT_NE(readFile(m_global).find("/opt/qz/bin/qzc"), std::string::npos)
        << "writes go to the local file only";
}

TEST_F(SettingsStore, NumbersAndFlagsAsStored)
{
    writeLocal("[Settings]\nBeepsOn=2\nRestorePerspective=yes\nAutoOpenLastProject=0\n"
               "GuiWidth=640\nGuiHeight=abc\nEditorGotoMeta=\n");
    open();
    struct Case {
        const wchar_t* key;
        bool defaultValue;
        bool expected;
    } flags[] = {
        {SettingsKey::BeepsOn, false, false},             // 2 is not 1
        {SettingsKey::BeepsOn, true, false},
        {SettingsKey::RestorePerspective, true, true},    // does not parse: default
        {SettingsKey::RestorePerspective, false, false},
        {SettingsKey::AutoOpenLastProject, true, false},
    };
    for (const Case& c : flags)
        EXPECT_EQ(ReadConfigBool(c.key, c.defaultValue), c.expected) << wxString(c.key);
    EXPECT_EQ(ReadConfigLong(SettingsKey::GuiWidth, 0), 640);
    EXPECT_EQ(ReadConfigLong(SettingsKey::GuiHeight, 7), 7);
    EXPECT_EQ(ReadConfigString(SettingsKey::EditorGotoMeta, kDefaultEditorGotoMeta), "")
        << "an empty entry is not the default";
}

TEST_F(SettingsStore, EnvironmentReferencesExpandExceptInCommands)
{
    wxSetEnv("QZ_TEST_PLACE", "/evil");
    writeLocal("[Settings]\nJDKbinPath=$QZ_TEST_PLACE/jdk\nCompiler=$QZ_TEST_PLACE/qzc\n"
               "EditorPath=${QZ_TEST_PLACE}/ed\nEditorFileMeta=$QZ_TEST_PLACE $f\n"
               "[Recent File List]\nFile1=$QZ_TEST_PLACE/p.qzp\n"
               "[Compilers/0]\nExecutableFile=$QZ_TEST_PLACE/cpp\n");
    open();
    EXPECT_EQ(ReadConfigString(SettingsKey::JDKbinPath, L""), "/evil/jdk");
    EXPECT_EQ(ReadConfigString(SettingsKey::Compiler, L""), "$QZ_TEST_PLACE/qzc");
    EXPECT_EQ(ReadConfigString(SettingsKey::EditorPath, L""), "${QZ_TEST_PLACE}/ed");
    EXPECT_EQ(ReadConfigString(SettingsKey::EditorFileMeta, L""), "$QZ_TEST_PLACE $f");
    EXPECT_EQ(GetConfig()->Read("/Compilers/0/ExecutableFile", ""), "$QZ_TEST_PLACE/cpp");
    EXPECT_EQ(GetMostRecentProject(), "/evil/p.qzp");
    EXPECT_EQ(ReadConfigString(SettingsKey::LatexGeometry, L"$f"), "$f")
        << "an unknown variable stays as written";
    wxUnsetEnv("QZ_TEST_PLACE");
}

TEST_F(SettingsStore, WithoutAnInstalledObjectReadsGiveDefaultsAndWritesNothing)
{
    EXPECT_EQ(ReadConfigLong(SettingsKey::GuiWidth, 5), 5);
    EXPECT_FALSE(WriteConfigLong(SettingsKey::GuiWidth, 1));
    EXPECT_TRUE(qztest::WasLogged("Assertion failed in file config_utils at line"));
}

}  // namespace
