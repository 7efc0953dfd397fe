// Classes the stream does not know itself are found by name among the
// registered modules and made through the module's factory.
#include "cpp/TypeInfo.hpp"
#include "storage_fixtures.hpp"

using namespace storetest;

namespace {

_eModuleRecord itemModule;

class Item : public _eStorable {
public:
    QZRT_CLASS_TYPE_INFO(&itemModule, 0)
    QZRT_ROOT_DESCRIPTOR(Item)

    int value = 0;
    _eHndl<_eAnyBase> child;

    _eAnyBase* clone() const override { return new Item(*this); }
    const std::type_info& typeId() const override { return typeid(Item); }
    bool equals(const _eAnyBase* o) const override { return o == this; }
    void store(_eStoreStream& s) const override { s.writeStorableRef(*this, staticTypeInfo()); }
    void storeFields(_eStoreStream& s) const override {
        storeValue(s, value);
        storeHandle(s, child.get());
    }
    void load(_eFillStream& s) override {
        loadValue(s, value);
        child = s.readHandle();
    }
};

_eHndl<_eAny> makeItem(std::int32_t index) { return index == 0 ? _eHndl<_eAny>(new Item) : _eHndl<_eAny>(); }

_eModuleRegistration itemRegistration(itemModule, _eHeapTable(), _eTypeTableOf({_eTypeEntry(L"ModuleItem")}),
                                      _eInstantiationTable(), &makeItem);

}  // namespace

TEST(Modules, RootOfARegisteredModule) {
    _eHndl<Item> root(new Item);
    root->value = 42;
    _eHndl<Item> leaf(new Item);
    leaf->value = 7;
    root->child = leaf;
    Memory mem;
    _eHndl<SerialError> err;
    storeStorableToFile(*root, nullptr, mem.output(), 0, err);
    ASSERT_FALSE(err);
    const auto bytes = bytesOf(mem.bytes());
    EXPECT_EQ(std::vector<int>(bytes.begin() + 46, bytes.begin() + 46 + 13), cat({0x1A, 0x00, 0x0A}, ascii("ModuleItem")));
    _eHndl<_eAnyBase> back = loadStorableFromFile(nullptr, mem.input(), 0, 0);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->typeId(), typeid(Item));
    const Item& r = static_cast<const Item&>(*back);
    EXPECT_EQ(r.value, 42);
    ASSERT_TRUE(r.child);
    EXPECT_EQ(static_cast<const Item&>(*r.child).value, 7);
}

TEST(Modules, UnionOfAModuleClass) {
    _eHndl<Item> item(new Item);
    item->value = 3;
    Writer w;
    storeValue(*w.s, _eHndl<_eAnyBase>(item));
    EXPECT_EQ(w.bytes(), cat(cat({0x1A, 0x00, 0x0A}, ascii("ModuleItem")),
                             {0x0A, 0x10, 0x06, 0x05, 0x10, 0x06, 0x10, 0x03, 0x03, 0x04}));
    auto r = reader(w.mem);
    _eHndl<_eAnyBase> back;
    loadValue(*r, back);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->typeId(), typeid(Item));
    EXPECT_EQ(static_cast<const Item&>(*back).value, 3);
}

TEST(Modules, ABuiltinTypeWithoutAFactoryIsAMissingInstantiation) {
    // A union of type int: the built-in module makes no objects until the
    // wrappers install their factory.
    Memory m(bytesFrom({0x0A, 0x0F, 0x10, 0x05}));
    auto r = reader(m);
    try {
        r->readUnion(false);
        FAIL() << "no int objects without the wrappers";
    } catch (const _aVromExceptionWrapper& e) {
        EXPECT_TRUE(e.kind() == exMissingInstantiation || e.kind() == exMissingType) << e.kind();
    }
}
