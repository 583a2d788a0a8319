/*
 * Tests of the QuickTime movie: a one-track movie is built in memory, samples are added, and its
 * sample tables, durations and media data are checked, then it is written and its bytes are walked
 * with the atom helpers and read back. TrackMovie adds the video track, gives it an id and binds
 * the tree before any sample goes in; QuickTimeMovieFileTest gives each file test a scratch
 * directory that Written writes into. BrokenMovie writes a good movie and edits its bytes, so that
 * reading must fail with a message that ends with the file's path. The later tests expect failed
 * writes, and writes over the movie's own file, to leave the old file as it was, and expect 64-bit
 * offsets and sizes past 4 GiB to read back.
 */
#include "movie/quicktime/movie.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/tests/child_without_create.h"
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

// The atom path from the file's top level down to the first track's sample table, in the form
// FindAtomSpan walks.
const std::vector<std::string> SAMPLE_TABLE = {"moov", "trak", "mdia", "minf", "stbl"};

// The path to one table inside the sample table; InSampleTable("stsz") gives
// moov/trak/mdia/minf/stbl/stsz, and FindAtomSpan returns a span of size 0 when any step along it
// is absent.
std::vector<std::string> InSampleTable(const std::string& type) {
    std::vector<std::string> path = SAMPLE_TABLE;
    path.push_back(type);
    return path;
}

// A new movie with one video track, as the movie format builds it.
class TrackMovie : public Movie {
public:
    // The track is added to moov before it takes its id, and Bind follows the Add, as every test
    // here does after changing moov's children; without this setup AddSample fails, as
    // SamplesNeedATrackWithASampleTable shows.
    TrackMovie(int width, int height, float frames_per_second) {
        TrackAtom* track = NewVideoTrack("raw ", width, height, frames_per_second);
        movie->Add(track);
        // Post-increment: the first track gets id 1 and next_track_id becomes 2, which
        // ReadingGivesTheTreeBackWithOffsetsIntoTheMediaData expects after reading.
        track->header->id = movie->header->next_track_id++;
        movie->Bind();
    }
    // front() needs at least one track, which the constructor adds.
    TrackAtom& Track() const { return *movie->tracks.front(); }
    SampleTableAtom& Table() const { return *Track().media->information->sample_table; }
    // A sample of the length whose bytes count up from first.
    void Add(int length, int first = 0) {
        std::string bytes;
        // Add(12, 24) gives the bytes 24 to 35; the values wrap through char, but no test here
        // goes past 115.
        for (int i = 0; i < length; ++i) bytes += static_cast<char>(first + i);
        AddSample(bytes.data(), length);
    }
};

// Offsets as the tree holds them, counted from the start of the media data (0, 12, 24 for three
// samples of 12 bytes), whereas the written file holds file positions.
std::vector<long long> OffsetsOf(const SampleTableAtom& table) {
    std::vector<long long> offsets;
    for (const auto& chunk : table.chunk_offset->entry) offsets.push_back(chunk.offset);
    return offsets;
}

// Empty while every sample has the same size, since sample_size->size then holds that size and the
// table stays empty.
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
    // The file type member points at the first child without owning it, so the children collection
    // holds the atom.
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
    // 30 frames per second in units of 1/600 s gives each sample 600 / 30 = 20 units; the count
    // stays 0 until samples are added.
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
    // The track header keeps its width and height as 16.16 fixed-point numbers, so 640 is stored
    // as 640 << 16.
    EXPECT_EQ(track->header->width.raw, 640u << 16);
    EXPECT_EQ(track->header->height.raw, 480u << 16);
}

// Valid rates take 600 units per second when 600 / rate is whole (12.5 gives 48 units), or else
// the smallest scale that a frame fills in whole units: 29.9 gives 299 units and frames of 10,
// 0.999 gives 1000 and 1001. Zero, negative, infinite, NaN, tiny and above-600 rates are refused.
TEST(MovieTest, FrameRatesATrackTakes) {
    const struct {
        float rate;
        bool valid;
        int time_scale;
        int duration;
    } cases[] = {
        {25.0f, true, 600, 24},        {30.0f, true, 600, 20},       {600.0f, true, 600, 1},
        {0.5f, true, 600, 1200},       {1.0f, true, 600, 600},       {12.5f, true, 600, 48},
        {0.999f, true, 1000, 1001},    {0.0f, false, 0, 0},
        // Rates that do not divide 600 count in units that they divide.
        {48.0f, true, 48, 1},          {144.0f, true, 144, 1},       {29.0f, true, 29, 1},
        {7.0f, true, 7, 1},            {599.0f, true, 599, 1},       {29.9f, true, 299, 10},
        {0.7f, true, 7, 10},
        // n * 1000 / 1001 frames per second take frames of 1001 units.
        {29.97f, true, 30000, 1001},   {23.976f, true, 24000, 1001}, {59.94f, true, 60000, 1001},
        {29.971f, true, 30000, 1001},  {29.968f, true, 3746, 125},     {119.88f, true, 120000, 1001},
        {-25.0f, false, 0, 0},         {600.5f, false, 0, 0},        {1e-30f, false, 0, 0},
        {std::numeric_limits<float>::infinity(), false, 0, 0},       {std::nanf(""), false, 0, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.rate);
        EXPECT_EQ(ValidFrameRate(row.rate), row.valid);
        if (!row.valid) {
            // An invalid rate trips the assertion inside NewVideoTrack; the delete only runs if a
            // track were returned.
            EXPECT_EQ(MessageOf([&] { delete NewVideoTrack("raw ", 2, 2, row.rate); }),
                      "Assert failed: ValidFrameRate(frames_per_second)");
            continue;
        }
        std::unique_ptr<TrackAtom> track(NewVideoTrack("raw ", 2, 2, row.rate));
        EXPECT_EQ(track->media->header->time_scale, row.time_scale);
        EXPECT_EQ(track->media->information->sample_table->time_to_sample->entry[0].duration, row.duration);
    }
}

// An hour at 29.97 frames per second lasts an hour, in the media's time and
// in the movie's.
TEST(MovieTest, AnHourAtNtscRateLastsAnHour) {
    TrackMovie movie(2, 2, 29.97f);
    // 3600 s * 30000 / 1001 = 107892.1, so 107892 frames.
    const int frames = 107892;  // 3600 s at 30000 / 1001 frames per second
    for (int i = 0; i < frames; ++i) movie.AddSample("", 0);
    const QuickTimeMediaHeaderAtom& media = *movie.Track().media->header;
    // Each frame lasts 1001 units of a 30000-unit second.
    EXPECT_EQ(media.duration, frames * 1001);
    EXPECT_NEAR(static_cast<double>(media.duration) / media.time_scale, 3600.0, 1.0 / 29.97);
    EXPECT_EQ(movie.movie->header->time_scale, 600);
    // 107892 * 1001 / 50, rounded up.
    EXPECT_EQ(movie.Track().header->duration, 2159998);
    EXPECT_EQ(movie.movie->header->duration, 2159998);
}

// Each side must be 1 to 32767, and a frame of 3 bytes per pixel must fit a signed 32-bit size:
// 26754 squared times 3 is 2147329548, under 2147483647, while 26755 squared times 3 is
// 2147490075, over it.
TEST(MovieTest, FrameSizesTheHeadersHold) {
    const struct {
        int width, height;
        bool valid;
    } cases[] = {
        {1, 1, true},      {32767, 1, true},  {1, 32767, true},  {0, 0, false},      {0, 5, false},
        {5, 0, false},     {-2, 4, false},    {32768, 1, false}, {1, 32768, false},  {33000, 10, false},
        {70000, 1, false}, {30000, 30000, false},  // 2.7 GB frames pass a sample's 32-bit size
        {26754, 26754, true},                      // 2147329548 bytes
        {26755, 26755, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(::testing::Message() << row.width << " x " << row.height);
        EXPECT_EQ(ValidFrameSize(row.width, row.height), row.valid);
    }
}

TEST(MovieTest, ThreeEqualSamplesShareOneSize) {
    TrackMovie movie(2, 2, 25.0f);
    // Sample i starts at byte value 12 * i, so the three samples hold the bytes 0 to 35 in order.
    for (int i = 0; i < 3; ++i) movie.Add(12, 12 * i);
    SampleTableAtom& table = movie.Table();
    ASSERT_EQ(table.time_to_sample->entry.Count(), 1);
    EXPECT_EQ(table.time_to_sample->entry[0].count, 3);
    EXPECT_EQ(table.time_to_sample->entry[0].duration, 24);
    // Equal sizes are stored once: a size of 12, a count of 3 and an empty entry table.
    EXPECT_EQ(table.sample_size->size, 12);
    EXPECT_EQ(table.sample_size->count, 3);
    EXPECT_TRUE(table.sample_size->entry.Empty());
    // One chunk per sample, as the sample-to-chunk run of one sample says, so the offsets add up
    // the sizes: 0, 12, 24.
    EXPECT_EQ(OffsetsOf(table), (std::vector<long long>{0, 12, 24}));
    // 3 samples * 24 units = 72; the movie's time scale is also 600, so the track and movie
    // durations equal the media's.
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
    // A differing size turns the size into 0 and the table takes every sample, the earlier 12s
    // included; a later sample of 12 still goes into the table, and the offsets keep adding: 0,
    // 12, 24, 40.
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
    // The movie duration is kept as a maximum: one sample makes the track 24 units long and leaves
    // 100, while five samples make 5 * 24 = 120, which replaces it.
    movie.movie->header->duration = 100;
    movie.Add(12);
    EXPECT_EQ(movie.movie->header->duration, 100);
    EXPECT_EQ(movie.Track().header->duration, 24);
    for (int i = 0; i < 4; ++i) movie.Add(12);
    EXPECT_EQ(movie.movie->header->duration, 120);
}

TEST(MovieTest, SamplesNeedATrackWithASampleTable) {
    Movie movie;
    // Without a track, and with a track that has no media, AddSample fails on a null pointer.
    EXPECT_EQ(MessageOf([&] { movie.AddSample("abc", 3); }), "Tried to dereference NULL pointer");
    movie.movie->Add(new TrackAtom);
    movie.movie->Bind();
    EXPECT_EQ(MessageOf([&] { movie.AddSample("abc", 3); }), "Tried to dereference NULL pointer");
}

class QuickTimeMovieFileTest : public ::testing::Test {
protected:
    // Writes the movie into this test's scratch directory and returns the file's bytes.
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
    // The media data atom holds an 8-byte header and the 36 sample bytes, and it is the last atom
    // of the file.
    ASSERT_EQ(mdat.size, 8u + 36u);
    EXPECT_EQ(mdat.start + mdat.size, bytes.size());
    const std::vector<std::uint64_t> offsets = ChunkOffsets(bytes);
    // In the file the offsets become positions: the mdat body plus the relative offsets 0, 12 and
    // 24.
    EXPECT_EQ(offsets, (std::vector<std::uint64_t>{mdat.Body(), mdat.Body() + 12, mdat.Body() + 24}));
    for (std::uint64_t offset : offsets) EXPECT_NE(offset >> 16, 0x1234u);
    for (int i = 0; i < 36; ++i) EXPECT_EQ(bytes[mdat.Body() + static_cast<std::size_t>(i)], static_cast<char>(i));

    // The top level in order, and the sample table as laid out.
    EXPECT_EQ(FindAtomSpan(bytes, {"ftyp"}).start, 0u);
    // moov follows ftyp directly.
    EXPECT_EQ(FindAtomSpan(bytes, {"moov"}).start, FindAtomSpan(bytes, {"ftyp"}).size);
    const AtomSpan stts = FindAtomSpan(bytes, InSampleTable("stts"));
    // The stts body starts with version and flags and the entry count, 4 bytes each, so the one
    // entry's count is at +8 and its duration at +12.
    EXPECT_EQ(BigEndianAt(bytes, stts.Body() + 8, 4), 3u);
    EXPECT_EQ(BigEndianAt(bytes, stts.Body() + 12, 4), 24u);
    const AtomSpan stsz = FindAtomSpan(bytes, InSampleTable("stsz"));
    // 20 bytes: the 8-byte header, version and flags, size 12 and count 3, with no entries.
    EXPECT_EQ(stsz.size, 20u);
    EXPECT_EQ(BigEndianAt(bytes, stsz.Body() + 4, 4), 12u);
    EXPECT_EQ(BigEndianAt(bytes, stsz.Body() + 8, 4), 3u);
}

TEST_F(QuickTimeMovieFileTest, WritingLeavesTheTreeAndWritesTheSameFileAgain) {
    TrackMovie movie(2, 2, 25.0f);
    movie.Add(12);
    movie.Add(16);
    const std::string first = Written(movie, "a.mov");
    // Writing leaves the tree's relative offsets and a data start of 0, so writing a second time
    // gives the same bytes.
    EXPECT_EQ(OffsetsOf(movie.Table()), (std::vector<long long>{0, 12}));
    EXPECT_EQ(movie.media_data->data_start, 0);
    EXPECT_EQ(Written(movie, "b.mov"), first);
}

TEST_F(QuickTimeMovieFileTest, MovieWithoutSamples) {
    TrackMovie movie(2, 2, 25.0f);
    const std::string bytes = Written(movie);
    // Without samples the media data atom is only its 8-byte header.
    EXPECT_EQ(FindAtomSpan(bytes, {"mdat"}).size, 8u);
    EXPECT_TRUE(ChunkOffsets(bytes).empty());
    const AtomSpan stts = FindAtomSpan(bytes, InSampleTable("stts"));
    // stts keeps one entry whose count is 0, and stsc keeps its one run: an entry count of 1, then
    // first chunk 1, one sample per chunk, description 1.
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
    // At 30 frames per second each sample lasts 20 units: 3 * 20 = 60.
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
    // The media data start where the file's "mdat" body does; the samples
    // are read from the file when asked for.
    const std::string bytes = FileBytes(scratch_ / "m.mov");
    // The data start is the file position of the mdat body, and the data size is 12 + 12 + 16 =
    // 40.
    EXPECT_EQ(read.media_data->data_start, static_cast<std::int32_t>(FindAtomSpan(bytes, {"mdat"}).Body()));
    EXPECT_EQ(read.media_data->data_size, 40u);
    const struct {
        int index, first, length;
    } samples[] = {{0, 0, 12}, {1, 50, 12}, {2, 100, 16}};
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.index);
        const Memory data = read.ReadSample(track, sample.index);
        ASSERT_EQ(data.Size(), static_cast<std::uint32_t>(sample.length));
        for (int i = 0; i < sample.length; ++i) EXPECT_EQ(data.Data()[i], sample.first + i);
    }
    const std::string path = scratch_ / "m.mov";
    // An index past the last sample is refused, naming the file.
    EXPECT_EQ(MessageOf([&] { read.ReadSample(track, 3); }), "No sample 3 in a track of 3 samples: " + path);
    // A movie built in memory has no file that samples could be read from.
    EXPECT_EQ(MessageOf([&] { movie.ReadSample(movie.Track(), 0); }),
              "Samples are read from a movie file, and this movie was not read");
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
    // 16 bytes (the header, version and flags, and the count) plus 3 entries of 8 bytes.
    EXPECT_EQ(FindAtomSpan(large, InSampleTable("co64")).size, 16u + 3 * 8);
    const AtomSpan mdat = FindAtomSpan(large, {"mdat"});
    EXPECT_EQ(mdat.header, 16u);
    // A size field of 1 says that a 64-bit size follows, making the header 16 bytes.
    EXPECT_EQ(BigEndianAt(large, mdat.start, 4), 1u);
    EXPECT_EQ(mdat.size, 16u + 36u);
    EXPECT_EQ(mdat.start + mdat.size, large.size());
    // Three offsets grow from 4 to 8 bytes, adding 12, and the mdat header grows by 8.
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
    // Offsets read from a "co64" table are also counted from the media data.
    EXPECT_EQ(OffsetsOf(table), (std::vector<long long>{0, 12, 24}));
}

TEST_F(QuickTimeMovieFileTest, FailedWritesAreReported) {
    TrackMovie movie(2, 2, 25.0f);
    movie.Add(12);
    const std::string missing = scratch_ / "no/such/dir.mov";
    EXPECT_EQ(MessageOf([&] { movie.Write(missing); }), "Could not make a new file in the folder " + scratch_ /
                                                            "no/such to save " + missing +
                                                            ": No such file or directory");
    // Writing to /dev/full fails with the system's reason.
    EXPECT_EQ(MessageOf([&] { movie.Write("/dev/full"); }).rfind("Could not write all data: ", 0), 0u);
    // A movie larger than the stream's buffer fails while it is written.
    std::string frame(200000, 'x');
    movie.AddSample(frame.data(), static_cast<int>(frame.size()));
    EXPECT_EQ(MessageOf([&] { movie.Write("/dev/full"); }).rfind("Could not write all data: ", 0), 0u);
}

TEST_F(QuickTimeMovieFileTest, ReadingChecksTheTopLevel) {
    // Reading needs a moov atom and an mdat atom at the top level, and an unopenable file is
    // refused by name.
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

// A written movie of three samples with one atom of the sample table path
// renamed, so that readers do not know it, and the chunk offsets replaced.
class BrokenMovie {
public:
    BrokenMovie() {
        TrackMovie movie(2, 2, 25.0f);
        for (int i = 0; i < 3; ++i) movie.Add(12, 12 * i);
        testing::ScratchDirectory scratch;
        movie.Write(scratch / "m.mov");
        bytes = FileBytes(scratch / "m.mov");
    }
    // Renames an atom in place and leaves its size alone, so the rest of the file still parses.
    BrokenMovie& Hide(const std::vector<std::string>& path) {
        bytes.replace(FindAtomSpan(bytes, path).start + 4, 4, "hide");
        return *this;
    }
    // One "co64" entry in place of the "stco" table, of the same size.
    BrokenMovie& Offset64(std::uint64_t offset) {
        // The new body holds version and flags of 0, a count of 1 and the 64-bit offset as two
        // 32-bit halves; zero padding up to the old body size (20 bytes for three "stco" entries,
        // 16 for one "co64" entry) keeps the atom's size.
        const AtomSpan table = FindAtomSpan(bytes, InSampleTable("stco"));
        std::string body = std::string(4, '\0') + Testing::BigEndian32(1) + Testing::BigEndian32(offset >> 32) +
                           Testing::BigEndian32(static_cast<std::uint32_t>(offset));
        body.resize(table.size - 8, '\0');
        bytes.replace(table.start + 4, 4 + body.size(), "co64" + body);
        return *this;
    }
    // The second "stco" entry, relative to the media data.
    BrokenMovie& Offset32(long long relative) {
        const AtomSpan table = FindAtomSpan(bytes, InSampleTable("stco"));
        // Entries start after version, flags and count, so +12 is the second entry. With 36 bytes
        // of media data, -1 lands before them and 37 past their end.
        const auto position = static_cast<long long>(FindAtomSpan(bytes, {"mdat"}).Body()) + relative;
        bytes.replace(table.Body() + 12, 4, Testing::BigEndian32(static_cast<std::uint32_t>(position)));
        return *this;
    }
    std::string bytes;
};

// Files that are no movies, or broken ones, are refused with the file named.
TEST_F(QuickTimeMovieFileTest, BrokenFilesAreRefusedNamingTheFile) {
    std::string nested;
    // Atom i has size 8 * (40000 - i), so each one holds all those that follow: 40000 levels of
    // "clip", refused as too deep.
    for (int i = 0; i < 40000; ++i) nested += Testing::BigEndian32(static_cast<std::uint32_t>(8 * (40000 - i))) + "clip";
    // Its first four bytes, read as a size, reach far beyond the 423-byte file, as the expected
    // message shows.
    std::string jpeg("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01", 13);
    jpeg.resize(423, '\x80');
    const struct {
        const char* name;
        std::string bytes;
        std::string message;  // followed by ": " and the path
    } cases[] = {
        {"nest.mov", nested, "Atoms nested too deeply in clip"},
        {"photo.jpg", jpeg, "Atom reaches past its parent in \\x00\\x10JF (4292411360 bytes at 0, 423 left in file)"},
        {"no_hdlr.mov", BrokenMovie().Hide({"moov", "trak", "mdia", "hdlr"}).bytes, "Track 1 has no hdlr atom"},
        {"no_minf.mov", BrokenMovie().Hide({"moov", "trak", "mdia", "minf"}).bytes, "Track 1 has no minf atom"},
        {"no_stbl.mov", BrokenMovie().Hide(SAMPLE_TABLE).bytes, "Track 1 has no stbl atom"},
        {"wild64.mov", BrokenMovie().Offset64(0x8000000000000000ull).bytes,
         "Chunk offset outside the media data in co64 (9223372036854775808)"},
        {"before.mov", BrokenMovie().Offset32(-1).bytes, "Chunk offset outside the media data in stco"},
        {"after.mov", BrokenMovie().Offset32(37).bytes, "Chunk offset outside the media data in stco"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string path = scratch_.Write(row.name, row.bytes);
        const std::string message = MessageOf([&] { Movie movie(path); });
        // Only the message's start is compared, and its end must be ": " and the path.
        EXPECT_EQ(message.substr(0, row.message.size()), row.message);
        EXPECT_EQ(message.substr(message.size() - path.size() - 2), ": " + path);
    }
    // Up to the media data's end, an offset is a place in it.
    const std::string at_end = scratch_.Write("at_end.mov", BrokenMovie().Offset32(36).bytes);
    Movie movie(at_end);
    // An offset of 36, the end of the media data, is accepted on reading; the sample of 12 bytes
    // placed there then fails only when it is read.
    EXPECT_EQ(OffsetsOf(*movie.movie->tracks.at(0)->media->information->sample_table),
              (std::vector<long long>{0, 36, 24}));
    EXPECT_EQ(MessageOf([&] { movie.ReadSample(*movie.movie->tracks[0], 1); }),
              "Sample 1 reaches past the media data: " + at_end);
}

// A last top-level atom of size 0 reaches to the end of the file; inside
// another atom, size 0 is refused, naming the file.
TEST_F(QuickTimeMovieFileTest, ALastAtomOfSizeZeroReachesToTheEnd) {
    TrackMovie movie(2, 2, 25.0f);
    for (int i = 0; i < 3; ++i) movie.Add(12, 12 * i);
    std::string bytes = Written(movie);
    const AtomSpan mdat = FindAtomSpan(bytes, {"mdat"});
    ASSERT_EQ(mdat.start + mdat.size, bytes.size());
    // With size 0 the last atom reaches to the end of the file, so the media data still span the
    // 36 sample bytes.
    bytes.replace(mdat.start, 4, Testing::BigEndian32(0));
    const std::string path = scratch_.Write("open_end.mov", bytes);
    Movie read(path);
    EXPECT_EQ(read.media_data->data_size, 36u);
    // The third sample holds the bytes 24 to 35.
    const Memory sample = read.ReadSample(*read.movie->tracks.at(0), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sample.Data()), sample.Size()),
              std::string("\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f\x20\x21\x22\x23"));

    std::string inner = FileBytes(scratch_ / "m.mov");
    const AtomSpan stsz = FindAtomSpan(inner, InSampleTable("stsz"));
    // Size 0 on an atom inside stbl is refused, naming the atom's parent and the file.
    inner.replace(stsz.start, 4, Testing::BigEndian32(0));
    const std::string broken = scratch_.Write("inner.mov", inner);
    EXPECT_EQ(MessageOf([&] { Movie movie(broken); }), "Atom of size 0 inside stbl in stsz: " + broken);
}

// A movie read from a file and written again keeps its samples, also written
// over its own file; samples added to it follow them.
TEST_F(QuickTimeMovieFileTest, AReadMovieWrittenBackKeepsItsSamples) {
    TrackMovie movie(2, 2, 25.0f);
    for (int i = 0; i < 3; ++i) movie.Add(12, 12 * i);
    const std::string original = Written(movie, "a.mov");
    Movie read(scratch_ / "a.mov");
    // Writes from the read movie give the same bytes, also over a.mov itself, and a later write
    // still finds the samples in the rewritten a.mov.
    EXPECT_EQ(Written(read, "b.mov"), original);
    EXPECT_EQ(Written(read, "a.mov"), original);
    EXPECT_EQ(Written(read, "b.mov"), original);

    Movie grown(scratch_ / "a.mov");
    std::string bytes(12, '\x55');
    // A sample added to a read movie follows the three it read.
    grown.AddSample(bytes.data(), 12);
    Written(grown, "c.mov");
    Movie again(scratch_ / "c.mov");
    // Joins the four samples' bytes in order.
    const auto samples = [](const Movie& movie) {
        std::string all;
        for (int i = 0; i < 4; ++i) {
            const Memory sample = movie.ReadSample(*movie.movie->tracks.at(0), i);
            all.append(reinterpret_cast<const char*>(sample.Data()), sample.Size());
        }
        return all;
    };
    std::string expected;
    for (int i = 0; i < 36; ++i) expected += static_cast<char>(i);
    EXPECT_EQ(samples(again), expected + bytes);
}

// A read movie copies its media data from its file when written: over its
// own file, wherever the save would write the file in place, it would lose
// the media data before copying them. The write is refused, giving the
// reason, and the file stays as it was: in a folder that takes no new file,
// and (for the superuser's tests) over a file of another user that nobody
// may write, whose owner a new file could not keep.
TEST_F(QuickTimeMovieFileTest, AMovieIsNotWrittenInPlaceOverItsOwnFile) {
    struct Case {
        const char* folder;
        mode_t folder_mode;
        // Another user's file, which only the superuser's tests can make.
        bool strangers;
        const char* reason;
    };
    const Case cases[] = {
        {"closed", 0555, false, "its folder takes no new file to write it beside itself"},
        {"shared", 0777, true, "its owner cannot be given to a new file beside it"},
    };
    chmod(scratch_.Path().c_str(), 0755);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // The last row: skipping it skips nothing else.
        if (c.strangers) {
            NELO_REQUIRE_SUPERUSER();
        }
        const std::string folder = scratch_ / c.folder;
        std::filesystem::create_directory(folder);
        TrackMovie movie(2, 2, 25.0f);
        for (int i = 0; i < 3; ++i) movie.Add(12, 12 * i);
        const std::string path = folder + "/m.mov";
        movie.Write(path);
        const std::string old = FileBytes(path);
        if (c.strangers) {
            // Gives the file another owner and group, which only the superuser can do.
            ASSERT_EQ(chown(path.c_str(), 4321, 4321), 0);
        }
        chmod(path.c_str(), 0666);
        // The folder is made read-only only after the first write; in the "closed" case no new
        // file can then be made in it.
        chmod(folder.c_str(), c.folder_mode);

        // The result is the messages of the exception, one per line, or "(no exception)" when the
        // write succeeds.
        const std::string result = testing::InChildWithoutCreate([&] {
            std::string messages;
            try {
                Movie read(path);
                read.Write(path);
                messages = "(no exception)";
            } catch (const Exception& failure) {
                for (const String& message : failure.Messages()) messages += message + "\n";
            }
            return messages;
        });
        EXPECT_EQ(result, "Cannot write the movie over the file it was read from: " + std::string(c.reason) + ": " +
                              path + "\nCould not write movie: " + path + "\n");
        EXPECT_EQ(FileBytes(path), old);
        // Nothing was left beside the movie in its folder.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    }
}

// A write that fails (the file size limit here) leaves the movie it would
// have replaced as it was, and nothing beside it.
TEST_F(QuickTimeMovieFileTest, AFailedWriteKeepsTheOldMovie) {
    TrackMovie small(2, 2, 25.0f);
    small.Add(12);
    const std::string old = Written(small);
    TrackMovie large(100, 100, 25.0f);
    std::string frame(30000, 'x');
    for (int i = 0; i < 4; ++i) large.AddSample(frame.data(), static_cast<int>(frame.size()));
    // Lowers the file size limit to 64 KiB, which the four 30000-byte samples pass; with SIGXFSZ
    // ignored the write gets an error rather than the signal ending the process.
    rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit low{65536, limit.rlim_max};
    const auto previous_handler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
    std::vector<String> messages;
    try {
        large.Write(scratch_ / "m.mov");
    } catch (const Exception& failure) {
        messages = failure.Messages();
    }
    // The limit and the handler are restored before the assertions, so a failing check cannot
    // leave them changed for the tests that follow.
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, previous_handler);
    ASSERT_FALSE(messages.empty());
    // The system's reason, naming the movie, not the new file beside it.
    EXPECT_EQ(messages.front(), "Could not write all data: " + scratch_ / "m.mov" + ": File too large");
    EXPECT_EQ(messages.back(), "Could not write movie: " + scratch_ / "m.mov");
    EXPECT_EQ(FileBytes(scratch_ / "m.mov"), old);
    // Only the old m.mov is in the scratch directory.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch_.Path()), {}), 1);
}

// A tree read from a file may hold an "mdat" of its own inside "moov": only
// the movie's media data place the chunks.
TEST_F(QuickTimeMovieFileTest, OnlyTheMoviesMediaDataPlaceTheChunks) {
    TrackMovie movie(2, 2, 25.0f);
    auto* nested = new MovieDataAtom;
    nested->buffer.Append("nested", 6);
    // Takes the second child of moov, the track, out and adds it again after the nested mdat, so
    // the nested mdat comes before the track.
    Atom* track = movie.movie->collection.children.Release(1);
    movie.movie->Add(nested);
    movie.movie->Add(track);
    movie.movie->Bind();
    for (int i = 0; i < 3; ++i) movie.Add(12, 12 * i);
    const std::string bytes = Written(movie);
    const AtomSpan mdat = FindAtomSpan(bytes, {"mdat"});
    // The offsets count from the top-level mdat body, not from the nested one.
    EXPECT_EQ(ChunkOffsets(bytes), (std::vector<std::uint64_t>{mdat.Body(), mdat.Body() + 12, mdat.Body() + 24}));
}

// The reader takes what the writer writes past 4 GiB: a 64-bit media data
// size and 64-bit chunk offsets, without holding the media data.
TEST_F(QuickTimeMovieFileTest, MoviesPastFourGigabytesReadBack) {
    TrackMovie movie(2, 2, 25.0f);
    for (int i = 0; i < 3; ++i) movie.Add(12, 12 * i);
    // A limit of 0 makes every file take "co64" and a 64-bit mdat size.
    movie.large_file_limit = 0;
    std::string bytes = Written(movie);
    const AtomSpan mdat = FindAtomSpan(bytes, {"mdat"});
    ASSERT_EQ(mdat.header, 16u);
    ASSERT_EQ(mdat.start + mdat.size, bytes.size());

    // The third sample moves 4.5 GiB into the media data, which grow to
    // 5 GiB: a sparse file.
    const std::uint64_t far = 9ull << 29, size = 5ull << 30;
    const AtomSpan co64 = FindAtomSpan(bytes, InSampleTable("co64"));
    // Version, flags and count take 8 bytes and each entry takes 8, so the third entry is at +24.
    bytes.replace(co64.Body() + 8 + 16, 8, Testing::BigEndian32(static_cast<std::uint32_t>((mdat.Body() + far) >> 32)) +
                                               Testing::BigEndian32(static_cast<std::uint32_t>(mdat.Body() + far)));
    // The 64-bit size after the type covers the 16-byte header plus 5 GiB of media data.
    bytes.replace(mdat.start + 8, 8, Testing::BigEndian32(static_cast<std::uint32_t>((16 + size) >> 32)) +
                                         Testing::BigEndian32(static_cast<std::uint32_t>(16 + size)));
    const std::string path = scratch_.Write("large.mov", bytes);
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        // Puts the third sample's 12 bytes at its new place; resize_file then grows the file to
        // the mdat body plus 5 GiB, and the bytes never written read as zeros.
        file.seekp(static_cast<std::streamoff>(mdat.Body() + far));
        file.write("far sample!!", 12);
    }
    std::filesystem::resize_file(path, mdat.Body() + size);

    Movie read(path);
    EXPECT_EQ(read.media_data->data_start, static_cast<std::int64_t>(mdat.Body()));
    EXPECT_EQ(read.media_data->data_size, size);
    const TrackAtom& track = *read.movie->tracks.at(0);
    EXPECT_EQ(OffsetsOf(*track.media->information->sample_table),
              (std::vector<long long>{0, 12, static_cast<long long>(far)}));
    // The second sample is still found at its relative offset of 12, holding the bytes 12 to 23.
    const Memory second = read.ReadSample(track, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(second.Data()), second.Size()),
              std::string("\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17"));
    const Memory third = read.ReadSample(track, 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(third.Data()), third.Size()), "far sample!!");
}

}  // namespace
}  // namespace Nelo::QuickTime
