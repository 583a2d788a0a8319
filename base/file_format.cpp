/*
 * Chooses a file format for a path and hands the read or write to it. FileFormatList copies the
 * options and cuts the path's suffixes into them: a range after ":", option text after "#", and a
 * format from the extension unless one is already given. It then calls the format with the highest
 * score. The base FileFormat scores 50 when the format equals one of its added names and 0
 * otherwise.
 */
#include "base/file_format.h"

#include "core/errors.h"

namespace Nelo {

namespace {

// Cuts what follows the first separator off name; returns it, or false.
bool CutAt(String& name, char separator, String& rest) {
    const std::size_t at = name.find(separator);
    if (at == String::npos) return false;
    // Only the first separator counts: cutting "a:b:c" at ':' leaves "a" and returns "b:c".
    rest = name.substr(at + 1);
    name.erase(at);
    return true;
}

void TakeRange(String& name, Resources& options) {
    String range;
    if (CutAt(name, ':', range)) options.SetText("range", range);
}

void TakeOptions(String& name, Resources& options) {
    String text;
    if (CutAt(name, '#', text)) options.MergeText(text);
}

void TakeFormat(const String& name, Resources& options) {
    Resource* found = nullptr;
    if (options.Find("format", found)) return;
    const std::size_t dot = name.rfind('.');
    // Takes the text after the last dot, or the whole name when there is none; "out.tar.gz" gives
    // "gz".
    options.SetText("format", dot == String::npos ? name : String(name.substr(dot + 1)));
}

}  // namespace

FileFormat::FileFormat() = default;

FileFormat::~FileFormat() = default;

int FileFormat::NameScore(const Resources& options) const {
    const String format = options.Text("format", RAISE_ERROR);
    for (const String* name : names_)
        if (*name == format) return 50;
    return 0;
}

int FileFormat::ReadScore(const String&, const Resources& options) const { return NameScore(options); }

int FileFormat::WriteScore(const String&, const Resources& options) const { return NameScore(options); }

void FileFormat::Read(const String&, void*, const Resources&, InputStream*) { Unimplemented(); }

void FileFormat::Write(const String&, void*, const Resources&, OutputStream*) { Unimplemented(); }

void FileFormat::AddName(const String& name, const String& description) {
    names_.AppendCopy(name);
    descriptions_.AppendCopy(description);
}

FileFormat& FileFormatList::Choose(const String& path, const String& name, const Resources& options,
                                   bool reading) const {
    FileFormat* best = nullptr;
    // Starting at 0 with a strict ">" means a format must score above zero to be chosen, and on a
    // tie the earlier one wins.
    int best_score = 0;
    for (std::size_t i = 0; i < number_; ++i) {
        const int score = reading ? formats_[i]->ReadScore(name, options) : formats_[i]->WriteScore(name, options);
        if (score > best_score) {
            best = formats_[i];
            best_score = score;
        }
    }
    if (!best) Error("Unsupported file format (%s)", path.c_str());
    return *best;
}

void FileFormatList::Read(const String& path, void* object, const Resources* options, InputStream* stream) const {
    Resources working;
    if (options) working.AppendCopies(*options);
    String name = path;
    // Reading cuts the range before the options, but writing does the opposite. For
    // "data.csv#opt:3", reading gives range "3" and options "opt", while writing gives options
    // "opt:3" and no range.
    TakeRange(name, working);
    TakeOptions(name, working);
    TakeFormat(name, working);
    Choose(path, name, working, true).Read(name, object, working, stream);
}

void FileFormatList::Write(const String& path, void* object, const Resources* options, OutputStream* stream) const {
    Resources working;
    if (options) working.AppendCopies(*options);
    String name = path;
    TakeOptions(name, working);
    TakeRange(name, working);
    TakeFormat(name, working);
    Choose(path, name, working, false).Write(name, object, working, stream);
}

}  // namespace Nelo
