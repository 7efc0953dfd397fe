// Stand-in classes for the tests of type information, class descriptors and
// the module registry, registered in two test modules of their own.
//
//   module "shapes" (registered first):
//     type table    0 Shape  1 Circle  2 Square  3 Disc  4 Circ  5 Flaky
//                   6 Box (one parameter)  7 Shape (a second entry, never used)
//     class tree    Shape > Circle > Disc;  Shape > Square;  Shape > Circ;
//                   Flaky (a root whose getter fails while armed)
//     instantiation 0 seq of char        1 map of (int, char) [RightArrow]
//                   2 seq of seq of char (template argument 0)
//                   3 seq of int         4 seq of from char   5 seq of int
//                   6 Box of (Union)     7 seq of ref char
//   module "others" (registered second):
//     type table    0 Circle (a root class of its own)  1 Box (one parameter)
//     instantiation 0 seq of char        1 Box of int
//
// Both modules make objects: `Made` records which hook made it.
#pragma once

#include <cwchar>
#include <string>

#include <gtest/gtest.h>

#include "stream_error.hpp"
#include "cpp/Btree_2"
#include "cpp/StdText.hpp"
#include "cpp/TypeInfo.hpp"
#include "cpp/TypeMatch.hpp"

namespace qztest {

using namespace qzrt;

inline _eSeq<wchar_t> S(const wchar_t* text) { return _eLiteral(text); }

inline std::wstring W(const _eSeq<wchar_t>& s) { return stdWide(s); }

template <class T>
std::wstring W(const _eHndl<T>& t) {
    return t ? W(t->toString()) : std::wstring(L"<null>");
}

inline _eModuleRecord shapesRecord;
inline _eModuleRecord othersRecord;

// ---- the class tree of the shapes module -------------------------------------------

class Shape : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(Shape)
    _eAnyBase* clone() const override { return new Shape(*this); }
    const std::type_info& typeId() const override { return typeid(Shape); }
    bool equals(const _eAnyBase* other) const override { return other && other->typeId() == typeId(); }
    QZRT_CLASS_TYPE_INFO(&shapesRecord, 0)
    QZRT_ROOT_DESCRIPTOR(Shape)
};

class Circle : public Shape {
public:
    _eAnyBase* clone() const override { return new Circle(*this); }
    const std::type_info& typeId() const override { return typeid(Circle); }
    QZRT_CLASS_TYPE_INFO(&shapesRecord, 1)
    QZRT_CHILD_DESCRIPTOR(Circle, Shape)
};

class Square : public Shape {
public:
    _eAnyBase* clone() const override { return new Square(*this); }
    const std::type_info& typeId() const override { return typeid(Square); }
    QZRT_CLASS_TYPE_INFO(&shapesRecord, 2)
    QZRT_CHILD_DESCRIPTOR(Square, Shape)
};

class Disc : public Circle {
public:
    _eAnyBase* clone() const override { return new Disc(*this); }
    const std::type_info& typeId() const override { return typeid(Disc); }
    QZRT_CLASS_TYPE_INFO(&shapesRecord, 3)
    QZRT_CHILD_DESCRIPTOR(Disc, Circle)
};

class Circ : public Shape {
public:
    _eAnyBase* clone() const override { return new Circ(*this); }
    const std::type_info& typeId() const override { return typeid(Circ); }
    QZRT_CLASS_TYPE_INFO(&shapesRecord, 4)
    QZRT_CHILD_DESCRIPTOR(Circ, Shape)
};

// A root class whose getter raises on its call number `failAt`.
class Flaky : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(Flaky)
    _eAnyBase* clone() const override { return new Flaky(*this); }
    const std::type_info& typeId() const override { return typeid(Flaky); }
    bool equals(const _eAnyBase* other) const override { return other && other->typeId() == typeId(); }
    static _eTypeInfoHndl staticTypeInfo() {
        if (++calls == failAt) throw std::bad_alloc();
        return _eRebuiltTypeInfo([] { return _eClassTypeInfo(&shapesRecord, 5); });
    }
    QZRT_ROOT_DESCRIPTOR(Flaky)

    static inline int failAt = 0;
    static inline int calls = 0;
};

// The root class "Circle" of the others module: the same name as the
// shapes module's Circle, in a chain of its own.
class LoneCircle : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(LoneCircle)
    _eAnyBase* clone() const override { return new LoneCircle(*this); }
    const std::type_info& typeId() const override { return typeid(LoneCircle); }
    bool equals(const _eAnyBase* other) const override { return other && other->typeId() == typeId(); }
    QZRT_CLASS_TYPE_INFO(&othersRecord, 0)
    QZRT_ROOT_DESCRIPTOR(LoneCircle)
};

// A class without a descriptor of its own.
class Plain : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(Plain)
    _eAnyBase* clone() const override { return new Plain(*this); }
    const std::type_info& typeId() const override { return typeid(Plain); }
    bool equals(const _eAnyBase* other) const override { return other && other->typeId() == typeId(); }
};

// An enumeration of the shapes module (its class index 0 is used for it).
struct Colour {
    enum _eEnum : int { red, green };
    QZRT_ENUM_TYPE_INFO(&shapesRecord, 0)
};

// What the modules' factories make: the module, the hook and the index.
class Made : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(Made)
    Made(const _eModuleRecord* m, bool inst, int i) : module(m), instance(inst), index(i) {}
    _eAnyBase* clone() const override { return new Made(*this); }
    const std::type_info& typeId() const override { return typeid(Made); }
    bool equals(const _eAnyBase* other) const override {
        if (!other || other->typeId() != typeId()) return false;
        const auto* o = static_cast<const Made*>(other);
        return module == o->module && instance == o->instance && index == o->index;
    }
    const _eModuleRecord* module;
    bool instance;
    int index;
};

// ---- type informations built by hand --------------------------------------------

inline _eTypeInfoHndl basic(int code) { return _eInstblTypeInfo::forBasicType(code); }

// The instance of a generic type information over the given arguments.
inline _eTypeInfoHndl instance(const _eTypeInfoHndl& generic, std::initializer_list<_eTypeInfoHndl> args) {
    _eSeq<_eTypeInfoHndl> list = _eSeq<_eTypeInfoHndl>::empty();
    for (const auto& a : args) list = _eSeq<_eTypeInfoHndl>::append1(list, a);
    return _eInstblTypeInfo::instantiate(generic, list);
}

// A copy of t with the given "from" and "ref" flags.
inline _eTypeInfoHndl flagged(_eTypeInfoHndl t, bool from, bool ref) {
    t.makeUnique();
    t->setFromRef(from, ref);
    return t;
}

// ---- module tables -----------------------------------------------------------------

inline _eFrom<_eTemplateArgActual> simpleArg(const wchar_t* name, bool ref = false, bool from = false) {
    return _eFrom<_eTemplateArgActual>(_eHndl<_eTemplateArgActual>(new _eSimpleTypeArg(S(name), ref, from)));
}
inline _eFrom<_eTemplateArgActual> entryArg(int entry, bool ref = false, bool from = false) {
    return _eFrom<_eTemplateArgActual>(_eHndl<_eTemplateArgActual>(new _eTemplateTypeArg(entry, ref, from)));
}
inline _eFrom<_eTemplateArgActual> unionArg(bool ref = false) {
    return _eFrom<_eTemplateArgActual>(_eHndl<_eTemplateArgActual>(new _eUnionArg(ref)));
}

inline _eInstantiationTableEntry inst(const wchar_t* name, std::initializer_list<_eSeparatorId::_eEnum> seps,
                                      std::initializer_list<_eFrom<_eTemplateArgActual>> args) {
    _eSeq<_eFrom<_eTemplateArgActual>> list;
    for (const auto& a : args) list.append(a);
    return _eInstantiationTableEntry(S(name), _eSeparators(seps), list);
}

inline _eInstantiationTable instTable(std::initializer_list<_eInstantiationTableEntry> entries) {
    _eInstantiationTable t;
    for (const auto& e : entries) t.append(e);
    return t;
}

inline _eHndl<_eAny> makeShapesObject(std::int32_t i) { return _eHndl<_eAny>(new Made(&shapesRecord, false, i)); }
inline _eHndl<_eAny> makeShapesInstance(std::int32_t i) { return _eHndl<_eAny>(new Made(&shapesRecord, true, i)); }
inline _eHndl<_eAny> makeOthersInstance(std::int32_t i) { return _eHndl<_eAny>(new Made(&othersRecord, true, i)); }

using Sep = _eSeparatorId;

inline _eModuleRegistration shapesModule(
    shapesRecord, _eHeapTable(),
    _eTypeTableOf({_eTypeEntry(L"Shape"), _eTypeEntry(L"Circle"), _eTypeEntry(L"Square"), _eTypeEntry(L"Disc"),
                   _eTypeEntry(L"Circ"), _eTypeEntry(L"Flaky"), _eTypeEntry(L"Box", 1), _eTypeEntry(L"Shape")}),
    instTable({inst(L"seq", {}, {simpleArg(L"char")}),
               inst(L"map", {Sep::RightArrow}, {simpleArg(L"int"), simpleArg(L"char")}),
               inst(L"seq", {}, {entryArg(0)}),
               inst(L"seq", {}, {simpleArg(L"int")}),
               inst(L"seq", {}, {simpleArg(L"char", false, true)}),
               inst(L"seq", {}, {simpleArg(L"int")}),
               inst(L"Box", {}, {unionArg()}),
               inst(L"seq", {}, {simpleArg(L"char", true)})}),
    &makeShapesObject, &makeShapesInstance);

inline _eModuleRegistration othersModule(othersRecord, _eHeapTable(),
                                         _eTypeTableOf({_eTypeEntry(L"Circle"), _eTypeEntry(L"Box", 1)}),
                                         instTable({inst(L"seq", {}, {simpleArg(L"char")}),
                                                    inst(L"Box", {}, {simpleArg(L"int")})}),
                                         nullptr, &makeOthersInstance);

}  // namespace qztest
