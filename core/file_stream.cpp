#include "core/file_stream.h"

#include <sys/stat.h>

#include "core/errors.h"

namespace Nelo {

namespace {

// A directory opens like a file here, but every read of it fails.
bool IsDirectoryPath(const String& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

FileInputStream::FileInputStream(const String& path) : path_(path) {
    if (IsDirectoryPath(path_) || !buffer_.open(path_, std::ios_base::in))
        Error("Could not open input stream: %s", path_.c_str());
    rdbuf(&buffer_);
    SetName(path_);
}

FileInputStream::~FileInputStream() { buffer_.close(); }

FileOutputStream::FileOutputStream(const String& path, bool append) : path_(path) {
    auto mode = append ? std::ios_base::out | std::ios_base::app : std::ios_base::out | std::ios_base::trunc;
    if (!buffer_.open(path_, mode)) Error("Could not open output stream: %s", path_.c_str());
    rdbuf(&buffer_);
}

FileOutputStream::~FileOutputStream() {
    try {
        flush();
    } catch (...) {
        // A destructor reports nothing; the stream state already says it.
    }
    buffer_.close();
}

void FileOutputStream::Close() {
    bool written = static_cast<bool>(flush());
    if (!buffer_.close()) written = false;
    if (!written) {
        setstate(std::ios_base::badbit);
        Error("Could not write all data: %s", path_.c_str());
    }
}

String FileOutputStream::Name() const { return "FileOutputStream(" + path_ + ")"; }

}  // namespace Nelo
