/*
 * Tests how OutputMovie maps input frames to output indices, and the image-sequence format that
 * writes real files. RecordingDelegate logs frames and seeks instead of writing them, and logs
 * "end" when it is destroyed. RecordedMovie joins a scratch path, an OutputMovie and that
 * delegate. The image-sequence tests record frames of known grey levels into scratch directories
 * and check file names, pixels and error messages.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/tests/scratch_directory.h"
#include "image/image.h"
#include "image/tests/image_testing.h"
#include "movie/image_sequence_format.h"
#include "movie/output_movie.h"
#include "movie/sound.h"

namespace Nelo {
namespace {
namespace output_movie_test {

using testing::MessageOf;

const PixelFormat BYTE_RGB(3, BYTE_COMPONENT);

// Writes down every seek and frame; seeks only when told it may.
class RecordingDelegate : public OutputMovie::Delegate {
public:
    RecordingDelegate(std::vector<std::string>& log, bool seekable) : log_(log), seekable_(seekable) {}
    // "end" lets a test see when the delegate was destroyed.
    ~RecordingDelegate() override { log_.push_back("end"); }
    void AddFrame(const Image& image) override { log_.push_back("frame " + std::to_string(image.Size().x)); }
    bool IsSeekable() const override { return seekable_; }
    void Seek(int index) override {
        // For a delegate that cannot seek, the base Seek is expected to raise, as the not-seekable
        // test shows, so nothing is logged.
        if (!seekable_) OutputMovie::Delegate::Seek(index);
        log_.push_back("seek " + std::to_string(index));
    }

private:
    std::vector<std::string>& log_;
    bool seekable_;
};

// A movie of the given name whose writer records instead of writing files.
class RecordedMovie {
public:
    explicit RecordedMovie(const std::string& name, bool seekable = true)
        : scratch_(), movie_(scratch_ / name, nullptr) {
        auto delegate = std::make_unique<RecordingDelegate>(log, seekable);
        // The name carries the frame range and appears in errors such as "Output movie not
        // seekable".
        delegate->SetMovieName(name);
        movie_.InstallDelegate(std::move(delegate));
    }
    // Frame k has width k + 1, so the log tells the input frames apart.
    void Add(int frames) {
        for (int k = 0; k < frames; ++k) movie_.AddFrame(Image(Vector2<int>(added_++ + 1, 1), BYTE_RGB));
    }
    OutputMovie& Movie() { return movie_; }

    std::vector<std::string> log;

private:
    testing::ScratchDirectory scratch_;
    OutputMovie movie_;
    int added_ = 0;
};

TEST(OutputMovieTest, FrameListsMapInputFramesToOutputIndices) {
    const struct {
        const char* name;
        int frames;
        std::vector<std::string> log;
    } cases[] = {
        {"m.%d.jpg", 3, {"frame 1", "frame 2", "frame 3"}},
        {"m.%d.jpg:0-", 3, {"frame 1", "frame 2", "frame 3"}},
        {"m.%d.jpg:", 2, {"frame 1", "frame 2"}},
        {"m.%d.jpg:10-20", 12, {"seek 10", "frame 1", "frame 2", "frame 3", "frame 4", "frame 5", "frame 6", "frame 7",
                                "frame 8", "frame 9", "frame 10"}},
        {"m.%d.jpg:0-10x2", 6,
         {"frame 1", "seek 2", "frame 2", "seek 4", "frame 3", "seek 6", "frame 4", "seek 8", "frame 5"}},
        {"m.%d.jpg:5,3,1", 4, {"seek 5", "frame 1", "seek 3", "frame 2", "seek 1", "frame 3"}},
        {"m.%d.jpg:0-3", 5, {"frame 1", "frame 2", "frame 3"}},
        {"m.%d.jpg:2", 3, {"seek 2", "frame 1"}},
        // A ":" inside the options is no range: every frame is kept.
        {"m.%d.jpg#comment=\"a:b\"", 3, {"frame 1", "frame 2", "frame 3"}},
        {"m.%d.jpg:1-#comment=\"a:3\"", 2, {"seek 1", "frame 1", "frame 2"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        RecordedMovie movie(row.name);
        movie.Add(row.frames);
        EXPECT_EQ(movie.log, row.log);
        // FramesAdded counts every input frame, the dropped ones too.
        EXPECT_EQ(movie.Movie().FramesAdded(), row.frames);
    }
}

TEST(OutputMovieTest, NumberedAndExplicitFrames) {
    RecordedMovie movie("m.%d.jpg:0-10x2");
    const Image image(Vector2<int>(7, 1), BYTE_RGB);
    // AddFrameNumbered(3) writes list index 3, output 6, and WriteFrameAt(3) goes to output 3
    // itself. The plain AddFrame then takes list index 4, output 8, and AddFrameNumbered(5) maps
    // past the exclusive end 10, so nothing is logged, yet FramesAdded reaches 6.
    movie.Movie().AddFrameNumbered(3, image);
    movie.Movie().WriteFrameAt(3, image);
    movie.Movie().AddFrame(image);
    movie.Movie().AddFrameNumbered(5, image);
    EXPECT_EQ(movie.log, (std::vector<std::string>{"seek 6", "frame 7", "seek 3", "frame 7", "seek 8", "frame 7"}));
    EXPECT_EQ(movie.Movie().FramesAdded(), 6);
}

TEST(OutputMovieTest, WriterThatCannotSeekNamesTheMovie) {
    RecordedMovie movie("shot.%04d.jpg:10-", false);
    EXPECT_EQ(MessageOf([&] { movie.Add(1); }), "Output movie not seekable: shot.%04d.jpg:10-");
    // A list starting at 0 never seeks, so a delegate that cannot seek still works.
    RecordedMovie from_zero("shot.%04d.jpg:0-", false);
    from_zero.Add(2);
    EXPECT_EQ(from_zero.log, (std::vector<std::string>{"frame 1", "frame 2"}));
}

TEST(OutputMovieTest, RangeWithoutInPointFailsWhenFramesArrive) {
    RecordedMovie movie("m.%d.jpg:-5");
    EXPECT_EQ(MessageOf([&] { movie.Add(1); }), "In point of range not valid: -5");
}

TEST(OutputMovieTest, BaseWriterAnswers) {
    RecordedMovie movie("m.%d.jpg");
    // The base delegate asks for no sound, runs at 25 fps and accepts AddSound.
    EXPECT_FALSE(movie.Movie().WantsSound());
    EXPECT_EQ(movie.Movie().FramesPerSecond(), 25.0f);
    movie.Movie().AddSound(1, Sound(10, 48000));
    std::vector<std::string> log;
    {
        RecordingDelegate kept(log, true);
        {
            OutputMovie other("m.jpg", nullptr);
            // A delegate installed by raw pointer is not destroyed with the movie: "end" appears
            // only when kept leaves its own scope.
            other.InstallDelegate(&kept);
        }
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log, (std::vector<std::string>{"end"}));
}

TEST(OutputMovieTest, NamesNoFormatTakesAreRefused) {
    // A plain ".mov" has the default codec "mpeg4", as does an explicit "codec=mpeg4", so neither
    // format scores. png, an upper-case extension and a name without one are refused as well.
    for (const char* name :
         {"movie.mov", "snap.mov#codec=mpeg4,kbps=8000", "clip.png", "frame.%04d.JPG", "noextension"}) {
        EXPECT_EQ(MessageOf([&] { OutputMovie movie(name, nullptr); }),
                  std::string("Unsupported file format (") + name + ")");
    }
    EXPECT_EQ(MovieFormats().Number(), 2u);
}

std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // Reads the whole file as bytes.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<std::string> FilesIn(const testing::ScratchDirectory& scratch) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.Path()))
        names.push_back(entry.path().filename().string());
    // Sorted because directory order is unspecified.
    std::sort(names.begin(), names.end());
    return names;
}

// Frame k is a 4 x 2 picture of grey level 40 k.
Image Frame(int k) {
    Image image(Vector2<int>(4, 2), BYTE_RGB);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c) image.PixelAddress(Vector2<int>(x, y))[c] = static_cast<unsigned char>(40 * k);
    return image;
}

void Record(const std::string& name, int frames) {
    OutputMovie movie(name, nullptr);
    for (int k = 0; k < frames; ++k) movie.AddFrame(Frame(k));
}

TEST(ImageSequenceTest, FramesBecomeNumberedFiles) {
    const struct {
        const char* name;
        int frames;
        std::vector<std::string> files;
    } cases[] = {
        {"frame.%04d.jpg", 3, {"frame.0000.jpg", "frame.0001.jpg", "frame.0002.jpg"}},
        {"frame.%04d.jpg:10-", 2, {"frame.0010.jpg", "frame.0011.jpg"}},
        {"f%-3d%%.tif", 2, {"f0  %.tif", "f1  %.tif"}},
        {"f%+d.tiff:0-4x2", 2, {"f+0.tiff", "f+2.tiff"}},
        {"still.jpeg", 3, {"still.jpeg"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        testing::ScratchDirectory scratch;
        Record(scratch / row.name, row.frames);
        EXPECT_EQ(FilesIn(scratch), row.files);
        const Image first(scratch / row.files.front(), nullptr, nullptr);
        EXPECT_EQ(first.Size(), Vector2<int>(4, 2));
    }
}

TEST(ImageSequenceTest, FilesReadBackWithTheirFrames) {
    testing::ScratchDirectory scratch;
    Record(scratch / "frame.%d.tif:3-", 2);
    for (int k = 0; k < 2; ++k) {
        const Image back(scratch / ("frame." + std::to_string(k + 3) + ".tif"), nullptr, nullptr);
        // Read-back pixels may come in another format, so they are converted before being compared
        // with the frame.
        EXPECT_TRUE(testing::SamePixels(back.Converted(BYTE_RGB), Frame(k)));
    }
    // Without a conversion every frame overwrites the one file: the last stays.
    Record(scratch / "still.tif", 3);
    EXPECT_TRUE(testing::SamePixels(Image(scratch / "still.tif", nullptr, nullptr).Converted(BYTE_RGB), Frame(2)));
}

TEST(ImageSequenceTest, FormatOptionChoosesTheWriter) {
    testing::ScratchDirectory scratch;
    Record(scratch / "a.%d.tif#format=jpg", 2);
    EXPECT_EQ(FilesIn(scratch), (std::vector<std::string>{"a.0.tif", "a.1.tif"}));
    // The file named .tif starts with the same bytes as the .jpg checked below, so the format
    // option, not the extension, chose the writer.
    EXPECT_EQ(Contents(scratch / "a.1.tif").substr(0, 3), "\xff\xd8\xff");
    Record(scratch / "b.%d.jpg#quality=95", 1);
    EXPECT_EQ(Contents(scratch / "b.0.jpg").substr(0, 3), "\xff\xd8\xff");
}

TEST(ImageSequenceTest, PatternsOtherThanOneNumberAreRefused) {
    testing::ScratchDirectory scratch;
    // Only one plain integer conversion with flags and a width is accepted; a precision, a length
    // modifier, other conversions, two of them or a lone % all raise before any file is made.
    for (const char* pattern : {"a%s.jpg", "a%n.jpg", "a%d%d.jpg", "a%x.jpg", "a%.3d.jpg", "a%ld.jpg", "a%.jpg", "a%"}) {
        const std::string name = scratch / pattern;
        EXPECT_EQ(MessageOf([&] { OutputMovie movie(name + ".jpg", nullptr); }),
                  "Unsupported frame number pattern: " + name + ".jpg");
    }
    EXPECT_TRUE(FilesIn(scratch).empty());
}

TEST(ImageSequenceTest, WideConversionsAreCutWithTheName) {
    const OutputMovie::ImageFormat::Delegate delegate("x%099999999999d.jpg", Resources());
    // A huge width is cut so the whole name is 2047 characters; with "%05d" the width counts the
    // sign, giving "-0007".
    EXPECT_EQ(delegate.FileName(7).size(), 2047u);
    EXPECT_EQ(OutputMovie::ImageFormat::Delegate("x%05d.jpg", Resources()).FileName(-7), "x-0007.jpg");
}

TEST(ImageSequenceTest, WriterErrorsLeaveTheNumber) {
    testing::ScratchDirectory scratch;
    OutputMovie movie(scratch / "missing/f.%d.jpg", nullptr);
    // The first write fails because the directory is missing; MessageOf gives "(no exception)"
    // only when nothing raised.
    EXPECT_NE(MessageOf([&] { movie.AddFrame(Frame(0)); }), "(no exception)");
    std::filesystem::create_directory(scratch / "missing");
    // After the failure the movie still writes frames once the directory exists.
    movie.WriteFrameAt(0, Frame(1));
    EXPECT_TRUE(std::filesystem::exists(scratch / "missing/f.0.jpg"));
}

}  // namespace output_movie_test
}  // namespace
}  // namespace Nelo
