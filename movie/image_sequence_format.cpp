#include "movie/image_sequence_format.h"

#include <algorithm>
#include <cstdio>

#include "core/errors.h"
#include "image/image.h"

namespace Nelo {

namespace {

// File names are cut where the system's formatting buffer ends.
constexpr std::size_t NAME_BUFFER_SIZE = 2048;

// The pattern is outside text: it is read here, never handed to printf.
// Fills the text before and after the one "%[flags][width]d" conversion,
// with "%%" as "%", and the conversion with its width held to what a name can hold.
void SplitPattern(const String& pattern, String& before, String& conversion, String& after) {
    bool converted = false;
    String* text = &before;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            *text += pattern[i];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            *text += '%';
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < pattern.size() && String("-+ #0").Contains(pattern[end])) ++end;
        const std::size_t digits = end;
        while (end < pattern.size() && pattern[end] >= '0' && pattern[end] <= '9') ++end;
        if (converted || end >= pattern.size() || pattern[end] != 'd')
            Error("Unsupported frame number pattern: %s", pattern.c_str());
        std::size_t width = 0;
        for (std::size_t d = digits; d < end; ++d)
            width = std::min<std::size_t>(width * 10 + (pattern[d] - '0'), NAME_BUFFER_SIZE);
        conversion = pattern.substr(i, digits - i);
        if (end > digits) conversion += String(static_cast<int>(width));
        conversion += 'd';
        converted = true;
        text = &after;
        i = end;
    }
}

}  // namespace

OutputMovie::ImageFormat::ImageFormat() {
    for (const char* name : {"jpg", "jpeg", "tif", "tiff"}) AddName(name, "Image file format");
}

void OutputMovie::ImageFormat::Write(const String& path, void* object, const Resources& options, OutputStream*) {
    static_cast<OutputMovie*>(object)->InstallDelegate(std::make_unique<Delegate>(path, options));
}

OutputMovie::ImageFormat::Delegate::Delegate(const String& pattern, const Resources& options) : options_(options) {
    SplitPattern(pattern, before_, conversion_, after_);
}

String OutputMovie::ImageFormat::Delegate::FileName(int frame_number) const {
    String name = before_;
    if (!conversion_.empty()) {
        char number[NAME_BUFFER_SIZE + 32];
        // The conversion was rebuilt from checked flags and digits above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        std::snprintf(number, sizeof number, conversion_.c_str(), frame_number);
#pragma GCC diagnostic pop
        name += number;
    }
    name += after_;
    if (name.size() >= NAME_BUFFER_SIZE) name.resize(NAME_BUFFER_SIZE - 1);
    return name;
}

void OutputMovie::ImageFormat::Delegate::AddFrame(const Image& image) {
    image.Save(FileName(frame_number_), nullptr, &options_);
    ++frame_number_;
}

}  // namespace Nelo
