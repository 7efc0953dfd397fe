// Configurations of a project, the upgrade of older projects and the
// values the settings pages read.
#include "project_fixture.hpp"

using namespace qztest;

namespace {

// The result keeps registration order, so a name's place in the vector is also the index under
// which options store that configuration's value.
std::vector<std::wstring> names(const ProjectData& p) {
    std::vector<std::wstring> out;
    for (int i = 0; i < p.registeredConfigs.size(); ++i) out.push_back(wide(p.registeredConfigs.at(i)));
    return out;
}

// Serves as a snapshot for before/after checks with equals(). clone() returns a more general
// pointer, hence the cast, and the handle takes the new object at once.
_eHndl<ProjectData> cloneOf(const ProjectData& p) { return _eHndl<ProjectData>(static_cast<ProjectData*>(p.clone())); }

// A new project with configurations A, B and C whose SetMaxErrors holds the
// configuration's name, globally and in the file /p/a.qz.
_eHndl<ProjectData> abc(int active) {
    // The steps build on each other: A gets its values first, B and C are copied from it, and only
    // then do they get values of their own. Each value equals its configuration's name, so reading
    // the option back tells which configuration's entry was really used.
    _eHndl<ProjectData> p(new ProjectData(false));
    // Renaming comes first because the copies below name A as their source, and copying from an
    // unregistered name does nothing.
    p->renameConfig(defaultConfigurationName(), S(L"A"));
    p->addFile(S(L"/p/a.qz"));
    bool changed = false;
    // A null file pointer addresses the global option, a pointer to a name addresses the local
    // options of that file.
    p->setOption(OptionId::SetMaxErrors, single(OptionType::All, T(L"A")), nullptr, changed);
    const _eSeq<wchar_t> file = S(L"/p/a.qz");
    p->setOption(OptionId::SetMaxErrors, single(OptionType::All, T(L"A")), &file, changed);
    p->copyConfiguration(S(L"A"), S(L"B"));
    p->copyConfiguration(S(L"A"), S(L"C"));
    for (const wchar_t* name : {L"B", L"C"}) {
        // setOption writes to the active configuration only, so each one has to be selected before
        // its values are stored. Without this, both rounds would overwrite A.
        p->selectConfiguration(S(name));
        p->setOption(OptionId::SetMaxErrors, single(OptionType::All, T(name)), nullptr, changed);
        p->setOption(OptionId::SetMaxErrors, single(OptionType::All, T(name)), &file, changed);
    }
    // The loop leaves C active, index 2. The index is assigned directly so that a test can start
    // from 0, 1 or 2.
    p->activeConfig = active;
    // Building the project has marked it as changed. Clearing the mark lets a test attribute a
    // later one to its own call.
    p->clearProjectChanged();
    return p;
}

TEST(ProjectConfigurations, CopyGivesIndependentEntries) {
    _eHndl<ProjectData> p(new ProjectData(false));
    p->copyConfiguration(defaultConfigurationName(), S(L"Release"));
    EXPECT_EQ(names(*p), (std::vector<std::wstring>{L"Default configuration", L"Release"}));
    // Copying registers the new configuration at the end but does not switch to it.
    EXPECT_EQ(p->activeConfig, 0);
    EXPECT_TRUE(p->bProjectChanged);
    for (int i = 0; i < p->globalOptions.size(); ++i) {
        const OptionItem& item = *p->globalOptions.pairAt(i).second;
        // Two configurations need two values in each global option. This is an ASSERT because the
        // next line reads index 1, which must exist.
        ASSERT_EQ(item.values.size(), 2);
        EXPECT_TRUE(OptionItemData::equal(*item.values.at(0), *item.values.at(1)));
    }
    // The write under Release must stay at index 1. If the copy shared its entry with the source,
    // the default configuration would read 99 below as well.
    p->selectConfiguration(S(L"Release"));
    bool changed = false;
    p->setOption(OptionId::SetMaxErrors, single(OptionType::All, T(L"99")), nullptr, changed);
    EXPECT_EQ(wide(p->getGlobalOptionValue(OptionId::SetMaxErrors)), L"99");
    p->selectConfiguration(defaultConfigurationName());
    EXPECT_EQ(wide(p->getGlobalOptionValue(OptionId::SetMaxErrors)), wide(defaultMaxErrors()));
}

TEST(ProjectConfigurations, Remove) {
    // The active index has to follow the removal. With B active at 1, removing A shifts B down to
    // 0, while removing C leaves it at 1. Removing B itself makes its predecessor A active. When
    // the active one is at 0 there is no predecessor, so the index stays 0 and now means B.
    const struct {
        int active;
        const wchar_t* removed;
        int activeAfter;
        const wchar_t* activeName;
        std::vector<std::wstring> left;
    } cases[] = {
        {1, L"A", 0, L"B", {L"B", L"C"}},
        {1, L"C", 1, L"B", {L"A", L"B"}},
        {1, L"B", 0, L"A", {L"A", L"C"}},
        {0, L"A", 0, L"B", {L"B", L"C"}},
    };
    const _eSeq<wchar_t> file = S(L"/p/a.qz");
    for (const auto& c : cases) {
        SCOPED_TRACE(wide(S(c.removed)));
        // Each row needs a fresh project, since the removal changes both the list of names and the
        // stored values.
        _eHndl<ProjectData> p = abc(c.active);
        p->removeConfiguration(S(c.removed));
        EXPECT_EQ(names(*p), c.left);
        EXPECT_EQ(p->activeConfig, c.activeAfter);
        EXPECT_EQ(wide(p->getActiveConfigName()), c.activeName);
        EXPECT_TRUE(p->bProjectChanged);
        // Every option follows its configuration.
        EXPECT_EQ(wide(p->getOptionValue(OptionId::SetMaxErrors)), c.activeName);
        // The file's local entries must shift together with the global ones. After A is removed,
        // B's value has to be found at index 0 here too, otherwise the file would read the value
        // of another configuration.
        EXPECT_EQ(wide(p->getOptionValue(OptionId::SetMaxErrors, &file)), c.activeName);
        // Three values less the removed one leave two. An option that kept three would be out of
        // step with the registered names.
        for (int i = 0; i < p->globalOptions.size(); ++i) EXPECT_EQ(p->globalOptions.pairAt(i).second->values.size(), 2);
    }
}

TEST(ProjectConfigurations, SelectAndNames) {
    _eHndl<ProjectData> p = abc(1);
    // B is active already, so this covers selecting the current configuration again. The next call
    // is a real switch from 1 to 2, and neither of them marks the project as changed.
    p->selectConfiguration(S(L"B"));
    EXPECT_EQ(p->activeConfig, 1);
    p->selectConfiguration(S(L"C"));
    EXPECT_EQ(p->activeConfig, 2);
    EXPECT_FALSE(p->bProjectChanged);
    EXPECT_TRUE(p->hasConfiguration(S(L"A")));
    // Configuration names are compared with regard to case, so a does not find A.
    EXPECT_FALSE(p->hasConfiguration(S(L"a")));
    _eHndl<ProjectData> fresh(new ProjectData(false));
    EXPECT_TRUE(fresh->hasConfiguration(S(L"Default configuration")));
    EXPECT_FALSE(fresh->hasConfiguration(S(L"default configuration")));
}

TEST(ProjectConfigurations, Rename) {
    _eHndl<ProjectData> p = abc(1);
    // Taken before the first rename so that the rename of an unregistered name can be compared
    // with the whole record, not just with the list of names.
    const _eHndl<ProjectData> before = cloneOf(*p);
    p->renameConfig(S(L"Z"), S(L"Y"));  // not registered
    EXPECT_TRUE(p->equals(before.get()));
    p->renameConfig(S(L"B"), S(L"B"));  // itself: rebuilt, marked
    EXPECT_EQ(names(*p), (std::vector<std::wstring>{L"A", L"B", L"C"}));
    EXPECT_TRUE(p->bProjectChanged);
    // Renaming B to itself has set the mark. It is cleared so that the check at the end speaks for
    // the rename to Beta alone.
    p->clearProjectChanged();
    p->renameConfig(S(L"B"), S(L"Beta"));  // the active one
    EXPECT_EQ(names(*p), (std::vector<std::wstring>{L"A", L"Beta", L"C"}));
    EXPECT_EQ(wide(p->getActiveConfigName()), L"Beta");
    // Option values belong to the index, not to the name. The configuration is now called Beta,
    // but the value stored at index 1 is still the text B.
    EXPECT_EQ(wide(p->getOptionValue(OptionId::SetMaxErrors)), L"B");
    EXPECT_TRUE(p->bProjectChanged);
}

// Changes that would leave a project the loader rejects change nothing.
TEST(ProjectConfigurations, GuardsLeaveTheProjectAlone) {
    // Each row holds one call that must be refused. The lambdas capture nothing, which is what
    // lets them convert to the plain function pointer in the struct; a row that needs a capture
    // would not compile.
    const struct {
        const char* name;
        void (*change)(ProjectData&);
    } cases[] = {
        {"select unknown", [](ProjectData& p) { p.selectConfiguration(S(L"Z")); }},
        {"copy unknown", [](ProjectData& p) { p.copyConfiguration(S(L"Z"), S(L"D")); }},
        {"copy to a registered name", [](ProjectData& p) { p.copyConfiguration(S(L"A"), S(L"C")); }},
        {"remove unknown", [](ProjectData& p) { p.removeConfiguration(S(L"Z")); }},
        {"rename to a registered name", [](ProjectData& p) { p.renameConfig(S(L"A"), S(L"B")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _eHndl<ProjectData> p = abc(1);
        const _eHndl<ProjectData> before = cloneOf(*p);
        c.change(*p);
        // equals() also compares the changed mark and the active index, so a call that refuses the
        // change but still marks the project fails here.
        EXPECT_TRUE(p->equals(before.get()));
    }
    // A new project has a single configuration. Removing it would leave none for the active index
    // to refer to, so the call must do nothing.
    _eHndl<ProjectData> last(new ProjectData(false));
    const _eHndl<ProjectData> before = cloneOf(*last);
    last->removeConfiguration(defaultConfigurationName());
    EXPECT_TRUE(last->equals(before.get()));
}

// ---- upgrade --------------------------------------------------------------------------

// A project of the revision with two configurations and the extra options
// given per configuration (null: no extra options at all).
_eHndl<ProjectData> oldProject(int revision, const wchar_t* extra0, const wchar_t* extra1) {
    // Starts from a new project, which is already at revision 4, and turns it back: the revision
    // is overwritten and both options involved in the package upgrade are taken out, so that what
    // normalise() finds is only what the test put there.
    _eHndl<ProjectData> p(new ProjectData(false));
    // The second configuration must exist before the extra options are added, because they carry
    // entries for index 0 and index 1.
    p->copyConfiguration(defaultConfigurationName(), S(L"Two"));
    p->revision = revision;
    p->globalOptions.removeKey(OptionId::SetJavaPkgName);
    p->globalOptions.removeKey(OptionId::QZuserXtraOpts);
    // Only extra0 decides whether the option exists; extra1 is not looked at when extra0 is null.
    // Entry 0 is stored inactive and entry 1 active, so that tests can see what the upgrade makes
    // of either.
    if (extra0 != nullptr)
        p->globalOptions.put(OptionId::QZuserXtraOpts,
                             itemOf(OptionType::Build, {{0, data(T(extra0), false)}, {1, data(T(extra1), true)}}));
    p->clearProjectChanged();
    return p;
}

TEST(ProjectUpgrade, PackageMovesOutOfTheExtraOptions) {
    // In the expected texts + marks an active entry. The first row takes pkg.util out of entry 0
    // and leaves -O2 -x, while entry 1 has no -gk= and keeps even its double space. In the second
    // row both -gk= parts disappear and the first one supplies the package. The third shows that
    // quotes hold a value with a space together and stay in it. Entry 0 was stored inactive, yet
    // both entries end up active.
    const struct {
        const wchar_t* extra0;
        const wchar_t* extra1;
        const wchar_t* extraAfter;
        const wchar_t* packageAfter;
    } cases[] = {
        {L"-O2 -gk=pkg.util -x", L"-y  -z", L"{0:'-O2 -x'+,1:'-y  -z'+}", L"{0:'pkg.util'+,1:''+}"},
        {L"-gk=first -a -gk=second", L"-gk=", L"{0:'-a'+,1:''+}", L"{0:'first'+,1:''+}"},
        {L"", L"-gk=\"a b\"", L"{0:''+,1:''+}", L"{0:''+,1:'\"a b\"'+}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(wide(S(c.extra0)));
        _eHndl<ProjectData> p = oldProject(1, c.extra0, c.extra1);
        p->normalise();
        EXPECT_EQ(shape(*optionAt(p->globalOptions, OptionId::QZuserXtraOpts)), c.extraAfter);
        EXPECT_EQ(shape(*optionAt(p->globalOptions, OptionId::SetJavaPkgName)), c.packageAfter);
        EXPECT_EQ(optionAt(p->globalOptions, OptionId::SetJavaPkgName)->type, OptionType::Build);
        EXPECT_EQ(p->revision, 4);
        // An upgrade raises the revision without marking the project as changed, so merely
        // normalising an older project does not make it look edited.
        EXPECT_FALSE(p->bProjectChanged);
    }
}

TEST(ProjectUpgrade, MisraFlagAndProjectKind) {
    _eHndl<ProjectData> p = oldProject(3, L"", L"");
    // The package option is supplied so that the test is left with the MISRA flag and the project
    // kind as the things to upgrade.
    p->putGlobalOption(OptionId::SetJavaPkgName, OptionType::Build, T(L""));
    p->globalOptions.removeKey(OptionId::IsJqxProject);
    p->globalOptions.removeKey(OptionId::MisraCheckType);
    // Both entries hold the text 1 and differ only in being active. Entry 0 is expected to become
    // an active 1 and entry 1 an inactive 0, so the active flag counts, not the text alone.
    p->globalOptions.put(OptionId::DoMisraChecks,
                         itemOf(OptionType::Build, {{0, data(T(L"1"), true)}, {1, data(T(L"1"), false)}}));
    p->normalise();
    EXPECT_EQ(shape(*optionAt(p->globalOptions, OptionId::MisraCheckType)), L"{0:'1'+,1:'0'}");
    EXPECT_EQ(optionAt(p->globalOptions, OptionId::MisraCheckType)->type, OptionType::All);
    EXPECT_FALSE(p->globalOptions.containsKey(OptionId::DoMisraChecks));
    // The missing project kind is added with one entry for each of the two configurations, both
    // inactive.
    EXPECT_EQ(shape(*optionAt(p->globalOptions, OptionId::IsJqxProject)), L"{0:-,1:-}");
    EXPECT_EQ(p->revision, 4);
    EXPECT_FALSE(p->bProjectChanged);
}

TEST(ProjectUpgrade, LaterRevisionsKeepTheirMisraOption) {
    // Revision 5 lies above the 4 at which the upgrades end. normalise() must neither lower it nor
    // convert the old MISRA option.
    _eHndl<ProjectData> p = oldProject(5, L"", L"");
    p->putGlobalOption(OptionId::SetJavaPkgName, OptionType::Build, T(L""));
    p->globalOptions.put(OptionId::DoMisraChecks, itemOf(OptionType::Build, {{0, data(T(L"1"), true)}, {1, data(T(L"1"), true)}}));
    p->normalise();
    EXPECT_EQ(p->revision, 5);
    EXPECT_TRUE(p->globalOptions.containsKey(OptionId::DoMisraChecks));
}

TEST(ProjectUpgrade, DuplicatePackageEntriesAreMerged) {
    // Revision 4 needs no upgrade, so the merge has to happen independently of the revision.
    _eHndl<ProjectData> p = oldProject(4, L"", L"");
    const auto first = itemOf(OptionType::Build, {{0, data(T(L"one"), true)}, {1, data(T(L"one"), true)}});
    const auto second = itemOf(OptionType::Build, {{0, data(T(L"two"), true)}, {1, data(T(L"two"), true)}});
    // Two entries with the same key are needed, so the pairs are spliced into a sequence and the
    // map is built from that instead of being filled key by key.
    _eSeq<OptionMap::Pair> pairs = p->globalOptions.asSeq();
    _eSeq<OptionMap::Pair> doubled;
    bool placed = false;
    for (int i = 0; i < pairs.size(); ++i) {
        // The pair goes in just before the first greater key, which keeps the sequence in key
        // order as lookups by key range need it.
        if (!placed && pairs.at(i).first > OptionId::SetJavaPkgName) {
            doubled.append(OptionMap::Pair(OptionId::SetJavaPkgName, first));
            doubled.append(OptionMap::Pair(OptionId::SetJavaPkgName, second));
            placed = true;
        }
        doubled.append(pairs.at(i));
    }
    // If no greater key existed, the duplicates would never be inserted and the checks below would
    // not test a merge.
    ASSERT_TRUE(placed);
    p->globalOptions = OptionMap(doubled.rootHandle());
    p->normalise();
    // The range is a pair of positions, the second one past the end, so a difference of 1 means
    // that one entry is left. The first duplicate wins: its value one remains and two is dropped.
    const auto r = p->globalOptions.keyRange(OptionId::SetJavaPkgName);
    EXPECT_EQ(r.second - r.first, 1);
    EXPECT_EQ(shape(*optionAt(p->globalOptions, OptionId::SetJavaPkgName)), L"{0:'one'+,1:'one'+}");
    // Unlike the upgrades above, dropping a duplicate does mark the project as changed.
    EXPECT_TRUE(p->bProjectChanged);
}

TEST(ProjectUpgrade, WithoutEitherPackageOptionAndTwice) {
    // normalise() must give a stable result: a second run over its own output changes nothing. The
    // snapshot is taken after the first run and compared as a whole, including revision and
    // changed mark.
    for (int revision : {0, 1, 3, 4}) {
        SCOPED_TRACE(revision);
        _eHndl<ProjectData> p = oldProject(revision, nullptr, nullptr);
        p->normalise();
        EXPECT_EQ(p->revision, 4);
        const _eHndl<ProjectData> once = cloneOf(*p);
        p->normalise();
        EXPECT_TRUE(p->equals(once.get()));
    }
    // The same check with a package to move. The first run takes out -gk=p, so the second finds
    // only -q and must not replace the package with an empty one.
    _eHndl<ProjectData> p = oldProject(0, L"-gk=p -q", L"");
    p->normalise();
    const _eHndl<ProjectData> once = cloneOf(*p);
    p->normalise();
    EXPECT_TRUE(p->equals(once.get()));
}

// ---- values for the settings pages ----------------------------------------------------

TEST(SettingsValues, ProverOutputSpec) {
    // The style is 0 for html, 1 for tex and 2 for other texts, and case matters: HTML gives 2.
    // isProof tells which report is asked for. In the second row the unproven style is empty and
    // the proof style is tex, and the unproven report is expected to have style 1.
    const struct {
        const wchar_t* proofStyle;
        const wchar_t* unprovenStyle;
        bool isProof;
        int style;
    } cases[] = {
        {L"html", L"tex", true, 0}, {L"tex", L"", false, 1}, {L"HTML", L"", true, 2},
        {L"html", L"text", false, 2}, {L"", L"", true, 2},
    };
    for (const auto& c : cases) {
        _eHndl<ProjectData> p(new ProjectData(false));
        bool changed = false;
        p->setOption(OptionId::SetProofStyle, single(OptionType::Prover, T(c.proofStyle)), nullptr, changed);
        p->setOption(OptionId::SetUnprovenStyle, single(OptionType::Prover, T(c.unprovenStyle)), nullptr, changed);
        EXPECT_EQ(p->getProverOutputSpec(c.isProof).reportStyle, c.style) << wide(S(c.proofStyle));
    }
    _eHndl<ProjectData> p(new ProjectData(false));
    bool changed = false;
    // The two folders are set up as opposites: the one for proofs is active but empty, the one for
    // unproven conditions is named but inactive. That way the flag and the text can be checked
    // separately.
    p->setOption(OptionId::SetValidnProofMultiFileDir, single(OptionType::Prover, T(L""), true), nullptr, changed);
    p->setOption(OptionId::SetValidnUnprvMultiFileDir, single(OptionType::Prover, T(L"/p/u"), false), nullptr, changed);
    p->setOption(OptionId::SetValidnProofDetail, single(OptionType::Prover, T(L"3")), nullptr, changed);
    // A detail level that is not a number must come out as 0 rather than fail.
    p->setOption(OptionId::SetValidnUnprovenDetail, single(OptionType::Prover, T(L"x")), nullptr, changed);
    const ProverOutputSpec proof = p->getProverOutputSpec(true);
    EXPECT_TRUE(proof.bProofFiles);
    EXPECT_TRUE(proof.bOutputDirActive);  // the flag, not whether a folder is named
    EXPECT_EQ(wide(proof.outputDir), L"");
    EXPECT_EQ(proof.detailLevel, 3);
    const ProverOutputSpec unproven = p->getProverOutputSpec(false);
    EXPECT_FALSE(unproven.bProofFiles);
    EXPECT_FALSE(unproven.bOutputDirActive);
    // The folder is reported although its entry is inactive, so a page can show the name while the
    // setting is off.
    EXPECT_EQ(wide(unproven.outputDir), L"/p/u");
    EXPECT_EQ(unproven.detailLevel, 0);
}

TEST(SettingsValues, RuntimeChecks) {
    _eHndl<ProjectData> p(new ProjectData(false));
    p->addFile(S(L"/p/a.qz"));
    const _eSeq<wchar_t> file = S(L"/p/a.qz");
    bool changed = false;
    // A flag counts as set for the text 1, not for the word true, which reads as false below.
    p->setOption(OptionId::SetGenPreconChks, single(OptionType::Build, T(L"true")), nullptr, changed);
    p->setOption(OptionId::SetGenPostconChks, single(OptionType::Build, T(L"1")), nullptr, changed);
    p->setOption(OptionId::SetGenClassInvarChks, single(OptionType::Build, T(L"2")), nullptr, changed);
    // The global entry is removed while the file gets its own value 4. The check must then be
    // missing from both trackers, even from the one for the file.
    p->globalOptions.removeKey(OptionId::SetGenLoopInvarChks);
    p->setOption(OptionId::SetGenLoopInvarChks, single(OptionType::Build, T(L"4")), &file, changed);
    p->setOption(OptionId::SetGenPostconChks, single(OptionType::Build, T(L"0")), &file, changed);
    const RuntimeChecksTracker global = p->getRuntimeCheckValues();
    EXPECT_FALSE(runtimeCheckFlag(global, OptionId::SetGenPreconChks));
    EXPECT_TRUE(runtimeCheckFlag(global, OptionId::SetGenPostconChks));
    EXPECT_EQ(runtimeCheckLevel(global, OptionId::SetGenClassInvarChks), 2);
    EXPECT_FALSE(global.checkValues.containsKey(OptionId::SetGenLoopInvarChks));
    EXPECT_EQ(global.checkValues.size(), 8);
    const RuntimeChecksTracker local = p->getRuntimeCheckValues(&file);
    EXPECT_FALSE(local.checkValues.containsKey(OptionId::SetGenLoopInvarChks));
    // The file's own 0 takes precedence over the global 1.
    EXPECT_FALSE(runtimeCheckFlag(local, OptionId::SetGenPostconChks));
    EXPECT_EQ(runtimeCheckLevel(local, OptionId::SetGenClassInvarChks), 0);  // not local: no fall-back
}

TEST(SettingsValues, TrackersHandedBackUnchangedChangeNothing) {
    _eHndl<ProjectData> p(new ProjectData(false));
    p->copyConfiguration(defaultConfigurationName(), S(L"Two"));
    bool changed = false;
    // First every tracker is changed and written, so that the second half reads back stored values
    // that differ from the defaults.
    for (bool isProof : {true, false}) {
        ProverOutputSpec spec = p->getProverOutputSpec(isProof);
        spec.detailLevel = 2;
        spec.outputDir = S(L"/p/out");
        p->setProverOutputOptions(spec, nullptr, changed);
        EXPECT_TRUE(changed);
    }
    RuntimeChecksTracker checks = p->getRuntimeCheckValues();
    setRuntimeCheckLevel(checks, OptionId::SetGenClassInvarChks, 1);
    p->setRuntimeCheckOptions(checks, nullptr, changed);
    EXPECT_TRUE(changed);
    // The writes above have marked the project; without clearing, the last check could not tell
    // whether handing back unchanged trackers marks it too.
    p->clearProjectChanged();
    for (bool isProof : {true, false}) {
        p->setProverOutputOptions(p->getProverOutputSpec(isProof), nullptr, changed);
        // The flag was true after the earlier writes and the test never resets it, so the setter
        // itself has to write false when nothing differs.
        EXPECT_FALSE(changed);
    }
    p->setRuntimeCheckOptions(p->getRuntimeCheckValues(), nullptr, changed);
    EXPECT_FALSE(changed);
    EXPECT_FALSE(p->bProjectChanged);
}

}  // namespace
