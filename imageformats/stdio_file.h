#pragma once
// A C library file that the formats hand to libjpeg and libpng, closed
// however the operation ends; and the length of an open one.

#include <sys/stat.h>

#include <cstdio>

#include "core/string.h"

namespace Nelo {

class StdioFile {
public:
    StdioFile() = default;
    StdioFile(const StdioFile&) = delete;
    StdioFile& operator=(const StdioFile&) = delete;
    ~StdioFile() {
        if (file_) std::fclose(file_);
    }

    bool Open(const String& path, const char* mode) {
        file_ = std::fopen(path.c_str(), mode);
        return file_ != nullptr;
    }
    std::FILE* Get() const { return file_; }
    // False when buffered data could not be written.
    bool Close() {
        std::FILE* file = file_;
        file_ = nullptr;
        return !file || std::fclose(file) == 0;
    }

private:
    std::FILE* file_ = nullptr;
};

// The length of an open file, or -1 when it is not a regular file.
inline long long OpenFileLength(std::FILE* file) {
    struct stat status;
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
    return status.st_size;
}

}  // namespace Nelo
