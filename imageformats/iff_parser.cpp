/*
 * Walks an IFF-style file chunk by chunk. Parse measures the file and hands its length to
 * WalkChunks, which reads each tag and big-endian size, lets HandleChunk act on the chunk, then
 * seeks past the padded chunk. FOR4 groups recurse through HandleChunk, with a nesting guard kept
 * in depth_.
 */
#include "imageformats/iff_parser.h"

#include "core/errors.h"

namespace Nelo {

IffParser::IffParser(const String& path) : FileInputStream(path) {
    SetBinary(true);
    SetSwap();
}

IffParser::~IffParser() = default;

void IffParser::Parse() {
    clear();
    seekg(0, std::ios::end);
    const std::int64_t length = tellg();
    seekg(0);
    WalkChunks(length, 2);
}

String IffParser::ReadTag() { return ReadBytes(4); }

void IffParser::WalkChunks(std::int64_t length, int alignment) {
    if (depth_ >= MAX_DEPTH) Error("%s", ("IFF groups nested too deeply: " + Path()).c_str());
    struct Level {
        int& depth;
        explicit Level(int& d) : depth(++d) {}
        ~Level() { --depth; }
    } level(depth_);
    std::int64_t position = tellg();
    const std::int64_t end = position + length;
    while (position < end) {
        const String tag = ReadTag();
        unsigned char bytes[4];
        Read(bytes, 4, true);
        const auto size = static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) << 24 | bytes[1] << 16 |
                                                    bytes[2] << 8 | bytes[3]);
        if (size < 0) Error("%s", ("IFF chunk with invalid size (" + std::to_string(size) + "): " + Path()).c_str());
        HandleChunk(tag, size);
        // Sizes pad up to the alignment: size 5 at alignment 4 gives 8, so the next chunk starts
        // 16 bytes on, counting the 8 bytes of tag and size.
        const std::int64_t rounded = (std::int64_t(size) + alignment - 1) / alignment * alignment;
        position += rounded + 8;
        clear();
        seekg(position);
    }
}

void IffParser::HandleChunk(const String& tag, std::int32_t size) {
    if (tag != "FOR4") return;
    ReadTag();
    WalkChunks(std::int64_t(size) - 4, 4);
}

}  // namespace Nelo
