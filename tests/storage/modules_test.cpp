// Classes the stream does not know itself are found by name among the
// registered modules and made through the module's factory.
#include "stream_error.hpp"
#include "cpp/TypeInfo.hpp"
#include "storage_fixture.hpp"

using namespace qztest;

namespace {

// Defined ahead of Item, whose type information takes its address, and ahead of the registration
// that fills it in.
_eModuleRecord itemModule;

class Item : public _eStorable {
public:
    // The 0 is Item's place in the module's type table, and the same number reaches makeItem. The
    // three must stay in step, or the name in the stream leads to another class.
    QZRT_CLASS_TYPE_INFO(&itemModule, 0)
    QZRT_ROOT_DESCRIPTOR(Item)

    int value = 0;
    _eHndl<_eAnyBase> child;

    _eAnyBase* clone() const override { return new Item(*this); }
    const std::type_info& typeId() const override { return typeid(Item); }
    // Equality is identity here, so the tests compare `value` instead of calling equals on a
    // loaded Item.
    bool equals(const _eAnyBase* o) const override { return o == this; }
    void store(_eStoreStream& s) const override { s.writeStorableRef(*this, staticTypeInfo()); }
    // Writes the fields in the order in which load reads them. The stream carries no field names,
    // so a change to one of the two methods needs the same change in the other.
    void storeFields(_eStoreStream& s) const override {
        storeValue(s, value);
        storeHandle(s, child.get());
    }
    void load(_eFillStream& s) override {
        loadValue(s, value);
        // Also takes a null handle, which is how the chain of children ends.
        child = s.readHandle();
    }
};

// Knows index 0 only. For "Style", index 1, it returns an empty handle, and the last test of this
// file relies on that.
_eHndl<_eAny> makeItem(std::int32_t index) { return index == 0 ? _eHndl<_eAny>(new Item) : _eHndl<_eAny>(); }

// A namespace-scope object, so the module is registered during static initialisation, before the
// first test runs. It stands after itemModule because objects in one source file are constructed
// in the order of their definitions.
_eModuleRegistration itemRegistration(itemModule, _eHeapTable(),
                                      _eTypeTableOf({_eTypeEntry(L"ModuleItem"), _eTypeEntry(L"Style")}),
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
    // 13 bytes are the declaration: the code, the two-byte length 10 and the ten letters of the
    // name.
    EXPECT_EQ(std::vector<int>(bytes.begin() + 46, bytes.begin() + 46 + 13), cat({0x1A, 0x00, 0x0A}, ascii("ModuleItem")));
    _eHndl<_eAnyBase> back = loadStorableFromFile(nullptr, mem.input(), 0, 0);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->typeId(), typeid(Item));
    const Item& r = static_cast<const Item&>(*back);
    EXPECT_EQ(r.value, 42);
    // The leaf's handle must be set before the next line dereferences it.
    ASSERT_TRUE(r.child);
    EXPECT_EQ(static_cast<const Item&>(*r.child).value, 7);
}

TEST(Modules, UnionOfAModuleClass) {
    _eHndl<Item> item(new Item);
    item->value = 3;
    Writer w;
    // The expected bytes after the declaration are 0x0A for the union with type index 6, then the
    // object as a handle: 0x05 with index 6 again, the int 3, 0x03 for the null child and 0x04 to
    // close.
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

// Stores the value as a universal union and reads it back.
_eHndl<_eAnyBase> unionRoundTrip(const _eHndl<_eAnyBase>& value, std::vector<int>* bytes = nullptr) {
    Writer w;
    storeValue(*w.s, value);
    // The caller may pass a vector to see the stored form as well; by default nothing is copied.
    if (bytes) *bytes = w.bytes();
    auto r = reader(w.mem);
    _eHndl<_eAnyBase> back;
    loadValue(*r, back);
    // After the value the input must be at its end, so reading one more code has to throw. If it
    // does not, loading took fewer items than storing wrote.
    EXPECT_THROW(r->readCvCode(), _aVromExceptionWrapper) << "items left behind";
    return back;
}

TEST(Modules, UnionsOfPlainValuesRoundTrip) {
    _eSeq<_eSeq<wchar_t>> list;
    list.append(str(L"x"));
    list.append(str(L"\u00E9t\u00E9"));
    // The values include edge cases of the stored forms: an int that needs four bytes, the highest
    // byte value, an empty string, a list of strings and an enumeration ordinal above 255.
    const _eHndl<_eAnyBase> values[] = {
        _eHndl<_eAnyBase>(new _eBasicTypeWrapper<int>(-40000)),
        _eHndl<_eAnyBase>(new _eBasicTypeWrapper<bool>(true)),
        _eHndl<_eAnyBase>(new _eBasicTypeWrapper<wchar_t>(L'\u20AC')),
        _eHndl<_eAnyBase>(new _eBasicTypeWrapper<double>(-2.5)),
        _eHndl<_eAnyBase>(new _eBasicTypeWrapper<unsigned char>(0xFF)),
        _eHndl<_eAnyBase>(new _eStorableWrapper<_eSeq<wchar_t>>(str(L"ab"))),
        _eHndl<_eAnyBase>(new _eStorableWrapper<_eSeq<wchar_t>>()),
        _eHndl<_eAnyBase>(new _eStorableWrapper<_eBytes>(bytesFrom({0, 0x80, 0xFF}))),
        _eHndl<_eAnyBase>(new _eStorableWrapper<_eSeq<_eSeq<wchar_t>>>(list)),
        _eHndl<_eAnyBase>(new FileError::_eWrapper(FileError::endOfFile)),
        _eHndl<_eAnyBase>(new OptionId::_eWrapper(static_cast<OptionId::_eEnum>(300))),
    };
    for (const auto& v : values) {
        SCOPED_TRACE(text(static_cast<const _eAny&>(*v).toString()));
        _eHndl<_eAnyBase> back;
        // An exception is turned into a failure that names the value, and the loop goes on, so one
        // bad type does not hide the results of the others.
        try {
            back = unionRoundTrip(v);
        } catch (const _aVromExceptionWrapper& e) {
            ADD_FAILURE() << "stream exception " << e.kind() << ": " << ::testing::PrintToString(text(e.message()));
            continue;
        }
        ASSERT_TRUE(back) << text(static_cast<const _eAny&>(*v).toString());
        // Type and content are checked separately, so a value that comes back under another type
        // is reported as such.
        EXPECT_TRUE(back->typeId() == v->typeId()) << text(static_cast<const _eAny&>(*v).toString());
        EXPECT_TRUE(back->equals(v.get())) << text(static_cast<const _eAny&>(*v).toString());
    }
}

TEST(Modules, UnionOfAnEnumerationOfAnUpperLayer) {
    // The project model's result codes: their own module registers with the
    // model, but a reader without it still finds and makes them.
    Memory m(bytesFrom(cat(cat({0x1A, 0x00, 0x08}, ascii("PmResult")), {0x0A, 0x10, 0x06, 0x0C, 0x10, 0x06, 0x07})));
    auto r = reader(m);
    // The bytes declare the name as type 6, then hold a union of type 6 with an enumeration item:
    // 0x0C, the type again and the ordinal 7.
    const _eHndl<_eAnyBase> back = r->readUnion(false);
    ASSERT_TRUE(back);
    // typeId gives the type of the enumeration itself, not that of the wrapper, although the
    // object is then cast to the wrapper.
    ASSERT_TRUE(back->typeId() == typeid(PmResult::_eEnum));
    EXPECT_EQ(static_cast<const PmResult::_eWrapper&>(*back).ordinal(), PmResult::FileWriteError);
}

TEST(Modules, UnionOfAnIntIsItsTypeIndexAndItem) {
    std::vector<int> bytes;
    // Passes `bytes` to get the stored form: 0x0A for the union, 0x0F for type index 0, which is
    // int, and 0x10 0x05 for the value 5.
    const _eHndl<_eAnyBase> back = unionRoundTrip(_eHndl<_eAnyBase>(new _eBasicTypeWrapper<int>(5)), &bytes);
    // A predefined type needs no declaration.
    EXPECT_EQ(bytes, (std::vector<int>{0x0A, 0x0F, 0x10, 0x05}));
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<const _eBasicTypeWrapper<int>&>(*back).value, 5);
}

// An object with no type information at all.
class Anonymous : public _eAnyBase {
public:
    _eAnyBase* clone() const override { return new Anonymous; }
    const std::type_info& typeId() const override { return typeid(Anonymous); }
    bool equals(const _eAnyBase* o) const override { return o == this; }
};

TEST(Modules, UnionOfAValueWithoutTypeIsAMissingType) {
    Writer w;
    EXPECT_EQ(qztest::streamError([&] { storeValue(*w.s, _eHndl<_eAnyBase>(new Anonymous)); }).first, exMissingType);
    // The type is looked up before anything is written, so the failed store leaves no half-written
    // union in the stream.
    EXPECT_TRUE(w.bytes().empty());
}

TEST(Modules, UnionOfAValueNoModuleMakesIsAMissingInstantiation) {
    // A rank value (type index 5): the built-in module makes no rank objects.
    Memory m(bytesFrom({0x0A, 0x10, 0x05, 0x0C, 0x10, 0x05, 0x01}));
    auto r = reader(m);
    // Index 5 is a predefined type, so the stream needs no declaration; the type is found and only
    // making the object fails.
    EXPECT_EQ(qztest::streamError([&] { r->readUnion(false); }).first, exMissingInstantiation) << "no rank objects";
    // A module whose factory gives no object for a class of its table.
    Memory m2(bytesFrom(cat(cat({0x1A, 0x00, 0x05}, ascii("Style")), {0x05, 0x10, 0x06, 0x04})));
    auto r2 = reader(m2);
    // "Style" stands in the table of itemModule, so the name is found, but makeItem returns an
    // empty handle for its index. The error then carries the class name as its text.
    EXPECT_EQ(qztest::streamError([&] { r2->readNonNullHandle(); }),
              std::make_pair(static_cast<int>(exMissingInstantiation), std::wstring(L"Style")));
}
