// Line kernels on 4096-pixel lines, packed and with pixels 4 bytes apart;
// items are pixels, so the rates read as pixels per second. When OpenImageIO
// is there, its ImageBufAlgo runs the nearest operation on the same buffers,
// single-threaded, under the same labels with "OpenImageIO" in front.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "image/kernels/convert_line.h"
#include "image/kernels/over_line.h"
#include "image/kernels/pixel_format.h"
#include "image/kernels/point_operations.h"

#if defined(NELO_WITH_OPENIMAGEIO)
#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>
#endif

namespace {

constexpr int PIXELS = 4096;
constexpr int GAP = 4;  // extra bytes between pixels on strided lines

struct Line {
    Nelo::PixelFormat format;
    int stride;
    std::vector<unsigned char> bytes;

    Line(int channels, int component, bool strided, unsigned seed)
        : format(channels, Nelo::ComponentType(component)), stride(format.PixelSize() + (strided ? GAP : 0)),
          bytes(std::size_t(PIXELS) * stride) {
        // Values in 0..1 for every component type, so no path runs on special values only.
        std::mt19937 random(seed);
        std::vector<float> colour(std::size_t(PIXELS) * 4);
        for (float& v : colour) v = std::uniform_real_distribution<float>(0, 1)(random);
        Nelo::ConvertLine(PIXELS, colour.data(), 4, 3, 16, bytes.data(), channels, component, stride);
    }
};

void Convert(benchmark::State& state) {
    const bool strided = state.range(4) != 0;
    const Line source(int(state.range(0)), int(state.range(1)), strided, 1);
    Line destination(int(state.range(2)), int(state.range(3)), strided, 2);
    const Nelo::LineConverter converter = Nelo::FindLineConverter(
        source.format.channels, source.format.component, destination.format.channels, destination.format.component);
    for (auto _ : state) {
        converter(PIXELS, source.bytes.data(), source.stride, destination.bytes.data(), destination.stride);
        benchmark::DoNotOptimize(destination.bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PIXELS);
    state.SetLabel(source.format.Text() + " to " + destination.format.Text() + (strided ? " strided" : " packed"));
}

void Over(benchmark::State& state) {
    const bool strided = state.range(4) != 0;
    const Line over(int(state.range(0)), int(state.range(1)), strided, 3);
    Line destination(int(state.range(2)), int(state.range(3)), strided, 4);
    for (auto _ : state) {
        Nelo::OverLine(PIXELS, over.bytes.data(), over.format.channels, over.format.component, over.stride,
                       destination.bytes.data(), destination.format.channels, destination.format.component,
                       destination.stride, 0.5f);
        benchmark::DoNotOptimize(destination.bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PIXELS);
    state.SetLabel(over.format.Text() + " over " + destination.format.Text() + (strided ? " strided" : " packed"));
}

// memcpy of a packed line's bytes, the ceiling for a conversion that reads them.
void Copy(benchmark::State& state) {
    const Line source(int(state.range(0)), int(state.range(1)), false, 1);
    std::vector<unsigned char> copy(source.bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), source.bytes.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PIXELS);
    state.SetLabel("memcpy of " + source.format.Text() + " packed");
}

// range(0): 0 multiply, 1 add, 2 power. The operand keeps values in range so
// that repeated application does not saturate into a trivial case.
const char* const POINT_NAMES[] = {"multiply", "add", "power"};
const Nelo::Colour POINT_OPERANDS[] = {
    {1.0f, 0.999f, 1.001f, 1.0f}, {0.0f, 0.001f, -0.001f, 0.0f}, {1.0f, 1.01f, 0.99f, 1.0f}};

void Point(benchmark::State& state) {
    using Operation = void (*)(int, void*, int, int, int, const Nelo::Colour&);
    const Operation operations[] = {Nelo::MultiplyLine, Nelo::AddLine, Nelo::PowerLine};
    const int which = int(state.range(0));
    const bool strided = state.range(3) != 0;
    Line line(int(state.range(1)), int(state.range(2)), strided, 5);
    for (auto _ : state) {
        operations[which](PIXELS, line.bytes.data(), line.format.channels, line.format.component, line.stride,
                          POINT_OPERANDS[which]);
        benchmark::DoNotOptimize(line.bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PIXELS);
    state.SetLabel(std::string(POINT_NAMES[which]) + " " + line.format.Text() + (strided ? " strided" : " packed"));
}

// Pairs as (channels, component) of source and destination; 0 byte, 1 short, 2 half, 3 float.
const int CONVERT_PAIRS[][4] = {{4, 0, 4, 0}, {4, 0, 4, 3}, {4, 3, 4, 0}, {4, 2, 4, 3}, {4, 3, 4, 2},
                                {3, 0, 4, 0}, {3, 1, 1, 0}, {4, 3, 1, 3}, {1, 0, 4, 2}};
const int OVER_PAIRS[][4] = {{4, 0, 4, 0}, {4, 1, 4, 0}, {4, 2, 4, 2}, {4, 3, 4, 3}, {2, 3, 1, 0}, {3, 0, 4, 3}};

// Every pair of the list, packed and strided; with sameChannels only the
// pairs whose two formats have the same channel count.
template <std::size_t N>
void AddPairs(benchmark::internal::Benchmark* b, const int (&pairs)[N][4], bool sameChannels = false) {
    for (const auto& p : pairs)
        if (!sameChannels || p[0] == p[2])
            for (int strided : {0, 1}) b->Args({p[0], p[1], p[2], p[3], strided});
}

void ConvertPairs(benchmark::internal::Benchmark* b) { AddPairs(b, CONVERT_PAIRS); }
void OverPairs(benchmark::internal::Benchmark* b) { AddPairs(b, OVER_PAIRS); }

void PointFormats(benchmark::internal::Benchmark* b) {
    const int formats[][2] = {{4, 0}, {3, 1}, {4, 2}, {4, 3}, {1, 0}};
    for (int which = 0; which < 3; ++which)
        for (const auto& f : formats)
            for (int strided : {0, 1}) b->Args({which, f[0], f[1], strided});
}

BENCHMARK(Convert)->Apply(ConvertPairs);
BENCHMARK(Copy)->Args({4, 3})->Args({4, 0});
BENCHMARK(Over)->Apply(OverPairs);
BENCHMARK(Point)->Apply(PointFormats);

#if defined(NELO_WITH_OPENIMAGEIO)
OIIO::TypeDesc TypeOf(int component) {
    const OIIO::TypeDesc types[] = {OIIO::TypeDesc::UINT8, OIIO::TypeDesc::UINT16, OIIO::TypeDesc::HALF,
                                    OIIO::TypeDesc::FLOAT};
    return types[component];
}

// The line as a one-row OpenImageIO image over the same bytes and stride.
OIIO::ImageBuf Wrap(Line& line) {
    const OIIO::ImageSpec spec(PIXELS, 1, line.format.channels, TypeOf(line.format.component));
    return OIIO::ImageBuf(spec, line.bytes.data(), line.stride);
}

// A copy with type conversion; OpenImageIO has no conversion that changes the
// channel layout the way ours does, so only pairs of equal channel counts run.
void OpenImageIOConvert(benchmark::State& state) {
    const bool strided = state.range(4) != 0;
    Line source(int(state.range(0)), int(state.range(1)), strided, 1);
    Line destination(int(state.range(2)), int(state.range(3)), strided, 2);
    const OIIO::ImageBuf from = Wrap(source);
    OIIO::ImageBuf to = Wrap(destination);
    for (auto _ : state) {
        OIIO::ImageBufAlgo::copy(to, from, OIIO::TypeUnknown, OIIO::ROI(), 1);
        benchmark::DoNotOptimize(destination.bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PIXELS);
    state.SetLabel("OpenImageIO " + source.format.Text() + " to " + destination.format.Text() +
                   (strided ? " strided" : " packed"));
}

// Premultiplied "over" in place on the destination; both sides need alpha.
void OpenImageIOOver(benchmark::State& state) {
    const bool strided = state.range(4) != 0;
    Line over(int(state.range(0)), int(state.range(1)), strided, 3);
    Line destination(int(state.range(2)), int(state.range(3)), strided, 4);
    const OIIO::ImageBuf a = Wrap(over);
    OIIO::ImageBuf b = Wrap(destination);
    for (auto _ : state) {
        OIIO::ImageBufAlgo::over(b, a, b, OIIO::ROI(), 1);
        benchmark::DoNotOptimize(destination.bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PIXELS);
    state.SetLabel("OpenImageIO " + over.format.Text() + " over " + destination.format.Text() +
                   (strided ? " strided" : " packed"));
}

void OpenImageIOPoint(benchmark::State& state) {
    const int which = int(state.range(0));
    const bool strided = state.range(3) != 0;
    Line line(int(state.range(1)), int(state.range(2)), strided, 5);
    OIIO::ImageBuf image = Wrap(line);
    const Nelo::Colour& c = POINT_OPERANDS[which];
    const float operand[4] = {c.red, c.green, c.blue, c.alpha};
    const OIIO::cspan<float> k(operand, 4);
    for (auto _ : state) {
        if (which == 0) OIIO::ImageBufAlgo::mul(image, image, k, OIIO::ROI(), 1);
        else if (which == 1) OIIO::ImageBufAlgo::add(image, image, k, OIIO::ROI(), 1);
        else OIIO::ImageBufAlgo::pow(image, image, k, OIIO::ROI(), 1);
        benchmark::DoNotOptimize(line.bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PIXELS);
    state.SetLabel(std::string("OpenImageIO ") + POINT_NAMES[which] + " " + line.format.Text() +
                   (strided ? " strided" : " packed"));
}

BENCHMARK(OpenImageIOConvert)->Apply([](benchmark::internal::Benchmark* b) { AddPairs(b, CONVERT_PAIRS, true); });
BENCHMARK(OpenImageIOOver)->Apply([](benchmark::internal::Benchmark* b) { AddPairs(b, OVER_PAIRS, true); });
BENCHMARK(OpenImageIOPoint)->Apply(PointFormats);
#endif

}  // namespace

BENCHMARK_MAIN();
