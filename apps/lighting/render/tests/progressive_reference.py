#!/usr/bin/env python3
"""Reference numbers of the progressive buffer, written from its description
alone, for the C++ tests to compare against.

    progressive_reference.py pyramid W H LEVELS TILE EXTRA
    progressive_reference.py levels W H OFFSET        (a view's level count)
    progressive_reference.py image W H SEED            (the test image's bytes)
    progressive_reference.py variation W H SEED
    progressive_reference.py upsample W H SEED

Each prints one JSON document. Python 3 standard library only.
"""

import json
import math
import struct
import sys


def f32(x):
    """x rounded to single precision."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def ceil_div(a, b):
    return -((-a) // b)


def intersect(a, b):
    """Boxes (x0, y0, x1, y1); None is the empty box."""
    if a is None or b is None:
        return None
    if a[2] < a[0] or a[3] < a[1] or b[2] < b[0] or b[3] < b[1]:
        return None
    if a[2] < b[0] or b[2] < a[0] or a[3] < b[1] or b[3] < a[1]:
        return None
    cx = lambda v: min(max(v, b[0]), b[2])
    cy = lambda v: min(max(v, b[1]), b[3])
    return (cx(a[0]), cy(a[1]), cx(a[2]), cy(a[3]))


def pyramid(width, height, levels, tile, extra):
    """The levels, coarsest first: samples, factor, scale, tiles, image size."""
    result = []
    size = (width, height)
    for i in range(levels):
        result.insert(0, {"samples": size, "factor": 1, "scale": 2.0 ** i})
        size = (ceil_div(size[0], 2), ceil_div(size[1], 2))
    for k in range(min(extra, 3)):
        factor = 2 << k
        result.append({"samples": (width * factor, height * factor), "factor": factor, "scale": 1.0 / factor})
    for level in result:
        f = level["factor"]
        level["image"] = (level["samples"][0] // f, level["samples"][1] // f)
        level["tiles"] = (ceil_div(level["samples"][0] - 1, tile), ceil_div(level["samples"][1] - 1, tile))
    return result


def tile_box(level, tx, ty, tile):
    f = level["factor"]
    extent = (0, 0, level["image"][0] * f, level["image"][1] * f)
    return intersect((tx * tile, ty * tile, (tx + 1) * tile + f, (ty + 1) * tile + f), extent)


def covered(level, box, tile):
    """The tiles a box covers, at least one on each axis."""
    f = level["factor"]
    low = (box[0] // tile, box[1] // tile)
    high = (max(ceil_div(box[2] - f, tile), low[0] + 1), max(ceil_div(box[3] - f, tile), low[1] + 1))
    return intersect((low[0], low[1], high[0], high[1]), (0, 0) + tuple(level["tiles"]))


def scheduled(levels, tile):
    """Every tile a full refinement renders, as (level, width, height): the
    coarsest level's, then the children of every arrival."""
    result = []
    outstanding = {(0, x, y) for x in range(levels[0]["tiles"][0]) for y in range(levels[0]["tiles"][1])}
    done = set()
    while outstanding:
        l, x, y = outstanding.pop()
        done.add((l, x, y))
        box = tile_box(levels[l], x, y, tile)
        result.append((l, box[2] - box[0], box[3] - box[1]))
        if l + 1 == len(levels):
            continue
        c = covered(levels[l], box, tile)
        children = intersect((2 * c[0], 2 * c[1], 2 * c[2], 2 * c[3]), (0, 0) + tuple(levels[l + 1]["tiles"]))
        if children is None:
            continue
        for cy in range(children[1], children[3]):
            for cx in range(children[0], children[2]):
                if (l + 1, cx, cy) not in done:
                    outstanding.add((l + 1, cx, cy))
    return result


def level_count(width, height, offset):
    largest = max(width, height, 1)
    l = int(math.log2(f32(largest)))
    n = l - 3 if l - 3 > 1 else 2
    return n - offset if n - offset > 0 else 1


def test_image(width, height, seed):
    """Rows of pixels of four bytes from a small linear congruential sequence."""
    state = seed
    rows = []
    for _ in range(height):
        row = []
        for _ in range(width):
            pixel = []
            for _ in range(4):
                state = (state * 1103515245 + 12345) & 0x7FFFFFFF
                pixel.append((state >> 16) & 255)
            row.append(pixel)
        rows.append(row)
    return rows


def variation(rows):
    height = len(rows)
    width = len(rows[0]) if rows else 0
    largest = 0.0
    for y in range(height - 2):
        for x in range(width - 1):
            for c in range(3):
                here = f32(rows[y][x][c] / 255.0)
                right = f32(rows[y][x + 1][c] / 255.0)
                above = f32(rows[y + 1][x][c] / 255.0)
                largest = max(largest, abs(f32(here - right)), abs(f32(here - above)))
    return largest


def to_byte(v):
    scaled = f32(v * 255.0)
    rounded = math.floor(scaled + 0.5) if scaled >= 0 else -math.floor(-scaled + 0.5)
    return min(max(int(rounded), 0), 255)


def upsample(rows):
    """The destination (twice the size, untouched pixels None) and the largest
    squared red difference."""
    height = len(rows)
    width = len(rows[0])
    out = [[None] * (2 * width) for _ in range(2 * height)]
    largest = 0.0
    value = lambda x, y, c: f32(rows[y][x][c] / 255.0)
    for y in range(height - 1):
        for x in range(width - 1):
            for px, py in ((2 * x, 2 * y), (2 * x + 1, 2 * y), (2 * x, 2 * y + 1), (2 * x + 1, 2 * y + 1)):
                out[py][px] = [0, 0, 0, 0]
            for c in range(4):
                a, b, u, v = value(x, y, c), value(x + 1, y, c), value(x, y + 1, c), value(x + 1, y + 1, c)
                left = f32(f32(a + u) * 0.5)
                right = f32(f32(b + v) * 0.5)
                out[2 * y][2 * x][c] = to_byte(a)
                out[2 * y][2 * x + 1][c] = to_byte(f32(f32(a + b) * 0.5))
                out[2 * y + 1][2 * x][c] = to_byte(left)
                out[2 * y + 1][2 * x + 1][c] = to_byte(f32(f32(left + right) * 0.5))
            d = f32(value(x + 1, y, 0) - value(x + 1, y + 1, 0))
            largest = max(largest, f32(d * d))
    return out, largest


def main(argv):
    command, numbers = argv[0], [int(a) for a in argv[1:]]
    if command == "pyramid":
        width, height, levels, tile, extra = numbers
        result = pyramid(width, height, levels, tile, extra)
        for level in result:
            nx, ny = level["tiles"]
            level["boxes"] = [tile_box(level, x, y, tile) for y in range(ny) for x in range(nx)]
        print(json.dumps(result))
    elif command == "levels":
        print(json.dumps({"v": level_count(*numbers)}))
    elif command == "image":
        print(json.dumps(test_image(*numbers)))
    elif command == "variation":
        print(json.dumps({"v": variation(test_image(*numbers))}))
    elif command == "upsample":
        out, largest = upsample(test_image(*numbers))
        print(json.dumps({"image": out, "largest": largest}))
    elif command == "scheduled":
        width, height, levels, tile, extra = numbers
        print(json.dumps(scheduled(pyramid(width, height, levels, tile, extra), tile)))
    else:
        sys.stderr.write("unknown command %s\n" % command)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
