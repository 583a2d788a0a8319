// Movies checked against ffprobe and ffmpeg, and movies made by ffmpeg read
// back; without the programs they fail on a CI machine and skip elsewhere.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/tests/scratch_directory.h"
#include "movie/quicktime/movie.h"
#include "movie/quicktime/tests/movie_file_support.h"

namespace Nelo::QuickTime {
namespace {

using testing::CommandOutput;
using testing::DecodedFrames;
using testing::KeyValues;
using testing::ProbedStream;
using testing::ShellWord;

// Three 4 x 2 RGB frames of distinct bytes.
std::string Frames() {
    std::string bytes;
    for (int i = 0; i < 3 * 24; ++i) bytes += static_cast<char>(7 * i + 3);
    return bytes;
}

std::string WrittenMovie(const std::string& path, std::uint64_t large_file_limit, float rate = 25.0f) {
    Movie movie;
    TrackAtom* track = NewVideoTrack("raw ", 4, 2, rate);
    movie.movie->Add(track);
    track->header->id = movie.movie->header->next_track_id++;
    movie.movie->Bind();
    const std::string frames = Frames();
    for (int i = 0; i < 3; ++i) movie.AddSample(frames.data() + 24 * i, 24);
    movie.large_file_limit = large_file_limit;
    movie.Write(path);
    return testing::FileBytes(path);
}

// Five 32 x 24 frames of ffmpeg's test pattern as an uncompressed movie,
// the flags before the format; gives ffmpeg's exit status.
int FfmpegRawMovie(const std::string& path, const std::string& flags = "") {
    int status = -1;
    CommandOutput("ffmpeg -nostdin -v error -f lavfi -i testsrc=size=32x24:rate=25 -frames:v 5 -c:v rawvideo "
                  "-pix_fmt rgb24 " +
                      (flags.empty() ? std::string() : flags + " ") + "-f mov " + ShellWord(path),
                  &status);
    return status;
}

void RequireFfmpeg() { NELO_REQUIRE_FFMPEG(); }

// CI machines must check the movies: there a missing ffmpeg fails the tests.
TEST(MovieFfmpegTest, WithoutFfmpegTheTestsFailOnCiMachines) {
    testing::ScratchDirectory empty;
    testing::ScopedEnvironment path("PATH", empty.Path().c_str());
    EXPECT_NE(testing::MissingFfmpeg().find("install ffmpeg"), std::string::npos);
    testing::ScopedEnvironment ci("CI", "true");
    EXPECT_TRUE(testing::MissingToolsFail());
    EXPECT_FATAL_FAILURE(RequireFfmpeg(), "install ffmpeg");
    testing::ScopedEnvironment elsewhere("CI", nullptr);
    EXPECT_FALSE(testing::MissingToolsFail());
}

TEST(MovieFfmpegTest, SmallAndLargeLayoutsDecodeAlike) {
    NELO_REQUIRE_FFMPEG();
    testing::ScratchDirectory scratch;
    const struct {
        const char* name;
        std::uint64_t limit;
        const char* table;
    } layouts[] = {{"small.mov", Movie::LARGEST_32_BIT_FILE, "stco"}, {"large.mov", 0, "co64"}};
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const std::string path = scratch / layout.name;
        const std::string bytes = WrittenMovie(path, layout.limit);
        EXPECT_NE(testing::FindAtomSpan(bytes, {"moov", "trak", "mdia", "minf", "stbl", layout.table}).size, 0u);
        const auto stream = ProbedStream(path);
        EXPECT_EQ(stream.at("codec_name"), "rawvideo");
        EXPECT_EQ(stream.at("width"), "4");
        EXPECT_EQ(stream.at("height"), "2");
        EXPECT_EQ(stream.at("nb_frames"), "3");
        int status = -1;
        EXPECT_EQ(DecodedFrames(path, &status), Frames());
        EXPECT_EQ(status, 0);
    }
}

// A rawvideo movie as ffmpeg writes it: its atoms in ffmpeg's order, an
// edit list and user data, samples gathered into chunks.
TEST(MovieFfmpegTest, ReadsAMovieThatFfmpegWrote) {
    NELO_REQUIRE_FFMPEG();
    testing::ScratchDirectory scratch;
    const std::string path = scratch / "ffmpeg.mov";
    ASSERT_EQ(FfmpegRawMovie(path), 0);

    Movie movie(path);
    ASSERT_EQ(movie.movie->tracks.size(), 1u);
    SampleTableAtom& table = *movie.movie->tracks[0]->media->information->sample_table;
    auto* video = dynamic_cast<SampleDescriptionAtom::VideoItem*>(table.description->items.at(0).get());
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->width, 32);
    EXPECT_EQ(video->height, 24);

    // Each sample's place from the tables: chunks in order, the samples of a
    // chunk one after another.
    std::vector<long long> positions, sizes;
    const auto& chunks = table.sample_to_chunk->entry;
    int sample = 0;
    for (int c = 0; c < table.chunk_offset->entry.Count(); ++c) {
        int per_chunk = 0;
        for (const auto& run : chunks)
            if (run.first <= c + 1) per_chunk = run.samples;
        long long position = table.chunk_offset->entry[c].offset;
        for (int i = 0; i < per_chunk; ++i, ++sample) {
            const int size = table.sample_size->size != 0 ? table.sample_size->size
                                                         : table.sample_size->entry[sample].size;
            positions.push_back(position);
            sizes.push_back(size);
            position += size;
        }
    }

    // ffprobe's packets, at file positions.
    const std::string packets = CommandOutput("ffprobe -v error -select_streams v:0 -show_entries packet=pos,size "
                                              "-of csv=p=0 " +
                                              ShellWord(path));
    std::vector<long long> probed_positions, probed_sizes;
    for (std::size_t start = 0; start < packets.size();) {
        std::size_t end = packets.find('\n', start);
        if (end == std::string::npos) end = packets.size();
        const std::string line = packets.substr(start, end - start);
        const std::size_t comma = line.find(',');
        if (comma != std::string::npos) {
            // ffprobe prints size first, then pos, in the order of its own fields.
            probed_sizes.push_back(std::atoll(line.substr(0, comma).c_str()));
            probed_positions.push_back(std::atoll(line.substr(comma + 1).c_str()) - movie.media_data->data_start);
        }
        start = end + 1;
    }
    ASSERT_EQ(probed_sizes.size(), 5u);
    EXPECT_EQ(sizes, probed_sizes);
    EXPECT_EQ(positions, probed_positions);
    for (long long size : sizes) EXPECT_EQ(size, 32 * 24 * 3);
}

// A movie ffmpeg wrote, read and written again, keeps every sample: ffmpeg
// decodes the same frames from the copy, and from the file written over.
TEST(MovieFfmpegTest, AReadMovieWrittenBackDecodesAlike) {
    NELO_REQUIRE_FFMPEG();
    testing::ScratchDirectory scratch;
    const std::string raw = scratch / "raw.mov";
    ASSERT_EQ(FfmpegRawMovie(raw), 0);
    const std::string frames = DecodedFrames(raw);
    ASSERT_EQ(frames.size(), 5u * 32 * 24 * 3);
    Movie movie(raw);
    const std::string copy = scratch / "out.mov";
    movie.Write(copy);
    for (const std::string& path : {copy, raw}) {
        SCOPED_TRACE(path);
        if (path == raw) movie.Write(raw);
        EXPECT_EQ(ProbedStream(path).at("nb_frames"), "5");
        int status = -1;
        EXPECT_EQ(DecodedFrames(path, &status), frames);
        EXPECT_EQ(status, 0);
        Movie again(path);
        const Memory last = again.ReadSample(*again.movie->tracks.at(0), 4);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(last.Data()), last.Size()), frames.substr(4 * 32 * 24 * 3));
    }
}

// Rates whose frames are no whole number of 1/600 s play at their rate.
TEST(MovieFfmpegTest, EveryRatePlaysAtItsRate) {
    NELO_REQUIRE_FFMPEG();
    testing::ScratchDirectory scratch;
    const struct {
        float rate;
        const char* probed;
    } cases[] = {{48, "48/1"}, {144, "144/1"}, {29, "29/1"}, {7, "7/1"}, {25, "25/1"}, {29.97f, "30000/1001"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.rate);
        const std::string path = scratch / "rate.mov";
        WrittenMovie(path, Movie::LARGEST_32_BIT_FILE, row.rate);
        const auto stream = ProbedStream(path);
        EXPECT_EQ(stream.at("r_frame_rate"), row.probed);
        EXPECT_NEAR(std::atof(stream.at("duration").c_str()), 3.0 / row.rate, 1e-3);
    }
}

// A fragmented movie keeps its samples in fragments: it is refused, named.
TEST(MovieFfmpegTest, AFragmentedMovieIsRefused) {
    NELO_REQUIRE_FFMPEG();
    testing::ScratchDirectory scratch;
    const std::string path = scratch / "f.mov";
    ASSERT_EQ(FfmpegRawMovie(path, "-movflags frag_keyframe+empty_moov"), 0);
    EXPECT_EQ(testing::MessageOf([&] { Movie movie(path); }), "A fragmented movie cannot be read: " + path);
}

}  // namespace
}  // namespace Nelo::QuickTime
