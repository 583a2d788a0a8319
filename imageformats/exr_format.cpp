#include "imageformats/exr_format.h"

#include <Imath/ImathBox.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfRgbaFile.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iterator>
#include <new>
#include <string>

#include "core/errors.h"
#include "core/file_stream.h"
#include "imageformats/pixel_budget.h"

namespace Nelo {

namespace {

// The size of an inclusive window; raises when it does not fit an image.
Vector2<int> WindowSize(const Imath::Box2i& window, const String& path) {
    const long long width = static_cast<long long>(window.max.x) - window.min.x + 1;
    const long long height = static_cast<long long>(window.max.y) - window.min.y + 1;
    if (width < 1 || height < 1 || width > INT_MAX || height > INT_MAX)
        Error("Invalid OpenEXR window of %lld x %lld pixels in %s", width, height, path.c_str());
    return {static_cast<int>(width), static_cast<int>(height)};
}

// Reads an OpenEXR file's header bytes, through one descriptor.
class HeaderBytes {
public:
    HeaderBytes(int descriptor, long long size) : descriptor_(descriptor), size_(size) {}
    long long Position() const { return position_; }
    long long Left() const { return size_ - position_; }
    // The next byte, or -1 at the end of the file.
    int Next() {
        if (next_ == end_) {
            const ssize_t got = read(descriptor_, buffer_, sizeof buffer_);
            if (got <= 0) return -1;
            next_ = 0;
            end_ = static_cast<std::size_t>(got);
        }
        ++position_;
        return static_cast<unsigned char>(buffer_[next_++]);
    }
    // A text ended by a zero byte, of at most 255 characters; false when
    // the file ends first or the text is longer.
    bool Text(std::string& text) {
        text.clear();
        for (int c = Next(); c != 0; c = Next()) {
            if (c < 0 || text.size() == 255) return false;
            text += static_cast<char>(c);
        }
        return true;
    }
    bool Int(std::uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const int c = Next();
            if (c < 0) return false;
            value |= static_cast<std::uint32_t>(c) << (8 * i);
        }
        return true;
    }
    bool Skip(long long count) {
        const std::size_t buffered = end_ - next_;
        if (static_cast<unsigned long long>(count) <= buffered) {
            next_ += static_cast<std::size_t>(count);
        } else {
            if (lseek(descriptor_, count - static_cast<long long>(buffered), SEEK_CUR) < 0) return false;
            next_ = end_ = 0;
        }
        position_ += count;
        return true;
    }

private:
    int descriptor_;
    long long size_;
    long long position_ = 0;
    char buffer_[4096];
    std::size_t next_ = 0, end_ = 0;
};

// How many bytes the library reads for a value of each built-in type of a
// fixed size; it reads that many whatever the size the file gives.
constexpr struct {
    const char* type;
    std::uint32_t size;
} FIXED_SIZES[] = {
    {"box2i", 16},   {"box2f", 16},   {"chromaticities", 32}, {"compression", 1}, {"double", 8},
    {"envmap", 1},   {"float", 4},    {"int", 4},             {"keycode", 28},    {"lineOrder", 1},
    {"m33f", 36},    {"m33d", 72},    {"m44f", 64},           {"m44d", 128},      {"rational", 8},
    {"tiledesc", 9}, {"timecode", 8}, {"v2i", 8},             {"v2f", 8},         {"v2d", 16},
    {"v3i", 12},     {"v3f", 12},     {"v3d", 24},            {"deepImageState", 1},
};

// The little-endian 32-bit number at that place of an attribute's value.
std::int32_t IntAt(const std::string& value, std::size_t at) {
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(value[at + i])) << (8 * i);
    return static_cast<std::int32_t>(n);
}

// Whether an attribute's value of the given size holds together as the
// library reads its type: a fixed-size type has its size; a channel list
// (value read whole) ends with its empty name at the value's end; the
// strings of a string vector (read whole) and the pixels of a preview (its
// first 8 bytes read) fill it exactly. Other types are read at the size the
// file gives.
bool ValueHolds(const std::string& type, std::uint32_t size, const std::string& value) {
    const auto number = [&](std::size_t at) { return static_cast<std::uint32_t>(IntAt(value, at)); };
    if (type == "chlist") {
        std::size_t at = 0;
        for (;;) {
            const std::size_t end = value.find('\0', at);
            if (end == std::string::npos || end - at > 255) return false;
            if (end == at) return end + 1 == value.size();
            at = end + 1 + 16;
            if (at > value.size()) return false;
        }
    }
    if (type == "stringvector") {
        std::size_t at = 0;
        while (at < value.size()) {
            if (value.size() - at < 4) return false;
            const std::uint32_t length = number(at);
            at += 4;
            if (length > value.size() - at) return false;
            at += length;
        }
        return true;
    }
    if (type == "preview")
        return value.size() == 8 && 8 + 4ull * number(0) * number(4) == size;
    if (type == "floatvector") return size % 4 == 0;
    for (const auto& fixed : FIXED_SIZES)
        if (type == fixed.type) return size == fixed.size;
    return true;
}

// What the first header says of the pixels, for the bound on what the file
// holds: the data window, the compression, and the bytes of one pixel of
// all channels (subsampled channels counted at their sampling).
struct PixelLayout {
    bool window = false;
    std::int32_t corners[4] = {};
    int compression = -1;
    std::string channels;
    bool channels_seen = false;
};

// The most bytes of pixels one stored byte decodes to under each of the
// library's compressions, generously: RLE packets of 2 bytes give at most
// 128, zlib at most 1032 (the 24-bit floats of PXR24 a third more), PIZ's
// Huffman runs about 410, B44 packs a flat 4 x 4 block in 3 bytes; the lossy
// DWA codecs code a whole 8 x 8 block in one coefficient before zlib. Codes
// the library does not know are left to its own error.
constexpr long long MOST_EXPANSION[] = {1, 128, 2048, 2048, 1024, 2048, 16, 16, 1 << 17, 1 << 17};

// Refuses a data window whose channels the file's bytes cannot decode to:
// the library allocates buffers of whole chunks of lines of the window's
// width before it reads any data.
void CheckDataWindow(const PixelLayout& layout, long long file_length, const String& path) {
    if (!layout.window || !layout.channels_seen || layout.compression < 0 ||
        layout.compression >= static_cast<int>(std::size(MOST_EXPANSION)))
        return;
    const long long width = static_cast<long long>(layout.corners[2]) - layout.corners[0] + 1;
    const long long height = static_cast<long long>(layout.corners[3]) - layout.corners[1] + 1;
    if (width < 1 || height < 1) return;
    // Pixel bytes of each channel: name, type, linear flag, 3 reserved bytes,
    // x and y sampling.
    long double bytes = 0;
    for (std::size_t at = 0; at < layout.channels.size();) {
        const std::size_t end = layout.channels.find('\0', at);
        if (end == at || end == std::string::npos || end + 17 > layout.channels.size()) break;
        const std::int32_t type = IntAt(layout.channels, end + 1);
        const std::int32_t x_sampling = std::max(IntAt(layout.channels, end + 9), 1);
        const std::int32_t y_sampling = std::max(IntAt(layout.channels, end + 13), 1);
        bytes += static_cast<long double>(width / x_sampling) * (height / y_sampling) * (type == 1 ? 2 : 4);
        at = end + 17;
    }
    if (bytes > static_cast<long double>(file_length) * MOST_EXPANSION[layout.compression])
        Error("OpenEXR data window of %lld x %lld pixels is more than the file holds: %s", width, height, path.c_str());
}

// The library allocates every header attribute's value at the size the file
// gives, and some values at sizes they hold themselves, before it reads
// them: a few bytes can claim gigabytes. Every attribute of every header
// must lie within the file, and a value of a built-in type must be what its
// size says (so the headers are read here as the library reads them). A
// file that is not OpenEXR, or whose header is cut short, is left to the
// library's own errors. Only a regular file is read (a FIFO would block).
void CheckHeaderSizes(const String& path) {
    const int descriptor = OpenRegularFile(path);
    if (descriptor < 0) return;
    struct stat status;
    if (fstat(descriptor, &status) != 0) {
        close(descriptor);
        return;
    }
    HeaderBytes bytes(descriptor, static_cast<long long>(status.st_size));
    std::uint32_t magic = 0, version = 0;
    const bool multipart = bytes.Int(magic) && magic == 20000630 && bytes.Int(version) && (version & 0x1000) != 0;
    bool damaged = magic != 20000630 || version == 0;
    std::string name, type, value, attribute, fault;
    long long claimed = 0;
    PixelLayout layout;
    // Headers until an empty one: one header in a single-part file.
    for (bool first = true; !damaged && (first || multipart); first = false) {
        int attributes = 0;
        for (;; ++attributes) {
            if (!bytes.Text(name)) {
                damaged = true;
                break;
            }
            if (name.empty()) break;
            std::uint32_t size = 0;
            if (!bytes.Text(type) || !bytes.Int(size)) {
                damaged = true;
                break;
            }
            if (static_cast<std::int32_t>(size) < 0 || static_cast<long long>(size) > bytes.Left()) {
                attribute = name;
                claimed = static_cast<std::int32_t>(size);
                break;
            }
            // Channel lists and string vectors are read whole (they lie
            // within the file), a preview's two sides, and of the first
            // header the data window and the compression; the other values
            // need only their size.
            const bool layout_value = first && ((name == "dataWindow" && type == "box2i" && size == 16) ||
                                                (name == "compression" && type == "compression" && size == 1));
            const bool whole = type == "chlist" || type == "stringvector" || layout_value;
            const std::uint32_t read = whole ? size : type == "preview" ? std::min<std::uint32_t>(size, 8) : 0;
            value.resize(read);
            for (char& c : value) c = static_cast<char>(bytes.Next());
            bytes.Skip(size - read);
            if (!ValueHolds(type, size, value)) {
                fault = name;
                break;
            }
            if (!first) continue;
            if (name == "dataWindow" && layout_value) {
                layout.window = true;
                for (int i = 0; i < 4; ++i) layout.corners[i] = IntAt(value, 4 * static_cast<std::size_t>(i));
            } else if (layout_value) {
                layout.compression = static_cast<unsigned char>(value[0]);
            } else if (name == "channels" && type == "chlist") {
                layout.channels = value;
                layout.channels_seen = true;
            }
        }
        if (!attribute.empty() || !fault.empty() || attributes == 0) break;
    }
    close(descriptor);
    if (!attribute.empty())
        Error("OpenEXR attribute %s of %lld bytes runs past the end of %s", attribute.c_str(), claimed, path.c_str());
    if (!fault.empty()) Error("OpenEXR attribute %s of type %s is damaged in %s", fault.c_str(), type.c_str(), path.c_str());
    if (!damaged) CheckDataWindow(layout, static_cast<long long>(status.st_size), path);
}

void ReadExr(const String& path, Image& image, const Resources& options) {
    CheckHeaderSizes(path);
    Imf::RgbaInputFile file(path.c_str());
    const Imath::Box2i data = file.dataWindow(), display = file.displayWindow();
    const Vector2<int> dataSize = WindowSize(data, path), displaySize = WindowSize(display, path);
    CheckPixelBudget(displaySize.x, displaySize.y, options, path);
    // A display window around little data (a cropped render) reads as far
    // as the budget allows, zeros where no data are; the data window itself
    // was held to the file's bytes above.
    image.Allocate(displaySize, PixelFormat(4, HALF_COMPONENT));
    // The file's own channel names: a file without R, G, B, A or Y (the
    // outputs of a renderer are often named N.R, N.G, ...) reads as black,
    // and its reader can say why.
    String names;
    for (auto channel = file.header().channels().begin(); channel != file.header().channels().end(); ++channel)
        names += (names.empty() ? "" : ",") + String(channel.name());
    image.Attributes().SetText("channels", names);
    const std::size_t lineStride = static_cast<std::size_t>(image.LineStride());
    // Pixels outside the data window are 0.
    if (data != display) std::memset(image.Data(), 0, lineStride * static_cast<std::size_t>(displaySize.y));
    const bool inside = data.min.x >= display.min.x && data.max.x <= display.max.x && data.min.y >= display.min.y &&
                        data.max.y <= display.max.y;
    if (inside) {
        // Straight into the image: file pixel (x, y) lands at image pixel
        // (x - display.min.x, display.max.y - y), the rows going downwards.
        // The base and the stride wrap around like the library's own sums.
        const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(image.Data()) -
                                    static_cast<std::uintptr_t>(static_cast<std::intptr_t>(display.min.x)) * sizeof(Imf::Rgba) +
                                    static_cast<std::uintptr_t>(static_cast<std::intptr_t>(display.max.y)) * lineStride;
        file.setFrameBuffer(reinterpret_cast<Imf::Rgba*>(base), 1, static_cast<std::size_t>(0) - lineStride / sizeof(Imf::Rgba));
        file.readPixels(data.min.y, data.max.y);
        return;
    }
    // A data window reaching outside the display window: read it whole, then
    // paste what lies inside.
    CheckPixelBudget(dataSize.x, dataSize.y, options, path);
    Image temporary(dataSize, PixelFormat(4, HALF_COMPONENT));
    // File pixel (x, y) lands at temporary pixel (x - data.min.x, y -
    // data.min.y); the base lies far outside the temporary when the window
    // does, so it is computed with integers, wrapping like the library's sums.
    const std::uintptr_t base =
        reinterpret_cast<std::uintptr_t>(temporary.Data()) -
        static_cast<std::uintptr_t>(static_cast<std::intptr_t>(data.min.x)) * sizeof(Imf::Rgba) -
        static_cast<std::uintptr_t>(static_cast<std::intptr_t>(data.min.y)) * static_cast<std::uintptr_t>(dataSize.x) *
            sizeof(Imf::Rgba);
    file.setFrameBuffer(reinterpret_cast<Imf::Rgba*>(base), 1, static_cast<std::size_t>(dataSize.x));
    file.readPixels(data.min.y, data.max.y);
    const Image flipped = temporary.FlippedVertically(true);
    const long long offsetX = static_cast<long long>(data.min.x) - display.min.x;
    const long long offsetY = static_cast<long long>(display.max.y) - data.max.y;
    // Offsets beyond int lie entirely outside the image.
    if (offsetX > INT_MIN && offsetX < INT_MAX && offsetY > INT_MIN && offsetY < INT_MAX)
        image.Paste(flipped, {static_cast<int>(offsetX), static_cast<int>(offsetY)}, false, 1.0f);
}

}  // namespace

ExrFormat::ExrFormat() { AddName("exr", "OpenEXR file format"); }

void ExrFormat::Read(const String& path, void* object, const Resources& options, InputStream*) {
    Image& image = *static_cast<Image*>(object);
    try {
        ReadExr(path, image, options);
    } catch (const Exception&) {
        throw;
    } catch (const std::bad_alloc&) {
        Error("Not enough memory to read OpenEXR file %s", path.c_str());
    } catch (const std::exception& e) {
        // The library names the file in most of its messages, not in all.
        const std::string message = e.what();
        if (message.find(path) != std::string::npos) Error("%s", message.c_str());
        Error("%s: %s", message.c_str(), path.c_str());
    }
}

}  // namespace Nelo
