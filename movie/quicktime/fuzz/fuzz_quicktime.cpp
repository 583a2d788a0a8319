// libFuzzer harness for QuickTime movies: reads the input bytes as a movie
// file and reads its first samples; a movie that reads is written again and
// must read back, with the same samples. Any failure of the reader or the
// writer must come back as a Nelo::Exception; a written movie that does not
// read back, or reads back other samples, is a finding.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/memory.h"
#include "core/scratch_folder.h"
#include "movie/quicktime/movie.h"

namespace {

// Samples read of each track: enough to follow the tables, bounded in time.
constexpr int SAMPLES_READ = 8;

const std::string& ScratchPath(const char* what) {
    static const std::string input = Nelo::ProcessScratchFolder() + "/in.mov";
    static const std::string output = Nelo::ProcessScratchFolder() + "/out.mov";
    return std::strcmp(what, "in") == 0 ? input : output;
}

// The first samples of each track that read; a sample that does not read
// ends its track's list.
std::vector<std::string> Samples(const Nelo::QuickTime::Movie& movie) {
    std::vector<std::string> samples;
    for (const Nelo::QuickTime::TrackAtom* track : movie.movie->tracks) {
        for (int i = 0; i < SAMPLES_READ; ++i) {
            try {
                const Nelo::Memory sample = movie.ReadSample(*track, i);
                samples.emplace_back(reinterpret_cast<const char*>(sample.Data()), sample.Size());
            } catch (const Nelo::Exception&) {
                samples.emplace_back("(none)");
                break;
            }
        }
    }
    return samples;
}

[[noreturn]] void Finding(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz_quicktime: %s: %s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 22)) return 0;
    {
        std::ofstream scratch(ScratchPath("in"), std::ios::binary | std::ios::trunc);
        scratch.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::vector<std::string> samples;
    try {
        Nelo::QuickTime::Movie movie(ScratchPath("in"));
        samples = Samples(movie);
        movie.Write(ScratchPath("out"));
    } catch (const Nelo::Exception&) {
        return 0;
    }
    try {
        Nelo::QuickTime::Movie again(ScratchPath("out"));
        if (Samples(again) != samples) Finding("samples differ after a write", ScratchPath("out"));
    } catch (const Nelo::Exception& failure) {
        Finding("a written movie does not read back", failure.Message());
    }
    return 0;
}
