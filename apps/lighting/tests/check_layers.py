#!/usr/bin/env python3
"""Checks that the lighting application's folders are built in layers.

usage: check_layers.py LIGHTING_FOLDER LAYER...

The layers are named from the bottom up. A source file of a layer may include
the headers of its own layer and of those below it; the files under a tests/
folder may also include the layers above their own, which they exercise.
Every source file must lie in a named layer. Exits 1, listing each include
that runs upward, or each file outside the layers.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"apps/lighting/([^/"]+)/')
SOURCES = {".h", ".cpp", ".c", ".inc", ".l"}


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = pathlib.Path(argv[1])
    layers = argv[2:]
    rank = {name: i for i, name in enumerate(layers)}
    faults = []
    checked = 0
    for path in sorted(root.rglob("*")):
        if not path.is_file() or path.suffix not in SOURCES:
            continue
        parts = path.relative_to(root).parts
        if "tests" in parts:
            continue
        if parts[0] not in rank:
            faults.append(f"{path.relative_to(root)}: not in a layer ({' '.join(layers)})")
            continue
        checked += 1
        own = rank[parts[0]]
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            other = match.group(1)
            if other not in rank:
                faults.append(f"{path.relative_to(root)}:{number}: includes {other}/, which is not a layer")
            elif rank[other] > own:
                faults.append(f"{path.relative_to(root)}:{number}: {parts[0]}/ includes {other}/, a layer above it")
    for fault in faults:
        print(fault)
    print(f"{checked} files of {len(layers)} layers checked, {len(faults)} faults")
    return 1 if faults or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
