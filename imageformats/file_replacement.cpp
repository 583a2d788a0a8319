#include "imageformats/file_replacement.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/errors.h"

namespace Nelo {

namespace {

constexpr int ATTEMPTS = 16;

String RandomSuffix() {
    static const char characters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[8] = {};
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
        SystemError("Could not make a temporary name");
    String suffix = ".";
    for (unsigned char r : random) suffix += characters[r % 62];
    return suffix;
}

}  // namespace

FileReplacement::FileReplacement(const String& target) : target_(target) {
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        path_ = target + RandomSuffix();
        // Made exclusively, so no file or link of someone else is written;
        // the mode is narrowed by the umask like that of any new file.
        const int descriptor = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            ::close(descriptor);
            return;
        }
        if (errno != EEXIST) return;
    }
}

FileReplacement::~FileReplacement() {
    if (!committed_) ::unlink(path_.c_str());
}

void FileReplacement::Commit() {
    if (std::rename(path_.c_str(), target_.c_str()) != 0) SystemError("Could not write file: %s", target_.c_str());
    committed_ = true;
}

void RefuseEmptyImage(const Vector2<int>& size, const String& path) {
    if (size.x <= 0 || size.y <= 0)
        Error("Cannot save an image without pixels (%d x %d): %s", size.x, size.y, path.c_str());
}

}  // namespace Nelo
