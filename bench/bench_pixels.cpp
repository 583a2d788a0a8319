// Line kernels on 4096-pixel lines, packed and with pixels 4 bytes apart;
// items are pixels, so the rates read as pixels per second.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "image/kernels/convert_line.h"
#include "image/kernels/over_line.h"
#include "image/kernels/pixel_format.h"
#include "image/kernels/point_operations.h"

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

// range(0): 0 multiply, 1 add, 2 power. The operand keeps values in range so
// that repeated application does not saturate into a trivial case.
void Point(benchmark::State& state) {
    using Operation = void (*)(int, void*, int, int, int, const Nelo::Colour&);
    const Operation operations[] = {Nelo::MultiplyLine, Nelo::AddLine, Nelo::PowerLine};
    const char* names[] = {"multiply", "add", "power"};
    const Nelo::Colour operands[] = {{1.0f, 0.999f, 1.001f, 1.0f}, {0.0f, 0.001f, -0.001f, 0.0f}, {1.0f, 1.01f, 0.99f, 1.0f}};
    const int which = int(state.range(0));
    const bool strided = state.range(3) != 0;
    Line line(int(state.range(1)), int(state.range(2)), strided, 5);
    for (auto _ : state) {
        operations[which](PIXELS, line.bytes.data(), line.format.channels, line.format.component, line.stride,
                          operands[which]);
        benchmark::DoNotOptimize(line.bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PIXELS);
    state.SetLabel(std::string(names[which]) + " " + line.format.Text() + (strided ? " strided" : " packed"));
}

// Pairs as (channels, component) of source and destination; 0 byte, 1 short, 2 half, 3 float.
void ConvertPairs(benchmark::internal::Benchmark* b) {
    const int pairs[][4] = {{4, 0, 4, 0}, {4, 0, 4, 3}, {4, 3, 4, 0}, {4, 2, 4, 3}, {4, 3, 4, 2},
                            {3, 0, 4, 0}, {3, 1, 1, 0}, {4, 3, 1, 3}, {1, 0, 4, 2}};
    for (const auto& p : pairs)
        for (int strided : {0, 1}) b->Args({p[0], p[1], p[2], p[3], strided});
}

void OverPairs(benchmark::internal::Benchmark* b) {
    const int pairs[][4] = {{4, 0, 4, 0}, {4, 1, 4, 0}, {4, 2, 4, 2}, {4, 3, 4, 3}, {2, 3, 1, 0}, {3, 0, 4, 3}};
    for (const auto& p : pairs)
        for (int strided : {0, 1}) b->Args({p[0], p[1], p[2], p[3], strided});
}

void PointFormats(benchmark::internal::Benchmark* b) {
    const int formats[][2] = {{4, 0}, {3, 1}, {4, 2}, {4, 3}, {1, 0}};
    for (int which = 0; which < 3; ++which)
        for (const auto& f : formats)
            for (int strided : {0, 1}) b->Args({which, f[0], f[1], strided});
}

BENCHMARK(Convert)->Apply(ConvertPairs);
BENCHMARK(Over)->Apply(OverPairs);
BENCHMARK(Point)->Apply(PointFormats);

}  // namespace

BENCHMARK_MAIN();
