// Decoding file bytes losslessly, encoding them back, and the tracked-lines
// log.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editor/FileDigest.hpp"
#include "editor/LineTracker.hpp"
#include "editor/TextCodec.hpp"

using namespace qzgui;

TEST(TextCodec, FilesComeBackByteForByte) {
    struct Case {
        std::string bytes;
        TextEncoding encoding;
        bool bom;
        std::string utf8;
    };
    const std::string nul("a\0b\n", 4);
    const Case cases[] = {
        {"x := 1;\n", TextEncoding::Utf8, false, "x := 1;\n"},
        {"\xEF\xBB\xBFk\xC3\xA9", TextEncoding::Utf8, true, "k\xC3\xA9"},
        {"caf\xE9", TextEncoding::Latin1, false, "caf\xC3\xA9"},
        {std::string("\xFF\xFE" "a\0\xE9\0", 6), TextEncoding::Utf16LE, true, "a\xC3\xA9"},
        {std::string("\xFE\xFF\0a\xD8\x3D\xDE\x00", 8), TextEncoding::Utf16BE, true,
         "a\xF0\x9F\x98\x80"},
        {std::string("\xFF\xFE\0\0a\0\0\0", 8), TextEncoding::Utf32LE, true, "a"},
        {std::string("\0\0\xFE\xFF\0\0\0a", 8), TextEncoding::Utf32BE, true, "a"},
        {nul, TextEncoding::Utf8, false, nul},
        {"a\r\nb\r\n", TextEncoding::Utf8, false, "a\r\nb\r\n"},
        {"", TextEncoding::Utf8, false, ""},
        // Overlong forms, surrogates and bad marked text fall back to Latin-1.
        {"\xC0\xAF", TextEncoding::Latin1, false, "\xC3\x80\xC2\xAF"},
        {"\xED\xA0\x80", TextEncoding::Latin1, false, "\xC3\xAD\xC2\xA0\xC2\x80"},
        {std::string("\xFF\xFE" "a", 3), TextEncoding::Latin1, false, "\xC3\xBF\xC3\xBE" "a"},
        {std::string("\xFF\xFE\x00\xDC", 4), TextEncoding::Latin1, false,
         std::string("\xC3\xBF\xC3\xBE\0\xC3\x9C", 7)},
    };
    for (const Case& c : cases) {
        const DecodedText decoded = DecodeFileBytes(c.bytes);
        EXPECT_EQ(decoded.encoding, c.encoding) << c.bytes;
        EXPECT_EQ(decoded.bom, c.bom) << c.bytes;
        EXPECT_EQ(decoded.utf8, c.utf8) << c.bytes;
        std::string back;
        ASSERT_TRUE(EncodeFileBytes(decoded.utf8.data(), decoded.utf8.size(), decoded.encoding,
                                    decoded.bom, back));
        EXPECT_EQ(back, c.bytes);
    }
}

TEST(TextCodec, EncodingRefusesWhatItCannotStore) {
    std::string out;
    const std::string euro = "caf\xC3\xA9 \xE2\x82\xAC";
    EXPECT_FALSE(FitsLatin1(euro.data(), euro.size()));
    EXPECT_FALSE(EncodeFileBytes(euro.data(), euro.size(), TextEncoding::Latin1, false, out));
    EXPECT_TRUE(EncodeFileBytes(euro.data(), euro.size(), TextEncoding::Utf8, false, out));
    EXPECT_EQ(out, euro);
    EXPECT_TRUE(FitsLatin1("caf\xC3\xA9", 5));
    EXPECT_FALSE(EncodeFileBytes("\xC3", 1, TextEncoding::Utf16LE, true, out));
    EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80", 4));
    EXPECT_TRUE(IsValidUtf8("\xF4\x8F\xBF\xBF", 4));
}

// The digest a file's bytes are compared by: the standard's test vectors,
// across the lengths where the padding takes a second block.
TEST(FileDigest, Sha256OfKnownTexts) {
    auto hex = [](const FileDigest& digest) {
        std::string text;
        for (unsigned char byte : digest) {
            static const char digits[] = "0123456789abcdef";
            text += digits[byte >> 4];
            text += digits[byte & 15];
        }
        return text;
    };
    const std::pair<std::string, const char*> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) EXPECT_EQ(hex(DigestBytes(c.first.data(), c.first.size())), c.second) << c.first.size();
    const std::string a(64, 'x'), b = a.substr(0, 63) + "y";
    EXPECT_NE(DigestBytes(a.data(), a.size()), DigestBytes(b.data(), b.size()));
}

TEST(LineTracker, MapsLinesThroughRecordedChanges) {
    LineTracker t;
    EXPECT_EQ(t.Map(3, 17), 17);  // never started
    t.Start(1);
    t.Record(10, 1);
    t.Record(11, 1);
    EXPECT_EQ(t.Map(1, 12), 14);
    EXPECT_EQ(t.Map(1, 9), 9);

    t.Clear(1);
    t.Record(4, -3);
    EXPECT_EQ(t.Map(1, 6), 4);
    EXPECT_EQ(t.Map(1, 9), 6);
    t.Record(4, 3);  // undoing the deletion
    EXPECT_TRUE(t.Changes(1)->empty());
    EXPECT_EQ(t.Map(1, 6), 6);
    EXPECT_EQ(t.Map(1, 9), 9);

    // A deleted block coming back restores the lines inside it.
    t.Record(4, -3);
    t.Record(2, 1);
    t.Record(5, 3);
    EXPECT_EQ(t.Map(1, 6), 7);

    t.Clear(1);
    t.Record(7, 1);
    t.Record(7, -1);
    EXPECT_TRUE(t.Changes(1)->empty());

    t.End(1);
    EXPECT_FALSE(t.IsTracking(1));
    EXPECT_EQ(t.Map(1, 12), 12);
}

// A mark notes the text as last saved, which is what a tool started then
// reads; lines it names map through the changes made since that save only.
TEST(LineTracker, MarksMapFromTheTextAsLastSaved) {
    LineTracker t;
    t.Mark(5, 0);  // no list: nothing
    EXPECT_FALSE(t.IsTracking(5));
    t.Start(0);
    t.Start(1);
    t.Mark(0, 3);     // a tool reads the text as loaded
    t.Record(1, 3);   // three lines typed at the top
    t.Saved();
    t.Record(5, 1);   // a line typed and not saved
    t.Mark(0, 7);     // the next tool reads the saved text
    t.Record(1, 2);
    EXPECT_EQ(t.Map(0, 10, 3), 16);
    EXPECT_EQ(t.Map(0, 10, 7), 13);
    EXPECT_EQ(t.Map(0, 10), 16);     // without a mark: the whole list
    EXPECT_EQ(t.Map(0, 10, 2), 16);  // a mark made before the list's first
    EXPECT_EQ(t.Map(1, 10, 7), 16);  // another id has no such mark

    // A change is not merged with one made before the save.
    t.Saved();
    t.Mark(0, 8);
    t.Record(1, -2);
    EXPECT_EQ(t.Changes(0)->size(), 4u);
    EXPECT_EQ(t.Map(0, 10, 8), 8);
    EXPECT_EQ(t.Map(0, 10, 7), 11);

    // Forgetting drops what came before a mark; earlier marks then count
    // from it.
    t.Forget(0, 7);
    EXPECT_EQ(t.Changes(0)->size(), 3u);
    EXPECT_EQ(t.Map(0, 10, 7), 11);
    EXPECT_EQ(t.Map(0, 10, 8), 8);
    EXPECT_EQ(t.Map(0, 10, 3), 11);
    t.Forget(0, 3);  // no longer held: nothing
    EXPECT_EQ(t.Changes(0)->size(), 3u);

    // Marks made without a save in between stand at one point.
    for (int mark = 9; mark < 1000; ++mark) t.Mark(0, mark);
    t.Record(1, 1);
    EXPECT_EQ(t.Map(0, 10, 500), 9);
    t.Forget(0, 999);
    EXPECT_EQ(t.Changes(0)->size(), 1u);
    EXPECT_EQ(t.Map(0, 10, 999), 9);
    EXPECT_EQ(t.Map(0, 10, 7), 9);

    // Loading the file again: the marks take the loaded text as it is.
    t.ClearAll();
    EXPECT_EQ(t.Map(0, 10, 999), 10);
    t.Record(1, 1);
    EXPECT_EQ(t.Map(0, 10, 999), 11);
    t.Clear(0);
    EXPECT_EQ(t.Map(0, 10, 999), 10);
}

// Edits at the start of a line and after it, as the editor records them:
// the line whose text starts where the tool's line did.
TEST(LineTracker, FollowsTheStartOfEachLinesText) {
    struct Edit {
        int line, delta;
        bool inside;
    };
    struct Case {
        const char* what;
        std::vector<Edit> edits;
        std::vector<std::pair<int, int>> lines;  // before, after
    };
    const Case cases[] = {
        {"a line end typed at the start of line 10", {{10, 1, false}}, {{9, 9}, {10, 11}, {11, 12}}},
        {"a line end typed in or at the end of line 10", {{10, 1, true}}, {{9, 9}, {10, 10}, {11, 12}}},
        {"two typed at the end of line 30", {{30, 1, true}, {31, 1, false}}, {{30, 30}, {31, 33}}},
        {"line 10's end deleted from inside it", {{10, -1, true}}, {{10, 10}, {11, 10}, {12, 11}}},
        {"lines 11-12 joined to 10 from inside it", {{10, -3, true}}, {{10, 10}, {12, 10}, {13, 10}, {14, 11}}},
        {"lines 10-12 deleted from the start of 10", {{10, -3, false}}, {{9, 9}, {10, 10}, {12, 10}, {13, 10}}},
        {"joined lines put back, with a line typed above meanwhile",
         {{10, -2, true}, {2, 1, false}, {11, 2, true}},
         {{10, 11}, {11, 12}, {12, 13}, {13, 14}}},
        {"deleted lines put back, with a line typed above meanwhile",
         {{10, -2, false}, {2, 1, false}, {11, 2, false}},
         {{10, 11}, {11, 12}, {12, 13}}},
        {"a line typed at the start of the line a joined one sits in",
         {{10, -1, true}, {10, 1, false}},
         {{10, 11}, {11, 11}, {12, 12}}},
        {"a line typed inside the line a joined one sits in, not putting it back",
         {{10, -2, true}, {5, 1, false}, {11, 1, true}},
         {{10, 11}, {11, 12}, {12, 12}, {13, 13}}},
        {"Return and Backspace at the end of a line", {{10, 1, true}, {10, -1, true}}, {{10, 10}, {11, 11}}},
        {"Return and Backspace at the start of a line", {{10, 1, false}, {10, -1, false}}, {{10, 10}, {11, 11}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineTracker t;
        t.Start(0);
        for (const Edit& e : c.edits) t.Record(e.line, e.delta, e.inside);
        for (const auto& line : c.lines) EXPECT_EQ(t.Map(0, line.first), line.second) << line.first;
    }
}

// Edits as the editor makes them, with their columns: text typed in front of
// a line's text since the tool read it is not that text, so a line end put in
// at or before where the line's own text begins takes the text down with it.
TEST(LineTracker, FollowsALinesTextPastWhatIsTypedInFrontOfIt) {
    enum Kind { Insert, Replace, Delete, Save, Mark };
    struct Step {
        Kind kind;
        int line = 0, column = 0, lines = 0, length = 0;  // length: tail or deleted
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::pair<int, int>> lines;  // before, after (from mark 1)
    };
    const Case cases[] = {
        {"typed at the start of line 10, then Return after it",
         {{Insert, 10, 0, 0, 4}, {Insert, 10, 4, 1, 0}},
         {{10, 11}, {11, 12}}},
        {"typed inside line 10, then Return after it",
         {{Insert, 10, 2, 0, 4}, {Insert, 10, 6, 1, 0}},
         {{10, 10}, {11, 12}}},
        {"typed at the start, then Return inside the line's own text",
         {{Insert, 10, 0, 0, 4}, {Insert, 10, 5, 1, 0}},
         {{10, 10}, {11, 12}}},
        {"typed at the start in two goes", {{Insert, 10, 0, 0, 2}, {Insert, 10, 2, 0, 3}, {Insert, 10, 5, 1, 0}},
         {{10, 11}}},
        {"typed at the start, some of it deleted", {{Insert, 10, 0, 0, 4}, {Delete, 10, 1, 0, 2}, {Insert, 10, 2, 1, 0}},
         {{10, 11}}},
        {"typed at the start, deleted into the line's text: Return there",
         {{Insert, 10, 0, 0, 4}, {Delete, 10, 2, 0, 4}, {Insert, 10, 2, 1, 0}},
         {{10, 11}}},
        {"typed at the start, deleted into the line's text: Return after it",
         {{Insert, 10, 0, 0, 4}, {Delete, 10, 2, 0, 4}, {Insert, 10, 3, 1, 0}},
         {{10, 10}}},
        {"lines pasted at the start, then Return after the pasted tail",
         {{Insert, 10, 0, 2, 3}, {Insert, 12, 3, 1, 0}},
         {{10, 13}, {11, 14}}},
        {"a line typed above and one joined above after typing at the start",
         {{Insert, 10, 0, 0, 4}, {Insert, 5, 0, 1, 0}, {Delete, 3, 2, 1, 1}, {Insert, 10, 4, 1, 0}},
         {{10, 11}, {11, 12}}},
        {"typed at the start of two lines, lines put in between them and above, going up",
         {{Insert, 10, 0, 0, 4},
          {Insert, 20, 0, 0, 4},
          {Insert, 15, 9, 1, 0},
          {Insert, 5, 9, 1, 0},
          {Insert, 11, 4, 1, 0},
          {Insert, 23, 4, 1, 0}},
         {{10, 12}, {20, 24}}},
        {"a line typed below after typing at the start",
         {{Insert, 10, 0, 0, 4}, {Insert, 10, 9, 1, 0}, {Insert, 10, 4, 1, 0}},
         {{10, 11}, {11, 13}}},
        {"Return after typing at the start of the line below",
         {{Insert, 11, 0, 0, 4}, {Insert, 11, 4, 1, 0}},
         {{10, 10}, {11, 12}}},
        {"typed over the line's start (a replacement)",
         {{Delete, 10, 0, 0, 4}, {Replace, 10, 0, 0, 4}, {Insert, 10, 4, 1, 0}},
         {{10, 10}}},
        {"typed over text typed in front of the line's text",
         {{Insert, 10, 0, 0, 4}, {Delete, 10, 0, 0, 2}, {Replace, 10, 0, 0, 3}, {Insert, 10, 5, 1, 0}},
         {{10, 11}}},
        {"a replacement with a line end in front of the line's text",
         {{Insert, 10, 0, 0, 4}, {Delete, 10, 1, 0, 1}, {Replace, 10, 1, 1, 0}},
         {{10, 11}}},
        {"typed and saved before the tool read the text: the line's own",
         {{Insert, 10, 0, 0, 4}, {Save}, {Mark}, {Insert, 10, 4, 1, 0}},
         {{10, 10}, {11, 12}}},
        {"typed after the tool read the text, then saved",
         {{Mark}, {Insert, 10, 0, 0, 4}, {Save}, {Insert, 10, 4, 1, 0}},
         {{10, 11}, {11, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineTracker t;
        t.Start(0);
        t.Mark(0, 1);
        for (const Step& s : c.steps) {
            if (s.kind == Insert || s.kind == Replace)
                t.Inserted({s.line, s.column}, s.lines, s.length, {}, s.kind == Replace);
            else if (s.kind == Delete)
                t.Deleted({s.line, s.column}, s.lines, s.length, {s.line + s.lines, 0});
            else if (s.kind == Save)
                t.Saved();
            else
                t.Mark(0, 1);
        }
        for (const auto& line : c.lines) EXPECT_EQ(t.Map(0, line.first, 1), line.second) << line.first;
    }

    // Where the text begins, and whether a line end took it down.
    LineTracker t;
    t.Start(0);
    EXPECT_EQ(t.Inserted({10, 0}, 0, 4), 0);
    EXPECT_EQ(t.TextStart(10), 4);
    EXPECT_EQ(t.Inserted({10, 5}, 1, 0), 0);
    EXPECT_EQ(t.TextStart(10), 4);
    EXPECT_EQ(t.Inserted({10, 4}, 1, 2), 1);
    EXPECT_EQ(t.TextStart(10), 0);
    EXPECT_EQ(t.TextStart(11), 2);
    EXPECT_EQ(t.TextStart(12), 0);
    t.Deleted({9, 3}, 1, 1, {10, 0});  // line 10 joined to 9: 11 is 10
    EXPECT_EQ(t.TextStart(10), 2);
    t.ClearAll();
    EXPECT_EQ(t.TextStart(10), 0);
}

// A line's own text starts after its leading blanks, and a replacement that
// holds what it took of the start of a line's text below line ends takes the
// line down: changes with the blanks and texts the editor gives.
TEST(LineTracker, FollowsIndentedTextThroughReplacements) {
    struct Step {
        bool insert;
        LineTracker::Place at;
        int lines = 0, length = 0;  // length: tail or deleted
        const char* text = "";
        bool replacement = false;
        LineTracker::Place end = {};  // a deletion over lines
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::pair<int, int>> lines;  // before, after
    };
    const Case cases[] = {
        {"Return right after the blanks", {{true, {10, 2, 2}, 1, 0, "\n"}}, {{10, 11}, {11, 12}}},
        {"Return inside the blanks", {{true, {10, 1, 2}, 1, 0, "\n"}}, {{10, 11}}},
        {"Return after the text's first character", {{true, {10, 3, 2}, 1, 0, "\n"}}, {{10, 10}, {11, 12}}},
        {"typed after the blanks, then Return behind it",
         {{true, {10, 2, 2}, 0, 1, "x"}, {true, {10, 3, 2}, 1, 0, "\n"}},
         {{10, 11}}},
        {"a blank-only line", {{true, {10, 3, 3}, 1, 0, "\n"}}, {{10, 11}}},
        {"a regular expression's line end in front of the text it took",
         {{false, {10, 0, 0}, 0, 4, "A085"}, {true, {10, 0, 0}, 1, 4, "BEFORE85\nA085", true}},
         {{10, 11}, {11, 12}}},
        {"a replacement without what it took",
         {{false, {10, 0, 0}, 0, 4, "A085"}, {true, {10, 0, 0}, 1, 1, "X\nY", true}},
         {{10, 10}, {11, 12}}},
        {"a replacement holding what it took before its line end",
         {{false, {10, 0, 0}, 0, 4, "A085"}, {true, {10, 0, 0}, 1, 5, "A085\nAFTER", true}},
         {{10, 10}, {11, 12}}},
        {"a paste over the text after the blanks",
         {{false, {10, 1, 1}, 0, 4, "A035"}, {true, {10, 1, 1}, 2, 4, "X\nY\nA035", true}},
         {{10, 12}, {11, 13}}},
        {"a paste over the blanks and the text",
         {{false, {10, 0, 1}, 0, 5, "\tA035"}, {true, {10, 0, 1}, 2, 5, "X\nY\n\tA035", true}},
         {{10, 12}}},
        {"the line above replaced by lines",
         {{false, {9, 0, 0}, 1, 4, "P12\n", false, {10, 0, 1}}, {true, {9, 0, 1}, 2, 0, "R1\nR2\n", true}},
         {{10, 11}, {11, 12}}},
        {"the line above typed over, then Return",
         {{false, {9, 0, 0}, 1, 4, "P13\n", false, {10, 0, 4}},
          {true, {9, 0, 4}, 0, 1, "N", true},
          {true, {9, 1, 0}, 1, 0, "\n"}},
         {{10, 10}, {11, 11}}},
        {"a line joined from inside the one above, then put back",
         {{false, {9, 3, 0}, 1, 1, "\n", false, {10, 0, 1}}, {true, {9, 3, 0}, 1, 0, "\n"}},
         {{9, 9}, {10, 10}, {11, 11}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineTracker t;
        t.Start(0);
        t.Mark(0, 1);
        for (const Step& s : c.steps) {
            if (s.insert)
                t.Inserted(s.at, s.lines, s.length, s.text, s.replacement);
            else
                t.Deleted(s.at, s.lines, s.length, s.lines > 0 ? s.end : s.at, s.text);
        }
        for (const auto& line : c.lines) EXPECT_EQ(t.Map(0, line.first, 1), line.second) << line.first;
    }
}

// Closing an editor without saving drops what was typed since the last save;
// the marks, made at saves, stay.
TEST(LineTracker, DroppingUnsavedChanges) {
    LineTracker t;
    t.Start(0);
    t.Mark(0, 1);
    t.Record(1, 2);
    t.Saved();
    t.Mark(0, 2);
    t.Record(1, 5);
    t.DropUnsaved();
    EXPECT_EQ(t.Changes(0)->size(), 1u);
    EXPECT_EQ(t.Map(0, 10, 1), 12);
    EXPECT_EQ(t.Map(0, 10, 2), 10);
}

TEST(LineTracker, RecordsEveryChange) {
    LineTracker t;
    t.Start(0);
    t.Start(2);
    for (int i = 0; i < 5000; ++i) t.Record(1 + 2 * i, 1);
    EXPECT_EQ(t.Changes(0)->size(), 5000u);
    // Line 20000 moved down by every insertion above it.
    EXPECT_EQ(t.Map(0, 20000), 25000);
    EXPECT_EQ(t.Map(2, 20000), 25000);
    t.ClearAll();
    EXPECT_TRUE(t.IsTracking(0));
    EXPECT_EQ(t.Map(0, 20000), 20000);
}
