// Helpers shared by the collection tests.
#pragma once

#include <cwchar>
#include <string>
#include <vector>

#include "btree_check.hpp"
#include "cpp/Btree_2"
#include "support.hpp"

namespace qztest {

using qzrt::_eCollection;
using qzrt::_eSeq;

using Str = _eSeq<wchar_t>;

// A runtime string of the characters of a wide literal.
inline Str S(const wchar_t* text) { return Str::fromLiteral(static_cast<int>(std::wcslen(text)), text); }
inline Str S(const std::wstring& text) { return Str::fromLiteral(static_cast<int>(text.size()), text.data()); }

inline std::wstring W(const Str& s) {
    std::wstring out;
    for (int i = 0; i < s.size(); ++i) out.push_back(s.at(i));
    return out;
}

template <class T>
std::vector<T> V(const _eCollection<T>& c) {
    std::vector<T> out;
    for (int i = 0; i < c.size(); ++i) out.push_back(c.rootNode()->at(i));
    return out;
}

// The reference count of a collection's root.
template <class T>
int refs(const _eCollection<T>& c) {
    return qzrt::_eRefCount(c.rootNode());
}

template <class T>
::testing::AssertionResult valid(const _eCollection<T>& c) {
    return checkTree(c.rootNode());
}

}  // namespace qztest
