/*
 * Builds uncompressed QuickTime movies for an OutputMovie. WriteScore claims the "mov" format only
 * when the codec is "uncompressed", and Write checks the frame rate, then hands a Delegate to the
 * movie. The Delegate creates the movie on the first frame, whose size becomes the track's width
 * and height for good, and adds each later frame as raw 24-bit rows. Sound given to AddSound only
 * builds up in a SoundBuffer at 48000 samples a second. Finish writes the file at most once, and
 * only when a frame has created the movie.
 */
#include "movie/quicktime_format.h"

#include <memory>

#include "core/errors.h"
#include "image/image.h"

namespace Nelo {

namespace {

// Sample rate of the buffer that holds sound given to the delegate.
constexpr float SOUND_SAMPLE_RATE = 48000.0f;

// An option's text, or the default when the options lack it.
String OptionText(const Resources& options, const String& key, const String& default_text) {
    String text;
    // GetText fills text and reports whether the key exists.
    return options.GetText(key, text) ? text : default_text;
}

}  // namespace

OutputMovie::NewQuicktimeFormat::NewQuicktimeFormat() { AddName("mov", "Quicktime file format"); }

int OutputMovie::NewQuicktimeFormat::WriteScore(const String&, const Resources& options) const {
    const String format = options.Text("format");
    // The == comparisons bind before && and the ?: comes last, so "mov" with no "codec" compares
    // "mpeg4" and scores 0.
    return format == "mov" && OptionText(options, "codec", "mpeg4") == "uncompressed" ? 100 : 0;
}

void OutputMovie::NewQuicktimeFormat::Write(const String& path, void* object, const Resources& options,
                                            OutputStream*) {
    const String rate = OptionText(options, "fps", "25");
    const float frames_per_second = FloatFromText(rate);
    if (!QuickTime::ValidFrameRate(frames_per_second)) Error("Invalid frame rate: %s", rate.c_str());
    String sound_codec;
    // wants_sound is only whether "acodec" exists: its text lands in sound_codec and goes no
    // further.
    auto delegate = std::make_unique<Delegate>(path, frames_per_second, options.GetText("acodec", sound_codec), options);
    // object is taken to be an OutputMovie, and the movie takes ownership of the delegate.
    static_cast<OutputMovie*>(object)->InstallDelegate(std::move(delegate));
}

OutputMovie::NewQuicktimeFormat::Delegate::Delegate(const String& file_name, float frames_per_second,
                                                    bool wants_sound, const Resources& options)
    : file_name_(file_name),
      wants_sound_(wants_sound),
      frames_per_second_(frames_per_second),
      options_(options),
      sound_buffer_(SOUND_SAMPLE_RATE, 0.0f) {
    // The buffer is built with a frame rate of 0, which FrameStart rejects, so the real rate must
    // be set before any sound is added.
    sound_buffer_.SetFramesPerSecond(frames_per_second);
}

void OutputMovie::NewQuicktimeFormat::Delegate::CreateMovie(const Vector2<int>& size) {
    movie_.Set(new QuickTime::Movie, true);
    QuickTime::MovieAtom& movie_atom = *movie_->movie;
    QuickTime::TrackAtom* track = QuickTime::NewVideoTrack("raw ", size.x, size.y, frames_per_second_);
    movie_atom.Add(track);
    // The id is taken from the movie's counter, which then moves on, so a further track would get
    // a different id.
    track->header->id = movie_atom.header->next_track_id++;
    // Bind runs only after the track has been added and numbered.
    movie_atom.Bind();
    width_ = size.x;
    height_ = size.y;
}

void OutputMovie::NewQuicktimeFormat::Delegate::AddFrame(const Image& image) {
    const Vector2<int> size = image.Size();
    // The size limit is checked only for the first frame; later frames are compared against width_
    // and height_.
    if (movie_.IsNull()) {
        if (!QuickTime::ValidFrameSize(size.x, size.y))
            Error("Frame size %d x %d does not fit a QuickTime movie (1 to %d pixels a side): %s", size.x, size.y,
                  QuickTime::LARGEST_FRAME_SIDE, file_name_.c_str());
        CreateMovie(size);
    }
    if (stopped_) return;
    if (size != Vector2<int>(width_, height_)) {
        // A window resized while it records: the movie keeps the frames so far.
        Warning("Recording stopped: a frame of %d x %d in a movie of %d x %d: %s", size.x, size.y, width_, height_,
                file_name_.c_str());
        // The warning comes once: stopped_ makes every later frame return at the check above.
        stopped_ = true;
        return;
    }
    // Row 0 of an image is its bottom row; the movie wants the top row first.
    const Image converted = image.Converted(PixelFormat(3, BYTE_COMPONENT));
    Image rows = converted.FlippedVertically(true);
    rows.MakeOwned();
    movie_->AddSample(rows.Data(), width_ * height_ * 3);
}

void OutputMovie::NewQuicktimeFormat::Delegate::AddSound(int frame_count, const Sound& sound) {
    sound_buffer_.Add(frame_count, sound);
}

void OutputMovie::NewQuicktimeFormat::Delegate::Finish() {
    // A second call, or a call with no frame added, writes nothing.
    if (movie_.IsNull() || written_) return;
    movie_->Write(file_name_);
    written_ = true;
}

}  // namespace Nelo
