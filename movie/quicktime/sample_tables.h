#pragma once
// The list atoms of a track's sample table and edits: a version, flags and a
// counted list of fixed-size entries. The time-to-sample, sample-to-chunk,
// sync sample and edit list bodies are their serialised fields; the sample
// size and chunk offset atoms have bodies of their own in a movie file.

#include <cstdint>
#include <tuple>

#include "movie/quicktime/atom.h"
#include "movie/quicktime/field_types.h"
#include "movie/quicktime/reflective.h"

namespace Nelo {

// "stts": runs of samples of one duration.
class QuickTimeTimeToSampleAtom : public Reflective<QuickTimeTimeToSampleAtom, QuickTime::PropertyAtom> {
public:
    class Entry : public Reflective<Entry> {
    public:
        Entry() = default;
        Entry(int count, int duration) : count(count), duration(duration) {}
        int count = 0;
        int duration = 0;
        static auto Fields() { return std::tuple(Field{"count", &Entry::count}, Field{"duration", &Entry::duration}); }
    };

    QuickTimeTimeToSampleAtom() : Reflective("stts") {}

    QuickTime::Int8 version;
    QuickTime::Int24 flags;
    List<Entry> entry;

    static auto Fields() {
        using A = QuickTimeTimeToSampleAtom;
        return std::tuple(Field{"version", &A::version}, Field{"flags", &A::flags}, Field{"entry", &A::entry});
    }
};

// "stsc": from chunk first on, samples per chunk and their description.
class QuickTimeSampleToChunkAtom : public Reflective<QuickTimeSampleToChunkAtom, QuickTime::PropertyAtom> {
public:
    class Entry : public Reflective<Entry> {
    public:
        Entry() = default;
        Entry(int first, int samples, int id) : first(first), samples(samples), id(id) {}
        int first = 0;
        int samples = 0;
        int id = 0;
        static auto Fields() {
            return std::tuple(Field{"first", &Entry::first}, Field{"samples", &Entry::samples},
                              Field{"id", &Entry::id});
        }
    };

    QuickTimeSampleToChunkAtom() : Reflective("stsc") {}

    QuickTime::Int8 version;
    QuickTime::Int24 flags;
    List<Entry> entry;

    static auto Fields() {
        using A = QuickTimeSampleToChunkAtom;
        return std::tuple(Field{"version", &A::version}, Field{"flags", &A::flags}, Field{"entry", &A::entry});
    }
};

// "stsz": one size shared by count samples when size is not 0, else one
// entry per sample.
class QuickTimeSampleSizeAtom : public Reflective<QuickTimeSampleSizeAtom, QuickTime::PropertyAtom> {
public:
    class Entry : public Reflective<Entry> {
    public:
        Entry() = default;
        explicit Entry(int size) : size(size) {}
        int size = 0;
        static auto Fields() { return std::tuple(Field{"size", &Entry::size}); }
    };

    QuickTimeSampleSizeAtom() : Reflective("stsz") {}

    // Binary: the table only when size is 0, and then its own length in
    // place of count. Text streams take the serialised fields.
    void ReadBody(InputStream& stream, std::uint64_t body_size, QuickTime::InputSettings* settings) override;
    void WriteBody(OutputStream& stream, QuickTime::WriteContext* context) override;

    QuickTime::Int8 version;
    QuickTime::Int24 flags;
    int size = 0;
    int count = 0;
    List<Entry> entry;

    static auto Fields() {
        using A = QuickTimeSampleSizeAtom;
        return std::tuple(Field{"version", &A::version}, Field{"flags", &A::flags}, Field{"size", &A::size},
                          Field{"count", &A::count}, Field{"entry", &A::entry});
    }
};

// "stco", or "co64" as the factory gives it: where each chunk's data lies.
// Offsets are kept relative to the media data and written with the write
// context's chunk base added; exactly "stco" writes 32-bit entries, any
// other type 64-bit ones.
class QuickTimeChunkOffsetAtom : public Reflective<QuickTimeChunkOffsetAtom, QuickTime::PropertyAtom> {
public:
    class Entry : public Reflective<Entry> {
    public:
        Entry() = default;
        explicit Entry(long long offset) : offset(offset) {}
        long long offset = 0;
        static auto Fields() { return std::tuple(Field{"offset", &Entry::offset}); }
    };

    QuickTimeChunkOffsetAtom() : Reflective("stco") {}

    // Offsets are read as stored, no base subtracted.
    void ReadBody(InputStream& stream, std::uint64_t body_size, QuickTime::InputSettings* settings) override;
    // A 32-bit entry whose offset plus base leaves the unsigned 32-bit range
    // raises an error naming the atom type rather than write a wrong offset.
    void WriteBody(OutputStream& stream, QuickTime::WriteContext* context) override;

    QuickTime::Int8 version;
    QuickTime::Int24 flags;
    List<Entry> entry;

    static auto Fields() {
        using A = QuickTimeChunkOffsetAtom;
        return std::tuple(Field{"version", &A::version}, Field{"flags", &A::flags}, Field{"entry", &A::entry});
    }
};

// "stss": the numbers of the sync samples.
class QuickTimeSyncSampleAtom : public Reflective<QuickTimeSyncSampleAtom, QuickTime::PropertyAtom> {
public:
    class Entry : public Reflective<Entry> {
    public:
        Entry() = default;
        explicit Entry(int sample) : sample(sample) {}
        int sample = 0;
        static auto Fields() { return std::tuple(Field{"sample", &Entry::sample}); }
    };

    QuickTimeSyncSampleAtom() : Reflective("stss") {}

    QuickTime::Int8 version;
    QuickTime::Int24 flags;
    List<Entry> entry;

    static auto Fields() {
        using A = QuickTimeSyncSampleAtom;
        return std::tuple(Field{"version", &A::version}, Field{"flags", &A::flags}, Field{"entry", &A::entry});
    }
};

// "elst": edits; media_rate is the raw bits of a 16.16 fixed-point rate.
class QuickTimeEditListAtom : public Reflective<QuickTimeEditListAtom, QuickTime::PropertyAtom> {
public:
    class Entry : public Reflective<Entry> {
    public:
        Entry() = default;
        Entry(int track_duration, int media_time, int media_rate)
            : track_duration(track_duration), media_time(media_time), media_rate(media_rate) {}
        int track_duration = 0;
        int media_time = 0;
        int media_rate = 0;
        static auto Fields() {
            return std::tuple(Field{"track_duration", &Entry::track_duration},
                              Field{"media_time", &Entry::media_time}, Field{"media_rate", &Entry::media_rate});
        }
    };

    QuickTimeEditListAtom() : Reflective("elst") {}

    QuickTime::Int8 version;
    QuickTime::Int24 flags;
    List<Entry> entry;

    static auto Fields() {
        using A = QuickTimeEditListAtom;
        return std::tuple(Field{"version", &A::version}, Field{"flags", &A::flags}, Field{"entry", &A::entry});
    }
};

}  // namespace Nelo
