#!/usr/bin/env python3
"""Checks that a Windows build of the library exports exactly its API.

The API is what the public headers mark LOGMGR_API: whole classes (their
members, vtables and type information) and single functions or variables.
Every name in the DLL's export table must belong to one of them, and each of
them must be exported. Usage: check-exports.py DLL INCLUDE_DIR [OBJDUMP]
"""
import pathlib
import re
import subprocess
import sys


def exported_names(dll, objdump):
    text = subprocess.run([objdump, "-p", dll], check=True, capture_output=True,
                          text=True).stdout
    table = text.split("[Ordinal/Name Pointer] Table", 1)
    if len(table) < 2:
        return []
    names = []
    for line in table[1].splitlines()[1:]:
        match = re.match(r"\s*\[\s*\d+\]\s+(\S+)\s*$", line)
        if not match:
            break
        names.append(match.group(1))
    return names


def demangle(names):
    out = subprocess.run(["c++filt"], input="\n".join(names), check=True,
                         capture_output=True, text=True).stdout
    return out.splitlines()


def marked_api(include_dir):
    classes, functions = set(), set()
    for header in sorted(pathlib.Path(include_dir).glob("*.h")):
        text = header.read_text()
        classes.update(re.findall(r"\bclass\s+LOGMGR_API\s+(\w+)", text))
        for declaration in re.findall(r"^\s*(?:extern\s+)?LOGMGR_API\s+([^;{]*)", text, re.M):
            name = re.search(r"(\w+)\s*(?:\(|$)", declaration.split("(")[0] + "(")
            functions.add(name.group(1))
    return classes, functions


def split_scope(name):
    """'a::B<c::d>::f' -> ['a', 'B<c::d>', 'f'], ignoring '::' inside <>."""
    parts, depth, current = [], 0, ""
    i = 0
    while i < len(name):
        if name[i] == "<":
            depth += 1
        elif name[i] == ">":
            depth -= 1
        if depth == 0 and name.startswith("::", i):
            parts.append(current)
            current = ""
            i += 2
            continue
        current += name[i]
        i += 1
    parts.append(current)
    return parts


def owner_of(demangled):
    """The marked class or function an exported name belongs to."""
    for prefix in ("vtable for ", "typeinfo for ", "typeinfo name for ", "VTT for ",
                   "non-virtual thunk to ", "virtual thunk to "):
        if demangled.startswith(prefix):
            return split_scope(demangled[len(prefix):])[-1], True
    head = re.sub(r"\[abi:\w+\]", "", demangled.split("(")[0])
    return split_scope(head.split(" ")[-1]), False


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    dll, include_dir = sys.argv[1], sys.argv[2]
    objdump = sys.argv[3] if len(sys.argv) > 3 else "objdump"
    classes, functions = marked_api(include_dir)
    raw = exported_names(dll, objdump)
    seen, stray = set(), []
    for mangled, demangled in zip(raw, demangle(raw)):
        owner, whole_class = owner_of(demangled)
        if whole_class:
            if owner in classes:
                seen.add(owner)
                continue
        else:
            member_of = [part for part in owner[:-1] if part in classes]
            if member_of:
                seen.add(member_of[-1])
                continue
            if owner[-1] in functions:
                seen.add(owner[-1])
                continue
        stray.append(f"{mangled}  ({demangled})")
    missing = sorted((classes | functions) - seen)
    print(f"{dll}: {len(raw)} exports; {len(classes)} classes and "
          f"{len(functions)} functions or variables marked LOGMGR_API")
    for name in stray:
        print(f"  exported but not marked: {name}")
    for name in missing:
        print(f"  marked but not exported: {name}")
    sys.exit(1 if stray or missing or not raw else 0)


if __name__ == "__main__":
    main()
