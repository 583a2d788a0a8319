#!/usr/bin/env bash
# Makes the small image files of the image format tests with independent
# tools (ImageMagick's convert, libtiff's tiffset), and beside each readable
# one the pixels ImageMagick decodes from it: "<file>.rgba", 16-bit RGBA,
# least significant byte first, top row first. The tools are not installed
# by install-deps.sh; run this by hand and commit what it writes.
set -euo pipefail
out=${1:-"$(cd "$(dirname "$0")/.." && pwd)/imageformats/tests/data"}
mkdir -p "$out"
cd "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A picture whose pixels differ across both axes, so that row order and
# mirroring show.
base="$work/base.png"
convert -size 16x12 xc:black -channel R -fx "i/15" -channel G -fx "j/11" -channel B -fx "((i*3+j*5)%8)/7" \
  +channel "$base"
alpha="$work/alpha.png"
convert "$base" \( -size 16x12 gradient:white-gray20 \) -alpha off -compose copy_opacity -composite "$alpha"

pixels() { convert "$1" -depth 16 -endian LSB rgba:"$1.rgba"; }

# PNG.
convert "$base" -colorspace gray -depth 1 -type bilevel png:grey1.png
convert "$base" -colorspace gray -depth 2 png:grey2.png
convert "$base" -colorspace gray -depth 4 png:grey4.png
convert "$base" -colorspace gray -depth 8 png:grey8.png
convert "$base" -colorspace gray -depth 16 png:grey16.png
convert "$alpha" -colorspace gray -depth 8 png:greyalpha8.png
convert "$base" -depth 8 png24:rgb8.png
convert "$base" -depth 16 png48:rgb16.png
convert "$alpha" -depth 8 png32:rgba8.png
convert "$alpha" -depth 16 png64:rgba16.png
convert "$base" -colors 12 -define png:bit-depth=4 png8:palette4.png
convert palette4.png -transparent "$(convert palette4.png -format '%[pixel:p{0,0}]' info:)" png8:palette_trns.png
convert "$base" -colorspace gray -depth 8 -transparent "$(convert grey8.png -format '%[pixel:p{0,0}]' info:)" \
  -define png:color-type=0 png:grey_trns.png
convert "$base" -depth 8 -interlace PNG png24:interlaced.png
for f in grey1 grey2 grey4 grey8 grey16 greyalpha8 rgb8 rgb16 rgba8 rgba16 palette4 palette_trns grey_trns interlaced; do
  pixels $f.png
done
head -c 200 rgb16.png > truncated.png

# JPEG; the pixels with the library's exact integer transform, as our reader
# decodes.
jpixels() { convert -define jpeg:dct-method=islow "$1" -depth 16 -endian LSB rgba:"$1.rgba"; }
convert "$base" -colorspace gray -quality 80 grey_q80.jpg
convert "$base" -colorspace gray -quality 95 grey_q95.jpg
# A comment of 20000 characters: the reader skips it past its buffer.
convert "$base" -quality 80 -set comment "$(head -c 20000 /dev/zero | tr '\0' 'c')" rgb_q80.jpg
convert "$base" -quality 95 rgb_q95.jpg
for f in grey_q80 grey_q95 rgb_q80 rgb_q95; do jpixels $f.jpg; done
convert "$base" -colorspace CMYK -quality 90 cmyk.jpg

# TIFF. Float files are compressed: uncompressed ones make convert report an
# unknown predictor tag.
convert "$base" -depth 8 -compress none rgb8.tif
tiffset -u Orientation rgb8.tif
cp rgb8.tif rgb8_bottom.tif
tiffset -s Orientation 4 rgb8_bottom.tif
cp rgb8.tif rgb8_rotated.tif
tiffset -s Orientation 3 rgb8_rotated.tif
convert "$base" -colorspace gray -depth 16 -compress none grey16.tif
convert "$alpha" -depth 32 -define quantum:format=floating-point -compress zip rgba32.tif
convert "$alpha" -depth 16 -define quantum:format=floating-point -compress zip rgba_half.tif
convert "$base" -colorspace gray -depth 8 -compress lzw grey8_lzw.tif
convert "$base" -depth 8 -compress zip rgb8_zip.tif
convert "$base" -depth 8 -compress jpeg -quality 90 rgb8_jpeg.tif
for f in rgb8 rgb8_bottom grey16 rgba32 rgba_half grey8_lzw rgb8_zip rgb8_jpeg; do pixels $f.tif; done
# Variants the reader refuses.
convert "$base" -depth 8 -interlace plane -compress none planar.tif
convert "$base" -colors 40 -type palette -depth 8 -compress none palette.tif
convert "$base" -colorspace gray -depth 8 -define quantum:format=signed -compress none signed.tif
convert "$base" -colorspace gray -type bilevel -depth 1 -compress none bilevel.tif
convert "$alpha" -colorspace CMYK -alpha on -depth 8 -compress none cmyka.tif
