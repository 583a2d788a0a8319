/*
 * Connects libjpeg to files and streams. On input, JpegInput feeds the library from a file
 * descriptor or an InputStream through its own source manager, and passes every pulled byte to
 * JpegFrameScanner until the frame header is found. CheckCodedData then weighs the declared frame
 * against the coded bytes after it. When the length is unknown, it reads ahead only as far as it
 * needs and hands those bytes to the library first. On output, JpegStreamDestination buffers
 * compressed bytes and writes them to an OutputStream. Library and stream errors go through the
 * LibraryFailure in JpegErrors.
 */
#include "imageformats/jpeg_codec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <jerror.h>

#include "core/errors.h"
#include "core/stream.h"

namespace Nelo {

namespace {

// Counts every Pull across all inputs and threads; ReadsForTesting reads it.
std::atomic<long long> input_reads{0};

JpegStreamDestination& DestinationOf(j_compress_ptr info) {
    return *reinterpret_cast<JpegStreamDestination*>(info->dest);
}

void WriteOut(j_compress_ptr info, int bytes) {
    JpegStreamDestination& destination = DestinationOf(info);
    LibraryFailure& failure = JpegErrors::Of(info).failure;
    // When Caught reports that the write did not complete, failure.Fail gets the failure's
    // message, so a stream error becomes a library failure.
    if (!Caught(failure, [&] { destination.stream->Write(destination.buffer, bytes); }))
        failure.Fail(failure.Message());
}

void InitDestination(j_compress_ptr info) {
    JpegStreamDestination& destination = DestinationOf(info);
    destination.manager.next_output_byte = destination.buffer;
    destination.manager.free_in_buffer = static_cast<std::size_t>(destination.size);
}

// Under libjpeg's contract, this writes the whole buffer, whatever next_output_byte says, then
// starts the buffer over.
boolean EmptyOutputBuffer(j_compress_ptr info) {
    WriteOut(info, DestinationOf(info).size);
    InitDestination(info);
    return TRUE;
}

void TermDestination(j_compress_ptr info) {
    JpegStreamDestination& destination = DestinationOf(info);
    // At the end, only the bytes used since the last flush are written.
    WriteOut(info, static_cast<int>(destination.manager.next_output_byte - destination.buffer));
}

}  // namespace

void JpegFrameScanner::Feed(const unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count && state_ != State::DONE;) {
        if (state_ == State::SKIP) {
            // Segment bodies are skipped in bulk, possibly across several Feed calls, since skip_
            // is kept between them.
            const auto step = static_cast<std::size_t>(std::min<long long>(skip_, static_cast<long long>(count - i)));
            i += step;
            position_ += static_cast<long long>(step);
            skip_ -= static_cast<long long>(step);
            if (skip_ == 0) state_ = State::BETWEEN;
            continue;
        }
        const int byte = bytes[i++];
        ++position_;
        switch (state_) {
        case State::START:
            // A file must start with SOI (FF D8); anything else ends the walk with no frame, and
            // end stays -1.
            state_ = byte == 0xFF ? State::IMAGE : State::DONE;
            break;
        case State::IMAGE:
            state_ = byte == 0xD8 ? State::BETWEEN : State::DONE;
            break;
        case State::BETWEEN:
            // Bytes between segments are passed over, as the library does.
            if (byte == 0xFF) state_ = State::MARKER;
            break;
        case State::MARKER:
            // Repeated FF bytes are fill before a marker.
            if (byte == 0xFF) break;
            marker_ = byte;
            // Markers without a segment.
            if (byte == 0x00 || byte == 0x01 || (byte >= 0xD0 && byte <= 0xD7))
                state_ = State::BETWEEN;
            // The end of the image or the first scan before any frame.
            else if (byte == 0xD9 || byte == 0xDA)
                state_ = State::DONE;
            else {
                // length_start_ is the offset of the first length byte, the point from which the
                // segment's length is counted.
                length_start_ = position_;
                state_ = State::LENGTH;
            }
            break;
        case State::LENGTH:
            length_ = static_cast<long long>(byte) << 8;
            state_ = State::LENGTH_LOW;
            break;
        case State::LENGTH_LOW:
            length_ |= byte;
            // SOF0 to SOF15 but for the Huffman tables (C4), JPG (C8) and arithmetic conditioning (CC).
            if (marker_ >= 0xC0 && marker_ <= 0xCF && marker_ != 0xC4 && marker_ != 0xC8 && marker_ != 0xCC) {
                // Example: with SOF0 at offsets 20 and 21 and length bytes at 22 reading 17, end =
                // 22 + 17 = 39, the first byte after the frame header.
                frame_ = {marker_, length_start_ + length_};
                state_ = State::DONE;
            } else {
                // The length includes its own two bytes, and a length below 2 skips nothing; APP0
                // with length 16 skips 14 bytes.
                skip_ = std::max(length_, 2LL) - 2;
                state_ = skip_ > 0 ? State::SKIP : State::BETWEEN;
            }
            break;
        case State::SKIP:
        case State::DONE:
            break;
        }
    }
}

long long NeededJpegCodedBytes(const jpeg_decompress_struct& info, const JpegFrameHeader& frame) {
    constexpr int SOF0 = 0xC0, SOF2 = 0xC2;
    // Only SOF0 to SOF2, with a found frame end and at least one component, are counted; anything
    // else returns -1 and passes the check.
    if (frame.end < 0 || frame.marker < SOF0 || frame.marker > SOF2 || info.num_components <= 0) return -1;
    int max_h = 1, max_v = 1;
    for (int i = 0; i < info.num_components; ++i) {
        max_h = std::max(max_h, info.comp_info[i].h_samp_factor);
        max_v = std::max(max_v, info.comp_info[i].v_samp_factor);
    }
    // A component's blocks: its width and height, rounded up, in blocks of 8.
    const long long width = info.image_width, height = info.image_height;
    long long blocks = 0;
    for (int i = 0; i < info.num_components; ++i) {
        // Each component's sampled size is rounded up to whole 8 x 8 blocks. For 100 x 100 at
        // 4:2:0, Y needs 13 x 13 = 169 blocks and each chroma component 7 x 7 = 49, 267 in all, so
        // (267 + 7) / 8 = 34 bytes.
        const long long across = (width * info.comp_info[i].h_samp_factor + 8LL * max_h - 1) / (8LL * max_h);
        const long long down = (height * info.comp_info[i].v_samp_factor + 8LL * max_v - 1) / (8LL * max_v);
        blocks += across * down;
    }
    return (blocks + 7) / 8;
}

void CheckJpegCodedData(const jpeg_decompress_struct& info, const JpegFrameHeader& frame, long long size,
                        const String& path) {
    const long long needed = NeededJpegCodedBytes(info, frame);
    if (needed < 0) return;
    // A frame end past size is reported as zero coded bytes in the message.
    const long long coded_bytes = size - frame.end;
    if (coded_bytes < needed)
        Error("JPEG frame of %lld x %lld pixels needs at least %lld bytes of coded data; the file has %lld: %s",
              static_cast<long long>(info.image_width), static_cast<long long>(info.image_height), needed,
              std::max(coded_bytes, 0LL), path.c_str());
}

JpegInput::~JpegInput() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

void JpegInput::Open(j_decompress_ptr info, InputStream* stream, const String& path) {
    path_ = path;
    if (stream) {
        stream_ = stream;
    } else {
        // Without a stream, the file is opened directly, and a directory is refused.
        descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status {};
        if (descriptor_ < 0 || ::fstat(descriptor_, &status) != 0 || S_ISDIR(status.st_mode))
            Error("Could not open JPEG (%s)", path.c_str());
        // Only a regular file's length is recorded; for pipes and devices, size_ stays -1 and
        // CheckCodedData reads ahead instead.
        if (S_ISREG(status.st_mode)) size_ = status.st_size;
    }
    buffer_.resize(JPEG_BLOCK);
    source_.input = this;
    source_.manager.init_source = InitSource;
    source_.manager.fill_input_buffer = FillInputBuffer;
    source_.manager.skip_input_data = SkipInputData;
    // Resynchronising at restart markers uses libjpeg's default routine.
    source_.manager.resync_to_restart = jpeg_resync_to_restart;
    source_.manager.term_source = TermSource;
    source_.manager.bytes_in_buffer = 0;
    source_.manager.next_input_byte = nullptr;
    info->src = &source_.manager;
}

long long JpegInput::Pull(unsigned char* into, std::size_t count) {
    ++input_reads;
    long long got = 0;
    if (stream_) {
        got = stream_->Read(into, static_cast<int>(count), false);
    } else {
        ssize_t read = 0;
        // Reads interrupted by a signal are retried.
        while ((read = ::read(descriptor_, into, count)) < 0 && errno == EINTR) {
        }
        if (read < 0) SystemError("Could not read JPEG (%s)", path_.c_str());
        got = read;
    }
    // A count of zero or less from either input is taken as the end.
    if (got <= 0) return 0;
    pulled_ += got;
    // The frame-header walk sees the bytes on their way to the library.
    if (!scanner_.Done()) scanner_.Feed(into, static_cast<std::size_t>(got));
    return got;
}

void JpegInput::InitSource(j_decompress_ptr) {}

boolean JpegInput::FillInputBuffer(j_decompress_ptr info) {
    JpegInput& input = *reinterpret_cast<Source*>(info->src)->input;
    jpeg_source_mgr& manager = input.source_.manager;
    // Bytes read ahead by CheckCodedData go to the library once, before any new read, so none are
    // lost or repeated.
    if (!input.ahead_.empty() && !input.ahead_given_) {
        input.ahead_given_ = true;
        manager.next_input_byte = input.ahead_.data();
        manager.bytes_in_buffer = input.ahead_.size();
        return TRUE;
    }
    LibraryFailure& failure = JpegErrors::Of(info).failure;
    long long got = 0;
    if (!Caught(failure, [&] { got = input.Pull(input.buffer_.data(), input.buffer_.size()); }))
        failure.Fail(failure.Message());
    if (got <= 0) {
        // An input with no bytes at all is a library error, as with libjpeg's own source.
        if (input.pulled_ == 0) ERREXIT(info, JERR_INPUT_EMPTY);
        if (input.stream_) failure.Fail("Reached unexpected end of JPEG image data");
        // As libjpeg's own file source: a warning, and the end of the image.
        WARNMS(info, JWRN_JPEG_EOF);
        // A fake EOI marker ends the image, so the library stops with the data it already has.
        manager.next_input_byte = input.end_of_image_;
        manager.bytes_in_buffer = 2;
        return TRUE;
    }
    manager.next_input_byte = input.buffer_.data();
    manager.bytes_in_buffer = static_cast<std::size_t>(got);
    return TRUE;
}

void JpegInput::SkipInputData(j_decompress_ptr info, long bytes) {
    if (bytes <= 0) return;
    jpeg_source_mgr& manager = *info->src;
    // Skips longer than the buffered bytes refill the buffer and discard its contents, since
    // neither input is sought.
    while (bytes > static_cast<long>(manager.bytes_in_buffer)) {
        bytes -= static_cast<long>(manager.bytes_in_buffer);
        FillInputBuffer(info);
    }
    manager.next_input_byte += bytes;
    manager.bytes_in_buffer -= static_cast<std::size_t>(bytes);
}

void JpegInput::TermSource(j_decompress_ptr) {}

void JpegInput::CheckCodedData(const jpeg_decompress_struct& info, const String& path) {
    const JpegFrameHeader& frame = scanner_.Frame();
    // With a known length, the check needs no reading.
    if (size_ >= 0) {
        CheckJpegCodedData(info, frame, size_, path);
        return;
    }
    const long long needed = NeededJpegCodedBytes(info, frame);
    if (needed < 0) return;
    // No more than the check needs: the input may never end.
    long long have = pulled_ - frame.end;
    while (have < needed) {
        const std::size_t at = ahead_.size();
        // Each pull asks for no more than JPEG_BLOCK bytes, and no more than are still missing.
        ahead_.resize(at + static_cast<std::size_t>(std::min<long long>(needed - have, JPEG_BLOCK)));
        const long long got = Pull(ahead_.data() + at, ahead_.size() - at);
        // The buffer shrinks back to what was actually read, so the library later gets only real
        // bytes.
        ahead_.resize(at + static_cast<std::size_t>(got));
        if (got == 0) break;
        have += got;
    }
    // Passing frame.end + have makes the coded byte count exactly what was read after the frame.
    CheckJpegCodedData(info, frame, frame.end + have, path);
}

long long JpegInput::ReadsForTesting() { return input_reads.load(); }

int JpegQuality(const Resources& options) {
    String text;
    if (!options.GetText("quality", text)) text = "80";
    // atoi takes the leading digits: "90x" gives 90, and "x" gives 0.
    return std::atoi(text.c_str());
}

void JpegStreamDestination::Install(j_compress_ptr info, OutputStream* to) {
    stream = to;
    // size matches the buffer, so EmptyOutputBuffer flushes all of it.
    size = JPEG_TRANSFER_SIZE;
    manager.init_destination = InitDestination;
    manager.empty_output_buffer = EmptyOutputBuffer;
    manager.term_destination = TermDestination;
    info->dest = &manager;
}

}  // namespace Nelo
