// Recording uncompressed QuickTime movies: frames added to an output movie
// and the movie written, in frames per second, beside ffmpeg writing the
// same raw frames into a rawvideo QuickTime movie (when ffmpeg is installed).
// The time for the small frames should grow linearly with their number.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image/image.h"
#include "movie/output_movie.h"

namespace {

// A directory of its own for the movies of one benchmark, removed afterwards.
class Scratch {
public:
    Scratch() {
        const char* temp = std::getenv("TMPDIR");
        std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/nelo_bench_XXXXXX";
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Frames that differ from one another, as a recording's do.
std::vector<Nelo::Image> Frames(int width, int height) {
    std::vector<Nelo::Image> frames;
    for (int n = 0; n < 8; ++n) {
        frames.emplace_back(Nelo::Vector2<int>(width, height), Nelo::PixelFormat(3, Nelo::BYTE_COMPONENT));
        unsigned char* data = frames.back().Data();
        const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
        for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<unsigned char>(i * 7 + static_cast<std::size_t>(n));
    }
    return frames;
}

void SetRate(benchmark::State& state, std::int64_t frames, std::int64_t frame_bytes) {
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(state.iterations() * frames * frame_bytes);
}

// Arguments: frames, width, height.
void BM_QuickTimeRecording(benchmark::State& state) {
    const auto frames = state.range(0);
    const auto width = static_cast<int>(state.range(1)), height = static_cast<int>(state.range(2));
    const std::vector<Nelo::Image> images = Frames(width, height);
    Scratch scratch;
    for (auto _ : state) {
        Nelo::OutputMovie movie(scratch / "take.mov#codec=uncompressed", nullptr);
        for (std::int64_t i = 0; i < frames; ++i) movie.AddFrame(images[static_cast<std::size_t>(i) % images.size()]);
        movie.Finish();
    }
    SetRate(state, frames, std::int64_t{width} * height * 3);
}

// The same frames as one raw file, turned into a movie by ffmpeg; the raw
// file is written outside the timing.
void BM_FfmpegRawvideoMovie(benchmark::State& state) {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        state.SkipWithError("ffmpeg is not installed");
        return;
    }
    const auto frames = state.range(0);
    const auto width = static_cast<int>(state.range(1)), height = static_cast<int>(state.range(2));
    const std::vector<Nelo::Image> images = Frames(width, height);
    Scratch scratch;
    const std::string raw = scratch / "frames.rgb";
    {
        std::ofstream out(raw, std::ios::binary);
        const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
        for (std::int64_t i = 0; i < frames; ++i)
            out.write(reinterpret_cast<const char*>(images[static_cast<std::size_t>(i) % images.size()].Data()),
                      static_cast<std::streamsize>(size));
    }
    const std::string command = "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt rgb24 -s " + std::to_string(width) +
                                "x" + std::to_string(height) + " -r 25 -i " + raw +
                                " -c:v rawvideo -pix_fmt rgb24 -f mov " + (scratch / "take.mov");
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    }
    SetRate(state, frames, std::int64_t{width} * height * 3);
}

#define MOVIE_SIZES                   \
    Args({1000, 64, 48})              \
        ->Args({2000, 64, 48})        \
        ->Args({4000, 64, 48})        \
        ->Args({300, 800, 600})       \
        ->Unit(benchmark::kMillisecond) \
        ->UseRealTime()

BENCHMARK(BM_QuickTimeRecording)->MOVIE_SIZES;
BENCHMARK(BM_FfmpegRawvideoMovie)->MOVIE_SIZES;

}  // namespace

BENCHMARK_MAIN();
