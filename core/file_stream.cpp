/*
 * Opens files for reading and writes files through a buffer that keeps the first system error. A
 * regular-only reader opens without blocking, checks the open descriptor with fstat, and hands it
 * to a stdio_filebuf. Writes collect in a 64 KiB area and reach the file only through write, so a
 * short or failed write is recorded with its errno. FileOutputStream::Close flushes before the
 * buffer closes, so held bytes are written first; a writer calls RaiseWriteError after its own
 * failures to report the recorded reason. Every written descriptor is closed through
 * CloseWrittenFile, where a test can inject a close error.
 */
#include "core/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <ext/stdio_filebuf.h>

#include "core/errors.h"

namespace Nelo {

namespace {

// A directory opens like a file here, but every read of it fails.
bool IsDirectoryPath(const String& path) {
    // stat follows links, so a link to a directory counts too; a failed stat answers false and
    // leaves the open to report it.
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
        // close may change errno, so fstat's error is restored for the caller.
        const int saved = errno;
        close(descriptor);
        errno = saved;
        return -1;
    }
    // The check is on the descriptor already open, so what is kept is what was checked, not
    // whatever is at the path later.
    if (!S_ISREG(status.st_mode)) {
        close(descriptor);
        RefuseIrregularFile(path);
    }
    // Clearing O_NONBLOCK lets later reads wait for data as usual.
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
        // Without O_NONBLOCK this open of a FIFO waits for a writer, which ANY allows.
        auto file = std::make_unique<std::filebuf>();
        if (IsDirectoryPath(path_) || !file->open(path_, std::ios_base::in))
            Error("Could not open input stream: %s", path_.c_str());
        buffer_ = std::move(file);
    }
    rdbuf(buffer_.get());
    SetName(path_);
}

FileInputStream::~FileInputStream() = default;

namespace {

constexpr std::size_t HELD_BYTES = 64 * 1024;
// 0 unless a test sets it; atomic so a test may set it while other threads close files.
std::atomic<int> failed_close_error{0};

}  // namespace

int CloseWrittenFile(int descriptor) {
    // The descriptor is gone after close whatever it answers: never again.
    int error = ::close(descriptor) == 0 ? 0 : errno;
    // EINTR counts as closed, with no retry, since the descriptor is already gone.
    if (error == EINTR) error = 0;
    // The injected error applies only when the real close succeeded, so a real error is the one
    // reported.
    if (error == 0) error = failed_close_error.load();
    return error;
}

void FailWrittenFileClosesForTesting(int error) { failed_close_error.store(error); }

RecordingFileBuffer::RecordingFileBuffer() : held_(new char[HELD_BYTES]) { setp(held_.get(), held_.get() + HELD_BYTES); }

RecordingFileBuffer::~RecordingFileBuffer() {
    // A destructor reports nothing: whoever cares closes first.
    if (descriptor_ >= 0) Close();
}

bool RecordingFileBuffer::Open(const String& path, bool append) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    const int descriptor = ::open(path.c_str(), flags, 0666);
    if (descriptor < 0) return false;
    Adopt(descriptor);
    return true;
}

void RecordingFileBuffer::Adopt(int descriptor) { descriptor_ = descriptor; }

void RecordingFileBuffer::Record(int error) {
    // Only the first error is kept; a failure with no errno is recorded as EIO, so a recorded
    // failure is never 0.
    if (write_error_ == 0) write_error_ = error != 0 ? error : EIO;
}

bool RecordingFileBuffer::WriteAll(const char* bytes, std::size_t count) {
    if (descriptor_ < 0) return false;
    while (count > 0) {
        const ssize_t written = ::write(descriptor_, bytes, count);
        // A write that returns 0 for a nonzero count is recorded as ENOSPC, so the loop cannot
        // spin forever.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            Record(written < 0 ? errno : ENOSPC);
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

bool RecordingFileBuffer::Drain() {
    const std::size_t count = static_cast<std::size_t>(pptr() - pbase());
    // The area is reset before writing, so held bytes that fail to write are dropped, not retried.
    setp(held_.get(), held_.get() + HELD_BYTES);
    return count == 0 || WriteAll(held_.get(), count);
}

RecordingFileBuffer::int_type RecordingFileBuffer::overflow(int_type c) {
    if (!Drain()) return traits_type::eof();
    // An eof argument only drains; not_eof tells the stream that the drain worked.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize RecordingFileBuffer::xsputn(const char* s, std::streamsize count) {
    // With 100 bytes free, 80 bytes are copied into the area; 200 bytes drain the held bytes and
    // then go to the file directly, in order.
    if (count <= epptr() - pptr()) {
        std::memcpy(pptr(), s, static_cast<std::size_t>(count));
        pbump(static_cast<int>(count));
        return count;
    }
    // Large writes go straight to the file, after what is held.
    if (!Drain() || !WriteAll(s, static_cast<std::size_t>(count))) return 0;
    return count;
}

int RecordingFileBuffer::sync() { return Drain() ? 0 : -1; }

RecordingFileBuffer::pos_type RecordingFileBuffer::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                           std::ios_base::openmode) {
    // Asking where the stream is writes nothing: the held bytes count.
    if (offset == 0 && direction == std::ios_base::cur) {
        const off_t at = descriptor_ < 0 ? -1 : ::lseek(descriptor_, 0, SEEK_CUR);
        // With the file at offset 1000 and 24 bytes held, the answer is 1024.
        return pos_type(off_type(at < 0 ? -1 : at + (pptr() - pbase())));
    }
    // Any other seek drains first, so the held bytes land where they were written.
    if (!Drain()) return pos_type(off_type(-1));
    const int whence = direction == std::ios_base::beg ? SEEK_SET : direction == std::ios_base::cur ? SEEK_CUR : SEEK_END;
    return pos_type(off_type(::lseek(descriptor_, offset, whence)));
}

RecordingFileBuffer::pos_type RecordingFileBuffer::seekpos(pos_type position, std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}

bool RecordingFileBuffer::Close() {
    // A second Close answers false, so closing again reports a failure.
    if (descriptor_ < 0) return false;
    const bool drained = Drain();
    const int error = CloseWrittenFile(descriptor_);
    // The descriptor is cleared even when the close failed, since it is gone either way.
    descriptor_ = -1;
    if (error != 0) Record(error);
    return drained && error == 0 && write_error_ == 0;
}

FileOutputStream::FileOutputStream(const String& path, bool append, const String& shown)
    : path_(path), shown_(shown.empty() ? path : shown) {
    if (!buffer_.Open(path_, append)) Error("Could not open output stream: %s", shown_.c_str());
    rdbuf(&buffer_);
}

FileOutputStream::FileOutputStream(int descriptor, const String& shown) : path_(shown), shown_(shown) {
    buffer_.Adopt(descriptor);
    rdbuf(&buffer_);
}

FileOutputStream::~FileOutputStream() {
    // Closed by the buffer; a destructor reports nothing.
    rdbuf(nullptr);
}

void FileOutputStream::Close() {
    // flush runs sync and Drain; it is false when the stream had failed before, too.
    bool written = static_cast<bool>(flush());
    if (!buffer_.Close()) written = false;
    if (!written) {
        // badbit is set so that later checks of the stream also see the failure.
        setstate(std::ios_base::badbit);
        Error("Could not write all data: %s", shown_.c_str());
    }
}

void FileOutputStream::RaiseWriteError() const {
    if (buffer_.WriteError() == 0) return;
    // SystemError adds the reason for this errno to the message.
    errno = buffer_.WriteError();
    SystemError("Could not write all data: %s", shown_.c_str());
}

String FileOutputStream::Name() const { return "FileOutputStream(" + shown_ + ")"; }

}  // namespace Nelo
