// Trimming, number tests and marker texts of element content.
#include <gtest/gtest.h>

#include <string>

#include "os/OsLib.hpp"
#include "umlimport/ContentText.hpp"

namespace {

using qzrt::runtimeString;

// Copies into a standard string, so that results can be compared with wide literals and printed on
// failure.
std::wstring str(const qzrt::_eSeq<wchar_t>& s) {
    std::wstring out;
    for (int i = 0; i < s.size(); ++i) out += s.at(i);
    return out;
}

// Tabs and line ends are kept, and they also shield the spaces behind them: " \t x \n " loses only
// its outermost spaces and becomes "\t x \n".
TEST(ContentText, TrimSpacesDropsSpacesOnly) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"  name  ", L"name"},   {L"name", L"name"},        {L"", L""},
        {L"    ", L""},           {L" a b ", L"a b"},        {L"\tname ", L"\tname"},
        {L" name\n", L"name\n"},  {L" \t x \n ", L"\t x \n"},
    };
    for (const Case& c : cases) EXPECT_EQ(str(qzuml::trimSpaces(runtimeString(c.in))), c.out) << c.in;
    EXPECT_EQ(str(qzuml::trimLeadingSpaces(runtimeString(L"  a  "))), L"a  ");
    EXPECT_EQ(str(qzuml::trimTrailingSpaces(runtimeString(L"  a  "))), L"  a");
}

// isDigits wants at least one digit and nothing else. isIntegerLiteral also takes one leading
// sign, but a sign alone, a second sign or a space fails. The last case is a digit outside ASCII,
// which both refuse.
TEST(ContentText, DigitsAndIntegerLiterals) {
    struct Case {
        const wchar_t* text;
        bool digits;
        bool integer;
    } cases[] = {
        {L"0", true, true},     {L"12345", true, true},  {L"", false, false},   {L"+", false, false},
        {L"-", false, false},   {L"+7", false, true},    {L"-42", false, true}, {L"1-2", false, false},
        {L"1.5", false, false}, {L"+-1", false, false},  {L" 1", false, false}, {L"1a", false, false},
        {L"--1", false, false}, {L"\x0661", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qzuml::isDigits(runtimeString(c.text)), c.digits) << c.text;
        EXPECT_EQ(qzuml::isIntegerLiteral(runtimeString(c.text)), c.integer) << c.text;
    }
}

// The flag picks the wording: true gives Missing, false gives Duplicate.
TEST(ContentText, MarkerTexts) {
    EXPECT_EQ(str(qzuml::elementMarker(qzuml::modelElementNameTag(), true)),
              L"?[[Missing Element 'UML:ModelElement.name']]");
    EXPECT_EQ(str(qzuml::elementMarker(runtimeString(L"UML:Class"), false)), L"?[[Duplicate Element 'UML:Class']]");
    EXPECT_EQ(str(qzuml::missingAttributeMarker(runtimeString(L"x"))), L"?[[Missing Attribute 'x']]");

    // The tags are expected in text order, joined by " or ". The closing brackets are part of this
    // string, so the checks below only put the opening words in front.
    const std::wstring eight =
        L"'UML:AssociationClass' or 'UML:Class' or 'UML:Classifier' or 'UML:DataType' or "
        L"'UML:Data_Types.Enumeration' or 'UML:Data_Types.Primitive' or 'UML:Data_Types.Structure' or "
        L"'UML:Interface']]";
    EXPECT_EQ(str(qzuml::elementMarkerIn(qzuml::classifierTags(), true)), L"?[[Missing Element " + eight);
    EXPECT_EQ(str(qzuml::elementMarkerIn(qzuml::classifierTags(), false)), L"?[[Duplicate Element " + eight);

    // With a single tag there is nothing to join, so the text has no " or ".
    qzuml::TagSet one;
    one.insert(runtimeString(L"UML:Package"));
    EXPECT_EQ(str(qzuml::elementMarkerIn(one, true)), L"?[[Missing Element 'UML:Package']]");
}

}  // namespace
