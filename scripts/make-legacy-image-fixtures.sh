#!/usr/bin/env bash
# Makes the SGI files of the legacy image tests with ImageMagick's convert,
# each with the pixels ImageMagick decodes from it beside it ("<file>.rgba",
# 16-bit RGBA, least significant byte first, top row first). For the file the
# legacy SGI writer made of the tests' picture ("written.sgi", which the tests
# check it still makes) it keeps the pixels oiiotool reads from it in the
# same form, and the tests check that they are the pixels drawn. Neither tool
# is installed by install-deps.sh; run this by hand and commit what it writes.
set -euo pipefail
out=${1:-"$(cd "$(dirname "$0")/.." && pwd)/imageformats/legacy/tests/data"}
mkdir -p "$out"
cd "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pixels() { convert "$1" -depth 16 -endian LSB rgba:"$1.rgba"; }

# A picture whose pixels differ across both axes, with an alpha ramp.
base="$work/base.png"
convert -size 9x6 xc:black -channel R -fx "i/8" -channel G -fx "j/5" -channel B -fx "((i*3+j*5)%8)/7" \
  +channel "$base"
alpha="$work/alpha.png"
convert "$base" \( -size 9x6 gradient:white-gray30 \) -alpha off -compose copy_opacity -composite "$alpha"

convert "$base" -colorspace gray -depth 8 -compress RLE sgi:grey_rle.sgi
convert "$base" -depth 8 -compress RLE sgi:rgb_rle.sgi
convert "$alpha" -depth 8 -compress RLE sgi:rgba_rle.sgi
convert "$base" -colorspace gray -depth 8 -compress none sgi:grey_verbatim.sgi
convert "$alpha" -depth 16 -compress none sgi:rgba16_verbatim.sgi
for f in grey_rle rgb_rle rgba_rle grey_verbatim rgba16_verbatim; do pixels $f.sgi; done

# oiiotool prints each pixel as "Pixel (x, y): r g b a (...)", top row first.
oiiotool --dumpdata written.sgi | python3 -c '
import re, struct, sys
values = []
for line in sys.stdin:
    match = re.match(r"\s*Pixel \(\d+, \d+\): (\d+) (\d+) (\d+) (\d+) ", line)
    if match:
        values += [int(v) * 257 for v in match.groups()]
sys.stdout.buffer.write(struct.pack("<%dH" % len(values), *values))
' > written.sgi.rgba
