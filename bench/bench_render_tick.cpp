// The progressive refinement as the application drives it: the render
// system updated on a 10 ms tick, the view repainted into a 640 x 480
// pbuffer after every update that brought or sent a tile, against one
// zero-delay stand-in renderer; and the repaint of the refined view beside
// one textured quad of the view's size. Needs an X server with GLX: run
// under xvfb-run, from the optimised tree.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <GL/gl.h>

#include "apps/lighting/render/progressive_buffer.h"
#include "apps/lighting/render/renderer.h"
#include "apps/lighting/render/system.h"
#include "apps/lighting/render/tcp_socket.h"
#include "bench/render_bench.h"
#include "gl/gl_buffer.h"
#include "gl/gl_display.h"
#include "gl/gl_texture.h"
#include "gl/primitives.h"

namespace {

using Nelo::bench::FreePort;

using Nelo::Box2f;
using Nelo::Box2i;
using Nelo::Image;
using Nelo::PixelFormat;
using Nelo::ProgressiveBuffer;
using Nelo::Vector2;
using Clock = std::chrono::steady_clock;

const PixelFormat BYTE4(4, Nelo::BYTE_COMPONENT);
const Vector2<int> VIEW(640, 480);
constexpr auto TICK = std::chrono::milliseconds(10);

// The display and a current pbuffer of the view's size for the whole run,
// set up for drawing in view pixels.
struct Target {
    Nelo::GlDisplay display{std::getenv("DISPLAY")};
    Nelo::GlPbuffer buffer{&display, VIEW, true, false, 8, 24, 0, false};
    Target() {
        buffer.MakeCurrent();
        glViewport(0, 0, VIEW.x, VIEW.y);
        buffer.Ortho2D();
        glDisable(GL_DEPTH_TEST);
    }
};

Target& GlTarget() {
    static Target target;
    return target;
}

Image Patterned(const Vector2<int>& size, int seed) {
    Image image(size, BYTE4);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            unsigned char* p = image.PixelAddress(Vector2<int>(x, y));
            p[0] = static_cast<unsigned char>(seed * 37 + x);
            p[1] = static_cast<unsigned char>(seed * 11 + y);
            p[2] = static_cast<unsigned char>(seed * 73);
            p[3] = 255;
        }
    return image;
}

// The whole refinement of the default view in the application's tick, one
// host; seconds until nothing is outstanding.
void BM_RefinementInTicks(benchmark::State& state) {
    GlTarget();
    const Nelo::bench::EmptyScene scene("bench_render_tick");
    if (scene.rib.empty()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    long long tiles = 0, ticks = 0, repaints = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Nelo::Trick::System::SetNextPort(FreePort());
        auto system = std::make_unique<Nelo::Trick::System>();
        auto view = std::make_unique<Nelo::Trick::View>(system.get());
        view->SetSize(VIEW);
        system->AddRenderer(std::make_unique<Nelo::Trick::Renderer>(
            std::vector<Nelo::String>{"/usr/bin/python3", NELO_STANDIN_RENDER, "--port", std::to_string(system->Port()),
                                      "--pattern", "seq", "--record", scene.folder, scene.rib}));
        while (system->Hosts().empty()) system->Update();
        state.ResumeTiming();
        auto tick = Clock::now();
        for (bool finished = false; !finished;) {
            ++ticks;
            if (system->Update()) {
                glClear(GL_COLOR_BUFFER_BIT);
                view->Draw();
                glFinish();
                ++repaints;
            }
            finished = view->Buffer()->InsertionCounter() > 0;
            for (const auto& host : system->Hosts()) finished = finished && !host->Busy();
            finished = finished && view->Buffer()->Work().empty();
            // The next tick comes a tick after this one, or at once when the
            // work took longer.
            tick += TICK;
            const auto now = Clock::now();
            if (tick > now)
                std::this_thread::sleep_until(tick);
            else
                tick = now;
        }
        tiles += view->Buffer()->InsertionCounter();
        state.PauseTiming();
        view.reset();
        system.reset();
        std::remove((scene.folder + "/record.jsonl").c_str());
        state.ResumeTiming();
    }
    state.counters["tiles"] = double(tiles) / double(state.iterations());
    state.counters["ticks"] = double(ticks) / double(state.iterations());
    state.counters["repaints"] = double(repaints) / double(state.iterations());
}
BENCHMARK(BM_RefinementInTicks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The repaint of the fully refined default view.
void BM_RefinedRepaint(benchmark::State& state) {
    GlTarget();
    ProgressiveBuffer buffer(Vector2<int>(VIEW.x + 1, VIEW.y + 1), 5, 64, 3);
    int seed = 0;
    for (int l = 0; l < buffer.LevelCount(); ++l) {
        const Vector2<int> n = buffer.GetLevel(l).tiles.Extents();
        for (int y = 0; y < n.y; ++y)
            for (int x = 0; x < n.x; ++x) {
                const Box2i box = buffer.GetLevel(l).TileBox(Vector2<int>(x, y), 64);
                if (!box.IsEmpty()) buffer.Insert(l, box, Patterned(box.Size(), ++seed));
            }
    }
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        buffer.Draw();
        glFinish();
    }
}
BENCHMARK(BM_RefinedRepaint)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One textured quad of the view's size: what drawing the visible texels
// costs at the least.
void BM_OneTexturedQuad(benchmark::State& state) {
    GlTarget();
    Nelo::GlTexture texture(VIEW, GL_RGBA8, Nelo::GL_TEXTURE_RECTANGLE_TARGET, true);
    texture.Upload(Patterned(VIEW, 1), Box2i(0, 0, VIEW.x, VIEW.y), true);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        texture.Enable(true);
        Nelo::GlDrawTexturedBox(Box2f(0, 0, float(VIEW.x), float(VIEW.y)),
                                Box2f(0.5f, 0.5f, float(VIEW.x) + 0.5f, float(VIEW.y) + 0.5f));
        texture.Disable();
        glFinish();
    }
}
BENCHMARK(BM_OneTexturedQuad)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
