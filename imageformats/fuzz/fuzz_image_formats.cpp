// libFuzzer harness: loads the input bytes as every registered image format
// and every legacy image format, or only as those named by NELO_FUZZ_FORMAT
// ("jpg", "tif", "png", "exr", "hdr", "cin", "dpx", "sgi", "pic", "iff",
// "tga", "j2c"). Formats that read streams get the bytes as a stream; those
// that open their file by path get them in a scratch file. The legacy formats,
// which do both, get both. Any failure must come back as a Nelo::Exception.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "base/file_format.h"
#include "base/resources.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/memory_stream.h"
#include "core/scratch_folder.h"
#include "image/image.h"
#include "imageformats/legacy/old_image.h"

namespace {

// The scratch file that holds the current input.
const std::string& ScratchPath() {
    static const std::string path = Nelo::ProcessScratchFolder() + "/input";
    return path;
}

bool Chosen(const Nelo::FileFormat& format) {
    static const char* only = std::getenv("NELO_FUZZ_FORMAT");
    if (!only || !*only) return true;
    for (const Nelo::String* name : format.Names())
        if (*name == only) return true;
    return false;
}

// The read options: a pixel budget of 8 M pixels. Some formats code a
// picture of any size in a few bytes (arithmetic-coded JPEG, Radiance's
// repeat runs), so a picture within the budget may cost its memory whatever
// the file's length; at this budget that is at most 128 MB (four floats a
// pixel), and an allocation that passes the fuzzer's memory limits is one
// the budget does not govern: a reader's fault.
const Nelo::Resources& ReadOptions() {
    static const Nelo::Resources options("max_pixels=8388608", true);
    return options;
}

// Reads the bytes with each chosen format of the list into a fresh Picture.
template <typename Picture>
void ReadWith(const Nelo::FileFormatList& formats, const Nelo::Memory& block, bool by_stream) {
    for (std::size_t i = 0; i < formats.Number(); ++i) {
        if (!Chosen(*formats[i])) continue;
        Nelo::MemoryInputStream stream(&block);
        Picture image;
        try {
            formats[i]->Read(ScratchPath(), &image, ReadOptions(), by_stream ? &stream : nullptr);
        } catch (const Nelo::Exception&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 24)) return 0;
    Nelo::Memory block(static_cast<std::uint32_t>(size));
    if (size) std::memcpy(block.Data(), data, size);
    {
        std::ofstream scratch(ScratchPath(), std::ios::binary | std::ios::trunc);
        scratch.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ReadWith<Nelo::Image>(Nelo::Image::file_formats, block, true);
    ReadWith<Nelo::OldImage>(Nelo::OldImage::file_formats, block, true);
    ReadWith<Nelo::OldImage>(Nelo::OldImage::file_formats, block, false);
    return 0;
}
