#!/usr/bin/env python3
"""Derives the XML reader's parse tables from its grammar.

Usage: gen_xml_tables.py [GRAMMAR [OUT_FILE]]

GRAMMAR defaults to tools/xml_grammar.txt and OUT_FILE to
xml/src/tables_generated.cpp (both beside this script's folder).  Writes the
reduce table, the action and goto rows and the two rule listings as constant
arrays, prints the tables' figures and stops with exit code 1 on a conflict.
Run once by hand; the output is committed.

The derivation is LALR(1) over the canonical LR(0) item sets, with three
refinements that save work per character:

- Only an item set that still expects a symbol (one of its items has the dot
  before the end) is a parser state.  A transition into a set that holds
  just one completed rule is a Shift Reduce on that rule.
- Unit bypass: a Shift Reduce on a one-symbol rule of action 0 is replaced by
  the same state's entry for the rule's left side (and so on along a chain).
- Skip: a Shift Reduce on a rule B ::= B X of action 5, 18 or 19 whose item
  with the dot after B is in the state's kernel consumes the symbol and keeps
  the state.

Completed items of a state get Reduce entries on their LALR(1) lookaheads;
the goto row of state 0 gets Halt on the start symbol.

States are numbered breadth-first from state 0.  A state's closure is built
in first-in first-out order from its kernel items sorted by (rule, dot),
appending each nonterminal's rules in rule order when the nonterminal first
stands after a dot; its successors are numbered in the order in which their
symbol first stands after a dot in that closure list.
"""
import os
import re
import sys

SHIFT, REDUCE, SH_RED, HALT, SKIP = 1, 2, 3, 4, 5
KIND_NAMES = {SHIFT: "Shift", REDUCE: "Reduce", SH_RED: "Shift Reduce", HALT: "Halt", SKIP: "Skip"}
ENUM_NAMES = {SHIFT: "shift", REDUCE: "reduce", SH_RED: "sh_red", HALT: "halt", SKIP: "skip"}
SKIP_ACTIONS = (5, 18, 19)
NT_BASE = 1000  # nonterminal k is the symbol NT_BASE + k inside this script


class GrammarError(Exception):
    pass


class Grammar:
    def __init__(self, path):
        self.tokens = {}
        self.nonterminals = []
        self.start = None
        self.lhs = []
        self.rhs = []
        self.length = []
        self.action = []
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                line = line.strip()
                if not line or line.startswith("#"):
                    continue
                try:
                    self._line(line)
                except GrammarError as e:
                    raise GrammarError("%s:%d: %s" % (path, number, e))
        self._check()

    def _line(self, line):
        words = line.split()
        if words[0] == "terminal":
            self.tokens[words[1]] = int(words[2])
        elif words[0] == "start":
            self.start = words[1]
        elif words[0] == "nonterminal":
            if int(words[1]) != len(self.nonterminals):
                raise GrammarError("nonterminals out of order")
            self.nonterminals.append(words[2])
        else:
            m = re.match(r'^(\d+) (\w+) =(.*)\[(\d+) (\d+)\]$', line)
            if not m:
                raise GrammarError("not a rule: " + line)
            if int(m.group(1)) != len(self.lhs):
                raise GrammarError("rules out of order")
            names = {n: k for k, n in enumerate(self.nonterminals)}
            if m.group(2) not in names:
                raise GrammarError("unknown nonterminal " + m.group(2))
            self.lhs.append(names[m.group(2)])
            self.rhs.append(tuple(self._symbols(m.group(3), names)))
            self.length.append(int(m.group(4)))
            self.action.append(int(m.group(5)))
            if len(self.rhs[-1]) != self.length[-1]:
                raise GrammarError("rule %s: the length says %d symbols" % (m.group(1), self.length[-1]))

    def _symbols(self, text, names):
        out = []
        for word in re.findall(r'"[^"]+"|\S+', text):
            if word.startswith('"'):
                out.extend(ord(c) for c in word[1:-1])
            elif word == "quote":
                out.append(34)
            elif word == "apostrophe":
                out.append(39)
            elif word in self.tokens:
                out.append(self.tokens[word])
            elif word in names:
                out.append(NT_BASE + names[word])
            else:
                raise GrammarError("unknown symbol " + word)
        return out

    def _check(self):
        for k in range(len(self.nonterminals)):
            if k not in self.lhs:
                raise GrammarError("nonterminal %s has no rule" % self.nonterminals[k])
        if any(a > b for a, b in zip(self.lhs, self.lhs[1:])):
            raise GrammarError("rules are not grouped by left side")
        self.start_nt = self.nonterminals.index(self.start)
        starts = [r for r, l in enumerate(self.lhs) if l == self.start_nt]
        if len(starts) != 1:
            raise GrammarError("the start symbol needs exactly one rule")
        self.start_rule = starts[0]
        self.rules_of = [[] for _ in self.nonterminals]
        for r, l in enumerate(self.lhs):
            self.rules_of[l].append(r)


def is_nt(symbol):
    return symbol >= NT_BASE


def first_sets(g):
    """FIRST (a bit set of terminal codes) and nullability of each nonterminal."""
    n = len(g.nonterminals)
    first = [0] * n
    nullable = [False] * n
    changed = True
    while changed:
        changed = False
        for r, rhs in enumerate(g.rhs):
            a = g.lhs[r]
            f, nul = seq_first(rhs, first, nullable)
            if f | first[a] != first[a]:
                first[a] |= f
                changed = True
            if nul and not nullable[a]:
                nullable[a] = True
                changed = True
    return first, nullable


def seq_first(symbols, first, nullable):
    f = 0
    for s in symbols:
        if not is_nt(s):
            return f | (1 << s), False
        f |= first[s - NT_BASE]
        if not nullable[s - NT_BASE]:
            return f, False
    return f, True


class Automaton:
    def __init__(self, g):
        self.g = g
        self.kernels = []      # state -> tuple of items, sorted
        self.closures = []     # state -> list of items, in closure order
        self.index = []        # state -> {item: position in closure}
        self.moves = []        # state -> [(symbol, ("state", n) or ("rule", r))] in numbering order
        self.completed_sets = set()
        number = {}
        start = ((g.start_rule, 0),)
        number[start] = 0
        self.kernels.append(start)
        s = 0
        while s < len(self.kernels):
            closure = self._closure(self.kernels[s])
            self.closures.append(closure)
            self.index.append({it: i for i, it in enumerate(closure)})
            order = []
            groups = {}
            for (r, d) in closure:
                if d < len(g.rhs[r]):
                    x = g.rhs[r][d]
                    if x not in groups:
                        groups[x] = []
                        order.append(x)
                    groups[x].append((r, d + 1))
            moves = []
            for x in order:
                kernel = tuple(sorted(groups[x]))
                if all(d == len(g.rhs[r]) for (r, d) in kernel):
                    if len(kernel) != 1:
                        raise GrammarError("an item set of only completed items: %r" % (kernel,))
                    self.completed_sets.add(kernel)
                    moves.append((x, ("rule", kernel[0][0])))
                    continue
                if kernel not in number:
                    number[kernel] = len(self.kernels)
                    self.kernels.append(kernel)
                moves.append((x, ("state", number[kernel])))
            self.moves.append(moves)
            s += 1
        self.goto = [dict(m) for m in self.moves]

    def _closure(self, kernel):
        g = self.g
        items = list(kernel)
        seen = set(items)
        expanded = set()
        i = 0
        while i < len(items):
            r, d = items[i]
            if d < len(g.rhs[r]) and is_nt(g.rhs[r][d]):
                b = g.rhs[r][d] - NT_BASE
                if b not in expanded:
                    expanded.add(b)
                    for r2 in g.rules_of[b]:
                        if (r2, 0) not in seen:
                            seen.add((r2, 0))
                            items.append((r2, 0))
            i += 1
        return items


def lookaheads(g, a):
    """LALR(1) lookahead sets (bit sets) of every item of every state."""
    first, nullable = first_sets(g)
    la = [[0] * len(c) for c in a.closures]
    edges = [[[] for _ in c] for c in a.closures]
    for s, closure in enumerate(a.closures):
        idx = a.index[s]
        for i, (r, d) in enumerate(closure):
            rhs = g.rhs[r]
            if d >= len(rhs):
                continue
            x = rhs[d]
            if is_nt(x):
                f, nul = seq_first(rhs[d + 1:], first, nullable)
                for r2 in g.rules_of[x - NT_BASE]:
                    j = idx[(r2, 0)]
                    la[s][j] |= f
                    if nul:
                        edges[s][i].append((s, j))
            kind, target = a.goto[s][x]
            if kind == "state":
                edges[s][i].append((target, a.index[target][(r, d + 1)]))
    work = [(s, i) for s in range(len(a.closures)) for i in range(len(a.closures[s])) if la[s][i]]
    while work:
        s, i = work.pop()
        bits = la[s][i]
        for (t, j) in edges[s][i]:
            if la[t][j] | bits != la[t][j]:
                la[t][j] |= bits
                work.append((t, j))
    return la


def bits_of(mask):
    out = []
    code = 0
    while mask:
        if mask & 1:
            out.append(code)
        mask >>= 1
        code += 1
    return out


def derive(g):
    a = Automaton(g)
    la = lookaheads(g, a)
    conflicts = []

    def resolve(s, x, seen=()):
        kind, target = a.goto[s][x]
        if kind == "state":
            return (SHIFT, target)
        r = target
        if len(g.rhs[r]) == 1 and g.action[r] == 0:
            return resolve(s, NT_BASE + g.lhs[r])
        rhs = g.rhs[r]
        if (len(rhs) == 2 and rhs[0] == NT_BASE + g.lhs[r] and g.action[r] in SKIP_ACTIONS
                and (r, 1) in a.kernels[s]):
            return (SKIP, 0)
        return (SH_RED, r)

    action_rows = []
    goto_rows = []
    for s, closure in enumerate(a.closures):
        arow = {}
        grow = {}
        for (x, _) in a.moves[s]:
            entry = resolve(s, x)
            if is_nt(x):
                grow[x - NT_BASE] = entry
            else:
                arow[x] = entry
        for i, (r, d) in enumerate(closure):
            if d != len(g.rhs[r]):
                continue
            for t in bits_of(la[s][i]):
                if t in arow:
                    conflicts.append("state %d, terminal %d: %s %d against Reduce %d"
                                     % (s, t, KIND_NAMES[arow[t][0]], arow[t][1], r))
                    continue
                arow[t] = (REDUCE, r)
        if s == 0:
            grow[g.start_nt] = (HALT, 0)
        action_rows.append(sorted((t, k, v) for t, (k, v) in arow.items()))
        goto_rows.append(sorted((t, k, v) for t, (k, v) in grow.items()))
    return a, action_rows, goto_rows, conflicts


def longest_kernel_prefix(g, kernel):
    best = None
    for (r, d) in kernel:
        if best is None or d > best[1]:
            best = (r, d)
    r, d = best
    return g.rhs[r][:d]


def listing_code(symbol):
    return -(symbol - NT_BASE) if is_nt(symbol) else symbol


# ---- figures ----------------------------------------------------------------

def figures(g, a, action_rows, goto_rows, conflicts):
    out = []
    out.append("states %d, conflicts %d, item sets of one completed rule %d"
               % (len(action_rows), len(conflicts), len(a.completed_sets)))
    for name, rows in (("action", action_rows), ("goto", goto_rows)):
        blocks = [(lo, min(lo + 100, len(rows))) for lo in range(0, len(rows), 100)]
        for lo, hi in [(0, len(rows))] + (blocks if len(blocks) > 1 else []):
            es = [e for row in rows[lo:hi] for e in row]
            counts = {k: sum(1 for e in es if e[1] == k) for k in KIND_NAMES}
            empty = sum(1 for row in rows[lo:hi] if not row)
            longest = max(len(row) for row in rows[lo:hi])
            out.append("%s %d-%d: entries %d, %s; empty rows %d; longest %d (states %s)"
                       % (name, lo, hi - 1, len(es),
                          ", ".join("%s %d" % (KIND_NAMES[k], counts[k]) for k in KIND_NAMES),
                          empty, longest,
                          " ".join(str(s) for s in range(lo, hi) if len(rows[s]) == longest)))
    named = set(e[2] for row in action_rows + goto_rows for e in row if e[1] in (REDUCE, SH_RED))
    out.append("rules named %d, of action 0: %s"
               % (len(named), " ".join(str(r) for r in sorted(named) if g.action[r] == 0)))
    return out


# ---- output -------------------------------------------------------------------

def write_source(path, g, a, action_rows, goto_rows):
    def entry_lines(rows):
        lines = []
        for s, row in enumerate(rows):
            if not row:
                continue
            lines.append("    // state %d" % s)
            cells = ["{%d, ActionName::%s, %d}," % (t, ENUM_NAMES[k], v) for (t, k, v) in row]
            for i in range(0, len(cells), 3):
                lines.append("    " + " ".join(cells[i:i + 3]))
        return lines

    def starts(rows):
        offs = [0]
        for row in rows:
            offs.append(offs[-1] + len(row))
        return offs

    def int_lines(values, per_line=16):
        return ["    " + ", ".join(str(v) for v in values[i:i + per_line]) + ","
                for i in range(0, len(values), per_line)]

    listing_a = [[listing_code(x) for x in rhs] for rhs in g.rhs]
    listing_b = [[listing_code(x) for x in longest_kernel_prefix(g, k)] for k in a.kernels]

    out = []
    out.append("// Generated by tools/gen_xml_tables.py from tools/xml_grammar.txt; do not edit.")
    out.append("//")
    out.append("// The XML grammar's reduce table, the action and goto rows of its %d parser" % len(action_rows))
    out.append("// states and the two rule listings, as constant arrays.")
    out.append('#include "tables_data.hpp"')
    out.append("")
    out.append("namespace qzrt {")
    out.append("namespace xmltables {")
    out.append("")
    out.append("const ReduceTableEntry reduceEntries[ruleCount] = {")
    for r in range(len(g.lhs)):
        out.append("    {%d, %d, %d},  // %d" % (g.lhs[r], g.length[r], g.action[r], r))
    out.append("};")
    for name, rows in (("action", action_rows), ("goto", goto_rows)):
        total = sum(len(row) for row in rows)
        out.append("")
        out.append("const ActionTableEntry %sEntries[%sEntryCount] = {" % (name, name))
        out.extend(entry_lines(rows))
        out.append("};")
        out.append("")
        out.append("const std::int32_t %sRowStarts[stateCount + 1] = {" % name)
        out.extend(int_lines(starts(rows)))
        out.append("};")
        assert total == starts(rows)[-1]
    for name, lists in (("ruleListingA", listing_a), ("ruleListingB", listing_b)):
        flat = [v for lst in lists for v in lst]
        out.append("")
        out.append("const std::int32_t %sSymbols[%sSymbolCount] = {" % (name, name))
        out.extend(int_lines(flat))
        out.append("};")
        out.append("")
        out.append("const std::int32_t %sStarts[%sCount + 1] = {" % (name, name))
        out.extend(int_lines(starts(lists)))
        out.append("};")
    out.append("")
    out.append("// The counts that tables_data.hpp declares, as generated.")
    for name, value in (("ruleCount", len(g.lhs)), ("stateCount", len(action_rows)),
                        ("actionEntryCount", sum(len(r) for r in action_rows)),
                        ("gotoEntryCount", sum(len(r) for r in goto_rows)),
                        ("ruleListingASymbolCount", sum(len(x) for x in listing_a)),
                        ("ruleListingBSymbolCount", sum(len(x) for x in listing_b))):
        out.append("static_assert(%s == %d);" % (name, value))
    out.append("")
    out.append("}  // namespace xmltables")
    out.append("}  // namespace qzrt")
    text = "\n".join(out) + "\n"

    counts = {
        "ruleCount": len(g.lhs),
        "stateCount": len(action_rows),
        "actionEntryCount": sum(len(r) for r in action_rows),
        "gotoEntryCount": sum(len(r) for r in goto_rows),
        "ruleListingASymbolCount": sum(len(x) for x in listing_a),
        "ruleListingACount": len(listing_a),
        "ruleListingBSymbolCount": sum(len(x) for x in listing_b),
        "ruleListingBCount": len(listing_b),
    }
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return counts


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    grammar_path = argv[1] if len(argv) > 1 else os.path.join(here, "xml_grammar.txt")
    out_path = argv[2] if len(argv) > 2 else os.path.join(here, "..", "xml", "src", "tables_generated.cpp")
    try:
        g = Grammar(grammar_path)
    except GrammarError as e:
        print("grammar: %s" % e, file=sys.stderr)
        return 1
    a, action_rows, goto_rows, conflicts = derive(g)
    for line in figures(g, a, action_rows, goto_rows, conflicts):
        print(line)
    if conflicts:
        for c in conflicts[:20]:
            print("conflict: " + c, file=sys.stderr)
        return 1
    counts = write_source(out_path, g, a, action_rows, goto_rows)
    for k, v in counts.items():
        print("%s %d" % (k, v))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
