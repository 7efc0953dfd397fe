// The document nodes on their own: texts of references, growing in place,
// copy on write, and equality across classes and locations.
#include <gtest/gtest.h>

#include <string>

#include "xml/Startup.hpp"
#include "xml/XMLNodes.hpp"

using namespace qzrt;

namespace {

_eHndl<Location> loc(int line, int column) { return _eHndl<Location>(new Location(line, column, nullptr)); }

SimpleTerminal tok(int c, int column = 1) { return SimpleTerminal(loc(1, column), c); }

std::wstring wide(const _eSeq<wchar_t>& s) {
    std::wstring w;
    for (int i = 0; i < s.size(); ++i) w += s.at(i);
    return w;
}

// The first digit goes in through the constructor and the rest through addDigit(), so the text
// must have at least one digit. The base is passed only with the later digits.
XMLNumber number(const std::string& digits, bool hex) {
    XMLNumber n(tok(digits[0]));
    for (std::size_t i = 1; i < digits.size(); ++i) n.addDigit(tok(digits[i]), hex);
    return n;
}

// The column applies to the first character only; the later ones are all made at column 1. Two
// names with the same text can thus differ just in where they start.
XMLString name(const std::string& text, int column = 1) {
    XMLString s(tok(text[0], column));
    for (std::size_t i = 1; i < text.size(); ++i) s.addChar(tok(text[i]));
    return s;
}

class Nodes : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so startXml() is called repeatedly in one process.
    void SetUp() override { startXml(); }
    const ReferenceContext context;
};

TEST_F(Nodes, CharacterReferencesGiveAllowedCharactersOnly) {
    // The value and the text are separate: "D800" keeps its value, but reads as U+FFFD because it
    // is not an allowed character. For "4294967361", which is 2^32 + 65, the value stops at
    // 0x110000, one past the highest code point, so a huge number can never come out as an "A".
    const struct {
        std::string digits;
        bool hex;
        std::int32_t value;
        wchar_t text;
    } cases[] = {
        {"65", false, 65, L'A'},
        {"41", true, 65, L'A'},
        {"041", true, 65, L'A'},
        {"4a", true, 74, L'J'},
        {"4A", true, 74, L'J'},
        {"9", false, 9, L'\t'},
        {"10FFFF", true, 0x10FFFF, static_cast<wchar_t>(0x10FFFF)},
        {"110000", true, 0x110000, static_cast<wchar_t>(0xFFFD)},
        {"0", false, 0, static_cast<wchar_t>(0xFFFD)},
        {"31", false, 31, static_cast<wchar_t>(0xFFFD)},
        {"D800", true, 0xD800, static_cast<wchar_t>(0xFFFD)},
        {"FFFE", true, 0xFFFE, static_cast<wchar_t>(0xFFFD)},
        // Would wrap round to 65 in 32 bits.
        {"4294967361", false, 0x110000, static_cast<wchar_t>(0xFFFD)},
        {"FFFFFFFFFFFFFFFF41", true, 0x110000, static_cast<wchar_t>(0xFFFD)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        const XMLCharReference ref(loc(1, 1), number(c.digits, c.hex));
        EXPECT_EQ(ref.value, c.value);
        EXPECT_EQ(wide(ref.text(context)), std::wstring(1, c.text));
    }
}

TEST_F(Nodes, EntityReferencesGiveCharactersOrMarkers) {
    // The five predefined names match exactly, by case and by length: "Amp" and "ampx" give
    // markers that keep the name readable in the text.
    const struct {
        const char* name;
        const wchar_t* text;
    } cases[] = {
        {"amp", L"&"},   {"lt", L"<"},  {"gt", L">"}, {"quot", L"\""}, {"apos", L"'"},
        {"Amp", L"[[EntityRef'Amp']]"}, {"foo", L"[[EntityRef'foo']]"}, {"ampx", L"[[EntityRef'ampx']]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const XMLEntityReference ref(loc(1, 1), name(c.name));
        EXPECT_EQ(wide(ref.name), std::wstring(c.name, c.name + std::char_traits<char>::length(c.name)));
        EXPECT_EQ(wide(ref.text(context)), c.text);
    }
    // Parameter-entity references always keep their marker.
    const XMLPEReference pe(loc(1, 1), name("amp"));
    EXPECT_EQ(wide(pe.text(context)), L"[[PERef'amp']]");
    XMLEntityValue value(loc(1, 1));
    // The reference is kept as a part of its own, so its marker comes out of that part's text.
    value.addPEReference(_eHndl<XMLPEReference>(new XMLPEReference(loc(1, 2), name("pe"))));
    EXPECT_EQ(wide(value.parts.at(0)->text(context)), L"[[PERef'pe']]");
}

TEST_F(Nodes, CloneThenAppendLeavesTheOriginal) {
    _eHndl<XMLCharData> data(new XMLCharData(tok('a')));
    _eHndl<XMLCharData> copy = data;
    // Until this call both handles share one node. Without it the appended "b" would show up in
    // data as well.
    copy.makeUnique();
    copy->addChar(tok('b'));
    EXPECT_EQ(wide(data->text), L"a");
    EXPECT_EQ(wide(copy->text), L"ab");

    _eHndl<XMLAttributeValue> value(new XMLAttributeValue(loc(1, 1)));
    value->addChar(tok('x'));
    _eHndl<XMLAttributeValue> other = value;
    other.makeUnique();
    // 38 is the decimal code of "&".
    other->addReference(_eHndl<XMLReference>(new XMLCharReference(loc(1, 3), number("38", false))));
    EXPECT_EQ(value->parts.size(), 1);
    // The text joins the parts in order, the character x and then the decoded reference.
    EXPECT_EQ(wide(other->text(context)), L"x&");
}

TEST_F(Nodes, EqualityNeedsTheSameClassLocationAndFields) {
    const XMLCharData data(tok('A'));
    const XMLCDSect section(loc(1, 1), XMLCharData(tok('A')));  // its text drops two characters
    XMLCharData same(tok('A'));
    EXPECT_TRUE(data.equals(&same));
    EXPECT_FALSE(data.equals(&section));
    // Same class and same text; only the column differs, and that is enough to make it unequal.
    const XMLCharData elsewhere(tok('A', 2));
    EXPECT_FALSE(data.equals(&elsewhere));
    // The cast yields an lvalue whose address can be taken, and the temporary name lives until the
    // end of the whole expression.
    EXPECT_FALSE(name("ab", 1).equals(&static_cast<const _eAnyBase&>(name("ab", 2))));

    // A and &#65; read the same but their parts differ in class.
    XMLAttributeValue chars(loc(1, 1)), refs(loc(1, 1));
    chars.addChar(tok('A'));
    refs.addReference(_eHndl<XMLReference>(new XMLCharReference(loc(1, 2), number("65", false))));
    EXPECT_EQ(wide(chars.text(context)), wide(refs.text(context)));
    EXPECT_FALSE(chars == refs);
    XMLAttributeValue moved(loc(1, 5));
    moved.addChar(tok('A'));
    EXPECT_FALSE(chars == moved);
    // Built separately with the same place and character, as the positive counterpart to the two
    // unequal values above.
    XMLAttributeValue twin(loc(1, 1));
    twin.addChar(tok('A'));
    EXPECT_TRUE(chars == twin);
    EXPECT_TRUE(chars.equals(&twin));
}

TEST_F(Nodes, AttributeListKeepsFirstValuesAndRepeatsOnce) {
    XMLAttributeList list(loc(1, 3));
    // Values are "0" to "4" in this order. The first x keeps "0"; the third and fourth names
    // repeat it and are noted once. X is a different name, as case counts, and sorts first because
    // capitals have lower codes.
    const char* names[] = {"x", "X", "x", "x", "b"};
    for (int i = 0; i < 5; ++i) {
        _eHndl<XMLAttributeValue> value(new XMLAttributeValue(loc(1, 10 + i)));
        value->addChar(tok('0' + i));
        list.addAttribute(XMLAttribute(name(names[i], 5 + i), value));
    }
    ASSERT_EQ(list.attributes.size(), 3);
    EXPECT_EQ(wide(list.attributes.pairAt(0).first), L"X");
    EXPECT_EQ(wide(list.attributes.at(name("x").text)->text(context)), L"0");
    ASSERT_EQ(list.repeatedNames.size(), 1);
    EXPECT_EQ(wide(list.repeatedNames.at(0)), L"x");
}

// The room of a map's single leaf beyond its pairs; -1 for a map of more
// than one node.
int spareRoom(const AttributeMap& map) {
    if (map.rootNode()->level() != 0) return -1;
    // The cast relies on the level check above: only a root at level 0 is a leaf.
    const auto& held = static_cast<const _eLeafNode<AttributeMap::Pair>*>(map.rootNode())->items;
    return held.capacity - held.count;
}

TEST_F(Nodes, FittedAttributeMapHoldsThePairsWithoutSpareRoom) {
    for (int n : {0, 1, 3, 4, 5, 8, 9, 31, 32, 33, 70}) {
        // The fitted map and the expected values are declared outside the block, so they remain
        // after the list has been destroyed at its end.
        AttributeMap fitted;
        _eSeq<_eHndl<XMLAttributeValue>> values;
        bool wasExact = false;
        {
            XMLAttributeList list(loc(1, 1));
            for (int i = 0; i < n; ++i) {
                _eHndl<XMLAttributeValue> value(new XMLAttributeValue(loc(1, 10 + i)));
                value->addChar(tok('a' + i % 26));
                values.append(value);
                // Counting from 1000 keeps the names distinct and equally long, from n1000 to
                // n1069 for the largest size.
                list.addAttribute(XMLAttribute(name("n" + std::to_string(1000 + i)), value));
            }
            // Measured before fitting. Both 0, a full leaf, and -1, a map of several nodes, count
            // as having nothing to give back.
            wasExact = spareRoom(list.attributes) <= 0;
            fitted = fittedAttributeMap(list.attributes);
            EXPECT_TRUE(equalAttributeMaps(fitted, list.attributes)) << n;
            // A map without room to give back is kept as it is.
            EXPECT_EQ(fitted.sameRoot(list.attributes), wasExact) << n;
            EXPECT_LE(spareRoom(fitted), 0) << n;
        }
        // The pairs outlive the list they were made in, each the value given.
        ASSERT_EQ(fitted.size(), n);
        // Compares addresses, so fitting must carry over the same value objects and not clones of
        // them.
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(fitted.at(name("n" + std::to_string(1000 + i)).text).get(), values.at(i).get()) << n << " " << i;
    }
}

}  // namespace
