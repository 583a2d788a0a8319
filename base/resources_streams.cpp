/*
 * Implements the character helpers and the nesting bound shared by the readers: each NestingGuard
 * adds its levels to a per-thread depth and takes them off again when destroyed.
 */
#include "base/resources_streams.h"

#include "core/errors.h"

namespace Nelo {

bool IsSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void SkipSpace(std::istream& in) {
    while (IsSpace(in.peek())) in.get();
}

int PathLevels(const String& key) {
    int levels = 0;
    for (std::size_t arrow = key.find("->"); arrow != String::npos; arrow = key.find("->", arrow + 2)) ++levels;
    return levels;
}

NestingGuard::NestingGuard(const InputStream& in, int levels) : NestingGuard(in.Name(), levels) {}

NestingGuard::NestingGuard(const String& name, int levels) : levels_(levels) {
    // Written as a subtraction: at depth 250, a guard of 7 levels is refused (7 > 6), and the
    // depth stays unchanged.
    if (levels > MAX_DEPTH - depth_) Error("Resources nested too deeply: %s", name.c_str());
    depth_ += levels;
}

NestingGuard::~NestingGuard() { depth_ -= levels_; }

thread_local int NestingGuard::depth_ = 0;

}  // namespace Nelo
