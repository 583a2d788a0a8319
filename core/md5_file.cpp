#include <cstdlib>

#include "core/errors.h"
#include "core/file_stream.h"
#include "core/file_system.h"
#include "core/md5.h"
#include "core/memory.h"

namespace Nelo {

String Md5OfFile(const String& path) {
    std::uint64_t length = FileLength(path);
    Md5 sum;
    FileInputStream input(path);
    ReadInChunks(input, length, [&](const unsigned char* data, std::uint32_t count) { sum.Add(data, count); });
    return sum.Sum();
}

String CopyFileWithMd5(const String& from, const String& to) {
    Md5 sum;
    CopyFile(from, to, [&](const unsigned char* data, std::uint32_t length) { sum.Add(data, length); });
    return sum.Sum();
}

String CachedMd5(const String& path, bool store) {
    std::int64_t modified = ModifiedTime(path);
    String recorded = GetAttribute(path, "hash_t", RETURN_NULL);
    if (!recorded.empty() && std::strtoll(recorded.c_str(), nullptr, 10) == modified)
        return GetAttribute(path, "hash_v", RAISE_ERROR);

    String digest = Md5OfFile(path);
    if (store) {
        // The digest first: a time without its digest must never be left behind.
        try {
            SetAttribute(path, "hash_v", digest);
            SetAttribute(path, "hash_t", Format("%lld", static_cast<long long>(modified)));
        } catch (const Exception&) {
            // A file we may not change stays uncached; the digest is still right.
        }
    }
    return digest;
}

}  // namespace Nelo
