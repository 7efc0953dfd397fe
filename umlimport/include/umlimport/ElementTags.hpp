// Tag names of XMI elements: the long package-qualified forms mapped onto the
// short "UML:" form, and the element class the factory chooses for a tag.
#pragma once

#include <unordered_map>

#include "cpp/Seq.hpp"
#include "xml/TextHash.hpp"

namespace qzuml {

// The element classes by their index in the element module's type table.
enum class ElementClassIndex : int {
    xmlElement = 0,
    elementCreation = 1,
    unrecognisedElement = 2,
    xmiRootElement = 3,
    xmiContentElement = 4,
    modelManagementModelElement = 5,
    fcNamespaceOwnedElement = 6,
    modelManagementPackageElement = 7,
    fcClassElement = 8,
    fcClassifierFeatureElement = 9,
    fcAttributeElement = 10,
    fcOperationElement = 11,
    fcAssociationElement = 12,
    fcGeneralizationElement = 13,
};

// The first of "Model_Management.", "Foundation.Core." and
// "Foundation.Data_Types." that the name begins with (case-sensitive) is
// replaced by "UML:"; other names are returned as they are.
qzrt::_eSeq<wchar_t> normaliseTagName(const qzrt::_eSeq<wchar_t>& name);

// normaliseTagName of the tag names of one document, each name that changes
// made once and shared by every element with that tag name (a name beyond
// qzrt::heldNameLimit characters is normalised afresh and not held).
class TagNameTable {
public:
    qzrt::_eSeq<wchar_t> normalised(const qzrt::_eSeq<wchar_t>& name);

private:
    std::unordered_map<qzrt::_eSeq<wchar_t>, qzrt::_eSeq<wchar_t>, qzrt::TextHash, qzrt::TextEqual> byName;
};

// The class of an element read from a start tag: a tag carrying "xmi.idref"
// is a reference and stays unrecognised; otherwise the normalised name
// chooses, unknown names giving unrecognisedElement.
ElementClassIndex classForStartTag(const qzrt::_eSeq<wchar_t>& normalisedName, bool hasIdref);

// The class of an element read from an empty-element tag.  A definition
// written in the short form (an "xmi.id" and no "xmi.idref") is the same
// element as its start-tag form with empty content, so it is chosen like a
// start tag; references (with "xmi.idref", or without "xmi.id") stay
// unrecognised.
ElementClassIndex classForEmptyTag(const qzrt::_eSeq<wchar_t>& normalisedName, bool hasId, bool hasIdref);

}  // namespace qzuml
