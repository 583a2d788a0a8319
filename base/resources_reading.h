#pragma once
// Character helpers shared by the readers of the resource forms.

#include <istream>

namespace Nelo {

class InputStream;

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
