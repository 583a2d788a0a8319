#pragma once
// A movie written frame by frame. One movie name gives the file, the frames
// to keep and the options: "file[:ranges][#options]". The movie format list
// chooses the format, which installs its writer (the delegate).

#include <memory>

#include "base/file_format.h"
#include "base/resources.h"
#include "core/string.h"
#include "movie/index_list.h"

namespace Nelo {

class Image;
class Sound;

class OutputMovie {
public:
    // The writer of one movie format; the base writes nothing and cannot seek.
    class Delegate {
    public:
        Delegate();
        Delegate(const Delegate&) = delete;
        Delegate& operator=(const Delegate&) = delete;
        virtual ~Delegate();

        virtual void AddFrame(const Image& image);
        virtual void AddSound(int frame_count, const Sound& sound);
        virtual bool WantsSound() const;
        virtual float FramesPerSecond() const;
        virtual bool IsSeekable() const;
        // The base raises "Output movie not seekable: " + the movie name.
        virtual void Seek(int index);
        // Completes the movie after its last frame; the base has nothing to do.
        virtual void Finish();

        const String& MovieName() const { return movie_name_; }
        void SetMovieName(const String& name) { movie_name_ = name; }

    private:
        String movie_name_;
    };

    class ImageFormat;
    class NewQuicktimeFormat;

    // options may be null. Raises "Unsupported file format (" + name + ")"
    // when no movie format takes the name.
    OutputMovie(const String& name, const Resources* options);
    OutputMovie(const OutputMovie&) = delete;
    OutputMovie& operator=(const OutputMovie&) = delete;
    // Finishes the movie unless Finish ran; a failure is printed as a warning.
    ~OutputMovie();

    // The next input frame, written at the index its frame list gives, or dropped.
    void AddFrame(const Image& image);
    // An input frame under the given number; the count goes on from it.
    void AddFrameNumbered(int number, const Image& image);
    // Writes at the output index, bypassing the frame list.
    void WriteFrameAt(int index, const Image& image);
    void AddSound(int frame_count, const Sound& sound);
    bool WantsSound() const;
    float FramesPerSecond() const;
    // Completes the movie after its last frame (a QuickTime movie is written
    // now), once: later calls do nothing, also after a failure, which raises.
    // No frame may be added afterwards.
    void Finish();

    // For the movie formats: the new delegate replaces an owned previous one.
    void InstallDelegate(std::unique_ptr<Delegate> delegate);
    // Installs a delegate that stays the caller's.
    void InstallDelegate(Delegate* delegate);

    const IndexList& Frames() const { return frames_; }
    int FramesAdded() const { return frames_added_; }

private:
    Delegate& Writer() const;
    void DropDelegate();

    bool owns_delegate_ = true;
    Delegate* delegate_ = nullptr;
    int frames_added_ = 0;
    IndexList frames_;
    int next_index_ = 0;
    bool finished_ = false;
};

// The movie formats in order of preference; they live for the whole run.
const FileFormatList& MovieFormats();

}  // namespace Nelo
