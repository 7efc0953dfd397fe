// Class descriptors and type information of the B-tree node classes.
#include <gtest/gtest.h>

#include "typeinfo_fixture.hpp"

using namespace qztest;

namespace {

template <class T>
_eSeq<T> seqOf(int n, const T& x) {
    _eSeq<T> s;
    for (int i = 0; i < n; ++i) s.append(x);
    return s;
}

TEST(NodeDescriptor, LeafFirstBuildsTheBaseRecord) {
    using T = _ePair<int, bool>;  // used by no other test of this program
    const _eSeq<T> small = seqOf(2, T(1, true));
    const _eSeq<T> big = seqOf(40, T(1, true));
    ASSERT_GT(big.rootNode()->level(), 0);

    const _eClassDescriptor* leaf = small.rootNode()->typeDescriptor();
    EXPECT_EQ(leaf, _eNodeClasses<T>::leafDescriptor());
    EXPECT_EQ(leaf->level, 2);
    const _eClassDescriptor* base = leaf->parent;
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base, _eNodeClasses<T>::baseDescriptor());
    EXPECT_EQ(base->level, 1);
    EXPECT_EQ(base->parent, nullptr);
    EXPECT_EQ(W(leaf->typeInfo), L"LeafNode of pair of (int, bool)");
    EXPECT_EQ(W(base->typeInfo), L"BaseNode of pair of (int, bool)");
    EXPECT_EQ(W(_eClassName(leaf)), L"LeafNode");  // no template arguments

    // The branch gets a record of its own below the same base record, which
    // is not built again.
    const _eInstblTypeInfo* baseInfo = base->typeInfo.get();
    const _eClassDescriptor* branch = big.rootNode()->typeDescriptor();
    EXPECT_NE(branch, leaf);
    EXPECT_EQ(branch->parent, base);
    EXPECT_EQ(branch->level, 2);
    EXPECT_EQ(base->typeInfo.get(), baseInfo);
    EXPECT_EQ(W(branch->typeInfo), L"BranchNode of pair of (int, bool)");

    // Every later call: the same address, no count changed.
    const int held = leaf->typeInfo->count();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(seqOf(i + 1, T(0, false)).rootNode()->typeDescriptor(), leaf);
    EXPECT_EQ(leaf->typeInfo->count(), held);
}

TEST(NodeDescriptor, Getters) {
    const _eTypeInfoHndl first = _eNodeClasses<wchar_t>::leafTypeInfo();
    EXPECT_EQ(first->module.record(), btreeModuleRecord());
    EXPECT_EQ(first->classIndex, 1);
    EXPECT_EQ(first->from, 0);
    EXPECT_EQ(first->ref, 0);
    ASSERT_EQ(first->arguments.size(), 1);
    const _eFrom<_eTypeInfo> arg = first->arguments.at(0);
    ASSERT_EQ(arg->typeId(), typeid(_eInstblTypeInfo));
    EXPECT_EQ(static_cast<const _eInstblTypeInfo*>(arg.get())->classIndex, _eCodeChar);
    EXPECT_EQ(W(first), L"LeafNode of char");
    EXPECT_EQ(first->count(), 2);  // the static and the caller

    const _eTypeInfoHndl second = _eNodeClasses<wchar_t>::leafTypeInfo();
    EXPECT_NE(second.get(), first.get());
    EXPECT_TRUE(second->equals(first.get()));
    EXPECT_EQ(first->count(), 1);

    // Base, leaf and branch differ in the class index alone.
    const _eTypeInfoHndl base = _eNodeClasses<wchar_t>::baseTypeInfo();
    const _eTypeInfoHndl branch = _eNodeClasses<wchar_t>::branchTypeInfo();
    EXPECT_EQ(base->classIndex, 0);
    EXPECT_EQ(branch->classIndex, 2);
    EXPECT_TRUE(base->arguments == first->arguments);
    EXPECT_TRUE(branch->arguments == first->arguments);

    EXPECT_EQ(W(_eNodeClasses<_eSeq<_eSeq<wchar_t>>>::leafTypeInfo()), L"LeafNode of seq of seq of char");
    EXPECT_EQ(W(_eNodeClasses<_eHndl<_eInstblTypeInfo>>::baseTypeInfo()), L"BaseNode of InstblTypeInfo");
    EXPECT_EQ(W(_eNodeClasses<_eFrom<_eTemplateArgActual>>::leafTypeInfo()),
              L"LeafNode of from TemplateArgActual");
    EXPECT_EQ(W(_eNodeClasses<_eTypeTableEntry>::branchTypeInfo()), L"BranchNode of TypeTableEntry");
}

TEST(NodeDescriptor, ElementKinds) {
    // _eFrom: the argument is a private copy with "from" set.
    const _eTypeInfoHndl held = Circle::staticTypeInfo();
    const _eTypeInfoHndl leaf = _eNodeClasses<_eFrom<Circle>>::leafTypeInfo();
    EXPECT_EQ(leaf->arguments.at(0)->from, 1);
    EXPECT_EQ(leaf->arguments.at(0)->ref, 0);
    EXPECT_EQ(held->from, 0);
    EXPECT_EQ(Circle::staticTypeInfo()->from, 0);
    // A handle: the class's information, flags clear.
    const _eTypeInfoHndl h = _eNodeClasses<_eHndl<Circle>>::leafTypeInfo();
    EXPECT_TRUE(h->arguments.at(0)->equals(Circle::staticTypeInfo().get()));
    // An enumeration: one argument object for every getter.
    const _eTypeInfoHndl e0 = _eNodeClasses<Colour::_eEnum>::baseTypeInfo();
    const _eTypeInfoHndl e1 = _eNodeClasses<Colour::_eEnum>::leafTypeInfo();
    const _eTypeInfoHndl e2 = _eNodeClasses<Colour::_eEnum>::branchTypeInfo();
    EXPECT_EQ(e0->arguments.at(0).get(), Colour::staticTypeInfo().get());
    EXPECT_EQ(e1->arguments.at(0).get(), e0->arguments.at(0).get());
    EXPECT_EQ(e2->arguments.at(0).get(), e0->arguments.at(0).get());
    // A basic type: a new argument object on every call.
    const _eTypeInfoHndl i0 = _eNodeClasses<int>::leafTypeInfo();
    const _eTypeInfoHndl i1 = _eNodeClasses<int>::leafTypeInfo();
    EXPECT_NE(i0->arguments.at(0).get(), i1->arguments.at(0).get());
}

TEST(NodeOrder, ByNodeClass) {
    const _eSeq<int> intLeaf = seqOf(3, 7);
    const _eSeq<wchar_t> charLeaf = seqOf(3, L'x');
    const _eSeq<int> intBranch = seqOf(50, 7);
    const _eSeq<int> otherLeaf = seqOf(5, 9);
    const Circle circle;
    const auto* leaf = intLeaf.rootNode();
    const auto* branch = intBranch.rootNode();
    EXPECT_EQ(leaf->compare(otherLeaf.rootNode()), 1);      // same class
    EXPECT_EQ(leaf->compare(charLeaf.rootNode()), 1);       // "BaseNode" under two roots
    EXPECT_EQ(leaf->compare(branch), 2);                    // "LeafNode" after "BranchNode"
    EXPECT_EQ(branch->compare(leaf), 0);
    EXPECT_EQ(leaf->compare(&circle), 0);                   // "BaseNode" before "Shape"
    EXPECT_EQ(circle.compare(branch), 2);
    EXPECT_EQ(leaf->compare(nullptr), 2);
    EXPECT_NE(intLeaf.rootNode()->typeDescriptor()->parent, charLeaf.rootNode()->typeDescriptor()->parent);
}

TEST(NodeDescriptor, FailedBuildIsRetried) {
    using T = _eHndl<Flaky>;
    const _eSeq<T> s = seqOf(1, T());
    // The base record's getter succeeds, the leaf's fails: the base record
    // stays built and only the leaf record is tried again.
    Flaky::calls = 0;
    Flaky::failAt = 2;
    EXPECT_THROW(s.rootNode()->typeDescriptor(), std::bad_alloc);
    EXPECT_EQ(Flaky::calls, 2);
    const _eClassDescriptor* leaf = s.rootNode()->typeDescriptor();
    EXPECT_EQ(Flaky::calls, 3);  // the leaf getter alone
    EXPECT_EQ(leaf->level, 2);
    EXPECT_EQ(W(leaf->typeInfo), L"LeafNode of Flaky");
    EXPECT_EQ(W(leaf->parent->typeInfo), L"BaseNode of Flaky");
}

}  // namespace
