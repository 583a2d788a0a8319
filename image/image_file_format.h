#pragma once
// The common base of the image file formats whose messages name the file: a
// read sets an error prefix and suffix at its start, and every error it
// raises afterwards is wrapped in them.

#include "base/file_format.h"
#include "core/string.h"

namespace Nelo {

class ImageFileFormat : public FileFormat {
public:
    ImageFileFormat();
    ~ImageFileFormat() override;

    // Kept until the next call; the format's reads run on one thread at a time.
    void SetErrorAffixes(const String& prefix, const String& suffix);
    // Raises prefix + text + suffix; the text is never taken as a format.
    [[noreturn]] void RaiseError(const String& text) const;
    // Raises "Currently unsupported format: " + text + a request for sample
    // files, wrapped like RaiseError: for variants recognised but not decoded.
    [[noreturn]] void RaiseUnsupported(const String& text) const;

private:
    String error_prefix_;
    String error_suffix_;
};

// The request that ends the message of RaiseUnsupported.
inline constexpr const char* SAMPLE_FILE_REQUEST =
    ". Please send sample files of this variant to the developers so that it can be supported.";

}  // namespace Nelo
