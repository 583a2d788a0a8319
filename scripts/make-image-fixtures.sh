#!/usr/bin/env bash
# Writes the OpenEXR and Radiance HDR test fixtures of imageformats/tests/data
# with independent writers: oiiotool (OpenImageIO) and ImageMagick's convert.
# Neither is a build dependency; run this by hand after installing them
# (openimageio-tools, imagemagick) and commit the files it writes.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/imageformats/tests/data"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A 16 x 4 picture whose pixel (x, y) from the top left is
# (16 x, 64 y + 16, 255 - 16 x) on the 0..255 scale.
{
  printf 'P3\n16 4\n255\n'
  for y in 0 1 2 3; do
    for x in $(seq 0 15); do printf '%d %d %d\n' $((16 * x)) $((64 * y + 16)) $((255 - 16 * x)); done
  done
} > "$work/ramp.ppm"
convert "$work/ramp.ppm" -crop 4x2+0+0 +repage "$work/small.ppm"

# ImageMagick puts the resolution on line 6, oiiotool on line 4; both write
# run-length lines 16 pixels wide and flat lines 4 pixels wide.
convert "$work/ramp.ppm" "$out/ramp_magick_rle.hdr"
convert "$work/small.ppm" "$out/small_magick_flat.hdr"
oiiotool "$work/ramp.ppm" -o "$out/ramp_oiio_rle.hdr"
oiiotool "$work/small.ppm" -o "$out/small_oiio_flat.hdr"

# OpenEXR half RGBA files with their data windows inside, beyond and offset
# from the display window.
oiiotool --pattern fill:top=1,0,0,1:bottom=0,0,1,1 4x3 4 -d half -o "$out/rows.exr"
oiiotool --pattern constant:color=1,0.5,0.25,1 10x10 4 --origin +10+20 --fullsize 100x100+0+0 \
  -d half -o "$out/block_inside.exr"
oiiotool --pattern constant:color=1,0.5,0.25,1 10x10 4 --origin +10+20 --fullsize 100x100-5-5 \
  -d half -o "$out/block_offset.exr"
oiiotool --pattern constant:color=0.25,0.5,1,0.5 20x10 4 --origin +90+95 --fullsize 100x100+0+0 \
  -d half -o "$out/block_beyond.exr"
