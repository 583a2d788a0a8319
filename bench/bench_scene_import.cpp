// The import of a RIB scene with many lights, without edit rules and with a
// rules file of 50 and 500 lines: every parameter of every light looks its
// edit rule up, so the rules must cost little per parameter.
// Run by hand from the optimised tree:
//   build/release/bench/bench_scene_import

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "apps/lighting/import/rib_processor.h"
#include "apps/lighting/scene/edit_resources.h"
#include "apps/lighting/scene/scene.h"

namespace {

constexpr int LIGHTS = 5000;

// A folder with a spot light shader, a scene of LIGHTS spot lights and a home
// folder per rules count.
class LightScene {
public:
    LightScene() {
        folder_ = (std::filesystem::temp_directory_path() / "bench_scene_import_XXXXXX").string();
        if (mkdtemp(folder_.data()) == nullptr) std::abort();
        std::ofstream(folder_ + "/spot.sl") << "light\nspot(\n"
                                               "\tfloat intensity = 1;\n"
                                               "\tcolor lightcolor = 1;\n"
                                               "\tpoint from = point \"shader\" (0,0,0);\n"
                                               "\tpoint to = point \"shader\" (0,0,1);\n"
                                               "\tfloat coneangle = 0.5;\n"
                                               "\tfloat conedeltaangle = 0.05;\n"
                                               "\tfloat beamdistribution = 2;)\n"
                                               "{\n"
                                               "\tuniform vector A = (to - from) / length(to - from);\n"
                                               "\tilluminate(from, A, coneangle)\n"
                                               "\t\tCl = intensity * lightcolor / (L.L);\n"
                                               "}\n";
        std::ofstream rib(Rib());
        rib << "Option \"searchpath\" \"shader\" [\"" << folder_ << ":&\"]\n"
            << "Projection \"perspective\" \"fov\" [40]\nWorldBegin\n";
        for (int i = 1; i <= LIGHTS; ++i)
            rib << "LightSource \"spot\" " << i << " \"from\" [" << i % 7 << " 1 2] \"intensity\" [0.5]\n";
        rib << "WorldEnd\n";
    }
    ~LightScene() { std::filesystem::remove_all(folder_); }

    std::string Rib() const { return folder_ + "/scene.rib"; }

    // A home folder whose rules file has the given number of lines: ranges for
    // float parameters of names that no light has, the last few for names it has.
    std::string Home(int rules) const {
        const std::string home = folder_ + "/home_" + std::to_string(rules);
        std::filesystem::create_directories(home);
        if (rules > 0) {
            std::ofstream out(home + "/.kw_vireo_edit_resources");
            for (int i = 0; i < rules; ++i) {
                if (i % 100 == 99)
                    out << "float-cone*:range=0:" << i << "\n";
                else
                    out << "float-gain_" << i << "*:range=0:" << i << "\n";
            }
        }
        return home;
    }

private:
    std::string folder_;
};

const LightScene& Scene() {
    static const LightScene scene;
    return scene;
}

void BM_ImportLights(benchmark::State& state) {
    const LightScene& scene = Scene();
    const std::string home = scene.Home(static_cast<int>(state.range(0)));
    setenv("HOME", home.c_str(), 1);
    for (auto _ : state) {
        // Each run reads the rules file once, as a new process would.
        Nelo::Kestrel::EditResources::ForgetRuleLines();
        Nelo::Kestrel::Scene objects;
        Nelo::Kestrel::ImportRib(objects, scene.Rib());
        benchmark::DoNotOptimize(objects.objects.Number());
    }
    Nelo::Kestrel::EditResources::ForgetRuleLines();
    state.counters["lights"] = LIGHTS;
}
BENCHMARK(BM_ImportLights)->Arg(0)->Arg(50)->Arg(500)->ArgName("rules")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
