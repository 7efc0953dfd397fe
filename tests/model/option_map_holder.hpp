// A root object of the option tests' own module holding one option map, as
// a project holds its option maps.  Shared by the option storage tests and
// the option-loading fuzz target.
#pragma once

#include <cstdint>
#include <typeinfo>

#include "cpp/TypeInfo.hpp"
#include "model/OptionItem.hpp"
#include "storage/Storage.hpp"

namespace qztest {

inline qzrt::_eModuleRecord optionTestModuleRecord;

class MapHolder : public qzrt::_eStorable {
public:
    QZRT_CLASS_TYPE_INFO(&optionTestModuleRecord, 0)
    QZRT_ROOT_DESCRIPTOR(MapHolder)
    qzrt::OptionMap options;

    qzrt::_eAnyBase* clone() const override { return new MapHolder(*this); }
    const std::type_info& typeId() const override { return typeid(MapHolder); }
    bool equals(const qzrt::_eAnyBase* o) const override { return o == this; }
    void store(qzrt::_eStoreStream& s) const override { s.writeStorableRef(*this, staticTypeInfo()); }
    void storeFields(qzrt::_eStoreStream& s) const override { storeOptionMap(s, options); }
    void load(qzrt::_eFillStream& s) override { loadOptionMap(s, options); }
};

inline qzrt::_eHndl<qzrt::_eAny> makeOptionTestObject(std::int32_t) {
    return qzrt::_eHndl<qzrt::_eAny>(new MapHolder);
}

}  // namespace qztest
