// Image downsampling by line decimation (cubic kernel, factors 2, 4 and 8)
// and image resizing by line resampling (Gaussian tables, 4096 pixels to
// 1024 across), rows first and then columns, as the image library runs them.
// Rates are source megapixels per second ("Mpixels"), single-threaded. When OpenImageIO
// is there, its resize runs on the same buffers for comparison.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "image/kernels/convert_line.h"
#include "image/kernels/decimate_line.h"
#include "image/kernels/filter_kernel.h"
#include "image/kernels/pixel_format.h"
#include "image/kernels/resample_line.h"
#include "image/kernels/resample_table.h"

#if defined(NELO_WITH_OPENIMAGEIO)
#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>
#endif

namespace {

// The decimation source; 2048 and 512 divide evenly by 2, 4 and 8, so a factor of 8 gives 256x64
// with no pixels left over.
constexpr int DECIMATE_WIDTH = 2048, DECIMATE_HEIGHT = 512;
// A factor of 4 takes the 4096x512 source to 1024 wide after the row pass and to 1024x128 after
// the column pass.
constexpr int RESAMPLE_WIDTH = 4096, RESAMPLE_HEIGHT = 512, RESAMPLE_FACTOR = 4;

// A packed image of four interleaved channels of one component type, used for the source, the
// intermediate and the result of each benchmark.
struct Image {
    int width, height;
    Nelo::PixelFormat format;
    std::vector<unsigned char> bytes;

    // The bytes initialiser calls format.PixelSize(), which works only because format is declared
    // before bytes.
    Image(int width_, int height_, int component)
        : width(width_), height(height_), format(4, Nelo::ComponentType(component)),
          bytes(std::size_t(width_) * height_ * format.PixelSize()) {}
    // Stride steps from a pixel to its neighbour in a row and RowStride steps to the next row;
    // passing RowStride as the pixel step makes a column read like a line.
    int Stride() const { return format.PixelSize(); }
    int RowStride() const { return width * format.PixelSize(); }
    unsigned char* Row(int y) { return bytes.data() + std::size_t(y) * RowStride(); }
    // Walked with RowStride, Column(x) visits pixel x of every row, one per row.
    unsigned char* Column(int x) { return bytes.data() + std::size_t(x) * Stride(); }

    // Values in 0..1, so that integer formats do not run on saturated pixels only.
    void Fill(unsigned seed) {
        // A fixed seed gives each benchmark the same pixels on every run.
        std::mt19937 random(seed);
        std::vector<float> row(std::size_t(width) * 4);
        for (int y = 0; y < height; ++y) {
            for (float& v : row) v = std::uniform_real_distribution<float>(0, 1)(random);
            // Each row is drawn as floats and converted into the image's component type at its
            // pixel stride.
            Nelo::ConvertLine(width, row.data(), 4, 3, 16, Row(y), 4, format.component, Stride());
        }
    }
};

// With kIsRate the counter is divided by elapsed time: 2048x512 is 1,048,576 source pixels, so 100
// iterations in one second report about 104.9 Mpixels.
void SetRate(benchmark::State& state, double sourcePixels, const std::string& label) {
    state.counters["Mpixels"] =
        benchmark::Counter(double(state.iterations()) * sourcePixels / 1e6, benchmark::Counter::kIsRate);
    state.SetLabel(label);
}

// range(0): the factor d; range(1): the component type of both images.
void Decimate(benchmark::State& state) {
    const int d = int(state.range(0));
    const int component = int(state.range(1));
    Image source(DECIMATE_WIDTH, DECIMATE_HEIGHT, component);
    source.Fill(1);
    // The row pass narrows the width only; the intermediate keeps the full height for the column
    // pass to reduce.
    Image rows(DECIMATE_WIDTH / d, DECIMATE_HEIGHT, component);
    Image result(DECIMATE_WIDTH / d, DECIMATE_HEIGHT / d, component);
    // A cubic kernel scaled by d; its tap count goes into the label.
    const std::vector<float> kernel = Nelo::CubicFilterKernel(float(d)).weights;
    const int channels = 4;
    for (auto _ : state) {
        for (int y = 0; y < source.height; ++y)
            Nelo::DecimateLine(source.width, source.Row(y), channels, component, source.Stride(), rows.Row(y),
                               channels, component, rows.Stride(), kernel, d);
        // The column pass runs down each of the width/d columns, with pixels RowStride apart in
        // both the intermediate and the result.
        for (int x = 0; x < rows.width; ++x)
            Nelo::DecimateLine(rows.height, rows.Column(x), channels, component, rows.RowStride(), result.Column(x),
                               channels, component, result.RowStride(), kernel, d);
        // Without these the compiler could drop the stores to result, since nothing reads it.
        benchmark::DoNotOptimize(result.bytes.data());
        benchmark::ClobberMemory();
    }
    // The rate counts source pixels for both passes together, so the three factors compare on the
    // same input.
    SetRate(state, double(source.width) * source.height,
            source.format.Text() + " by " + std::to_string(d) + ", " + std::to_string(kernel.size()) + " taps");
}

// range(0): the component type of both images.
void Resample(benchmark::State& state) {
    const int component = int(state.range(0));
    Image source(RESAMPLE_WIDTH, RESAMPLE_HEIGHT, component);
    source.Fill(2);
    Image rows(RESAMPLE_WIDTH / RESAMPLE_FACTOR, RESAMPLE_HEIGHT, component);
    Image result(RESAMPLE_WIDTH / RESAMPLE_FACTOR, RESAMPLE_HEIGHT / RESAMPLE_FACTOR, component);
    // The image's resize: radius max(scale x 2.6, 2), threshold 0.0001.
    const float scale = float(RESAMPLE_FACTOR);
    // With a factor of 4 the radius is max(10.4, 2) = 10.4.
    const float radius = std::max(scale * 2.6f, 2.0f);
    // Built once outside the timed loop: across maps 1024 output columns onto 4096 source pixels,
    // down maps 128 output rows onto 512.
    const Nelo::ResampleTable across = Nelo::MakeGaussianResampleTable(rows.width, scale, source.width, radius, 0.0001f);
    const Nelo::ResampleTable down = Nelo::MakeGaussianResampleTable(result.height, scale, rows.height, radius, 0.0001f);
    const int channels = 4;
    for (auto _ : state) {
        for (int y = 0; y < source.height; ++y)
            Nelo::ResampleLine(source.Row(y), channels, component, source.Stride(), rows.Row(y), channels, component,
                               rows.Stride(), across);
        for (int x = 0; x < rows.width; ++x)
            Nelo::ResampleLine(rows.Column(x), channels, component, rows.RowStride(), result.Column(x), channels,
                               component, result.RowStride(), down);
        benchmark::DoNotOptimize(result.bytes.data());
        benchmark::ClobberMemory();
    }
    SetRate(state, double(source.width) * source.height,
            source.format.Text() + ", " + std::to_string(across.weights.size() / across.spans.size()) +
                " taps a pixel");
}

// ArgsProduct runs every pair, factors 2, 4 and 8 with component 3 and 0, six benchmarks in all.
BENCHMARK(Decimate)->ArgsProduct({{2, 4, 8}, {3, 0}})->Unit(benchmark::kMillisecond);
BENCHMARK(Resample)->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond);

#if defined(NELO_WITH_OPENIMAGEIO)
// Component 3 maps to float; any other value maps to 8-bit unsigned.
OIIO::TypeDesc TypeOf(int component) { return component == 3 ? OIIO::TypeDesc::FLOAT : OIIO::TypeDesc::UINT8; }

// OpenImageIO's resize of the same source into an image of the same size as
// ours, on one thread: "catmull-rom" for the decimation sizes, "gaussian" for
// the resampling ones.
void OpenImageIOResize(benchmark::State& state, int width, int height, int factor, const char* filter) {
    // Only range(1) is read here; the factor comes from the caller.
    const int component = int(state.range(1));
    Image source(width, height, component);
    source.Fill(3);
    Image result(width / factor, height / factor, component);
    // Both buffers wrap the existing byte vectors, so resize writes straight into result.bytes.
    const OIIO::ImageBuf from(OIIO::ImageSpec(width, height, 4, TypeOf(component)), source.bytes.data());
    OIIO::ImageBuf to(OIIO::ImageSpec(result.width, result.height, 4, TypeOf(component)), result.bytes.data());
    for (auto _ : state) {
        // The last argument asks for one thread, to match the single-threaded kernels.
        OIIO::ImageBufAlgo::resize(to, from, filter, 0.0f, OIIO::ROI(), 1);
        benchmark::DoNotOptimize(result.bytes.data());
        benchmark::ClobberMemory();
    }
    SetRate(state, double(width) * height, source.format.Text() + " " + filter + " by " + std::to_string(factor));
}

void OpenImageIODecimate(benchmark::State& state) {
    OpenImageIOResize(state, DECIMATE_WIDTH, DECIMATE_HEIGHT, int(state.range(0)), "catmull-rom");
}
void OpenImageIOResample(benchmark::State& state) {
    OpenImageIOResize(state, RESAMPLE_WIDTH, RESAMPLE_HEIGHT, RESAMPLE_FACTOR, "gaussian");
}

BENCHMARK(OpenImageIODecimate)->ArgsProduct({{2, 4, 8}, {3, 0}})->Unit(benchmark::kMillisecond);
// The first argument list holds a single 0 and is not read; range(1) picks the component type.
BENCHMARK(OpenImageIOResample)->ArgsProduct({{0}, {3, 0}})->Unit(benchmark::kMillisecond);
#endif

}  // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
