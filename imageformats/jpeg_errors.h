#pragma once
// The libjpeg error path: the library's errors, and failures of our source
// and destination procedures, leave the library through a LibraryFailure.
// The library's warnings keep its standard handling.

#include <cstdio>

#include <jpeglib.h>

#include "imageformats/library_failure.h"

namespace Nelo {

class JpegErrors {
public:
    // Installs the manager; call before the decompressor or compressor is created.
    jpeg_error_mgr* Manager();
    // The errors of the library object that info's error manager belongs to.
    static JpegErrors& Of(j_common_ptr info);
    static JpegErrors& Of(j_decompress_ptr info) { return Of(reinterpret_cast<j_common_ptr>(info)); }
    static JpegErrors& Of(j_compress_ptr info) { return Of(reinterpret_cast<j_common_ptr>(info)); }

    // The first member, so that the library's pointer to it is ours too.
    jpeg_error_mgr manager;
    // Library errors are recorded as "JPEG error: " + the library's message.
    LibraryFailure failure;

private:
    static void ErrorExit(j_common_ptr info);
};

}  // namespace Nelo
