#pragma once
// SGI image files (magic 474) as blocks of 32-bit RGBA pixel words, channel
// z of a pixel being byte z of its word in memory: red, green, blue, alpha.
// Blocks are width x height words, row 0 first (the file's first row, the
// bottom of the picture). The readers take run-length encoded files with one
// byte per channel and verbatim files with one or two; the writers always
// run-length encode one byte per channel.

#include <cstddef>
#include <cstdint>

#include "core/string.h"

namespace Nelo {

class InputStream;
class OutputStream;

// Answer a block from malloc, for the caller to free, with the picture's
// size; or null, with no message, for a file they do not take (not SGI, an
// unsupported storage, 0 or more than 4 channels, a malformed encoded row).
// A file that ends early raises "Failed to read enough bytes (<count>)"; a
// file that cannot be opened raises "longimagedata: can't open image file
// <path>" with the system's reason.
std::uint32_t* longimagedata(const String& path, int& width, int& height);
// Reads from the stream's current position; seeks are from its start.
std::uint32_t* longimagedata(InputStream& stream, int& width, int& height);

// Writes row y from pixels + y x stride. Answers 1, or 0 after a message on
// standard error when the file cannot be created or written. Sizes beyond
// the file's 16-bit fields raise.
int longstoimage(const std::uint32_t* pixels, int width, int height, int channels, const String& path, int stride);
// Seeks are from the stream's start; always answers 1.
int longstoimage(const std::uint32_t* pixels, int width, int height, int channels, OutputStream& stream,
                 int stride);

// malloc that raises "SGI image failed to allocate memory (<size>)".
void* sgialloc(std::size_t size);
// Decodes length bytes of an encoded row into byte z of the row's width
// pixels. Answers how many pixels the row filled, or -1 when a packet runs
// past the row or past the bytes.
int unpackrow(std::uint32_t* row, const unsigned char* encoded, int length, int z, int width);
// Encodes byte z of width pixels; answers the length, the closing 0 byte
// included. output must hold width + width / 126 + 6 bytes.
int packrow(const std::uint32_t* row, int z, int width, unsigned char* output);
// Each word becomes grey from its byte 0, with alpha 255.
void greyexpand(std::uint32_t* block, std::size_t count);

}  // namespace Nelo
