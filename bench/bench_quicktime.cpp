// Appending frames to a movie's file buffer, up to and past its memory limit,
// beside a store that grows to the exact size at every append.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/memory.h"
#include "movie/quicktime/file_buffer.h"

namespace {

// Frames of 64 x 48 and 800 x 600 RGB pixels.
constexpr std::int64_t SMALL_FRAME = 9216;
constexpr std::int64_t LARGE_FRAME = 1440000;
constexpr std::int64_t UP_TO_LIMIT = Nelo::FileBuffer::MEMORY_LIMIT;
constexpr std::int64_t PAST_LIMIT = 2 * Nelo::FileBuffer::MEMORY_LIMIT;

// Arguments: frame size, bytes to append (whole frames only).
void BM_FileBufferAppend(benchmark::State& state) {
    const auto frame = state.range(0);
    const auto frames = state.range(1) / frame;
    std::vector<unsigned char> data(static_cast<std::size_t>(frame), 0x5a);
    for (auto _ : state) {
        Nelo::FileBuffer buffer;
        for (std::int64_t i = 0; i < frames; ++i) buffer.Append(data.data(), static_cast<std::uint64_t>(frame));
        benchmark::DoNotOptimize(buffer.Size());
    }
    state.SetBytesProcessed(state.iterations() * frames * frame);
    state.counters["appends"] = static_cast<double>(frames);
}
BENCHMARK(BM_FileBufferAppend)
    ->Args({SMALL_FRAME, UP_TO_LIMIT})
    ->Args({SMALL_FRAME, PAST_LIMIT})
    ->Args({LARGE_FRAME, UP_TO_LIMIT})
    ->Args({LARGE_FRAME, PAST_LIMIT})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same appends below the limit into a block resized to the exact new
// size each time.
void BM_ExactResizeAppend(benchmark::State& state) {
    const auto frame = state.range(0);
    const auto frames = state.range(1) / frame;
    std::vector<unsigned char> data(static_cast<std::size_t>(frame), 0x5a);
    for (auto _ : state) {
        Nelo::Memory block;
        for (std::int64_t i = 0; i < frames; ++i) {
            std::uint32_t size = block.Size();
            block.Resize(size + static_cast<std::uint32_t>(frame), true, false);
            block.CopyFrom(data.data(), static_cast<std::uint32_t>(frame), size);
        }
        benchmark::DoNotOptimize(block.Data());
    }
    state.SetBytesProcessed(state.iterations() * frames * frame);
}
BENCHMARK(BM_ExactResizeAppend)
    ->Args({SMALL_FRAME, UP_TO_LIMIT})
    ->Args({LARGE_FRAME, UP_TO_LIMIT})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
