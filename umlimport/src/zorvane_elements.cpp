/*
 * Turns a flat list of word tokens into indented, line-wrapped source text. writeTo walks the
 * tokens once, carrying the nesting level, the column and the previous token; for each token it
 * asks the class's hooks for the gap before it and whether it opens or closes a block, then writes
 * gap and text together. ZorvaneElements answers those hooks from fixed word sets, so its block
 * structure depends on token spelling alone. Comments go through writeComment, which splits long
 * ones over several lines. The remaining functions build, join and compare token lists and write
 * nothing.
 */
#include "umlimport/ZorvaneElements.hpp"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "cpp/Set.hpp"
#include "cpp/TypeInfo.hpp"
#include "cpp/btree/SharedStatic.hpp"
#include "os/OsLib.hpp"
#include "umlimport/ImportOptions.hpp"
#include "umlimport/Modules.hpp"

namespace qzuml {

using namespace qzrt;

namespace {

using WordSet = _eSet<Token>;

WordSet wordSet(std::initializer_list<const wchar_t*> words) {
    WordSet set;
    for (const wchar_t* w : words) set.insert(Token::fromCString(w));
    return set;
}

// find gives a range of matches, so an empty range means the token is not in the set.
bool contains(const WordSet& set, const Token& token) {
    const WordSet::Range r = set.find(token);
    return r.first != r.second;
}

// The Zorvane word sets, each built once.
const WordSet& lineEndWords() {
    static const WordSet set =
        wordSet({L"confined", L"interface", L"abstract", L"internal", L"loop", L";", L"via", L"begin"});
    return set;
}
const WordSet& blockCloseWords() {
    static const WordSet set = wordSet({L"end", L"fi"});
    return set;
}
const WordSet& lineStartWords() {
    static const WordSet set =
        wordSet({L"confined", L"interface", L"abstract", L"internal", L"end", L"fi", L"via"});
    return set;
}
const WordSet& gluedAfterWords() {
    static const WordSet set = wordSet({L"[", L"{", L"(", L"!", L"."});
    return set;
}
const WordSet& gluedBeforeWords() {
    static const WordSet set = wordSet({L"}", L",", L")", L"]", L":", L";", L"."});
    return set;
}
// These four words are also in the line-end and line-start sets. That matters for the outdent,
// since writeTo only applies it when the gap before the token is a line break.
const WordSet& sectionWords() {
    static const WordSet set = wordSet({L"internal", L"abstract", L"interface", L"confined"});
    return set;
}
// via is in this set and in both line sets, so separator breaks the line on either side of it and
// what follows is indented one level deeper.
const WordSet& blockOpenWords() {
    static const WordSet set = wordSet({L"if", L"when", L"class", L"via", L"begin", L"loop", L"require"});
    return set;
}

const Token& lineBreak() {
    static const Token text = Token::fromLiteral(1, L"\n");
    return text;
}
const Token& blankLineBreak() {
    static const Token text = Token::fromLiteral(2, L"\n\n");
    return text;
}
const Token& space() {
    static const Token text = Token::fromLiteral(1, L" ");
    return text;
}

// The indentation of each nesting level, made as the layout reaches it.
class Indentations {
public:
    // Level 0 is the empty indentation put in here, so levels is never empty and at() can build on
    // its last entry.
    explicit Indentations(const Token& unit) : unit(unit) { levels.emplace_back(); }
    // Fills in the missing levels one unit at a time: with a unit of two spaces, at(3) on a fresh
    // object adds 2, 4 and 6 spaces and returns the last. The level must not be negative. The
    // reference is good only until a later call grows the vector, so use it before asking for
    // another level.
    const Token& at(std::int32_t level) {
        while (static_cast<std::int32_t>(levels.size()) <= level) levels.push_back(levels.back().concat(unit));
        return levels[static_cast<std::size_t>(level)];
    }

private:
    Token unit;
    std::vector<Token> levels;
};

}  // namespace

// ---- ElementBase -------------------------------------------------------------------

bool ElementBase::equals(const _eAnyBase* other) const {
    // Stricter than operator==: the dynamic types must match too, so two different element classes
    // holding the same tokens are unequal here but equal under operator==.
    if (other == this) return true;
    if (!other || other->typeId() != typeId()) return false;
    return *this == *static_cast<const ElementBase*>(other);
}

bool operator==(const ElementBase& a, const ElementBase& b) { return &a == &b || a.tokens == b.tokens; }

_eHndl<_eInstblTypeInfo> ElementBase::staticTypeInfo() {
    return _eSharedTypeInfo([] { return _eClassTypeInfo(syntaxElementsModuleRecord(), 0); });
}

const _eClassDescriptor* ElementBase::classDescriptor() {
    return _eDescriptorOf<ElementBase>(&ElementBase::staticTypeInfo, nullptr);
}

const _eClassDescriptor* ElementBase::typeDescriptor() const { return classDescriptor(); }

// The text written for a token, here the token unchanged. writeTo advances the column by the size
// of this result, while its wrapping test uses the size of the token itself.
Token ElementBase::tokenText(const Token& token) const { return token; }

bool ElementBase::isComment(const Token& token, const ImportOptions& options) {
    return token.startsWith(options.commentPrefix);
}

// Returns how many characters of the comment stay on this line. The search may start at index fits
// because the space found there moves to the next line, and the size() - 1 bound keeps it from
// reading past the end.
std::int32_t ElementBase::commentBreak(const Token& comment, std::int32_t fits, const ImportOptions& options) const {
    // Keep words whole: break before the last space that still fits and
    // leaves more than the prefix on this line, else fill the line.
    const std::int32_t lowest = std::max<std::int32_t>(3, options.commentPrefix.size() + 1);
    for (std::int32_t p = std::min(fits, comment.size() - 1); p >= lowest; --p)
        if (comment.at(p) == L' ') return p;
    return fits;
}

// Writes one comment starting at column, in pieces if it is too long. With prefix "//", width 16
// and start 4, twelve characters fit: "// alpha beta gamma" breaks at index 8 into "// alpha",
// then "// beta", then "// gamma", and column ends at 4 + 8 = 12. On a failed write, result gets
// the error and column keeps its old value.
void ElementBase::writeComment(Environment& environment, FileRef& file, const Token& lead, const Token& comment,
                               std::int64_t& column, const ImportOptions& options, FileError::_eEnum& result) const {
    const std::int64_t start = column;
    const std::int64_t fits = static_cast<std::int64_t>(options.lineWidth) - start;
    const std::int32_t prefixLength = options.commentPrefix.size();
    Token currentLead = lead;
    Token rest = comment;
    for (;;) {
        std::int32_t kept = rest.size();
        // Splitting needs room for more than the prefix. When the start column leaves none, the
        // comment is written whole and may run past the line width.
        if (start + rest.size() > options.lineWidth && fits > prefixLength) {
            kept = commentBreak(rest, static_cast<std::int32_t>(fits), options);
            // A break outside these bounds could never end.
            if (kept <= prefixLength || kept > fits) kept = rest.size();
        }
        FileError::_eEnum err = FileError::success;
        FileRef::writeString(environment, file, currentLead.concat(rest.take(kept)), err);
        if (err != FileError::success) {
            result = err;
            return;
        }
        if (kept == rest.size()) {
            column = start + kept;
            return;
        }
        // Continuation lines start at the same column as the first. After a break at a space, that
        // space leads the remainder and so separates it from the new prefix; after a break inside
        // a word, the prefix stands directly before the next character. Each round removes more
        // than the prefix it adds, so the loop ends.
        currentLead = lineBreak().concat(space().repeat(static_cast<int>(start)));
        rest = options.commentPrefix.concat(rest.drop(kept));
    }
}

void ElementBase::writeTo(Environment& environment, FileRef& file, const ImportOptions& options,
                          FileError::_eEnum& result) const {
    result = FileError::success;
    std::int32_t level = 0;
    std::int64_t column = 0;
    bool blankLine = false;
    bool lineStart = false;
    bool firstToken = true;
    Indentations indentations(options.indent);
    Token previous;
    for (_eElementCursor<Token> cursor(tokens.rootNode()); !cursor.done(); cursor.next()) {
        // The first failed write stops the layout, and result keeps that error.
        if (result != FileError::success) return;
        const Token token = _eElementTraits<Token>::copyOut(cursor.current());
        const bool first = firstToken;
        firstToken = false;
        // A newline token asks for a break and is not written itself, so a run of them gives a
        // single break. It also counts as the first token, which means a leading one puts a break
        // before the first word.
        if (token == lineBreak()) {
            lineStart = true;
            previous = token;
            continue;
        }
        const bool comment = isComment(token, options);
        Token gap;
        if (lineStart)
            gap = lineBreak();
        else if (!first)
            gap = separator(previous, token, level, options);

        // The level drops before the line is placed, so a closing word is indented like the line
        // that opened its block. A closing word with no open block leaves the level at 0.
        const bool closes = closesBlock(previous, token);
        if (closes && level > 0) --level;

        Token lead;
        if (gap == lineBreak()) {
            // At level 1 a section word goes to depth 0 while level stays 1, so the lines below it
            // return to depth 1. Testing level > 0 first keeps a negative depth away from
            // indentations.at.
            const std::int32_t depth = level > 0 && outdentsLine(token) ? level - 1 : level;
            const Token& indentation = indentations.at(depth);
            lead = (blankLine ? blankLineBreak() : lineBreak()).concat(indentation);
            column = indentation.size();
            blankLine = false;
        } else if (!comment && options.lineWidth < gap.size() + column + token.size()) {
            // The token would pass the line width: at width 80, column 75 and a gap of 1, five
            // characters make 81 and wrap, while four make 80 and stay. The gap is dropped and the
            // new line is indented one level deeper than its block. Comments skip this branch
            // because writeComment splits them itself.
            const Token& indentation = indentations.at(level + 1);
            lead = lineBreak().concat(indentation);
            column = indentation.size();
        } else {
            lead = gap;
            column += gap.size();
        }

        if (comment) {
            writeComment(environment, file, lead, token, column, options, result);
        } else {
            const Token text = tokenText(token);
            FileError::_eEnum err = FileError::success;
            FileRef::writeString(environment, file, lead.concat(text), err);
            if (err != FileError::success) result = err;
            column += text.size();
        }

        // The level rises only after the opening word is written, so that word keeps the outer
        // indentation. Closing a block down to level 0 or 1 requests a blank line, which stays
        // pending until the next gap that is a line break: after "end" the ";" is still glued on,
        // and the blank line follows it.
        if (opensBlock(previous, token))
            ++level;
        else if (closes && level < 2)
            blankLine = true;
        lineStart = false;
        previous = token;
    }
    if (result != FileError::success) return;
    // The text ends with one newline, even for an empty token list.
    FileRef::writeString(environment, file, lineBreak(), result);
}

// ---- ZorvaneElements ----------------------------------------------------------------

ZorvaneElements::ZorvaneElements(const Token& token) : ElementBase(TokenList::single(token)) {}

ZorvaneElements::ZorvaneElements(const Token& token, const TokenList& tokenList)
    : ElementBase(TokenList::single(token).concat(tokenList)) {}

_eAnyBase* ZorvaneElements::clone() const { return new ZorvaneElements(*this); }

_eHndl<_eInstblTypeInfo> ZorvaneElements::staticTypeInfo() {
    return _eSharedTypeInfo([] { return _eClassTypeInfo(syntaxElementsModuleRecord(), 1); });
}

const _eClassDescriptor* ZorvaneElements::classDescriptor() {
    return _eDescriptorOf<ZorvaneElements>(&ZorvaneElements::staticTypeInfo, &ElementBase::classDescriptor);
}

const _eClassDescriptor* ZorvaneElements::typeDescriptor() const { return classDescriptor(); }

// The order of the tests decides: line breaks are settled before glue, so a token after ";" starts
// a new line whatever it is, unless it has no text. The tokens f ( x , y ) ; come out as "f (x,
// y);", since "(" is glued to what follows it but not to what precedes it.
Token ZorvaneElements::separator(const Token& previous, const Token& token, std::int32_t,
                                 const ImportOptions& options) const {
    // A token of no text keeps the tokens on either side apart: it takes no
    // gap itself, and the token after it stands after a space.
    if (token.size() == 0) return Token();
    if (previous.size() == 0) return space();
    if (contains(lineEndWords(), previous)) return lineBreak();
    // A ";" after end or fi falls through to the glue test and gives "end;". The line then breaks
    // after the ";".
    if (contains(blockCloseWords(), previous) && !(token.size() == 1 && token.at(0) == L';')) return lineBreak();
    if (contains(lineStartWords(), token)) return lineBreak();
    if (isComment(token, options) || isComment(previous, options)) return lineBreak();
    if (contains(gluedAfterWords(), previous) || contains(gluedBeforeWords(), token)) return Token();
    return space();
}

bool ZorvaneElements::outdentsLine(const Token& token) const { return contains(sectionWords(), token); }

bool ZorvaneElements::opensGroup(const Token&) const { return false; }

bool ZorvaneElements::opensBlock(const Token&, const Token& token) const { return contains(blockOpenWords(), token); }

bool ZorvaneElements::closesBlock(const Token&, const Token& token) const {
    return contains(blockCloseWords(), token);
}

ZorvaneElements::Handle ZorvaneElements::empty() {
    return Handle(_eKeptObject<ZorvaneElements>([] { return new ZorvaneElements(); }));
}

ZorvaneElements::Handle ZorvaneElements::appendTokens(const ZorvaneElements& elements, const TokenList& tokenList) {
    return Handle(new ZorvaneElements(elements.tokens.concat(tokenList)));
}

ZorvaneElements::Handle ZorvaneElements::concat(const ZorvaneElements& first, const ZorvaneElements& second) {
    return Handle(new ZorvaneElements(first.tokens.concat(second.tokens)));
}

// Joins the token lists in order and skips null entries; an empty list gives an object with no
// tokens.
ZorvaneElements::Handle ZorvaneElements::flatten(const List& list) {
    TokenList all;
    for (_eElementCursor<Handle> cursor(list.rootNode()); !cursor.done(); cursor.next()) {
        const Handle elements = _eElementTraits<Handle>::copyOut(cursor.current());
        if (elements) all.appendSeq(elements->tokens);
    }
    return Handle(new ZorvaneElements(all));
}

// A null entry adds no tokens but still gets its separator: a, null, b joined with "," gives a , ,
// b. No separator is added before the first entry or after the last.
ZorvaneElements::Handle ZorvaneElements::join(const List& list, const Token& separatorToken) {
    TokenList all;
    const TokenList separatorList = TokenList::single(separatorToken);
    bool first = true;
    for (_eElementCursor<Handle> cursor(list.rootNode()); !cursor.done(); cursor.next()) {
        if (!first) all.appendSeq(separatorList);
        first = false;
        const Handle elements = _eElementTraits<Handle>::copyOut(cursor.current());
        if (elements) all.appendSeq(elements->tokens);
    }
    return Handle(new ZorvaneElements(all));
}

}  // namespace qzuml
