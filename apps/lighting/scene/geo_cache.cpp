/*
 * Reads a geometry cache file whole, checks it, and draws it. The constructor finds the index text
 * through the trailing int64 offset and its int32 length, parses it into buckets and channels, and
 * checks their counts and offsets against the file size. Only then does it allocate and read each
 * bucket's block, and last it checks every stored index against its vertex count. GetResources
 * writes back the same keys that ReadBucket and ReadChannel require. Draw enables the given Cg
 * parameters' arrays for the whole call and issues one glDrawRangeElements per bucket, with the
 * indices at the start of the block.
 */
#include "apps/lighting/scene/geo_cache.h"

// Must come before the GL headers so that glext.h declares prototypes for the entry points used
// here, such as glDrawRangeElements.
#define GL_GLEXT_PROTOTYPES 1
#include <Cg/cgGL.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>

#include "apps/lighting/scene/number_text.h"
#include "base/mime_object.h"
#include "base/resources.h"
#include "core/errors.h"
#include "core/file_stream.h"
#include "core/memory.h"
#include "gl/cg_program.h"

namespace Nelo::Kestrel {

namespace {

// Index texts of 2 GiB and blocks of 4 GiB or more are not read.
constexpr std::int64_t MAX_INDEX_LENGTH = std::numeric_limits<std::int32_t>::max();
// Blocks are allocated with a uint32 size, so a size above this would be truncated by the cast in
// the constructor.
constexpr std::int64_t MAX_BLOCK_SIZE = std::numeric_limits<std::uint32_t>::max();

// The file descriptor, closed when the read ends however it ends.
class CacheFile {
public:
    explicit CacheFile(const String& path) : path_(path) {
        // A FIFO cannot hold the open; only regular files are read.
        descriptor_ = RefusingIrregularFileAs("Could not open cache file: " + path + ": not a regular file",
                                              [&] { return OpenRegularFile(path); });
        if (descriptor_ < 0) SystemError("Could not open cache file: %s", path.c_str());
        struct stat status {};
        if (fstat(descriptor_, &status) != 0) {
            // close can overwrite errno; restoring it keeps fstat's failure as the reason
            // SystemError reports.
            const int saved = errno;
            close(descriptor_);
            errno = saved;
            SystemError("Could not open cache file: %s", path.c_str());
        }
        // The size is taken once at open; every later bound in the reader is checked against it.
        size_ = status.st_size;
    }
    ~CacheFile() {
        if (descriptor_ >= 0) close(descriptor_);
    }
    CacheFile(const CacheFile&) = delete;
    CacheFile& operator=(const CacheFile&) = delete;

    std::int64_t Size() const { return size_; }

    // Exactly length bytes at the offset, or the damage error.
    void Read(void* into, std::int64_t length, std::int64_t offset, const char* what) const {
        auto* bytes = static_cast<unsigned char*>(into);
        while (length > 0) {
            // pread leaves the file position alone and may return fewer bytes than asked, so the
            // loop advances until all are read; EINTR is retried, and a return of 0 means the file
            // ended before the range did.
            const ssize_t got = pread(descriptor_, bytes, static_cast<std::size_t>(length), offset);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) SystemError("Could not read cache file: %s", path_.c_str());
            if (got == 0) Error("Damaged cache file %s: %s ends early", path_.c_str(), what);
            bytes += got;
            length -= got;
            offset += got;
        }
    }

private:
    String path_;
    int descriptor_ = -1;
    std::int64_t size_ = 0;
};

// A decimal integer: its leading number, the rest ignored; a number outside
// the type's range is refused rather than wrapped.
template <typename T>
T IntegerOf(const String& text, const char* key) {
    // errno is cleared so that only this call's ERANGE counts. Example: "3000000000" fits a long
    // long but exceeds int32, so IntegerOf<std::int32_t> refuses it. Text with no leading digits
    // reads as 0.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
        Error("Number out of range for \"%s\": %s", key, text.c_str());
    return static_cast<T>(value);
}

// Raises both when the entry is absent and when it holds text instead of a nested tree.
const Resources* NestedTree(const Resource* entry) {
    const Resources* tree = entry ? entry->GetResources() : nullptr;
    if (!tree) Error("%s", "Returning a NULL pointer");
    return tree;
}

// Any value outside the four listed components falls through to GL_FLOAT.
unsigned int GlTypeOf(ComponentType component) {
    switch (component) {
        case BYTE_COMPONENT: return GL_BYTE;
        case SHORT_COMPONENT: return GL_SHORT;
        case HALF_COMPONENT: return GL_HALF_FLOAT;
        case FLOAT_COMPONENT: return GL_FLOAT;
    }
    return GL_FLOAT;
}

}  // namespace

GeoCache::Bucket::Bucket() {
    const float largest = std::numeric_limits<float>::max();
    // The low corner lies above the high corner, so the box contains no point.
    bounding_box = {largest, largest, largest, -largest, -largest, -largest};
}

GeoCache::Bucket::~Bucket() = default;

GeoCache::GeoCache() = default;

GeoCache::GeoCache(const String& path) {
    CacheFile file(path);
    const std::int64_t file_size = file.Size();
    // The trailing 8 bytes hold the index offset, so a shorter file cannot be a cache.
    if (file_size < 8) Error("Damaged cache file %s: shorter than its index offset", path.c_str());
    std::int64_t index_offset = 0;
    file.Read(&index_offset, 8, file_size - 8, "the index offset");
    // Room must remain for the 4-byte length before the trailing 8 bytes. Example: in a 100-byte
    // file the offset may be at most 88.
    if (index_offset < 0 || index_offset > file_size - 8 - 4)
        Error("Damaged cache file %s: index offset %" PRId64 " outside the file", path.c_str(), index_offset);
    std::int32_t index_length = 0;
    file.Read(&index_length, 4, index_offset, "the index length");
    // The text must end before the trailing offset. Example: a 100-byte file with offset 40 allows
    // a length of at most 100 - 12 - 40 = 48.
    if (index_length < 0 || index_length > file_size - 8 - 4 - index_offset || index_length > MAX_INDEX_LENGTH)
        Error("Damaged cache file %s: index length %d past the end of the file", path.c_str(), index_length);
    String text(static_cast<std::size_t>(index_length), '\0');
    file.Read(text.data(), index_length, index_offset + 4, "the index");

    try {
        // Parse errors are rethrown as the damage error, with the path added.
        SetResources(Resources(text, true));
    } catch (const Exception& exception) {
        Error("Damaged cache file %s: %s", path.c_str(), exception.Message().c_str());
    }
    // Must run before the blocks are allocated: it bounds every block size by the file size and by
    // MAX_BLOCK_SIZE.
    CheckIndex(path, file_size);
    for (Bucket* bucket : buckets) {
        if (!bucket) continue;
        bucket->block.Set(new Memory(static_cast<std::uint32_t>(bucket->size), 1), true);
        // Reads the block from the offset that CheckIndex has placed inside the file.
        file.Read(bucket->block->Data(), bucket->size, bucket->offset, "a bucket's block");
    }
    // Needs the blocks in memory, so it runs only after every block is read.
    CheckIndices(path);
}

GeoCache::~GeoCache() {
    channels.Clear();
    buckets.Clear();
}

void GeoCache::CheckIndex(const String& path, std::int64_t file_size) const {
    const char* file = path.c_str();
    std::int64_t total = 0;
    for (std::size_t b = 0; b < buckets.Number(); ++b) {
        const Bucket* bucket = buckets[b];
        if (!bucket) continue;
        const int n = static_cast<int>(b);
        if (bucket->vertices < 0 || bucket->elements < 0)
            Error("Damaged cache file %s: bucket %d has a negative count", file, n);
        if (bucket->element_type < GL_POINTS || bucket->element_type > GL_POLYGON)
            Error("Damaged cache file %s: bucket %d's element_type %d is not a primitive mode (0 to 9)", file, n,
                  bucket->element_type);
        // Comparing size with file_size - offset rather than summing offset and size keeps the
        // test free of int64 overflow.
        if (bucket->offset < 0 || bucket->size < 0 || bucket->size > MAX_BLOCK_SIZE ||
            bucket->offset > file_size || bucket->size > file_size - bucket->offset)
            Error("Damaged cache file %s: bucket %d's block (offset %" PRId64 ", size %" PRId64
                  ") lies outside the file",
                  file, n, bucket->offset, bucket->size);
        // Blocks are not shared, so all of them fit in the file together.
        total += bucket->size;
        if (total > file_size) Error("Damaged cache file %s: the blocks are larger than the file", file);
        // Indices are 4-byte values at the start of the block; the product is taken in int64 so it
        // cannot overflow. Example: 10 elements need 40 bytes.
        if (std::int64_t(bucket->elements) * 4 > bucket->size)
            Error("Damaged cache file %s: bucket %d's %d indices do not fit in its block", file, n, bucket->elements);
        if (bucket->channel_offset.size() != channels.Number())
            Error("Damaged cache file %s: bucket %d has %zu channel offsets for %zu channels", file, n,
                  bucket->channel_offset.size(), channels.Number());
        for (std::size_t c = 0; c < channels.Number(); ++c) {
            // Example: 100 vertices of a 4-byte pixel format need 400 bytes, so offset + 400 must
            // not exceed the block size.
            const std::int64_t values = std::int64_t(bucket->vertices) * channels[c]->format.PixelSize();
            const std::int64_t offset = bucket->channel_offset[c];
            if (offset < 0 || offset > bucket->size || values > bucket->size - offset)
                Error("Damaged cache file %s: bucket %d's channel %zu lies outside its block", file, n, c);
        }
    }
}

void GeoCache::CheckIndices(const String& path) const {
    for (std::size_t b = 0; b < buckets.Number(); ++b) {
        const Bucket* bucket = buckets[b];
        if (!bucket) continue;
        const unsigned char* data = bucket->block->Data();
        for (std::int32_t i = 0; i < bucket->elements; ++i) {
            std::uint32_t index;
            // memcpy reads each index without assuming the block is 4-byte aligned.
            std::memcpy(&index, data + 4 * std::size_t(i), 4);
            // vertices is already known to be non-negative, so the unsigned comparison holds.
            // Example: with 3 vertices only indices 0 to 2 pass.
            if (index >= std::uint32_t(bucket->vertices))
                Error("Damaged cache file %s: bucket %zu's index %u is not below its %d vertices", path.c_str(), b,
                      index, bucket->vertices);
        }
    }
}

void GeoCache::SetResources(const Resources& in) {
    Resource* list = nullptr;
    // Each list is built aside and moved in only after all its entries are read. A raise therefore
    // leaves the current list as it was, and a list missing from the tree keeps the current one.
    if (in.Find("bucket", list)) {
        OwnedVector<Bucket> read;
        for (const Resource* entry : NestedTree(list)->Entries()) {
            auto* bucket = new Bucket;
            read.Append(bucket);
            ReadBucket(*bucket, *NestedTree(entry));
        }
        buckets = std::move(read);
    }
    if (in.Find("channel", list)) {
        OwnedVector<Channel> read;
        for (const Resource* entry : NestedTree(list)->Entries()) {
            // A channel without a "format" key keeps this four-byte default.
            auto* channel = new Channel{String(), PixelFormat(4, BYTE_COMPONENT)};
            read.Append(channel);
            ReadChannel(*channel, *NestedTree(entry));
        }
        channels = std::move(read);
    }
}

void GeoCache::ReadBucket(Bucket& bucket, const Resources& tree) {
    // Every key is needed: a bucket without one has no defined value for it.
    for (const char* key :
         {"bounding_box", "vertices", "elements", "element_type", "offset", "size", "channel_offset"}) {
        String ignored;
        if (!tree.GetText(key, ignored)) Error("Cache bucket without \"%s\"", key);
    }
    const String box = tree.Text("bounding_box");
    float b[6];
    if (ReadFloats(box, b, 6) != 6)
        Error("%s", "Assert failed: sscanf(value,\"%f %f %f %f %f %f\",&lx,&ly,&lz,&hx,&hy,&hz)==6");
    // The six values go in the order low x, y, z, then high x, y, z, as ReadFloats gave them.
    std::copy(b, b + 6, bucket.bounding_box.begin());
    bucket.vertices = IntegerOf<std::int32_t>(tree.Text("vertices"), "vertices");
    bucket.elements = IntegerOf<std::int32_t>(tree.Text("elements"), "elements");
    bucket.element_type = IntegerOf<std::int32_t>(tree.Text("element_type"), "element_type");
    bucket.offset = IntegerOf<std::int64_t>(tree.Text("offset"), "offset");
    bucket.size = IntegerOf<std::int64_t>(tree.Text("size"), "size");

    bucket.channel_offset.clear();
    std::istringstream offsets(tree.Text("channel_offset"));
    long long count = 0;
    // The text holds a count followed by that many offsets, e.g. "2 0 400"; anything after them is
    // ignored.
    if (!(offsets >> count) || count < 0) Error("%s", "Bad \"channel_offset\" count");
    // Values are read one by one, so a huge count costs nothing until it fails.
    for (long long i = 0; i < count; ++i) {
        long long value = 0;
        if (!(offsets >> value)) Error("\"channel_offset\" holds fewer than %lld offsets", count);
        bucket.channel_offset.push_back(value);
    }
}

void GeoCache::ReadChannel(Channel& channel, const Resources& tree) {
    String text;
    if (tree.GetText("name", text)) channel.name = text;
    if (tree.GetText("format", text)) ParsePixelFormat(text, channel.format);
}

void GeoCache::WriteBucket(const Bucket& bucket, Resources& tree) {
    tree.SetText("bounding_box", FloatsText(bucket.bounding_box));
    tree.SetText("vertices", Format("%d", bucket.vertices));
    tree.SetText("elements", Format("%d", bucket.elements));
    tree.SetText("element_type", Format("%d", bucket.element_type));
    tree.SetText("offset", Format("%lld", static_cast<long long>(bucket.offset)));
    tree.SetText("size", Format("%lld", static_cast<long long>(bucket.size)));
    // Writes the count first, in the form ReadBucket reads.
    String offsets = std::to_string(bucket.channel_offset.size());
    for (std::int64_t value : bucket.channel_offset) offsets += " " + std::to_string(value);
    tree.SetText("channel_offset", offsets);
}

void GeoCache::WriteChannel(const Channel& channel, Resources& tree) {
    tree.SetText("name", channel.name);
    tree.SetText("format", channel.format.Text());
}

void GeoCache::GetResources(Resources& out) const {
    auto* bucket_list = new Resources;
    out.SetResources("bucket", bucket_list);
    int n = 0;
    for (const Bucket* bucket : buckets) {
        if (!bucket) continue;
        auto* tree = new Resources;
        // Null entries are skipped and the numbering stays consecutive, so item[n] need not equal
        // the bucket's position in the vector.
        bucket_list->AddResources(Format("item[%d]", n++), tree);
        WriteBucket(*bucket, *tree);
    }
    auto* channel_list = new Resources;
    out.SetResources("channel", channel_list);
    n = 0;
    for (const Channel* channel : channels) {
        if (!channel) continue;
        auto* tree = new Resources;
        channel_list->AddResources(Format("item[%d]", n++), tree);
        WriteChannel(*channel, *tree);
    }
}

void GeoCache::Draw(const std::map<int, CGparameter>& channel_parameters) const {
    // The arrays are disabled again however the drawing ends.
    struct ClientStates {
        const std::map<int, CGparameter>& parameters;
        std::vector<CGparameter> enabled;
        ~ClientStates() {
            for (CGparameter parameter : enabled) CgDisableClientState(parameter);
        }
    } states{channel_parameters, {}};
    for (const auto& [index, parameter] : channel_parameters) {
        CgEnableClientState(parameter);
        // Recorded only after the enable returns, so a parameter whose enable raised is not
        // disabled again.
        states.enabled.push_back(parameter);
    }
    for (const Bucket* bucket : buckets)
        if (bucket) DrawBucket(channel_parameters, *bucket);
}

void GeoCache::DrawBucket(const std::map<int, CGparameter>& channel_parameters, const Bucket& bucket) const {
    if (bucket.block.IsNull()) Error("%s", "Tried to dereference NULL pointer");
    const unsigned char* data = bucket.block.Raw()->Data();
    for (const auto& [index, parameter] : channel_parameters) {
        // Checked against the index as well: the map may name any channel.
        if (index < 0 || std::size_t(index) >= channels.Number() ||
            std::size_t(index) >= bucket.channel_offset.size())
            Error("No cache channel %d", index);
        const Channel& channel = *channels[std::size_t(index)];
        // Without Cg the pointers are not set, but the draw is still issued.
        if (CgEnabled())
            cgGLSetParameterPointer(parameter, channel.format.channels, GlTypeOf(channel.format.component), 0,
                                    data + bucket.channel_offset[std::size_t(index)]);
    }
    // The index pointer is the block's start, where the uint32 indices lie; CheckIndices has kept
    // every index below vertices, the range passed here.
    glDrawRangeElements(static_cast<GLenum>(bucket.element_type), 0, static_cast<GLuint>(bucket.vertices),
                        bucket.elements, GL_UNSIGNED_INT, data);
}

}  // namespace Nelo::Kestrel
