// Texts as keys of the standard library's hash tables, for the tables that
// hold each name of a document once (the parser's names, the importer's
// normalised tag names).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "cpp/Btree_2"

namespace qzrt {

// Names longer than this are taken as texts that do not repeat: the tables
// of names leave them out, so that a document of many long distinct texts
// is not held twice.
constexpr int heldNameLimit = 64;

namespace detail {

// The characters of a text that is one leaf, or null.
inline const wchar_t* leafChars(const _eSeq<wchar_t>& s, int& n) {
    const _eBaseNode<wchar_t>* root = s.rootNode();
    if (root->level() != 0) return nullptr;
    const auto* leaf = static_cast<const _eLeafNode<wchar_t>*>(root);
    n = leaf->items.count;
    return leaf->items.items;
}

}  // namespace detail

// FNV-1a over the characters.
struct TextHash {
    std::size_t operator()(const _eSeq<wchar_t>& s) const noexcept {
        std::uint64_t h = 14695981039346656037ull;
        int n = 0;
        if (const wchar_t* p = detail::leafChars(s, n)) {
            for (int i = 0; i < n; ++i) h = (h ^ static_cast<std::uint32_t>(p[i])) * 1099511628211ull;
        } else {
            for (_eElementCursor<wchar_t> c(s.rootNode()); !c.done(); c.next())
                h = (h ^ static_cast<std::uint32_t>(c.current())) * 1099511628211ull;
        }
        return static_cast<std::size_t>(h);
    }
};

// The same characters.
struct TextEqual {
    bool operator()(const _eSeq<wchar_t>& a, const _eSeq<wchar_t>& b) const {
        int m = 0, n = 0;
        const wchar_t* p = detail::leafChars(a, m);
        const wchar_t* q = detail::leafChars(b, n);
        if (p && q) return m == n && std::equal(p, p + m, q);
        return a == b;
    }
};

}  // namespace qzrt
