#pragma once
// Stereo 16-bit sound for movies: a block of samples with editing and audio
// files through libaudiofile, and a buffer that collects exactly as many
// samples per movie frame as the frame lasts.

#include <cstdint>
#include <vector>

#include "core/string.h"

namespace Nelo {

struct StereoSample {
    std::int16_t left = 0;
    std::int16_t right = 0;
};

class Sound {
public:
    Sound() = default;
    // count silent samples.
    Sound(int count, int rate);
    // Reads an audio file of 8- or 16-bit samples, mono or stereo.
    explicit Sound(const String& path);

    int Count() const { return static_cast<int>(samples_.size()); }
    int Rate() const { return rate_; }
    StereoSample* Samples() { return samples_.data(); }
    const StereoSample* Samples() const { return samples_.data(); }
    float Duration() const { return static_cast<float>(Count()) / static_cast<float>(rate_); }

    // Keeps the first samples, adds silence; a negative count gives none.
    void Resize(int count);
    // Copies over the samples that fall inside this sound; the rest stay.
    void Paste(const Sound& other, int offset);
    void Paste(const StereoSample* samples, int count, int offset);
    void Append(const Sound& other);
    // Adds gain times other over the overlap, clamped to 16 bits.
    void Mix(const Sound& other, int offset, float gain);
    // Keeps the samples from <= i < to; positions outside are silent.
    void Crop(int from, int to);
    // A 16-bit stereo file in the library's default file format.
    void Save(const String& path) const;

    // Stereo 16-bit samples from frames as read: mono goes to both sides.
    // Raises for anything but 1 or 2 channels of 8 or 16 bits, signed or unsigned.
    static void ConvertSamples(const void* data, int count, int channels, int width, bool big_endian,
                               int sample_format, StereoSample* out);

private:
    std::vector<StereoSample> samples_;
    int rate_ = 0;
};

class SoundBuffer {
public:
    SoundBuffer(float sample_rate, float frame_rate);

    void SetFramesPerSecond(float frame_rate) { frame_rate_ = frame_rate; }
    // Appends the samples of the next count movie frames, resampled from the
    // start of sound; past its end its last sample repeats, no sound is silence.
    void Add(int count, const Sound& sound);
    // Removes and returns the samples of the next movie frame.
    Sound TakeFrame();

    const Sound& Buffered() const { return sound_; }

private:
    // The first sample of movie frame f.
    int FrameStart(std::int64_t frame) const;

    float sample_rate_;
    float frame_rate_;
    int frames_added_ = 0;
    int frames_taken_ = 0;
    Sound sound_;
};

}  // namespace Nelo
