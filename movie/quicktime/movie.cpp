#include "movie/quicktime/movie.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

#include "core/errors.h"
#include "core/file_replacement.h"
#include "core/file_stream.h"
#include "core/file_system.h"
#include "core/memory_stream.h"

namespace Nelo::QuickTime {

namespace {

// Movie time and media time units per second.
constexpr int TIME_SCALE = 600;
// The frame duration of the NTSC rates, in units of 1/1000 of their whole rate.
constexpr int NTSC_FRAME = 1001;

// The top-level child of the type, which must be of class T.
template <typename T>
T* TopLevel(const Collection& movie, const char* type, const OnMissing& policy) {
    Atom* child = movie.Find(type, policy);
    if (!child) return nullptr;
    auto* typed = dynamic_cast<T*>(child);
    if (!typed) Error("Atom not of correct type: %s", type);
    return typed;
}

SampleTableAtom& SampleTable(const TrackAtom& track) {
    MediaInformationAtom* information = track.media->information.Raw();
    if (!information || information->sample_table.IsNull()) Error("Tried to dereference NULL pointer");
    return *information->sample_table;
}

// The sample table of the track that a read file holds, which must have
// everything that the movie code follows.
SampleTableAtom& ReadSampleTable(const TrackAtom& track, int number, const String& path) {
    const MediaAtom& media = *track.media;
    const char* missing = media.handler.IsNull()                           ? "hdlr"
                          : media.information.IsNull()                     ? "minf"
                          : media.information->sample_table.IsNull()       ? "stbl"
                                                                           : nullptr;
    if (missing) Error("Track %d has no %s atom: %s", number, missing, path.c_str());
    return *media.information->sample_table;
}

// For the length of one write: the 64-bit forms when they are needed; the
// tree keeps its own forms afterwards.
class LayoutScope {
public:
    LayoutScope(Movie& movie, bool large) : media_data_(*movie.media_data), extended_(media_data_.extended_size) {
        if (!large) return;
        media_data_.extended_size = true;
        for (TrackAtom* track : movie.movie->tracks) {
            QuickTimeChunkOffsetAtom* offsets = SampleTable(*track).chunk_offset;
            if (offsets->type != "stco") continue;
            offsets->type = "co64";
            narrowed_.push_back(offsets);
        }
    }
    ~LayoutScope() {
        media_data_.extended_size = extended_;
        for (QuickTimeChunkOffsetAtom* offsets : narrowed_) offsets->type = "stco";
    }
    LayoutScope(const LayoutScope&) = delete;
    LayoutScope& operator=(const LayoutScope&) = delete;

private:
    MovieDataAtom& media_data_;
    bool extended_;
    std::vector<QuickTimeChunkOffsetAtom*> narrowed_;
};

// The time scale of a rate of n * 1000 / 1001 frames per second for a whole
// n (29.97, 23.976, 59.94): n * 1000, with frames of 1001 units, so that long
// movies keep time. 0 for every other rate, also for 1, which lies within
// 0.001 of 1000 / 1001 but nearer to itself.
int NtscTimeScale(float frames_per_second) {
    const double rate = frames_per_second;
    const double whole = std::round(rate * NTSC_FRAME / 1000.0);
    if (whole < 1) return 0;
    const double ntsc = whole * 1000.0 / NTSC_FRAME;
    const double distance = std::fabs(rate - ntsc);
    if (distance > 0.001 || distance >= std::fabs(rate - whole)) return 0;
    return static_cast<int>(whole) * 1000;
}

// How a track of the rate counts time: units per second, units per frame.
struct FrameTiming {
    int time_scale;
    int frame_duration;
};

// 1/600 s when a frame is a whole number of them (24, 25, 30, 50, 60, 12.5
// frames per second); the NTSC rates as NtscTimeScale says; a whole rate
// that does not divide 600 (48, 144, 29, 7) counts in frames; any other rate
// in thousandths of a frame per second, reduced (29.9: 299 units, 10 a frame).
FrameTiming TimingOf(float frames_per_second) {
    if (const int ntsc = NtscTimeScale(frames_per_second)) return {ntsc, NTSC_FRAME};
    const double rate = frames_per_second;
    const double frame = std::round(TIME_SCALE / rate);
    if (frame >= 1 && frame <= std::numeric_limits<int>::max() && std::fabs(frame * rate - TIME_SCALE) < 1e-3)
        return {TIME_SCALE, static_cast<int>(frame)};
    const double whole = std::round(rate);
    if (whole >= 1 && std::fabs(rate - whole) < 1e-6) return {static_cast<int>(whole), 1};
    const auto thousandths = static_cast<long long>(std::round(rate * 1000.0));
    // Below a thousandth of a frame per second: whole 1/600 s, as near as they come.
    if (thousandths < 1) return {TIME_SCALE, static_cast<int>(static_cast<float>(TIME_SCALE) / frames_per_second)};
    const long long divisor = std::gcd(thousandths, 1000LL);
    return {static_cast<int>(thousandths / divisor), static_cast<int>(1000 / divisor)};
}

// A duration in one time scale in another, rounded up; exact for equal scales.
long long Rescaled(long long duration, long long from, long long to) {
    if (from == to || from <= 0 || to <= 0 || duration < 0) return duration;
    return duration / from * to + (duration % from * to + from - 1) / from;
}

}  // namespace

bool ValidFrameRate(float frames_per_second) {
    return std::isfinite(frames_per_second) && frames_per_second > 0 && frames_per_second <= TIME_SCALE &&
           TIME_SCALE / frames_per_second < static_cast<float>(std::numeric_limits<int>::max());
}

bool ValidFrameSize(int width, int height) {
    return width > 0 && height > 0 && width <= LARGEST_FRAME_SIDE && height <= LARGEST_FRAME_SIDE &&
           static_cast<long long>(width) * height * 3 <= std::numeric_limits<int>::max();
}

Movie::Movie() {
    Add(new FileTypeCompatibilityAtom);
    Add(new MovieAtom);
    Add(new MovieDataAtom);
    BindTopLevel();
}

Movie::Movie(const String& path) {
    FileInputStream stream(path);
    stream.SetBinary(true);
    stream.SetSwap();
    InputSettings settings;
    ReadChildren(stream, FileLength(path), &settings);
    // Fragments keep their samples outside the movie atom's tables.
    const auto* movie_atom = dynamic_cast<const CollectionAtom*>(Find("moov", RETURN_NULL));
    if (Find("moof", RETURN_NULL) || (movie_atom && movie_atom->collection.Find("mvex", RETURN_NULL)))
        Error("A fragmented movie cannot be read: %s", path.c_str());
    BindTopLevel();
    // Written again, the movie copies its media data from the file.
    media_data->source = path;
    int number = 0;
    for (TrackAtom* track : movie->tracks) {
        SampleTableAtom& table = ReadSampleTable(*track, ++number, path);
        table.description->Specialise(track->media->handler->component_subtype.value);
    }
    // Every chunk lies in the media data; unsigned, a wild offset cannot wrap.
    const auto start = static_cast<std::uint64_t>(media_data->data_start);
    for (TrackAtom* track : movie->tracks) {
        QuickTimeChunkOffsetAtom& offsets = *SampleTable(*track).chunk_offset;
        for (auto& chunk : offsets.entry) {
            const auto position = static_cast<std::uint64_t>(chunk.offset);
            if (position < start || position - start > media_data->data_size)
                Error("Chunk offset outside the media data in %s (%llu): %s", offsets.type.c_str(),
                      static_cast<unsigned long long>(position), path.c_str());
            chunk.offset = static_cast<long long>(position - start);
        }
    }
}

Memory Movie::ReadSample(const TrackAtom& track, int index) const {
    const String& path = media_data->source;
    if (path.empty()) Error("Samples are read from a movie file, and this movie was not read");
    const SampleTableAtom& table = SampleTable(track);
    const QuickTimeSampleSizeAtom& sizes = *table.sample_size;
    const int count = sizes.size != 0 ? sizes.count : sizes.entry.Count();
    if (index < 0 || index >= count) Error("No sample %d in a track of %d samples: %s", index, count, path.c_str());
    const auto size_of = [&](int sample) {
        const int size = sizes.size != 0 ? sizes.size : sizes.entry[sample].size;
        if (size < 0) Error("Sample size below 0 in %s (%d): %s", sizes.type.c_str(), size, path.c_str());
        return static_cast<std::uint64_t>(size);
    };

    // The chunk that holds the sample: runs of equal chunks, each run from
    // its first chunk (counted from 1) on.
    const auto& runs = table.sample_to_chunk->entry;
    const auto& chunks = table.chunk_offset->entry;
    long long first = 0;  // the first sample of the chunk
    int run = -1;
    for (int chunk = 0; chunk < chunks.Count(); ++chunk) {
        while (run + 1 < runs.Count() && runs[run + 1].first <= chunk + 1) ++run;
        const long long per_chunk = run >= 0 ? runs[run].samples : 0;
        if (per_chunk < 0) Error("Samples per chunk below 0 in stsc (%lld): %s", per_chunk, path.c_str());
        if (index >= first + per_chunk) {
            first += per_chunk;
            continue;
        }
        // Offsets were checked against the media data when the file was read.
        std::uint64_t offset = static_cast<std::uint64_t>(chunks[chunk].offset);
        for (auto sample = static_cast<int>(first); sample < index; ++sample) offset += size_of(sample);
        const std::uint64_t size = size_of(index);
        if (offset > media_data->data_size || size > media_data->data_size - offset)
            Error("Sample %d reaches past the media data: %s", index, path.c_str());
        FileInputStream in(path);
        in.seekg(static_cast<std::streamoff>(static_cast<std::uint64_t>(media_data->data_start) + offset));
        Memory bytes(static_cast<std::uint32_t>(size), 1);
        if (!in || (size > 0 && in.Read(bytes.Data(), static_cast<int>(size), false) != static_cast<int>(size)))
            Error("Could not read sample %d: %s", index, path.c_str());
        return bytes;
    }
    Error("No chunk holds sample %d: %s", index, path.c_str());
}

void Movie::BindTopLevel() {
    file_type.Set(TopLevel<FileTypeCompatibilityAtom>(*this, "ftyp", RETURN_NULL), false);
    if (file_type.IsNull()) file_type.Set(nullptr, true);
    movie = TopLevel<MovieAtom>(*this, "moov", RAISE_ERROR);
    media_data = TopLevel<MovieDataAtom>(*this, "mdat", RAISE_ERROR);
}

void Movie::AddSample(const void* data, int length) {
    Assert(length >= 0, "Assert failed: length>=0");
    // A read movie's new samples follow the media data read.
    const std::uint64_t base = media_data->source.empty() ? 0 : media_data->data_size;
    const auto offset =
        static_cast<long long>(base + media_data->buffer.Append(data, static_cast<std::uint64_t>(length)));
    if (movie->tracks.empty()) Error("Tried to dereference NULL pointer");
    TrackAtom& track = *movie->tracks.front();
    SampleTableAtom& table = SampleTable(track);

    auto& times = table.time_to_sample->entry;
    if (times.Empty()) Error("Tried to dereference NULL pointer");
    times[0].count += 1;

    QuickTimeSampleSizeAtom& sizes = *table.sample_size;
    if (sizes.count == 0) {
        sizes.size = length;
    } else if (sizes.size != 0 && sizes.size != length) {
        // The first size that differs turns the shared size into a table.
        for (int i = 0; i < sizes.count; ++i) sizes.entry.Append(QuickTimeSampleSizeAtom::Entry(sizes.size));
        sizes.entry.Append(QuickTimeSampleSizeAtom::Entry(length));
        sizes.size = 0;
    } else if (sizes.size == 0) {
        sizes.entry.Append(QuickTimeSampleSizeAtom::Entry(length));
    }
    sizes.count += 1;

    table.chunk_offset->entry.Append(QuickTimeChunkOffsetAtom::Entry(offset));

    // Durations are 32 bits in the headers; the track and the movie count
    // in the movie's time scale, the media in its own.
    const long long duration =
        static_cast<long long>(table.chunk_offset->entry.Count()) * static_cast<long long>(times[0].duration);
    const auto Header = [](long long value) { return static_cast<int>(static_cast<std::uint32_t>(value)); };
    track.media->header->duration = Header(duration);
    const int d = Header(Rescaled(duration, track.media->header->time_scale, movie->header->time_scale));
    track.header->duration = d;
    if (movie->header->duration < d) movie->header->duration = d;
}

Movie::Layout Movie::Measure() {
    // Everything but the media data, written to memory: atom sizes do not
    // depend on the chunk base, and the offsets of a 32-bit layout are at
    // most the data size, so they fit.
    StringOutputStream sizing;
    sizing.SetBinary(true);
    sizing.SetSwap();
    WriteContext context;
    Layout layout;
    const std::uint64_t header = media_data->extended_size ? 16 : 8;
    for (Atom* child : children) {
        if (!child) continue;
        if (child == media_data)
            layout.data_start = WritePosition(sizing) + header;
        else
            WriteAtom(sizing, *child, &context);
    }
    layout.file_size = WritePosition(sizing) + header + media_data->WrittenSize();
    return layout;
}

void Movie::Write(const String& path) {
    const std::uint64_t limit = std::min(large_file_limit, LARGEST_32_BIT_FILE);
    bool large = media_data->WrittenSize() > limit;
    Layout layout;
    if (!large) {
        layout = Measure();
        large = layout.file_size > limit;
    }
    LayoutScope forms(*this, large);
    if (large) layout = Measure();

    // A read movie written over its own file reads its media data from the
    // new file afterwards.
    struct stat source_status {}, target_status {};
    const String& source = media_data->source;
    const bool over_source = !source.empty() && stat(source.c_str(), &source_status) == 0 &&
                             stat(path.c_str(), &target_status) == 0 && source_status.st_dev == target_status.st_dev &&
                             source_status.st_ino == target_status.st_ino;

    // One pass: "moov" comes before "mdat", and its chunk offsets take the
    // place that the sizing write gave the media data. The new file replaces
    // the old one only once it is complete.
    const auto write = [&](FileOutputStream& stream) {
        stream.SetBinary(true);
        stream.SetSwap();
        WriteContext context;
        context.media_data = media_data;
        context.chunk_base = static_cast<std::int64_t>(layout.data_start);
        WriteChildren(stream, &context);
        if (context.chunk_base != static_cast<std::int64_t>(layout.data_start))
            Error("Media data written at %lld, not at %llu where the chunk offsets put them: %s",
                  static_cast<long long>(context.chunk_base), static_cast<unsigned long long>(layout.data_start),
                  path.c_str());
    };
    try {
        FileReplacement replacement(path);
        // Written in place, the file would lose its media data before they
        // are copied from it.
        if (over_source && replacement.InPlace())
            Error("Cannot write the movie over the file it was read from: %s: %s", replacement.InPlaceReason().c_str(),
                  path.c_str());
        replacement.Write(write);
    } catch (Exception& failure) {
        failure.AddMessage("Could not write movie: " + path);
        throw;
    }
    if (over_source) {
        media_data->source = path;
        media_data->data_start = static_cast<std::int64_t>(layout.data_start);
    }
}

TrackAtom* NewVideoTrack(const String& data_format, int width, int height, float frames_per_second) {
    Assert(ValidFrameRate(frames_per_second), "Assert failed: ValidFrameRate(frames_per_second)");
    auto track = std::make_unique<TrackAtom>();
    MediaAtom& media = *track->media;
    media.Add(new QuickTimeHandlerReferenceAtom("mhlr", "vide"));
    auto* information = new MediaInformationAtom;
    media.Add(information);
    media.Bind();

    information->Add(new QuickTimeVideoMediaInformationHeaderAtom);
    information->Add(new QuickTimeHandlerReferenceAtom("dhlr", "alis"));
    auto* data_information = new DataInformationAtom;
    information->Add(data_information);
    auto* table = new SampleTableAtom;
    information->Add(table);
    information->Bind();

    auto* description = new SampleDescriptionAtom::VideoItem;
    table->description->items.emplace_back(description);
    const FrameTiming timing = TimingOf(frames_per_second);
    table->time_to_sample->entry.Append(QuickTimeTimeToSampleAtom::Entry(0, timing.frame_duration));
    table->sample_to_chunk->entry.Append(QuickTimeSampleToChunkAtom::Entry(1, 1, 1));

    media.header->time_scale = timing.time_scale;
    track->header->width = QuickTime::FixedPoint1616(static_cast<std::uint32_t>(width) << 16);
    track->header->height = QuickTime::FixedPoint1616(static_cast<std::uint32_t>(height) << 16);
    description->data_format = data_format;
    description->width = static_cast<short>(width);
    description->height = static_cast<short>(height);
    return track.release();
}

}  // namespace Nelo::QuickTime
