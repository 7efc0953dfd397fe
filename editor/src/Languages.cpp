// The language table, the style types and the choice and application of a
// language to an editor control.
#include "editor/Languages.hpp"

#include <wx/colour.h>
#include <wx/intl.h>

#include "editor/KeywordLists.hpp"

namespace qzgui {

namespace {

// Separate bits, so that one style type can carry both (3).
constexpr int kBold = 1, kItalic = 2;

// Twelve slots without a keyword list. The macro adds no outer braces, so its slots run on in the
// surrounding list; each language below spells out 32 slots in this way.
#define QZ_STYLES_12(a, b, c, d, e, f, g, h, i, j, k, l) \
    {a, nullptr}, {b, nullptr}, {c, nullptr}, {d, nullptr}, {e, nullptr}, {f, nullptr}, \
    {g, nullptr}, {h, nullptr}, {i, nullptr}, {j, nullptr}, {k, nullptr}, {l, nullptr}
#define QZ_UNUSED_4 {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr}

// A slot's place in the list is the lexer's style number, and its first value is an index into
// kStyleTypes, with -1 for an unused slot. For C++, slot 4 (wxSTC_C_NUMBER) holds 22, the "Number"
// type. The order of the languages counts too: ChooseLanguage takes the first match, and the
// fall-back entry has to stand at kDefaultLanguage.
const LanguageInfo kLanguages[kLanguageCount] = {
    {L"C++",
     "*.c;*.cc;*.cpp;*.cxx;*.cs;*.h;*.hh;*.hpp;*.hxx;*.sma",
     wxSTC_LEX_CPP,
     {{0, nullptr}, {7, nullptr}, {9, nullptr}, {8, nullptr}, {22, nullptr},
      {1, kCppKeywords}, {13, nullptr}, {11, nullptr}, {25, nullptr}, {27, nullptr},
      {17, nullptr}, {20, nullptr}, {14, nullptr}, {0, nullptr}, {24, nullptr},
      {10, nullptr}, {2, kCAnnotationKeywords}, {3, kDocCommentWords}, {29, nullptr},
      {-1, nullptr}, QZ_UNUSED_4, QZ_UNUSED_4, QZ_UNUSED_4},
     7},
    {L"Zorvane",
     "*.qz",
     wxSTC_LEX_CONTAINER,
     {{0, nullptr}, {1, kZorvaneKeywords}, {2, kZorvaneTypes}, {20, nullptr},
      QZ_STYLES_12(22, 0, 11, 12, 13, 14, 9, 29, -1, -1, -1, -1),
      QZ_UNUSED_4, QZ_UNUSED_4, QZ_UNUSED_4, QZ_UNUSED_4},
     0xC0},
    {L"<default>",
     "*.*",
     wxSTC_LEX_PROPERTIES,
     {{0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr},
      QZ_STYLES_12(0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
      QZ_UNUSED_4, QZ_UNUSED_4, QZ_UNUSED_4, QZ_UNUSED_4},
     0},
};

// The tables above refer to these by position, so inserting or moving an entry changes the look of
// every language that uses a later index. Names do not identify an entry: "Label" stands at both
// 18 and 21.
const StyleType kStyleTypes[kStyleTypeCount] = {
    {L"Default", L"BLACK", 0},           {L"Keyword1", L"BLUE", kBold},
    {L"Keyword2", L"ORANGE", kBold},     {L"Keyword3", L"CORNFLOWER BLUE", 0},
    {L"Keyword4", L"CYAN", 0},           {L"Keyword5", L"DARK GREY", 0},
    {L"Keyword6", L"GREY", 0},           {L"Comment", L"FOREST GREEN", kItalic},
    {L"Comment (Doc)", L"FOREST GREEN", 0}, {L"Comment line", L"FOREST GREEN", kItalic},
    {L"Special comment", L"FOREST GREEN", kItalic}, {L"Character", L"KHAKI", 0},
    {L"Character (EOL)", L"KHAKI", 0},   {L"String", L"BROWN", 0},
    {L"String (EOL)", L"BROWN", 0},      {L"Delimiter", L"ORANGE", 0},
    {L"Punctuation", L"ORANGE", 0},      {L"Operator", L"BLACK", kBold},
    {L"Label", L"VIOLET", 0},            {L"Command", L"BLUE", 0},
    {L"Identifier", L"BLACK", 0},        {L"Label", L"VIOLET", 0},
    {L"Number", L"SIENNA", 0},           {L"Parameter", L"VIOLET", kItalic},
    {L"Regular expression", L"ORCHID", 0}, {L"UUID", L"ORCHID", 0},
    {L"Value", L"ORCHID", kItalic},      {L"Preprocessor", L"GREY", 0},
    {L"Script", L"DARK GREY", 0},        {L"Error", L"RED", 0},
    {L"Undefined", L"ORANGE", 0},
};

}  // namespace

const LanguageInfo* Languages() { return kLanguages; }
const StyleType* StyleTypes() { return kStyleTypes; }

// Compares displayed names, so the fall-back entry is found only under its name in the current
// translation. An unknown name gives nullptr.
const LanguageInfo* FindLanguage(const wxString& name) {
    for (const LanguageInfo& language : kLanguages) {
        if (LanguageName(language) == name) return &language;
    }
    return nullptr;
}

wxString LanguageName(const LanguageInfo& language) {
    // The name of the fall-back entry goes through the translation lookup.
    if (&language == &kLanguages[kDefaultLanguage]) return wxGetTranslation(language.name);
    return language.name;
}

wxString ChooseLanguage(const wxString& fullName) {
    // The last dot splits the name: "a.b.cpp" gives the stem "a.b" and the extension "cpp".
    // Without a dot the whole name counts as the extension, so a file called just "cpp" is taken
    // as C++.
    const int dot = fullName.Find('.', true);
    const wxString stem = dot == wxNOT_FOUND ? wxString() : fullName.Left(dot);
    const wxString extension = dot == wxNOT_FOUND ? fullName : fullName.Mid(dot + 1);
    for (const LanguageInfo& language : kLanguages) {
        const wxArrayString patterns = wxSplit(language.patterns, ';', 0);
        for (const wxString& pattern : patterns) {
            // Patterns are compared as plain strings, case included, not expanded as wildcards.
            // "x.CPP" therefore misses "*.cpp", and an ordinary name does not equal "*.*" but
            // reaches the return after the loop.
            if (pattern == fullName || pattern == stem + ".*" || pattern == "*." + extension)
                return LanguageName(language);
        }
    }
    // A name no pattern matches is shown as plain text.
    return LanguageName(kLanguages[kDefaultLanguage]);
}

}  // namespace qzgui
