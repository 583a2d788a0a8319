#pragma once
// A walker of IFF-style chunk files: tagged, sized, big-endian chunks, with
// "FOR4" groups that hold further chunks. The parser is itself the stream the
// chunk handlers read from; it finds every next chunk from the stored sizes,
// whatever a handler read.

#include <cstdint>

#include "core/file_stream.h"

namespace Nelo {

class IffParser : public FileInputStream {
public:
    // Opens the file (raising as FileInputStream does) and turns on byte
    // swapping, so fields come out as the big-endian values stored.
    explicit IffParser(const String& path);
    ~IffParser() override;

    // Walks the whole file, top-level chunks aligned to 2.
    void Parse();
    // Four bytes as text, ending at the first zero byte.
    String ReadTag();
    // Visits the chunks that fill length bytes from the current position;
    // their sizes round up to the alignment. A negative size raises "IFF
    // chunk with invalid size (<size>): " + path; groups nested deeper than
    // MAX_DEPTH raise "IFF groups nested too deeply: " + path.
    void WalkChunks(std::int64_t length, int alignment);

    static constexpr int MAX_DEPTH = 64;

protected:
    // Called with the stream at the chunk's first data byte and the size as
    // stored. The default enters "FOR4" groups (alignment 4) and skips the
    // rest; a handler passes the tags it does not take to it.
    virtual void HandleChunk(const String& tag, std::int32_t size);

private:
    int depth_ = 0;
};

}  // namespace Nelo
