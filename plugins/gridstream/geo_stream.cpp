/*
 * Implements channel lookup, cutting control values into grids, one-line error messages, and the
 * file pair grids are written to. BinaryFile writes into a new sibling file opened with O_EXCL,
 * gathers small outputs in its buffer, and on Commit flushes, closes and renames over the target.
 * A failed write sets failed_, after which Output, Flush and Commit all return false, and the
 * destructor unlinks a file never committed. File drives two BinaryFiles. OutputGrid appends a
 * grid record to the data file and a 20-byte entry (data offset plus centre) to the index. Close
 * appends the channel table, the box of centres and the trailer, then commits data before index.
 */
#include "plugins/gridstream/geo_stream.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <cstdio>
#include <cstring>

namespace Vireo::GeoStream {

namespace {

// Bytes gathered before a write; a channel block at least this long is
// written from its values directly.
constexpr std::size_t BUFFER_SIZE = 64 * 1024;

// Six letters or digits, for a file name of our own beside the target.
std::string RandomTail() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6];
    // A short read is treated like a failure and falls back to the mix below.
    if (getrandom(bytes, sizeof bytes, 0) != sizeof bytes) {
        // Without the kernel's generator the process and a count do: O_EXCL
        // still refuses a name that somebody else took first.
        static unsigned long count = 0;
        // The count changes on every call, so repeated calls in one process get different tails.
        unsigned long mix = static_cast<unsigned long>(getpid()) * 2654435761u + ++count * 40503u;
        for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(mix >>= 5);
    }
    std::string tail;
    // sizeof counts the terminating NUL, so the modulus is the 62 usable characters.
    for (unsigned char byte : bytes) tail += letters[byte % (sizeof letters - 1)];
    return tail;
}

}  // namespace

Channel& ChannelSet::FindChannel(const std::string& name, bool triple) {
    auto found = channels_.find(name);
    if (found == channels_.end()) found = channels_.emplace(name, Channel{name, triple, {}}).first;
    return found->second;
}

const Channel* ChannelSet::Find(const std::string& name) const {
    auto found = channels_.find(name);
    return found == channels_.end() ? nullptr : &found->second;
}

std::optional<std::vector<GridSize>> Grids(std::span<const float> control) {
    std::vector<GridSize> grids;
    const std::size_t n = control.size();
    std::size_t p = 0;  // first point of the grid being looked for
    std::size_t nu = 0;
    bool in_last_row_search = false;
    // Example with a 16 x 16 grid: the first 0.0 at q = 15 gives nu = 16, then only row starts (q
    // - p a multiple of 16) are tested, and the 0.0 at q = 240 gives nv = 16 and moves p to 256. A
    // 0.0 at a grid's first point gives nu = 1.
    for (std::size_t q = 0; q < n;) {
        if (!in_last_row_search) {
            if (control[q] == 0.0f) {
                nu = q - p + 1;
                in_last_row_search = true;
            }
        } else if ((q - p) % nu == 0 && control[q] == 0.0f) {
            const std::size_t nv = (q - p) / nu + 1;
            grids.push_back({nu, nv});
            p += nu * nv;
            q = p;
            in_last_row_search = false;
            continue;
        }
        ++q;
    }
    // Success needs the last grid to end exactly on the last value; an empty span gives an empty
    // list.
    if (p == n) return grids;
    std::string picture;
    picture.reserve(n);
    for (float value : control) picture += value == 0.0f ? '.' : 'X';
    Report(picture);
    return std::nullopt;
}

const Channel* ShortChannel(const ChannelSet& set, std::size_t points) {
    for (const auto& [name, channel] : set.Channels()) {
        if (name == "P" && !channel.triple) return &channel;
        // Integer division counts whole points: a triple channel with 767 values for 256 points
        // gives 255 and is short.
        if (channel.values.size() / channel.Components() < points) return &channel;
    }
    return nullptr;
}

void Report(const std::string& line) {
    const std::string text = line + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
}

std::string Printable(const std::string& text) {
    std::string result;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 128 up pass unchanged; escape holds "\x", two hex digits and the NUL.
        if (byte >= 32 && byte != 127) {
            result += c;
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            result += escape;
        }
    }
    return result;
}

bool BinaryFile::Create(const std::string& name) {
    name_ = name;
    // A link is replaced by the rename; anything else but a regular file
    // (a folder, a device, a pipe) is not ours to replace.
    struct stat status;
    // lstat does not follow a link, and a failing lstat (no target yet) still allows creation.
    const bool replaceable =
        !name.empty() && (lstat(name.c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISLNK(status.st_mode));
    // Up to 100 names are tried; only EEXIST leads to another try, any other error stops at once.
    for (int attempt = 0; replaceable && attempt < 100 && descriptor_ < 0; ++attempt) {
        temporary_ = name + "." + RandomTail();
        descriptor_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_LARGEFILE, 0666);
        if (descriptor_ < 0 && errno != EEXIST) break;
    }
    if (descriptor_ < 0) {
        Report("bad file: " + Printable(name));
        return false;
    }
    buffer_.reserve(BUFFER_SIZE);
    return true;
}

BinaryFile::~BinaryFile() {
    if (descriptor_ < 0) return;
    ::close(descriptor_);
    ::unlink(temporary_.c_str());
}

bool BinaryFile::Fail(int error) {
    failed_ = true;
    char text[256];
    Report("write failed: " + Printable(name_) + ": " + strerror_r(error, text, sizeof text));
    return false;
}

bool BinaryFile::Write(const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(descriptor_, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return Fail(errno);
        // No progress and no error: the device takes no more.
        if (written == 0) return Fail(ENOSPC);
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

// position_ grows before any write, so Position counts buffered bytes too, which OutputGrid relies
// on for index offsets.
bool BinaryFile::Output(const void* bytes, std::size_t count) {
    if (!Good()) return false;
    position_ += count;
    const auto* data = static_cast<const char*>(bytes);
    // The buffer is emptied before a large block goes straight out, which keeps the bytes in
    // order.
    if (buffer_.size() + count > BUFFER_SIZE && !Flush()) return false;
    if (count >= BUFFER_SIZE) return Write(data, count);
    buffer_.insert(buffer_.end(), data, data + count);
    return true;
}

bool BinaryFile::Flush() {
    if (!Good()) return false;
    const bool written = Write(buffer_.data(), buffer_.size());
    // The buffer is cleared even after a failure; failed_ already refuses later writes.
    buffer_.clear();
    return written;
}

bool BinaryFile::Commit() {
    if (!Flush()) return false;
    const int descriptor = descriptor_;
    // With descriptor_ at -1 the destructor does nothing, so the temporary is unlinked here on
    // failure.
    descriptor_ = -1;
    if (::close(descriptor) != 0) {
        Fail(errno);
    } else if (std::rename(temporary_.c_str(), name_.c_str()) != 0) {
        Fail(errno);
    } else {
        return true;
    }
    ::unlink(temporary_.c_str());
    return false;
}

File::File(const std::string& name)
    : box_min_{FLT_MAX, FLT_MAX, FLT_MAX}, box_max_{-FLT_MAX, -FLT_MAX, -FLT_MAX} {
    // The index is created only after the data file; if either fails, Open() is false.
    if (data_.Create(name)) index_.Create(name + ".index");
}

File::~File() {
    if (!closed_) Close();
}

int File::Id(const Channel& channel) {
    // A new name gets the next id, so ids run 0, 1, 2 in first-seen order across the file, and the
    // triple flag of that first sighting is the one kept.
    auto [entry, added] = ids_.try_emplace(channel.name, static_cast<int>(names_.size()));
    if (added) {
        names_.push_back(channel.name);
        triples_.push_back(channel.triple ? 1 : 0);
    }
    return entry->second;
}

bool File::OutputGrid(const ChannelSet& set, GridSize grid, std::size_t offset) {
    const float* p = set.Find("P")->values.data();
    const std::size_t corners[4] = {offset, offset + grid.nu - 1, offset + (grid.nv - 1) * grid.nu,
                                    offset + grid.Points() - 1};
    // Centre is the mean of the four corner points of P, summed in double: for the benchmark grid
    // the corners (0,0,0), (15,0,0), (0,15,0), (15,15,225) give (7.5, 7.5, 56.25).
    double sum[3] = {0, 0, 0};
    for (std::size_t corner : corners)
        for (int c = 0; c < 3; ++c) sum[c] += p[3 * corner + c];
    const Coord centre{static_cast<float>(sum[0] / 4), static_cast<float>(sum[1] / 4), static_cast<float>(sum[2] / 4)};

    index_.Output(static_cast<std::int64_t>(data_.Position()));
    Output(centre);
    // The three Coord fields are walked as an array of x, y, z.
    float* low = &box_min_.x;
    float* high = &box_max_.x;
    const float* middle = &centre.x;
    for (int c = 0; c < 3; ++c) {
        if (middle[c] < low[c]) low[c] = middle[c];
        if (middle[c] > high[c]) high[c] = middle[c];
    }

    data_.Output(static_cast<std::int32_t>(grid.nu));
    data_.Output(static_cast<std::int32_t>(grid.nv));
    data_.Output(static_cast<std::int32_t>(set.Channels().size()));
    for (const auto& [name, channel] : set.Channels()) {
        data_.Output(static_cast<std::int32_t>(Id(channel)));
        const std::size_t k = channel.Components();
        // Each block is k floats a point, starting k * offset floats into the channel.
        data_.Output(channel.values.data() + k * offset, k * grid.Points() * sizeof(float));
    }
    return data_.Good() && index_.Good();
}

bool File::Flush() { return data_.Flush() && index_.Flush(); }

bool File::Close() {
    // closed_ is set first so the destructor does not call Close again after a failure.
    closed_ = true;
    // A pair with a failed write stays out of place: its offsets are wrong.
    if (!data_.Good() || !index_.Good()) return false;
    // The trailer offset, written last with a zero, points back to where the channel table starts
    // in the index.
    const auto trailer = static_cast<std::int64_t>(index_.Position());
    index_.Output(static_cast<std::uint32_t>(names_.size()));
    Output(box_min_);
    Output(box_max_);
    for (std::size_t id = 0; id < names_.size(); ++id) {
        index_.Output(static_cast<std::uint32_t>(names_[id].size()));
        index_.Output(names_[id].data(), names_[id].size());
        index_.Output(triples_[id]);
    }
    index_.Output(trailer);
    index_.Output(std::int32_t{0});
    // The data first: an index in place means its data is there.
    return data_.Commit() && index_.Commit();
}

}  // namespace Vireo::GeoStream
