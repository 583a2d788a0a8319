#!/usr/bin/env python3
"""Writes the image layers of layers.rib: normals, positions and colours of a
640 x 480 picture as 8-bit RGB PNG files (each channel value / 255), constant
over blocks of 10 x 10 pixels.

    make_layers.py FOLDER

Block (bx, by) counts from the bottom left, as the application's images and
textures do; the files run from the top row down, as PNG does. The values of
a block are those of block_values, which the tests' relighting reference
reads too.
"""
import os
import struct
import sys
import zlib

WIDTH, HEIGHT, BLOCK = 640, 480, 10
LAYERS = ("normals", "positions", "colours")


def block_values(bx, by):
    """The bytes of block (bx, by) in each layer, by layer name."""
    return {
        "normals": (40 + 3 * bx, 60 + 3 * by, 200 - 10 * (bx % 5)),
        "positions": (4 * bx, 5 * by, 128),
        "colours": (255 - 2 * bx, 150 + 2 * by, 80 + bx + by),
    }


def png(rows, width, height):
    """An 8-bit RGB PNG of the rows, top row first."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def write_replacing(path, data):
    """Written beside its place, then renamed there."""
    temporary = path + ".part"
    with open(temporary, "wb") as out:
        out.write(data)
    os.replace(temporary, path)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_layers.py FOLDER")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for layer in LAYERS:
        rows = []
        for y in reversed(range(HEIGHT)):
            row = bytearray()
            for bx in range(WIDTH // BLOCK):
                row += bytes(block_values(bx, y // BLOCK)[layer]) * BLOCK
            rows.append(bytes(row))
        write_replacing(os.path.join(folder, layer + ".png"), png(rows, WIDTH, HEIGHT))


if __name__ == "__main__":
    main()
