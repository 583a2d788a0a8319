// Image operations that run on every rendered tile: Paste of a 64 x 64 float
// RGBA tile into a 1024 x 1024 picture, and Downsampled(4, 4) of a 1024 x 1024
// float RGBA image. Rates are megapixels per second of the tile for Paste and
// of the source image for Downsampled. FilterWidth filters a 64 x 64 float
// RGBA image with cubic bells from 5 to 10^7 pixels wide: the time stays flat
// once the kernel is wider than the image.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "image/image.h"

namespace {

const Nelo::PixelFormat FLOAT_RGBA(4, Nelo::FLOAT_COMPONENT);

Nelo::Image RandomImage(int side) {
    Nelo::Image image({side, side}, FLOAT_RGBA);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> value(0, 1);
    float* pixels = reinterpret_cast<float*>(image.Data());
    for (long i = 0; i < 4L * side * side; ++i) pixels[i] = value(random);
    return image;
}

void PasteTile(benchmark::State& state) {
    const Nelo::Image tile = RandomImage(64);
    Nelo::Image picture = RandomImage(1024);
    int n = 0;
    for (auto _ : state) {
        picture.Paste(tile, {64 * (n % 16), 64 * ((n / 16) % 16)}, false, 1.0f);
        ++n;
        benchmark::ClobberMemory();
    }
    state.counters["Mpixels"] =
        benchmark::Counter(double(state.iterations()) * 64 * 64 / 1e6, benchmark::Counter::kIsRate);
}

void Downsample(benchmark::State& state) {
    const Nelo::Image image = RandomImage(1024);
    for (auto _ : state) {
        Nelo::Image small = image.Downsampled(4.0f, 4);
        benchmark::DoNotOptimize(small.Data());
        benchmark::ClobberMemory();
    }
    state.counters["Mpixels"] =
        benchmark::Counter(double(state.iterations()) * 1024 * 1024 / 1e6, benchmark::Counter::kIsRate);
}

void FilterWidth(benchmark::State& state) {
    const Nelo::Image source = RandomImage(64);
    Nelo::Image image = source.Copy();
    const Nelo::FilterKernel kernel = Nelo::CubicFilterKernel(float(state.range(0)));
    for (auto _ : state) {
        image.CopyFrom(source);
        image.Filter(kernel);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(kernel.weights.size()) + " taps");
}

BENCHMARK(PasteTile)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(FilterWidth)->Arg(5)->Arg(64)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Downsample)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
