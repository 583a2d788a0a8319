#include "movie/quicktime/movie.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/tests/scratch_directory.h"
#include "movie/quicktime/tests/movie_file_support.h"
#include "movie/quicktime/tests/quicktime_test_support.h"

namespace Nelo::QuickTime {
namespace {

using testing::AtomSpan;
using testing::BigEndianAt;
using testing::ChunkOffsets;
using testing::FileBytes;
using testing::FindAtomSpan;
using testing::MessageOf;

const std::vector<std::string> SAMPLE_TABLE = {"moov", "trak", "mdia", "minf", "stbl"};

std::vector<std::string> InSampleTable(const std::string& type) {
    std::vector<std::string> path = SAMPLE_TABLE;
    path.push_back(type);
    return path;
}

// A new movie with one video track, as the movie format builds it.
class TrackMovie : public Movie {
public:
    TrackMovie(int width, int height, float frames_per_second) {
        TrackAtom* track = NewVideoTrack("raw ", width, height, frames_per_second);
        movie->Add(track);
        track->header->id = movie->header->next_track_id++;
        movie->Bind();
    }
    TrackAtom& Track() const { return *movie->tracks.front(); }
    SampleTableAtom& Table() const { return *Track().media->information->sample_table; }
    // A sample of the length whose bytes count up from first.
    void Add(int length, int first = 0) {
        std::string bytes;
        for (int i = 0; i < length; ++i) bytes += static_cast<char>(first + i);
        AddSample(bytes.data(), length);
    }
};

std::vector<long long> OffsetsOf(const SampleTableAtom& table) {
    std::vector<long long> offsets;
    for (const auto& chunk : table.chunk_offset->entry) offsets.push_back(chunk.offset);
    return offsets;
}

std::vector<int> SizeTable(const SampleTableAtom& table) {
    std::vector<int> sizes;
    for (const auto& sample : table.sample_size->entry) sizes.push_back(sample.size);
    return sizes;
}

TEST(MovieTest, NewMovieHoldsFileTypeMovieAndMediaData) {
    Movie movie;
    ASSERT_EQ(movie.children.Number(), 3u);
    EXPECT_EQ(movie.children[0]->type, "ftyp");
    EXPECT_EQ(movie.children[1]->type, "moov");
    EXPECT_EQ(movie.children[2]->type, "mdat");
    EXPECT_EQ(movie.file_type.Raw(), movie.children[0]);
    EXPECT_FALSE(movie.file_type.Owned());
    EXPECT_EQ(movie.movie, movie.children[1]);
    EXPECT_EQ(movie.media_data, movie.children[2]);
    EXPECT_EQ(movie.file_type->major_brand.value, "qt  ");
    EXPECT_TRUE(movie.movie->tracks.empty());
    EXPECT_EQ(movie.media_data->buffer.Size(), 0u);
}

TEST(MovieTest, VideoTrackDescribesUncompressedFrames) {
    std::unique_ptr<TrackAtom> track(NewVideoTrack("raw ", 640, 480, 30.0f));
    MediaAtom& media = *track->media;
    EXPECT_EQ(media.handler->component_type.value, "mhlr");
    EXPECT_EQ(media.handler->component_subtype.value, "vide");
    EXPECT_EQ(media.header->time_scale, 600);
    MediaInformationAtom& information = *media.information;
    ASSERT_EQ(information.collection.children.Number(), 4u);
    EXPECT_EQ(information.collection.children[0]->type, "vmhd");
    EXPECT_EQ(information.handler->component_type.value, "dhlr");
    EXPECT_EQ(information.handler->component_subtype.value, "alis");
    ASSERT_EQ(information.data_information->data_reference->entries.size(), 1u);
    EXPECT_EQ(information.data_information->data_reference->entries[0].flags.value, 1);
    SampleTableAtom& table = *information.sample_table;
    ASSERT_EQ(table.description->items.size(), 1u);
    auto* video = dynamic_cast<SampleDescriptionAtom::VideoItem*>(table.description->items[0].get());
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->data_format.value, "raw ");
    EXPECT_EQ(video->width, 640);
    EXPECT_EQ(video->height, 480);
    EXPECT_EQ(video->depth, 24);
    ASSERT_EQ(table.time_to_sample->entry.Count(), 1);
    EXPECT_EQ(table.time_to_sample->entry[0].count, 0);
    EXPECT_EQ(table.time_to_sample->entry[0].duration, 20);
    ASSERT_EQ(table.sample_to_chunk->entry.Count(), 1);
    EXPECT_EQ(table.sample_to_chunk->entry[0].first, 1);
    EXPECT_EQ(table.sample_to_chunk->entry[0].samples, 1);
    EXPECT_EQ(table.sample_to_chunk->entry[0].id, 1);
    EXPECT_EQ(track->header->width.raw, 640u << 16);
    EXPECT_EQ(track->header->height.raw, 480u << 16);
}

TEST(MovieTest, FrameRatesATrackTakes) {
    const struct {
        float rate;
        bool valid;
        int duration;
    } cases[] = {
        {25.0f, true, 24},   {30.0f, true, 20},     {600.0f, true, 1},  {0.5f, true, 1200},
        {29.97f, true, 20},  {0.0f, false, 0},      {-25.0f, false, 0}, {600.5f, false, 0},
        {1e-30f, false, 0},  {std::numeric_limits<float>::infinity(), false, 0},
        {std::nanf(""), false, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.rate);
        EXPECT_EQ(ValidFrameRate(row.rate), row.valid);
        if (!row.valid) {
            EXPECT_EQ(MessageOf([&] { delete NewVideoTrack("raw ", 2, 2, row.rate); }),
                      "Assert failed: ValidFrameRate(frames_per_second)");
            continue;
        }
        std::unique_ptr<TrackAtom> track(NewVideoTrack("raw ", 2, 2, row.rate));
        EXPECT_EQ(track->media->information->sample_table->time_to_sample->entry[0].duration, row.duration);
    }
}

TEST(MovieTest, ThreeEqualSamplesShareOneSize) {
    TrackMovie movie(2, 2, 25.0f);
    for (int i = 0; i < 3; ++i) movie.Add(12, 12 * i);
    SampleTableAtom& table = movie.Table();
    ASSERT_EQ(table.time_to_sample->entry.Count(), 1);
    EXPECT_EQ(table.time_to_sample->entry[0].count, 3);
    EXPECT_EQ(table.time_to_sample->entry[0].duration, 24);
    EXPECT_EQ(table.sample_size->size, 12);
    EXPECT_EQ(table.sample_size->count, 3);
    EXPECT_TRUE(table.sample_size->entry.Empty());
    EXPECT_EQ(OffsetsOf(table), (std::vector<long long>{0, 12, 24}));
    EXPECT_EQ(movie.Track().media->header->duration, 72);
    EXPECT_EQ(movie.Track().header->duration, 72);
    EXPECT_EQ(movie.movie->header->duration, 72);
    EXPECT_EQ(movie.Track().header->width.raw, 2u << 16);
    EXPECT_EQ(movie.Track().header->height.raw, 2u << 16);
    EXPECT_EQ(movie.media_data->buffer.Size(), 36u);
}

TEST(MovieTest, ADifferentSizeTurnsSizesIntoATable) {
    TrackMovie movie(2, 2, 25.0f);
    movie.Add(12);
    movie.Add(12);
    movie.Add(16);
    SampleTableAtom& table = movie.Table();
    EXPECT_EQ(table.sample_size->size, 0);
    EXPECT_EQ(table.sample_size->count, 3);
    EXPECT_EQ(SizeTable(table), (std::vector<int>{12, 12, 16}));
    movie.Add(12);
    EXPECT_EQ(table.sample_size->count, 4);
    EXPECT_EQ(SizeTable(table), (std::vector<int>{12, 12, 16, 12}));
    EXPECT_EQ(OffsetsOf(table), (std::vector<long long>{0, 12, 24, 40}));
}

TEST(MovieTest, MovieDurationOnlyGrows) {
    TrackMovie movie(2, 2, 25.0f);
    movie.movie->header->duration = 100;
    movie.Add(12);
    EXPECT_EQ(movie.movie->header->duration, 100);
    EXPECT_EQ(movie.Track().header->duration, 24);
    for (int i = 0; i < 4; ++i) movie.Add(12);
    EXPECT_EQ(movie.movie->header->duration, 120);
}

TEST(MovieTest, SamplesNeedATrackWithASampleTable) {
    Movie movie;
    EXPECT_EQ(MessageOf([&] { movie.AddSample("abc", 3); }), "Tried to dereference NULL pointer");
    movie.movie->Add(new TrackAtom);
    movie.movie->Bind();
    EXPECT_EQ(MessageOf([&] { movie.AddSample("abc", 3); }), "Tried to dereference NULL pointer");
}

class QuickTimeMovieFileTest : public ::testing::Test {
protected:
    std::string Written(Movie& movie, const std::string& name = "m.mov") {
        const std::string path = scratch_ / name;
        movie.Write(path);
        return FileBytes(path);
    }
    testing::ScratchDirectory scratch_;
};

TEST_F(QuickTimeMovieFileTest, ChunkOffsetsPointAtTheSamplesInTheFile) {
    TrackMovie movie(2, 2, 25.0f);
    for (int i = 0; i < 3; ++i) movie.Add(12, 12 * i);
    const std::string bytes = Written(movie);

    const AtomSpan mdat = FindAtomSpan(bytes, {"mdat"});
    ASSERT_EQ(mdat.size, 8u + 36u);
    EXPECT_EQ(mdat.start + mdat.size, bytes.size());
    const std::vector<std::uint64_t> offsets = ChunkOffsets(bytes);
    EXPECT_EQ(offsets, (std::vector<std::uint64_t>{mdat.Body(), mdat.Body() + 12, mdat.Body() + 24}));
    for (std::uint64_t offset : offsets) EXPECT_NE(offset >> 16, 0x1234u);
    for (int i = 0; i < 36; ++i) EXPECT_EQ(bytes[mdat.Body() + static_cast<std::size_t>(i)], static_cast<char>(i));

    // The top level in order, and the sample table as laid out.
    EXPECT_EQ(FindAtomSpan(bytes, {"ftyp"}).start, 0u);
    EXPECT_EQ(FindAtomSpan(bytes, {"moov"}).start, FindAtomSpan(bytes, {"ftyp"}).size);
    const AtomSpan stts = FindAtomSpan(bytes, InSampleTable("stts"));
    EXPECT_EQ(BigEndianAt(bytes, stts.Body() + 8, 4), 3u);
    EXPECT_EQ(BigEndianAt(bytes, stts.Body() + 12, 4), 24u);
    const AtomSpan stsz = FindAtomSpan(bytes, InSampleTable("stsz"));
    EXPECT_EQ(stsz.size, 20u);
    EXPECT_EQ(BigEndianAt(bytes, stsz.Body() + 4, 4), 12u);
    EXPECT_EQ(BigEndianAt(bytes, stsz.Body() + 8, 4), 3u);
}

TEST_F(QuickTimeMovieFileTest, WritingLeavesTheTreeAndWritesTheSameFileAgain) {
    TrackMovie movie(2, 2, 25.0f);
    movie.Add(12);
    movie.Add(16);
    const std::string first = Written(movie, "a.mov");
    EXPECT_EQ(OffsetsOf(movie.Table()), (std::vector<long long>{0, 12}));
    EXPECT_EQ(movie.media_data->data_start, 0);
    EXPECT_EQ(Written(movie, "b.mov"), first);
}

TEST_F(QuickTimeMovieFileTest, MovieWithoutSamples) {
    TrackMovie movie(2, 2, 25.0f);
    const std::string bytes = Written(movie);
    EXPECT_EQ(FindAtomSpan(bytes, {"mdat"}).size, 8u);
    EXPECT_TRUE(ChunkOffsets(bytes).empty());
    const AtomSpan stts = FindAtomSpan(bytes, InSampleTable("stts"));
    EXPECT_EQ(BigEndianAt(bytes, stts.Body() + 4, 4), 1u);
    EXPECT_EQ(BigEndianAt(bytes, stts.Body() + 8, 4), 0u);
    const AtomSpan stsc = FindAtomSpan(bytes, InSampleTable("stsc"));
    EXPECT_EQ(bytes.substr(stsc.Body() + 4, 16), std::string("\0\0\0\1\0\0\0\1\0\0\0\1\0\0\0\1", 16));

    Movie read(scratch_ / "m.mov");
    ASSERT_EQ(read.movie->tracks.size(), 1u);
    SampleTableAtom& table = *read.movie->tracks[0]->media->information->sample_table;
    EXPECT_EQ(table.sample_size->count, 0);
    EXPECT_TRUE(table.chunk_offset->entry.Empty());
}

TEST_F(QuickTimeMovieFileTest, ReadingGivesTheTreeBackWithOffsetsIntoTheMediaData) {
    TrackMovie movie(2, 2, 30.0f);
    movie.Add(12, 0);
    movie.Add(12, 50);
    movie.Add(16, 100);
    Written(movie);

    Movie read(scratch_ / "m.mov");
    ASSERT_NE(read.file_type.Raw(), nullptr);
    EXPECT_FALSE(read.file_type.Owned());
    ASSERT_EQ(read.movie->tracks.size(), 1u);
    TrackAtom& track = *read.movie->tracks[0];
    EXPECT_EQ(track.header->id, 1);
    EXPECT_EQ(read.movie->header->next_track_id, 2);
    EXPECT_EQ(track.header->duration, 60);
    SampleTableAtom& table = *track.media->information->sample_table;
    EXPECT_EQ(OffsetsOf(table), (std::vector<long long>{0, 12, 24}));
    EXPECT_EQ(SizeTable(table), (std::vector<int>{12, 12, 16}));
    EXPECT_EQ(table.time_to_sample->entry[0].count, 3);
    EXPECT_EQ(table.time_to_sample->entry[0].duration, 20);
    // The description is a video description again.
    auto* video = dynamic_cast<SampleDescriptionAtom::VideoItem*>(table.description->items.at(0).get());
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->data_format.value, "raw ");
    EXPECT_EQ(video->width, 2);
    // The media data start where the file's "mdat" body does.
    const std::string bytes = FileBytes(scratch_ / "m.mov");
    EXPECT_EQ(read.media_data->data_start, static_cast<std::int32_t>(FindAtomSpan(bytes, {"mdat"}).Body()));
    ASSERT_EQ(read.media_data->data.Size(), 40u);
    EXPECT_EQ(read.media_data->data.Data()[12], 50);
    EXPECT_EQ(read.media_data->data.Data()[24], 100);
}

TEST_F(QuickTimeMovieFileTest, LargeMoviesTakeSixtyFourBitOffsetsAndMediaDataSize) {
    TrackMovie movie(2, 2, 25.0f);
    for (int i = 0; i < 3; ++i) movie.Add(12, 12 * i);
    const std::string small = Written(movie, "small.mov");

    // The exact file size keeps the 32-bit forms; one byte less does not.
    movie.large_file_limit = small.size();
    EXPECT_EQ(Written(movie, "limit.mov"), small);
    movie.large_file_limit = small.size() - 1;
    const std::string large = Written(movie, "large.mov");

    EXPECT_EQ(FindAtomSpan(large, InSampleTable("stco")).size, 0u);
    EXPECT_EQ(FindAtomSpan(large, InSampleTable("co64")).size, 16u + 3 * 8);
    const AtomSpan mdat = FindAtomSpan(large, {"mdat"});
    EXPECT_EQ(mdat.header, 16u);
    EXPECT_EQ(BigEndianAt(large, mdat.start, 4), 1u);
    EXPECT_EQ(mdat.size, 16u + 36u);
    EXPECT_EQ(mdat.start + mdat.size, large.size());
    EXPECT_EQ(large.size(), small.size() + 12 + 8);
    EXPECT_EQ(ChunkOffsets(large), (std::vector<std::uint64_t>{mdat.Body(), mdat.Body() + 12, mdat.Body() + 24}));
    EXPECT_EQ(large.substr(mdat.Body()), small.substr(FindAtomSpan(small, {"mdat"}).Body()));

    // The tree keeps its own forms.
    EXPECT_EQ(movie.Table().chunk_offset->type, "stco");
    EXPECT_FALSE(movie.media_data->extended_size);
    movie.large_file_limit = Movie::LARGEST_32_BIT_FILE;
    EXPECT_EQ(Written(movie, "again.mov"), small);

    Movie read(scratch_ / "large.mov");
    SampleTableAtom& table = *read.movie->tracks.at(0)->media->information->sample_table;
    EXPECT_EQ(table.chunk_offset->type, "co64");
    EXPECT_EQ(OffsetsOf(table), (std::vector<long long>{0, 12, 24}));
}

TEST_F(QuickTimeMovieFileTest, FailedWritesAreReported) {
    TrackMovie movie(2, 2, 25.0f);
    movie.Add(12);
    const std::string missing = scratch_ / "no/such/dir.mov";
    EXPECT_EQ(MessageOf([&] { movie.Write(missing); }), "Could not open output stream: " + missing);
    EXPECT_EQ(MessageOf([&] { movie.Write("/dev/full"); }).rfind("Could not write all data: ", 0), 0u);
    // A movie larger than the stream's buffer fails while it is written.
    std::string frame(200000, 'x');
    movie.AddSample(frame.data(), static_cast<int>(frame.size()));
    EXPECT_EQ(MessageOf([&] { movie.Write("/dev/full"); }).rfind("Could not write all data: ", 0), 0u);
}

TEST_F(QuickTimeMovieFileTest, ReadingChecksTheTopLevel) {
    const std::string no_moov = scratch_.Write("no_moov.mov", Testing::AtomBytes("mdat", "abc"));
    EXPECT_EQ(MessageOf([&] { Movie movie(no_moov); }), "No such atom: moov");
    Collection top;
    top.Add(new FileTypeCompatibilityAtom);
    top.Add(new MovieAtom);
    const std::string moov_only = scratch_.Write("moov_only.mov", Testing::WrittenAtoms(top));
    EXPECT_EQ(MessageOf([&] { Movie movie(moov_only); }), "No such atom: mdat");
    const std::string missing = scratch_ / "missing.mov";
    EXPECT_EQ(MessageOf([&] { Movie movie(missing); }), "Could not open input stream: " + missing);
}

}  // namespace
}  // namespace Nelo::QuickTime
