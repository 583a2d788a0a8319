// Loading a 4096 x 4096 half RGBA OpenEXR file (written once, uncompressed
// and with ZIP) into an image. Rates are megapixels per second. When
// OpenImageIO is there, its reader loads the same files into an ImageBuf.
// The PeakMemory benchmarks load the same files once an iteration and report
// how far the resident set's peak rose above what was resident before
// ("peak MiB", Linux only), beside the 128 MiB of the pixels themselves:
// our reader, the library's own RgbaInputFile reading into one buffer, and
// OpenImageIO's ImageBuf.

#include <benchmark/benchmark.h>

#include <OpenEXR/ImfRgbaFile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "imageformats/exr_format.h"

#if defined(NELO_WITH_OPENIMAGEIO)
#include <OpenImageIO/imagebuf.h>
#endif

namespace {

constexpr int SIDE = 4096;

// The file of the compression, written on first use and removed at exit.
const std::string& FileOf(Imf::Compression compression) {
    static std::string files[2];
    std::string& path = files[compression == Imf::NO_COMPRESSION ? 0 : 1];
    if (path.empty()) {
        path = std::string("/tmp/nelo_bench_exr_") + (compression == Imf::NO_COMPRESSION ? "none" : "zip") + ".exr";
        std::vector<Imf::Rgba> pixels(std::size_t(SIDE) * SIDE);
        std::mt19937 random(1);
        std::uniform_real_distribution<float> value(0, 1);
        for (Imf::Rgba& p : pixels) p = Imf::Rgba(value(random), value(random), value(random), 1.0f);
        Imf::RgbaOutputFile file(path.c_str(), SIDE, SIDE, Imf::WRITE_RGBA, 1, Imath::V2f(0, 0), 1,
                                 Imf::INCREASING_Y, compression);
        file.setFrameBuffer(pixels.data(), 1, SIDE);
        file.writePixels(SIDE);
        static struct Remover {
            ~Remover() {
                for (const std::string& f : files)
                    if (!f.empty()) std::remove(f.c_str());
            }
        } remover;
    }
    return path;
}

Imf::Compression CompressionOf(const benchmark::State& state) {
    return state.range(0) == 0 ? Imf::NO_COMPRESSION : Imf::ZIP_COMPRESSION;
}

void LoadExr(benchmark::State& state) {
    const std::string& path = FileOf(CompressionOf(state));
    Nelo::ExrFormat format;
    for (auto _ : state) {
        Nelo::Image image;
        format.Read(path, &image, Nelo::Resources(), nullptr);
        benchmark::DoNotOptimize(image.Data());
    }
    state.counters["Mpixels"] =
        benchmark::Counter(double(state.iterations()) * SIDE * SIDE / 1e6, benchmark::Counter::kIsRate);
    state.SetLabel(state.range(0) == 0 ? "uncompressed" : "zip");
}
BENCHMARK(LoadExr)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A "VmRSS:" or "VmHWM:" line of /proc/self/status in KiB; -1 when unknown.
long long StatusKiB(const char* key) {
    long long value = -1;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, key, std::strlen(key)) == 0) value = std::atoll(line + std::strlen(key));
        std::fclose(status);
    }
    return value;
}

// Runs load once an iteration, the peak of the resident set reset before it
// (through /proc/self/clear_refs), and reports the largest rise of the peak.
template <typename Load>
void MeasurePeak(benchmark::State& state, Load&& load) {
    const std::string& path = FileOf(CompressionOf(state));
    long long rise = -1;
    for (auto _ : state) {
        state.PauseTiming();
        if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", refs);
            std::fclose(refs);
        }
        const long long before = StatusKiB("VmRSS:");
        state.ResumeTiming();
        load(path);
        rise = std::max(rise, StatusKiB("VmHWM:") - before);
    }
    state.counters["peak MiB"] = double(rise) / 1024.0;
    state.counters["image MiB"] = double(SIDE) * SIDE * sizeof(Imf::Rgba) / double(1 << 20);
    state.SetLabel(state.range(0) == 0 ? "uncompressed" : "zip");
}

void PeakMemory(benchmark::State& state) {
    MeasurePeak(state, [](const std::string& path) {
        Nelo::Image image;
        Nelo::ExrFormat().Read(path, &image, Nelo::Resources(), nullptr);
        benchmark::DoNotOptimize(image.Data());
    });
}
BENCHMARK(PeakMemory)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void PeakMemoryOpenExr(benchmark::State& state) {
    MeasurePeak(state, [](const std::string& path) {
        Imf::RgbaInputFile file(path.c_str());
        std::vector<Imf::Rgba> pixels(std::size_t(SIDE) * SIDE);
        file.setFrameBuffer(pixels.data(), 1, SIDE);
        file.readPixels(0, SIDE - 1);
        benchmark::DoNotOptimize(pixels.data());
    });
}
BENCHMARK(PeakMemoryOpenExr)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

#if defined(NELO_WITH_OPENIMAGEIO)
void PeakMemoryOpenImageIO(benchmark::State& state) {
    MeasurePeak(state, [](const std::string& path) {
        OIIO::ImageBuf buffer(path);
        buffer.read(0, 0, true, OIIO::TypeDesc::HALF);
        benchmark::DoNotOptimize(buffer.localpixels());
    });
}
BENCHMARK(PeakMemoryOpenImageIO)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void LoadExrOpenImageIO(benchmark::State& state) {
    const std::string& path = FileOf(CompressionOf(state));
    for (auto _ : state) {
        OIIO::ImageBuf buffer(path);
        buffer.read(0, 0, true, OIIO::TypeDesc::HALF);
        benchmark::DoNotOptimize(buffer.localpixels());
    }
    state.counters["Mpixels"] =
        benchmark::Counter(double(state.iterations()) * SIDE * SIDE / 1e6, benchmark::Counter::kIsRate);
    state.SetLabel(state.range(0) == 0 ? "uncompressed" : "zip");
}
BENCHMARK(LoadExrOpenImageIO)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
