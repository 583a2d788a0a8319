#pragma once
// A QuickTime movie as a tree of atoms: "ftyp", "moov" and "mdat" at the top.
// A new movie collects the samples of one video track in the media data's
// file buffer and is written in one pass, after a write of the atoms before
// the media data to memory has placed its first byte for the chunk offsets.
// Sample positions in the tree are offsets from the media data.

#include <cstdint>

#include "core/memory.h"
#include "core/owned.h"
#include "core/string.h"
#include "movie/quicktime/atom.h"
#include "movie/quicktime/container_atoms.h"
#include "movie/quicktime/reference_atoms.h"

namespace Nelo::QuickTime {

class Movie : public Collection {
public:
    // The largest file whose chunk offsets and media data size take 32 bits.
    static constexpr std::uint64_t LARGEST_32_BIT_FILE = 0xFFFFFFFF;

    // An empty movie: file type, a movie atom with its header, empty media data.
    Movie();
    // Reads the movie file; chunk offsets come back relative to the media
    // data. The sample data stay in the file until the movie is written,
    // which copies them from there. A last top-level atom of size 0 reaches
    // to the end of the file. A fragmented movie, a track without "hdlr",
    // "minf" or "stbl" and a chunk offset outside the media data raise,
    // naming the file.
    explicit Movie(const String& path);

    // Appends one sample to the first track, as a chunk of its own, and
    // lengthens the durations of the headers.
    void AddSample(const void* data, int length);
    // Writes the whole movie through a FileReplacement: a failed write
    // leaves the file it would replace as it was. A read movie is not
    // written over its own file in place (its folder takes no new file):
    // that raises before anything is written. A movie that would pass
    // the large-file limit is written with 64-bit chunk offsets ("co64") and
    // the 64-bit media data size; the tree is left as it was. A failed write
    // or close raises, naming the file.
    void Write(const String& path);
    // The bytes of a sample of the track (counted from 0) of a movie read
    // from a file, read from it now. A sample that the tables do not place
    // inside the media data raises, naming the file.
    Memory ReadSample(const TrackAtom& track, int index) const;

    // The file type links into the children unless it is null.
    OwnedPointer<FileTypeCompatibilityAtom> file_type;
    MovieAtom* movie = nullptr;
    MovieDataAtom* media_data = nullptr;
    // Files above this many bytes take the 64-bit forms.
    std::uint64_t large_file_limit = LARGEST_32_BIT_FILE;

private:
    // Where the movie's media data begin and its file ends when written in
    // the forms now in place.
    struct Layout {
        std::uint64_t data_start = 0;
        std::uint64_t file_size = 0;
    };

    void BindTopLevel();
    Layout Measure();
};

// Whether a track can take the frame rate: a finite number above 0 and at
// most 600 (one unit of the 1/600 s time scale per frame), whose frame
// duration fits an int.
bool ValidFrameRate(float frames_per_second);

// The largest frame width or height: the track header holds it as a signed
// 16.16 number, the sample description as a 16-bit one.
constexpr int LARGEST_FRAME_SIDE = 32767;

// Whether a track's headers can hold the frame size, and a sample's 32-bit
// size an uncompressed 24-bit frame of it: neither side 0 nor above
// LARGEST_FRAME_SIDE.
bool ValidFrameSize(int width, int height);

// A new video track of uncompressed frames, owned by the caller and not yet
// in any movie. An invalid frame rate fails an assertion. The media count
// in 1/600 s when a frame lasts a whole number of them; a rate within 0.001
// of n * 1000 / 1001 for a whole n (and nearer to it than to n) counts in
// 1/(n * 1000) s, 1001 units a frame; another whole rate counts in frames
// (48 frames per second: 1/48 s); any other rate in 1/(1000 * rate) s,
// 1000 units a frame, the fraction reduced.
TrackAtom* NewVideoTrack(const String& data_format, int width, int height, float frames_per_second);

}  // namespace Nelo::QuickTime
