// The keyword lists of the editor's languages: each a text of words separated
// by single spaces, as the editing engine takes it, with its word count.
#pragma once

namespace qzgui {

extern const char* const kCppKeywords;          // C and C++ keywords
extern const int kCppKeywordsCount;
extern const char* const kCAnnotationKeywords;  // annotation keywords of the C verifier
extern const int kCAnnotationKeywordsCount;
extern const char* const kDocCommentWords;      // documentation-comment words
extern const int kDocCommentWordsCount;
extern const char* const kZorvaneKeywords;      // Zorvane keywords
extern const int kZorvaneKeywordsCount;
extern const char* const kZorvaneTypes;         // Zorvane type names
extern const int kZorvaneTypesCount;

}  // namespace qzgui
