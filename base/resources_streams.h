#pragma once
// Character helpers shared by the readers and writers of the resource forms.

#include <istream>

#include "core/stream.h"
#include "core/string.h"

namespace Nelo {

// Writes the text unchanged, whatever the stream's quoted flag.
inline void Put(OutputStream& out, const String& text) {
    static_cast<std::ostream&>(out).write(text.data(), static_cast<std::streamsize>(text.size()));
}

// isspace in the "C" locale, whatever locale the process has selected.
bool IsSpace(int c);
void SkipSpace(std::istream& in);

// Bounds the nesting of trees that a reader follows, so that a damaged or
// hostile file fails with an error instead of exhausting the stack.
class NestingGuard {
public:
    static constexpr int MAX_DEPTH = 256;
    explicit NestingGuard(const InputStream& in);
    ~NestingGuard();
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    static thread_local int depth_;
};

}  // namespace Nelo
