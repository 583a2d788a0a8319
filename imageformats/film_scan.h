#pragma once
// What the film scan readers (Cineon, DPX) share: the code tables of the
// film curves that the read options choose, and the test that a file can
// hold the lines its header declares.

#include <climits>
#include <cstdint>
#include <memory>

#include "base/resources.h"
#include "image/lut.h"

namespace Nelo {

// The three code tables of one read, made from the curves of the options
// (and "NELO_FILM_LUT") before the file is touched.
struct FilmCodeTables {
    CodeTable red, green, blue;

    explicit FilmCodeTables(const Resources& options) : FilmCodeTables(Lut::FromReadOptions(&options)) {}
    explicit FilmCodeTables(const Lut& lut) { lut.MakeCodeTables(red, green, blue); }

    // An 8-bit RGB pixel from three 10-bit codes.
    void Store(unsigned char* pixel, std::uint32_t r, std::uint32_t g, std::uint32_t b) const {
        pixel[0] = static_cast<unsigned char>(red[r]);
        pixel[1] = static_cast<unsigned char>(green[g]);
        pixel[2] = static_cast<unsigned char>(blue[b]);
    }
};

// The code tables of the curves that the options choose. Tables of film
// parameters or of the identity are made once for each distinct choice and
// shared by later reads; tables of a curve file are made afresh, as the file
// may have changed.
std::shared_ptr<const FilmCodeTables> FilmCodeTablesFor(const Resources& options);

// How many whole lines of lineBytes bytes the given bytes hold, at most
// INT_MAX (as many as an image can have; also for lines of no bytes). Bytes
// below 0 hold none.
inline long long WholeLines(long long bytes, long long lineBytes) {
    if (lineBytes <= 0) return INT_MAX;
    if (bytes <= 0) return 0;
    const long long lines = bytes / lineBytes;
    return lines < INT_MAX ? lines : INT_MAX;
}

}  // namespace Nelo
