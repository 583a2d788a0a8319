/*
 * Every message a format raises is prefix + text + suffix, with the affixes last set, so a read
 * that sets them first names its file in all its errors.
 */
#include "image/image_file_format.h"

#include "core/errors.h"

namespace Nelo {

ImageFileFormat::ImageFileFormat() = default;

ImageFileFormat::~ImageFileFormat() = default;

void ImageFileFormat::SetErrorAffixes(const String& prefix, const String& suffix) {
    error_prefix_ = prefix;
    error_suffix_ = suffix;
}

void ImageFileFormat::RaiseError(const String& text) const {
    Error("%s", (error_prefix_ + text + error_suffix_).c_str());
}

void ImageFileFormat::RaiseUnsupported(const String& text) const {
    RaiseError("Currently unsupported format: " + text + SAMPLE_FILE_REQUEST);
}

}  // namespace Nelo
