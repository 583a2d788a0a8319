#include "core/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ext/stdio_filebuf.h>

#include "core/errors.h"

namespace Nelo {

namespace {

// A directory opens like a file here, but every read of it fails.
bool IsDirectoryPath(const String& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

[[noreturn]] void RefuseIrregularFile(const String& path) {
    // Under NELO_CRASH every error aborts where it is raised.
    if (CrashRequested()) Error("%s is not a regular file", path.c_str());
    throw IrregularFileException(path);
}

}  // namespace

IrregularFileException::IrregularFileException(const String& path)
    : Exception(path + " is not a regular file"), path_(path) {}

int OpenRegularFile(const String& path) {
    // Without O_NONBLOCK the open itself waits for a FIFO's writer.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return -1;
    struct stat status;
    if (fstat(descriptor, &status) != 0) {
        const int saved = errno;
        close(descriptor);
        errno = saved;
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        close(descriptor);
        RefuseIrregularFile(path);
    }
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags >= 0) fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    return descriptor;
}

FileInputStream::FileInputStream(const String& path, FileKinds kinds) : path_(path) {
    if (kinds == FileKinds::REGULAR_ONLY) {
        const int descriptor = OpenRegularFile(path_);
        if (descriptor < 0) Error("Could not open input stream: %s", path_.c_str());
        // The buffer owns the descriptor from here and closes it.
        buffer_ = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(descriptor, std::ios_base::in);
    } else {
        auto file = std::make_unique<std::filebuf>();
        if (IsDirectoryPath(path_) || !file->open(path_, std::ios_base::in))
            Error("Could not open input stream: %s", path_.c_str());
        buffer_ = std::move(file);
    }
    rdbuf(buffer_.get());
    SetName(path_);
}

FileInputStream::~FileInputStream() = default;

void RecordingFileBuffer::Record() {
    if (write_error_ == 0) write_error_ = errno != 0 ? errno : EIO;
}

// The buffer's write is the last system call before each returns: errno is its.
RecordingFileBuffer::int_type RecordingFileBuffer::overflow(int_type c) {
    errno = 0;
    const int_type result = std::filebuf::overflow(c);
    // Flushing, with eof as c, answers not_eof unless the write failed.
    if (traits_type::eq_int_type(result, traits_type::eof())) Record();
    return result;
}

std::streamsize RecordingFileBuffer::xsputn(const char* s, std::streamsize count) {
    errno = 0;
    const std::streamsize written = std::filebuf::xsputn(s, count);
    if (written < count) Record();
    return written;
}

int RecordingFileBuffer::sync() {
    errno = 0;
    const int result = std::filebuf::sync();
    if (result != 0) Record();
    return result;
}

FileOutputStream::FileOutputStream(const String& path, bool append, const String& shown)
    : path_(path), shown_(shown.empty() ? path : shown) {
    auto mode = append ? std::ios_base::out | std::ios_base::app : std::ios_base::out | std::ios_base::trunc;
    if (!buffer_.open(path_, mode)) Error("Could not open output stream: %s", shown_.c_str());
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
        Error("Could not write all data: %s", shown_.c_str());
    }
}

void FileOutputStream::RaiseWriteError() const {
    if (buffer_.WriteError() == 0) return;
    errno = buffer_.WriteError();
    SystemError("Could not write all data: %s", shown_.c_str());
}

String FileOutputStream::Name() const { return "FileOutputStream(" + shown_ + ")"; }

}  // namespace Nelo
