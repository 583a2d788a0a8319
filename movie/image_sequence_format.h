#pragma once
// Movies as numbered image files: the file part of the movie name is a
// pattern with at most one "%d" conversion that receives the frame number.

#include "base/file_format.h"
#include "base/resources.h"
#include "movie/output_movie.h"

namespace Nelo {

class OutputMovie::ImageFormat : public FileFormat {
public:
    class Delegate;

    // The names "jpg", "jpeg", "tif" and "tiff".
    ImageFormat();

    // object is the OutputMovie being built. Raises "Unsupported frame number
    // pattern: " + path unless the path is literal text, "%%" and at most one
    // conversion "%[flags][width]d".
    void Write(const String& path, void* object, const Resources& options, OutputStream* stream) override;
};

class OutputMovie::ImageFormat::Delegate : public OutputMovie::Delegate {
public:
    Delegate(const String& pattern, const Resources& options);

    // Saves the image to the file of the current number, then counts on.
    void AddFrame(const Image& image) override;
    bool IsSeekable() const override { return true; }
    void Seek(int index) override { frame_number_ = index; }

    String FileName(int frame_number) const;

private:
    // The pattern split at its conversion, "%%" already made "%".
    String before_;
    String conversion_;
    String after_;
    int frame_number_ = 0;
    Resources options_;
};

}  // namespace Nelo
