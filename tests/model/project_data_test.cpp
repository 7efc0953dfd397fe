// The project record: new projects, equality, accessors and the debug text.
#include "project_fixture.hpp"

using namespace qztest;

namespace {

TEST(NewProject, BothKinds) {
    // Both kinds must pass the same checks; only the project kind option and the table of defaults
    // depend on jqx.
    for (const bool jqx : {false, true}) {
        const _eHndl<ProjectData> p(new ProjectData(jqx));
        EXPECT_EQ(p->revision, 4);
        EXPECT_EQ(p->globalOptions.size(), 53);
        const auto kind = optionAt(p->globalOptions, OptionId::IsJqxProject);
        EXPECT_EQ(kind->type, OptionType::None);
        // The kind is carried by the active flag of the entry: + appears for a jqx project and is
        // absent otherwise.
        EXPECT_EQ(shape(*kind), jqx ? L"{0:-+}" : L"{0:-}");
        EXPECT_EQ(p->registeredConfigs.size(), 1);
        EXPECT_EQ(wide(p->getActiveConfigName()), L"Default configuration");
        EXPECT_EQ(p->activeConfig, 0);
        EXPECT_FALSE(p->bRequireNorm);
        EXPECT_FALSE(p->bProjectChanged);
        EXPECT_FALSE(p->lastSettingsChangeTime);
        // The handles are compared by address. A new project refers to the one default file set
        // and does not build its own.
        EXPECT_EQ(p->projectFiles.get(), ProjectData::defaultFileSet().get());
        EXPECT_EQ(p->projectFiles->revision, 1);
        const OptionMap defaults = getDefaultOptionTable(jqx);
        // Each default is looked up by key, so the check does not depend on the order of the
        // project's options. The key is printed on failure to show which option differs.
        for (int i = 0; i < defaults.size(); ++i) {
            const auto d = defaults.pairAt(i);
            EXPECT_TRUE(OptionItem::equal(*optionAt(p->globalOptions, d.first), *d.second)) << d.first;
        }
    }
}

TEST(NewProject, EqualAndSharingTheDefaultFileSet) {
    _eHndl<ProjectData> a(new ProjectData(false));
    const _eHndl<ProjectData> b(new ProjectData(false));
    EXPECT_TRUE(a->equals(b.get()));
    EXPECT_FALSE(a->equals(_eHndl<ProjectData>(new ProjectData(true)).get()));
    EXPECT_EQ(a->projectFiles.get(), b->projectFiles.get());
    // The set is shared at this point, so a has to get its own before the name is added. Adding in
    // place would make the file appear in b and in every later new project.
    a->addFile(S(L"/p/x.qz"));
    EXPECT_NE(a->projectFiles.get(), b->projectFiles.get());
    EXPECT_EQ(b->projectFiles.get(), ProjectData::defaultFileSet().get());
    EXPECT_EQ(ProjectData::defaultFileSet()->files.size(), 0);
    EXPECT_TRUE(a->bProjectChanged);
    EXPECT_FALSE(a->equals(b.get()));
}

TEST(ProjectRecord, EqualityFieldByField) {
    const auto base = richProject(true);
    // Each row changes one field, and its value has to differ from the one richProject(true)
    // provides. A row that assigns the value already there would fail, because the copy would
    // still be equal.
    const struct {
        const char* name;
        std::function<void(ProjectData&)> change;
    } changes[] = {
        {"revision", [](ProjectData& p) { p.revision = 3; }},
        {"files", [](ProjectData& p) { p.projectFiles->addFile(S(L"/p/c.qz")); }},
        {"file set revision", [](ProjectData& p) { p.projectFiles->revision = 2; }},
        {"option", [](ProjectData& p) { p.globalOptions.put(OptionId::SetMaxErrors, single(OptionType::All, T(L"1"))); }},
        {"bRequireNorm", [](ProjectData& p) { p.bRequireNorm = false; }},
        {"bProjectChanged", [](ProjectData& p) { p.bProjectChanged = true; }},
        {"activeConfig", [](ProjectData& p) { p.activeConfig = 1; }},
        {"configuration name", [](ProjectData& p) { p.registeredConfigs = p.registeredConfigs.take(2).concat(_eSeq<_eSeq<wchar_t>>::single(S(L"X"))); }},
        {"no time", [](ProjectData& p) { p.lastSettingsChangeTime = nullptr; }},
        {"other time", [](ProjectData& p) { p.lastSettingsChangeTime = _eHndl<Time>(new Time(6, 4, 3, 2, 17, 12, 2026)); }},
    };
    for (const auto& c : changes) {
        _eHndl<ProjectData> copy(static_cast<ProjectData*>(base->clone()));
        // Two rows write through projectFiles. If the copy and base shared one set, the change
        // would reach both sides and they would still compare equal.
        copy->projectFiles = _eHndl<ProjectFileSet>(static_cast<ProjectFileSet*>(base->projectFiles->clone()));
        // Checked before the change, so that the inequality afterwards can only come from that
        // row.
        EXPECT_TRUE(copy->equals(base.get())) << c.name;
        c.change(*copy);
        EXPECT_FALSE(copy->equals(base.get())) << c.name;
        // Asked in both directions, because a comparison that looks at one side only could pass
        // the first and miss this one.
        EXPECT_FALSE(base->equals(copy.get())) << c.name;
    }
    EXPECT_FALSE(base->equals(nullptr));
    // An object of another class must compare as unequal, just like null, rather than be read as a
    // project.
    EXPECT_FALSE(base->equals(base->projectFiles.get()));
}

TEST(ProjectRecord, Accessors) {
    _eHndl<ProjectData> p(new ProjectData(true));
    EXPECT_TRUE(p->hasGlobalOption(OptionId::IsJqxProject));
    EXPECT_FALSE(p->hasGlobalOption(OptionId::IncludeDirs));
    EXPECT_TRUE(p->isNewFile(S(L"/p/a.c")));
    // Setting the time is not an edit: the time is stored, but the project stays unmarked.
    p->touchSettingsChangeTime(testEnvironment());
    EXPECT_TRUE(p->lastSettingsChangeTime);
    EXPECT_FALSE(p->bProjectChanged);
    p->addFile(S(L"/p/a.c"));
    EXPECT_FALSE(p->isNewFile(S(L"/p/a.c")));
    // File names are distinguished by case, so A.c is still new after a.c was added.
    EXPECT_TRUE(p->isNewFile(S(L"/p/A.c")));
    // Adding a present name clears its local options.
    OptionMap local;
    local.put(OptionId::SetMaxErrors, single(OptionType::All, T(L"1")));
    // The options are written straight into the map, bypassing the project's own setters, to give
    // addFile something to clear.
    p->projectFiles->files.put(S(L"/p/a.c"), local);
    // The first addFile has set the mark; it is cleared to show that adding a name already present
    // counts as a change.
    p->clearProjectChanged();
    p->addFile(S(L"/p/a.c"));
    EXPECT_TRUE(p->bProjectChanged);
    EXPECT_FALSE(p->projectFiles->hasLocalOptions(S(L"/p/a.c")));
    p->removeFile(S(L"/p/a.c"));
    EXPECT_TRUE(p->isNewFile(S(L"/p/a.c")));
    EXPECT_TRUE(wide(p->getRegisteredConfigs().at(0)) == L"Default configuration");
}

TEST(ProjectRecord, DebugText) {
    // Without an argument the constructor gives an empty record: no options, no configurations and
    // revision 0, in contrast to the filled project that a kind argument produces.
    _eHndl<ProjectData> p(new ProjectData());
    EXPECT_EQ(wide(p->toString()),
              L"*** Global options ***\n*** Files ***\n\n*** Configuration summary ***\nactiveConfig: 0\n"
              L"registeredConfigs: \n*** Other data ***\nrevision: 0\nbRequireNorm: false\nbProjectChanged: false\n"
              L"lastSettingsChangeTime: (not stored)");
    p->globalOptions.put(OptionId::SetMaxErrors, single(OptionType::All, T(L"100")));
    p->registeredConfigs = _eSeq<_eSeq<wchar_t>>::append2(_eSeq<_eSeq<wchar_t>>(), S(L"A"), S(L"B"));
    p->projectFiles = _eHndl<ProjectFileSet>(new ProjectFileSet);
    p->projectFiles->addFile(S(L"f.qz"));
    p->revision = 4;
    p->bProjectChanged = true;
    p->lastSettingsChangeTime = _eHndl<Time>(new Time(5, 4, 3, 2, 17, 12, 2026));
    const std::wstring text = wide(p->toString());
    // The text is split at the last label so that the fixed part can be compared literally. It
    // contains two revisions: 1 belongs to the file set and 4 to the project.
    EXPECT_EQ(text.substr(0, text.find(L"lastSettingsChangeTime: ")),
              L"*** Global options ***\n\tOption 'SetMaxErrors' (type 'All')\n{\n"
              L"\tValue in configuration 0 = {'100'[Active]}\n}\n*** Files ***\nFile 'f.qz', local options:\n\t(None)\n"
              L"revision: 1\n*** Configuration summary ***\nactiveConfig: 0\nregisteredConfigs: A, B\n"
              L"*** Other data ***\nrevision: 4\nbRequireNorm: false\nbProjectChanged: true\n");
    // The expected time comes from the same formatting function, so the test does not depend on
    // how a date is written.
    EXPECT_EQ(text.substr(text.find(L"lastSettingsChangeTime: ")),
              L"lastSettingsChangeTime: " + wide(StringUtils::formatDateTime(*p->lastSettingsChangeTime)));
}

}  // namespace
