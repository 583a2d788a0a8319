// The only user of the SASL library's MD5 functions: their header defines
// names that clash with libjpeg's, so it is included nowhere else.
#include "core/md5.h"

#include <cstdio>

// clang-format off
#include <sasl/md5global.h>
#include <sasl/md5.h>
// clang-format on

#include "core/errors.h"

namespace Nelo {

namespace {

static_assert(sizeof(MD5_CTX) <= 88 && alignof(MD5_CTX) <= 8, "Md5 keeps the context in 88 bytes");

MD5_CTX* Context(unsigned char* storage) { return reinterpret_cast<MD5_CTX*>(storage); }

}  // namespace

Md5::Md5() { Reset(); }

Md5::Md5(const void* bytes, std::size_t count) : Md5() { Add(bytes, count); }

Md5::Md5(const String& text) : Md5() { Add(text); }

Md5::Md5(const Strings& lines) : Md5() { AddLines(lines); }

void Md5::Reset() {
    _sasl_MD5Init(Context(context_));
    valid_ = true;
}

void Md5::Add(const void* bytes, std::size_t count) {
    if (!valid_) Error("Can't add to sum - Md5 no longer valid");
    const auto* data = static_cast<const unsigned char*>(bytes);
    // The library counts in unsigned int.
    const std::size_t piece = 1u << 30;
    for (std::size_t done = 0; done < count; done += piece) {
        std::size_t length = count - done < piece ? count - done : piece;
        _sasl_MD5Update(Context(context_), data + done, static_cast<unsigned int>(length));
    }
}

void Md5::Add(const String& text) { Add(text.data(), text.size()); }

void Md5::AddLines(const Strings& lines) {
    for (const String* line : lines) {
        if (!line) continue;
        Add(*line);
        Add("\n", 1);
    }
}

void Md5::Sum(unsigned char digest[16]) {
    if (!valid_) Error("Can't get sum - Md5 no longer valid");
    _sasl_MD5Final(digest, Context(context_));
    valid_ = false;
}

String Md5::Sum() {
    unsigned char digest[16];
    Sum(digest);
    char text[33];
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return String(text, 32);
}

}  // namespace Nelo
