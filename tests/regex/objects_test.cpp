// The engine's objects: equality, copies, least capture counts, type
// information and the module's registration.
#include <gtest/gtest.h>

#include "class_record.hpp"
#include "regex/Startup.hpp"
#include "regex_fixture.hpp"

using namespace qzrt;
using namespace qzrt::regex;
using namespace qztest;

namespace {

// Checks the engine's objects on their own: equality by content, clones, least capture counts, and
// the class records and type table the module registers. Elements come either from parseTree or
// from this helper, which puts the text straight into a string matcher inside a plain element. No
// parsing takes place here, so a character such as * would stand for itself. The objects are held
// in counted handles, and several checks depend on which parts two of them share.
_eFrom<RegExElement> literal(const wchar_t* text) {
    return _eFrom<RegExElement>(new PlainElement(_eFrom<MatchType>(new MatchString(rs(text)))));
}

TEST(RegexObjects, Equality) {
    EXPECT_TRUE(literal(L"ab")->equals(literal(L"ab").get()));
    // Checked both ways round, so that neither text passes as equal for being the beginning of the
    // other.
    EXPECT_FALSE(literal(L"ab")->equals(literal(L"abc").get()));
    EXPECT_FALSE(literal(L"abc")->equals(literal(L"ab").get()));
    // Null is a valid argument to equals and simply counts as different.
    EXPECT_FALSE(literal(L"ab")->equals(nullptr));

    // A separate object, not the shared one, so the equality below cannot come from comparing
    // addresses.
    const _eHndl<MatchAnyChar> any(new MatchAnyChar());
    EXPECT_TRUE(any->equals(MatchAnyChar::shared().get()));
    EXPECT_FALSE(any->equals(MatchStart::shared().get()));
    EXPECT_EQ(MatchAnyChar::shared().get(), MatchAnyChar::shared().get());
    EXPECT_EQ(MatchEmpty::shared().get(), MatchEmpty::shared().get());

    const auto repeated = [](bool plus, bool question) {
        return _eFrom<RegExElement>(new RepeatedElement(literal(L"a"), plus, question));
    };
    // Each side has exactly one flag set, but not the same one, so both flags have to be compared
    // in their own places.
    EXPECT_FALSE(repeated(true, false)->equals(repeated(false, true).get()));
    EXPECT_TRUE(repeated(false, false)->equals(repeated(false, false).get()));
    // A literal element never equals a repetition, whatever the fields.
    EXPECT_FALSE(literal(L"a")->equals(repeated(false, false).get()));

    RegexElementSeq ab;
    ab.append(literal(L"a"));
    ab.append(literal(L"b"));
    // All three hold the same elements, so only the capture flag, and then the class, can tell
    // them apart.
    const _eHndl<GroupedElement> group(new GroupedElement(ab, false));
    const _eHndl<GroupedElement> capture(new GroupedElement(ab, true));
    const _eHndl<ChoiceElement> choice(new ChoiceElement(ab));
    EXPECT_FALSE(group->equals(capture.get()));
    EXPECT_FALSE(group->equals(choice.get()));
    // A choice nests to the right: a|b|c is read as a|(b|c). Grouping the first two by hand gives
    // another tree, although it accepts the same texts.
    EXPECT_TRUE(parseTree(L"a|b|c")->equals(parseTree(L"a|(b|c)").get()));
    EXPECT_FALSE(parseTree(L"a|b|c")->equals(parseTree(L"(a|b)|c").get()));

    // States: the root order answers "equal" for any two; equals tells them apart.
    const _eHndl<State> s1(new State(_eFrom<MatchType>(MatchEmpty::shared()), 1, RecordingControl::nop));
    const _eHndl<State> s2(new State(_eFrom<MatchType>(MatchEmpty::shared()), 2, RecordingControl::nop));
    // Has its own matcher instead of the shared one and must still equal s1, so matchers inside
    // transitions are compared by content.
    const _eHndl<State> s3(new State(_eFrom<MatchType>(new MatchEmpty()), 1, RecordingControl::nop));
    EXPECT_EQ(s1->compare(s2.get()), 1);
    EXPECT_FALSE(s1->equals(s2.get()));
    EXPECT_TRUE(s1->equals(s3.get()));
    EXPECT_FALSE(s1->equals(_eHndl<State>(new State(RecordingControl::beginRecording)).get()));

    // Machine states differing only in their open captures are equal.
    const _eHndl<MachineState> m1(new MachineState(0, true));
    // clone returns a pointer to a base class, hence the cast, and the handle takes the new object
    // over at once. Since m1 begins with one open capture, emptying the list in the copy leaves
    // that as the only difference.
    const _eHndl<MachineState> m2(static_cast<MachineState*>(m1->clone()));
    m2->openRecorders = _eSeq<int>();
    EXPECT_TRUE(m1->equals(m2.get()));
    // A change of position must count, which shows that the equality above is not the answer to
    // everything.
    m2->position = 1;
    EXPECT_FALSE(m1->equals(m2.get()));

    // Runs over equal machines, texts and start indices are equal.
    const _eHndl<RegularExpression> capAB = compileRegex(rs(L"{a}b"));
    const _eHndl<RegularExpression> capAB2 = compileRegex(rs(L"{a}b"));
    const _eHndl<ExecutingMachine> run1(new ExecutingMachine(capAB->machine, rs(L"ab"), 0));
    // The temporary handle lives until the end of the whole expression, so the raw pointer stays
    // valid during the comparison. The two machines come from separate compilations and are equal
    // only in content.
    EXPECT_TRUE(run1->equals(_eHndl<ExecutingMachine>(new ExecutingMachine(capAB2->machine, rs(L"ab"), 0)).get()));
    // From here one thing changes at a time: first the start index, then the text.
    EXPECT_FALSE(run1->equals(_eHndl<ExecutingMachine>(new ExecutingMachine(capAB->machine, rs(L"ab"), 1)).get()));
    EXPECT_FALSE(run1->equals(_eHndl<ExecutingMachine>(new ExecutingMachine(capAB->machine, rs(L"abc"), 0)).get()));

    const _eHndl<PossiblyEscapedChar> t1(new PossiblyEscapedChar(L'a', true));
    // The character is the same, so the flag alone decides. The constructor with one argument
    // leaves it unset.
    EXPECT_FALSE(t1->equals(_eHndl<PossiblyEscapedChar>(new PossiblyEscapedChar(L'a')).get()));
    EXPECT_TRUE(t1->equals(_eHndl<PossiblyEscapedChar>(new PossiblyEscapedChar(L'a', true)).get()));
}

TEST(RegexObjects, ClonesShareTheirMembers) {
    const _eFrom<RegExElement> tree = parseTree(L"{a}*b");
    const _eHndl<_eAnyBase> copy(tree->clone());
    // The copy starts with a count of its own, and this handle is its only owner. Had the count
    // been copied from the original, the object would not be released at the right time.
    EXPECT_EQ(copy->count(), 1);
    EXPECT_TRUE(tree->equals(copy.get()));
    const auto* group = static_cast<const GroupedElement*>(tree.get());
    // The clone is shallow: both groups refer to the same sequence storage, so cloning does not
    // copy the elements below.
    EXPECT_TRUE(group->elements.sameRoot(static_cast<const GroupedElement*>(copy.get())->elements));

    // A recorder keeps its start and works out the length on closing: 7 - 3 = 4.
    const _eHndl<Recorder> r(new Recorder(3));
    r->close(7);
    EXPECT_EQ(r->length, 4);
    EXPECT_FALSE(r->recording);
}

TEST(RegexObjects, MinCaptureCount) {
    // A sequence adds up its parts and a choice takes the smallest: {a}|{b}{c} gives min(1, 2) = 1
    // and {a}|b gives min(1, 0) = 0. What can be skipped, by * or ?, counts 0, while + is passed
    // at least once and keeps the count of its content.
    const struct {
        const wchar_t* pattern;
        int count;
    } cases[] = {{L"{a}", 1},    {L"{a}*", 0},   {L"{a}?", 0}, {L"{a}+", 1}, {L"{a}|b", 0},
                 {L"{a}{b}", 2}, {L"({a})", 1},  {L"{a}|{b}{c}", 1}, {L"{[0-9]+},{[0-9]+}", 2}};
    for (const auto& c : cases) EXPECT_EQ(parseTree(c.pattern)->minCaptureCount(), c.count) << narrow(c.pattern);
}

TEST(RegexObjects, TextAndTypeInformation) {
    // These classes provide no text of their own, so the common default appears, even for an
    // element that holds a literal.
    EXPECT_EQ(wide(literal(L"a")->toString()), L"No output string defined for this class");
    EXPECT_EQ(wide(_eHndl<State>(new State(RecordingControl::nop))->toString()),
              L"No output string defined for this class");

    _eModuleRecord* module = regexModuleRecord();
    // After the module come the class index and a number that is 1 for classes without a base
    // listed here and 2 for those derived from MatchType or RegExElement. Index 7 is left out: it
    // belongs to RecordingControl, which is checked through the type table below.
    const ClassRecordCase records[] = {
        {MatchType::classDescriptor(), L"MatchType", module, 0, 1, nullptr},
        {MatchString::classDescriptor(), L"MatchString", module, 1, 2, MatchType::classDescriptor()},
        {MatchSet::classDescriptor(), L"MatchSet", module, 2, 2, MatchType::classDescriptor()},
        {MatchAnyChar::classDescriptor(), L"MatchAnyChar", module, 3, 2, MatchType::classDescriptor()},
        {MatchStart::classDescriptor(), L"MatchStart", module, 4, 2, MatchType::classDescriptor()},
        {MatchEnd::classDescriptor(), L"MatchEnd", module, 5, 2, MatchType::classDescriptor()},
        {MatchEmpty::classDescriptor(), L"MatchEmpty", module, 6, 2, MatchType::classDescriptor()},
        {State::classDescriptor(), L"State", module, 8, 1, nullptr},
        {StateMachine::classDescriptor(), L"StateMachine", module, 9, 1, nullptr},
        {Recorder::classDescriptor(), L"Recorder", module, 10, 1, nullptr},
        {MachineState::classDescriptor(), L"MachineState", module, 11, 1, nullptr},
        {ExecutingMachine::classDescriptor(), L"ExecutingMachine", module, 12, 1, nullptr},
        {RegExElement::classDescriptor(), L"RegExElement", module, 13, 1, nullptr},
        {PlainElement::classDescriptor(), L"PlainElement", module, 14, 2, RegExElement::classDescriptor()},
        {GroupedElement::classDescriptor(), L"GroupedElement", module, 15, 2, RegExElement::classDescriptor()},
        {ChoiceElement::classDescriptor(), L"ChoiceElement", module, 16, 2, RegExElement::classDescriptor()},
        {RepeatedElement::classDescriptor(), L"RepeatedElement", module, 17, 2, RegExElement::classDescriptor()},
        {PossiblyEscapedChar::classDescriptor(), L"PossiblyEscapedChar", module, 18, 1, nullptr},
        {RegularExpressionParser::classDescriptor(), L"RegularExpressionParser", module, 19, 1, nullptr},
        {RegularExpression::classDescriptor(), L"RegularExpression", module, 20, 1, nullptr},
    };
    for (const ClassRecordCase& c : records) expectClassRecord(c);
    // The handle is typed as the base element, so the descriptor must come from the object's
    // actual class.
    EXPECT_EQ(literal(L"a")->typeDescriptor(), PlainElement::classDescriptor());
    EXPECT_EQ(State::staticTypeInfo()->classIndex, 8);

    // The type table and the factory of the module.
    const _eHndl<_eModuleDescriptorData> descriptor = _eModuleRef(module).descriptor();
    ASSERT_TRUE(descriptor);
    // Indexes 0 to 20: the twenty classes above and RecordingControl. Asserted first, because the
    // lines below read entry 20.
    ASSERT_EQ(descriptor->typeTable.size(), 21);
    EXPECT_EQ(wide(descriptor->typeTable.at(7).typeName), L"RecordingControl");
    EXPECT_EQ(wide(descriptor->typeTable.at(20).typeName), L"RegularExpression");
    // The factory takes the same index as the type table. For 7 it makes a box around a
    // RecordingControl value, which starts out as beginRecording.
    const _eHndl<_eAny> made = _eModuleRef(module).makeObject(7);
    const auto* wrapper = dynamic_cast<const RecordingControl::_eWrapper*>(made.get());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->value, RecordingControl::beginRecording);
    startRegex();  // a second call changes nothing
    EXPECT_EQ(_eModuleRef(module).descriptor().get(), descriptor.get());
}

}  // namespace
