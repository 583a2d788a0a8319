#include "movie/quicktime_format.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/tests/acl_folder.h"
#include "core/tests/scratch_directory.h"
#include "image/image.h"
#include "movie/output_movie.h"
#include "movie/quicktime/tests/movie_file_support.h"
#include "movie/sound.h"

namespace Nelo {
namespace {
namespace quicktime_format_test {

using testing::BigEndianAt;
using testing::ChunkOffsets;
using testing::DecodedFrames;
using testing::FileBytes;
using testing::FindAtomSpan;
using testing::MessageOf;
using testing::ProbedStream;

const PixelFormat BYTE_RGB(3, BYTE_COMPONENT);
const std::vector<std::string> SAMPLE_TABLE = {"moov", "trak", "mdia", "minf", "stbl"};

// Frame n of a recording: every byte differs from frame to frame, and
// Picture gives the bytes as the movie holds them, top row first.
struct Frame {
    Frame(int n, int width, int height) : image(Vector2<int>(width, height), BYTE_RGB) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width * 3; ++x)
                image.PixelAddress({0, y})[x] = static_cast<unsigned char>(n * 101 + y * 37 + x * 5 + 1);
    }
    std::string Picture() const {
        std::string rows;
        const int width = image.Size().x;
        for (int y = image.Size().y - 1; y >= 0; --y)
            rows.append(reinterpret_cast<const char*>(image.PixelAddress({0, y})), static_cast<std::size_t>(width) * 3);
        return rows;
    }
    Image image;
};

class QuicktimeFormatTest : public ::testing::Test {
protected:
    // Records frames of the size into the movie name and finishes the movie;
    // returns the pictures added, top row first.
    std::string Record(const std::string& name, int frames, int width = 4, int height = 2) {
        return RecordAt(scratch_ / name, frames, width, height);
    }
    // The same, with the movie's path.
    static std::string RecordAt(const std::string& path, int frames, int width = 4, int height = 2) {
        std::string pictures;
        OutputMovie movie(path, nullptr);
        for (int n = 0; n < frames; ++n) {
            const Frame frame(n, width, height);
            movie.AddFrame(frame.image);
            pictures += frame.Picture();
        }
        movie.Finish();
        return pictures;
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(scratch_ / name); }

    testing::ScratchDirectory scratch_;
};

TEST_F(QuicktimeFormatTest, OnlyUncompressedMovMoviesAreTaken) {
    ASSERT_EQ(MovieFormats().Number(), 2u);
    EXPECT_NE(dynamic_cast<OutputMovie::NewQuicktimeFormat*>(MovieFormats()[1]), nullptr);
    ASSERT_EQ(MovieFormats()[1]->Names().Number(), 1u);
    EXPECT_EQ(*MovieFormats()[1]->Names()[0], "mov");
    EXPECT_EQ(*MovieFormats()[1]->Descriptions()[0], "Quicktime file format");
    for (const char* name : {"film.mov", "film.mov#codec=mpeg4", "film.mov#codec=Uncompressed", "film.MOV#codec=uncompressed",
                             "film.avi#codec=uncompressed", "snap.mov#codec=mpeg4,kbps=8000"}) {
        const std::string path = scratch_ / name;
        EXPECT_EQ(MessageOf([&] { OutputMovie movie(path, nullptr); }), "Unsupported file format (" + path + ")");
    }
    const OutputMovie::NewQuicktimeFormat format;
    EXPECT_EQ(MessageOf([&] { format.WriteScore("a.mov", Resources()); }), "Key not found (format)");
    // The option "format" chooses it whatever the extension.
    Record("film.avi#format=mov,codec=uncompressed", 1);
    EXPECT_TRUE(Exists("film.avi"));
}

TEST_F(QuicktimeFormatTest, ThreeFramesMakeAMovieOfThreeSamples) {
    Record("film.mov#codec=uncompressed", 3);
    const std::string bytes = FileBytes(scratch_ / "film.mov");
    // Atoms of 20 + (612 + 4N) + (8 + 3WHN) bytes: N frames of W x H.
    EXPECT_EQ(bytes.size(), 640u + 4 * 3 + 3 * 4 * 2 * 3);
    EXPECT_EQ(FindAtomSpan(bytes, {"ftyp"}).size, 20u);
    EXPECT_EQ(FindAtomSpan(bytes, {"moov"}).size, 624u);
    EXPECT_EQ(FindAtomSpan(bytes, {"mdat"}).size, 80u);
    EXPECT_EQ(ChunkOffsets(bytes), (std::vector<std::uint64_t>{652, 676, 700}));
    std::vector<std::string> stsz = SAMPLE_TABLE;
    stsz.push_back("stsz");
    const auto sizes = FindAtomSpan(bytes, stsz);
    EXPECT_EQ(BigEndianAt(bytes, sizes.Body() + 4, 4), 24u);
    EXPECT_EQ(BigEndianAt(bytes, sizes.Body() + 8, 4), 3u);
    const auto track_header = FindAtomSpan(bytes, {"moov", "trak", "tkhd"});
    EXPECT_EQ(BigEndianAt(bytes, track_header.Body() + 12, 4), 1u);
    const auto movie_header = FindAtomSpan(bytes, {"moov", "mvhd"});
    EXPECT_EQ(BigEndianAt(bytes, movie_header.Body() + 96, 4), 2u);
}

// A new recording in a shared folder with a default ACL gets what a plain
// create gives there, whatever the umask: others shut out as the folder
// shuts them out, its groups granted what it grants them.
TEST_F(QuicktimeFormatTest, ANewMovieGetsWhatAPlainCreateGivesInItsFolder) {
    const testing::ScopedUmask umask(022);
    const auto folder = testing::DefaultAclFolder::Make(testing::StudioDefaultAcl());
    NELO_REQUIRE_ACL_FOLDER(folder);
    const std::string pictures = RecordAt(*folder / "snap.mov#codec=uncompressed", 3);
    const std::string path = *folder / "snap.mov";
    EXPECT_EQ(testing::PermissionsOf(path), testing::CreatedPermissions(folder->Path(), 0666));
    const std::string bytes = FileBytes(path);
    EXPECT_EQ(bytes.substr(FindAtomSpan(bytes, {"mdat"}).Body()), pictures);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder->Path()), {}), 1);
}

// A new recording in a folder whose default ACL names users and groups that
// a user namespace does not map is made as a plain create there, recorded in
// a rootless container (its root, or a user mapped to its own id) or
// through a link to the folder; and it is alike again seen from outside.
TEST_F(QuicktimeFormatTest, ANewMovieIsMadeAsAPlainCreateInAUserNamespaceAndThroughALink) {
    // Recorded in a child: the frames are made again here.
    std::string pictures;
    for (int n = 0; n < 3; ++n) pictures += Frame(n, 4, 2).Picture();
    testing::ExpectNewFilesMadeAsPlainCreates(
        "snap.mov", 0666, [](const std::string& path) { RecordAt(path + "#codec=uncompressed", 3); },
        [&](const std::string& path) {
            const std::string bytes = FileBytes(path);
            EXPECT_EQ(bytes.substr(FindAtomSpan(bytes, {"mdat"}).Body()), pictures);
        });
}

// A movie without an ACL recorded over in a folder with a default ACL keeps
// its lack of one and its mode.
TEST_F(QuicktimeFormatTest, AMovieWithoutAnAclRecordedOverStaysWithoutOne) {
    const auto folder = testing::DefaultAclFolder::Make(testing::StudioDefaultAcl());
    NELO_REQUIRE_ACL_FOLDER(folder);
    const std::string path = *folder / "snap.mov";
    RecordAt(path + "#codec=uncompressed", 1);
    ASSERT_EQ(removexattr(path.c_str(), "system.posix_acl_access"), 0);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    const std::string pictures = RecordAt(path + "#codec=uncompressed", 3);
    EXPECT_EQ(testing::PermissionsOf(path), (testing::FilePermissions{0600, ""}));
    const std::string bytes = FileBytes(path);
    EXPECT_EQ(bytes.substr(FindAtomSpan(bytes, {"mdat"}).Body()), pictures);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder->Path()), {}), 1);
}

TEST_F(QuicktimeFormatTest, FramesAreStoredAsRgbRowsTopFirst) {
    const std::string pictures = Record("snap.mov#codec=uncompressed", 3);
    const std::string bytes = FileBytes(scratch_ / "snap.mov");
    EXPECT_EQ(bytes.substr(FindAtomSpan(bytes, {"mdat"}).Body()), pictures);

    // Other pixel formats are converted: alpha goes, floats become bytes.
    Image rgba(Vector2<int>(2, 1), PixelFormat(4, BYTE_COMPONENT));
    const unsigned char pixels[] = {10, 20, 30, 40, 50, 60, 70, 80};
    std::copy(std::begin(pixels), std::end(pixels), rgba.Data());
    Image grey(Vector2<int>(2, 1), PixelFormat(1, FLOAT_COMPONENT));
    reinterpret_cast<float*>(grey.Data())[0] = 1.0f;
    reinterpret_cast<float*>(grey.Data())[1] = 0.0f;
    {
        OutputMovie movie(scratch_ / "converted.mov#codec=uncompressed", nullptr);
        movie.AddFrame(rgba);
        movie.AddFrame(grey);
    }
    const std::string converted = FileBytes(scratch_ / "converted.mov");
    EXPECT_EQ(converted.substr(FindAtomSpan(converted, {"mdat"}).Body()),
              std::string("\x0a\x14\x1e\x32\x3c\x46\xff\xff\xff\x00\x00\x00", 12));
}

TEST_F(QuicktimeFormatTest, FrameRateAndSoundOptions) {
    const struct {
        const char* name;
        float rate;
        int duration;
        bool sound;
    } cases[] = {
        {"a.mov#codec=uncompressed", 25.0f, 24, false},
        {"b.mov#codec=uncompressed,fps=30", 30.0f, 20, false},
        {"c.mov#codec=uncompressed,fps=600", 600.0f, 1, false},
        {"d.mov#codec=uncompressed,fps=12.5,acodec=x", 12.5f, 48, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        OutputMovie movie(scratch_ / row.name, nullptr);
        EXPECT_EQ(movie.FramesPerSecond(), row.rate);
        EXPECT_EQ(movie.WantsSound(), row.sound);
        movie.AddSound(2, Sound(100, 48000));
        movie.AddFrame(Frame(0, 2, 2).image);
        movie.Finish();
        const std::string file = scratch_ / row.name;
        const std::string bytes = FileBytes(file.substr(0, file.find('#')));
        std::vector<std::string> stts = SAMPLE_TABLE;
        stts.push_back("stts");
        EXPECT_EQ(BigEndianAt(bytes, FindAtomSpan(bytes, stts).Body() + 12, 4), static_cast<std::uint64_t>(row.duration));
        // Sound is collected, never written: the movie keeps one track.
        EXPECT_EQ(FindAtomSpan(bytes, {"moov"}).size, 616u);
    }
    OutputMovie::NewQuicktimeFormat::Delegate delegate(scratch_ / "s.mov", 25.0f, true, Resources());
    delegate.AddSound(2, Sound(100, 48000));
    EXPECT_EQ(delegate.Sounds().Buffered().Count(), 2 * 48000 / 25);
}

TEST_F(QuicktimeFormatTest, FrameRatesThatAreNoRatesAreRefused) {
    for (const char* rate : {"0", "-25", "abc", "", "inf", "nan", "600.5", "1e-30", "1e40"}) {
        SCOPED_TRACE(rate);
        const std::string name = scratch_ / "r.mov#codec=uncompressed,fps=\"" + rate + "\"";
        EXPECT_EQ(MessageOf([&] { OutputMovie movie(name, nullptr); }), std::string("Invalid frame rate: ") + rate);
    }
    EXPECT_FALSE(Exists("r.mov"));
}

// A frame of another size (a window resized while it records) stops the
// recording with one warning; the movie keeps the frames before it.
TEST_F(QuicktimeFormatTest, AFrameOfAnotherSizeStopsTheRecordingOnce) {
    ::testing::internal::CaptureStderr();
    {
        OutputMovie movie(scratch_ / "m.mov#codec=uncompressed", nullptr);
        movie.AddFrame(Frame(0, 4, 2).image);
        movie.AddFrame(Frame(1, 4, 2).image);
        movie.AddFrame(Frame(2, 2, 4).image);
        movie.AddFrame(Frame(3, 2, 4).image);
        movie.AddFrame(Frame(4, 4, 2).image);
        movie.Finish();
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: Recording stopped: a frame of 2 x 4 in a movie of 4 x 2: " + scratch_ / "m.mov" + "\n");
    const std::string bytes = FileBytes(scratch_ / "m.mov");
    EXPECT_EQ(ChunkOffsets(bytes).size(), 2u);
    EXPECT_EQ(bytes.substr(FindAtomSpan(bytes, {"mdat"}).Body()), Frame(0, 4, 2).Picture() + Frame(1, 4, 2).Picture());
}

TEST_F(QuicktimeFormatTest, RangesMustRunOnFromZero) {
    const std::string name = scratch_ / "m.mov:10-#codec=uncompressed";
    OutputMovie movie(name, nullptr);
    EXPECT_EQ(MessageOf([&] { movie.AddFrame(Frame(0, 2, 2).image); }), "Output movie not seekable: " + name);
    const std::string kept = scratch_ / "k.mov:0-2#codec=uncompressed";
    {
        OutputMovie first_two(kept, nullptr);
        for (int n = 0; n < 4; ++n) first_two.AddFrame(Frame(n, 2, 2).image);
    }
    EXPECT_EQ(ChunkOffsets(FileBytes(scratch_ / "k.mov")).size(), 2u);
}

TEST_F(QuicktimeFormatTest, NoFrameNoFile) {
    {
        OutputMovie movie(scratch_ / "empty.mov#codec=uncompressed", nullptr);
    }
    EXPECT_FALSE(Exists("empty.mov"));
    OutputMovie finished(scratch_ / "finished.mov#codec=uncompressed", nullptr);
    finished.Finish();
    EXPECT_FALSE(Exists("finished.mov"));
}

TEST_F(QuicktimeFormatTest, FinishWritesTheMovieOnce) {
    const std::string path = scratch_ / "once.mov";
    {
        OutputMovie movie(path + "#codec=uncompressed", nullptr);
        movie.AddFrame(Frame(0, 2, 2).image);
        EXPECT_FALSE(Exists("once.mov"));
        movie.Finish();
        ASSERT_TRUE(Exists("once.mov"));
        // Neither a second Finish nor the destruction writes it again.
        std::filesystem::remove(path);
        movie.Finish();
        EXPECT_EQ(MessageOf([&] { movie.AddFrame(Frame(1, 2, 2).image); }), "Assert failed: !finished");
    }
    EXPECT_FALSE(Exists("once.mov"));
}

TEST_F(QuicktimeFormatTest, AFailedFinishIsReportedNotLost) {
    // Finish raises the failure, and the destruction does not try again.
    const std::string missing = scratch_ / "gone/film.mov";
    const std::string refused = "Could not make a new file in the folder " + scratch_ / "gone" + " to save " + missing +
                                ": No such file or directory";
    {
        OutputMovie movie(missing + "#codec=uncompressed", nullptr);
        movie.AddFrame(Frame(0, 2, 2).image);
        EXPECT_EQ(MessageOf([&] { movie.Finish(); }), refused);
        ::testing::internal::CaptureStderr();
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    // Without Finish the destruction reports the failure as a warning.
    ::testing::internal::CaptureStderr();
    {
        OutputMovie movie(missing + "#codec=uncompressed", nullptr);
        movie.AddFrame(Frame(0, 2, 2).image);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning: " + refused + "\n");

    // A full disk at the end of a take.
    OutputMovie full("/dev/full#format=mov,codec=uncompressed", nullptr);
    full.AddFrame(Frame(0, 64, 64).image);
    EXPECT_EQ(MessageOf([&] { full.Finish(); }).rfind("Could not write all data: ", 0), 0u);
}

// A movie compared with what ffprobe and ffmpeg make of it.
TEST_F(QuicktimeFormatTest, PlayersSeeTheMovieThatWasRecorded) {
    NELO_REQUIRE_FFMPEG();
    const std::string pictures = Record("film.mov#codec=uncompressed", 3);
    const std::string path = scratch_ / "film.mov";
    const auto stream = ProbedStream(path);
    const std::map<std::string, std::string> expected = {
        {"codec_name", "rawvideo"}, {"codec_tag_string", "raw "}, {"width", "4"},
        {"height", "2"},           {"pix_fmt", "rgb24"},         {"r_frame_rate", "25/1"},
        {"time_base", "1/600"},    {"duration", "0.120000"},     {"nb_frames", "3"},
    };
    EXPECT_EQ(stream, expected);
    int status = -1;
    EXPECT_EQ(DecodedFrames(path, &status), pictures);
    EXPECT_EQ(status, 0);

    Record("thirty.mov#codec=uncompressed,fps=30", 3);
    EXPECT_EQ(ProbedStream(scratch_ / "thirty.mov").at("r_frame_rate"), "30/1");

    // NTSC rates keep their time; the widest frames keep their width.
    const struct {
        const char* name;
        int width;
        const char* rate;
        const char* time_base;
        const char* duration;
    } movies[] = {
        {"ntsc.mov#codec=uncompressed,fps=29.97", 4, "30000/1001", "1/30000", "0.100100"},
        {"film24.mov#codec=uncompressed,fps=23.976", 4, "24000/1001", "1/24000", "0.125125"},
        {"wide.mov#codec=uncompressed", 32767, "25/1", "1/600", "0.120000"},
    };
    for (const auto& movie : movies) {
        SCOPED_TRACE(movie.name);
        const std::string recorded = Record(movie.name, 3, movie.width, 2);
        const std::string file = scratch_ / std::string(movie.name).substr(0, std::string(movie.name).find('#'));
        const auto probed = ProbedStream(file);
        EXPECT_EQ(probed.at("r_frame_rate"), movie.rate);
        EXPECT_EQ(probed.at("time_base"), movie.time_base);
        EXPECT_EQ(probed.at("duration"), movie.duration);
        EXPECT_EQ(probed.at("width"), std::to_string(movie.width));
        EXPECT_TRUE(DecodedFrames(file, &status) == recorded);
        EXPECT_EQ(status, 0);
    }
}

// Frames whose size the headers cannot hold make no movie.
TEST_F(QuicktimeFormatTest, FramesTheMovieCannotHoldAreRefused) {
    const struct {
        int width, height;
    } sizes[] = {{0, 0}, {0, 2}, {2, 0}, {32768, 1}, {33000, 2}, {1, 32768}, {70000, 1}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height);
        const std::string path = scratch_ / "refused.mov";
        {
            OutputMovie movie(path + "#codec=uncompressed", nullptr);
            const Image frame(Vector2<int>(size.width, size.height), BYTE_RGB);
            EXPECT_EQ(MessageOf([&] { movie.AddFrame(frame); }),
                      "Frame size " + std::to_string(size.width) + " x " + std::to_string(size.height) +
                          " does not fit a QuickTime movie (1 to 32767 pixels a side): " + path);
            EXPECT_EQ(MessageOf([&] { movie.AddFrame(frame); }).rfind("Frame size ", 0), 0u);
            movie.Finish();
        }
        EXPECT_FALSE(Exists("refused.mov"));
    }
}

// Past the file buffer's memory limit the frames come from its temporary file.
TEST_F(QuicktimeFormatTest, ALongRecordingDecodesIdentically) {
    NELO_REQUIRE_FFMPEG();
    // Five frames of 10,200,000 bytes.
    const std::string pictures = Record("long.mov#codec=uncompressed", 5, 2000, 1700);
    ASSERT_GT(pictures.size(), static_cast<std::size_t>(FileBuffer::MEMORY_LIMIT));
    int status = -1;
    const std::string decoded = DecodedFrames(scratch_ / "long.mov", &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(decoded == pictures) << "decoded " << decoded.size() << " bytes of " << pictures.size();
}

}  // namespace quicktime_format_test
}  // namespace
}  // namespace Nelo
