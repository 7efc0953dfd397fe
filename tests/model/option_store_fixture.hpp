// Storable helpers of the option storage tests: a holder of an option map
// (a class of the tests' own module) and a forger that writes any items
// under the type of a chosen class, so that hostile streams can be made.
#pragma once

#include <functional>

#include "model_fixture.hpp"

namespace qztest {

inline _eModuleRecord optionTestModuleRecord;

// A root object holding one option map.
class MapHolder : public _eStorable {
public:
    QZRT_CLASS_TYPE_INFO(&optionTestModuleRecord, 0)
    QZRT_ROOT_DESCRIPTOR(MapHolder)
    OptionMap options;

    _eAnyBase* clone() const override { return new MapHolder(*this); }
    const std::type_info& typeId() const override { return typeid(MapHolder); }
    bool equals(const _eAnyBase* o) const override { return o == this; }
    void store(_eStoreStream& s) const override { s.writeStorableRef(*this, staticTypeInfo()); }
    void storeFields(_eStoreStream& s) const override { storeOptionMap(s, options); }
    void load(_eFillStream& s) override { loadOptionMap(s, options); }
};

inline _eHndl<_eAny> makeOptionTestObject(std::int32_t) { return _eHndl<_eAny>(new MapHolder); }

inline const _eModuleRegistration optionTestModule(optionTestModuleRecord, _eHeapTable(),
                                                   _eTypeTableOf({_eTypeEntry(L"OptionMapHolder")}),
                                                   _eInstantiationTable(), &makeOptionTestObject);

// Writes `fields` as the fields of an object of class `type`.
class Forge : public _eStorable {
public:
    Forge(_eTypeInfoHndl (*type)(), std::function<void(_eStoreStream&)> f) : typeOf(type), fields(std::move(f)) {}
    _eAnyBase* clone() const override { return new Forge(*this); }
    const std::type_info& typeId() const override { return typeid(Forge); }
    bool equals(const _eAnyBase* o) const override { return o == this; }
    void store(_eStoreStream& s) const override { s.writeStorableRef(*this, typeOf()); }
    void storeFields(_eStoreStream& s) const override { fields(s); }
    void load(_eFillStream&) override {}

    _eTypeInfoHndl (*typeOf)();
    std::function<void(_eStoreStream&)> fields;
};

inline _eHndl<Forge> forge(_eTypeInfoHndl (*type)(), std::function<void(_eStoreStream&)> f) {
    return _eHndl<Forge>(new Forge(type, std::move(f)));
}

}  // namespace qztest
