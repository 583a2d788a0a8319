/*
 * Reads, edits and writes 16-bit stereo sound, and cuts it into pieces that match movie frames.
 * Loading a file runs through libaudiofile under a QuietLibrary guard that keeps the library's
 * message for our own error. It checks the header's frame count against the bytes present, then
 * either reads stereo 16-bit frames straight into the samples or widens raw frames with
 * ConvertSamples. Paste, Mix and Crop clip their ranges in 64-bit arithmetic, so parts that fall
 * outside the sound touch nothing. SoundBuffer turns movie frames into sample positions with
 * FrameStart: Add appends resampled sound and TakeFrame cuts one frame's samples off the front.
 */
#include "movie/sound.h"

#include <audiofile.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "core/errors.h"

namespace Nelo {

namespace {

// libaudiofile reports through a global handler; while one of our calls runs
// the last message is kept here for our own error instead of being printed.
String library_message;

// A null message is kept as empty text.
void KeepMessage(long, const char* message) { library_message = message ? message : ""; }

class QuietLibrary {
public:
    // The earlier handler is saved so it can be restored, and the message is cleared so an error
    // reports only what this call's library work produced.
    QuietLibrary() : previous_(afSetErrorHandler(KeepMessage)) { library_message.clear(); }
    // Restores the handler whenever the guard leaves scope, also when an error leaves it.
    ~QuietLibrary() { afSetErrorHandler(previous_); }
    QuietLibrary(const QuietLibrary&) = delete;
    QuietLibrary& operator=(const QuietLibrary&) = delete;

private:
    AFerrfunc previous_;
};

class AudioFile {
public:
    explicit AudioFile(AFfilehandle handle) : handle_(handle) {}
    ~AudioFile() {
        if (handle_ != AF_NULL_FILEHANDLE) afCloseFile(handle_);
    }
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;
    AFfilehandle Handle() const { return handle_; }
    // Clearing the handle stops the destructor from closing the file a second time.
    int Close() {
        const int result = afCloseFile(handle_);
        handle_ = AF_NULL_FILEHANDLE;
        return result;
    }

private:
    AFfilehandle handle_;
};

struct FormatName {
    int format;
    const char* name;
};

constexpr FormatName SAMPLE_FORMAT_NAMES[] = {
    {AF_SAMPFMT_TWOSCOMP, "twos-complement"},
    {AF_SAMPFMT_UNSIGNED, "unsigned"},
    {AF_SAMPFMT_FLOAT, "float"},
    {AF_SAMPFMT_DOUBLE, "double"},
};

const char* SampleFormatName(int format) {
    for (const FormatName& entry : SAMPLE_FORMAT_NAMES)
        if (entry.format == format) return entry.name;
    // A format missing from the table raises this error before any "Unsupported audio format"
    // message.
    Error("No such key: %d", format);
}

bool Supported(int channels, int width, int format) {
    // These are exactly the combinations Widened handles; ConvertSamples and the file reader raise
    // for all others.
    return (channels == 1 || channels == 2) && (width == 8 || width == 16) &&
           (format == AF_SAMPFMT_TWOSCOMP || format == AF_SAMPFMT_UNSIGNED);
}

[[noreturn]] void RaiseUnsupported(int channels, int width, bool big_endian, int format) {
    const char* name = SampleFormatName(format);
    Error("Unsupported audio format: %d channels, %d bits, %s-endian %s, please send an example file with a bug report",
          channels, width, big_endian ? "big" : "little", name);
}

// Saturates: for example, 40000 becomes 32767 and -40000 becomes -32768.
std::int16_t Clamped(std::int64_t value) { return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767)); }

// One sample of the data in 16 bits; the data are in the host's byte order.
std::int16_t Widened(const unsigned char* data, std::size_t index, int width, int format) {
    if (width == 8) {
        // Unsigned 8-bit values are centred first. 255 becomes 127, then 127 × 32767 / 127 =
        // 32767; 0 becomes -128, then -33025 after truncation, which is clamped to -32768.
        const std::int64_t v = format == AF_SAMPFMT_TWOSCOMP ? static_cast<signed char>(data[index]) : data[index] - 128;
        return Clamped(v * 32767 / 127);
    }
    std::uint16_t raw;
    // index counts samples, 2 bytes each; memcpy reads them whatever the alignment. For unsigned
    // data, 0 becomes -32768 and 65535 becomes 32767.
    std::memcpy(&raw, data + index * 2, 2);
    return format == AF_SAMPFMT_TWOSCOMP ? static_cast<std::int16_t>(raw) : static_cast<std::int16_t>(raw - 32768);
}

// The C conversion of a float to int is undefined outside the int range.
int ToInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<float>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<float>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

int CheckedCount(std::int64_t count) {
    if (count > INT_MAX) Error("Sound too long: %lld samples", static_cast<long long>(count));
    // Negative counts give 0; anything above INT_MAX raises.
    return static_cast<int>(std::max<std::int64_t>(0, count));
}

}  // namespace

Sound::Sound(int count, int rate) : samples_(std::max(0, count)), rate_(rate) {}

Sound::Sound(const String& path) {
    QuietLibrary quiet;
    // The handle is closed by AudioFile on every way out, errors included.
    AudioFile file(afOpenFile(path.c_str(), "r", AF_NULL_FILESETUP));
    if (file.Handle() == AF_NULL_FILEHANDLE)
        Error("Could not read sound file (%s): %s", path.c_str(), library_message.c_str());
    AFfilehandle handle = file.Handle();
    const AFframecount frames = afGetFrameCount(handle, AF_DEFAULT_TRACK);
    const bool big_endian = afGetByteOrder(handle, AF_DEFAULT_TRACK) == AF_BYTEORDER_BIGENDIAN;
    const int channels = afGetChannels(handle, AF_DEFAULT_TRACK);
    int format = 0;
    int width = 0;
    afGetSampleFormat(handle, AF_DEFAULT_TRACK, &format, &width);
    if (!Supported(channels, width, format)) RaiseUnsupported(channels, width, big_endian, format);

    // The header's count is checked against the data before anything is allocated.
    std::error_code ignored;
    // On failure this overload returns the all-ones value, which becomes -1 here, makes bytes
    // negative and so raises the "claims" error below.
    const auto file_size = static_cast<std::int64_t>(std::filesystem::file_size(path.c_str(), ignored));
    const AFfileoffset bytes = std::min<std::int64_t>(afGetTrackBytes(handle, AF_DEFAULT_TRACK),
                                                      file_size - afGetDataOffset(handle, AF_DEFAULT_TRACK));
    // Supported guarantees 1 or 2 channels of 8 or 16 bits, so this is 1 to 4 and never 0 in the
    // division below.
    const std::int64_t frame_bytes = std::int64_t{channels} * width / 8;
    // For example, 1000 bytes of stereo 16-bit data hold 250 frames; a header claiming 251 raises.
    if (frames < 0 || frames > INT_MAX || bytes < 0 || frames > bytes / frame_bytes)
        Error("Sound file (%s) claims %lld sample frames, more than it holds", path.c_str(),
              static_cast<long long>(frames));
    const double rate = afGetRate(handle, AF_DEFAULT_TRACK);
    // The negated test also rejects a NaN rate.
    if (!(rate >= 0 && rate <= INT_MAX)) Error("Sound file (%s) has an invalid sample rate", path.c_str());

    const int count = static_cast<int>(frames);
    samples_.assign(count, StereoSample{});
    rate_ = static_cast<int>(rate);
    // Asking for host byte order makes the read data match what Widened and the direct read
    // expect.
    afSetVirtualByteOrder(handle, AF_DEFAULT_TRACK,
                          std::endian::native == std::endian::big ? AF_BYTEORDER_BIGENDIAN : AF_BYTEORDER_LITTLEENDIAN);
    // A StereoSample is two int16 values, left then right, the same layout as an interleaved
    // stereo 16-bit frame, so these frames need no conversion.
    if (channels == 2 && width == 16 && format == AF_SAMPFMT_TWOSCOMP) {
        afReadFrames(handle, AF_DEFAULT_TRACK, samples_.data(), count);
    } else {
        std::vector<unsigned char> block(static_cast<std::size_t>(count) * frame_bytes);
        afReadFrames(handle, AF_DEFAULT_TRACK, block.data(), count);
        // big_endian reaches only the error message; the data are already in host order.
        ConvertSamples(block.data(), count, channels, width, big_endian, format, samples_.data());
    }
}

void Sound::ConvertSamples(const void* data, int count, int channels, int width, bool big_endian, int sample_format,
                           StereoSample* out) {
    // Checked again because callers outside this file can call the function directly.
    if (!Supported(channels, width, sample_format)) RaiseUnsupported(channels, width, big_endian, sample_format);
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (int i = 0; i < count; ++i) {
        const std::size_t first = static_cast<std::size_t>(i) * channels;
        out[i].left = Widened(bytes, first, width, sample_format);
        // right reads the frame's last channel: for mono that is the same sample as left, for
        // stereo the next one.
        out[i].right = Widened(bytes, first + channels - 1, width, sample_format);
    }
}

void Sound::Resize(int count) { samples_.resize(std::max(0, count)); }

void Sound::Paste(const Sound& other, int offset) { Paste(other.Samples(), other.Count(), offset); }

void Sound::Paste(const StereoSample* samples, int count, int offset) {
    const std::int64_t begin = std::max<std::int64_t>(0, offset);
    // For example, a 10-sample sound with offset -3 and 5 given samples gives begin 0 and end 2,
    // which copies given samples 3 and 4.
    const std::int64_t end = std::min<std::int64_t>(Count(), std::int64_t{offset} + count);
    for (std::int64_t i = begin; i < end; ++i) samples_[i] = samples[i - offset];
}

void Sound::Append(const Sound& other) {
    const int old = Count();
    // Grows first, so the paste at the old end fits exactly.
    Resize(CheckedCount(std::int64_t{old} + other.Count()));
    Paste(other, old);
}

void Sound::Mix(const Sound& other, int offset, float gain) {
    const std::int64_t begin = std::max<std::int64_t>(0, offset);
    const std::int64_t end = std::min<std::int64_t>(Count(), std::int64_t{offset} + other.Count());
    const auto mixed = [gain](std::int16_t own, std::int16_t added) {
        // For example, own 30000 plus 1.0 × 10000 adds up to 40000, which is clamped to 32767.
        return Clamped(ToInt(gain * static_cast<float>(added) + static_cast<float>(own)));
    };
    for (std::int64_t i = begin; i < end; ++i) {
        const StereoSample& added = other.samples_[i - offset];
        samples_[i].left = mixed(samples_[i].left, added.left);
        samples_[i].right = mixed(samples_[i].right, added.right);
    }
}

void Sound::Crop(int from, int to) {
    // The result always has to - from samples; a negative length raises nothing and gives none.
    // Crop(-2, 3) on 5 samples keeps samples 0 to 2 at positions 2 to 4 and leaves positions 0 and
    // 1 silent.
    std::vector<StereoSample> kept(CheckedCount(std::int64_t{to} - from));
    const std::int64_t begin = std::max<std::int64_t>(0, from);
    const std::int64_t end = std::min<std::int64_t>(Count(), to);
    for (std::int64_t i = begin; i < end; ++i) kept[i - from] = samples_[i];
    samples_.swap(kept);
}

void Sound::Save(const String& path) const {
    QuietLibrary quiet;
    AFfilesetup setup = afNewFileSetup();
    afInitRate(setup, AF_DEFAULT_TRACK, rate_);
    afInitChannels(setup, AF_DEFAULT_TRACK, 2);
    afInitSampleFormat(setup, AF_DEFAULT_TRACK, AF_SAMPFMT_TWOSCOMP, 16);
    AudioFile file(afOpenFile(path.c_str(), "w", setup));
    // The setup is freed right after the open, whether or not it succeeded.
    afFreeFileSetup(setup);
    if (file.Handle() == AF_NULL_FILEHANDLE)
        Error("Could not write sound file (%s): %s", path.c_str(), library_message.c_str());
    afSetVirtualByteOrder(file.Handle(), AF_DEFAULT_TRACK,
                          std::endian::native == std::endian::big ? AF_BYTEORDER_BIGENDIAN : AF_BYTEORDER_LITTLEENDIAN);
    // An empty sound writes nothing, and 0 matches its count.
    const int written = Count() ? afWriteFrames(file.Handle(), AF_DEFAULT_TRACK, samples_.data(), Count()) : 0;
    // The result of closing is checked too, so a failure when the file is finished also raises.
    if (file.Close() != 0 || written != Count())
        Error("Could not write sound file (%s): %s", path.c_str(), library_message.c_str());
}

SoundBuffer::SoundBuffer(float sample_rate, float frame_rate)
    : sample_rate_(sample_rate), frame_rate_(frame_rate), sound_(0, ToInt(sample_rate)) {}

int SoundBuffer::FrameStart(std::int64_t frame) const {
    // A rate of 0 (never set) would put every frame at an infinite position.
    const float position = std::roundf(static_cast<float>(frame) * sample_rate_ * (1.0f / frame_rate_));
    if (!(position >= 0.0f && position < static_cast<float>(INT_MAX)))
        Error("Sound buffer position out of range: frame %lld at %g samples and %g frames per second",
              static_cast<long long>(frame), static_cast<double>(sample_rate_), static_cast<double>(frame_rate_));
    return static_cast<int>(position);
}

void SoundBuffer::Add(int count, const Sound& sound) {
    const int start = FrameStart(frames_added_);
    const int end = FrameStart(std::int64_t{frames_added_} + count);
    // For example, two frames added from frame 0 at 48000 and 25 fps give start 0, end 3840 and k
    // = 3840.
    const std::int64_t k = std::max(0, end - start);
    const int old = sound_.Count();
    // New samples are silent and stay so when the given sound is empty.
    sound_.Resize(CheckedCount(old + k));
    const int given = sound.Count();
    if (given > 0) {
        const StereoSample* in = sound.Samples();
        StereoSample* out = sound_.Samples() + old;
        for (std::int64_t j = 0; j < k; ++j) {
            // Each call resamples from the start of sound. A 24000 source into 48000 gives p = 1.5
            // at j = 3, so c = 1, i0 = 1, i1 = 2 and t = 0.5, the midpoint; past the end, both
            // indices clamp to the last sample.
            const float p = static_cast<float>(j) * static_cast<float>(sound.Rate()) / sample_rate_;
            const int c = ToInt(p);
            const int i0 = std::clamp(c, 0, given - 1);
            // c + 1 is skipped at INT_MAX so it cannot overflow.
            const int i1 = std::clamp(c < INT_MAX ? c + 1 : c, 0, given - 1);
            const float t = p - static_cast<float>(c);
            const auto between = [t](std::int16_t a, std::int16_t b) {
                // b - a is computed as int, so the difference of two int16 values cannot overflow.
                return Clamped(ToInt(static_cast<float>(a) + static_cast<float>(b - a) * t));
            };
            out[j].left = between(in[i0].left, in[i1].left);
            out[j].right = between(in[i0].right, in[i1].right);
        }
    }
    // Held at INT_MAX instead of wrapping.
    frames_added_ = static_cast<int>(std::min<std::int64_t>(std::int64_t{frames_added_} + count, INT_MAX));
}

Sound SoundBuffer::TakeFrame() {
    const int start = FrameStart(frames_taken_);
    const int k = std::max(0, FrameStart(std::int64_t{frames_taken_} + 1) - start);
    Sound frame(k, ToInt(sample_rate_));
    // Copies up to k samples from the front of the buffer; when it holds fewer, the rest of the
    // frame stays silent.
    frame.Paste(sound_, 0);
    // When k exceeds what is buffered, Crop gets a negative length and leaves the buffer empty.
    sound_.Crop(k, sound_.Count());
    frames_taken_ = frames_taken_ < INT_MAX ? frames_taken_ + 1 : INT_MAX;
    return frame;
}

}  // namespace Nelo
