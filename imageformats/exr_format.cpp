#include "imageformats/exr_format.h"

#include <Imath/ImathBox.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfRgbaFile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include "core/errors.h"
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

// Whether an attribute's value of the given size holds together as the
// library reads its type: a fixed-size type has its size; a channel list
// (value read whole) ends with its empty name at the value's end; the
// strings of a string vector (read whole) and the pixels of a preview (its
// first 8 bytes read) fill it exactly. Other types are read at the size the
// file gives.
bool ValueHolds(const std::string& type, std::uint32_t size, const std::string& value) {
    const auto number = [&](std::size_t at) {
        std::uint32_t n = 0;
        for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(value[at + i])) << (8 * i);
        return n;
    };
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

// The library allocates every header attribute's value at the size the file
// gives, and some values at sizes they hold themselves, before it reads
// them: a few bytes can claim gigabytes. Every attribute of every header
// must lie within the file, and a value of a built-in type must be what its
// size says (so the headers are read here as the library reads them). A
// file that is not OpenEXR, or whose header is cut short, is left to the
// library's own errors. Only a regular file is read (a FIFO would block).
void CheckHeaderSizes(const String& path) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return;
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        Error("%s is not a regular file", path.c_str());
    }
    HeaderBytes bytes(descriptor, static_cast<long long>(status.st_size));
    std::uint32_t magic = 0, version = 0;
    const bool multipart = bytes.Int(magic) && magic == 20000630 && bytes.Int(version) && (version & 0x1000) != 0;
    bool damaged = magic != 20000630 || version == 0;
    std::string name, type, value, attribute, fault;
    long long claimed = 0;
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
            // within the file), a preview's two sides; the other values
            // need only their size.
            const bool whole = type == "chlist" || type == "stringvector";
            const std::uint32_t read = whole ? size : type == "preview" ? std::min<std::uint32_t>(size, 8) : 0;
            value.resize(read);
            for (char& c : value) c = static_cast<char>(bytes.Next());
            bytes.Skip(size - read);
            if (!ValueHolds(type, size, value)) {
                fault = name;
                break;
            }
        }
        if (!attribute.empty() || !fault.empty() || attributes == 0) break;
    }
    close(descriptor);
    if (!attribute.empty())
        Error("OpenEXR attribute %s of %lld bytes runs past the end of %s", attribute.c_str(), claimed, path.c_str());
    if (!fault.empty()) Error("OpenEXR attribute %s of type %s is damaged in %s", fault.c_str(), type.c_str(), path.c_str());
}

void ReadExr(const String& path, Image& image, const Resources& options) {
    CheckHeaderSizes(path);
    Imf::RgbaInputFile file(path.c_str());
    const Imath::Box2i data = file.dataWindow(), display = file.displayWindow();
    const Vector2<int> dataSize = WindowSize(data, path), displaySize = WindowSize(display, path);
    AllocateWithinBudget(image, displaySize.x, displaySize.y, PixelFormat(4, HALF_COMPONENT), options, path);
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
    Imf::Rgba* origin = reinterpret_cast<Imf::Rgba*>(temporary.Data());
    file.setFrameBuffer(Imf::ComputeBasePointer(origin, data), 1, static_cast<std::size_t>(dataSize.x));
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
    } catch (const std::exception& e) {
        Error("%s", e.what());
    }
}

}  // namespace Nelo
