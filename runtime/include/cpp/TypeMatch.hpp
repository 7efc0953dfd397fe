// The template type matcher: finds, among all registered modules, the module
// and class that a type given by name denotes (findClass), and the module and
// entry of the instantiation table that lists a generic instance
// (findInstantiation).  One shared matcher, built on first use after every
// module has registered, serves the process.
#pragma once

#include <cstdint>

#include "cpp/Any.hpp"
#include "cpp/Module.hpp"
#include "cpp/Seq.hpp"
#include "cpp/TypeInfo.hpp"

namespace qzrt {

// One module that holds matching entries, and their indices (ascending).
class _eCandidateMDAnode : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(_eCandidateMDAnode)
    _eCandidateMDAnode(const _eHndl<_eModuleDescriptorData>& d, std::int32_t pos, const _eSeq<int>& idx)
        : descriptor(d), position(pos), indices(idx) {}
    QZRT_ROOT_DESCRIPTOR(_eCandidateMDAnode)
    _eAnyBase* clone() const override { return new _eCandidateMDAnode(descriptor, position, indices); }
    const std::type_info& typeId() const override { return typeid(_eCandidateMDAnode); }
    bool equals(const _eAnyBase* other) const override;
    QZRT_CLASS_TYPE_INFO(templateMatcherModuleRecord(), 1)

    _eHndl<_eModuleDescriptorData> descriptor;
    std::int32_t position;  // the module's index in the matcher's list
    _eSeq<int> indices;
};

class _eTemplateTypeMatcher : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(_eTemplateTypeMatcher)
    // Over the descriptors of all registered modules, newest first.
    _eTemplateTypeMatcher();
    explicit _eTemplateTypeMatcher(const _eSeq<_eHndl<_eModuleDescriptorData>>& list)
        : modules(list), modulePosition(0), instantiationIndex(0), found(0) {}
    QZRT_ROOT_DESCRIPTOR(_eTemplateTypeMatcher)
    _eAnyBase* clone() const override;
    const std::type_info& typeId() const override { return typeid(_eTemplateTypeMatcher); }
    bool equals(const _eAnyBase* other) const override;
    QZRT_CLASS_TYPE_INFO(templateMatcherModuleRecord(), 0)

    // The first module (in list order) whose type table holds entries equal
    // to `entry`, with their indices; null when none does.
    _eHndl<_eCandidateMDAnode> findClass(const _eTypeTableEntry& entry) const;
    // A candidate for every module whose instantiation table holds entries of
    // the entry's name, argument count and separators.
    _eSeq<_eHndl<_eCandidateMDAnode>> findInstantiationCandidates(const _eTypeTableEntry& entry) const;
    // Searches the modules oldest first, each table from its end, for an
    // instantiation that matches `typeInfo` by name; sets the result fields.
    void findInstantiation(const _eTypeInfo& typeInfo);

    // The type information of entry `index` of the descriptor's instantiation table.
    static _eHndl<_eUninstblTypeInfo> instantiationTypeInfo(const _eModuleDescriptorData& descriptor,
                                                             std::int32_t index);

    _eSeq<_eHndl<_eModuleDescriptorData>> modules;
    std::int32_t modulePosition;
    std::int32_t instantiationIndex;
    std::uint8_t found;
};

// A counted reference to the shared matcher.
_eHndl<_eTemplateTypeMatcher> templateTypeMatcher();
// The record `position` steps back from the newest one.
_eModuleRef moduleRecordAt(std::int32_t position) noexcept;
_eModuleRef stepBack(std::int32_t count, _eModuleRef record) noexcept;
inline _eModuleRef foundModuleRecord(const _eTemplateTypeMatcher& m) noexcept {
    return moduleRecordAt(m.modulePosition);
}

}  // namespace qzrt
