// Drawing 10,000 placed standard shapes a frame into the application's
// 512 x 512 pbuffer, beside GLU quadrics of similar triangle counts compiled
// into display lists and placed the same way. Needs an X server with GLX:
// run under xvfb-run, from the optimised tree.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include <GL/gl.h>
#include <GL/glu.h>

#include "core/errors.h"
#include "gl/gl_buffer.h"
#include "gl/gl_checks.h"
#include "gl/gl_display.h"
#include "gl/gl_timer.h"
#include "gl/matrix_builders.h"
#include "gl/standard_shapes.h"

namespace {

constexpr int SHAPES_PER_FRAME = 10000;
constexpr int BUFFER_SIZE = 512;

// The shapes the glyphs and manipulators draw, with the triangles each sends
// to GL, and the GLU stand-in's.
struct ShapeKind {
    const char* name;
    int shape;
    int triangles;
    int glu_triangles;
};

constexpr ShapeKind KINDS[4] = {
    {"sphere", 15, 128, 128},   // 8 octants of 16; gluSphere 16 slices, 5 stacks
    {"cone", 22, 46, 48},       // strip of 32 and cap of 14; gluCylinder 16 x 1 and a disk of 16
    {"cylinder", 19, 60, 64},   // strip of 32 and two caps of 14; gluCylinder 16 x 1 and two disks
    {"cube", 14, 12, 16},       // six quads; a square gluCylinder and two disks of 4
};

// The display and current pbuffer for the whole run; null when there is no X server.
struct Target {
    Nelo::GlDisplay display{std::getenv("DISPLAY")};
    Nelo::GlPbuffer buffer{&display, Nelo::Vector2<int>(BUFFER_SIZE, BUFFER_SIZE), true, false, 8, 24, 8, false};
    unsigned glu_lists = 0;

    Target() {
        buffer.MakeCurrent();
        glViewport(0, 0, BUFFER_SIZE, BUFFER_SIZE);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -1, 1, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_NORMALIZE);
        CompileGluShapes();
        Nelo::CheckGlError("");
    }

    void CompileGluShapes() {
        GLUquadric* quadric = gluNewQuadric();
        glu_lists = glGenLists(4);
        // Each spans z -1..1 about the origin, as the standard shapes do.
        const auto capped = [&](double top, int slices, bool both_ends) {
            glTranslatef(0, 0, -1);
            gluCylinder(quadric, 1, top, 2, slices, 1);
            glPushMatrix();
            glRotatef(180, 1, 0, 0);
            gluDisk(quadric, 0, 1, slices, 1);
            glPopMatrix();
            if (both_ends) {
                glTranslatef(0, 0, 2);
                gluDisk(quadric, 0, top, slices, 1);
            }
        };
        glNewList(glu_lists + 0, GL_COMPILE);
        gluSphere(quadric, 1, 16, 5);
        glEndList();
        glNewList(glu_lists + 1, GL_COMPILE);
        glPushMatrix();
        capped(0, 16, false);
        glPopMatrix();
        glEndList();
        glNewList(glu_lists + 2, GL_COMPILE);
        glPushMatrix();
        capped(1, 16, true);
        glPopMatrix();
        glEndList();
        glNewList(glu_lists + 3, GL_COMPILE);
        glPushMatrix();
        glRotatef(45, 0, 0, 1);
        glScalef(1.41421356f, 1.41421356f, 1);
        capped(1, 4, true);
        glPopMatrix();
        glEndList();
        gluDeleteQuadric(quadric);
    }
};

Target* TheTarget() {
    static std::unique_ptr<Target> target = []() -> std::unique_ptr<Target> {
        try {
            return std::make_unique<Target>();
        } catch (const std::exception&) {
            return nullptr;
        }
    }();
    return target.get();
}

// Shape i of the frame: its kind (one kind, or all four in turn when kind is
// 4) and its place on a 100 x 100 grid over the view.
const ShapeKind& KindOf(int kind, int i) { return KINDS[kind == 4 ? i % 4 : kind]; }

Nelo::Vector3<float> PlaceOf(int i) {
    return Nelo::Vector3<float>(-0.99f + 0.0198f * float(i % 100), -0.99f + 0.0198f * float(i / 100), 0);
}

template <typename DrawOne>
void RunFrames(benchmark::State& state, bool glu, DrawOne draw_one) {
    Target* target = TheTarget();
    if (!target) {
        state.SkipWithError("no X display with GLX (run under xvfb-run)");
        return;
    }
    const int kind = int(state.range(0));
    double triangles = 0;
    for (int i = 0; i < SHAPES_PER_FRAME; ++i)
        triangles += glu ? KindOf(kind, i).glu_triangles : KindOf(kind, i).triangles;
    auto frame = [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int i = 0; i < SHAPES_PER_FRAME; ++i) {
            Nelo::GlPushMultMatrix placed(Nelo::PlacementMatrix2D(PlaceOf(i), 0.008f, 30));
            draw_one(*target, KindOf(kind, i));
        }
    };
    // The first frames compile the standard shapes' lists and the driver's
    // code for this state, which takes longer than a frame: they are not timed.
    for (int i = 0; i < 4; ++i) draw_one(*target, KINDS[i]);
    for (int i = 0; i < 2; ++i) frame();
    Nelo::GlFinish();
    double seconds = 0;
    for (auto _ : state) {
        Nelo::GlTimer timer;
        frame();
        const double elapsed = timer.Elapsed();
        seconds += elapsed;
        state.SetIterationTime(elapsed);
    }
    Nelo::CheckGlError("");
    const double frames = double(state.iterations());
    state.counters["ms_per_frame"] = benchmark::Counter(frames > 0 ? 1000 * seconds / frames : 0);
    state.counters["ms_per_1000_triangles"] =
        benchmark::Counter(frames > 0 ? 1000 * seconds / frames / (triangles / 1000) : 0);
    state.counters["triangles_per_frame"] = benchmark::Counter(triangles);
    state.SetLabel(kind == 4 ? "all four in turn" : KINDS[kind].name);
}

void BM_StandardShapes(benchmark::State& state) {
    RunFrames(state, false, [](Target&, const ShapeKind& kind) { Nelo::GlDrawStandardShape(kind.shape, false, false); });
}

void BM_GluQuadricLists(benchmark::State& state) {
    RunFrames(state, true, [](Target& target, const ShapeKind& kind) {
        glCallList(target.glu_lists + unsigned(&kind - KINDS));
    });
}

// Arguments: 0 sphere, 1 cone, 2 cylinder, 3 cube, 4 all four in turn.
BENCHMARK(BM_StandardShapes)->DenseRange(0, 4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GluQuadricLists)->DenseRange(0, 4)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
