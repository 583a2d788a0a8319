#!/usr/bin/env bash
# Writes the Cineon and DPX test fixtures of imageformats/tests/data with
# independent writers, oiiotool (OpenImageIO, little-endian "XPDS" DPX) and
# ImageMagick's convert (big-endian "SDPX" DPX, Cineon), and beside each the
# 10-bit codes that a small Python reader takes from it: "<file>.codes", the
# line "width height", then one line "red green blue" per pixel, top row
# first. Neither tool is a build dependency; run this by hand after
# installing them (openimageio-tools, imagemagick) and commit what it writes.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/imageformats/tests/data"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# An 8 x 4 picture of 8-bit levels that both DPX writers turn into the same
# 10-bit codes (they round some levels differently), each pixel different so
# that row order and mirroring show.
python3 - "$work/film.ppm" <<'PY'
import sys
levels = [0, 3, 4, 7, 8, 11, 12, 15, 16, 19, 20, 23, 24, 27, 28, 31, 32, 35, 36, 39, 40, 43, 44, 47, 48, 51,
          52, 55, 56, 59, 60, 63, 85, 88, 89, 92, 93, 96, 97, 100, 101, 104, 105, 108, 109, 112, 113, 116,
          117, 120, 121, 124, 125, 170, 173, 174, 177, 178, 181, 182, 185, 186, 189, 190, 255]
with open(sys.argv[1], "wb") as f:
    f.write(b"P6\n8 4\n255\n")
    for y in range(4):
        for x in range(8):
            f.write(bytes([levels[(8 * x + y) % 65], levels[(16 * y + 2 * x + 5) % 65], levels[(64 - 8 * x - 3 * y) % 65]]))
PY
oiiotool "$work/film.ppm" -d uint10 -o "$out/film_oiio.dpx"
convert "$work/film.ppm" -type TrueColor -depth 10 "$out/film_magick.dpx"
convert "$work/film.ppm" -type TrueColor -depth 10 "$out/film_magick.cin"

# The codes, read with the layouts of the two formats: DPX in the byte order
# of its magic, red in bits 31-22; Cineon big-endian, packing 5 or 6.
python3 - "$out"/film_oiio.dpx "$out"/film_magick.dpx "$out"/film_magick.cin <<'PY'
import struct, sys
for path in sys.argv[1:]:
    data = open(path, "rb").read()
    if data[:4] in (b"SDPX", b"XPDS"):
        order = ">" if data[:4] == b"SDPX" else "<"
        width, height = struct.unpack(order + "II", data[772:780])
        assert data[800] == 50 and data[803] == 10
        shifts = (22, 12, 2)
    else:
        order = ">"
        assert struct.unpack(">I", data[:4])[0] == 0x802A5FD7
        width, height = struct.unpack(">II", data[200:208])
        shifts = {5: (22, 12, 2), 6: (20, 10, 0)}[data[681]]
    offset = struct.unpack(order + "I", data[4:8])[0]
    with open(path + ".codes", "w") as codes:
        codes.write(f"{width} {height}\n")
        for i in range(width * height):
            word = struct.unpack(order + "I", data[offset + 4 * i:offset + 4 * i + 4])[0]
            codes.write(" ".join(str(word >> s & 1023) for s in shifts) + "\n")
PY
cmp <(tail -n +2 "$out/film_oiio.dpx.codes") <(tail -n +2 "$out/film_magick.dpx.codes")
