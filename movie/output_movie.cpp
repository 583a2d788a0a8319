/*
 * Routes the frames of a movie to the writer of its format. The constructor lets the movie format
 * list take the name, the chosen format installing a delegate through InstallDelegate, then parses
 * the frame ranges from the name. AddFrame numbers input frames and maps each through the frame
 * list to an output index. WriteFrameAt seeks the delegate only when that index does not follow
 * the last one written. The movie is finished once, by Finish or by the destructor, which also
 * deletes a delegate it owns.
 */
#include "movie/output_movie.h"

#include <climits>
#include <exception>

#include "core/errors.h"
#include "movie/image_sequence_format.h"
#include "movie/quicktime_format.h"

namespace Nelo {

OutputMovie::Delegate::Delegate() = default;

OutputMovie::Delegate::~Delegate() = default;

void OutputMovie::Delegate::AddFrame(const Image&) {}

void OutputMovie::Delegate::AddSound(int, const Sound&) {}

bool OutputMovie::Delegate::WantsSound() const { return false; }

float OutputMovie::Delegate::FramesPerSecond() const { return 25.0f; }

bool OutputMovie::Delegate::IsSeekable() const { return false; }

void OutputMovie::Delegate::Seek(int) { Error("Output movie not seekable: %s", movie_name_.c_str()); }

void OutputMovie::Delegate::Finish() {}

const FileFormatList& MovieFormats() {
    static OutputMovie::ImageFormat image_format;
    static OutputMovie::NewQuicktimeFormat quicktime_format;
    static const FileFormatList formats(&image_format, &quicktime_format);
    return formats;
}

OutputMovie::OutputMovie(const String& name, const Resources* options) {
    try {
        MovieFormats().Write(name, this, options, nullptr);
        Writer().SetMovieName(name);
        // The ranges sit between the first ":" and the options, which start
        // at the first "#" and may hold ":" of their own.
        const String file_and_ranges = name.substr(0, name.find('#'));
        const std::size_t colon = file_and_ranges.find(':');
        String ranges = colon == String::npos ? String() : String(file_and_ranges.substr(colon + 1));
        // For "out.%04d.tif:10-20#options" the ranges are "10-20"; with none given, "0-" keeps
        // every input frame.
        frames_.Parse(ranges.empty() ? String("0-") : ranges);
    } catch (...) {
        // A constructor that throws runs no destructor, so an owned delegate must be freed here.
        DropDelegate();
        throw;
    }
}

OutputMovie::~OutputMovie() {
    if (!finished_ && delegate_) {
        try {
            Finish();
        } catch (const std::exception& failure) {
            Warning("%s", failure.what());
        } catch (...) {
            Warning("Could not finish movie: %s", delegate_->MovieName().c_str());
        }
    }
    DropDelegate();
}

void OutputMovie::Finish() {
    if (finished_) return;
    // Set before the writer runs, so a Finish that raises is not tried again, not even by the
    // destructor.
    finished_ = true;
    Writer().Finish();
}

void OutputMovie::DropDelegate() {
    if (owns_delegate_) delete delegate_;
    delegate_ = nullptr;
}

void OutputMovie::InstallDelegate(std::unique_ptr<Delegate> delegate) {
    DropDelegate();
    delegate_ = delegate.release();
    owns_delegate_ = true;
}

void OutputMovie::InstallDelegate(Delegate* delegate) {
    DropDelegate();
    delegate_ = delegate;
    owns_delegate_ = false;
}

OutputMovie::Delegate& OutputMovie::Writer() const {
    if (!delegate_) Error("Tried to dereference NULL pointer");
    return *delegate_;
}

void OutputMovie::AddFrame(const Image& image) {
    const int count = frames_.Count();
    const int c = frames_added_;
    // Frames past the list's count are counted but not written. With "0-100x5", input frame 2 is
    // written at index 10.
    if (c >= count) {
        frames_added_ = c < INT_MAX ? c + 1 : INT_MAX;
        return;
    }
    WriteFrameAt(frames_.Index(c), image);
    frames_added_ = c + 1;
}

void OutputMovie::AddFrameNumbered(int number, const Image& image) {
    frames_added_ = number;
    AddFrame(image);
}

void OutputMovie::WriteFrameAt(int index, const Image& image) {
    Assert(!finished_, "Assert failed: !finished");
    Delegate& writer = Writer();
    // Consecutive indices need no Seek, so a writer that cannot seek still takes frames written in
    // order from index 0.
    if (index != next_index_) {
        next_index_ = index;
        writer.Seek(index);
    }
    writer.AddFrame(image);
    next_index_ = next_index_ < INT_MAX ? next_index_ + 1 : INT_MAX;
}

void OutputMovie::AddSound(int frame_count, const Sound& sound) { Writer().AddSound(frame_count, sound); }

bool OutputMovie::WantsSound() const { return Writer().WantsSound(); }

float OutputMovie::FramesPerSecond() const { return Writer().FramesPerSecond(); }

}  // namespace Nelo
