// The editor's languages: the language table searched by file name, the
// style types that give each style its colours and font, and the choice of a
// language for a file name.
#pragma once

#include <wx/stc/stc.h>
#include <wx/string.h>

namespace qzgui {

struct LanguageStyle {
    int type;           // index into the style types, -1: left alone
    const char* words;  // keyword list of this style, or null
};

struct LanguageInfo {
    const wchar_t* name;
    const char* patterns;  // separated by ";"
    int lexer;
    LanguageStyle styles[32];
    int folds;  // fold flag bits
};

struct StyleType {
    const wchar_t* name;
    const wchar_t* foreground;  // background is white for every type
    int fontStyle;              // 1 bold, 2 italic, 4 underlined, 8 hidden
};

constexpr int kLanguageCount = 3;
constexpr int kDefaultLanguage = 2;
constexpr int kStyleTypeCount = 31;

// Fold flag bits and the lexer property each sets.
constexpr int kFoldComment = 1, kFoldCompact = 2, kFoldPreprocessor = 4, kFoldHtml = 16,
              kFoldHtmlPreprocessor = 32, kFoldCommentPython = 64, kFoldQuotesPython = 128;

const LanguageInfo* Languages();
const StyleType* StyleTypes();
const LanguageInfo* FindLanguage(const wxString& name);
wxString LanguageName(const LanguageInfo& language);
// The language of a file's full name (name and extension): patterns compare
// exactly, case matters; "<default>" when none matches.
wxString ChooseLanguage(const wxString& fullName);

}  // namespace qzgui
