// The writers of Zorvane text for UML classes and their members: the pieces
// of a class declaration (modifiers, parents, members from associations),
// attribute and association-end declarations with their accessors,
// operation declarations, and the property readers they share.
//
// The element classes' own writer operations (FCClassElement::outputClasses
// and typeNameOutput, the memberSections of attributes and operations, the
// association's endSections and the generalization's parentTypeOutput) are
// built from these.  Nothing here reports or throws for incomplete UML: a
// missing or doubled item becomes "?" or a marker text in the output.
#pragma once

#include <cstddef>

#include "cpp/Btree_2"
#include "umlimport/XMLElements.hpp"
#include "umlimport/ZorvaneOutput.hpp"
#include "umlimport/ZorvaneSections.hpp"

namespace qzuml {

class Context;

// ---- properties -------------------------------------------------------------------------

// The property as the element's attribute `attribute`, else as its single
// child tagged `childTag` (that child's "xmi.value", or else its text); "?"
// when there is no such child or several.  Attribute values are read as XML
// reads them (normalisedAttributeText).
Text propertyValue(const XMLElement& element, const Text& attribute, const Text& childTag, const Context& ctx);
// The "visibility" property.
Text visibility(const XMLElement& element, const Context& ctx);
// A declaration in the abstract section and its accessor in the interface
// section ("public"), the confined section ("protected") or nowhere.
ZorvaneSections::Handle visibilitySections(const Text& visibility, const ZorvaneOutput::Handle& declaration,
                                           const ZorvaneOutput::Handle& accessor);
// The sections `sections` of one member, made under `ctx` since the context
// had refused `refusedBefore` names (Context::refusedNames); when the
// member refused a name of its own (its name, a parameter's, its value),
// none: the member is left out of its class, and each such refusal noted
// names the member (`what`, "operation", and its name as the model has it).
ZorvaneSections::Handle memberUnlessRefused(const ZorvaneSections::Handle& sections, int refusedBefore,
                                            std::size_t notedBefore, const wchar_t* what, const Text& name,
                                            const Context& ctx);

// ---- classes ------------------------------------------------------------------------------

// The "isLeaf" and "isAbstract" properties of a class are exactly "true".
bool isLeaf(const XMLElement& classElement, const Context& ctx);
bool isAbstract(const XMLElement& classElement, const Context& ctx);
// The members the associations with an end on the class give it, merged in
// the dictionary's order; empty for a class without "xmi.id".
ZorvaneSections::Handle associationSections(const XMLElement& classElement, const Context& ctx);
// "inherits" and the parents, separated by ",", in the dictionary's order;
// empty for a class without parents or without "xmi.id".
ZorvaneOutput::Handle inheritsClause(const XMLElement& classElement, const Context& ctx);

// ---- attributes -----------------------------------------------------------------------------

// The body of the attribute's single initial-value expression, or "?".
Text initialValueText(const XMLElement& attribute, const Context& ctx);
// A model literal as a Zorvane literal: "" gives "?", an integer with an
// "L"/"l" suffix loses it, a text of more than two characters between
// apostrophes goes between backquotes; anything else is kept.
Text literalText(const Text& literal);
// The element's type (the "type" attribute, else the single child tagged
// `typeTag`) with its multiplicity (under `multiplicityTag`): an optional
// value for 0..1, the type for 1..1, a set of at least n for a lower bound
// n > 0, else a set.  "ref" goes before the type when `ref` is set and the
// element has exactly one multiplicity range.  Bounds are decimal digits
// within the int range; anything else is no bound.
ZorvaneOutput::Handle typeWithMultiplicity(const XMLElement& element, const Text& multiplicityTag,
                                           const Text& typeTag, bool ref, const Context& ctx);

// ---- associations ---------------------------------------------------------------------------

// The association's ends that have a "UML:AssociationEnd.type" child, in
// document order.
ElementList typedEnds(const XMLElement& association);
// What the class of the own end (when it is the class of `classId`) gets for
// the far end: a variable when the far end is navigable, else nothing.
ZorvaneSections::Handle endPairSections(const XMLElement& ownEnd, const XMLElement& farEnd, const Text& classId,
                                        const Context& ctx);
// The variable for the far end and, when it is public or protected, its
// selector; its objects held by reference when `ref` is set.
ZorvaneSections::Handle endAttributeSections(const XMLElement& farEnd, bool ref, const Context& ctx);

// ---- operations -----------------------------------------------------------------------------

// The "kind" property of a parameter.
Text parameterKind(const XMLElement& parameter, const Context& ctx);
// The parameters between "{" "}" (braces: names and types only) or "(" ")"
// (with their passing marks); no parameters give "{" "}", or nothing.
ZorvaneOutput::Handle parameterListOutput(const ElementList& parameters, bool braces, const Context& ctx);
// ":" and the type of the one result, or ":" "[[Duplicate return
// declaration]]" for several.
ZorvaneOutput::Handle returnTypeOutput(const ElementList& results, const Context& ctx);

}  // namespace qzuml
