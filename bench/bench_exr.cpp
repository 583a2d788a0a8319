// Loading a 4096 x 4096 half RGBA OpenEXR file (written once, uncompressed
// and with ZIP) into an image. Rates are megapixels per second. When
// OpenImageIO is there, its reader loads the same files into an ImageBuf.

#include <benchmark/benchmark.h>

#include <OpenEXR/ImfRgbaFile.h>

#include <cstdio>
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

#if defined(NELO_WITH_OPENIMAGEIO)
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
