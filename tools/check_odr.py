#!/usr/bin/env python3
"""Finds classes defined differently under one name in the given libraries.

Two classes with the same qualified name in two places break the one-definition
rule: their virtual tables, type information and inline members share mangled
names, the linker keeps one copy of each, and objects of one class end up
destroyed or allocated by the other's code.  Which copy wins depends on the
linker and the order of the archives, so such a program may work with one
linker and crash with another.

Each library or object file given is read (static archives member by member).
For every global or weak virtual table (_ZTV) and type information object
(_ZTI) defined there, the script takes its size, its bytes and the symbols it
refers to (the relocations inside it).  The same class compiled in several
translation units always yields the same record; two records under one name
mean two different classes, and the script lists them and exits with 1.

With --functions it also lists the weak functions that two different files
define with different sizes.  That is only a lead for a manual look (inlining
may differ between translation units), so it never fails the check.

Usage: check_odr.py [--functions] FILE... (or @LIST, a file naming one FILE a line)
"""

import mmap
import struct
import subprocess
import sys
from collections import defaultdict

SHT_SYMTAB = 2
SHT_RELA = 4
SHT_NOBITS = 8
SHT_SYMTAB_SHNDX = 18
SHN_UNDEF = 0
SHN_LORESERVE = 0xFF00
SHN_XINDEX = 0xFFFF
STB_GLOBAL = 1
STB_WEAK = 2
STT_FUNC = 2
STT_SECTION = 3


class Elf:
    """The parts of a 64-bit little-endian relocatable ELF file the check reads:
    `data` is the mapped file holding it at offset `base`."""

    def __init__(self, data, base):
        if data[base:base + 4] != b"\x7fELF" or data[base + 4] != 2 or data[base + 5] != 1:
            raise ValueError("not a 64-bit little-endian ELF file")
        self.data = data
        self.view = memoryview(data)
        self.base = base
        shoff, = struct.unpack_from("<Q", data, base + 0x28)
        shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, base + 0x3A)
        if shentsize != 64:
            raise ValueError("unexpected section header size")
        first = struct.unpack_from("<IIQQQQIIQQ", data, base + shoff)
        if shnum == 0:
            shnum = first[5]
        if shstrndx == SHN_XINDEX:
            shstrndx = first[6]
        # name, type, flags, addr, offset, size, link, info, addralign, entsize
        self.sections = list(struct.iter_unpack(
            "<IIQQQQIIQQ", self.view[base + shoff:base + shoff + shnum * 64]))
        self.shstrndx = shstrndx

    def contents(self, section, start=0, size=None):
        offset = self.base + section[4] + start
        return self.data[offset:offset + (section[5] if size is None else size)]

    def string(self, table, offset):
        start = self.base + table[4] + offset
        return self.data[start:self.data.find(b"\0", start)].decode("utf-8", "replace")

    def section_name(self, index):
        return self.string(self.sections[self.shstrndx], self.sections[index][0])

    def symbols(self):
        """(name offset, bind, type, section index, value, size) of every
        symbol, and the string table of their names."""
        for index, section in enumerate(self.sections):
            if section[1] != SHT_SYMTAB:
                continue
            extended = None
            for other in self.sections:
                if other[1] == SHT_SYMTAB_SHNDX and other[6] == index:
                    extended = struct.unpack_from("<%dI" % (other[5] // 4), self.data, self.base + other[4])
            result = []
            begin = self.base + section[4]
            for i, (name, info, _other, shndx, value, size) in enumerate(
                    struct.iter_unpack("<IBBHQQ", self.view[begin:begin + section[5] // 24 * 24])):
                if shndx == SHN_XINDEX and extended is not None:
                    shndx = extended[i]
                result.append((name, info >> 4, info & 0xF, shndx, value, size))
            return result, self.sections[section[6]]
        return [], None

    def relocations(self, symbols, strings, targets):
        """Section index -> sorted (offset, symbol name or section, addend),
        for the sections in `targets`."""
        result = defaultdict(list)
        for section in self.sections:
            if section[1] != SHT_RELA or section[7] not in targets:
                continue
            target = section[7]
            begin = self.base + section[4]
            for offset, info, addend in struct.iter_unpack(
                    "<QQq", self.view[begin:begin + section[5] // 24 * 24]):
                name, _bind, kind, shndx, _value, _size = symbols[info >> 32]
                if kind == STT_SECTION:
                    name = "section " + self.section_name(shndx)
                else:
                    name = self.string(strings, name)
                result[target].append((offset, name, addend))
        for entries in result.values():
            entries.sort()
        return result


def archive_members(path, data):
    """(member name, offset) of each member of a static library, or of the
    file itself."""
    if not data[:8] == b"!<arch>\n":
        yield path, 0
        return
    position = 8
    long_names = b""
    while position + 60 <= len(data):
        header = data[position:position + 60]
        name = header[:16].decode().rstrip()
        size = int(header[48:58].decode().strip())
        body = position + 60
        position += 60 + size + (size & 1)
        if name == "//":
            long_names = data[body:body + size]
            continue
        if name in ("/", "/SYM64/"):
            continue
        if name.startswith("/") and name[1:].isdigit():
            start = int(name[1:])
            name = long_names[start:long_names.index(b"/\n", start)].decode()
        yield "%s(%s)" % (path, name.rstrip("/")), body


def demangle(names):
    try:
        out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True,
                             text=True, check=True).stdout.splitlines()
        if len(out) == len(names):
            return dict(zip(names, out))
    except (OSError, subprocess.CalledProcessError):
        pass
    return {n: n for n in names}


def main(argv):
    functions = "--functions" in argv
    files = []
    for argument in argv:
        if argument == "--functions":
            continue
        if argument.startswith("@"):
            # A list of files, one a line (written by the build).
            with open(argument[1:], encoding="utf-8") as handle:
                files.extend(line.strip() for line in handle if line.strip())
        else:
            files.append(argument)
    if not files:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    # mangled name -> record -> places defining it
    records = defaultdict(lambda: defaultdict(list))
    function_sizes = defaultdict(lambda: defaultdict(list))
    for path in files:
        try:
            with open(path, "rb") as handle:
                data = mmap.mmap(handle.fileno(), 0, access=mmap.ACCESS_READ)
        except (OSError, ValueError) as error:
            print("check_odr: cannot read %s (build every target first): %s" % (path, error), file=sys.stderr)
            return 2
        for member, base in archive_members(path, data):
            try:
                elf = Elf(data, base)
            except (ValueError, struct.error):
                continue
            symbols, strings = elf.symbols()
            wanted = []
            for name, bind, kind, shndx, value, size in symbols:
                if bind not in (STB_GLOBAL, STB_WEAK) or shndx == SHN_UNDEF or shndx >= SHN_LORESERVE:
                    continue
                if functions and bind == STB_WEAK and kind == STT_FUNC:
                    function_sizes[elf.string(strings, name)][size].append(path)
                prefix = elf.data[elf.base + strings[4] + name:elf.base + strings[4] + name + 4]
                if prefix in (b"_ZTV", b"_ZTI"):
                    wanted.append((elf.string(strings, name), shndx, value, size))
            relocations = elf.relocations(symbols, strings, {w[1] for w in wanted}) if wanted else {}
            for name, shndx, value, size in wanted:
                section = elf.sections[shndx]
                raw = b"" if section[1] == SHT_NOBITS else elf.contents(section, value, size)
                inside = tuple((offset - value, target, addend)
                               for offset, target, addend in relocations.get(shndx, ())
                               if value <= offset < value + size)
                records[name][(size, raw, inside)].append(member)

    clashes = {name: kinds for name, kinds in records.items() if len(kinds) > 1}
    leads = {}
    if functions:
        for name, sizes in function_sizes.items():
            libraries = {p for places in sizes.values() for p in places}
            if len(sizes) > 1 and len(libraries) > 1:
                leads[name] = sizes
    readable = demangle(sorted(set(clashes) | set(leads)))

    for name in sorted(leads, key=lambda n: readable[n]):
        print("lead: weak function %s has different sizes:" % readable[name])
        for size, places in sorted(leads[name].items()):
            print("    %d bytes in %s" % (size, ", ".join(sorted(set(places)))))
    for name in sorted(clashes, key=lambda n: readable[n]):
        print("error: %s is defined differently in:" % readable[name])
        for number, (_record, places) in enumerate(sorted(clashes[name].items(), key=lambda kv: kv[1])):
            print("    %d: %s" % (number + 1, "\n       ".join(sorted(places))))
    if clashes:
        classes = {readable[n].split(" for ", 1)[-1] for n in clashes}
        print("%d class(es) have two definitions under one name; give one of each a "
              "namespace of its own, or make a file-local one internal." % len(classes))
        return 1
    print("check_odr: %d virtual table and type information symbols, no two definitions "
          "under one name" % len(records))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
