// Writing 1 M grids of 16 x 16 points with four channels ("control", "P",
// "Cs", "alpha": 8 floats a point, about 8 KB a grid) through the grid-stream
// file, against stdio writing the same fields with fwrite. The grids go to
// files of 50 000 grids in TMPDIR (else /var/tmp), each removed once
// written, so that no more than about 400 MB is ever on disk; removing a
// file and opening the next is not timed.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "plugins/gridstream/geo_stream.h"

// The plug-in's state asks the renderer for its file name; the benchmark
// writes through the file directly and never creates that state.
extern "C" int RxOption(const char*, void*, int, int*, int*) { return 1; }

namespace {

using Vireo::GeoStream::ChannelSet;
using Vireo::GeoStream::File;
using Vireo::GeoStream::GridSize;

constexpr GridSize GRID{16, 16};
constexpr std::int64_t GRIDS = 1'000'000;
constexpr std::int64_t GRIDS_A_FILE = 50'000;
// Header, four ids and 8 floats a point in the data file; an index entry.
constexpr std::uint64_t BYTES_A_GRID = 12 + 4 * (4 + 8 * GRID.Points()) + 20;

std::string Folder() {
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/var/tmp";
}

std::string Name() { return Folder() + "/bench_grid_stream_" + std::to_string(getpid()); }

ChannelSet Grid() {
    ChannelSet set;
    const std::size_t points = GRID.Points();
    for (std::size_t i = 0; i < points; ++i) {
        const float u = float(i % GRID.nu), v = float(i / GRID.nu);
        const bool mark = i == GRID.nu - 1 || i == (GRID.nv - 1) * GRID.nu;
        set.FindChannel("control", false).values.push_back(mark ? 0.0f : 1.0f);
        for (float c : {u, v, u * v}) set.FindChannel("P", true).values.push_back(c);
        for (float c : {u / 16, v / 16, 0.5f}) set.FindChannel("Cs", true).values.push_back(c);
        set.FindChannel("alpha", false).values.push_back(1.0f);
    }
    return set;
}

void SetCounters(benchmark::State& state) {
    const double grids = double(state.iterations());
    state.counters["grids"] = benchmark::Counter(grids, benchmark::Counter::kIsRate);
    state.counters["MB"] = benchmark::Counter(grids * BYTES_A_GRID / 1e6, benchmark::Counter::kIsRate);
}

void BM_GridStreamFile(benchmark::State& state) {
    const ChannelSet set = Grid();
    const std::string name = Name();
    std::unique_ptr<File> file;
    std::int64_t in_file = GRIDS_A_FILE;
    for (auto _ : state) {
        if (in_file == GRIDS_A_FILE) {
            if (file) file->Close();
            state.PauseTiming();
            file.reset();
            std::remove(name.c_str());
            std::remove((name + ".index").c_str());
            file = std::make_unique<File>(name);
            if (!file->Open()) std::abort();
            in_file = 0;
            state.ResumeTiming();
        }
        if (!file->OutputGrid(set, GRID, 0)) std::abort();
        ++in_file;
    }
    file->Close();
    std::remove(name.c_str());
    std::remove((name + ".index").c_str());
    SetCounters(state);
}
BENCHMARK(BM_GridStreamFile)->Iterations(GRIDS)->Unit(benchmark::kMillisecond);

// The same fields, one fwrite each, to a data and an index stream.
void BM_Fwrite(benchmark::State& state) {
    const ChannelSet set = Grid();
    const std::string name = Name();
    std::FILE* data = nullptr;
    std::FILE* index = nullptr;
    std::int64_t in_file = GRIDS_A_FILE;
    std::int64_t offset = 0;
    for (auto _ : state) {
        if (in_file == GRIDS_A_FILE) {
            if (data && (std::fclose(data) != 0 || std::fclose(index) != 0)) std::abort();
            state.PauseTiming();
            std::remove(name.c_str());
            std::remove((name + ".index").c_str());
            data = std::fopen(name.c_str(), "wb");
            index = std::fopen((name + ".index").c_str(), "wb");
            if (!data || !index) std::abort();
            in_file = 0;
            offset = 0;
            state.ResumeTiming();
        }
        const float centre[3] = {7.5f, 7.5f, 56.25f};
        std::fwrite(&offset, 8, 1, index);
        std::fwrite(centre, 4, 3, index);
        const std::int32_t header[3] = {std::int32_t(GRID.nu), std::int32_t(GRID.nv), 4};
        for (std::int32_t field : header) std::fwrite(&field, 4, 1, data);
        std::int32_t id = 0;
        for (const auto& [channel_name, channel] : set.Channels()) {
            std::fwrite(&id, 4, 1, data);
            std::fwrite(channel.values.data(), 4, channel.values.size(), data);
            offset += 4 + 4 * std::int64_t(channel.values.size());
            ++id;
        }
        offset += 12;
        ++in_file;
    }
    if (std::fclose(data) != 0 || std::fclose(index) != 0) std::abort();
    std::remove(name.c_str());
    std::remove((name + ".index").c_str());
    SetCounters(state);
}
BENCHMARK(BM_Fwrite)->Iterations(GRIDS)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
