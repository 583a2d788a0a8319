/*
 * Loads and saves OldImage as TIFF through libtiff, with a TiffStream that carries either the
 * caller's input stream or the output stream that WriteImageFile provides. Reading records
 * libtiff's last error on the handle, converts any picture libtiff can turn into RGBA into the
 * image's own words, and checks size and pixel budget before allocating. Writing always produces
 * uncompressed 8-bit RGB with an associated alpha sample and one row per strip. Scanlines are
 * flipped so that the file starts with the image's top row, which is the image's last row in
 * memory.
 */
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "core/errors.h"
#include "imageformats/file_replacement.h"
#include "imageformats/legacy/old_image_formats.h"
#include "imageformats/pixel_budget.h"
#include "imageformats/tiff_stream.h"

namespace Nelo {

namespace {

// The last error libtiff reported on a handle; the library's own handler
// still prints it.
struct LastError {
    // vsnprintf truncates longer messages and always terminates the text; it stays empty while
    // libtiff reports nothing.
    char text[1024] = {};
};

// Each call overwrites the text, so only the most recent error survives to be quoted by Read.
int RecordError(TIFF*, void* data, const char*, const char* format, va_list arguments) {
    // The format is libtiff's own.
    std::vsnprintf(static_cast<LastError*>(data)->text, sizeof(LastError::text), format, arguments);
    return 0;
}

struct OpenOptions {
    struct Free {
        void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
    };
    std::unique_ptr<TIFFOpenOptions, Free> options{TIFFOpenOptionsAlloc()};
    // The handler is set on the open options, so errors raised while opening and while reading
    // this one handle land in last.
    explicit OpenOptions(LastError& last) { TIFFOpenOptionsSetErrorHandlerExtR(options.get(), RecordError, &last); }
};

// Ends the RGBA reading however the read ends.
struct RgbaImage {
    TIFFRGBAImage image{};
    bool begun = false;
    ~RgbaImage() {
        if (begun) TIFFRGBAImageEnd(&image);
    }
};

}  // namespace

OldImage::TiffFormat::TiffFormat() {
    AddName("tif", "TIFF file format");
    AddName("tiff", "TIFF file format");
}

OldImage::TiffFormat::~TiffFormat() = default;

void OldImage::TiffFormat::Read(const String& path, void* object, const Resources& read_options, InputStream* stream) {
    OldImage& image = *static_cast<OldImage*>(object);
    LastError last;
    OpenOptions options(last);
    TiffStream data;
    data.input = stream;
    // The message names the stream or the path, depending on where the bytes come from.
    TiffHandle handle(OpenTiff(path, "r", data,
                               stream ? String("Could not read TIFF stream") : "Could not load TIFF (" + path + ")",
                               options.options.get()));

    RgbaImage rgba;
    char message[1024] = {};
    // TIFFRGBAImageBegin writes its reason into message when libtiff cannot convert the picture,
    // for example floating-point samples.
    if (!TIFFRGBAImageBegin(&rgba.image, handle.Get(), 0, message))
        Error("Could not load TIFF (%s): %s", path.c_str(), message);
    // Set only after a successful begin, so the destructor ends only a reading that really
    // started, whichever Error leaves the function.
    rgba.begun = true;
    const std::uint32_t width = rgba.image.width, height = rgba.image.height;
    // Keeps both sizes within int, so the casts below and the image's int fields hold them
    // exactly.
    if (width > 0x7fffffff || height > 0x7fffffff) Error("Could not load TIFF (%s): image too large", path.c_str());
    // The budget is checked before any pixels are allocated.
    CheckPixelBudget(width, height, read_options, path);
    image.Reset();
    image.AllocatePixels(static_cast<int>(width), static_cast<int>(height));
    // libtiff's raster has the legacy word layout, bottom row first.
    if (!TIFFRGBAImageGet(&rgba.image, image.data_, width, height)) {
        image.Reset();
        // A failure recorded by the stream wins over libtiff's text; when both are empty a generic
        // reason is used.
        const char* reason = data.failure.empty() ? last.text : data.failure.c_str();
        Error("Could not load TIFF (%s): %s", path.c_str(), *reason ? reason : "could not read the pixels");
    }
    // The size and stride are set only after every pixel was read; the stride equals the width
    // because the pixels were allocated without padding.
    image.width_ = static_cast<int>(width);
    image.height_ = static_cast<int>(height);
    image.stride_ = image.width_;
}

void OldImage::TiffFormat::Write(const String& path, void* object, const Resources&, OutputStream* stream) {
    const OldImage& image = *static_cast<const OldImage*>(object);
    RefuseEmptyImage({image.width_, image.height_}, path);
    // A file goes through the replacement's stream, which names the file and
    // the system's reason when a write fails.
    WriteImageFile(path, stream, [&](OutputStream& out) {
        TiffStream data;
        data.output = &out;
        TiffHandle handle(OpenTiff(path, "w", data,
                                   stream ? String("Could not write TIFF stream") : "Could not write TIFF file (" + path + ")"));
        TIFF* tiff = handle.Get();
        const int width = image.width_, height = image.height_;
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
        // Marks the fourth sample as alpha; without it libtiff warns on every read.
        const std::uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // One row per strip, so each scanline is a strip of its own.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1u);
        // The description is written empty.
        TIFFSetField(tiff, TIFFTAG_IMAGEDESCRIPTION, "");
        // The file's first scanline is the image's top row.
        for (int s = height - 1; s >= 0; --s) {
            // Worked example for height 2: s = 1 takes image row 0 and s = 0 takes image row 1, so
            // file scanline 0 holds the image's last row.
            const std::uint32_t* row = image.ConstPixel(0, height - 1 - s);
            if (TIFFWriteScanline(tiff, const_cast<std::uint32_t*>(row), static_cast<std::uint32_t>(s), 0) < 0)
                RaiseTiffFailure(data, "Problem writing TIFF (" + path + ", scanline " + std::to_string(s) + ")");
        }
        // Flushing before Close makes a failed final write raise here, with the path in the
        // message.
        if (!TIFFFlush(tiff)) RaiseTiffFailure(data, "Problem writing TIFF (" + path + ")");
        handle.Close();
    });
}

}  // namespace Nelo
