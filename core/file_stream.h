#pragma once
// Streams over a named file. The file is open from construction to
// destruction; a constructor that cannot open it raises.

#include <fstream>
#include <memory>

#include "core/errors.h"
#include "core/stream.h"

namespace Nelo {

// Which files a reader takes at a path. Opening a FIFO without a writer
// waits for ever, and a device may never end: the readers of the lighting
// application and the shell take regular files only. The shader translator
// reads whatever it is given, pipes included.
enum class FileKinds {
    ANY,
    REGULAR_ONLY,
};

// Raised where only regular files are read and something else (a FIFO, a
// device, a directory, a link to one of these) is at the path: the message
// is "<path> is not a regular file". A caller that words its refusal
// otherwise catches it by this type.
class IrregularFileException : public Exception {
public:
    explicit IrregularFileException(const String& path);
    const String& Path() const { return path_; }

private:
    String path_;
};

// Opens the path for reading without waiting for a FIFO's writer, and keeps
// it only when it is a regular file (links followed); the descriptor is
// closed on exec and reads block as usual. Returns -1 with errno set when
// the path cannot be opened; anything but a regular file raises
// IrregularFileException, nothing left open.
int OpenRegularFile(const String& path);

// What read returns; a refused irregular file is reported with the caller's
// own message (never a format) in place of IrregularFileException's.
template <typename Read>
decltype(auto) RefusingIrregularFileAs(const String& message, Read&& read) {
    try {
        return read();
    } catch (const IrregularFileException&) {
        Error("%s", message.c_str());
    }
}

class FileInputStream : public InputStream {
public:
    // Raises "Could not open input stream: " + path, also for a directory;
    // with REGULAR_ONLY anything but a regular file raises
    // IrregularFileException before a byte is read. The stream's name is
    // the path.
    explicit FileInputStream(const String& path, FileKinds kinds = FileKinds::ANY);
    ~FileInputStream() override;

    const String& Path() const { return path_; }

private:
    std::unique_ptr<std::streambuf> buffer_;
    String path_;
};

// A file buffer over a descriptor, written through the system's write, that
// keeps the system's error of the first write or close that failed: a
// network file system reports a full quota only when the file is closed.
class RecordingFileBuffer : public std::streambuf {
public:
    RecordingFileBuffer();
    RecordingFileBuffer(const RecordingFileBuffer&) = delete;
    RecordingFileBuffer& operator=(const RecordingFileBuffer&) = delete;
    ~RecordingFileBuffer() override;

    // Creates or empties the file, or appends to it; false with errno set.
    bool Open(const String& path, bool append);
    // Takes the descriptor, which it closes.
    void Adopt(int descriptor);
    int Descriptor() const { return descriptor_; }
    // Writes what is held and closes the descriptor; false when a write or
    // the close failed, now or before.
    bool Close();

    // errno of the first failed write or close, 0 while none failed.
    int WriteError() const { return write_error_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize count) override;
    int sync() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    bool WriteAll(const char* bytes, std::size_t count);
    bool Drain();
    void Record(int error);

    int descriptor_ = -1;
    std::unique_ptr<char[]> held_;
    int write_error_ = 0;
};

// Closes a descriptor that was written; the system's error, or 0. Every
// written file of the file layer is closed here.
int CloseWrittenFile(int descriptor);
// Has every later CloseWrittenFile report error (after closing): tests of
// file systems that fail at close. 0 ends it.
void FailWrittenFileClosesForTesting(int error);

class FileOutputStream : public OutputStream {
public:
    // Creates or empties the file, or appends to it. Raises
    // "Could not open output stream: " + shown. Messages and the name show
    // shown in place of path when it is given: the file that a new file
    // written beside it will replace.
    explicit FileOutputStream(const String& path, bool append = false, const String& shown = String());
    // Writes the open descriptor, which it closes; messages name shown.
    FileOutputStream(int descriptor, const String& shown);
    // Flushes and closes; errors on close are ignored.
    ~FileOutputStream() override;

    // Flushes and closes the file. Raises "Could not write all data: " + path
    // when the stream failed before, a byte did not reach the file or the
    // close failed.
    void Close();

    // When a write or the close failed, raises "Could not write all data: " + shown + ": "
    // and the system's reason ("File too large"); a writer calls it on its
    // own failures, which a failed write may have caused.
    void RaiseWriteError() const;
    // errno of the first write or close that failed, 0 while none failed.
    int WriteError() const { return buffer_.WriteError(); }
    // The open file's descriptor, -1 once closed.
    int Descriptor() const { return buffer_.Descriptor(); }

    // "FileOutputStream(" + shown + ")".
    String Name() const override;
    const String& Path() const { return path_; }

private:
    RecordingFileBuffer buffer_;
    String path_;
    String shown_;
};

}  // namespace Nelo
