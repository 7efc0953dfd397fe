// Shared helpers of the project-model tests: texts, option items and memory
// streams.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/Storage.hpp"
#include "model/OptionItem.hpp"
#include "os/OsLib.hpp"
#include "memory_streams.hpp"
#include "text.hpp"

namespace qztest {

using namespace qzrt;

inline _eSeq<wchar_t> S(const wchar_t* text) { return _eSeq<wchar_t>::fromCString(text); }
inline _eUnion T(const wchar_t* text) { return boxText(S(text)); }

// A sequence of texts as standard wide strings, for assertions.
inline std::vector<std::wstring> list(const _eSeq<_eSeq<wchar_t>>& s) {
    std::vector<std::wstring> out;
    for (int i = 0; i < s.size(); ++i) out.push_back(wide(s.at(i)));
    return out;
}

inline _eHndl<OptionItemData> data(const _eUnion& value, bool active) {
    return _eHndl<OptionItemData>(new OptionItemData(value, active));
}

// An item of the kind with the given entries (key, record).
inline _eHndl<OptionItem> itemOf(OptionType::_eEnum type,
                                 std::initializer_list<std::pair<int, _eHndl<OptionItemData>>> entries) {
    OptionValueMap values;
    for (const auto& e : entries) values.put(e.first, e.second);
    return _eHndl<OptionItem>(new OptionItem(type, values));
}

inline _eHndl<OptionItem> single(OptionType::_eEnum type, const _eUnion& value, bool active = true) {
    return _eHndl<OptionItem>(new OptionItem(type, value, active));
}

// "{0:'a'+,1:-}": each configuration as key, then the text in quotes or "-"
// for none, then "+" for active.
inline std::wstring shape(const OptionItem& item) {
    std::wstring out = L"{";
    const int n = item.values.size();
    for (int i = 0; i < n; ++i) {
        const auto p = item.values.pairAt(i);
        if (i > 0) out += L",";
        out += std::to_wstring(p.first) + L":";
        if (!p.second) {
            out += L"null";
            continue;
        }
        out += p.second->value ? L"'" + wide(unboxText(p.second->value.get())) + L"'" : L"-";
        if (p.second->active) out += L"+";
    }
    return out + L"}";
}

// Stores the root with a header; the bytes written.
inline _eBytes storeRoot(const _eAnyBase& root) {
    Memory mem;
    _eHndl<SerialError> err;
    storeStorableToFile(root, nullptr, mem.output(), 0, err);
    EXPECT_FALSE(err) << (err ? wide(err->text) : L"");
    return mem.bytes();
}

inline _eHndl<_eAnyBase> loadRoot(const _eBytes& bytes) {
    Memory mem(bytes);
    return loadStorableFromFile(nullptr, mem.input(), 0, 0);
}

inline const SerialError* asError(const _eHndl<_eAnyBase>& h) {
    return h && h->typeId() == typeid(SerialError) ? static_cast<const SerialError*>(h.get()) : nullptr;
}

// The process environment of the tests.
inline Environment& testEnvironment() {
    static _eHndl<Environment> env(new Environment(L"/usr/bin/qzgui-test"));
    return *env;
}

}  // namespace qztest
