#pragma once
// libtiff on the system's streams: the client procedures of TIFFClientOpen.
// They never throw; a failure of the stream is recorded in the client data
// and reported to libtiff as a failure result, and the caller raises the
// recorded text once libtiff has given up.

#include <tiffio.h>

#include "core/string.h"

namespace Nelo {

class InputStream;
class OutputStream;

// The client data: one of the two streams, the first failure met, and the
// first error libtiff reported.
struct TiffStream {
    InputStream* input = nullptr;
    OutputStream* output = nullptr;
    String failure;
    String library_error;
};

// Opens a handle on the stream in data with the procedures below; mode "rm"
// for reading (no memory mapping), "w" for writing. Null on failure.
// options, when given, go to the library with the handle.
TIFF* OpenTiffStream(const String& name, const char* mode, TiffStream& data, TIFFOpenOptions* options = nullptr);

// A stream failure, when one was met, says more than libtiff's result; the
// library's own error, when it gave one, follows as a second message.
[[noreturn]] void RaiseTiffFailure(const TiffStream& data, const String& text);

// A handle on the stream of data, when it has one, or on the file at path;
// mode "r" or "w", or a reading mode with libtiff's flags (a stream is
// never memory-mapped). Raises the stream's failure or text when the library
// cannot open it. Without options, the library's warnings go out through
// Nelo::Warning and its errors are kept in data for RaiseTiffFailure; with
// options, the caller's handlers stay.
TIFF* OpenTiff(const String& path, const char* mode, TiffStream& data, const String& text,
               TIFFOpenOptions* options = nullptr);

// Closes the handle however the operation ends.
class TiffHandle {
public:
    explicit TiffHandle(TIFF* tiff) : tiff_(tiff) {}
    TiffHandle(const TiffHandle&) = delete;
    TiffHandle& operator=(const TiffHandle&) = delete;
    ~TiffHandle() {
        if (tiff_) TIFFClose(tiff_);
    }
    TIFF* Get() const { return tiff_; }
    // Closes now, flushing what the library still holds.
    void Close() {
        if (tiff_) TIFFClose(tiff_);
        tiff_ = nullptr;
    }

private:
    TIFF* tiff_;
};

}  // namespace Nelo
