// The rewrite of a RIB scene for the renderer, against reading the same file
// with the plain graphics-state processor: the rewrite has the parser copy
// the text of every token into the one text it hands over, through the
// parser's plain-number shortcut too.
// Run by hand from the optimised tree:
//   build/release/bench/bench_trick
// NELO_BENCH_TRICK_MB sets the size of the generated scene (default 64; a
// few hundred is the size of a production scene). Peak memory is reported
// as the process's maximum resident size after each benchmark.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "apps/lighting/render/system.h"
#include "apps/lighting/render/trick_object.h"
#include "apps/lighting/render/trick_parser.h"
#include "apps/lighting/scene/scene.h"
#include "rib/rib_parser.h"
#include "rib/rib_processor.h"

namespace {

// Mesh requests as exporters write them, each under a surface whose trick
// variant declares a colour and a float.
class TrickScene {
public:
    TrickScene() {
        folder_ = (std::filesystem::temp_directory_path() / "bench_trick_XXXXXX").string();
        if (mkdtemp(folder_.data()) == nullptr) std::abort();
        std::filesystem::create_directories(folder_ + "/shaders/trick");
        std::ofstream(folder_ + "/shaders/trick/paint.sl")
            << "surface paint(float kw_vireo_offset = 1;)\n{\n"
               "    uniform color Cs=color kw_vireo_variable(kw_vireo_offset+0); // DEFAULT 1\n"
               "    uniform float Kd=float kw_vireo_variable(kw_vireo_offset+3); // DEFAULT 0.5\n}\n";
        long megabytes = 64;
        if (const char* size = std::getenv("NELO_BENCH_TRICK_MB")) megabytes = std::max(1L, std::atol(size));
        Write(megabytes << 20);
    }
    ~TrickScene() { std::filesystem::remove_all(folder_); }

    std::string Rib() const { return folder_ + "/scene.rib"; }
    const std::string& Folder() const { return folder_; }
    long Bytes() const { return bytes_; }

private:
    void Write(long wanted) {
        std::ofstream out(Rib(), std::ios::binary);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> unit(-1, 1);
        char number[32];
        out << "Option \"searchpath\" \"shader\" [\"" << folder_ << "/shaders/plain:&\"]\n"
            << "Format 640 480 1\nProjection \"perspective\" \"fov\" [40]\nTranslate 0 0 10\nWorldBegin\n";
        const int side = 64;
        for (int mesh = 0; static_cast<long>(out.tellp()) < wanted; ++mesh) {
            // The variable table holds 1000 offsets: a few hundred surfaces.
            if (mesh < 200) out << "Surface \"paint\" \"Cs\" [1 0.5 0.25]\n";
            out << "AttributeBegin\nTranslate " << mesh % 10 << " 0 0\nPointsPolygons [";
            for (int i = 0; i < side * side; ++i) out << "4 ";
            out << "]\n[";
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    const int corner = y * (side + 1) + x;
                    out << corner << ' ' << corner + 1 << ' ' << corner + side + 2 << ' ' << corner + side + 1 << ' ';
                }
            out << "]\n\"P\" [";
            for (int i = 0; i < 3 * (side + 1) * (side + 1); ++i) {
                int length = std::snprintf(number, sizeof number, "%.6f ", unit(random));
                out.write(number, length);
            }
            out << "]\nAttributeEnd\n";
        }
        out << "WorldEnd\n";
        bytes_ = static_cast<long>(out.tellp());
    }

    std::string folder_;
    long bytes_ = 0;
};

const TrickScene& Scene() {
    static const TrickScene scene;
    return scene;
}

void ReportPeak(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ParseOnly(benchmark::State& state) {
    const TrickScene& scene = Scene();
    for (auto _ : state) {
        Nelo::RibProcessor processor;
        Nelo::RibParser parser(scene.Rib(), &processor);
        parser.Parse();
    }
    state.SetBytesProcessed(state.iterations() * scene.Bytes());
    ReportPeak(state);
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Rewrite(benchmark::State& state) {
    const TrickScene& scene = Scene();
    for (auto _ : state) {
        state.PauseTiming();
        {
            Nelo::TcpSocket probe("127.0.0.1", 0, true);
            Nelo::Trick::System::SetNextPort(probe.Port());
        }
        state.ResumeTiming();
        Nelo::Kestrel::Scene objects;
        Nelo::Kestrel::TrickObject trick;
        Nelo::Kestrel::TrickParser parser(&objects, &trick, scene.Rib());
        benchmark::DoNotOptimize(parser.Text().size());
    }
    state.SetBytesProcessed(state.iterations() * scene.Bytes());
    ReportPeak(state);
}
BENCHMARK(BM_Rewrite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
