// The progressive refinement link: Insert per level factor, Dispatch over 1
// and 4 views and over about 5,000 outstanding tiles (with the memory it
// allocates), the longest Update while another user holds 1,000 connections
// or opens and closes them, and a whole static refinement of a 640 x 480
// view against the stand-in renderer at zero delay with 1, 2 and 4 hosts
// (tiles per second), beside a plain loopback transfer of the same
// 128,884,236 reply bytes. Needs an X server with GLX (the levels are
// textures): run under xvfb-run, from the optimised tree; the other user's
// benchmark needs the superuser and a network namespace of its own
// (unshare -n), since it fills the loopback's tables.

#include <benchmark/benchmark.h>

#include <chrono>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <GL/gl.h>

#include "apps/lighting/render/progressive_buffer.h"
#include "apps/lighting/render/renderer.h"
#include "apps/lighting/render/system.h"
#include "apps/lighting/render/tcp_socket.h"
#include "apps/lighting/render/tests/other_user_child.h"
#include "bench/render_bench.h"
#include "gl/gl_buffer.h"
#include "gl/gl_display.h"

namespace {

// Every allocation of the program is counted, so that a benchmark can tell
// how much memory one call asks for.
std::atomic<long long> allocation_count{0};
std::atomic<long long> allocation_bytes{0};

void* Allocate(std::size_t size) {
    allocation_count.fetch_add(1, std::memory_order_relaxed);
    allocation_bytes.fetch_add(static_cast<long long>(size), std::memory_order_relaxed);
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

using Nelo::bench::FreePort;

using Nelo::Box2i;
using Nelo::Image;
using Nelo::PixelFormat;
using Nelo::ProgressiveBuffer;
using Nelo::Vector2;

const PixelFormat BYTE4(4, Nelo::BYTE_COMPONENT);
constexpr long long FULL_REFINEMENT_BYTES = 128884236;

// The display and a current pbuffer for the whole run.
struct Target {
    Nelo::GlDisplay display{std::getenv("DISPLAY")};
    Nelo::GlPbuffer buffer{&display, Vector2<int>(64, 64), true, false, 8, 24, 0, false};
    Target() { buffer.MakeCurrent(); }
};

Target& GlTarget() {
    static Target target;
    return target;
}

Image Grey(const Vector2<int>& size) {
    Image image(size, BYTE4);
    std::memset(image.Data(), 128, std::size_t(size.x) * std::size_t(size.y) * 4);
    return image;
}

// One tile of the default view's buffer into the level of the given factor.
void BM_Insert(benchmark::State& state) {
    GlTarget();
    ProgressiveBuffer buffer(Vector2<int>(641, 481), 5, 64, 3);
    const int factor = int(state.range(0));
    const int level = factor == 1 ? 4 : factor == 2 ? 5 : factor == 4 ? 6 : 7;
    const Box2i box = buffer.GetLevel(level).TileBox(Vector2<int>(1, 1), 64);
    const Image tile = Grey(box.Size());
    for (auto _ : state) buffer.Insert(level, box, tile);
    glFinish();
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::to_string(box.Size().x) + " x " + std::to_string(box.Size().y) + " samples");
}
BENCHMARK(BM_Insert)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

// One Dispatch with one idle host while every view has the tiles of one
// level outstanding below its fully arrived coarser levels: the 320
// supersampled tiles below the full-resolution level (5 levels arrived), or
// the 4,880 of the finest level (7 arrived); between two the host's request
// is read and answered outside the timing. The counters give the memory
// that one Dispatch allocates.
void BM_Dispatch(benchmark::State& state) {
    GlTarget();
    Nelo::Trick::System::SetNextPort(FreePort());
    Nelo::Trick::System system;
    std::vector<std::unique_ptr<Nelo::Trick::View>> views;
    for (int i = 0; i < state.range(0); ++i) views.push_back(std::make_unique<Nelo::Trick::View>(&system));
    system.Update();
    for (auto& view : views) {
        ProgressiveBuffer& buffer = *view->Buffer();
        for (int l = 0; l < state.range(1); ++l) {
            const Vector2<int> n = buffer.GetLevel(l).tiles.Extents();
            for (int y = 0; y < n.y; ++y)
                for (int x = 0; x < n.x; ++x) {
                    const Box2i box = buffer.GetLevel(l).TileBox(Vector2<int>(x, y), 64);
                    buffer.Insert(l, box, Grey(box.Size()));
                }
        }
    }
    std::size_t outstanding = 0;
    for (auto& view : views) outstanding += view->Buffer()->Work().size();
    Nelo::TcpSocket peer("127.0.0.1", system.Port(), false);
    while (system.Hosts().empty()) system.AcceptHosts();
    std::vector<char> bytes(1 << 22);
    long long allocations = 0, allocated = 0;
    for (auto _ : state) {
        const long long count_before = allocation_count, bytes_before = allocation_bytes;
        const bool sent = system.Dispatch();
        allocations += allocation_count - count_before;
        allocated += allocation_bytes - bytes_before;
        if (!sent) {
            state.SkipWithError("no request sent");
            break;
        }
        state.PauseTiming();
        // Read the request, answer it with its level's tile and let the host
        // take the reply.
        char request[80];
        int got = 0;
        while (got < 80) got += peer.Read(request + got, 80 - got);
        std::int32_t size[2];
        std::memcpy(size, request + 68, 8);
        peer.Write(bytes.data(), size[0] * size[1] * 4);
        while (system.Hosts()[0]->Busy()) system.Hosts()[0]->Poll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
    const double iterations = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["outstanding"] = double(outstanding);
    state.counters["allocs/dispatch"] = double(allocations) / iterations;
    state.counters["bytes/dispatch"] = double(allocated) / iterations;
}
BENCHMARK(BM_Dispatch)->Args({1, 5})->Args({4, 5})->Args({1, 7})->Iterations(1000)->Unit(benchmark::kMicrosecond);

// The longest Update while another user (uid 65534) holds 1,000 connections
// to the link (0) or connects and closes again as fast as it can (1), over
// 3 seconds of updates with one view and no renderer.
void BM_UpdateBesideOtherUser(benchmark::State& state) {
    GlTarget();
    for (auto _ : state) {
        state.PauseTiming();
        Nelo::Trick::System::SetNextPort(FreePort());
        Nelo::Trick::System system;
        Nelo::Trick::View view(&system);
        system.Update();
        Nelo::testing::OtherUserChild other(state.range(0) == 0 ? Nelo::testing::HoldConnections(system.Port(), 1000)
                                                                : Nelo::testing::ConnectAndClose(system.Port()));
        if (const std::string why = other.Wait(); !why.empty()) {
            state.SkipWithError(why.c_str());
            return;
        }
        state.ResumeTiming();
        std::chrono::steady_clock::duration longest{};
        long long updates = 0;
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
             std::chrono::steady_clock::now() < end; ++updates) {
            const auto start = std::chrono::steady_clock::now();
            system.Update();
            longest = std::max(longest, std::chrono::steady_clock::now() - start);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        state.counters["longest update ms"] = std::chrono::duration<double, std::milli>(longest).count();
        state.counters["updates"] = double(updates);
        state.counters["hosts"] = double(system.Hosts().size());
    }
}
BENCHMARK(BM_UpdateBesideOtherUser)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The whole refinement of the default view; tiles per second.
void BM_FullRefinement(benchmark::State& state) {
    GlTarget();
    const Nelo::bench::EmptyScene scene("bench_render_link");
    if (scene.rib.empty()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    long long tiles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Nelo::Trick::System::SetNextPort(FreePort());
        auto system = std::make_unique<Nelo::Trick::System>();
        auto view = std::make_unique<Nelo::Trick::View>(system.get());
        system->AddRenderer(std::make_unique<Nelo::Trick::Renderer>(std::vector<Nelo::String>{
            "/usr/bin/python3", NELO_STANDIN_RENDER, "--port", std::to_string(system->Port()), "--pattern", "seq",
            "--hosts", std::to_string(state.range(0)), "--record", scene.folder, scene.rib}));
        while (system->Hosts().size() < std::size_t(state.range(0))) system->Update();
        state.ResumeTiming();
        for (bool finished = false; !finished;) {
            system->Update();
            finished = view->Buffer()->InsertionCounter() > 0;
            for (const auto& host : system->Hosts()) finished = finished && !host->Busy();
            finished = finished && view->Buffer()->Work().empty();
        }
        tiles += view->Buffer()->InsertionCounter();
        state.PauseTiming();
        view.reset();
        system.reset();
        std::remove((scene.folder + "/record.jsonl").c_str());
        state.ResumeTiming();
    }
    state.counters["tiles/s"] = benchmark::Counter(double(tiles), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(state.iterations() * FULL_REFINEMENT_BYTES);
}
BENCHMARK(BM_FullRefinement)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The same bytes over a loopback connection, written by a thread in 64 KiB
// pieces and read as the link reads.
void BM_PlainTransfer(benchmark::State& state) {
    for (auto _ : state) {
        Nelo::TcpSocket listener("127.0.0.1", 0, true);
        std::thread writer([port = listener.Port()] {
            Nelo::TcpSocket socket("127.0.0.1", port, false);
            std::vector<char> piece(1 << 16);
            for (long long sent = 0; sent < FULL_REFINEMENT_BYTES;) {
                const int length = int(std::min<long long>(piece.size(), FULL_REFINEMENT_BYTES - sent));
                socket.Write(piece.data(), length);
                sent += length;
            }
        });
        auto reader = listener.Accept();
        std::vector<char> buffer(1 << 16);
        for (long long received = 0; received < FULL_REFINEMENT_BYTES;)
            received += reader->Read(buffer.data(), int(buffer.size()));
        writer.join();
    }
    state.SetBytesProcessed(state.iterations() * FULL_REFINEMENT_BYTES);
}
BENCHMARK(BM_PlainTransfer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
