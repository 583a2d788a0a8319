#pragma once
// Streams over a named file. The file is open from construction to
// destruction; a constructor that cannot open it raises.

#include <fstream>

#include "core/stream.h"

namespace Nelo {

class FileInputStream : public InputStream {
public:
    // Raises "Could not open input stream: " + path, also for a directory.
    // The stream's name is the path.
    explicit FileInputStream(const String& path);
    ~FileInputStream() override;

    const String& Path() const { return path_; }

private:
    std::filebuf buffer_;
    String path_;
};

class FileOutputStream : public OutputStream {
public:
    // Creates or empties the file, or appends to it. Raises
    // "Could not open output stream: " + path.
    explicit FileOutputStream(const String& path, bool append = false);
    // Flushes and closes; errors on close are ignored.
    ~FileOutputStream() override;

    // Flushes and closes the file. Raises "Could not write all data: " + path
    // when the stream failed before or a byte did not reach the file.
    void Close();

    // "FileOutputStream(" + path + ")".
    String Name() const override;
    const String& Path() const { return path_; }

private:
    std::filebuf buffer_;
    String path_;
};

}  // namespace Nelo
