// Whole-image conversion through Image::Converted: a 4096 x 4096 float RGBA
// image to byte RGBA, from the packed image itself and from a vertically
// flipped view of it (negative line stride). Rates are in megapixels per second.

#include <benchmark/benchmark.h>

#include <random>

#include "image/image.h"
#include "image/kernels/pixel_format.h"

namespace {

constexpr int SIDE = 4096;

const Nelo::Image& Source() {
    static const Nelo::Image image = [] {
        Nelo::Image result({SIDE, SIDE}, Nelo::PixelFormat(4, Nelo::FLOAT_COMPONENT));
        // Values in 0..1, so that no path runs on special values only.
        std::mt19937 random(1);
        std::uniform_real_distribution<float> value(0, 1);
        float* pixels = reinterpret_cast<float*>(result.Data());
        for (long i = 0; i < 4L * SIDE * SIDE; ++i) pixels[i] = value(random);
        return result;
    }();
    return image;
}

void ConvertToBytes(benchmark::State& state) {
    const bool flipped = state.range(0) != 0;
    const Nelo::Image source = flipped ? Source().FlippedVertically(true) : Source().View();
    const Nelo::PixelFormat bytes(4, Nelo::BYTE_COMPONENT);
    for (auto _ : state) {
        Nelo::Image converted = source.Converted(bytes);
        benchmark::DoNotOptimize(converted.Data());
        benchmark::ClobberMemory();
    }
    state.counters["Mpixels"] =
        benchmark::Counter(double(state.iterations()) * SIDE * SIDE / 1e6, benchmark::Counter::kIsRate);
    state.SetLabel(flipped ? "float[4] to byte[4], flipped view" : "float[4] to byte[4], packed");
}

BENCHMARK(ConvertToBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
