// Properties, attribute declarations and operation declarations.
#include <cstdint>
#include <initializer_list>

#include "umlimport/ContentText.hpp"
#include "umlimport/Dictionary.hpp"
#include "umlimport/MemberOutput.hpp"
#include "umlimport/ReservedWords.hpp"
#include "umlimport/TypeNames.hpp"
#include "umlimport/WrittenNames.hpp"

namespace qzuml {

using namespace qzrt;

namespace {

TokenList tokens(std::initializer_list<Text> words) {
    TokenList list;
    for (const Text& w : words) list.append(w);
    return list;
}

ZorvaneOutput::Handle out(std::initializer_list<Text> words) { return ZorvaneOutput::fromTokens(tokens(words)); }

TagPath pathOf(std::initializer_list<const wchar_t*> tags) {
    TagPath path;
    for (const wchar_t* t : tags) path.append(lit(t));
    return path;
}

bool is(const Text& text, const wchar_t* word) { return text == lit(word); }

// The value of a bound written in decimal digits; absent for anything else
// and for a value beyond the int range.
bool boundValue(const Text& text, std::int32_t& value) {
    // On every path that returns false, value keeps what the caller put there, so callers have to
    // test the result before they use it.
    if (!isDigits(text)) return false;
    std::uint64_t v = 0;
    for (int i = 0; i < text.size(); ++i) {
        v = v * 10 + static_cast<std::uint64_t>(text.at(i) - L'0');
        // Testing after each digit keeps v below 2^31 before the next multiplication, so a text of
        // any length cannot overflow the 64-bit sum. 2147483647 passes, while 2147483648 is
        // rejected at its last digit.
        if (v > 0x7FFFFFFFu) return false;
    }
    value = static_cast<std::int32_t>(v);
    return true;
}

bool isIdentifierStart(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_';
}

}  // namespace

// ---- properties ---------------------------------------------------------------------------

Text propertyValue(const XMLElement& element, const Text& attribute, const Text& childTag, const Context& ctx) {
    // A property may stand as an attribute of the element or as a child element. The attribute
    // wins, and the child is then not looked at.
    if (element.hasAttribute(attribute)) return normalisedAttributeText(element, attribute, ctx);
    const ElementList children = element.content->childrenTagged(childTag);
    // No child or several children leave the value undecided, which is reported as "?". Callers
    // compare the result with known words, so "?" falls into their default case.
    if (children.size() != 1) return lit(L"?");
    static const Text valueAttribute = lit(L"xmi.value");
    const XMLElement& child = *children.at(0);
    // Within the child, an xmi.value attribute takes precedence over the text between its tags.
    if (child.hasAttribute(valueAttribute)) return normalisedAttributeText(child, valueAttribute, ctx);
    return child.content->text();
}

Text visibility(const XMLElement& element, const Context& ctx) {
    static const Text attribute = lit(L"visibility");
    static const Text tag = lit(L"UML:ModelElement.visibility");
    return propertyValue(element, attribute, tag, ctx);
}

// The declaration goes into the first section whatever the visibility is; only the accessor moves.
// It lands in the third section for public and in the second for protected. Any other value,
// including the "?" of an undecided property, leaves the accessor out.
ZorvaneSections::Handle visibilitySections(const Text& visibility, const ZorvaneOutput::Handle& declaration,
                                           const ZorvaneOutput::Handle& accessor) {
    const ZorvaneOutput::Handle none = ZorvaneOutput::empty();
    if (is(visibility, L"public"))
        return ZorvaneSections::Handle(new ZorvaneSections(declaration, none, accessor));
    if (is(visibility, L"protected"))
        return ZorvaneSections::Handle(new ZorvaneSections(declaration, accessor, none));
    return ZorvaneSections::Handle(new ZorvaneSections(declaration, none, none));
}

ZorvaneSections::Handle memberUnlessRefused(const ZorvaneSections::Handle& sections, int refusedBefore,
                                            std::size_t notedBefore, const wchar_t* what, const Text& name,
                                            const Context& ctx) {
    // The caller reads the counter before it asks for any written name, so an unchanged value
    // means that nothing in this member was refused.
    if (ctx.refusedNames == refusedBefore) return sections;
    if (ctx.refusals) {
        // Only entries added since the caller's snapshot are labelled. Earlier ones belong to
        // other members and keep their own kind and name.
        for (std::size_t i = notedBefore; i < ctx.refusals->size(); ++i) {
            (*ctx.refusals)[i].memberKind = lit(what);
            (*ctx.refusals)[i].memberName = name;
        }
    }
    // One refused name drops the whole member, declaration and accessor alike, rather than leaving
    // a partly written one in the output.
    return ZorvaneSections::empty();
}

// ---- attributes ---------------------------------------------------------------------------

Text initialValueText(const XMLElement& attribute, const Context& ctx) {
    static const TagPath path = pathOf({L"UML:Attribute.initialValue", L"UML:Expression"});
    const ElementList expressions = attribute.content->descendantsAlong(path);
    // The value is read only when the path leads to exactly one expression; otherwise it is "?",
    // as for an undecided property.
    if (expressions.size() != 1) return lit(L"?");
    return propertyValue(*expressions.at(0), lit(L"body"), lit(L"UML:Expression.body"), ctx);
}

Text literalText(const Text& literal) {
    const int n = literal.size();
    if (n == 0) return lit(L"?");
    const wchar_t last = literal.at(n - 1);
    // A long suffix is dropped only when the rest is an integer literal: 42L becomes 42, but a
    // name that happens to end in L stays whole.
    if ((last == L'L' || last == L'l') && isIntegerLiteral(literal.take(n - 1))) return literal.take(n - 1);
    // A quoted literal gets a backquote as its opening mark and keeps the closing quote, so 'a'
    // becomes `a'. The length test leaves the two-character '' unchanged, as there is nothing
    // between its quotes.
    if (n > 2 && literal.at(0) == L'\'' && last == L'\'') {
        Text quoted = lit(L"`");
        quoted.appendSeq(literal.slice(1, n - 2));
        quoted.append(L'`');
        return quoted;
    }
    return literal;
}

ZorvaneOutput::Handle typeWithMultiplicity(const XMLElement& element, const Text& multiplicityTag,
                                           const Text& typeTag, bool ref, const Context& ctx) {
    const ZorvaneOutput::Handle type = element.typeOutput(typeTag, ctx);
    TagPath path = TagPath::single(multiplicityTag);
    path.appendSeq(pathOf({L"UML:Multiplicity", L"UML:Multiplicity.range", L"UML:MultiplicityRange"}));
    const ElementList ranges = element.content->descendantsAlong(path);
    // Without exactly one range there is no multiplicity to express, so the bare type is returned.
    if (ranges.size() != 1) return type;
    const XMLElement& range = *ranges.at(0);
    std::int32_t lower = 0;
    std::int32_t upper = 0;
    const bool hasLower =
        boundValue(trimSpaces(propertyValue(range, lit(L"lower"), lit(L"UML:MultiplicityRange.lower"), ctx)), lower);
    const bool hasUpper =
        boundValue(trimSpaces(propertyValue(range, lit(L"upper"), lit(L"UML:MultiplicityRange.upper"), ctx)), upper);
    // The mark goes directly before the element type, so the set forms below wrap around it: "set
    // of ref T".
    const ZorvaneOutput::Handle typed = ref ? ZorvaneOutput::prependTokens(*type, tokens({lit(L"ref")})) : type;
    // An upper bound of 1 means a single value, not a set. The range 0..1 gives "T || void", and
    // 1..1 gives plain T, as does a lower bound that cannot be read.
    if (hasUpper && upper == 1) {
        if (hasLower && lower == 0) return ZorvaneOutput::appendTokens(*typed, tokens({lit(L"||"), lit(L"void")}));
        return typed;
    }
    // A nonzero lower bound becomes a constraint on the set's size: 2..* gives "those x : set of T
    // :- # x >= 2". The upper bound is not written, so 2..5 gives the same text. A lower bound
    // that is 0 or unreadable falls through to "set of T".
    if (hasLower && lower != 0) {
        const ZorvaneOutput::Handle head =
            ZorvaneOutput::prependTokens(*typed, tokens({lit(L"those"), lit(L"x"), lit(L":"), lit(L"set"), lit(L"of")}));
        return ZorvaneOutput::appendTokens(
            *head, tokens({lit(L":-"), lit(L"#"), lit(L"x"), lit(L">="), _eIntToString(lower)}));
    }
    return ZorvaneOutput::prependTokens(*typed, tokens({lit(L"set"), lit(L"of")}));
}

ZorvaneSections::Handle FCAttributeElement::memberSections(const Context& ctx) const {
    // Both snapshots must be taken before the first name is written; a refusal that happened
    // earlier would otherwise go unnoticed by memberUnlessRefused. Without a refusal list the
    // second snapshot is 0 and stays unused.
    const int refusedBefore = ctx.refusedNames;
    const std::size_t notedBefore = ctx.refusals ? ctx.refusals->size() : 0;
    const Text name = ctx.writtenName(elementName(*this, true), L"attribute", *this);
    const bool frozen = is(propertyValue(*this, lit(L"changeability"), lit(L"UML:StructuralFeature.changeability"), ctx),
                           L"frozen");
    ZorvaneOutput::Handle declaration;
    ZorvaneOutput::Handle accessor;
    // A frozen attribute is written as a constant with its initial value, "const n ^= 5 ;", with a
    // function as accessor. Its type and multiplicity do not appear in the output.
    if (frozen) {
        // White space round the value (a pretty-printed body element) is
        // not the value's; a line end inside it is refused as in a name.
        const Text modelValue = trimWhiteSpace(initialValueText(*this, ctx));
        // The converted text is passed together with the model's own value, since literalText may
        // have changed it, for example from 5L to 5.
        const Text value = ctx.writtenValue(literalText(modelValue), modelValue, *this);
        declaration = out({lit(L"const"), name, lit(L"^="), value, lit(L";")});
        accessor = out({lit(L"function"), name, lit(L";")});
    } else {
        // Any changeability other than frozen, a missing one included, makes a variable with a
        // selector as accessor: "var n : T ;" and "selector n ;".
        const ZorvaneOutput::Handle type = typeWithMultiplicity(*this, lit(L"UML:StructuralFeature.multiplicity"),
                                                                lit(L"UML:StructuralFeature.type"), false, ctx);
        declaration = ZorvaneOutput::concat(*out({lit(L"var"), name, lit(L":")}),
                                            *ZorvaneOutput::appendTokens(*type, tokens({lit(L";")})));
        accessor = out({lit(L"selector"), name, lit(L";")});
    }
    return memberUnlessRefused(visibilitySections(visibility(*this, ctx), declaration, accessor), refusedBefore,
                               notedBefore, L"attribute", elementName(*this, false), ctx);
}

// ---- operations ---------------------------------------------------------------------------

Text parameterKind(const XMLElement& parameter, const Context& ctx) {
    static const Text attribute = lit(L"kind");
    static const Text tag = lit(L"UML:Parameter.kind");
    return propertyValue(parameter, attribute, tag, ctx);
}

NameScope parameterNameScope(const ElementList& parameters) {
    NameScope scope;
    for (int i = 0; i < parameters.size(); ++i) {
        const Text model = elementName(*parameters.at(i), false);
        scope.add(model, safeIdentifier(model));
    }
    // The names are settled once, after the last one has been added, so that the whole list is
    // known by then.
    scope.settle();
    return scope;
}

ZorvaneOutput::Handle parameterListOutput(const ElementList& parameters, bool braces, const Context& ctx) {
    // An empty list still needs its braces after "build", while functions, operators and schemas
    // write no parentheses at all.
    if (parameters.size() == 0) return braces ? out({lit(L"{"), lit(L"}")}) : ZorvaneOutput::empty();
    static const Text typeTag = lit(L"UML:Parameter.type");
    // The parameters' names are one scope: none is written as another.
    struct ScopeSet {
        const Context& ctx;
        const ElementList* before;
        std::shared_ptr<const NameScope> beforeScope;
        ScopeSet(const Context& ctx, const ElementList& parameters)
            : ctx(ctx), before(ctx.parameterList), beforeScope(ctx.parameterScope) {
            // The context keeps a pointer to the caller's list, which may be a temporary such as
            // arguments.take(first). It is valid only during this call, which is why the
            // destructor must put the former pointer back.
            ctx.parameterList = &parameters;
            // A scope left from another list must not serve this one, so each list starts without
            // a scope.
            ctx.parameterScope.reset();
        }
        // Restoring in a destructor covers an exception as well as the normal return, and lets a
        // list be written while another is in progress.
        ~ScopeSet() {
            ctx.parameterList = before;
            ctx.parameterScope = beforeScope;
        }
        ScopeSet(const ScopeSet&) = delete;
        ScopeSet& operator=(const ScopeSet&) = delete;
    } scopeSet(ctx, parameters);
    ZorvaneOutput::Handle list = ZorvaneOutput::empty();
    for (int i = 0; i < parameters.size(); ++i) {
        const XMLElement& p = *parameters.at(i);
        TokenList piece;
        // The opening bracket is written as the first parameter's separator, so the closing one
        // after the loop always has a partner; the empty list has already returned.
        piece.append(i > 0 ? lit(L",") : lit(braces ? L"{" : L"("));
        piece.append(ctx.writtenName(elementName(p, true), L"parameter", p));
        if (!braces) {
            const Text kind = parameterKind(p, ctx);
            // Both out and inout parameters get "!" after the name, but only out repeats the word
            // after the colon: "( a : T , b ! : out T )". Constructor lists, written in braces,
            // ignore the kind.
            if (is(kind, L"inout") || is(kind, L"out")) piece.append(lit(L"!"));
            piece.append(lit(L":"));
            if (is(kind, L"out")) piece.append(lit(L"out"));
        } else {
            piece.append(lit(L":"));
        }
        list = ZorvaneOutput::concat(*ZorvaneOutput::appendTokens(*list, piece), *p.typeOutput(typeTag, ctx));
    }
    return ZorvaneOutput::appendTokens(*list, tokens({lit(braces ? L"}" : L")")}));
}

ZorvaneOutput::Handle returnTypeOutput(const ElementList& results, const Context& ctx) {
    // FCOperationElement calls this only with at least one result, so from there this branch means
    // several. The marker text goes into the output in place of a type.
    if (results.size() != 1) return out({lit(L":"), lit(L"[[Duplicate return declaration]]")});
    static const Text typeTag = lit(L"UML:Parameter.type");
    return ZorvaneOutput::prependTokens(*results.at(0)->typeOutput(typeTag, ctx), tokens({lit(L":")}));
}

namespace {

// A "return" parameter that names a type other than void.
bool namesResultType(const XMLElement& parameter, const Context& ctx) {
    static const Text typeTag = lit(L"UML:Parameter.type");
    const XMLcontent& content = *parameter.content;
    // The child may give its type as a value or as a reference, and neither may be void. If this
    // test fails, the type attribute below can still name a result.
    if (content.hasChildTagged(typeTag) && !is(content.childAttribute(typeTag, lit(L"xmi.value"), ctx), L"void") &&
        !is(content.childReferencedTypeName(typeTag, ctx), L"void"))
        return true;
    static const Text typeAttribute = lit(L"type");
    if (!parameter.hasAttribute(typeAttribute)) return false;
    const _eHndl<XMLElement> type = ctx.elementById(attributeText(parameter, typeAttribute, ctx));
    // An id that resolves to no element counts as no result, so the operation may end up as a
    // schema instead of a function.
    return type && !is(typeName(*type), L"void");
}

// A token of no text: the layout puts a space after it, by which an
// operator's name is kept apart from a "!" before it or a ":" or ";" after
// it ("schema ! = (...)", "operator ! : Integer"): joined, the lexer would
// read one operator of them.
const Text& apart() {
    static const Text none;
    return none;
}

// The operation's name, kept apart from a "!" before it (`afterMark`) and,
// where no parameter list follows (`last`), from the token after it, when it
// is an operator's.
ZorvaneOutput::Handle nameOutput(const Text& name, bool afterMark, bool last) {
    if (!isOperatorName(name)) return out({name});
    TokenList list;
    // An operator spelled with letters needs no gap before it, because a letter cannot merge with
    // the preceding "!".
    if (afterMark && !isIdentifierStart(name.at(0))) list.append(apart());
    list.append(name);
    if (last) list.append(apart());
    return ZorvaneOutput::fromTokens(list);
}

ZorvaneOutput::Handle joined(std::initializer_list<ZorvaneOutput::Handle> parts) {
    ZorvaneOutput::Handle all = ZorvaneOutput::empty();
    for (const ZorvaneOutput::Handle& p : parts) all = ZorvaneOutput::concat(*all, *p);
    return all;
}

}  // namespace

ZorvaneSections::Handle FCOperationElement::memberSections(const Context& ctx) const {
    const bool abstract = is(propertyValue(*this, lit(L"isAbstract"), lit(L"UML:Operation.isAbstract"), ctx), L"true");
    const int refusedBefore = ctx.refusedNames;
    const std::size_t notedBefore = ctx.refusals ? ctx.refusals->size() : 0;
    const Text ownName = elementName(*this, true);
    // A constructor is recognised by the model name "build" or by bearing the class's name. It is
    // written as "build" in either case, so its own name skips writtenName and is not subject to
    // refusal there.
    const bool constructor = is(elementName(*this, false), L"build") || ownName == ctx.className;
    const Text name = constructor ? ownName : ctx.writtenName(ownName, L"operation", *this, NameUse::operation);
    static const TagPath parameterPath = pathOf({L"UML:BehavioralFeature.parameter", L"UML:Parameter"});
    const ElementList parameters = content->descendantsAlong(parameterPath);
    ElementList arguments;
    ElementList results;
    // Stays true only while each argument is plainly "in"; out, inout and an undecided "?" all
    // clear it. It decides below whether a schema gets its "!".
    bool allIn = true;
    for (int i = 0; i < parameters.size(); ++i) {
        const XMLElement& p = *parameters.at(i);
        const Text kind = parameterKind(p, ctx);
        if (!is(kind, L"return")) {
            arguments.append(parameters.at(i));
            // A return parameter of type void is dropped here, so an operation that has only such
            // a one is treated as having no result.
            if (!is(kind, L"in")) allIn = false;
        } else if (namesResultType(p, ctx)) {
            results.append(parameters.at(i));
        }
    }

    ZorvaneOutput::Handle member;
    if (constructor) {
        member = joined({out({lit(L"build")}), parameterListOutput(arguments, true, ctx), out({lit(L"post"), lit(L"?")})});
    } else {
        const ZorvaneOutput::Handle none = ZorvaneOutput::empty();
        if (results.size() != 0) {
            const ZorvaneOutput::Handle body = abstract ? none : out({lit(L"^="), lit(L"?")});
            const ZorvaneOutput::Handle result = returnTypeOutput(results, ctx);
            const bool noArguments = arguments.size() == 0;
            // With a result, the name's first character picks the form: a letter or underscore
            // gives "function", anything else gives "operator".
            if (name.size() > 0 && isIdentifierStart(name.at(0))) {
                member = joined({out({lit(L"function")}), nameOutput(name, false, noArguments),
                                 parameterListOutput(arguments, false, ctx), result, body});
            } else if (arguments.size() == 1) {
                // With one argument the operator is written as a prefix, its symbol before the
                // operand: "operator - ( a : T ) : R".
                member = joined({out({lit(L"operator"), name}), parameterListOutput(arguments, false, ctx), result, body});
            } else {
                // With two or more arguments the first goes before the symbol and the others after
                // it: "operator ( a : T ) + ( b : T ) : R". With none, first is 0 and both lists
                // come out empty.
                const int first = arguments.size() > 0 ? 1 : 0;
                member = joined({out({lit(L"operator")}), parameterListOutput(arguments.take(first), false, ctx),
                                 nameOutput(name, false, noArguments), parameterListOutput(arguments.drop(first), false, ctx),
                                 result, body});
            }
        } else {
            const ZorvaneOutput::Handle tail = abstract ? none : out({lit(L"post"), lit(L"?")});
            // Without a result the operation becomes a schema. The gap after the name is needed
            // only if it is abstract and has no arguments, since ";" then follows directly;
            // otherwise a parameter list or "post" stands between.
            const ZorvaneOutput::Handle head = joined(
                {allIn ? out({lit(L"schema"), lit(L"!")}) : out({lit(L"schema")}),
                 nameOutput(name, allIn, arguments.size() == 0 && abstract)});
            member = joined({head, parameterListOutput(arguments, false, ctx), tail});
        }
        // At most one modifier is written: class scope comes before abstract, and abstract before
        // leaf. Constructors take none.
        Text modifier;
        if (is(propertyValue(*this, lit(L"ownerScope"), lit(L"UML:Feature.ownerScope"), ctx), L"classifier"))
            modifier = lit(L"nonmember");
        else if (abstract)
            modifier = lit(L"deferred");
        else if (is(propertyValue(*this, lit(L"isLeaf"), lit(L"UML:Operation.isLeaf"), ctx), L"true"))
            modifier = lit(L"final");
        if (modifier.size() != 0) member = ZorvaneOutput::prependTokens(*member, tokens({modifier}));
    }
    member = ZorvaneOutput::appendTokens(*member, tokens({lit(L";")}));

    const ZorvaneOutput::Handle none = ZorvaneOutput::empty();
    // The whole member goes into one section: third for public, second for protected, first for
    // everything else, an undecided "?" included.
    const Text v = visibility(*this, ctx);
    const ZorvaneSections::Handle sections(is(v, L"public")      ? new ZorvaneSections(none, none, member)
                                           : is(v, L"protected") ? new ZorvaneSections(none, member, none)
                                                                 : new ZorvaneSections(member, none, none));
    return memberUnlessRefused(sections, refusedBefore, notedBefore, L"operation", elementName(*this, false), ctx);
}

}  // namespace qzuml
