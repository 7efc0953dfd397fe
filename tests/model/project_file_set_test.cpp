// The project file set: its operations, questions about absent names and
// its debug text.
#include "model/ProjectFileSet.hpp"
#include "model_fixture.hpp"

using namespace qztest;

namespace {

// Entries keep the handles they are given, so an item passed in here can be shared with the test,
// which some tests below rely on.
OptionMap localOf(std::initializer_list<std::pair<OptionId::_eEnum, _eHndl<OptionItem>>> entries) {
    OptionMap m;
    for (const auto& e : entries) m.put(e.first, e.second);
    return m;
}

// Files are put into the map directly because addFile takes only a name and would leave the local
// options empty.
_eHndl<ProjectFileSet> setOf(std::initializer_list<std::pair<const wchar_t*, OptionMap>> files) {
    _eHndl<ProjectFileSet> s(new ProjectFileSet);
    for (const auto& f : files) s->files.put(S(f.first), f.second);
    return s;
}

std::vector<std::wstring> namesOf(const ProjectFileSet& s) {
    std::vector<std::wstring> out;
    const auto n = s.names();
    for (int i = 0; i < n.size(); ++i) out.push_back(wide(n.at(i)));
    return out;
}

TEST(ProjectFileSet, ChangesAndQuestions) {
    // Configuration 0 has an active value and configuration 1 an inactive entry without one, which
    // allows both answers to be tested with a single option.
    const auto two = [] { return itemOf(OptionType::Build, {{0, data(T(L"Java"), true)}, {1, data(_eUnion(), false)}}); };
    const OptionMap local = localOf({{OptionId::SetTargetLanguage, two()}});
    auto s = setOf({{L"/p/b.qz", local}, {L"/p/a.qz", OptionMap()}});
    // The names come back sorted, not in the order in which they were inserted: b was given first.
    EXPECT_EQ(namesOf(*s), (std::vector<std::wstring>{L"/p/a.qz", L"/p/b.qz"}));
    EXPECT_TRUE(s->hasLocalOptions(S(L"/p/b.qz")));
    EXPECT_FALSE(s->hasLocalOptions(S(L"/p/a.qz")));
    EXPECT_TRUE(s->hasAnyLocalOptions());
    EXPECT_TRUE(s->hasLocalOption(S(L"/p/b.qz"), OptionId::SetTargetLanguage));
    EXPECT_FALSE(s->hasLocalOption(S(L"/p/b.qz"), OptionId::SetMaxErrors));
    EXPECT_TRUE(s->isLocalOptionActive(S(L"/p/b.qz"), OptionId::SetTargetLanguage, 0));
    EXPECT_FALSE(s->isLocalOptionActive(S(L"/p/b.qz"), OptionId::SetTargetLanguage, 1));
    EXPECT_EQ(wide(s->localOptionValue(S(L"/p/b.qz"), OptionId::SetTargetLanguage, 0)), L"Java");
    EXPECT_EQ(wide(s->localOptionValue(S(L"/p/b.qz"), OptionId::SetTargetLanguage, 1)), L"");  // no value
    EXPECT_EQ(wide(s->localOptionValue(S(L"/p/b.qz"), OptionId::SetMaxErrors, 0)), L"");       // only global
    EXPECT_FALSE(s->hasLocalClassInvariantChecks());

    // A name that is not in the set is a file without local options.
    const _eSeq<wchar_t> absent = S(L"/p/zz.qz");
    EXPECT_EQ(s->localOptions(absent).size(), 0);
    EXPECT_FALSE(s->hasLocalOptions(absent));
    EXPECT_FALSE(s->hasLocalOption(absent, OptionId::SetTargetLanguage));
    EXPECT_FALSE(s->isLocalOptionActive(absent, OptionId::SetTargetLanguage, 0));
    EXPECT_EQ(wide(s->localOptionValue(absent, OptionId::SetTargetLanguage, 0)), L"");
    // An absent name counts as having no local options, so it differs from a filled map and equals
    // an empty one.
    EXPECT_TRUE(s->localOptionsDiffer(absent, local));
    EXPECT_FALSE(s->localOptionsDiffer(absent, OptionMap()));
    // Setting options must not register the file. The name stays absent, and the two existing
    // names remain as they were.
    s->setLocalOptions(absent, local, 0, 2);
    EXPECT_EQ(namesOf(*s), (std::vector<std::wstring>{L"/p/a.qz", L"/p/b.qz"}));

    // addFile of a present name clears its options; removeFile of an absent
    // name changes nothing.
    s->addFile(S(L"/p/b.qz"));
    EXPECT_FALSE(s->hasLocalOptions(S(L"/p/b.qz")));
    EXPECT_FALSE(s->hasAnyLocalOptions());
    // The whole map is kept for comparison, so that a change to the options would be noticed as
    // well as a change to the names.
    const FileOptionsMap before = s->files;
    s->removeFile(absent);
    EXPECT_TRUE(s->files == before);
    s->removeFile(S(L"/p/a.qz"));
    EXPECT_EQ(namesOf(*s), (std::vector<std::wstring>{L"/p/b.qz"}));
}

TEST(ProjectFileSet, RestrictTo) {
    auto s = setOf({{L"a", OptionMap()}, {L"b", OptionMap()}, {L"c", OptionMap()}});
    // A value other than the initial 1 is needed to show that the restricted set takes over the
    // revision instead of starting anew.
    s->revision = 3;
    const struct {
        std::vector<const wchar_t*> selected;
        std::vector<std::wstring> kept;
    } cases[] = {
        {{}, {}}, {{L"x", L"y"}, {}}, {{L"c", L"a", L"x"}, {L"a", L"c"}}, {{L"a", L"b", L"c"}, {L"a", L"b", L"c"}},
    };
    for (const auto& c : cases) {
        FileNameSet selected;
        for (const wchar_t* n : c.selected) selected.insert(S(n));
        // The result is the intersection of both sets of names: selecting c, a and x from a, b and
        // c keeps a and c in the set's own order, and the unknown x is ignored. An empty selection
        // gives an empty set.
        const auto r = s->restrictTo(selected);
        EXPECT_EQ(namesOf(*r), c.kept);
        EXPECT_EQ(r->revision, 3);
    }
    // restrictTo returns a new set. The original must still have its three names after all the
    // rounds, since each round starts from it.
    EXPECT_EQ(s->names().size(), 3);
}

TEST(ProjectFileSet, LocalOptionsDifferIgnoresTheXrefFile) {
    const auto lang = single(OptionType::Build, T(L"C++"));
    // The stored options include a cross-reference file, so that rows can replace it or leave it
    // out. Neither counts as a difference, whereas another language or an additional option does.
    const OptionMap local = localOf({{OptionId::SetTargetLanguage, lang}, {OptionId::SetXrefFile, single(OptionType::Xref, T(L"a"))}});
    const auto s = setOf({{L"f", local}});
    const struct {
        const char* name;
        OptionMap given;
        bool differ;
    } cases[] = {
        {"same", local, false},
        {"other xref file", localOf({{OptionId::SetTargetLanguage, lang}, {OptionId::SetXrefFile, single(OptionType::Xref, T(L"b"))}}), false},
        {"no xref file", localOf({{OptionId::SetTargetLanguage, lang}}), false},
        {"other language", localOf({{OptionId::SetTargetLanguage, single(OptionType::Build, T(L"C"))}}), true},
        {"more options", localOf({{OptionId::SetTargetLanguage, lang}, {OptionId::SetMaxErrors, lang}}), true},
        {"empty", OptionMap(), true},
    };
    for (const auto& c : cases) EXPECT_EQ(s->localOptionsDiffer(S(L"f"), c.given), c.differ) << c.name;
}

TEST(ProjectFileSet, SetLocalOptionsMerges) {
    auto s = setOf({{L"f", localOf({{OptionId::SetMaxErrors, itemOf(OptionType::All, {{0, data(T(L"1"), true)}, {1, data(T(L"2"), true)}})}})}});
    const OptionMap change = localOf({{OptionId::SetMaxErrors, single(OptionType::All, T(L"9"), false)},
                                      {OptionId::SetOpWidth, single(OptionType::Build, T(L"80"))}});
    // The arguments 1 and 2 are the configuration to write and the number of configurations. For
    // the existing option only entry 1 is replaced, so '2'+ becomes an inactive '9' and '1'+
    // stays. The option that is new to the file gets its value in both entries, so that none is
    // missing.
    s->setLocalOptions(S(L"f"), change, 1, 2);
    const OptionMap local = s->localOptions(S(L"f"));
    EXPECT_EQ(shape(*optionAt(local, OptionId::SetMaxErrors)), L"{0:'1'+,1:'9'}");
    EXPECT_EQ(shape(*optionAt(local, OptionId::SetOpWidth)), L"{0:'80'+,1:'80'+}");
}

TEST(ProjectFileSet, ConfigurationsLeaveSharedItemsAlone) {
    // This item is held by the test, by the map local and by the file set at once, which is what
    // the checks at the end depend on.
    const auto item = itemOf(OptionType::Build, {{0, data(T(L"a"), true)}, {1, data(T(L"b"), true)}});
    const OptionMap local = localOf({{OptionId::SetTargetLanguage, item}});
    auto s = setOf({{L"f", local}, {L"g", OptionMap()}});
    // Copying index 1 to index 2 turns a, b into a, b, b. Removing index 0 then moves the rest
    // down and leaves b, b at 0 and 1.
    s->copyConfiguration(1, 2);
    EXPECT_EQ(shape(*optionAt(s->localOptions(S(L"f")), OptionId::SetTargetLanguage)), L"{0:'a'+,1:'b'+,2:'b'+}");
    s->removeConfiguration(0);
    EXPECT_EQ(shape(*optionAt(s->localOptions(S(L"f")), OptionId::SetTargetLanguage)), L"{0:'b'+,1:'b'+}");
    // The set has to replace its items rather than write into them. An edit in place would show up
    // here and in the map checked next.
    EXPECT_EQ(shape(*item), L"{0:'a'+,1:'b'+}");
    EXPECT_EQ(shape(*optionAt(local, OptionId::SetTargetLanguage)), L"{0:'a'+,1:'b'+}");
    EXPECT_EQ(s->localOptions(S(L"g")).size(), 0);
}

TEST(ProjectFileSet, ConvertPaths) {
    const OptionMap first = localOf({{OptionId::SetMaxErrors, single(OptionType::All, T(L"1"))}});
    const OptionMap second = localOf({{OptionId::SetMaxErrors, single(OptionType::All, T(L"2"))}});
    // "/p/./a.qz" and "/p/a.qz" become one name: the first in the old order
    // keeps its entry.
    auto s = setOf({{L"/p/a.qz", second}, {L"/p/./a.qz", first}, {L"/q/b.qz", OptionMap()}, {L"c.qz", OptionMap()}});
    // With true, names become absolute: c.qz is placed under the base folder and turns into
    // /p/c.qz.
    s->convertPaths(S(L"/p/"), true, testEnvironment());
    EXPECT_EQ(namesOf(*s), (std::vector<std::wstring>{L"/p/a.qz", L"/p/c.qz", L"/q/b.qz"}));
    EXPECT_EQ(shape(*optionAt(s->localOptions(S(L"/p/a.qz")), OptionId::SetMaxErrors)), L"{0:'1'+}");
    // With false, names under the base folder become relative and begin with ./, while /q/b.qz
    // lies outside of it and stays absolute.
    s->convertPaths(S(L"/p/"), false, testEnvironment());
    EXPECT_EQ(namesOf(*s), (std::vector<std::wstring>{L"./a.qz", L"./c.qz", L"/q/b.qz"}));
    EXPECT_EQ(s->revision, 1);
}

TEST(ProjectFileSet, Equality) {
    const auto a = setOf({{L"f", OptionMap()}});
    // Built separately, so that equality has to come from the contents and not from a shared
    // object.
    auto b = setOf({{L"f", OptionMap()}});
    EXPECT_TRUE(a->equals(b.get()));
    // The revision is part of the comparison even when names and options agree.
    b->revision = 2;
    EXPECT_FALSE(a->equals(b.get()));
    EXPECT_FALSE(a->equals(setOf({{L"g", OptionMap()}}).get()));
    EXPECT_FALSE(a->equals(nullptr));
    // An option item is a different class; the comparison has to answer false for it.
    EXPECT_FALSE(a->equals(single(OptionType::All, T(L"x")).get()));
}

TEST(ProjectFileSet, DebugText) {
    // The revision is written with the files, so a set without files gives no text at all.
    EXPECT_EQ(wide(ProjectFileSet().toString()), L"");
    const auto s = setOf({{L"a.qz", localOf({{OptionId::SetMaxErrors, single(OptionType::All, T(L"1"))},
                                              {OptionId::SetOpWidth, single(OptionType::Build, T(L"80"), false)}})},
                          {L"b.qz", OptionMap()}});
    // The revision is repeated after each file and no line break follows it, so the next file's
    // heading continues on the same line. A file without options shows (None) instead of a block
    // in braces.
    EXPECT_EQ(wide(s->toString()),
              L"File 'a.qz', local options:\n{\n\t\tOption 'SetMaxErrors' (type 'All')\n{\n"
              L"\tValue in configuration 0 = {'1'[Active]}\n}\n\tOption 'SetOpWidth' (type 'Build')\n{\n"
              L"\tValue in configuration 0 = {'80'[Inactive]}\n}\n}\nrevision: 1"
              L"File 'b.qz', local options:\n\t(None)\nrevision: 1");
}

}  // namespace
