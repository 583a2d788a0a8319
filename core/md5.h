#pragma once
// One-shot MD5 digests (RFC 1321) read out as 32 lower-case hexadecimal
// digits, file digests, and digests cached on the file in extended attributes.

#include <cstddef>

#include "core/owned.h"
#include "core/string.h"

namespace Nelo {

// A sum is valid from construction or Reset until it is read out; a spent sum
// takes no more data and gives no second digest.
class Md5 {
public:
    Md5();
    Md5(const void* bytes, std::size_t count);
    explicit Md5(const String& text);
    explicit Md5(const Strings& lines);

    void Reset();
    // Raise "Can't add to sum - Md5 no longer valid" on a spent sum.
    void Add(const void* bytes, std::size_t count);
    void Add(const String& text);
    // Each text followed by "\n"; absent entries are skipped.
    void AddLines(const Strings& lines);
    // Raise "Can't get sum - Md5 no longer valid" on a spent sum.
    String Sum();
    void Sum(unsigned char digest[16]);

private:
    bool valid_ = false;
    // The MD5 library's context, kept opaque: its header clashes with libjpeg's.
    alignas(8) unsigned char context_[88];
};

// The digest of a file's contents, read in 1 MiB chunks.
String Md5OfFile(const String& path);
// Copies a file (the destination created or emptied) and returns the digest of the bytes copied.
String CopyFileWithMd5(const String& from, const String& to);
// The digest of a file's contents, taken from its "hash_v" attribute when its
// "hash_t" attribute matches the modification time. Otherwise the file is
// read, and with store set the digest and time are written back when the file
// takes them (a file we may not change just stays uncached).
String CachedMd5(const String& path, bool store);

}  // namespace Nelo
