#!/usr/bin/env python3
"""Checks a picture of layers.rib's view against the relighting reference:

    relit_check.py PICTURE.ppm INTENSITY

PICTURE: the view, top row first. Every sample block within 2/255 of the
reference: status 0; otherwise each differing block on standard error and
status 1."""
import sys

try:
    import numpy
except ImportError:
    sys.exit("install python3-numpy")

import references


def read_ppm(path):
    with open(path, "rb") as file:
        magic, width, height, depth = file.readline().split()[0], *map(int, file.readline().split()), int(file.readline())
        if magic != b"P6" or depth != 255:
            sys.exit("not an 8-bit PPM picture: " + path)
        return numpy.frombuffer(file.read(width * height * 3), dtype=numpy.uint8).reshape(height, width, 3)


def main():
    picture = read_ppm(sys.argv[1])
    height, width = picture.shape[:2]
    bad = 0
    for block, shown, expected in references.relit_differences(picture, width, height, float(sys.argv[2])):
        if int(numpy.abs(shown.astype(int) - expected.astype(int)).max()) > 2:
            sys.stderr.write("block %s: shown %s, reference %s\n" % (block, list(shown), list(expected)))
            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
