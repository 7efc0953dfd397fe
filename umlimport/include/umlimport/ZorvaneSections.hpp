// The generated text of the three member sections of a class body, carried
// from the member writers to the class writer.  The sections' keywords
// ("abstract", "confined", "interface") are not part of their token lists:
// the class writer adds them.
#pragma once

#include "cpp/Alloc.hpp"
#include "cpp/Any.hpp"
#include "umlimport/ZorvaneOutput.hpp"

namespace qzuml {

class ZorvaneSections : public qzrt::_eAny {
public:
    QZRT_ALLOCATED_CLASS(ZorvaneSections)

    using Handle = qzrt::_eHndl<ZorvaneSections>;

    // All three parts the shared empty output.
    ZorvaneSections();
    // Null parts are taken as the empty output.
    ZorvaneSections(const ZorvaneOutput::Handle& abstractPart, const ZorvaneOutput::Handle& confinedPart,
                    const ZorvaneOutput::Handle& interfacePart);
    ZorvaneSections(const ZorvaneSections&) = default;
    ZorvaneSections& operator=(const ZorvaneSections&) = delete;

    qzrt::_eAnyBase* clone() const override;
    const std::type_info& typeId() const override { return typeid(ZorvaneSections); }
    // The same object, or exactly a ZorvaneSections equal under operator==.
    bool equals(const qzrt::_eAnyBase* other) const override;
    const qzrt::_eClassDescriptor* typeDescriptor() const override;
    static const qzrt::_eClassDescriptor* classDescriptor();
    // Class 0 of the content module, built once.
    static qzrt::_eHndl<qzrt::_eInstblTypeInfo> staticTypeInfo();

    // The shared empty sections, built on first use.
    static Handle empty();
    // Every part: the first's tokens, then the second's.
    static Handle merge(const ZorvaneSections& first, const ZorvaneSections& second);

    // The three parts pairwise the same or equal outputs.
    friend bool operator==(const ZorvaneSections& a, const ZorvaneSections& b);
    friend bool operator!=(const ZorvaneSections& a, const ZorvaneSections& b) { return !(a == b); }

    const ZorvaneOutput::Handle abstractPart;
    const ZorvaneOutput::Handle confinedPart;
    const ZorvaneOutput::Handle interfacePart;
};

}  // namespace qzuml
