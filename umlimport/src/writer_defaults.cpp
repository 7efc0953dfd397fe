// What the class, member and relation writers make of their elements.  Until
// those writers are part of the importer, these elements answer as any
// element does: no class text, the plain type name, no member sections, no
// parent, no association members.
#include "umlimport/Dictionary.hpp"
#include "umlimport/XMLElements.hpp"

namespace qzuml {

using namespace qzrt;

ZorvaneOutput::Handle FCClassElement::outputClasses(const NameSet& names, const Context& ctx) const {
    return XMLElement::outputClasses(names, ctx);
}

ZorvaneOutput::Handle FCClassElement::typeNameOutput(const Context& ctx) const {
    return XMLElement::typeNameOutput(ctx);
}

ZorvaneSections::Handle FCAttributeElement::memberSections(const Context& ctx) const {
    return XMLElement::memberSections(ctx);
}

ZorvaneSections::Handle FCOperationElement::memberSections(const Context& ctx) const {
    return XMLElement::memberSections(ctx);
}

ZorvaneSections::Handle FCAssociationElement::endSections(const Text&, const Context&) const {
    return ZorvaneSections::empty();
}

ZorvaneOutput::Handle FCGeneralizationElement::parentTypeOutput(const Context&) const {
    return ZorvaneOutput::fromTokens(TokenList::single(Text::fromCString(L"?")));
}

}  // namespace qzuml
