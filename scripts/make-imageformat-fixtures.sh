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

# SGI: ImageMagick's run-length and verbatim files, read without a flip;
# 16-bit verbatim files from ImageMagick (which writes no 16-bit run-length
# file) and oiiotool, which the reader refuses.
convert "$base" -depth 8 -compress RLE sgi:rgb8_rle.sgi
convert "$alpha" -depth 8 -compress RLE sgi:rgba8_rle.sgi
convert "$base" -depth 8 -compress none sgi:rgb8_verbatim.sgi
for f in rgb8_rle rgba8_rle rgb8_verbatim; do pixels $f.sgi; done
# One channel: ImageMagick writes dimension 2, which the reader refuses.
convert "$base" -colorspace gray -depth 8 -compress none sgi:grey8_dimension2.sgi
convert "$alpha" -depth 16 -compress RLE sgi:rgba16_magick.sgi
oiiotool "$base" -d uint16 -o rgb16_verbatim_oiio.sgi

# Targa: ImageMagick's uncompressed (type 2) and run-length (type 10) files,
# and oiiotool's; a copy whose descriptor says top-left (0x28), refused.
convert "$base" -depth 8 -compress none tga:rgb8.tga
convert "$alpha" -depth 8 -compress none tga:rgba8.tga
convert "$base" -depth 8 -compress RLE tga:rgb8_rle.tga
convert "$alpha" -depth 8 -compress RLE tga:rgba8_rle.tga
# ImageMagick keeps a Targa file's rows in stored order with an orientation
# tag; -auto-orient puts the bottom-up rows the right way round.
tpixels() { convert "$1" -auto-orient -depth 16 -endian LSB rgba:"$1.rgba"; }
oiiotool "$alpha" -d uint8 -o rgba8_oiio.tga
for f in rgb8 rgba8 rgb8_rle rgba8_rle rgba8_oiio; do tpixels $f.tga; done
cp rgba8.tga top_left.tga
printf '\x28' | dd of=top_left.tga bs=1 seek=17 conv=notrunc status=none

# Maya IFF from oiiotool, compared with the pixels of their 8- and 16-bit
# sources (alpha kept unassociated, as the sources hold it). No 16-bit file
# with alpha: oiiotool stores the alpha channel's two byte planes the other
# way round from the colour channels' (low byte first).
convert "$base" -depth 8 png24:"$work/rgb8.png"
convert "$alpha" -depth 8 png32:"$work/rgba8.png"
convert "$base" -depth 16 png48:"$work/rgb16.png"
oiiotool "$work/rgb8.png" -d uint8 -o rgb8_oiio.iff
oiiotool --iconfig oiio:UnassociatedAlpha 1 "$work/rgba8.png" -d uint8 -o rgba8_oiio.iff
oiiotool "$work/rgb16.png" -d uint16 -o rgb16_oiio.iff
for f in rgb8 rgba8 rgb16; do convert "$work/$f.png" -depth 16 -endian LSB rgba:${f}_oiio.iff.rgba; done

# Softimage PIC, written here in the mixed run-length encoding (literal
# runs, short runs and one long run with a 16-bit count), decoded by oiiotool.
/usr/bin/python3 - "$base" "$alpha" <<'PY'
import struct, subprocess, sys

def pixels(path, channels):
    raw = subprocess.run(["convert", path, "-depth", "8", ("rgba" if channels == 4 else "rgb") + ":-"],
                         check=True, capture_output=True).stdout
    return raw

def encode(line, size):
    """Mixed run-length line of pixels of size bytes."""
    out, i, n = bytearray(), 0, len(line) // size
    px = lambda k: line[k * size:(k + 1) * size]
    while i < n:
        run = 1
        while i + run < n and px(i + run) == px(i):
            run += 1
        if run >= 2:
            run = min(run, 65535)
            if run > 128:
                out += bytes([128]) + struct.pack(">H", run) + px(i)
            else:
                out += bytes([run + 127]) + px(i)
            i += run
        else:
            lit = 1
            while i + lit < n and lit < 128 and (i + lit + 1 >= n or px(i + lit) != px(i + lit + 1)):
                lit += 1
            out += bytes([lit - 1]) + line[i * size:(i + lit) * size]
            i += lit
    return out

def write(name, rgba, width, height, alpha):
    head = struct.pack(">If80s4shhfhh", 0x5380F634, 3.71, b"made by hand", b"PICT", width, height, 1.0, 3, 0)
    packets = bytes([1 if alpha else 0, 8, 2, 0xE0]) + (bytes([0, 8, 2, 0x10]) if alpha else b"")
    body = bytearray()
    for y in range(height):
        row = rgba[y * width * 4:(y + 1) * width * 4]
        body += encode(bytes(b for k in range(width) for b in row[4 * k:4 * k + 3]), 3)
        if alpha:
            body += encode(row[3::4], 1)
    open(name, "wb").write(head + packets + body)

base, alpha = sys.argv[1], sys.argv[2]
w, h = 16, 12
write("rgb8.pic", pixels(base, 4), w, h, False)
write("rgba8.pic", pixels(alpha, 4), w, h, True)
# A wide picture of one colour per half: long runs with a 16-bit count.
wide = (bytes([200, 100, 50, 255]) * 150 + bytes([1, 2, 3, 128]) * 150) * 2
write("long_runs.pic", wide, 300, 2, True)
PY
# The colour and alpha channels leave oiiotool apart, so that no alpha
# division touches the colours.
for f in rgb8 rgba8 long_runs; do
  oiiotool $f.pic --ch R,G,B -d uint16 -o "$work/$f.png"
  if [ $f = rgb8 ]; then
    convert "$work/$f.png" -depth 16 -endian LSB rgba:$f.pic.rgba
  else
    oiiotool $f.pic --ch A -d uint16 -o "$work/$f.a.png"
    convert "$work/$f.png" "$work/$f.a.png" -alpha off -compose copy_opacity -composite \
      -depth 16 -endian LSB rgba:$f.pic.rgba
  fi
done

# JPEG 2000 codestreams from opj_compress, with opj_decompress's pixels at
# full size and reduced by one level; a grey codestream, which is refused.
convert "$base" -depth 8 "$work/rgb8.ppm"
convert "$base" -depth 16 "$work/rgb16.ppm"
convert "$base" -crop 15x11+0+0 +repage -depth 8 "$work/odd.ppm"
convert "$base" -colorspace gray -depth 8 "$work/grey.pgm"
opj_compress -i "$work/rgb8.ppm" -o "$work/rgb8.j2k" -n 3 >/dev/null
opj_compress -i "$work/rgb16.ppm" -o "$work/rgb16.j2k" -n 3 >/dev/null
opj_compress -i "$work/odd.ppm" -o "$work/odd.j2k" -n 3 -r 20 >/dev/null
opj_compress -i "$work/grey.pgm" -o "$work/grey.j2k" -n 3 >/dev/null
for f in rgb8 rgb16 odd grey; do cp "$work/$f.j2k" $f.j2c; done
for f in rgb8 rgb16 odd; do
  opj_decompress -i $f.j2c -o "$work/$f.png" >/dev/null
  convert "$work/$f.png" -depth 16 -endian LSB rgba:$f.j2c.rgba
  opj_decompress -i $f.j2c -r 1 -o "$work/${f}_r1.png" >/dev/null
  convert "$work/${f}_r1.png" -depth 16 -endian LSB rgba:$f.j2c.r1.rgba
done
