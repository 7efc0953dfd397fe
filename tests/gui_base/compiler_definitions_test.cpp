// Compiler definitions in the settings store, checked against the file on
// disk after each call returns.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "gui_base/CompilerDefinitions.hpp"
#include "gui_base/ConfigUtils.hpp"

#include "TempHome.hpp"

namespace {

// Exercises reading, writing, numbering and deleting compiler definitions through a settings
// store. A test prepares the file by hand or through the store, calls the functions under test,
// and often checks a fresh view of the file instead of the store's own memory. The installed
// wxConfigBase decides which store those functions act on. To start from other file content, a
// test deletes the installed store, writes the file and opens again, in that order. The last test
// checks number ranges without a store.
class Compilers : public TempHomeTest {
protected:
    Compilers() : TempHomeTest("qzcompilers") {}
    void TearDown() override
    {
        // Set returns the store it replaces, which the caller then owns. It goes before the base
        // class tears down, as a config object can still write when destroyed.
        delete wxConfigBase::Set(nullptr);
        TempHomeTest::TearDown();
    }
    std::string readLocal() const
    {
        std::ifstream in(localPath().utf8_string());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // No test here creates none.conf, so no system-wide values mix in. The store installed before
    // is not deleted, so callers remove it first.
    void open() { wxConfigBase::Set(CreateSettingsStore(m_root + "/none.conf")); }
    // A second view of the file as it is on disk.
    std::unique_ptr<wxFileConfig> reread() const
    {
        // wxFileConfig loads the file while it is constructed, so a view kept from earlier does
        // not show later writes.
        auto config = std::make_unique<wxFileConfig>("x", "y", localPath(), m_root + "/none.conf",
                                                     wxCONFIG_USE_LOCAL_FILE);
        config->SetExpandEnvVars(false);
        return config;
    }
};

TEST_F(Compilers, OnlyCanonicalNumberedGroupsAreDefinitionsInTheLibrarysOrder)
{
    open();
    EXPECT_TRUE(LoadCompilerDefinitions().empty());
    delete wxConfigBase::Set(nullptr);

    // Three of the seven numbered-looking groups count; letters, leading zeros, a sign and a
    // number too large for int rule out the others.
    writeLocal("[Compilers]\nNextIndex=11\n[Compilers/2]\nDisplayName=two\n[Compilers/10]\nDisplayName=ten\n"
               "[Compilers/abc]\nDisplayName=a\n[Compilers/007]\nDisplayName=b\n[Compilers/-1]\nDisplayName=c\n"
               "[Compilers/99999999999]\nDisplayName=d\n[Compilers/5]\nLanguage=2\n");
    open();
    GetConfig()->SetPath("/Settings");
    const auto list = LoadCompilerDefinitions();
    EXPECT_EQ(GetConfig()->GetPath(), "/Settings");
    ASSERT_EQ(list.size(), 3u);
    // Group names are ordered as text, so "10" comes before "2" and "5".
    EXPECT_EQ(list[0].index, 10);
    EXPECT_EQ(list[0].DisplayName, "ten");
    EXPECT_EQ(list[1].index, 2);
    // A numbered group without DisplayName still counts, with defaults.
    EXPECT_EQ(list[2].index, 5);
    EXPECT_EQ(list[2].DisplayName, "NewCompilerName");
    // The file gives this group Language=2, but without DisplayName that is not taken over and the
    // default 0 stays.
    EXPECT_EQ(list[2].Language, 0);

    // An accepted name is exactly what its number prints as, so two groups cannot stand for one
    // number: "007" is refused where "7" would pass.
    struct { const char* text; bool ok; int value; } names[] = {
        {"0", true, 0}, {"12", true, 12}, {"2147483647", true, 2147483647}, {"2147483648", false, 0},
        {"007", false, 0}, {"-1", false, 0}, {"+3", false, 0}, {" 5", false, 0}, {"", false, 0}, {"1a", false, 0}};
    for (const auto& n : names) {
        int value = -5;
        EXPECT_EQ(ParseCompilerGroupName(n.text, value), n.ok) << n.text;
        if (n.ok) {
            EXPECT_EQ(value, n.value) << n.text;
        }
    }
}

TEST_F(Compilers, FieldsRoundTripThroughTheFileAndStoredValuesReadAsTheyShould)
{
    open();
    CompilerDefinition def;
    def.index = 4;
    def.DisplayName = "  gcc  ";
    def.IncludeDirs = {"/usr/include", "/opt/my inc"};
    def.Definitions = "A=1\nB";
    def.ExecutableFile = "$HOME/bin/cpp";
    def.ExternalPreprocessor = true;
    def.PointerBits = 64;
    ASSERT_TRUE(def.WriteCompilerDefinition());

    auto disk = reread();
    // Lists take one line in the file, joined by semicolons. Definitions "A=1\nB" is stored as
    // "A=1;B", and reading turns the semicolon back into a line break.
    EXPECT_EQ(disk->Read("/Compilers/4/IncludeDirs", wxString()), "/usr/include;/opt/my inc");
    EXPECT_EQ(disk->Read("/Compilers/4/Definitions", wxString()), "A=1;B");
    EXPECT_EQ(disk->Read("/Compilers/4/ExternalPreprocessor", wxString()), "1");
    EXPECT_EQ(disk->Read("/Compilers/4/ExecutableFile", wxString()), "$HOME/bin/cpp");

    CompilerDefinition back;
    ASSERT_TRUE(ReadCompilerDefinition(4, back, GetConfig()));
    EXPECT_EQ(back.DisplayName, "  gcc  ");
    EXPECT_EQ(back.IncludeDirs, def.IncludeDirs);
    EXPECT_EQ(back.Definitions, "A=1\nB");
    EXPECT_EQ(back.ExecutableFile, "$HOME/bin/cpp");
    EXPECT_TRUE(back.ExternalPreprocessor);
    EXPECT_EQ(back.PointerBits, 64);
    EXPECT_EQ(back.CommandLine, "-p $i $d $o $f");

    delete wxConfigBase::Set(nullptr);
    writeLocal("[Compilers/1]\nDisplayName=x\nIncludeDirs=;;/a;\nExternalPreprocessor=2\nCharIsUnsigned=2\n"
               "Language=7\nDivisionMode=-1\n[Compilers/2]\nLanguage=3\n");
    open();
    CompilerDefinition odd;
    ASSERT_TRUE(ReadCompilerDefinition(1, odd, GetConfig()));
    EXPECT_EQ(odd.IncludeDirs, std::vector<wxString>{"/a"});
    EXPECT_TRUE(odd.ExternalPreprocessor);
    EXPECT_FALSE(odd.IsCharUnsigned());
    // The field keeps the stored number as it is; the getters apply the range and fall back to 0.
    EXPECT_EQ(odd.Language, 7);
    EXPECT_EQ(odd.GetLanguage(), 0);
    EXPECT_EQ(odd.GetDivisionMode(), 0);
    // No DisplayName: false, index set, the rest untouched.
    CompilerDefinition missing;
    // 1 differs from both the default 0 and the 3 in the file, so overwriting it with either would
    // show.
    missing.Language = 1;
    EXPECT_FALSE(ReadCompilerDefinition(2, missing, GetConfig()));
    EXPECT_EQ(missing.index, 2);
    EXPECT_EQ(missing.Language, 1);
}

// In each case the first number is the larger of NextIndex and one past the highest group.
// NextIndex=3 with groups 1 to 5 gives 6, then 7, and leaves NextIndex at 8; an unreadable
// NextIndex with group 4 gives 5.
TEST_F(Compilers, AllocationNeverReusesAGroupAndDeletionReachesTheFile)
{
    struct { const char* file; int first; int second; } cases[] = {
        {"", 1, 2},
        {"[Compilers]\nNextIndex=3\n[Compilers/1]\nDisplayName=a\n[Compilers/2]\nDisplayName=a\n"
         "[Compilers/3]\nDisplayName=a\n[Compilers/4]\nDisplayName=a\n[Compilers/5]\nDisplayName=a\n", 6, 7},
        {"[Compilers]\nNextIndex=9\n", 9, 10},
        {"[Compilers]\nNextIndex=x\n[Compilers/4]\nDisplayName=keep\n", 5, 6},
    };
    for (const auto& c : cases) {
        delete wxConfigBase::Set(nullptr);
        writeLocal(c.file);
        open();
        CompilerDefinition a, b;
        ASSERT_TRUE(AllocCompilerIndex(a)) << c.file;
        ASSERT_TRUE(AllocCompilerIndex(b)) << c.file;
        EXPECT_EQ(a.index, c.first) << c.file;
        EXPECT_EQ(b.index, c.second) << c.file;
        auto disk = reread();
        EXPECT_EQ(disk->Read("/Compilers/NextIndex", 0L), c.second + 1) << c.file;
        EXPECT_TRUE(disk->HasGroup(wxString::Format("/Compilers/%d", c.first))) << c.file;
        // A newly allocated definition carries the default name, so finding it in group 4 would
        // mean an existing compiler was overwritten.
        if (disk->HasGroup("/Compilers/4")) {
            EXPECT_NE(disk->Read("/Compilers/4/DisplayName", wxString()), "NewCompilerName") << c.file;
        }
    }

    CompilerDefinition gone;
    ASSERT_TRUE(ReadCompilerDefinition(4, gone, GetConfig()));
    ASSERT_TRUE(gone.DeleteCompilerDefinition());
    EXPECT_EQ(readLocal().find("[Compilers/4]"), std::string::npos);
    EXPECT_FALSE(reread()->HasGroup("/Compilers/4"));
    EXPECT_TRUE(reread()->HasGroup("/Compilers/5"));
}

// Two stores on the same files, as two running instances have: each
// re-reads before it writes, so neither erases the other's changes, and
// allocation is one unit.
TEST_F(Compilers, TwoStoresOnOneFileKeepEachOthersChanges)
{
    // These stores belong to the test, not the fixture; Set merely chooses which one the following
    // calls act on.
    std::unique_ptr<wxConfigBase> a(CreateSettingsStore(m_root + "/none.conf"));
    std::unique_ptr<wxConfigBase> b(CreateSettingsStore(m_root + "/none.conf"));

    wxConfigBase::Set(a.get());
    CompilerDefinition added;
    added.DisplayName = "from a";
    ASSERT_TRUE(AllocCompilerIndex(added));
    EXPECT_EQ(added.index, 1);

    // b loaded before a wrote; its write keeps a's compiler.
    wxConfigBase::Set(b.get());
    ASSERT_TRUE(WriteConfigBool(SettingsKey::BeepsOn, true));
    auto disk = reread();
    EXPECT_EQ(disk->Read("/Compilers/1/DisplayName", wxString()), "from a");
    EXPECT_EQ(disk->Read("/Settings/BeepsOn", 0L), 1);
    // And b reads a's compiler without writing first.
    ASSERT_EQ(LoadCompilerDefinitions().size(), 1u);

    // Allocating in turn gives distinct numbers.
    std::vector<int> numbers;
    // Even rounds use a and odd ones b, so from round 1 on each allocation must see the number the
    // other store just took.
    for (int round = 0; round < 4; ++round) {
        wxConfigBase::Set(round % 2 == 0 ? a.get() : b.get());
        CompilerDefinition d;
        d.DisplayName = wxString::Format("c%d", round);
        ASSERT_TRUE(AllocCompilerIndex(d));
        numbers.push_back(d.index);
    }
    EXPECT_EQ(numbers, (std::vector<int>{2, 3, 4, 5}));

    // A deletion by b is not undone by a's next write.
    wxConfigBase::Set(b.get());
    CompilerDefinition first;
    ASSERT_TRUE(ReadCompilerDefinition(1, first, GetConfig()));
    ASSERT_TRUE(first.DeleteCompilerDefinition());
    wxConfigBase::Set(a.get());
    ASSERT_TRUE(WriteConfigLong(SettingsKey::GuiWidth, 800));
    disk = reread();
    EXPECT_FALSE(disk->HasGroup("/Compilers/1"));
    EXPECT_TRUE(disk->HasGroup("/Compilers/5"));
    EXPECT_EQ(disk->Read("/Settings/BeepsOn", 0L), 1);
    EXPECT_EQ(disk->Read("/Compilers/NextIndex", 0L), 6);
    // Uninstalls the store before its unique_ptr frees it; otherwise TearDown would delete it a
    // second time.
    wxConfigBase::Set(nullptr);
}

// One stored number goes into all four fields, and each getter applies its own range: language 0
// to 3, division 0 or 1, unsigned 1 alone. So 3 gives language 3, division 0 and signed
// characters.
TEST(CompilerQueries, StoredNumbersOutOfRangeReadAsTheDefault)
{
    struct {
        long stored;
        long language;
        long division;
        bool isUnsigned;
    } cases[] = {
        {0, 0, 0, false}, {1, 1, 1, true},    {2, 2, 0, false}, {3, 3, 0, false},
        {4, 0, 0, false}, {100, 0, 0, false}, {-1, 0, 0, false},
    };
    for (const auto& c : cases) {
        CompilerDefinition definition;
        definition.Language = definition.DivisionMode = c.stored;
        definition.CharIsUnsigned = definition.WcharIsUnsigned = c.stored;
        EXPECT_EQ(definition.GetLanguage(), c.language) << c.stored;
        EXPECT_EQ(definition.GetDivisionMode(), c.division) << c.stored;
        EXPECT_EQ(definition.IsCharUnsigned(), c.isUnsigned) << c.stored;
        EXPECT_EQ(definition.IsWcharUnsigned(), c.isUnsigned) << c.stored;
    }
}

}  // namespace
