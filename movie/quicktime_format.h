#pragma once
// Movies as one uncompressed QuickTime file: a single video track of 24-bit
// RGB frames, top row first. Chosen for the format "mov" with the option
// "codec" set to "uncompressed"; "fps" gives the frame rate (25 by default)
// and "acodec" asks for sound, which is collected but not written.

#include "base/file_format.h"
#include "base/resources.h"
#include "core/owned.h"
#include "movie/output_movie.h"
#include "movie/quicktime/movie.h"
#include "movie/sound.h"

namespace Nelo {

class OutputMovie::NewQuicktimeFormat : public FileFormat {
public:
    class Delegate;

    // The name "mov".
    NewQuicktimeFormat();

    // 100 for the format "mov" with the codec "uncompressed" (the codec is
    // "mpeg4" when not given), else 0. A missing "format" raises.
    int WriteScore(const String& path, const Resources& options) const override;
    // object is the OutputMovie being built. Raises "Invalid frame rate: " +
    // the text of "fps" unless it is a finite number above 0 and at most 600.
    void Write(const String& path, void* object, const Resources& options, OutputStream* stream) override;
};

class OutputMovie::NewQuicktimeFormat::Delegate : public OutputMovie::Delegate {
public:
    // The frame rate must be valid (QuickTime::ValidFrameRate).
    Delegate(const String& file_name, float frames_per_second, bool wants_sound, const Resources& options);

    // The first frame fixes the frame size, which the movie must be able to
    // hold (QuickTime::ValidFrameSize), else it raises naming the size and
    // the movie; a frame of another size raises
    // "Assert failed: size==image.Size()" and adds nothing.
    void AddFrame(const Image& image) override;
    // Buffered, never written.
    void AddSound(int frame_count, const Sound& sound) override;
    bool WantsSound() const override { return wants_sound_; }
    float FramesPerSecond() const override { return frames_per_second_; }
    // Writes the movie file when a frame was added; no frame, no file. A
    // written movie is not written again.
    void Finish() override;

    const SoundBuffer& Sounds() const { return sound_buffer_; }

private:
    void CreateMovie(const Vector2<int>& size);

    String file_name_;
    OwnedPointer<QuickTime::Movie> movie_;
    bool wants_sound_;
    int width_ = 0;
    int height_ = 0;
    float frames_per_second_;
    Resources options_;
    SoundBuffer sound_buffer_;
    bool written_ = false;
    // After a frame of another size, no frame is added.
    bool stopped_ = false;
};

}  // namespace Nelo
