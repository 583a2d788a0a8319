/*
 * Connects libtiff to the program's input and output streams through client procedures. Reads and
 * writes go in pieces of at most 2^30 bytes, seeks go straight to the stream buffer, sizes are
 * measured by seeking, and memory mapping is refused. The read and write procedures catch
 * exceptions and record the first failure in the TiffStream given as client data, returning a
 * short count to libtiff. OpenTiff installs error and warning handlers when the caller gives none
 * and opens on a stream or a file. On a null handle it calls RaiseTiffFailure, which raises the
 * recorded failure or the given text, with libtiff's first error appended.
 */
#include "imageformats/tiff_stream.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "core/errors.h"
#include "core/stream.h"

namespace Nelo {

namespace {

// The handle is the TiffStream that OpenTiffStream passed to the library as client data.
TiffStream& DataOf(thandle_t handle) { return *static_cast<TiffStream*>(handle); }

// Keeps the first failure: later ones follow from it.
void RecordFailure(TiffStream& data) noexcept {
    // Rethrows the exception being handled, so this may only be called from inside a catch block;
    // with no active exception the bare throw terminates the program.
    try {
        throw;
    } catch (const Exception& e) {
        if (data.failure.empty()) data.failure = e.Message();
    } catch (const std::exception& e) {
        if (data.failure.empty()) data.failure = e.what();
    } catch (...) {
        if (data.failure.empty()) data.failure = "Unknown failure";
    }
}

// The cap keeps each piece within int for the cast below; a request of 2^31 + 10 bytes goes as
// 2^30, 2^30 and 10.
constexpr tmsize_t PIECE = 1 << 30;

// The count it got; a short read is libtiff's to judge.
tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
    TiffStream& data = DataOf(handle);
    tmsize_t total = 0;
    try {
        while (total < size) {
            const int piece = static_cast<int>(std::min(size - total, PIECE));
            const int got = data.input->Read(static_cast<char*>(buffer) + total, piece, false);
            // End of data or an empty read stops the loop, and libtiff gets the partial total.
            if (got <= 0) break;
            total += got;
        }
    } catch (...) {
        // The bytes read before the failure still count in the returned total.
        RecordFailure(data);
    }
    return total;
}

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t size) {
    TiffStream& data = DataOf(handle);
    try {
        for (tmsize_t done = 0; done < size;) {
            const int piece = static_cast<int>(std::min(size - done, PIECE));
            data.output->Write(static_cast<const char*>(buffer) + done, piece);
            done += piece;
        }
        // A stream left bad after the writes reports zero bytes, so libtiff treats the write as
        // failed even though no failure text was recorded.
        if (data.output->bad()) return 0;
        return size;
    } catch (...) {
        RecordFailure(data);
        return 0;
    }
}

// Stands in for the direction the handle is not opened for.
tmsize_t NoTransfer(thandle_t, void*, tmsize_t) { return 0; }

std::ios_base::seekdir Origin(int whence) {
    // Any whence other than SEEK_SET or SEEK_CUR is taken as SEEK_END.
    return whence == SEEK_SET ? std::ios_base::beg : whence == SEEK_CUR ? std::ios_base::cur : std::ios_base::end;
}

toff_t Seek(std::streambuf* buffer, toff_t offset, int whence, std::ios_base::openmode which) {
    if (!buffer) return static_cast<toff_t>(-1);
    // libtiff passes relative offsets as two's complement.
    const std::streampos position =
        buffer->pubseekoff(static_cast<std::streamoff>(static_cast<std::int64_t>(offset)), Origin(whence), which);
    // A failed seek gives the all-ones offset.
    return position == std::streampos(-1) ? static_cast<toff_t>(-1) : static_cast<toff_t>(std::streamoff(position));
}

toff_t SeekInput(thandle_t handle, toff_t offset, int whence) {
    TiffStream& data = DataOf(handle);
    // Clears the end-of-file and fail flags left by a short read so the following Read calls work;
    // the seek itself goes to the buffer and ignores them.
    data.input->clear();
    return Seek(data.input->rdbuf(), offset, whence, std::ios_base::in);
}

toff_t SeekOutput(thandle_t handle, toff_t offset, int whence) {
    return Seek(DataOf(handle).output->rdbuf(), offset, whence, std::ios_base::out);
}

// The streams belong to the caller, so closing the handle leaves them open.
int CloseProc(thandle_t) { return 1; }

toff_t InputSize(thandle_t handle) {
    std::streambuf* buffer = DataOf(handle).input->rdbuf();
    if (!buffer) return 0;
    // Remembers the position, seeks to the end to learn the size, then returns to the remembered
    // position so reading resumes where it was.
    const std::streampos here = buffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    const std::streampos end = buffer->pubseekoff(0, std::ios_base::end, std::ios_base::in);
    buffer->pubseekpos(here, std::ios_base::in);
    return end == std::streampos(-1) ? 0 : static_cast<toff_t>(std::streamoff(end));
}

// Write handles report a size of zero.
toff_t NoSize(thandle_t) { return 0; }

// Returning 0 refuses the mapping, so every read goes through ReadProc.
int NoMap(thandle_t, void**, toff_t*) { return 0; }
void NoUnmap(thandle_t, void*, toff_t) {}

// The library's message, formatted by its own format.
String LibraryText(const char* module, const char* format, va_list arguments) {
    char text[MESSAGE_BUFFER_SIZE];
    // Text longer than the buffer is cut short by vsnprintf.
    std::vsnprintf(text, sizeof text, format, arguments);
    return module && *module ? String(module) + ": " + text : String(text);
}

// Both return 1: the library's own handlers, which print, are not called.
int OnError(TIFF*, void* user, const char* module, const char* format, va_list arguments) {
    try {
        auto& data = *static_cast<TiffStream*>(user);
        // Only the first error is kept; later ones usually follow from it.
        if (data.library_error.empty()) data.library_error = LibraryText(module, format, arguments);
    } catch (...) {
    }
    return 1;
}

int OnWarning(TIFF*, void*, const char* module, const char* format, va_list arguments) {
    try {
        // Warnings are passed on to Warning and never stored.
        Warning("TIFF warning: %s", LibraryText(module, format, arguments).c_str());
    } catch (...) {
    }
    return 1;
}

struct FreeOptions {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

}  // namespace

TIFF* OpenTiffStream(const String& name, const char* mode, TiffStream& data, TIFFOpenOptions* options) {
    // When both streams are set, the input wins and the handle only reads.
    if (data.input)
        return TIFFClientOpenExt(name.c_str(), mode, &data, ReadProc, NoTransfer, SeekInput, CloseProc, InputSize,
                                 NoMap, NoUnmap, options);
    return TIFFClientOpenExt(name.c_str(), mode, &data, NoTransfer, WriteProc, SeekOutput, CloseProc, NoSize, NoMap,
                             NoUnmap, options);
}

void RaiseTiffFailure(const TiffStream& data, const String& text) {
    try {
        // Error raises an Exception; it is caught only to attach the library's error as a second
        // message, then rethrown.
        Error("%s", (data.failure.empty() ? text : data.failure).c_str());
    } catch (Exception& failure) {
        if (!data.library_error.empty()) failure.AddMessage(data.library_error);
        throw;
    }
}

TIFF* OpenTiff(const String& path, const char* mode, TiffStream& data, const String& text, TIFFOpenOptions* options) {
    // Owns the handler options allocated here and frees them when this returns, whether the open
    // succeeded or raised.
    std::unique_ptr<TIFFOpenOptions, FreeOptions> handlers;
    if (!options) {
        handlers.reset(TIFFOpenOptionsAlloc());
        TIFFOpenOptionsSetErrorHandlerExtR(handlers.get(), OnError, &data);
        TIFFOpenOptionsSetWarningHandlerExtR(handlers.get(), OnWarning, &data);
        options = handlers.get();
    }
    const bool reading = mode[0] == 'r';
    // Streams open with "w" for any writing mode; "r" becomes "rm", and a reading mode that
    // already has 'm' stays as given. The file path below gets the mode unchanged.
    const char* stream_mode = !reading ? "w" : std::strchr(mode, 'm') ? mode : "rm";
    TIFF* tiff = data.input || data.output ? OpenTiffStream(path, stream_mode, data, options)
                                           : TIFFOpenExt(path.c_str(), mode, options);
    if (!tiff) RaiseTiffFailure(data, text);
    return tiff;
}

}  // namespace Nelo
