/*
 * Sends libjpeg's fatal errors into a LibraryFailure: Manager fills in the library's standard
 * handlers and swaps in ErrorExit, which finds its own JpegErrors through the error pointer that
 * the library holds.
 */
#include "imageformats/jpeg_errors.h"

#include <type_traits>

namespace Nelo {

jpeg_error_mgr* JpegErrors::Manager() {
    jpeg_std_error(&manager);
    manager.error_exit = ErrorExit;
    return &manager;
}

JpegErrors& JpegErrors::Of(j_common_ptr info) {
    static_assert(std::is_standard_layout_v<JpegErrors>);
    return *reinterpret_cast<JpegErrors*>(info->err);
}

void JpegErrors::ErrorExit(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    // Room for the 12-character prefix on top of the library's longest message.
    char message[JMSG_LENGTH_MAX + 16];
    std::snprintf(message, sizeof message, "JPEG error: %s", text);
    Of(info).failure.Fail(message);
}

}  // namespace Nelo
