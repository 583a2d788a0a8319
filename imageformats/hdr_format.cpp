#include "imageformats/hdr_format.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/errors.h"
#include "imageformats/file_naming.h"
#include "imageformats/pixel_budget.h"

namespace Nelo {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// One header line without its line end; false at the end of the file before
// any character. Lines of any length are consumed; the first 200 bytes kept.
bool ReadHeaderLine(std::FILE* file, String& line) {
    line.clear();
    int c = std::getc(file);
    if (c == EOF) return false;
    for (; c != EOF && c != '\n'; c = std::getc(file))
        if (line.size() < 200) line.push_back(static_cast<char>(c));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// A positive decimal integer that fills the whole text.
bool ParseDimension(const String& text, int& out) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < 1 || value > INT_MAX) return false;
    out = static_cast<int>(value);
    return true;
}

// n flat pixels from pixel `start` of the line; a repeat marker (1, 1, 1, k)
// repeats the previous pixel k << shift times, the shift growing by 8 with
// every further marker in a row.
bool ReadFlatPixels(int width, int start, std::FILE* file, unsigned char* line) {
    int shift = 0;
    int x = start;
    while (x < width) {
        unsigned char* pixel = line + 4 * static_cast<std::ptrdiff_t>(x);
        if (std::fread(pixel, 1, 4, file) != 4) return false;
        if (pixel[0] == 1 && pixel[1] == 1 && pixel[2] == 1) {
            if (x == 0) return false;
            // Past a shift of 24 any repeat but 0 overruns a line of int width.
            const long long repeat =
                pixel[3] == 0 ? 0 : shift > 24 ? LLONG_MAX : static_cast<long long>(pixel[3]) << shift;
            if (repeat > width - x) return false;
            for (long long i = 0; i < repeat; ++i, ++x)
                std::memcpy(line + 4 * static_cast<std::ptrdiff_t>(x), line + 4 * static_cast<std::ptrdiff_t>(x - 1), 4);
            shift = std::min(shift + 8, 32);
        } else {
            ++x;
            shift = 0;
        }
    }
    return true;
}

}  // namespace

bool ReadHdrScanLine(int width, std::FILE* file, unsigned char* line) {
    if (width < 8 || width > 32767) return ReadFlatPixels(width, 0, file, line);
    // The file belongs to this read alone: no locking a byte.
    const int first = getc_unlocked(file);
    if (first == EOF) return false;
    if (first != 2) {
        std::ungetc(first, file);
        return ReadFlatPixels(width, 0, file, line);
    }
    unsigned char rest[3];
    if (std::fread(rest, 1, 3, file) != 3) return false;
    if (rest[0] != 2 || (rest[1] & 0x80) != 0) {
        line[0] = 2;
        std::memcpy(line + 1, rest, 3);
        return ReadFlatPixels(width, 1, file, line);
    }
    if (rest[1] * 256 + rest[2] != width) return false;
    for (int position = 0; position < 4; ++position) {
        for (int x = 0; x < width;) {
            const int code = getc_unlocked(file);
            if (code == EOF) return false;
            const int count = code > 128 ? code - 128 : code;
            if (count > width - x) return false;
            if (code > 128) {
                const int value = getc_unlocked(file);
                if (value == EOF) return false;
                for (int i = 0; i < count; ++i, ++x) line[4 * static_cast<std::ptrdiff_t>(x) + position] = static_cast<unsigned char>(value);
            } else {
                unsigned char literal[128];
                if (std::fread(literal, 1, static_cast<std::size_t>(count), file) != static_cast<std::size_t>(count))
                    return false;
                for (int i = 0; i < count; ++i, ++x) line[4 * static_cast<std::ptrdiff_t>(x) + position] = literal[i];
            }
        }
    }
    return !std::feof(file);
}

HdrFormat::HdrFormat() { AddName("hdr", "Radiance HDR format"); }

void HdrFormat::Read(const String& path, void* object, const Resources& options, InputStream*) {
    NamingFile(path, [&] {
        Image& image = *static_cast<Image*>(object);
        std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
        Assert(file != nullptr, "Assert failed: f!=NULL");
        std::setvbuf(file.get(), nullptr, _IOFBF, 1 << 16);
        String line;
        // The header ends at its first empty line; the resolution line follows.
        bool ended = false;
        while (ReadHeaderLine(file.get(), line))
            if (line.empty()) {
                ended = true;
                break;
            }
        const auto unsupported = [&] { Error("Unsupported Radiance HDR header: %s", path.c_str()); };
        if (!ended || !ReadHeaderLine(file.get(), line)) unsupported();
        const Strings words = Split(line, " \t\r\n");
        int width = 0, height = 0;
        if (words.Number() != 4 || *words[0] != "-Y" || *words[2] != "+X" || !ParseDimension(*words[1], height) ||
            !ParseDimension(*words[3], width))
            unsupported();
        AllocateWithinBudget(image, width, height, PixelFormat(3, FLOAT_COMPONENT), options, path);
        Image scanLine({width, 1}, PixelFormat(4, BYTE_COMPONENT));
        const unsigned char* rgbe = scanLine.Data();
        // The scale of each exponent byte, as ldexp gives it.
        float scales[256];
        for (int e = 0; e < 256; ++e) scales[e] = std::ldexp(1.0f, e - 128) * 0.001f;
        for (int s = 0; s < height; ++s) {
            if (!ReadHdrScanLine(width, file.get(), scanLine.Data()))
                Error("Problem with line %d of Radiance HDR image %s", s + 1, path.c_str());
            float* row = reinterpret_cast<float*>(image.PixelAddress({0, height - 1 - s}));
            for (int x = 0; x < width; ++x) {
                const unsigned char* p = rgbe + 4 * static_cast<std::ptrdiff_t>(x);
                const float scale = scales[p[3]];
                for (int c = 0; c < 3; ++c) row[3 * x + c] = (float(p[c]) * 0.003921569f) * scale;
            }
        }
    });
}

}  // namespace Nelo
