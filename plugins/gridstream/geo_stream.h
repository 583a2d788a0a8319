#pragma once
// Channels of shaded values, their cutting into grids, and the grid-stream
// file pair (a data file and its ".index") that grids are written to.
//
// The plug-in raises nothing. A failing function writes its one line on
// standard error and returns false (or no value); the caller decides whether
// the process ends, since it must not end while the state is being destroyed
// at unload or exit.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Vireo::GeoStream {

struct Channel {
    std::string name;
    bool triple = false;  // three floats a point, else one
    std::vector<float> values;

    int Components() const { return triple ? 3 : 1; }
};

// Channels by name, in byte order of the names.
class ChannelSet {
public:
    // The channel of that name, whatever its kind; else a new one of the
    // given kind.
    Channel& FindChannel(const std::string& name, bool triple);
    const Channel* Find(const std::string& name) const;

    bool Empty() const { return channels_.empty(); }
    void Clear() { channels_.clear(); }
    const std::map<std::string, Channel>& Channels() const { return channels_; }

private:
    std::map<std::string, Channel> channels_;
};

struct GridSize {
    std::size_t nu = 0;  // points a row
    std::size_t nv = 0;  // rows

    constexpr std::size_t Points() const { return nu * nv; }
    bool operator==(const GridSize&) const = default;
};

// Cuts the control channel's values into grids: a grid is marked by a 0.0 at
// the last point of its first row and at the first point of its last row.
// Values left over are shown on standard error, one character a value ("."
// for 0.0, "X" otherwise), and give no list.
std::optional<std::vector<GridSize>> Grids(std::span<const float> control);

// The first channel of the set (in name order) that holds fewer values than
// the given points need, or whose kind does not fit ("P" must be a triple
// channel); null when every channel is long enough.
const Channel* ShortChannel(const ChannelSet& set, std::size_t points);

// Writes the line and a newline on standard error.
void Report(const std::string& line);

// Text of a name for a message line: bytes below 32 and 127 are written as
// "\xNN", so that a message stays on its line.
std::string Printable(const std::string& text);

// A file written beside its target under a name of its own and renamed into
// place when it is committed: a link at the target is replaced, not
// followed. Writes are buffered; one that fails, also partly, is reported
// with the target's name and the system's text, and every later write and
// the commit are refused.
class BinaryFile {
public:
    BinaryFile() = default;
    // Removes the file unless it was committed.
    ~BinaryFile();
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    // Creates the file beside the target. Refuses an empty name and a
    // target that exists and is neither a regular file nor a link:
    // "bad file: " + name.
    bool Create(const std::string& name);

    bool Open() const { return descriptor_ >= 0; }
    bool Good() const { return Open() && !failed_; }
    std::uint64_t Position() const { return position_; }

    bool Output(const void* bytes, std::size_t count);
    bool Output(std::uint32_t value) { return Output(&value, sizeof value); }
    bool Output(std::int32_t value) { return Output(&value, sizeof value); }
    bool Output(std::int64_t value) { return Output(&value, sizeof value); }
    bool Output(float value) { return Output(&value, sizeof value); }
    // Writes out what is buffered.
    bool Flush();
    // Flushes, closes and renames the file into place.
    bool Commit();

private:
    bool Write(const char* bytes, std::size_t count);
    bool Fail(int error);

    std::string name_;
    std::string temporary_;
    int descriptor_ = -1;
    bool failed_ = false;
    std::uint64_t position_ = 0;
    std::vector<char> buffer_;
};

// One grid-stream file pair: the data file (the given name) and the index
// file (name + ".index").
class File {
public:
    struct Coord {
        float x, y, z;
    };
    static_assert(sizeof(Coord) == 12);

    // Both files exist once the constructor returns, unless Open() is false
    // (after "bad file: " + name).
    explicit File(const std::string& name);
    // Close unless closed.
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open() const { return data_.Open() && index_.Open(); }

    // Writes the grid of nu x nv points whose first point is the point at
    // the offset in every channel of the set. The set must hold "P" as a
    // triple channel and enough values in every channel (ShortChannel).
    bool OutputGrid(const ChannelSet& set, GridSize grid, std::size_t offset);
    // Hands buffered bytes to the system.
    bool Flush();
    // Writes the trailer and puts both files in place; after a failed write
    // neither is put in place.
    bool Close();

private:
    int Id(const Channel& channel);
    bool Output(const Coord& coord) { return index_.Output(&coord, sizeof coord); }

    BinaryFile data_;
    BinaryFile index_;
    std::map<std::string, int> ids_;
    std::vector<std::string> names_;
    std::vector<std::int32_t> triples_;
    Coord box_min_;
    Coord box_max_;
    bool closed_ = false;
};

}  // namespace Vireo::GeoStream
