/*
 * Reads a Cineon file into an 8-bit RGB image. CineonOpen takes in the header and positions the
 * file, and the file length is checked against the declared lines. The image is then allocated
 * within the pixel budget. Each line's words are split by the handle's masks and shifts into three
 * 10-bit codes, which the film tables store as bytes. A CineonCloser closes the handle on every
 * exit, raised errors included.
 */
#include "imageformats/cineon_format.h"

#include "core/errors.h"
#include "imageformats/cineon_file.h"
#include "imageformats/film_scan.h"
#include "imageformats/pixel_budget.h"
#include "imageformats/stdio_file.h"

namespace Nelo {

namespace {

// Closes the Cineon file however the read ends.
struct CineonCloser {
    CineonFile* handle;
    ~CineonCloser() { CineonClose(handle); }
};

}  // namespace

Image::CineonFormat::CineonFormat() {
    AddName("cin", "Cineon file format");
    AddName("cineon", "Cineon file format");
}

Image::CineonFormat::~CineonFormat() = default;

void Image::CineonFormat::Read(const String& path, void* object, const Resources& options, InputStream*) {
    Image& image = *static_cast<Image*>(object);
    const std::shared_ptr<const FilmCodeTables> shared_tables = FilmCodeTablesFor(options);
    const FilmCodeTables& tables = *shared_tables;
    CineonFile handle;
    // CineonOpen raises on its own when the file cannot be opened; its other failures have already
    // closed the handle and raise here.
    if (!CineonOpen(&handle, path.c_str())) Error("Could not open Cineon file: %s", path.c_str());
    const CineonCloser closer{&handle};
    const int width = handle.wordsPerLine;
    const std::uint32_t height = handle.header.channel[0].linesPerImage;
    // The lines that the header declares must be in the file before the
    // picture is allocated; the first missing one is reported as its read
    // would report it.
    const long long length = OpenFileLength(handle.file);
    if (length >= 0) {
        const long long lines = WholeLines(length - handle.header.imageOffset, 4LL * width);
        if (lines < height)
            Error("Problem with line %d of Cineon image %s", static_cast<int>(lines), path.c_str());
    }
    AllocateWithinBudget(image, width, height, PixelFormat(3, BYTE_COMPONENT), options, path);
    // A zero width reads no lines, though the image is still allocated.
    if (width == 0) return;
    for (int i = 0; i < static_cast<int>(height); ++i) {
        if (!CineonReadLine(&handle)) Error("Problem with line %d of Cineon image %s", i, path.c_str());
        // Row height - 1 - i receives file line i; for example, of 1556 lines the first lands in
        // row 1555.
        unsigned char* row = image.PixelAddress({0, static_cast<int>(height) - 1 - i});
        for (int x = 0; x < width; ++x) {
            const std::uint32_t word = handle.line[x];
            tables.Store(row + 3 * static_cast<std::ptrdiff_t>(x), (word & handle.mask[0]) >> handle.shift[0],
                         (word & handle.mask[1]) >> handle.shift[1], (word & handle.mask[2]) >> handle.shift[2]);
        }
    }
}

void Image::CineonFormat::Write(const String&, void*, const Resources&, OutputStream*) { Unimplemented(); }

}  // namespace Nelo
