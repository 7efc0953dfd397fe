#!/usr/bin/env python3
"""Turns action rows written in the row notation into a plain fixture.

Usage: xml_rows_fixture.py DOCUMENT.md > tests/xml/data/tables_action_rows.txt

DOCUMENT.md holds Markdown tables with the columns State, Reached after,
Entries and Row, one line per parser state.  A row is a list of groups
separated by semicolons, each a set of terminals, a colon and an action
(Shift n, Reduce r, Shift Reduce r, Skip).  A set is a terminal, a class, a
class with *except* and terminals, a class with *and* terminals, a class
with exceptions and *, plus* terminals, or a list of terminals separated by
commas and *and*.  A terminal is a character in single quotes ('\\|' is the
vertical bar), the words "quotation mark" or "apostrophe", or a code number.

Prints one line per entry: state, terminal code, action code (1 Shift,
2 Reduce, 3 Shift Reduce, 5 Skip) and value, in state order and, within a
state, in terminal order.  Stops with an error when a row's entry count
differs from its Entries column, when two groups name one terminal, or when
anything cannot be read.  Run once by hand; the fixture is committed and is
independent of the table generator.
"""
import re
import sys

PRINTABLE = [c for c in range(33, 123) if c not in (92, 94, 96)] + [124]
ALL_CODES = PRINTABLE + [256, 259, 260, 261, 262, 263, 264]
UPPER = list(range(65, 91))
LOWER = list(range(97, 123))
DIGITS = list(range(48, 58))
CLASSES = {
    "Letter": UPPER + LOWER + [259],
    "AsciiLetter": UPPER + LOWER,
    "AsciiDigit": DIGITS,
    "NameStart": UPPER + LOWER + [259, ord("_"), ord(":")],
    "NameChar": UPPER + LOWER + [259] + DIGITS + [260, ord("."), ord("-"), ord("_"), ord(":"), 262, 263],
    "AsciiNameChar": UPPER + LOWER + DIGITS + [ord("."), ord("-"), ord("_"), ord(":")],
    "Char": [c for c in ALL_CODES if c not in (43, 256)],
    "PubidChar": [261] + UPPER + LOWER + DIGITS + [39] + [ord(c) for c in "-()+,./:=?;!*#@$_%"],
}
ACTIONS = {"Shift": 1, "Reduce": 2, "Shift Reduce": 3, "Skip": 5}


class NotationError(Exception):
    pass


def split_outside_quotes(text, sep):
    parts, cur, i = [], "", 0
    while i < len(text):
        m = re.match(r"'(\\\||[^'])'", text[i:])
        if m:
            cur += m.group(0)
            i += len(m.group(0))
        elif text[i] == sep:
            parts.append(cur)
            cur = ""
            i += 1
        else:
            cur += text[i]
            i += 1
    parts.append(cur)
    return parts


def terminal_set(text):
    codes = set()
    mode_add = True
    pos = 0
    text = text.strip()
    while pos < len(text):
        rest = text[pos:]
        m = re.match(r"\s+|,", rest)
        if m:
            pos += len(m.group(0))
            continue
        m = re.match(r"'(\\\||[^'])'", rest)
        if m:
            ch = m.group(1)
            found = [124] if ch == "\\|" else [ord(ch)]
        else:
            m = re.match(r"quotation mark|apostrophe|except|and|plus|\d+|[A-Za-z]+", rest)
            if not m:
                raise NotationError("cannot read %r" % rest)
            word = m.group(0)
            if word == "except":
                mode_add = False
                found = []
            elif word == "plus":
                mode_add = True
                found = []
            elif word == "and":
                found = []
            elif word == "quotation mark":
                found = [34]
            elif word == "apostrophe":
                found = [39]
            elif word.isdigit():
                if int(word) not in ALL_CODES:
                    raise NotationError("no terminal code %s" % word)
                found = [int(word)]
            elif word in CLASSES:
                found = CLASSES[word]
            else:
                raise NotationError("unknown word %r" % word)
        pos += len(m.group(0))
        if mode_add:
            codes.update(found)
        else:
            codes.difference_update(found)
    return codes


def parse_row(row):
    entries = {}
    for group in split_outside_quotes(row, ";"):
        group = group.strip()
        m = re.match(r"^(.*):\s*(Shift Reduce|Shift|Reduce|Skip)\s*(\d*)$", group)
        if not m:
            raise NotationError("cannot read group %r" % group)
        action = ACTIONS[m.group(2)]
        value = int(m.group(3)) if m.group(3) else 0
        if (action == 5) != (m.group(3) == ""):
            raise NotationError("bad value in %r" % group)
        for code in terminal_set(m.group(1)):
            if code in entries:
                raise NotationError("terminal %d twice" % code)
            entries[code] = (action, value)
    return entries


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    rows = {}
    with open(argv[1], encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            cells = [c.strip() for c in re.split(r"(?<!\\)\|", line.strip())[1:-1]]
            if len(cells) != 4 or not cells[0].isdigit() or not cells[2].isdigit():
                continue
            state = int(cells[0])
            try:
                entries = parse_row(cells[3])
            except NotationError as e:
                print("line %d (state %d): %s" % (number, state, e), file=sys.stderr)
                return 1
            if len(entries) != int(cells[2]):
                print("line %d (state %d): %d entries, the row says %s"
                      % (number, state, len(entries), cells[2]), file=sys.stderr)
                return 1
            if state in rows:
                print("line %d: state %d twice" % (number, state), file=sys.stderr)
                return 1
            rows[state] = entries
    print("# Action rows: state, terminal code, action (1 Shift, 2 Reduce, 3 Shift Reduce, 5 Skip), value.")
    for state in sorted(rows):
        for code in sorted(rows[state]):
            action, value = rows[state][code]
            print("%d %d %d %d" % (state, code, action, value))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
