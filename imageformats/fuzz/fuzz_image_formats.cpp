// libFuzzer harness: loads the input bytes as every registered image format,
// or only as the one named by NELO_FUZZ_FORMAT ("jpg", "tif", "png", "exr",
// "hdr", "cin", "dpx", "sgi", "pic", "iff", "tga", "j2c"). Formats that read
// streams get the bytes as a stream; those that open their file by path get
// them in a scratch file. Any failure must come back as a Nelo::Exception.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <unistd.h>

#include "base/file_format.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/memory_stream.h"
#include "image/image.h"

namespace {

// A scratch file of this process that holds the current input.
const std::string& ScratchPath() {
    static const std::string path = "/tmp/nelo_fuzz_" + std::to_string(getpid());
    return path;
}

bool Chosen(const Nelo::FileFormat& format) {
    static const char* only = std::getenv("NELO_FUZZ_FORMAT");
    if (!only || !*only) return true;
    for (const Nelo::String* name : format.Names())
        if (*name == only) return true;
    return false;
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
    const Nelo::FileFormatList& formats = Nelo::Image::file_formats;
    for (std::size_t i = 0; i < formats.Number(); ++i) {
        if (!Chosen(*formats[i])) continue;
        Nelo::MemoryInputStream stream(&block);
        Nelo::Image image;
        try {
            formats[i]->Read(ScratchPath(), &image, Nelo::Resources(), &stream);
        } catch (const Nelo::Exception&) {
        }
    }
    return 0;
}
