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

// A file buffer that keeps the system's error of the first write that failed.
class RecordingFileBuffer : public std::filebuf {
public:
    // errno of the first failed write, 0 while none failed.
    int WriteError() const { return write_error_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize count) override;
    int sync() override;

private:
    void Record();
    int write_error_ = 0;
};

class FileOutputStream : public OutputStream {
public:
    // Creates or empties the file, or appends to it. Raises
    // "Could not open output stream: " + shown. Messages and the name show
    // shown in place of path when it is given: the file that a new file
    // written beside it will replace.
    explicit FileOutputStream(const String& path, bool append = false, const String& shown = String());
    // Flushes and closes; errors on close are ignored.
    ~FileOutputStream() override;

    // Flushes and closes the file. Raises "Could not write all data: " + path
    // when the stream failed before or a byte did not reach the file.
    void Close();

    // When a write failed, raises "Could not write all data: " + shown + ": "
    // and the system's reason ("File too large"); a writer calls it on its
    // own failures, which a failed write may have caused.
    void RaiseWriteError() const;

    // "FileOutputStream(" + shown + ")".
    String Name() const override;
    const String& Path() const { return path_; }

private:
    RecordingFileBuffer buffer_;
    String path_;
    String shown_;
};

}  // namespace Nelo
