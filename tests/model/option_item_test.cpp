// Option values: text forms, equality, the per-configuration operations,
// copy-on-write, keyed access to option maps and the settings trackers.
#include "model/SettingsTrackers.hpp"
#include "model_fixture.hpp"

using namespace qztest;

namespace {

// A missing value and an empty text are told apart, as (no-data) and ''. The active mark does not
// depend on there being a value.
TEST(OptionItemData, TextForms) {
    const _eUnion none;
    EXPECT_EQ(wide(data(T(L"3"), true)->toString()), L"{'3'[Active]}");
    EXPECT_EQ(wide(data(none, false)->toString()), L"{(no-data)[Inactive]}");
    EXPECT_EQ(wide(data(T(L""), false)->toString()), L"{''[Inactive]}");
    EXPECT_EQ(wide(data(none, true)->toString()), L"{(no-data)[Active]}");
}

TEST(OptionItem, TextForms) {
    EXPECT_EQ(wide(single(OptionType::Build, T(L"ISO"))->toString()),
              L"(type 'Build')\n{\n\tValue in configuration 0 = {'ISO'[Active]}\n}");
    EXPECT_EQ(wide(_eHndl<OptionItem>(new OptionItem(OptionType::Prover, OptionValueMap()))->toString()),
              L"(type 'Prover')\n{\n}");
    const auto two = itemOf(OptionType::All, {{0, data(T(L"a"), true)}, {1, data(_eUnion(), false)}});
    EXPECT_EQ(wide(two->toString()),
              L"(type 'All')\n{\n\tValue in configuration 0 = {'a'[Active]}\n"
              L"\tValue in configuration 1 = {(no-data)[Inactive]}\n}");
}

TEST(OptionItem, Equality) {
    const _eUnion none;
    const auto shared = data(T(L"x"), true);
    struct Case {
        const char* name;
        _eHndl<OptionItem> a, b;
        bool equal;
    };
    // Entries are compared by key and content, so two records with the same text and mark are
    // equal even as different objects. The kind, the mark and the set of keys all count, and a
    // missing value differs from an empty text.
    const Case cases[] = {
        {"equal texts", single(OptionType::Build, T(L"x")), single(OptionType::Build, T(L"x")), true},
        {"none against empty text", single(OptionType::Build, none), single(OptionType::Build, T(L"")), false},
        {"both none", single(OptionType::Build, none, false), single(OptionType::Build, none, false), true},
        {"flags differ", single(OptionType::Build, T(L"x"), true), single(OptionType::Build, T(L"x"), false), false},
        {"kinds differ", single(OptionType::Build, T(L"x")), single(OptionType::All, T(L"x")), false},
        {"extra configuration", itemOf(OptionType::All, {{0, shared}, {1, shared}}), itemOf(OptionType::All, {{0, shared}}),
         false},
        {"other keys", itemOf(OptionType::All, {{0, shared}}), itemOf(OptionType::All, {{1, shared}}), false},
        {"shared record", itemOf(OptionType::All, {{0, shared}, {1, shared}}),
         itemOf(OptionType::All, {{0, shared}, {1, data(T(L"x"), true)}}), true},
        {"no entries", itemOf(OptionType::All, {}), itemOf(OptionType::All, {}), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OptionItem::equal(*c.a, *c.b), c.equal) << c.name;
        EXPECT_EQ(c.a->equals(c.b.get()), c.equal) << c.name;
        EXPECT_EQ(c.b->equals(c.a.get()), c.equal) << c.name;
        // compare gives 1 in both directions, even for equal items, so it can serve neither for
        // sorting nor for testing equality.
        EXPECT_EQ(c.a->compare(c.b.get()), 1) << c.name;  // no order of values
    }
    EXPECT_FALSE(single(OptionType::All, T(L"x"))->equals(nullptr));
    EXPECT_FALSE(single(OptionType::All, T(L"x"))->equals(data(T(L"x"), true).get()));
    EXPECT_FALSE(data(T(L"x"), true)->equals(data(T(L"x"), false).get()));
}

TEST(OptionItem, Readers) {
    const auto item = itemOf(OptionType::Prover, {{0, data(T(L"a"), true)}, {1, data(_eUnion(), false)}});
    EXPECT_EQ(wide(unboxText(item->valueIn(0).get())), L"a");
    EXPECT_FALSE(item->valueIn(1));
    EXPECT_TRUE(item->isActiveIn(0));
    EXPECT_FALSE(item->isActiveIn(1));
    struct Case {
        OptionType::_eEnum kind;
        bool active;
        OptionType::_eEnum asked;
        bool applies;
    };
    // An entry applies when it is active and its kind is All or the kind asked for. None is no
    // wildcard: it applies when None is asked for and not for Build.
    const Case cases[] = {
        {OptionType::All, true, OptionType::Prover, true},    {OptionType::Prover, true, OptionType::Prover, true},
        {OptionType::Build, true, OptionType::Prover, false}, {OptionType::All, false, OptionType::Prover, false},
        {OptionType::Prover, false, OptionType::Prover, false}, {OptionType::None, true, OptionType::None, true},
        {OptionType::None, true, OptionType::Build, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(single(c.kind, T(L"v"), c.active)->appliesIn(0, c.asked), c.applies) << c.kind << c.asked;
}

TEST(OptionItem, BrokenPreconditionsRaise) {
    // The item has configurations 0 and 1, so 2, 5 and -1 are missing keys. copyConfig needs its
    // source key, withConfigFrom needs the given key in the item and key 0 in the view, and
    // spreadFirst needs key 0. Configuration 1 is active but has no value, so argumentValue raises
    // there too. After all these failures the item must be unchanged.
    const auto item = itemOf(OptionType::Build, {{0, data(T(L"a"), true)}, {1, data(_eUnion(), true)}});
    const auto view = itemOf(OptionType::Build, {{1, data(T(L"v"), true)}});
    EXPECT_THROW(item->valueIn(2), _xNoChoice);
    EXPECT_THROW(item->isActiveIn(-1), _xNoChoice);
    EXPECT_THROW(item->appliesIn(5, OptionType::Build), _xNoChoice);
    EXPECT_THROW(item->configView(2), _xNoChoice);
    EXPECT_THROW(item->copyConfig(3, 0), _xNoChoice);
    EXPECT_THROW(item->withConfigFrom(*single(OptionType::Build, T(L"v")), 2), _xNoChoice);
    EXPECT_THROW(item->withConfigFrom(*view, 0), _xNoChoice);  // a view without configuration 0
    EXPECT_THROW(itemOf(OptionType::Build, {})->spreadFirst(2), _xNoChoice);
    EXPECT_THROW(item->argumentValue(OptionId::SetMaxErrors, false, 2), _xNoChoice);
    EXPECT_THROW(item->argumentValue(OptionId::SetMaxErrors, false, 1), _xNoChoice);  // no value
    EXPECT_THROW(item->activeRefIn(2), _xNoChoice);
    EXPECT_THROW(item->valueRefIn(2), _xNoChoice);
    EXPECT_THROW(item->setActiveIn(true, 2), _xNoChoice);
    EXPECT_EQ(item->count(), 1);  // the in-place mark is gone again
    EXPECT_EQ(shape(*item), L"{0:'a'+,1:-+}");
}

TEST(OptionItem, ArgumentValue) {
    struct Case {
        OptionId::_eEnum option;
        const wchar_t* value;
        bool flag;
        const wchar_t* expected;
    };
    // The flag changes one case: the text 0 of SetGenClassInvarChks becomes 1. The match is on the
    // exact text, so 00 stays, and a higher value such as 3 is not lowered.
    const Case cases[] = {
        {OptionId::SetGenClassInvarChks, L"0", true, L"1"},  {OptionId::SetGenClassInvarChks, L"0", false, L"0"},
        {OptionId::SetGenClassInvarChks, L"00", true, L"00"}, {OptionId::SetGenPreconChks, L"0", true, L"0"},
        {OptionId::SetGenClassInvarChks, L"3", true, L"3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wide(single(OptionType::Build, T(c.value))->argumentValue(c.option, c.flag, 0)), c.expected);
}

TEST(OptionItem, PerConfigurationOperations) {
    const auto a = data(T(L"a"), true), b = data(T(L"b"), true), c = data(T(L"c"), true);
    // Each call builds a new item, so an operation in one row cannot reach the item of another,
    // but the items share the records a, b and c.
    const auto abc = [&] { return itemOf(OptionType::Build, {{0, a}, {1, b}, {2, c}}); };
    const auto ab = [&] { return itemOf(OptionType::Build, {{0, a}, {1, b}}); };
    struct Case {
        const char* name;
        _eHndl<OptionItem> item;
        std::function<void(OptionItem&)> op;
        const wchar_t* expected;
    };
    // Dropping a configuration moves the higher keys down by one. Dropping 0 leaves b at 0 and c
    // at 1; dropping 1 from the keys 0 and 2 removes nothing but still moves 2 to 1. copyConfig
    // may overwrite its target key or create it.
    const Case cases[] = {
        {"drop 0", abc(), [](OptionItem& i) { i.dropConfig(0); }, L"{0:'b'+,1:'c'+}"},
        {"drop 2", abc(), [](OptionItem& i) { i.dropConfig(2); }, L"{0:'a'+,1:'b'+}"},
        {"drop an absent key", itemOf(OptionType::Build, {{0, a}, {2, c}}), [](OptionItem& i) { i.dropConfig(1); },
         L"{0:'a'+,1:'c'+}"},
        {"copy 0 to 2", ab(), [](OptionItem& i) { i.copyConfig(0, 2); }, L"{0:'a'+,1:'b'+,2:'a'+}"},
        {"copy 1 to 0", ab(), [](OptionItem& i) { i.copyConfig(1, 0); }, L"{0:'b'+,1:'b'+}"},
    };
    for (const Case& k : cases) {
        k.op(*k.item);
        EXPECT_EQ(shape(*k.item), k.expected) << k.name;
        EXPECT_EQ(k.item->count(), 1) << k.name;
    }
    auto copied = ab();
    copied->copyConfig(0, 2);
    EXPECT_EQ(copied->values.at(0).get(), copied->values.at(2).get());

    struct Made {
        const char* name;
        _eHndl<OptionItem> item;
        OptionType::_eEnum type;
        const wchar_t* expected;
    };
    // spreadFirst repeats configuration 0 for the given number of keys and drops the others, so b
    // is lost in the two-key case. The constructor that takes a sequence makes each entry active,
    // with or without a value. withConfigFrom reads configuration 0 of the view, stores it under
    // the given key and takes over the view's kind, so the result is Prover and not Build.
    const Made made[] = {
        {"spread 3", itemOf(OptionType::Xref, {{0, a}})->spreadFirst(3), OptionType::Xref, L"{0:'a'+,1:'a'+,2:'a'+}"},
        {"spread 2 of two", ab()->spreadFirst(2), OptionType::Build, L"{0:'a'+,1:'a'+}"},
        {"spread 0", ab()->spreadFirst(0), OptionType::Build, L"{}"},
        {"uniform 0", _eHndl<OptionItem>(new OptionItem(OptionType::None, T(L"v"), 0, true)), OptionType::None, L"{}"},
        {"uniform 3 inactive", _eHndl<OptionItem>(new OptionItem(OptionType::None, T(L"v"), 3, false)),
         OptionType::None, L"{0:'v',1:'v',2:'v'}"},
        {"per configuration", _eHndl<OptionItem>(new OptionItem(OptionType::All, _eSeq<_eUnion>::append2(
                                                                                      _eSeq<_eUnion>(), _eUnion(), T(L"x")))),
         OptionType::All, L"{0:-+,1:'x'+}"},
        {"view of 1", ab()->configView(1), OptionType::Build, L"{0:'b'+}"},
        {"with configuration from a view", ab()->withConfigFrom(*single(OptionType::Prover, T(L"x")), 1),
         OptionType::Prover, L"{0:'a'+,1:'x'+}"},
    };
    for (const Made& m : made) {
        EXPECT_EQ(shape(*m.item), m.expected) << m.name;
        EXPECT_EQ(m.item->type, m.type) << m.name;
    }
    // Spreading shares one record among the keys, whereas the uniform constructor makes a record
    // for each key and shares only the value inside.
    const auto spread = itemOf(OptionType::Xref, {{0, a}})->spreadFirst(3);
    EXPECT_EQ(spread->values.at(1).get(), a.get());
    const auto uniform = _eHndl<OptionItem>(new OptionItem(OptionType::None, T(L"v"), 2, true));
    EXPECT_NE(uniform->values.at(0).get(), uniform->values.at(1).get());
    EXPECT_EQ(uniform->values.at(0)->value.get(), uniform->values.at(1)->value.get());
}

TEST(OptionItem, CopyOnWrite) {
    const auto original = itemOf(OptionType::Build, {{0, data(T(L"a"), true)}, {1, data(T(L"b"), true)}});
    // withConfigFrom leaves its item as it was.
    const auto merged = original->withConfigFrom(*single(OptionType::Prover, T(L"x")), 1);
    EXPECT_EQ(shape(*original), L"{0:'a'+,1:'b'+}");
    EXPECT_EQ(original->type, OptionType::Build);
    EXPECT_EQ(merged->values.at(0).get(), original->values.at(0).get());

    // Two holders of one map and of one record: changes through one holder
    // are not seen through the other.
    _eHndl<OptionItem> first(new OptionItem(*original));
    const _eHndl<OptionItem> second(new OptionItem(*original));
    first->setActiveIn(false, 0);
    first->valueRefIn(1) = T(L"changed");
    EXPECT_EQ(shape(*first), L"{0:'a',1:'changed'+}");
    EXPECT_EQ(shape(*second), L"{0:'a'+,1:'b'+}");
    EXPECT_EQ(shape(*original), L"{0:'a'+,1:'b'+}");
    // A record shared by two configurations of one item is unshared too.
    auto spread = original->spreadFirst(2);
    // Keys 0 and 1 of spread and key 0 of original hold the same record here. The write must give
    // key 1 a record of its own, or all three would turn inactive.
    spread->activeRefIn(1) = false;
    EXPECT_EQ(shape(*spread), L"{0:'a'+,1:'a'}");
    EXPECT_TRUE(original->isActiveIn(0));
}

TEST(OptionItem, MergingEqualViewsChangesNothing) {
    const OptionMap defaults = getDefaultOptionTable(false);
    int differing = 0;
    for (int i = 0; i < defaults.size(); ++i) {
        const auto p = defaults.pairAt(i);
        // This view holds only key 0, so it can equal the item only when the item has just that
        // configuration. A count of 0 at the end thus means that each default has one entry.
        const auto view = p.second->configView(0);
        if (!OptionItem::equal(*view, *p.second)) ++differing;
        EXPECT_TRUE(OptionItem::equal(*p.second->withConfigFrom(*view, 0), *p.second));
    }
    EXPECT_EQ(differing, 0);
}

TEST(OptionMapAccess, PutAndAt) {
    OptionMap map;
    putOption(map, OptionId::SetMaxErrors, single(OptionType::All, T(L"1")));
    ASSERT_EQ(map.size(), 1);
    // This copy must keep the old entry when the next put replaces it in map.
    const OptionMap before = map;
    putOption(map, OptionId::SetMaxErrors, single(OptionType::All, T(L"2")));
    EXPECT_EQ(map.size(), 1);
    EXPECT_EQ(shape(*optionAt(map, OptionId::SetMaxErrors)), L"{0:'2'+}");
    EXPECT_EQ(shape(*optionAt(before, OptionId::SetMaxErrors)), L"{0:'1'+}");

    OptionMap descending;
    // The ids run 61, 58 and so on down to 1, which makes 21 entries. They are put in falling
    // order, so the rising order read back must come from the map.
    for (int id = 61; id >= 0; id -= 3)
        putOption(descending, static_cast<OptionId::_eEnum>(id), single(OptionType::All, T(L"v")));
    int last = -1;
    for (int i = 0; i < descending.size(); ++i) {
        EXPECT_GT(static_cast<int>(descending.pairAt(i).first), last);
        last = descending.pairAt(i).first;
    }
    EXPECT_EQ(descending.size(), 21);
    EXPECT_THROW(optionAt(descending, OptionId::DoUnsuppressErrors), _xNoChoice);
    EXPECT_THROW(optionAt(OptionMap(), OptionId::SetErrOpDest), _xNoChoice);
}

// ---- settings trackers -------------------------------------------------------------

std::wstring mapShape(const OptionMap& map) {
    // Each entry is written as id, kind number and shape with a blank after it, such as
    // 33=2{0:'html'+}. The last entry has the blank too, so the expected texts end with one.
    std::wstring out;
    for (int i = 0; i < map.size(); ++i) {
        const auto p = map.pairAt(i);
        out += std::to_wstring(p.first) + L"=" + std::to_wstring(p.second->type) + shape(*p.second) + L" ";
    }
    return out;
}

TEST(ProverTracker, ToOptions) {
    struct Case {
        ProverOpFileOptsTracker tracker;
        const wchar_t* expected;
    };
    // The first argument chooses the ids: 33, 45 and 49 when true, 46, 47 and 50 when false. The
    // third sets only the active mark of the folder entry. Style 0 is html and 1 is tex, while 2,
    // 5 and -1 come out as text. The level is written as a decimal number, even when negative.
    const Case cases[] = {
        {ProverOpFileOptsTracker(true, S(L"Proof"), false, 0, 0), L"33=2{0:'html'+} 45=2{0:'Proof'} 49=2{0:'0'+} "},
        {ProverOpFileOptsTracker(false, S(L"U"), true, 1, 2), L"46=2{0:'U'+} 47=2{0:'tex'+} 50=2{0:'2'+} "},
        {ProverOpFileOptsTracker(false, S(L""), true, 2, -1), L"46=2{0:''+} 47=2{0:'text'+} 50=2{0:'-1'+} "},
        {ProverOpFileOptsTracker(true, S(L"P"), true, 5, 10), L"33=2{0:'text'+} 45=2{0:'P'+} 49=2{0:'10'+} "},
        {ProverOpFileOptsTracker(true, S(L"P"), true, -1, 0), L"33=2{0:'text'+} 45=2{0:'P'+} 49=2{0:'0'+} "},
    };
    for (const Case& c : cases) EXPECT_EQ(mapShape(trackProverOpFileOpts(c.tracker)), c.expected);
}

TEST(ProverTracker, ValueRecord) {
    ProverOpFileOptsTracker t;
    EXPECT_EQ(t.outputDir.size(), 0);
    initProverOutputSpec(t, true, S(L"dir"), true, 1, 3);
    EXPECT_EQ(t, ProverOpFileOptsTracker(true, S(L"dir"), true, 1, 3));
    // The setters return a changed copy and leave t as it was, so a caller that drops the result
    // changes nothing.
    EXPECT_NE(t, t.setReportStyle(2));
    EXPECT_EQ(t.setReportStyle(2).reportStyle, 2);
    EXPECT_EQ(t.setDetailLevel(7).detailLevel, 7);
    EXPECT_EQ(t.reportStyle, 1);
    EXPECT_NE(t, ProverOpFileOptsTracker(false, S(L"dir"), true, 1, 3));
    EXPECT_NE(t, ProverOpFileOptsTracker(true, S(L"dir2"), true, 1, 3));
    EXPECT_NE(t, ProverOpFileOptsTracker(true, S(L"dir"), false, 1, 3));
    EXPECT_EQ(wide(t.styleText()), L"tex");
}

// The type inside the box is part of the value: two entries are bool flags and one is an int
// level, and reading a flag as a level raises.
RuntimeCheckValueMap presetValues() {
    RuntimeCheckValueMap m;
    m.put(OptionId::SetGenPreconChks, _eUnion(new _eBasicTypeWrapper<bool>(true)));
    m.put(OptionId::SetGenPostconChks, _eUnion(new _eBasicTypeWrapper<bool>(false)));
    m.put(OptionId::SetGenClassInvarChks, _eUnion(new _eBasicTypeWrapper<int>(3)));
    return m;
}

TEST(RuntimeChecksTracker, ToOptionsAndAccess) {
    RuntimeChecksTracker empty;
    emptyOptionMap(empty);
    EXPECT_EQ(trackRuntimeChecks(empty).size(), 0);

    RuntimeChecksTracker preset;
    assignOptionValues(preset, presetValues());
    // Flags are written as 1 and 0 and a level as its number, so the boxed type is no longer
    // visible in the option text.
    EXPECT_EQ(mapShape(trackRuntimeChecks(preset)), L"13=1{0:'1'+} 14=1{0:'0'+} 15=1{0:'3'+} ");

    RuntimeChecksTracker page;
    // Assigning shares the root of the map with preset. The setters that follow must give page a
    // state of its own, so preset still reads true and 3.
    assignOptionValues(page, preset.checkValues);
    EXPECT_TRUE(page.checkValues.sameRoot(preset.checkValues));
    setRuntimeCheckFlag(page, OptionId::SetGenPreconChks, false);
    setRuntimeCheckLevel(page, OptionId::SetGenClassInvarChks, 4);
    EXPECT_FALSE(runtimeCheckFlag(page, OptionId::SetGenPreconChks));
    EXPECT_EQ(runtimeCheckLevel(page, OptionId::SetGenClassInvarChks), 4);
    EXPECT_TRUE(runtimeCheckFlag(preset, OptionId::SetGenPreconChks));
    EXPECT_EQ(runtimeCheckLevel(preset, OptionId::SetGenClassInvarChks), 3);
    EXPECT_FALSE(page.checkValues == preset.checkValues);
    EXPECT_TRUE(preset.checkValues == presetValues());

    EXPECT_THROW(runtimeCheckFlag(page, OptionId::SetGenLoopInvarChks), _xNoChoice);
    // A setter changes only an existing entry: an absent key raises and is not added. An entry
    // that is present but has no value raises as well when it is read below.
    EXPECT_THROW(setRuntimeCheckLevel(page, OptionId::SetGenLoopInvarChks, 1), _xNoChoice);
    EXPECT_THROW(runtimeCheckLevel(page, OptionId::SetGenPreconChks), _xNoChoice);
    RuntimeChecksTracker withNull;
    RuntimeCheckValueMap m;
    m.put(OptionId::SetGenLoopInvarChks, _eUnion());
    assignOptionValues(withNull, m);
    EXPECT_THROW(runtimeCheckLevel(withNull, OptionId::SetGenLoopInvarChks), _xNoChoice);
}

TEST(RuntimeCheckValueMap, Equality) {
    RuntimeCheckValueMap intThree, boolTrue, other;
    // intThree holds the int 1, so only the boxed type separates it from the true under the same
    // key. other holds the same int under another key.
    intThree.put(OptionId::SetGenClassInvarChks, _eUnion(new _eBasicTypeWrapper<int>(1)));
    boolTrue.put(OptionId::SetGenClassInvarChks, _eUnion(new _eBasicTypeWrapper<bool>(true)));
    other.put(OptionId::SetGenLoopInvarChks, _eUnion(new _eBasicTypeWrapper<int>(1)));
    EXPECT_TRUE(intThree == intThree);
    EXPECT_FALSE(intThree == boolTrue);  // values of different types never equal
    EXPECT_FALSE(intThree == other);
    EXPECT_TRUE(RuntimeCheckValueMap() == RuntimeCheckValueMap());
}

}  // namespace
