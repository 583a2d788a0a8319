/*
 * Decodes a raw JPEG 2000 codestream, held in memory and fed to openjp2 through stream callbacks,
 * into an 8- or 16-bit RGB image. Before the library runs, the size marker is parsed by hand. The
 * file is refused when it is too short to code the tile grid it declares, because the library
 * allocates per-tile structures from the header alone. The pixel budget then bounds the canvas.
 * After decoding, only three-component images that are unsigned, unsubsampled and without offsets
 * are accepted, and each component is rescaled row by row to the image's bit depth.
 */
#include "imageformats/jpeg2000_format.h"

#include <openjpeg.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/resources.h"
#include "core/errors.h"
#include "core/memory.h"
#include "imageformats/pixel_budget.h"

namespace Nelo {

namespace {

// The codestream in memory, read through the library's stream callbacks.
struct MemorySource {
    const unsigned char* data;
    OPJ_UINT64 size;
    OPJ_UINT64 position = 0;
};

OPJ_SIZE_T ReadSource(void* buffer, OPJ_SIZE_T bytes, void* user) {
    auto* source = static_cast<MemorySource*>(user);
    const OPJ_UINT64 left = source->size - source->position;
    // An exhausted source answers with (OPJ_SIZE_T)-1, which openjp2 takes as the end of the
    // stream rather than as a read of zero bytes.
    if (left == 0) return static_cast<OPJ_SIZE_T>(-1);
    const OPJ_SIZE_T n = static_cast<OPJ_SIZE_T>(std::min<OPJ_UINT64>(bytes, left));
    std::memcpy(buffer, source->data + source->position, n);
    source->position += n;
    return n;
}

OPJ_OFF_T SkipSource(OPJ_OFF_T bytes, void* user) {
    auto* source = static_cast<MemorySource*>(user);
    // Skips are clamped to the data, backwards to the start and forwards to the end, and the
    // distance actually moved is returned; a skip of 100 at position 10 of 50 bytes moves 40.
    if (bytes < 0) {
        const OPJ_UINT64 back = std::min<OPJ_UINT64>(static_cast<OPJ_UINT64>(-bytes), source->position);
        source->position -= back;
        return -static_cast<OPJ_OFF_T>(back);
    }
    const OPJ_UINT64 ahead = std::min<OPJ_UINT64>(static_cast<OPJ_UINT64>(bytes), source->size - source->position);
    source->position += ahead;
    return static_cast<OPJ_OFF_T>(ahead);
}

OPJ_BOOL SeekSource(OPJ_OFF_T position, void* user) {
    auto* source = static_cast<MemorySource*>(user);
    // Seeking to exactly size is allowed: it is the position just past the last byte.
    if (position < 0 || static_cast<OPJ_UINT64>(position) > source->size) return OPJ_FALSE;
    source->position = static_cast<OPJ_UINT64>(position);
    return OPJ_TRUE;
}

// Installed as the info, warning and error handler so the library prints nothing; failures show
// only through its return values.
void Quiet(const char*, void*) {}

struct CodecCloser {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamCloser {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageCloser {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};

// Samples of precision bits into the image's component of bits: shifted up
// or down to the top of the range.
template <typename T>
void StoreRow(const OPJ_INT32* source, int width, int precision, int bits, unsigned char* destination, int stride) {
    for (int x = 0; x < width; ++x, destination += stride) {
        const long long v = source[x];
        // Example: a 12-bit sample 4095 stored in 16 bits shifts up by 4 to 65520, and a 10-bit
        // 1023 stored in 8 bits shifts down by 2 to 255. The cap of 63 keeps the right shift
        // defined for any stated precision.
        const long long stored = precision < bits ? v << (bits - precision) : v >> std::min(precision - bits, 63);
        const T value = static_cast<T>(stored);
        std::memcpy(destination, &value, sizeof value);
    }
}

std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// The image and tile size marker, which follows the start of the codestream.
struct ImageAndTileSize {
    std::uint64_t x1, y1, x0, y0, tile_width, tile_height, tile_x0, tile_y0;
    std::vector<std::pair<unsigned, unsigned>> separations;
};

// False when the codestream does not start with a size marker that holds
// together; the library then gives its own error.
bool ReadImageAndTileSize(const unsigned char* data, std::uint64_t size, ImageAndTileSize& siz) {
    // Reads a big-endian unsigned field of 1 to 4 bytes at an offset; the length checks below come
    // before any offset beyond the first six bytes is read.
    const auto number = [&](std::uint64_t at, int bytes) {
        std::uint64_t n = 0;
        for (int i = 0; i < bytes; ++i) n = n << 8 | data[at + static_cast<std::uint64_t>(i)];
        return n;
    };
    // The codestream must open with SOC (FF4F) directly followed by SIZ (FF51).
    if (size < 6 || number(0, 2) != 0xFF4F || number(2, 2) != 0xFF51) return false;
    const std::uint64_t length = number(4, 2);
    // The marker length counts from its own length field, so the segment ends at 4 + length; 41 is
    // the length with a single component.
    if (length < 41 || 4 + length > size) return false;
    const std::uint64_t components = number(40, 2);
    // Each component adds 3 bytes to a fixed 38, so 3 components need a length of exactly 47.
    if (components == 0 || length != 38 + 3 * components) return false;
    siz.x1 = number(8, 4), siz.y1 = number(12, 4), siz.x0 = number(16, 4), siz.y0 = number(20, 4);
    siz.tile_width = number(24, 4), siz.tile_height = number(28, 4);
    siz.tile_x0 = number(32, 4), siz.tile_y0 = number(36, 4);
    // Requires a non-empty canvas and non-zero tile sizes, with the tile grid origin at or before
    // the image origin and the first tile reaching into the image.
    if (siz.x1 <= siz.x0 || siz.y1 <= siz.y0 || siz.tile_width == 0 || siz.tile_height == 0 || siz.tile_x0 > siz.x0 ||
        siz.tile_y0 > siz.y0 || siz.tile_x0 + siz.tile_width <= siz.x0 || siz.tile_y0 + siz.tile_height <= siz.y0)
        return false;
    siz.separations.clear();
    for (std::uint64_t c = 0; c < components; ++c) {
        // The subsampling factors are the second and third of each component's three bytes; a zero
        // would divide by zero in LeastCodestreamBytes.
        const unsigned dx = static_cast<unsigned>(number(43 + 3 * c, 1)), dy = static_cast<unsigned>(number(44 + 3 * c, 1));
        if (dx == 0 || dy == 0) return false;
        siz.separations.emplace_back(dx, dy);
    }
    return true;
}

// The fewest bytes a codestream can code its canvas in, counted up to more
// than enough: every tile of the grid needs a tile-part (its SOT and SOD
// markers, 14 bytes), and in it, for every component, a packet of at least
// one byte for each precinct of the full resolution, which spans at most
// 2^15 samples a side. The library allocates the structures of every tile,
// the canvas and each tile's samples before it looks at their data.
std::uint64_t LeastCodestreamBytes(const ImageAndTileSize& siz, std::uint64_t enough) {
    constexpr std::uint64_t TILE_MARKERS = 14, LARGEST_PRECINCT = 1u << 15;
    // Tiles are counted from the grid origin; a 1000 x 1000 canvas with 256-pixel tiles at the
    // origin gives 4 across and 4 down.
    const std::uint64_t across = CeilDiv(siz.x1 - siz.tile_x0, siz.tile_width);
    const std::uint64_t down = CeilDiv(siz.y1 - siz.tile_y0, siz.tile_height);
    std::uint64_t bytes = 0;
    for (std::uint64_t q = 0; q < down; ++q)
        for (std::uint64_t p = 0; p < across; ++p) {
            // Each tile is clipped to the canvas, and a component's extent in it is the difference
            // of the rounded-up subsampled bounds.
            const std::uint64_t x0 = std::max(siz.tile_x0 + p * siz.tile_width, siz.x0);
            const std::uint64_t x1 = std::min(siz.tile_x0 + (p + 1) * siz.tile_width, siz.x1);
            const std::uint64_t y0 = std::max(siz.tile_y0 + q * siz.tile_height, siz.y0);
            const std::uint64_t y1 = std::min(siz.tile_y0 + (q + 1) * siz.tile_height, siz.y1);
            bytes += TILE_MARKERS;
            for (const auto& [dx, dy] : siz.separations) {
                const std::uint64_t width = CeilDiv(x1, dx) - CeilDiv(x0, dx);
                const std::uint64_t height = CeilDiv(y1, dy) - CeilDiv(y0, dy);
                // With the example above and 3 components, each of the 16 tiles costs 14 + 3
                // bytes, 272 bytes in all.
                bytes += CeilDiv(width, LARGEST_PRECINCT) * CeilDiv(height, LARGEST_PRECINCT);
            }
            // Counting stops once the total passes enough, so a huge declared grid costs only as
            // many loops as it takes to exceed the file size.
            if (bytes > enough) return bytes;
        }
    return bytes;
}

}  // namespace

// A raw codestream under either of its usual extensions.
Jpeg2000Format::Jpeg2000Format() {
    AddName("j2c", "JPEG 2K file format");
    AddName("j2k", "JPEG 2K file format");
}

void Jpeg2000Format::Write(const String&, void*, const Resources&, OutputStream*) { Unimplemented(); }

void Jpeg2000Format::Read(const String& path, void* object, const Resources& options, InputStream*) {
    Image& image = *static_cast<Image*>(object);
    SetErrorAffixes("JPEG2000 image: ", ": " + path);
    // The file is read by path into memory, so the size check and the library's callbacks work on
    // the same bytes; the stream argument is not used.
    const Memory file(path);

    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    long reduce = 0;
    String reduce_text;
    if (options.GetText("reduce", reduce_text)) {
        errno = 0;
        char* end = nullptr;
        reduce = std::strtol(reduce_text.c_str(), &end, 10);
        // Only a full decimal integer from 0 to INT_MAX is accepted, so text with trailing
        // characters, empty text and values that overflow long are refused. Whether the value is
        // below the number of resolutions is left to opj_set_decoded_resolution_factor below.
        if (end == reduce_text.c_str() || *end != '\0' || errno != 0 || reduce < 0 || reduce > INT_MAX)
            RaiseError("Invalid reduce value (" + reduce_text + ")");
    }

    // The library makes the structures of every tile as it reads the header,
    // and the canvas as it decodes: the codestream must be able to code them.
    ImageAndTileSize siz;
    // When the size marker fails to parse, this check is skipped and the library is left to report
    // the codestream.
    if (ReadImageAndTileSize(file.Data(), file.Size(), siz) && LeastCodestreamBytes(siz, file.Size()) > file.Size())
        RaiseError("Image of " + std::to_string(siz.x1 - siz.x0) + " x " + std::to_string(siz.y1 - siz.y0) +
                   " pixels is more than the file holds");

    // Each library object is owned by a unique_ptr whose closer frees it on every raise.
    std::unique_ptr<opj_codec_t, CodecCloser> codec(opj_create_decompress(OPJ_CODEC_J2K));
    if (!codec) RaiseError("Failed to create decoder");
    opj_set_info_handler(codec.get(), Quiet, nullptr);
    opj_set_warning_handler(codec.get(), Quiet, nullptr);
    opj_set_error_handler(codec.get(), Quiet, nullptr);
    if (!opj_setup_decoder(codec.get(), &parameters)) RaiseError("Failed to create decoder");

    MemorySource source{file.Data(), file.Size()};
    std::unique_ptr<opj_stream_t, StreamCloser> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (!stream) RaiseError("Failed to create decoder");
    opj_stream_set_user_data(stream.get(), &source, nullptr);
    // The stream is told the total length of the codestream in memory.
    opj_stream_set_user_data_length(stream.get(), source.size);
    opj_stream_set_read_function(stream.get(), ReadSource);
    opj_stream_set_skip_function(stream.get(), SkipSource);
    opj_stream_set_seek_function(stream.get(), SeekSource);

    opj_image_t* header = nullptr;
    const bool read = opj_read_header(stream.get(), codec.get(), &header);
    // Ownership is taken before the result is tested, so a header made by a failed read is still
    // destroyed.
    std::unique_ptr<opj_image_t, ImageCloser> decoded(header);
    if (!read || !decoded) RaiseError("Failed to decode image");
    // The library allocates the whole canvas as it decodes.
    CheckPixelBudget(static_cast<long long>(decoded->x1) - decoded->x0, static_cast<long long>(decoded->y1) - decoded->y0,
                     options, path);
    // The factor is set after the header is read, so the library can weigh it against the
    // resolutions the codestream declares; a reduce of 0 keeps full size.
    if (reduce != 0 && !opj_set_decoded_resolution_factor(codec.get(), static_cast<OPJ_UINT32>(reduce)))
        RaiseError("Invalid reduce value (" + reduce_text + ")");
    if (!opj_decode(codec.get(), stream.get(), decoded.get()) || !opj_end_decompress(codec.get(), stream.get()))
        RaiseError("Failed to decode image");
    // The decoded samples live in decoded alone, so the codec and stream are released before the
    // copy.
    codec.reset();
    stream.reset();

    const opj_image_t& j2k = *decoded;
    if (j2k.x0 != 0) RaiseUnsupported("Image offsets non-zero");
    if (j2k.numcomps != 3) RaiseUnsupported("Non-RGB image");
    if (j2k.color_space != 0) RaiseUnsupported("Unexpected colourspace");
    // openjp2 rounds reduced sizes up.
    const OPJ_UINT32 width = static_cast<OPJ_UINT32>((std::uint64_t(j2k.x1) + (1u << reduce) - 1) >> reduce);
    const OPJ_UINT32 height = static_cast<OPJ_UINT32>((std::uint64_t(j2k.y1) + (1u << reduce) - 1) >> reduce);
    for (int c = 0; c < 3; ++c) {
        const opj_image_comp_t& comp = j2k.comps[c];
        if (comp.dx != 1 || comp.dy != 1) RaiseUnsupported("Unexpected separations");
        if (comp.w != width || comp.h != height || comp.x0 != 0 || comp.y0 != 0 || !comp.data)
            RaiseUnsupported("Unexpected data window");
        if (comp.sgnd) RaiseUnsupported("Unexpected signed");
    }
    if (width > INT_MAX || height > INT_MAX) RaiseUnsupported("Unexpected data window");
    // The first component's precision sets the sample size for all three: above 8 bits, each
    // component is stored in 16 bits.
    const bool wide = j2k.comps[0].prec > 8;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    AllocateWithinBudget(image, w, h, PixelFormat(3, wide ? SHORT_COMPONENT : BYTE_COMPONENT), options, path);
    for (int c = 0; c < 3; ++c) {
        const opj_image_comp_t& comp = j2k.comps[c];
        const int precision = static_cast<int>(comp.prec);
        for (int k = 0; k < h; ++k) {
            const OPJ_INT32* row = comp.data + static_cast<std::size_t>(k) * width;
            // Codestream row k lands at image row h - 1 - k, so the first codestream row becomes
            // the image's last row.
            unsigned char* destination = image.ComponentAddress({0, h - 1 - k}, c);
            if (wide)
                StoreRow<std::uint16_t>(row, w, precision, 16, destination, image.PixelStride());
            else
                StoreRow<std::uint8_t>(row, w, precision, 8, destination, image.PixelStride());
        }
    }
}

}  // namespace Nelo
