#!/usr/bin/env python3
"""Checks that no #include of the library reaches up a layer.

The layers, lowest first, are LOGMGR_LAYERS in CMakeLists.txt. A file under
src/LAYER/ belongs to LAYER; a public header include/logmgr/NAME.h belongs to
the layer whose src/LAYER/NAME.cpp implements it, or to the layer named for it
in PUBLIC_HEADERS below. A file may include headers of its own layer and of
the layers below it. Prints every include that reaches up and exits 1 when
there is one; with --graph, also prints how many files of each layer include
headers of each other layer. Usage: check-layers.py [--graph] [SOURCE_DIR]
"""
import collections
import pathlib
import re
import sys

# Public headers that no source file of their name implements.
PUBLIC_HEADERS = {"export.h": "log", "api.h": "api", "logmgr.h": "api", "spdlog_sink.h": "api"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def read_layers(root):
    text = (root / "CMakeLists.txt").read_text()
    match = re.search(r"set\(LOGMGR_LAYERS\s+([^)]*)\)", text)
    if not match:
        sys.exit("check-layers: CMakeLists.txt sets no LOGMGR_LAYERS")
    return match.group(1).split()


def layer_of(path, root, layers):
    """The layer a file of src/ or include/logmgr/ belongs to, or None."""
    relative = path.relative_to(root).parts
    if relative[0] == "src" and relative[1] in layers:
        return relative[1]
    if relative[:2] == ("include", "logmgr"):
        name = path.name
        if name in PUBLIC_HEADERS:
            return PUBLIC_HEADERS[name]
        owners = [layer for layer in layers
                  if (root / "src" / layer / (path.stem + ".cpp")).exists()]
        if len(owners) == 1:
            return owners[0]
        sys.exit(f"check-layers: {path.relative_to(root)} belongs to no layer; "
                 "name its layer in PUBLIC_HEADERS")
    return None


def resolve(included, source, root):
    """The file an include names: include/NAME, src/NAME, or beside the source."""
    for base in (root / "include", root / "src", source.parent):
        candidate = base / included
        if candidate.exists():
            return candidate
    return None


def main():
    args = [arg for arg in sys.argv[1:] if arg != "--graph"]
    root = pathlib.Path(args[0] if args else pathlib.Path(__file__).parent.parent).resolve()
    layers = read_layers(root)
    rank = {layer: i for i, layer in enumerate(layers)}
    files = sorted(p for base in (root / "src", root / "include" / "logmgr")
                   for p in base.rglob("*") if p.suffix in (".h", ".cpp"))
    upward, edges = [], collections.defaultdict(set)
    for source in files:
        own = layer_of(source, root, layers)
        if own is None:
            continue
        text = source.read_text()
        for match in INCLUDE.finditer(text):
            target = resolve(match.group(1), source, root)
            other = target and layer_of(target, root, layers)
            if not other or other == own:
                continue
            edges[(own, other)].add(source)
            if rank[other] > rank[own]:
                line = text.count("\n", 0, match.start()) + 1
                upward.append(f"{source.relative_to(root)}:{line}: includes {match.group(1)} "
                              f"({other}), a layer above {own}")
    if "--graph" in sys.argv:
        print("layers, lowest first: " + " < ".join(layers))
        for (own, other), sources in sorted(edges.items(),
                                            key=lambda e: (rank[e[0][0]], rank[e[0][1]])):
            mark = "   UPWARD" if rank[other] > rank[own] else ""
            print(f"  {own:9} -> {other:9} {len(sources):3} files{mark}")
    for problem in upward:
        print(problem)
    print(f"check-layers: {len(files)} files, {len(upward)} includes reaching up a layer")
    sys.exit(1 if upward else 0)


if __name__ == "__main__":
    main()
