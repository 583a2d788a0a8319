#!/usr/bin/env python3
"""Checks what the stand-in renderer recorded of a link test, apart from the
application's code: the numbers come from the wire layouts and from
progressive_reference.py.

    link_record_check.py RECORD first
    link_record_check.py RECORD position X Y Z
    link_record_check.py RECORD sets COUNT
    link_record_check.py RECORD full W H LEVELS TILE EXTRA
    link_record_check.py RECORD tiles COUNT
    link_record_check.py RECORD once

Prints "ok" and exits 0, or prints what differs and exits 1.
"""

import collections
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import progressive_reference  # noqa: E402

# The window of level 0 of the default camera (field of view 30) at 640 x 480.
FIRST_WINDOW = (-0.2679492, -0.2009619, 0.2813466, 0.2143594)


def load(path):
    with open(path) as record:
        return [json.loads(line) for line in record if line.strip()]


def tiles_of(entries):
    return sorted((e for e in entries if e["event"] == "tile"), key=lambda e: e["n"])


def check_first(entries):
    tiles = tiles_of(entries)
    if len(tiles) < 3:
        return ["only %d tile requests" % len(tiles)]
    problems = []
    first = tiles[0]
    if (first["level"], first["width"], first["height"]) != (0, 41, 31):
        problems.append("first request: level %d, %d x %d" % (first["level"], first["width"], first["height"]))
    for got, want in zip(first["window"], FIRST_WINDOW):
        if abs(got - want) > 1e-6:
            problems.append("first window %r, not %r" % (first["window"], FIRST_WINDOW))
            break
    following = sorted((t["level"], t["width"], t["height"]) for t in tiles[1:3])
    if following != [(1, 17, 61), (1, 65, 61)]:
        problems.append("then %r" % following)
    return problems


def check_position(entries, expected):
    problems = []
    for tile in tiles_of(entries):
        if any(abs(got - want) > 1e-6 for got, want in zip(tile["position"], expected)):
            problems.append("request %d: position %r" % (tile["n"], tile["position"]))
    return problems or ([] if tiles_of(entries) else ["no tile requests"])


def check_sets(entries, count):
    """Per connection, every index from 0 up, in order, before its first tile."""
    problems = []
    before = collections.defaultdict(list)
    started = set()
    for entry in entries:
        key = (entry["pid"], entry.get("connection"))
        if entry["event"] == "tile":
            started.add(key)
        elif entry["event"] == "set" and key not in started:
            before[key].append(entry["index"])
    if not started:
        problems.append("no tile requests")
    for key in sorted(started):
        if before[key] != list(range(count)):
            problems.append("connection %r: indices %r before its first tile" % (key, before[key]))
    return problems


def check_full(entries, width, height, levels, tile, extra):
    tiles = tiles_of(entries)
    expected = progressive_reference.scheduled(progressive_reference.pyramid(width, height, levels, tile, extra), tile)
    got = collections.Counter((t["level"], t["width"], t["height"]) for t in tiles)
    want = collections.Counter(expected)
    problems = []
    if got != want:
        problems.append("requests by level, width and height differ: extra %r, missing %r"
                        % (dict(got - want), dict(want - got)))
    per_level = collections.Counter(t["level"] for t in tiles)
    sent = sum(t["width"] * t["height"] * 4 for t in tiles)
    print("requests %d, per level %s, reply bytes %d"
          % (len(tiles), [per_level[level] for level in sorted(per_level)], sent))
    return problems


def check_once(entries):
    """No connection is sent the same request twice while it holds the same
    values: a tile is asked of a connection at most once per picture."""
    problems = []
    values = collections.defaultdict(dict)
    asked = set()
    fields = ("level", "width", "height", "position", "x_axis", "y_axis", "z_axis", "window")
    for entry in entries:
        connection = (entry["pid"], entry.get("connection"))
        if entry["event"] == "set":
            values[connection][entry["index"]] = entry["bits"]
        elif entry["event"] == "tile":
            key = (connection, json.dumps([entry[field] for field in fields]),
                   tuple(sorted(values[connection].items())))
            if key in asked:
                problems.append("connection %r: request %d asked before" % (connection, entry["n"]))
            asked.add(key)
    return problems or ([] if asked else ["no tile requests"])


def main(argv):
    entries = load(argv[0])
    command, arguments = argv[1], argv[2:]
    if command == "first":
        problems = check_first(entries)
    elif command == "position":
        problems = check_position(entries, [float(a) for a in arguments])
    elif command == "sets":
        problems = check_sets(entries, int(arguments[0]))
    elif command == "full":
        problems = check_full(entries, *[int(a) for a in arguments])
    elif command == "once":
        problems = check_once(entries)
    elif command == "tiles":
        count = len(tiles_of(entries))
        problems = [] if count == int(arguments[0]) else ["%d tile requests" % count]
    else:
        problems = ["unknown check " + command]
    for problem in problems:
        print(problem)
    if not problems:
        print("ok")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
