// RIB reading speed on a generated mesh scene, beside a baseline that only
// splits the same file into words. Run by hand from the optimised tree:
//   build/release/bench/bench_rib
// NELO_BENCH_RIB_MB sets the size of the generated scene (default 32).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "rib/rib_parser.h"
#include "rib/rib_processor.h"
#include "rib/rib_tokeniser.h"

namespace {

// A scene of grid meshes as exporters write them: points, normals and
// texture coordinates with six decimals, in requests of a few hundred kB.
class MeshScene {
public:
    MeshScene() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench_rib_XXXXXX").string();
        int descriptor = mkstemp(pattern.data());
        if (descriptor < 0) std::abort();
        close(descriptor);
        path_ = pattern;
        long megabytes = 32;
        if (const char* size = std::getenv("NELO_BENCH_RIB_MB")) megabytes = std::max(1L, std::atol(size));
        Write(megabytes << 20);
    }
    ~MeshScene() { std::remove(path_.c_str()); }

    const std::string& Path() const { return path_; }
    long Bytes() const { return bytes_; }

private:
    void Write(long wanted) {
        std::ofstream out(path_, std::ios::binary);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> unit(-1, 1);
        char number[32];
        auto put = [&](float value) {
            int length = std::snprintf(number, sizeof number, "%.6f ", value);
            out.write(number, length);
        };
        out << "##RenderMan RIB\nversion 3.03\nDisplay \"mesh.tif\" \"file\" \"rgba\"\nFormat 640 480 1\n"
               "Projection \"perspective\" \"fov\" 40\nTranslate 0 0 10\nWorldBegin\n";
        const int side = 64;  // quads per grid side
        for (int mesh = 0; static_cast<long>(out.tellp()) < wanted; ++mesh) {
            out << "AttributeBegin\nAttribute \"identifier\" \"name\" [\"mesh" << mesh << "\"]\nTranslate "
                << mesh % 10 << " 0 0\nSurface \"plastic\" \"Kd\" [0.5]\nPointsPolygons [";
            for (int i = 0; i < side * side; ++i) out << "4 ";
            out << "]\n[";
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    int corner = y * (side + 1) + x;
                    out << corner << ' ' << corner + 1 << ' ' << corner + side + 2 << ' ' << corner + side + 1
                        << ' ';
                }
            const int points = (side + 1) * (side + 1);
            out << "]\n\"P\" [";
            for (int i = 0; i < 3 * points; ++i) put(unit(random));
            out << "]\n\"N\" [";
            for (int i = 0; i < 3 * points; ++i) put(unit(random));
            out << "]\n\"st\" [";
            for (int i = 0; i < 2 * points; ++i) put(unit(random));
            out << "]\nAttributeEnd\n";
        }
        out << "WorldEnd\n";
        bytes_ = static_cast<long>(out.tellp());
    }

    std::string path_;
    long bytes_ = 0;
};

const MeshScene& Scene() {
    static const MeshScene scene;
    return scene;
}

// A small RIB file written once by the given writer, removed at exit.
class GeneratedFile {
public:
    template <typename Writer>
    explicit GeneratedFile(Writer write) {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench_rib_XXXXXX").string();
        int descriptor = mkstemp(pattern.data());
        if (descriptor < 0) std::abort();
        close(descriptor);
        path_ = pattern;
        std::ofstream out(path_, std::ios::binary);
        write(out);
        bytes_ = static_cast<long>(out.tellp());
    }
    ~GeneratedFile() { std::remove(path_.c_str()); }

    const std::string& Path() const { return path_; }
    long Bytes() const { return bytes_; }

private:
    std::string path_;
    long bytes_ = 0;
};

// One string of 16 MB: scanning time must grow linearly with a token.
const GeneratedFile& LongString() {
    static const GeneratedFile file([](std::ofstream& out) {
        out << "Surface \"" << std::string(16 << 20, 's') << "\"\nSphere 1 -1 1 360\n";
    });
    return file;
}

// 100,000 attribute blocks under the given number of lights.
void WriteLitBlocks(std::ofstream& out, int lights) {
    out << "WorldBegin\n";
    for (int i = 0; i < lights; ++i)
        out << "LightSource \"spotlight\" " << i
            << " \"intensity\" [1] \"lightcolor\" [1 1 1] \"from\" [0 0 0] \"to\" [0 0 1] \"coneangle\" [0.5]\n";
    for (int i = 0; i < 100000; ++i) out << "AttributeBegin\nColor [1 0 0]\nAttributeEnd\n";
    out << "WorldEnd\n";
}

const GeneratedFile& LitBlocks(int lights) {
    static const GeneratedFile none([](std::ofstream& out) { WriteLitBlocks(out, 0); });
    static const GeneratedFile hundred([](std::ofstream& out) { WriteLitBlocks(out, 100); });
    return lights == 0 ? none : hundred;
}

// The baseline: read the file in blocks and count blank-separated words.
void BM_SplitWords(benchmark::State& state) {
    const MeshScene& scene = Scene();
    std::vector<char> block(1 << 16);
    for (auto _ : state) {
        std::ifstream in(scene.Path(), std::ios::binary);
        long words = 0;
        bool in_word = false;
        while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
            for (std::streamsize i = 0, n = in.gcount(); i < n; ++i) {
                char c = block[static_cast<std::size_t>(i)];
                bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
                words += !blank && !in_word;
                in_word = !blank;
            }
        }
        benchmark::DoNotOptimize(words);
    }
    state.SetBytesProcessed(state.iterations() * scene.Bytes());
}
BENCHMARK(BM_SplitWords)->Unit(benchmark::kMillisecond);

// Tokens only, through the tokeniser base.
void BM_ScanTokens(benchmark::State& state) {
    const MeshScene& scene = Scene();
    for (auto _ : state) {
        Nelo::RibTokeniser tokeniser(scene.Path());
        long tokens = 0;
        while (tokeniser.Next(false).type != Nelo::RibTokeniser::END) ++tokens;
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(state.iterations() * scene.Bytes());
}
BENCHMARK(BM_ScanTokens)->Unit(benchmark::kMillisecond);

// The whole reader: requests decoded and handed to a processor.
template <typename Processor>
void BM_Parse(benchmark::State& state) {
    const MeshScene& scene = Scene();
    for (auto _ : state) {
        Processor processor;
        Nelo::RibParser parser(scene.Path(), &processor);
        parser.Parse();
    }
    state.SetBytesProcessed(state.iterations() * scene.Bytes());
}
BENCHMARK(BM_Parse<Nelo::RibSimpleProcessor>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse<Nelo::RibProcessor>)->Unit(benchmark::kMillisecond);

// The whole reader on one 16 MB string, in MB/s beside the mesh scene.
void BM_ParseLongString(benchmark::State& state) {
    const GeneratedFile& file = LongString();
    for (auto _ : state) {
        Nelo::RibSimpleProcessor processor;
        Nelo::RibParser parser(file.Path(), &processor);
        parser.Parse();
    }
    state.SetBytesProcessed(state.iterations() * file.Bytes());
}
BENCHMARK(BM_ParseLongString)->Unit(benchmark::kMillisecond);

// The graphics state through 100,000 attribute blocks, without lights and
// under 100 lights: saving the attributes must not copy the lights.
void BM_AttributeBlocks(benchmark::State& state) {
    const GeneratedFile& file = LitBlocks(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Nelo::RibProcessor processor;
        Nelo::RibParser parser(file.Path(), &processor);
        parser.Parse();
    }
    state.SetBytesProcessed(state.iterations() * file.Bytes());
}
BENCHMARK(BM_AttributeBlocks)->Arg(0)->Arg(100)->ArgName("lights")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
