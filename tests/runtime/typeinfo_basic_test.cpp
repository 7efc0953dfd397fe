// Type informations: text forms, equality, order and the getter patterns.
#include <gtest/gtest.h>

#include <string>

#include "cpp/Btree_2"
#include "cpp/TypeInfo.hpp"
#include "cpp/btree/NodeTypeInfo.hpp"

using namespace qzrt;

namespace {

// Copies the sequence into a std::wstring, which can be compared directly with a wide literal.
std::wstring text(const _eSeq<wchar_t>& s) {
    std::wstring out;
    for (int i = 0; i < s.size(); ++i) out.push_back(s.at(i));
    return out;
}

std::wstring text(const _eTypeInfoHndl& t) { return text(t->toString()); }

// Argument names nest inside the outer name, and wchar_t reads as char. The two arguments of map
// stand in parentheses, while the single one of seq stands bare.
TEST(TypeInfoText, BasicAndGenericTypes) {
    EXPECT_EQ(text(_eInstblTypeInfo::forBasicType(2)), L"char");
    EXPECT_EQ(text(_eTypeInfoOf<_eSeq<wchar_t>>::get()), L"seq of char");
    EXPECT_EQ((text(_eTypeInfoOf<_eMap<int, wchar_t>>::get())), L"map of (int, char)");
    EXPECT_EQ(text(_eNodeClasses<_eSeq<wchar_t>>::leafTypeInfo()), L"LeafNode of seq of char");
}

}  // namespace
