// Throughput of the binary and text paths of the streams: binary reads go
// straight to the stream buffer, memory streams grow geometrically, and
// raw-binary arrays come in one read.

#include <benchmark/benchmark.h>

#include <vector>

#include "core/memory_stream.h"

namespace {

// 65,536 ints of 4 bytes each, so every pass counts 262,144 bytes.
constexpr int COUNT = 1 << 16;

// Writes 0 to COUNT-1 in binary, byte-swapped when asked; the stream is given the block and fills
// it as it grows.
Nelo::Memory BinaryInts(bool swap) {
    Nelo::Memory block;
    Nelo::MemoryOutputStream out(&block, true);
    out.SetBinary(true);
    if (swap) out.SetSwap();
    for (int i = 0; i < COUNT; ++i) out << i;
    return block;
}

void BM_WriteBinaryInts(benchmark::State& state) {
    for (auto _ : state) {
        // Each iteration starts from an empty block, so the timing includes the growth of the
        // memory stream.
        Nelo::Memory block = BinaryInts(state.range(0) != 0);
        benchmark::DoNotOptimize(block.Data());
    }
    state.SetBytesProcessed(state.iterations() * COUNT * 4);
}
BENCHMARK(BM_WriteBinaryInts)->Arg(0)->Arg(1);

void BM_ReadBinaryInts(benchmark::State& state) {
    bool swap = state.range(0) != 0;
    // The block is built once outside the timed loop; the reader uses the same swap setting as the
    // writer, so the values come back unchanged.
    Nelo::Memory block = BinaryInts(swap);
    for (auto _ : state) {
        Nelo::MemoryInputStream in(&block);
        in.SetBinary(true);
        if (swap) in.SetSwap();
        int value = 0;
        long long sum = 0;
        for (int i = 0; i < COUNT; ++i) {
            in >> value;
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * COUNT * 4);
}
BENCHMARK(BM_ReadBinaryInts)->Arg(0)->Arg(1);

void BM_ReadRawBinaryArray(benchmark::State& state) {
    Nelo::Memory block = BinaryInts(false);
    std::vector<int> values(COUNT);
    for (auto _ : state) {
        Nelo::MemoryInputStream in(&block);
        in.SetBinary(true);
        // The whole array arrives through a single Read call instead of COUNT separate
        // extractions.
        in.Read(values.data(), COUNT * 4, true);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetBytesProcessed(state.iterations() * COUNT * 4);
}
BENCHMARK(BM_ReadRawBinaryArray);

void BM_ReadLines(benchmark::State& state) {
    Nelo::String text;
    for (int i = 0; i < 4096; ++i) text += "a line of text of moderate length, as in a shader source\n";
    for (auto _ : state) {
        Nelo::StringInputStream in(text);
        std::size_t total = 0;
        while (in) total += Nelo::ReadLine(in).size();
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadLines);

void BM_MemoryHexText(benchmark::State& state) {
    Nelo::Memory block = BinaryInts(false);
    for (auto _ : state) {
        Nelo::StringOutputStream out;
        // Writes the block as text, then reads it back into a fresh copy, timing both directions.
        out << block;
        Nelo::StringInputStream in(out.String());
        Nelo::Memory copy;
        in >> copy;
        benchmark::DoNotOptimize(copy.Data());
    }
    // The bytes counted are the binary size of the block, not the length of the text it becomes.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(block.Size()));
}
BENCHMARK(BM_MemoryHexText);

}  // namespace

BENCHMARK_MAIN();
