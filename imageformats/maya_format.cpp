/*
 * Reads a Maya IFF image: IffParser walks the chunks and HandleChunk dispatches each tag. The
 * header chunk fixes size, alpha, depth, tile count and compression, checks them against the pixel
 * budget and the bytes left, and allocates a zeroed image. Each RGBA chunk then fills one box of
 * that image, either raw or as run-length planes. Once parsing ends, the constructor checks that a
 * header came and that the declared tile count was met, then reverses each pixel's channel order
 * in place.
 */
#include "imageformats/maya_format.h"

#include <cstring>
#include <utility>

#include "core/errors.h"
#include "core/memory.h"
#include "imageformats/binary_field.h"
#include "imageformats/file_naming.h"
#include "imageformats/pixel_budget.h"
#include "imageformats/run_length.h"

namespace Nelo {

namespace {

// Raises the text followed by the file name, as every refusal below does.
[[noreturn]] void Refuse(const String& text, const String& name) { Error("%s", (text + name).c_str()); }

String Number(long long value) { return std::to_string(value); }

// Text chunks and the attribute each becomes.
constexpr struct {
    const char* tag;
    const char* key;
} TEXT_CHUNKS[] = {
    {"AUTH", "creator"}, {"DATE", "date"}, {"HIST", "application_binary"}, {"VERS", "application_version"}};

}  // namespace

// Decodes into every step-th byte, so one call fills a single channel plane across interleaved
// pixels.
std::size_t DecompressRle(const unsigned char* source, std::size_t source_size, unsigned char* destination,
                          long long count, int step, const String& name) {
    RunLengthSource runs(source, source_size, name);
    RunLengthTarget target(destination, step, count, 1);
    DecodeCountedRuns(runs, target, 1);
    // Returns the bytes consumed, so the caller starts the next plane right after this one.
    return runs.Position();
}

MayaFormat::MayaFormat() { AddName("iff", "Maya file format"); }

void MayaFormat::Read(const String& path, void* object, const Resources& options, InputStream*) {
    NamingFile(path, [&] {
        MayaImageFileReader reader(path, static_cast<Image*>(object), options);
    });
}

MayaImageFileReader::MayaImageFileReader(const String& path, Image* image, const Resources& options)
    : IffParser(path), image_(image), options_(options) {
    Parse();
    if (!header_seen_) Refuse("Maya image could not find image data: ", Name());
    // Fewer tiles than the header declared, or more, both leave a nonzero count.
    if (tiles_left_ != 0) Refuse("Maya image had incorrect number of tiles: ", Name());
    // Stored channels come reversed: ABGR or BGR.
    const Vector2<int> size = image_->Size();
    const long long pixels = static_cast<long long>(size.x) * size.y;
    const int channels = has_alpha_ ? 4 : 3;
    const int component = sixteen_bit_ ? 2 : 1;
    unsigned char* pixel = image_->Data();
    // With four channels the swap exchanges 0 with 3 and 1 with 2; with three it exchanges only 0
    // with 2, and the middle one stays. Bytes inside a 16-bit component keep their order.
    for (long long i = 0; i < pixels; ++i, pixel += channels * component)
        for (int c = 0; c < channels / 2; ++c)
            for (int b = 0; b < component; ++b)
                std::swap(pixel[c * component + b], pixel[(channels - 1 - c) * component + b]);
}

void MayaImageFileReader::HandleChunk(const String& tag, std::int32_t size) {
    if (tag == "TBHD") return ReadHeader();
    if (tag == "RGBA") return ReadTile(size);
    if (tag == "ESXY") return ReadAspect();
    for (const auto& chunk : TEXT_CHUNKS)
        if (tag == chunk.tag) return image_->Attributes().SetText(chunk.key, ReadBytes(size));
    IffParser::HandleChunk(tag, size);
}

void MayaImageFileReader::ReadHeader() {
    const int width = ReadField<std::int32_t>(*this);
    const int height = ReadField<std::int32_t>(*this);
    Skip(4);
    const std::uint32_t flags = ReadField<std::uint32_t>(*this);
    // Bit 1 of the flags must be set; bit 2 adds alpha.
    if (!(flags & 1)) Refuse("Maya image without RGB not supported: ", Name());
    has_alpha_ = flags & 2;
    const int depth = ReadField<std::int16_t>(*this);
    if (depth != 0 && depth != 1) Refuse("Maya image depth (" + Number(depth) + ") not supported: ", Name());
    sixteen_bit_ = depth == 1;
    // Each RGBA chunk decrements this, and it is checked for zero after parsing.
    tiles_left_ = ReadField<std::int16_t>(*this);
    const int compression = ReadField<std::int32_t>(*this);
    if (compression != 0 && compression != 1)
        Refuse("Maya image compression code (" + Number(compression) + ") not supported: ", Name());
    rle_ = compression == 1;
    if (width < 1 || height < 1)
        Refuse("Maya image with invalid size (" + Number(width) + " x " + Number(height) + "): ", Name());
    CheckPixelBudget(width, height, options_, Name());
    // A run-length packet of two bytes gives at most 128 samples, so the
    // tiles in the rest of the file hold at most 64 samples a byte; a header
    // that declares no tiles is bound the same way, as its picture would be
    // all zeros.
    const long long samples = static_cast<long long>(width) * height * (has_alpha_ ? 4 : 3) * (sixteen_bit_ ? 2 : 1);
    // For example, 1000 x 1000 RGBA at 8 bits is 4,000,000 samples, so at least 62,500 bytes must
    // remain.
    if (samples / 64 > Remaining())
        Refuse("Maya image size (" + Number(width) + " x " + Number(height) + ") is more than the file holds: ",
               Name());
    image_->Allocate({width, height}, PixelFormat(has_alpha_ ? 4 : 3, sixteen_bit_ ? SHORT_COMPONENT : BYTE_COMPONENT));
    // Pixels that no tile covers read as 0, not as old memory.
    std::memset(image_->Data(), 0, static_cast<std::size_t>(image_->LineStride()) * height);
    header_seen_ = true;
}

void MayaImageFileReader::ReadTile(std::int32_t size) {
    if (!header_seen_) Refuse("Maya image missing header: ", Name());
    const int x0 = ReadField<std::int16_t>(*this), y0 = ReadField<std::int16_t>(*this);
    const int x1 = ReadField<std::int16_t>(*this), y1 = ReadField<std::int16_t>(*this);
    // Counted before the box check, so inverted tiles still count toward the declared total.
    --tiles_left_;
    // An inverted box covers nothing.
    if (x1 < x0 || y1 < y0) return;
    const Vector2<int> image_size = image_->Size();
    if (x0 < 0 || y0 < 0 || x1 >= image_size.x || y1 >= image_size.y)
        Refuse("Maya image tile (" + Number(x0) + ", " + Number(y0) + ")-(" + Number(x1) + ", " + Number(y1) +
                   ") outside the image: ",
               Name());
    const Image view = image_->Cropped(Box2i(x0, y0, x1 + 1, y1 + 1), true);
    const int width = x1 + 1 - x0, height = y1 + 1 - y0;
    const int pixel_size = image_->GetPixelFormat().PixelSize();
    // The chunk size includes the eight bytes of the four coordinates just read.
    const long long data_size = static_cast<long long>(size) - 8;
    // A tile whose payload is exactly the raw size is read raw even in a run-length file: a 4 x 2
    // tile of 8-bit RGBA has 32 bytes and a chunk size of 40.
    if (!rle_ || static_cast<long long>(width) * height * pixel_size == data_size) {
        for (int row = 0; row < height; ++row) Read(view.PixelAddress({0, row}), width * pixel_size, true);
        return;
    }
    // Negative when the chunk is shorter than its coordinates; the bound by what the file still
    // holds also keeps the cast below in range.
    if (data_size < 0 || data_size > Remaining())
        Refuse("Maya image tile with invalid data size (" + Number(data_size) + "): ", Name());
    Image tile({width, height}, image_->GetPixelFormat());
    Memory data(static_cast<std::uint32_t>(data_size));
    data.ReadBinary(*this);
    const long long count = static_cast<long long>(width) * height;
    const int channels = image_->GetPixelFormat().channels;
    std::size_t used = 0;
    // At 16 bits the planes of the high bytes come first, then the low ones.
    for (int pass = 0; pass < (sixteen_bit_ ? 2 : 1); ++pass)
        for (int c = 0; c < channels; ++c) {
            // At 16 bits, channel 1 fills byte 3 of each pixel in pass 0 and byte 2 in pass 1; at
            // 8 bits, channel c fills byte c.
            const int offset = sixteen_bit_ ? 2 * c + 1 - pass : c;
            used +=
                DecompressRle(data.Data() + used, data.Size() - used, tile.Data() + offset, count, pixel_size, Name());
        }
    Image destination = view;
    destination.CopyFrom(tile);
}

void MayaImageFileReader::ReadAspect() {
    // Ignored before the header: the image does not have the file's size yet.
    if (!header_seen_) return;
    // Two floats stored least significant byte first, unlike everything else.
    unsigned char bytes[8];
    Read(bytes, 8, true);
    float a, b;
    std::memcpy(&a, bytes, 4);
    std::memcpy(&b, bytes + 4, 4);
    const Vector2<int> size = image_->Size();
    // The stored ratio is divided by the picture's width over height; for example 4 over 3 on a
    // 640 x 480 image gives 1, and results within 0.0001 of 1 are snapped to exactly 1.
    const double r = double(a) / ((double(float(size.x)) / double(float(size.y))) * double(b));
    image_->SetPixelAspect(r >= 0.9999 && r <= 1.0001 ? 1.0f : static_cast<float>(r));
}

}  // namespace Nelo
