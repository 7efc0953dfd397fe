// Syntax elements: a flat list of tokens and the layout that turns it into
// source lines.  ElementBase holds the list, lays it out and writes it;
// what goes between two tokens, which tokens open and close blocks and which
// lines stand one level out are the decisions of a language, made by its
// subclass (ZorvaneElements for Zorvane).
//
// Two tokens mean something to the layout itself: a token that is exactly
// "\n" forces a line break before the next token and is not written, and a
// token that begins with the options' comment prefix is a comment, which
// always stands on a line of its own and is broken over continuation lines
// when it does not fit.
#pragma once

#include <cstdint>

#include "cpp/Alloc.hpp"
#include "cpp/Any.hpp"
#include "cpp/Seq.hpp"
#include "os/OsEnums.hpp"

namespace qzrt {
class Environment;
class FileRef;
}  // namespace qzrt

namespace qzuml {

class ImportOptions;

using Token = qzrt::_eSeq<wchar_t>;
using TokenList = qzrt::_eSeq<Token>;

class ElementBase : public qzrt::_eAny {
public:
    explicit ElementBase(const TokenList& tokenList) : tokens(tokenList) {}
    ElementBase(const ElementBase&) = default;
    ElementBase& operator=(const ElementBase&) = delete;

    const std::type_info& typeId() const override { return typeid(ElementBase); }
    // The same object, or another object of exactly this object's class with
    // an equal token list.
    bool equals(const qzrt::_eAnyBase* other) const override;
    const qzrt::_eClassDescriptor* typeDescriptor() const override;
    static const qzrt::_eClassDescriptor* classDescriptor();
    // Class 0 of the syntax-elements module, built once.
    static qzrt::_eHndl<qzrt::_eInstblTypeInfo> staticTypeInfo();

    // The text written for a token that is not a comment: the token itself.
    virtual Token tokenText(const Token& token) const;
    // What goes between `previous` and `token` on output: "", " " or "\n".
    virtual Token separator(const Token& previous, const Token& token, std::int32_t level,
                            const ImportOptions& options) const = 0;
    // A line starting with the token stands one level out.
    virtual bool outdentsLine(const Token& token) const = 0;
    virtual bool opensGroup(const Token& token) const = 0;
    // The lines after the token are one level deeper.
    virtual bool opensBlock(const Token& previous, const Token& token) const = 0;
    // The token itself is one level shallower, and so is what follows.
    virtual bool closesBlock(const Token& previous, const Token& token) const = 0;
    // Writes `lead` and the comment token, starting in `column` (the column
    // after the lead's indentation), breaking it over continuation lines that
    // are indented with spaces to that column and begin with the comment
    // prefix again.  Moves `column` to the end of the last line written; a
    // failed write stops it and lands in `result`.
    virtual void writeComment(qzrt::Environment& environment, qzrt::FileRef& file, const Token& lead,
                              const Token& comment, std::int64_t& column, const ImportOptions& options,
                              qzrt::FileError::_eEnum& result) const;
    // How many characters of a comment that does not fit stay on the current
    // line, given that `fits` more characters fit on it: at most `fits` and
    // more than the length of the comment prefix (the caller writes the rest
    // unbroken when `fits` is not more than that length).
    virtual std::int32_t commentBreak(const Token& comment, std::int32_t fits, const ImportOptions& options) const;

    // Lays the tokens out into lines and writes them, then one line feed.
    // `result` is FileError::success, or the error of the first failed
    // write, after which nothing more is written.
    void writeTo(qzrt::Environment& environment, qzrt::FileRef& file, const ImportOptions& options,
                 qzrt::FileError::_eEnum& result) const;

    // The token begins with the options' comment prefix (an empty prefix
    // makes every token a comment).
    static bool isComment(const Token& token, const ImportOptions& options);

    // The same object, or equal token lists.
    friend bool operator==(const ElementBase& a, const ElementBase& b);
    friend bool operator!=(const ElementBase& a, const ElementBase& b) { return !(a == b); }

    const TokenList tokens;
};

class ZorvaneElements : public ElementBase {
public:
    QZRT_ALLOCATED_CLASS(ZorvaneElements)

    // No tokens (the shared empty list).
    ZorvaneElements() : ElementBase(TokenList()) {}
    explicit ZorvaneElements(const TokenList& tokenList) : ElementBase(tokenList) {}
    explicit ZorvaneElements(const Token& token);
    // The token followed by the list.
    ZorvaneElements(const Token& token, const TokenList& tokenList);
    ZorvaneElements(const ZorvaneElements&) = default;

    qzrt::_eAnyBase* clone() const override;
    const std::type_info& typeId() const override { return typeid(ZorvaneElements); }
    const qzrt::_eClassDescriptor* typeDescriptor() const override;
    static const qzrt::_eClassDescriptor* classDescriptor();
    // Class 1 of the syntax-elements module, below ElementBase, built once.
    static qzrt::_eHndl<qzrt::_eInstblTypeInfo> staticTypeInfo();

    Token separator(const Token& previous, const Token& token, std::int32_t level,
                    const ImportOptions& options) const override;
    bool outdentsLine(const Token& token) const override;
    bool opensGroup(const Token& token) const override;
    bool opensBlock(const Token& previous, const Token& token) const override;
    bool closesBlock(const Token& previous, const Token& token) const override;

    using Handle = qzrt::_eHndl<ZorvaneElements>;
    using List = qzrt::_eSeq<Handle>;

    // The shared empty elements, built on first use.
    static Handle empty();
    static Handle appendTokens(const ZorvaneElements& elements, const TokenList& tokenList);
    static Handle concat(const ZorvaneElements& first, const ZorvaneElements& second);
    // The tokens of all, in list order.
    static Handle flatten(const List& list);
    // The first one's tokens, then for each further one the separator token
    // and its tokens; no tokens for an empty list.
    static Handle join(const List& list, const Token& separatorToken);
    // The number of tokens.
    static std::int32_t count(const ZorvaneElements& elements) { return elements.tokens.size(); }
};

}  // namespace qzuml
