#include "base/resources_streams.h"

#include "core/errors.h"

namespace Nelo {

bool IsSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void SkipSpace(std::istream& in) {
    while (IsSpace(in.peek())) in.get();
}

NestingGuard::NestingGuard(const InputStream& in) {
    if (depth_ >= MAX_DEPTH) Error("Resources nested too deeply: %s", in.Name().c_str());
    ++depth_;
}

NestingGuard::~NestingGuard() { --depth_; }

thread_local int NestingGuard::depth_ = 0;

}  // namespace Nelo
