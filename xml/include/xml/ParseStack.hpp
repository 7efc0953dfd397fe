// The parse stack of the table-driven LR parser.
//
// Entries are kept bottom first; `top` counts the live ones.  A reduction
// lowers `top` by the length of the rule's right-hand side (`pop`) and the
// popped entries stay in place above it: the semantic action reads them with
// `valueAt` and writes the left-hand side's value through `entryAt(0)`.  The
// engine then makes that entry live again (`repush`) or drops the popped
// entries (`trim`).  Between two engine steps exactly `top` entries are held.
//
// The entries live in a vector owned by the stack: a copy of the stack (a
// copy of its parser) copies the entries and shares their values, so feeding
// one parser never changes the other's stack.
#pragma once

#include <cassert>
#include <cstdint>
#include <utility>
#include <vector>

#include "cpp/Any.hpp"
#include "cpp/TypeInfo.hpp"
#include "xml/ParseValues.hpp"

namespace qzrt {

// The module of the stack: 0 StackEntry, 1 ParseStack.
_eModuleRecord* parseStackModuleRecord();

struct StackEntry {
    // The state in which the entry's symbol was shifted; popping the entry
    // returns the parser to it.
    std::int32_t state = 0;
    // The symbol's value: the token for a terminal, the reduction's result
    // for a nonterminal.  Null only in a default-made entry.
    _eHndl<StackValue> value;

    StackEntry() = default;
    StackEntry(std::int32_t state, const _eHndl<StackValue>& value) : state(state), value(value) {}
    StackEntry(std::int32_t state, _eHndl<StackValue>&& value) : state(state), value(std::move(value)) {}

    // The order is that of `state` alone.
    friend bool operator<(const StackEntry& a, const StackEntry& b) noexcept { return a.state < b.state; }
    static int compare(const StackEntry& a, const StackEntry& b) noexcept {
        return a.state < b.state ? _eRankLess : a.state == b.state ? _eRankSame : _eRankGreater;
    }

    static _eTypeInfoHndl staticTypeInfo();
};

class ParseStack {
public:
    ParseStack() = default;

    static _eTypeInfoHndl staticTypeInfo();

    // Appends an entry; `entries` must hold exactly `top` entries.
    void push(StackEntry entry) {
        assert(static_cast<std::int32_t>(entries.size()) == top);
        entries.push_back(std::move(entry));
        ++top;
    }
    // Lowers `top` by n; the popped entries stay readable.
    void pop(std::int32_t n) {
        assert(n >= 0 && n <= top);
        top -= n;
    }
    // A copy of the entry at index top + i.
    StackEntry valueAt(std::int32_t i) const { return at(i); }
    // The entry at index top + i, for reading without a copy.
    const StackEntry& peek(std::int32_t i) const { return at(i); }
    // The entry at index top + i, to write.
    StackEntry& entryAt(std::int32_t i) {
        assert(top + i >= 0 && top + i < static_cast<std::int32_t>(entries.size()));
        return entries[static_cast<std::size_t>(top + i)];
    }
    bool isEmpty() const noexcept { return top == 0; }
    // Cuts the entries down to the first `top`.
    void trim() {
        if (static_cast<std::int32_t>(entries.size()) > top) entries.resize(static_cast<std::size_t>(top));
    }
    // The entry just above the old top becomes the top entry; any other
    // popped entries are dropped.
    void repush() {
        ++top;
        trim();
    }

    std::int32_t depth() const noexcept { return top; }
    // Entries held, the popped ones above `top` included.
    std::int32_t held() const noexcept { return static_cast<std::int32_t>(entries.size()); }

private:
    const StackEntry& at(std::int32_t i) const {
        assert(top + i >= 0 && top + i < static_cast<std::int32_t>(entries.size()));
        return entries[static_cast<std::size_t>(top + i)];
    }

    std::vector<StackEntry> entries;
    std::int32_t top = 0;
};

}  // namespace qzrt
