/*
 * Reads and writes whole text files and line ranges. Whole-file work goes through C stdio. Ranges
 * and offset indexes go through FileInputStream and ReadLine. Every failure raises through Error
 * or SystemError with the path in the message. OpenToRead and CloseWritten hold the open and close
 * checks that the whole-file functions share. A range is read either by skipping lines from the
 * start or by seeking to an offset LineOffsets recorded earlier. Clippings are line spans between
 * BEGIN and END marker lines, cut from a file loaded whole.
 */
#include "core/text_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "core/errors.h"
#include "core/file_stream.h"
#include "core/file_system.h"

namespace Nelo {

namespace {

// fgets reads at most LINE_PIECE_SIZE - 1 bytes, here 19999, per call. Longer lines are joined
// from several pieces.
constexpr int LINE_PIECE_SIZE = 20000;
constexpr const char* BLANK_CHARACTERS = " \t\r\n";

// An empty line, or one made only of blanks, tabs, "\r" and "\n", is blank.
bool IsBlank(const String& line) { return line.find_first_not_of(BLANK_CHARACTERS) == String::npos; }

// The whole trimmed line must equal the marker. So any text before "//" or "#", or a blank after
// it, means no match: "// NELO_CLIPPING_BEGIN:z" is no marker for z.
bool IsMarker(const String& line, const char* marker, const String& name) {
    String trimmed = Trimmed(line);
    String suffix = String(marker) + ":" + name;
    return trimmed == "//" + suffix || trimmed == "#" + suffix;
}

// The next line of the stream; false at the end of the input.
bool NextLine(std::istream& stream, String& line) {
    line = ReadLine(stream);
    // A last line without a line feed still counts. Only a read that finds nothing sets the fail
    // state.
    return !stream.fail();
}

[[noreturn]] void ShorterThanExpected(long long count, int end) {
    Error("Text file shorter than expected: %lld instead of %d", count, end);
}

void CheckLineRange(LineRange range) {
    // first == end is an empty range and is allowed. A negative first or a first beyond the end
    // raises before any file is opened.
    if (range.first < 0 || range.first > range.end) Error("Invalid line range: %d to %d", range.first, range.end);
}

// Opens a file to read it whole. A directory opens too, but reads as an
// error: it is refused here as reading it would fail.
FileHolder OpenToRead(const char* format, const String& path, FileKinds kinds = FileKinds::ANY) {
    if (kinds == FileKinds::REGULAR_ONLY) {
        // With REGULAR_ONLY the descriptor comes from OpenRegularFile. A negative descriptor is
        // its failure, reported with errno.
        const int descriptor = OpenRegularFile(path);
        if (descriptor < 0) SystemError(format, path.c_str());
        FileHolder file(fdopen(descriptor, "r"));
        if (!file) {
            // close may change errno, so it is saved so that the message names the fdopen failure.
            const int saved = errno;
            close(descriptor);
            errno = saved;
            SystemError(format, path.c_str());
        }
        return file;
    }
    FileHolder file(std::fopen(path.c_str(), "r"));
    struct stat status;
    // fstat checks the file actually opened rather than whatever the path names at a later moment.
    if (file && fstat(fileno(file.get()), &status) == 0 && S_ISDIR(status.st_mode)) {
        file.reset();
        // A directory can open with fopen. Setting errno makes SystemError name EISDIR as the
        // cause.
        errno = EISDIR;
    }
    if (!file) SystemError(format, path.c_str());
    return file;
}

// Closes a file that was written, so that a failed write (a full disk)
// does not pass for a saved file.
void CloseWritten(FileHolder& file, const char* format, const String& path) {
    // ferror catches failed buffered writes. fclose flushes what is still buffered and can fail on
    // its own. Either failure makes the save raise. release hands the FILE to fclose, so the
    // holder does not close it again.
    bool failed = std::ferror(file.get()) != 0;
    if (std::fclose(file.release()) != 0) failed = true;
    if (failed) SystemError(format, path.c_str());
}

}  // namespace

// ---------------------------------------------------------------- text lines

TextLines::TextLines(const String& path) { LoadLinesInto(*this, path); }

TextLines::TextLines(const String& path, LineRange range) {
    CheckLineRange(range);
    FileInputStream stream(path);
    String line;
    int count = 0;
    while (count < range.first && NextLine(stream, line)) ++count;
    while (count < range.end && NextLine(stream, line)) {
        AppendCopy(line);
        ++count;
    }
    if (count != range.end) ShorterThanExpected(count, range.end);
}

TextLines::TextLines(const String& path, LineRange range, const LineOffsetIndex& offsets) {
    CheckLineRange(range);
    // An index with fewer entries than range.end cannot hold the lines asked for. This is caught
    // before the file is opened.
    if (offsets.size() < static_cast<std::size_t>(range.end))
        ShorterThanExpected(static_cast<long long>(offsets.size()), range.end);
    // An empty range returns here. So {5, 5} on a 5-entry index never reads offsets[5], which lies
    // beyond its last entry.
    if (range.first == range.end) return;
    FileInputStream stream(path);
    stream.seekg(offsets[static_cast<std::size_t>(range.first)]);
    String line;
    int count = range.first;
    while (count < range.end && NextLine(stream, line)) {
        AppendCopy(line);
        ++count;
    }
    // The file may have changed since the index was made.
    if (count != range.end) ShorterThanExpected(count, range.end);
}

// ---------------------------------------------------------------- whole files

void SaveText(const String& text, const String& path) {
    FileHolder file(std::fopen(path.c_str(), "w"));
    if (!file) SystemError("Could not save file (%s)", path.c_str());
    // "%s" keeps format characters literal. Writing stops at the first NUL in text.
    std::fprintf(file.get(), "%s", text.c_str());
    CloseWritten(file, "Could not save file (%s)", path);
}

void SaveString(const String& path, const String& text) {
    FileHolder file(std::fopen(path.c_str(), "w"));
    if (!file) SystemError("Could not save string (%s)", path.c_str());
    Assert(std::fwrite(text.data(), 1, text.size(), file.get()) == text.size(),
           "Assert failed: fwrite((const char *)value,1,value.Length(),f)==value.Length()");
    CloseWritten(file, "Could not save string (%s)", path);
}

String LoadString(const String& path) {
    const char* failure = "Could not load string (%s)";
    FileHolder file = OpenToRead(failure, path);
    String text;
    // length stays -1 when the file cannot seek, sending it to the piece loop below.
    long length = -1;
    if (std::fseek(file.get(), 0, SEEK_END) == 0) {
        length = std::ftell(file.get());
        std::rewind(file.get());
    }
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        bool complete = std::fread(text.data(), 1, text.size(), file.get()) == text.size();
        // A read error is reported with its errno before the short-read assert is checked.
        if (std::ferror(file.get())) SystemError(failure, path.c_str());
        Assert(complete, "Assert failed: fread(buffer,1,len,f)==len");
    } else {
        // A pipe or device tells no size, and files under /proc tell 0: read
        // until the end.
        char piece[65536];
        std::size_t got;
        while ((got = std::fread(piece, 1, sizeof piece, file.get())) > 0) text.append(piece, got);
        if (std::ferror(file.get())) SystemError(failure, path.c_str());
    }
    // With no NUL, find gives npos and min keeps the whole text. Otherwise the text is cut at the
    // first NUL: "bin\0ary" gives "bin".
    text.resize(std::min(text.size(), text.find('\0')));
    return text;
}

void LoadLinesInto(Strings& list, const String& path, FileKinds kinds) {
    // Cleared before opening, so a failed open or read leaves the list empty, not holding its old
    // lines.
    list.Clear();
    const char* failure = "Could not load file (%s)";
    FileHolder file = OpenToRead(failure, path, kinds);
    std::unique_ptr<char[]> piece(new char[LINE_PIECE_SIZE]);
    String line;
    // pending is true while part of a line without its line feed is held in line. If it is still
    // true after the loop, the file ended without "\n": "a\nb" gives "a", then the pending "b".
    bool pending = false;
    while (std::fgets(piece.get(), LINE_PIECE_SIZE, file.get())) {
        std::size_t length = std::strlen(piece.get());
        pending = true;
        // A piece starting with a NUL byte has strlen 0. The length > 0 test keeps piece[length -
        // 1] in range.
        if (length > 0 && piece[length - 1] == '\n') {
            line.append(piece.get(), length - 1);
            list.AppendCopy(line);
            line.clear();
            pending = false;
        } else {
            line.append(piece.get(), length);
        }
    }
    // fgets ends at a read error as at the end of the file.
    if (std::ferror(file.get())) SystemError(failure, path.c_str());
    if (pending) list.AppendCopy(line);
}

TextLines LoadLines(const String& path, FileKinds kinds) {
    TextLines lines;
    LoadLinesInto(lines, path, kinds);
    return lines;
}

void SaveLines(const Strings& list, const String& path) {
    FileHolder file(std::fopen(path.c_str(), "w"));
    if (!file) SystemError("Could not save file (%s)", path.c_str());
    // Every line, the last included, is followed by "\n". An empty list gives an empty file.
    for (const String* line : list) std::fprintf(file.get(), "%s\n", line->c_str());
    CloseWritten(file, "Could not save file (%s)", path);
}

LineOffsetIndex LineOffsets(const String& path) {
    FileInputStream stream(path);
    LineOffsetIndex offsets;
    std::int64_t offset = 0;
    // ReadLine fails only where nothing is left; a read error raises.
    for (String line = ReadLine(stream); !stream.fail(); line = ReadLine(stream)) {
        // Offsets are stored as 32-bit values. The start of each line is checked before it is
        // stored.
        if (offset > std::numeric_limits<std::int32_t>::max())
            Error("File too long for a line index: %s", path.c_str());
        offsets.push_back(static_cast<std::int32_t>(offset));
        // The line and, unless the input ended first, its line feed.
        offset += static_cast<std::int64_t>(line.size()) + (stream.eof() ? 0 : 1);
    }
    return offsets;
}

// ---------------------------------------------------------------- tidying

void RemoveCommonTabs(Strings& list) {
    // Starting at the maximum means a list of only blank lines has every line erased whole, since
    // min(common, size) is then the size.
    std::size_t common = std::numeric_limits<std::size_t>::max();
    for (const String* line : list) {
        if (IsBlank(*line)) continue;
        // Tab-only lines would give npos here but are blank and skipped. For the others, min with
        // the size is their count of leading tabs.
        common = std::min(common, std::min(line->find_first_not_of('\t'), line->size()));
    }
    for (String* line : list) line->erase(0, std::min(common, line->size()));
}

void RemoveTrailingBlankLines(Strings& list) {
    while (!list.Empty() && IsBlank(*list.Last())) list.Remove(list.Number() - 1);
}

void RemoveLeadingBlankLines(Strings& list) {
    while (!list.Empty() && IsBlank(*list[0])) list.Remove(0);
}

// ---------------------------------------------------------------- clippings

TextLines ExtractClipping(const String& path, const String& name, const OnMissing& on_missing) {
    TextLines lines(path);
    TextLines clipping;
    // An empty name takes every line. The removal below then drops every marker line.
    if (name.empty()) {
        for (const String* line : lines) clipping.AppendCopy(*line);
    } else {
        std::size_t at = 0;
        while (at < lines.Number() && !IsMarker(*lines[at], "NELO_CLIPPING_BEGIN", name)) ++at;
        if (at == lines.Number()) {
            if (on_missing == RAISE_ERROR) Error("Clipping not found: %s", name.c_str());
            return clipping;
        }
        // With no END marker, the clipping runs to the end of the file.
        for (++at; at < lines.Number() && !IsMarker(*lines[at], "NELO_CLIPPING_END", name); ++at)
            clipping.AppendCopy(*lines[at]);
    }
    // Markers of clippings nested inside, or of every clipping when the whole
    // file was taken.
    for (std::size_t i = clipping.Number(); i-- > 0;) {
        const String& line = *clipping[i];
        if (line.find("NELO_CLIPPING_BEGIN") != String::npos || line.find("NELO_CLIPPING_END") != String::npos)
            clipping.Remove(i);
    }
    return clipping;
}

TextLines ExtractClipping(const String& reference, const OnMissing& on_missing) {
    std::size_t at = 0;
    std::size_t after = 0;
    // With no colon the whole reference is the path and the whole file is taken. Otherwise the
    // text before the colon found from position 0 is the path, and the text after it is the name.
    if (!FindCharacter(reference, ':', 0, at, after)) return ExtractClipping(reference, String(), on_missing);
    return ExtractClipping(reference.substr(0, at), reference.substr(after), on_missing);
}

}  // namespace Nelo
