#pragma once
// Whole text files in one call: as one text, as lines, as a range of lines
// (also through an index of line offsets), and clippings: named blocks of
// lines between "//NELO_CLIPPING_BEGIN:<name>" and "//NELO_CLIPPING_END:<name>"
// marker lines (or the same with "#").

#include <cstdint>
#include <vector>

#include "core/file_stream.h"
#include "core/owned.h"
#include "core/string.h"

namespace Nelo {

// Lines counted from 0: first, and one past the last.
struct LineRange {
    int first;
    int end;
};

// The start offset of every line of a file, in order.
using LineOffsetIndex = std::vector<std::int32_t>;

// The lines of a text file without their line feeds (a carriage return
// before one stays part of the line).
class TextLines : public Strings {
public:
    TextLines() = default;
    explicit TextLines(const String& path);
    // Raises "Text file shorter than expected: <count> instead of <end>".
    TextLines(const String& path, LineRange range);
    // Reads from the offset of the range's first line.
    TextLines(const String& path, LineRange range, const LineOffsetIndex& offsets);
};

// Writes the text up to its first zero byte.
void SaveText(const String& text, const String& path);
// Writes every byte of the text.
void SaveString(const String& path, const String& text);
// The whole file, up to its first zero byte. A file that cannot be opened
// or read, a directory among them, raises "Could not load string (<path>)".
String LoadString(const String& path);
// Empties the list, then appends every line of the file. A file that cannot
// be opened or read, a directory among them, raises "Could not load file (<path>)";
// with REGULAR_ONLY anything but a regular file raises IrregularFileException.
void LoadLinesInto(Strings& list, const String& path, FileKinds kinds = FileKinds::ANY);
TextLines LoadLines(const String& path, FileKinds kinds = FileKinds::ANY);
// Each text followed by a line feed.
void SaveLines(const Strings& list, const String& path);
LineOffsetIndex LineOffsets(const String& path);

// Removes the leading tabs that every non-blank line shares.
void RemoveCommonTabs(Strings& list);
// Blank: empty, or only spaces, tabs, carriage returns and line feeds.
void RemoveTrailingBlankLines(Strings& list);
void RemoveLeadingBlankLines(Strings& list);

// The lines of the named clipping, without any marker lines; an empty name
// takes the whole file. A missing clipping raises "Clipping not found: "
// under RAISE_ERROR and gives an empty list otherwise.
TextLines ExtractClipping(const String& path, const String& name, const OnMissing& on_missing);
// reference is "<path>:<name>" (split at the first ':'), or a path alone.
TextLines ExtractClipping(const String& reference, const OnMissing& on_missing);

}  // namespace Nelo
