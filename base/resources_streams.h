#pragma once
// Character helpers shared by the readers and writers of the resource forms.

#include <istream>

#include "core/stream.h"
#include "core/string.h"

namespace Nelo {

class MimeObject;
class Resources;

// Writes the text unchanged, whatever the stream's quoted flag.
inline void Put(OutputStream& out, const String& text) {
    static_cast<std::ostream&>(out).write(text.data(), static_cast<std::streamsize>(text.size()));
}

// isspace in the "C" locale, whatever locale the process has selected.
bool IsSpace(int c);
void SkipSpace(std::istream& in);

// The levels that a "->" path key reaches below the tree it is filed in:
// one for each "->", counted as the lookups split the key.
int PathLevels(const String& key);

// Raise "Resources nested too deeply: " + the top-level key (for a value,
// the key given) under which the tree, or the value as an entry of a file's
// top level, reaches deeper than a reader follows (NestingGuard::MAX_DEPTH
// levels, counted as the readers count them); found without recursion.
void RefuseTooDeepToWrite(const Resources& tree);
void RefuseTooDeepToWrite(const MimeObject& value, const String& key);

// Bounds the nesting of trees that a reader follows, so that a damaged or
// hostile file fails with an error instead of exhausting the stack. The
// readers count the same levels, so that whatever one of them reads, every
// writer's form reads back: a nested tree and an attribute tree one level
// each, a path key its PathLevels.
class NestingGuard {
public:
    static constexpr int MAX_DEPTH = 256;
    // Enters that many levels of the input; past MAX_DEPTH raises
    // "Resources nested too deeply: " + the input's name.
    explicit NestingGuard(const InputStream& in, int levels = 1);
    NestingGuard(const String& name, int levels);
    ~NestingGuard();
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    int levels_;
    static thread_local int depth_;
};

}  // namespace Nelo
