// Separable filtering of a 4096 x 4096 RGBA image with a 5-tap and a 9-tap
// kernel (the cubic bells of scales 3 and 5), for each component type: every
// row convolved into a one-line buffer and copied back, then every column
// the same way down its 64 KiB stride, as the image filter ran it before its
// columns were summed a row at a time; ImageFilter runs Image::Filter itself
// on the same pixels. Rates are megapixels of the
// image per second ("Mpixels"),
// single-threaded. When OpenImageIO is there, its convolve runs the same two
// passes (a 9 x 1 and a 1 x 9 kernel) on images of the same type.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "image/image.h"
#include "image/kernels/convert_line.h"
#include "image/kernels/convolve_line.h"
#include "image/kernels/filter_kernel.h"
#include "image/kernels/pixel_format.h"

#if defined(NELO_WITH_OPENIMAGEIO)
#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>
#endif

namespace {

constexpr int SIZE = 4096;
constexpr int CHANNELS = 4;

struct Image {
    Nelo::PixelFormat format;
    std::vector<unsigned char> bytes;

    explicit Image(int component)
        : format(CHANNELS, Nelo::ComponentType(component)), bytes(std::size_t(SIZE) * SIZE * format.PixelSize()) {
        // Values in 0..1, so that integer formats do not run on saturated pixels only.
        std::mt19937 random(1);
        std::vector<float> row(std::size_t(SIZE) * 4);
        for (int y = 0; y < SIZE; ++y) {
            for (float& v : row) v = std::uniform_real_distribution<float>(0, 1)(random);
            Nelo::ConvertLine(SIZE, row.data(), 4, 3, 16, Row(y), CHANNELS, component, Stride());
        }
    }
    int Stride() const { return format.PixelSize(); }
    int RowStride() const { return SIZE * format.PixelSize(); }
    unsigned char* Row(int y) { return bytes.data() + std::size_t(y) * RowStride(); }
    unsigned char* Column(int x) { return bytes.data() + std::size_t(x) * Stride(); }
};

// The kernel of the benchmark's second argument, the cubic bell's scale.
std::vector<float> Kernel(const benchmark::State& state) {
    return Nelo::CubicFilterKernel(float(state.range(1))).weights;
}

// Each component type with the 5-tap and the 9-tap kernel.
void Arguments(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"component", "scale"});
    for (int scale : {3, 5})
        for (int component = 0; component < 4; ++component) benchmark->Args({component, scale});
}

void SetRate(benchmark::State& state, const std::string& label) {
    state.counters["Mpixels"] =
        benchmark::Counter(double(state.iterations()) * SIZE * SIZE / 1e6, benchmark::Counter::kIsRate);
    state.SetLabel(label + ", " + std::to_string(Kernel(state).size()) + " taps");
}

// range(0): the component type of the image; range(1): the scale of the kernel.
void Filter(benchmark::State& state) {
    Image image(int(state.range(0)));
    const Nelo::PixelFormat f = image.format;
    std::vector<unsigned char> line(std::size_t(SIZE) * f.PixelSize());
    const std::vector<float> kernel = Kernel(state);
    for (auto _ : state) {
        for (int y = 0; y < SIZE; ++y) {
            Nelo::ConvolveLine(SIZE, image.Row(y), f.channels, f.component, image.Stride(), line.data(), f.channels,
                               f.component, f.PixelSize(), kernel);
            Nelo::ConvertLine(SIZE, line.data(), f.channels, f.component, f.PixelSize(), image.Row(y), f.channels,
                              f.component, image.Stride());
        }
        for (int x = 0; x < SIZE; ++x) {
            Nelo::ConvolveLine(SIZE, image.Column(x), f.channels, f.component, image.RowStride(), line.data(),
                               f.channels, f.component, f.PixelSize(), kernel);
            Nelo::ConvertLine(SIZE, line.data(), f.channels, f.component, f.PixelSize(), image.Column(x),
                              f.channels, f.component, image.RowStride());
        }
        benchmark::DoNotOptimize(image.bytes.data());
        benchmark::ClobberMemory();
    }
    SetRate(state, f.Text());
}

BENCHMARK(Filter)->Apply(Arguments)->Unit(benchmark::kMillisecond);

// range(0): the component type of the image; range(1): the scale of the kernel.
void ImageFilter(benchmark::State& state) {
    Image image(int(state.range(0)));
    Nelo::Image view({SIZE, SIZE}, image.bytes.data(), image.RowStride(), image.Stride(), image.format);
    Nelo::FilterKernel kernel;
    kernel.weights = Kernel(state);
    for (auto _ : state) {
        view.Filter(kernel);
        benchmark::DoNotOptimize(image.bytes.data());
        benchmark::ClobberMemory();
    }
    SetRate(state, "Image::Filter " + image.format.Text());
}

BENCHMARK(ImageFilter)->Apply(Arguments)->Unit(benchmark::kMillisecond);

#if defined(NELO_WITH_OPENIMAGEIO)
void OpenImageIOFilter(benchmark::State& state) {
    const OIIO::TypeDesc types[] = {OIIO::TypeDesc::UINT8, OIIO::TypeDesc::UINT16, OIIO::TypeDesc::HALF,
                                    OIIO::TypeDesc::FLOAT};
    Image image(int(state.range(0)));
    const OIIO::ImageSpec spec(SIZE, SIZE, CHANNELS, types[state.range(0)]);
    OIIO::ImageBuf source(spec, image.bytes.data());
    OIIO::ImageBuf rows(spec), result(spec);
    const std::vector<float> kernel = Kernel(state);
    const int taps = int(kernel.size());
    OIIO::ImageBuf across(OIIO::ImageSpec(taps, 1, 1, OIIO::TypeDesc::FLOAT), const_cast<float*>(kernel.data()));
    OIIO::ImageBuf down(OIIO::ImageSpec(1, taps, 1, OIIO::TypeDesc::FLOAT), const_cast<float*>(kernel.data()));
    for (auto _ : state) {
        OIIO::ImageBufAlgo::convolve(rows, source, across, false, OIIO::ROI(), 1);
        OIIO::ImageBufAlgo::convolve(result, rows, down, false, OIIO::ROI(), 1);
        benchmark::ClobberMemory();
    }
    SetRate(state, "OpenImageIO " + image.format.Text());
}

BENCHMARK(OpenImageIOFilter)->Apply(Arguments)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
