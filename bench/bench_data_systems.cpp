// Filling the data dialogue's icon view: listing a folder of 1000 entries,
// reading each entry's metadata and building its picture and label, with
// and without ".meta" side files beside the entries.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <QtWidgets/QApplication>

#include "core/file_system.h"
#include "facet/data/data_dialogue.h"
#include "facet/data/file_data_system.h"
#include "image/image.h"

namespace {

constexpr int ENTRIES = 1000;

// A folder of ENTRIES empty files, removed at exit.
class Folder {
public:
    // mkdtemp makes a unique directory, and the program aborts if that fails. Entries alternate
    // between .rib and .jpg names.
    explicit Folder(bool side_files) {
        char pattern[] = "/tmp/nelo_bench_fill_XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        path_ = pattern;
        Nelo::FileDataSystem system;
        Nelo::Image icon(Nelo::Vector2<int>(16, 16), Nelo::PixelFormat(4, Nelo::BYTE_COMPONENT));
        std::fill(icon.Data(), icon.Data() + 16 * 16 * 4, static_cast<unsigned char>(128));
        for (int i = 0; i < ENTRIES; ++i) {
            const std::string name = path_ + "/shot_" + std::to_string(i) + (i % 2 ? ".jpg" : ".rib");
            // Each entry is written holding the single byte 'x'.
            std::ofstream(name).put('x');
            if (side_files) {
                // With side files, each entry gets a title property and a 16 x 16 mid-grey icon
                // named "main" through File.
                const Nelo::File file(system.LocationFromPath(name));
                file.SetProperty("title", "Shot " + std::to_string(i));
                file.SetIcon(icon, "main");
            }
        }
    }
    ~Folder() {
        std::error_code ignored;
        // Removal errors are ignored so that teardown at exit cannot throw.
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

void BM_FillIconView(benchmark::State& state) {
    // Being static, both folders are built once, on the first run, shared by every run, and
    // removed when the statics are destroyed at exit.
    static const Folder plain(false);
    static const Folder described(true);
    const Folder& folder = state.range(0) ? described : plain;
    Nelo::FileDataSystem system;
    // The view is built outside the loop, so only Fill is timed.
    Nelo::Facet::Data::IconView view(Nelo::Facet::WidgetArguments{}, system.LocationFromPath(folder.Path()));
    for (auto _ : state) {
        view.Fill();
        benchmark::DoNotOptimize(view.Number());
    }
    // Items per second counts folder entries.
    state.SetItemsProcessed(state.iterations() * ENTRIES);
    state.SetLabel(state.range(0) ? "side files" : "no side files");
}
BENCHMARK(BM_FillIconView)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Widgets without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Unknown arguments end the program with status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
