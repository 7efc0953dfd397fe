// The switch table, the command-line argument of an option, the default
// table, the named default texts and the option sets.
#include "model_fixture.hpp"

using namespace qztest;

namespace {

TEST(SwitchTable, Figures) {
    const OptionSwitchTable table = getOptionSwitchTable();
    // Both calls must return the same underlying table, so it is shared and not rebuilt for a
    // second caller.
    EXPECT_TRUE(getOptionSwitchTable().sameRoot(table));
    ASSERT_EQ(table.size(), 62);
    int switches = 0, standard = 0, prepend = 0, internal = 0, noIntro = 0;
    for (int i = 0; i < 62; ++i) {
        const auto p = table.pairAt(i);
        // Position and id agree for the whole table, which shows that the 62 ids run from 0 to 61
        // without gaps.
        EXPECT_EQ(static_cast<int>(p.first), i);
        // An entry may have no switch text, so the handle is tested before it is unboxed. The text
        // is stored without its leading dash, which optionToArgument adds.
        if (p.second.first) {
            ++switches;
            const int length = unboxText(p.second.first.get()).size();
            EXPECT_TRUE(length >= 1 && length <= 3) << i;
        }
        switch (p.second.second) {
            case ControlId::Standard: ++standard; break;
            case ControlId::PrependReqd: ++prepend; break;
            case ControlId::Internal: ++internal; break;
            case ControlId::NoOptIntro: ++noIntro; break;
        }
    }
    // 46 entries have a switch and the other 16 have none. The four control kinds add up to the
    // full table: 45 + 2 + 14 + 1 = 62. A new option therefore changes several of these figures
    // together.
    EXPECT_EQ(switches, 46);
    EXPECT_EQ(standard, 45);
    EXPECT_EQ(prepend, 2);
    EXPECT_EQ(internal, 14);
    EXPECT_EQ(noIntro, 1);
    // A Standard entry may lack a switch. Such an option yields no argument, with or without a
    // value, as the last two cases of the next test show.
    const auto misra = table.at(OptionId::DoMisraChecks);
    EXPECT_FALSE(misra.first);
    EXPECT_EQ(misra.second, ControlId::Standard);
    // These two switches differ only in the case of the last letter, so switch texts must not be
    // compared or stored without regard to case.
    EXPECT_EQ(wide(unboxText(table.at(OptionId::SetGenEmbAssertChks).first.get())), L"gda");
    EXPECT_EQ(wide(unboxText(table.at(OptionId::SetGenPstAssertChks).first.get())), L"gdA");
    EXPECT_EQ(wide(unboxText(table.at(OptionId::MisraCheckType).first.get())), L"eM");
}

struct ArgumentCase {
    const char* name;
    OptionId::_eEnum option;
    _eUnion value;  // the stored value of configuration 0
    // Asks for a class invariant value of "0" to be written as 1; it has no effect on other
    // options.
    bool classInvariantFlag;
    // Text put before the value of the PrependReqd options, such as a library folder. It must
    // bring its own final slash, since none is added.
    const wchar_t* prefix;
    const wchar_t* expected;
};

// The usual form is a dash, the switch, '=' and the value. Without a value a Standard option gives
// its switch alone, while an empty text gives nothing. A PrependReqd option differs: an empty text
// still gives "-sb=", and no value gives nothing. Internal options yield nothing in either case,
// and the option without intro yields its bare value.
TEST(OptionToArgument, Table) {
    const _eUnion none;
    // A space anywhere in the value causes quoting; a tab does not, and inner quotes are not
    // escaped. The prefix is joined on first, so "/my lib/" and "r.qz" end up in one pair of
    // quotes. The class invariant flag acts on the exact text "0": "00" and " 0" pass through
    // unchanged.
    const ArgumentCase cases[] = {
        {"number", OptionId::SetMaxErrors, T(L"100"), false, L"", L"-em=100"},
        {"space quoted", OptionId::SetXrefFile, T(L"my xref.txt"), false, L"", L"-xf=\"my xref.txt\""},
        {"leading and trailing spaces", OptionId::SetXrefFile, T(L" x "), false, L"", L"-xf=\" x \""},
        {"tab not quoted", OptionId::SetXrefFile, T(L"a\tb"), false, L"", L"-xf=a\tb"},
        {"inner quote kept", OptionId::SetXrefFile, T(L"a \"b\""), false, L"", L"-xf=\"a \"b\"\""},
        {"no value: switch alone", OptionId::DoUnsuppressErrors, none, false, L"", L"-ea"},
        {"empty text: nothing", OptionId::SetExtraRsvdWord, T(L""), false, L"", L""},
        {"class invariant 0 flagged", OptionId::SetGenClassInvarChks, T(L"0"), true, L"", L"-gdc=1"},
        {"class invariant 0 unflagged", OptionId::SetGenClassInvarChks, T(L"0"), false, L"", L"-gdc=0"},
        {"class invariant 00", OptionId::SetGenClassInvarChks, T(L"00"), true, L"", L"-gdc=00"},
        {"class invariant space 0", OptionId::SetGenClassInvarChks, T(L" 0"), true, L"", L"-gdc=\" 0\""},
        {"flag only for class invariants", OptionId::SetGenPreconChks, T(L"0"), true, L"", L"-gdp=0"},
        {"gda", OptionId::SetGenEmbAssertChks, T(L"1"), false, L"", L"-gda=1"},
        {"gdA", OptionId::SetGenPstAssertChks, T(L"1"), false, L"", L"-gdA=1"},
        {"internal with value", OptionId::QZprebuildFile, T(L"make all"), false, L"", L""},
        {"internal without value", OptionId::SetErrOpDest, none, false, L"", L""},
        {"no intro unquoted", OptionId::QZuserXtraOpts, T(L"-a -b"), false, L"", L"-a -b"},
        {"no intro without value", OptionId::QZuserXtraOpts, none, false, L"", L""},
        {"prefix", OptionId::SetRubricPathname, T(L"rubric.qz"), false, L"/opt/lib/", L"-sr=/opt/lib/rubric.qz"},
        {"prefix, empty value", OptionId::SetBuiltinPathname, T(L""), false, L"/opt/lib/", L"-sb=/opt/lib/"},
        {"no prefix, empty value", OptionId::SetBuiltinPathname, T(L""), false, L"", L"-sb="},
        {"prefix with a space quoted once", OptionId::SetRubricPathname, T(L"r.qz"), false, L"/my lib/",
         L"-sr=\"/my lib/r.qz\""},
        {"prepend without value", OptionId::SetRubricPathname, none, false, L"/opt/", L""},
        {"standard without switch", OptionId::DoMisraChecks, none, false, L"", L""},
        {"standard without switch, value", OptionId::DoMisraChecks, T(L"1"), false, L"", L""},
    };
    for (const ArgumentCase& c : cases) {
        // The value is stored under configuration 0, which must match the last argument of the
        // call below.
        const auto item = single(OptionType::All, c.value);
        EXPECT_EQ(wide(optionToArgument(*item, c.option, c.classInvariantFlag, S(c.prefix), 0)), c.expected)
            << c.name;
    }
}

TEST(OptionToArgument, UsesTheGivenConfigurationOnly) {
    const auto item = itemOf(OptionType::All, {{0, data(T(L"1"), true)}, {1, data(T(L"2"), true)}});
    EXPECT_EQ(wide(optionToArgument(*item, OptionId::SetMaxErrors, false, S(L""), 1)), L"-em=2");
    // A configuration without an entry throws; there is no fallback to configuration 0 or to the
    // nearest one.
    EXPECT_THROW(optionToArgument(*item, OptionId::SetMaxErrors, false, S(L""), 2), _xNoChoice);
}

std::wstring valueText(const OptionItem& item) {
    const _eUnion v = item.valueIn(0);
    return v ? wide(unboxText(v.get())) : L"<none>";
}

TEST(DefaultTable, Figures) {
    const OptionMap table = getDefaultOptionTable(false);
    ASSERT_EQ(table.size(), 52);
    // These ten ids make up the difference between the 62 of the switch table and the 52 defaults.
    // A caller must test for them before using at().
    for (const OptionId::_eEnum absent :
         {OptionId::SetValidnProofSnglFilePath, OptionId::SetValidnUnprvSnglFilePath, OptionId::QZrunPriority,
          OptionId::IsJqxProject, OptionId::CCompilerIndex, OptionId::IncludeDirs, OptionId::PreprocessorDefs,
          OptionId::ExtraOptions, OptionId::DoMisraChecks, OptionId::SetLatexGeometry})
        EXPECT_FALSE(table.containsKey(absent)) << absent;
    int none = 0, empty = 0;
    for (int i = 0; i < table.size(); ++i) {
        const auto p = table.pairAt(i);
        // A default item has a single entry, for configuration 0.
        ASSERT_EQ(p.second->values.size(), 1);
        EXPECT_TRUE(p.second->values.containsKey(0));
        EXPECT_NE(p.second->type, OptionType::Check);
        const _eUnion v = p.second->valueIn(0);
        if (!v) ++none;
        else if (unboxText(v.get()).size() == 0) ++empty;
    }
    // The five options without a value and the five with an empty text are all listed in the rows
    // below, so a change to these counts needs a change there.
    EXPECT_EQ(none, 5);
    EXPECT_EQ(empty, 5);

    struct Row {
        OptionId::_eEnum option;
        OptionType::_eEnum type;
        const wchar_t* value;
        // Independent of the value: SetIndentAmount has "4" but is inactive, and QZuserXtraOpts is
        // active with an empty text.
        bool active;
    };
    const Row rows[] = {
        {OptionId::DoUnsuppressErrors, OptionType::All, L"<none>", false},
        {OptionId::SetErrOpDest, OptionType::All, L"<none>", false},
        {OptionId::DoSetShortFilenames, OptionType::All, L"<none>", false},
        {OptionId::DoPrecompImports, OptionType::All, L"<none>", false},
        {OptionId::VerificationReportFile, OptionType::Prover, L"<none>", false},
        {OptionId::SetJavaPkgName, OptionType::Build, L"", false},
        {OptionId::SetExtraRsvdWord, OptionType::Build, L"", false},
        {OptionId::QZprebuildFile, OptionType::None, L"", false},
        {OptionId::QZpostbuildFile, OptionType::None, L"", false},
        {OptionId::QZuserXtraOpts, OptionType::All, L"", true},
        {OptionId::SetMaxErrors, OptionType::All, L"100", true},
        {OptionId::SetIndentAmount, OptionType::Build, L"4", false},
        {OptionId::SetTargetLanguage, OptionType::Build, L"C++", true},
        {OptionId::SetCompMakVerSub, OptionType::Build, L"ISO", true},
        {OptionId::SetBuiltinPathname, OptionType::All, L"builtin.qz", true},
        {OptionId::SetProofOblignTimeLimit, OptionType::Prover, L"200", true},
        {OptionId::SetXrefFile, OptionType::Xref, L"xref.txt", true},
        {OptionId::SetOptionsFromFile, OptionType::All, L"ipfiles.qzd", true},
        {OptionId::QZfileBackupDir, OptionType::None, L".", false},
        {OptionId::SetValidnUnprvMultiFileDir, OptionType::Prover, L"Unproven", false},
        {OptionId::MisraCheckType, OptionType::All, L"0", true},
    };
    for (const Row& r : rows) {
        const auto item = table.at(r.option);
        EXPECT_EQ(item->type, r.type) << r.option;
        EXPECT_EQ(valueText(*item), r.value) << r.option;
        EXPECT_EQ(item->isActiveIn(0), r.active) << r.option;
    }
}

TEST(DefaultTable, KindsDifferOnlyInTheBuiltinFile) {
    const OptionMap plain = getDefaultOptionTable(false);
    const OptionMap jqx = getDefaultOptionTable(true);
    ASSERT_EQ(jqx.size(), plain.size());
    // Walks both tables by position, which works because their sizes and the ids at each position
    // are asserted to be equal. A differing id stops the test before two unrelated items are
    // compared.
    for (int i = 0; i < plain.size(); ++i) {
        const auto a = plain.pairAt(i), b = jqx.pairAt(i);
        ASSERT_EQ(a.first, b.first);
        if (a.first == OptionId::SetBuiltinPathname) {
            EXPECT_EQ(valueText(*a.second), L"builtin.qz");
            EXPECT_EQ(valueText(*b.second), L"jqx.qz");
            // The two kinds of project differ in the file name here, not in whether the option is
            // active.
            EXPECT_EQ(a.second->isActiveIn(0), b.second->isActiveIn(0));
        } else {
            EXPECT_TRUE(OptionItem::equal(*a.second, *b.second)) << a.first;
        }
    }
}

TEST(DefaultTable, EveryCallIsIndependent) {
    OptionMap first = getDefaultOptionTable(false);
    const OptionMap second = getDefaultOptionTable(false);
    // Different pointers show that the items themselves are new. Maps that were separate but held
    // the same items would still let one caller's change reach another.
    EXPECT_NE(first.at(OptionId::SetMaxErrors).get(), second.at(OptionId::SetMaxErrors).get());
    _eHndl<OptionItem> item = first.at(OptionId::SetMaxErrors);
    item->setActiveIn(false, 0);
    item->valueRefIn(0) = T(L"5");
    EXPECT_EQ(valueText(*second.at(OptionId::SetMaxErrors)), L"100");
    EXPECT_TRUE(second.at(OptionId::SetMaxErrors)->isActiveIn(0));
    // Fetched after the change, this table shows that the edit did not reach some stored template
    // from which later tables are made.
    const OptionMap third = getDefaultOptionTable(false);
    EXPECT_EQ(valueText(*third.at(OptionId::SetMaxErrors)), L"100");
    EXPECT_TRUE(third.at(OptionId::SetMaxErrors)->isActiveIn(0));
}

TEST(NamedTexts, ValuesAndSharing) {
    const struct {
        _eSeq<wchar_t> (*getter)();
        const wchar_t* text;
    } texts[] = {
        {&extraSwitchZ1, L"-z1"},          {&defaultJavaPkgName, L""},
        {&defaultTargetLanguage, L"C++"},  {&defaultConfigurationName, L"Default configuration"},
        {&defaultOptionsFileName, L"ipfiles.qzd"}, {&defaultMathsMemoryLimit, L"1000"},
        {&defaultRubricFileName, L"rubric.qz"},    {&defaultJqxBuiltinFileName, L"jqx.qz"},
        {&defaultBuiltinFileName, L"builtin.qz"},  {&defaultSrcTabWidth, L"4"},
        {&defaultOpWidth, L"100"},         {&defaultIndentAmount, L"4"},
        {&defaultMaxErrors, L"100"},
    };
    for (const auto& t : texts) EXPECT_EQ(wide(t.getter()), t.text);
    // Both texts are "4", yet they are separate objects, so the two defaults can be changed
    // independently in the code.
    EXPECT_FALSE(defaultSrcTabWidth().sameRoot(defaultIndentAmount()));
    _eSeq<wchar_t> mine = defaultConfigurationName();
    EXPECT_TRUE(mine.sameRoot(defaultConfigurationName()));
    // At this point the copy shares its storage with the default, as the line above proves. The
    // append and the write to element 0 must therefore work on storage of the caller's own.
    mine.append(L'!');
    *mine.elementRef(0) = L'X';
    // Asks many times over, so that a default damaged by the edits above would show on a later
    // call as well as on the first.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(wide(defaultConfigurationName()), L"Default configuration");
}

// Copies the set in its own order into plain ints, so that the comparisons below check order as
// well as membership and print readable numbers on failure.
std::vector<int> members(const OptionIdSet& set) {
    std::vector<int> out;
    for (int i = 0; i < set.size(); ++i) out.push_back(set.at(i));
    return out;
}

TEST(OptionSets, Members) {
    EXPECT_EQ(members(getRuntimeCheckOptionSet()), (std::vector<int>{13, 14, 15, 16, 17, 18, 19, 20, 21}));
    // Ids 45 and 46 also appear in the proof and unproven report sets below, so renumbering either
    // option affects two lists.
    EXPECT_EQ(members(getPathOptionSet()), (std::vector<int>{1, 8, 34, 41, 45, 46, 58}));
    EXPECT_EQ(members(unprovenReportOptionIds()), (std::vector<int>{46, 47, 50}));
    EXPECT_EQ(members(proofReportOptionIds()), (std::vector<int>{33, 45, 49}));
    EXPECT_TRUE(getPathOptionSet().sameRoot(getPathOptionSet()));
    EXPECT_TRUE(getRuntimeCheckOptionSet().sameRoot(getRuntimeCheckOptionSet()));
    // A caller's change is its own.
    OptionIdSet mine = getPathOptionSet();
    mine.insert(OptionId::QZmostRecentDir);
    // The size is still that of the seven members listed above, so the insert went into the
    // caller's copy although the getter hands out a shared set.
    EXPECT_EQ(getPathOptionSet().size(), 7);
}

}  // namespace
