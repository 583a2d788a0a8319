/*
 * Tests GlSceneRenderer by rendering frames into pbuffers and checking three things: the order of
 * steps and GL calls a GlJournal records, the matrices and depth state each step meets, and the
 * pixels that a region of the view produces. RecordingRenderer overrides every step so that it
 * logs its name into the active journal between the GL calls and can raise on request. SceneState
 * and StateProbe copy GL's state at the moment of drawing. Further tests cover GlLoadCamera,
 * GlLoadCameraProjection and GlDisplayList. Tests that make their own pbuffer current make the
 * fixture's buffer_ current again before they end.
 */
#include "gl/scene_renderer.h"

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <OpenEXR/IexMathExc.h>
#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/tests/scratch_directory.h"
#include "gl/gl_checks.h"
#include "gl/matrix_builders.h"
#include "gl/tests/support/gl_fixture.h"
#include "gl/tests/support/gl_journal.h"

// After GoogleTest, which has names that Xlib's macros would replace.
#include <GL/gl.h>

namespace Nelo {
namespace {
namespace scene_renderer_test {

using testing::FIXTURE_BUFFER_SIZE;
using testing::GlJournal;
using testing::MessageOf;
using V3 = Vector3<float>;

// glGetFloatv writes GL's 16 values straight into the matrix's storage, so later comparisons see
// the elements in the order GL holds them.
Matrix MatrixFromGl(GLenum which) {
    Matrix m;
    glGetFloatv(which, m.getValue());
    return m;
}

// The flat index i walks row i / 4 and column i % 4; for example, i = 6 is element [1][2]. A
// failure names that flat index.
void ExpectNear(const Matrix& actual, const Matrix& expected, float tolerance = 1e-6f) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i / 4][i % 4], expected[i / 4][i % 4], tolerance) << "element " << i;
}

// The floats are widened to doubles because journal arguments are compared as vectors of double.
std::vector<double> Elements(const Matrix& m) { return std::vector<double>(m.getValue(), m.getValue() + 16); }

// Any exception's text, or "(no exception)".
std::string WhatOf(const std::function<void()>& action) {
    // Only std::exception and its subclasses are caught; any other exception propagates out of the
    // test.
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no exception)";
}

// The GL state that a scene drawable meets in step 9.
struct SceneState {
    // These are copies of GL's current matrices at the moment Take runs, not the renderer's own
    // values.
    Matrix projection, modelview;
    GLboolean depth_test = GL_FALSE;
    GLint depth_function = 0;
    int width = 0, height = 0;

    // Take reads live GL state, so it is only meaningful inside a step while the target is
    // current. The size, by contrast, comes from the context rather than from GL.
    void Take(const GlDrawContext& context) {
        projection = MatrixFromGl(GL_PROJECTION_MATRIX);
        modelview = MatrixFromGl(GL_MODELVIEW_MATRIX);
        glGetBooleanv(GL_DEPTH_TEST, &depth_test);
        glGetIntegerv(GL_DEPTH_FUNC, &depth_function);
        width = context.width;
        height = context.height;
    }
};

// Set as the renderer's drawable, it stands in for the scene. It counts its draws and captures the
// state each draw meets.
class StateProbe : public GlDrawable {
public:
    void Draw(GlDrawContext& context) override {
        ++draws;
        state.Take(context);
    }
    SceneState state;
    int draws = 0;
};

// Counts its deletions.
class CountedObject : public GlUserObject {
public:
    // The counter is held by reference, so the int must outlive the object. The renderer's
    // deletion of the object is visible only through that int.
    explicit CountedObject(int& deletions) : deletions_(deletions) {}
    ~CountedObject() override { ++deletions_; }

private:
    int& deletions_;
};

// Names every step in the active journal, between the GL calls it makes, and
// raises in the step named by fail_in.
class RecordingRenderer : public GlSceneRenderer {
public:
    // The owned object is installed before Step can raise. A failure in Begin itself therefore
    // still leaves one object that the frame must delete.
    void Begin(GlDrawContext& context) override {
        if (deletions) context.user_object.Set(new CountedObject(*deletions), true);
        Step("Begin");
        // Remembered so that ViewCamera and Overlay can check they receive the same context object
        // as Begin.
        begin_context = &context;
        GlSceneRenderer::Begin(context);
    }
    // The expected order shows this called twice per frame: once in LoadProjection and once in
    // LoadView.
    Camera ViewCamera(GlDrawContext& context) override {
        Step("ViewCamera");
        EXPECT_EQ(&context, begin_context);
        return camera;
    }
    void LoadProjection(GlDrawContext& context, const Box2f& region) override {
        Step("LoadProjection");
        GlSceneRenderer::LoadProjection(context, region);
    }
    // Captured right after the renderer resets the modelview and before the base hook runs; the
    // first test expects the identity here.
    void AfterModelviewReset(GlDrawContext& context) override {
        Step("AfterModelviewReset");
        eye_space_modelview = MatrixFromGl(GL_MODELVIEW_MATRIX);
        GlSceneRenderer::AfterModelviewReset(context);
    }
    void LoadView(GlDrawContext& context) override {
        Step("LoadView");
        GlSceneRenderer::LoadView(context);
    }
    // Replaces the renderer's own scene. It runs only when no drawable is set, or after DrawSelf.
    void Draw(GlDrawContext& context) override {
        Step("Draw");
        scene.Take(context);
    }
    void Overlay(GlDrawContext& context) override {
        Step("Overlay");
        overlay.Take(context);
        EXPECT_EQ(&context, begin_context);
    }

    Camera camera;
    std::string fail_in;
    int* deletions = nullptr;
    const GlDrawContext* begin_context = nullptr;
    Matrix eye_space_modelview;
    SceneState scene, overlay;

private:
    // Logging to the journal puts the step names between the GL calls, so a single name list shows
    // both orders.
    void Step(const char* name) {
        if (GlJournal* journal = GlJournal::Active()) journal->Record(name, {});
        // An empty fail_in matches no step name, so the frame completes. Otherwise Error raises
        // with the text "<name> failed", which the deletion test compares.
        if (fail_in == name) Error("%s failed", name);
    }
};

using SceneRendererTest = testing::GlFixture;

TEST_F(SceneRendererTest, RendersInTheFixedOrderOfSteps) {
    const auto target = ApplicationPbuffer(96, 48);
    target->MakeCurrent();
    RecordingRenderer renderer;
    // The camera's own size is replaced by the target's.
    renderer.camera.width = 10;
    renderer.camera.height = 10;
    renderer.camera.field_of_view = 50;
    renderer.camera.model = RotationYMatrix(20) * TranslationMatrix(1, 2, -5);
    // This is the camera the frame should load: a copy resized to the 96 x 48 target, whose
    // projection and model the checks below expect.
    Camera sized = renderer.camera;
    sized.SetSize(Vector2<int>(96, 48));

    // Constructed only now, so the journal holds the frame's calls and not the setup above.
    GlJournal journal;
    const Box2f region(0.25f, 0, 0.75f, 0.5f);
    renderer.Render(*target, region);
    // The pixel-space setup: identity projection times glOrtho, then an identity modelview. It
    // runs before Begin and again before Overlay.
    const std::vector<std::string> ortho_2d = {"glMatrixMode", "glLoadIdentity", "glOrtho", "glMatrixMode",
                                               "glLoadIdentity"};
    std::vector<std::string> expected = ortho_2d;
    for (const char* name : {"Begin", "LoadProjection", "ViewCamera", "glMatrixMode", "glLoadIdentity", "glOrtho",
                             "glMultMatrixf", "glMatrixMode", "glLoadIdentity", "AfterModelviewReset", "LoadView",
                             "ViewCamera", "glMatrixMode", "glLoadIdentity", "glLoadMatrixf", "glEnable",
                             "glDepthFunc", "Draw"})
        expected.push_back(name);
    expected.insert(expected.end(), ortho_2d.begin(), ortho_2d.end());
    expected.push_back("Overlay");
    EXPECT_EQ(journal.Names(), expected);

    // The arguments: pixel coordinates of the target, the region's factor in
    // front of the sized camera's projection, its model as the view.
    const auto orthos = journal.CallsTo("glOrtho");
    // Three orthographic calls: pixel space before Begin, the region factor in LoadProjection, and
    // pixel space again before Overlay.
    ASSERT_EQ(orthos.size(), 3u);
    EXPECT_EQ(orthos[0].arguments, (std::vector<double>{0, 96, 0, 48, -1, 1}));
    // The region maps into device coordinates: x 0.25..0.75 becomes -0.5..0.5 and y 0..0.5 becomes
    // -1..0. Near 1 and far -1 make glOrtho's depth factor -2 / (far - near) equal to 1, so depth
    // passes through unchanged.
    EXPECT_EQ(orthos[1].arguments, (std::vector<double>{-0.5, 0.5, -1, 0, 1, -1}));
    EXPECT_EQ(orthos[2].arguments, orthos[0].arguments);
    EXPECT_EQ(journal.CallsTo("glMultMatrixf")[0].arguments, Elements(sized.ProjectionMatrix()));
    EXPECT_EQ(journal.CallsTo("glLoadMatrixf")[0].arguments, Elements(sized.Model()));
    const auto modes = journal.CallsTo("glMatrixMode");
    ASSERT_EQ(modes.size(), 7u);
    // Mode order: pixel setup (0 projection, 1 modelview), LoadProjection (2), the reset (3),
    // LoadView (4), overlay setup (5, 6).
    for (int i : {0, 2, 5}) EXPECT_EQ(modes[i].arguments[0], GL_PROJECTION) << i;
    for (int i : {1, 3, 4, 6}) EXPECT_EQ(modes[i].arguments[0], GL_MODELVIEW) << i;
    EXPECT_EQ(journal.CallsTo("glEnable")[0].arguments[0], GL_DEPTH_TEST);
    EXPECT_EQ(journal.CallsTo("glDepthFunc")[0].arguments[0], GL_LEQUAL);

    // What the steps met.
    EXPECT_EQ(renderer.eye_space_modelview, IdentityMatrix());
    // The expected scene projection is the region factor applied to the sized camera's projection.
    // It is built through GlTransforms and compared with a tolerance, because GL forms the product
    // itself.
    GlTransforms expected_transforms;
    expected_transforms.SetProjection(sized.ProjectionMatrix());
    expected_transforms.SetRegion(region);
    ExpectNear(renderer.scene.projection, expected_transforms.Projection(), 1e-5f);
    EXPECT_EQ(renderer.scene.modelview, sized.Model());
    EXPECT_EQ(renderer.scene.depth_test, GL_TRUE);
    EXPECT_EQ(renderer.scene.depth_function, GL_LEQUAL);
    EXPECT_EQ(renderer.scene.width, 96);
    EXPECT_EQ(renderer.scene.height, 48);
    // The overlay draws in target pixels with the depth test still on.
    ExpectNear(renderer.overlay.projection, ScaleMatrix(2.0f / 96, 2.0f / 48, -1) * TranslationMatrix(-1, -1, 0));
    EXPECT_EQ(renderer.overlay.modelview, IdentityMatrix());
    EXPECT_EQ(renderer.overlay.depth_test, GL_TRUE);
    EXPECT_EQ(renderer.overlay.depth_function, GL_LEQUAL);
    // No GL error may remain after the frame. The fixture's buffer is then made current again, the
    // test having switched to its own pbuffer.
    CheckGlError("");
    buffer_->MakeCurrent();
}

TEST_F(SceneRendererTest, TheDrawContextOfAFrameHoldsItsDefaults) {
    struct ContextProbe : GlSceneRenderer {
        void Begin(GlDrawContext& context) override {
            EXPECT_EQ(context.width, FIXTURE_BUFFER_SIZE);
            EXPECT_EQ(context.height, FIXTURE_BUFFER_SIZE);
            EXPECT_EQ(context.scale, 1);
            EXPECT_EQ(context.pass, 1);
            EXPECT_TRUE(context.user_object.IsNull());
            EXPECT_TRUE(context.user_object.Owned());
            EXPECT_EQ(context.transforms.ObjectToWindow(), IdentityMatrix());
            ++begins;
        }
        int begins = 0;
    } renderer;
    renderer.Render(*buffer_, Box2f(0, 0, 1, 1));
    EXPECT_EQ(renderer.begins, 1);

    // A context built directly with a size also starts with an owned, empty user object.
    const GlDrawContext built(640, 480);
    EXPECT_EQ(built.width, 640);
    EXPECT_EQ(built.height, 480);
    EXPECT_TRUE(built.user_object.Owned());
}

TEST_F(SceneRendererTest, TheDefaultStepsLoadTheDefaultCameraSizedToTheTarget) {
    const auto target = ApplicationPbuffer(128, 64);
    target->MakeCurrent();
    GlSceneRenderer renderer;
    StateProbe probe;
    renderer.SetDrawable(&probe);
    renderer.Render(*target, Box2f(0, 0, 1, 1));
    Camera expected;
    expected.SetSize(Vector2<int>(128, 64));
    // The whole view: the orthographic factor is the identity.
    EXPECT_EQ(probe.state.projection, expected.ProjectionMatrix());
    EXPECT_EQ(probe.state.modelview, IdentityMatrix());
    EXPECT_EQ(probe.draws, 1);

    // Drawing itself, the renderer draws nothing but loads the same camera.
    GlSceneRenderer plain;
    GlJournal journal;
    plain.Render(*target, Box2f(0, 0, 1, 1));
    // Exactly one of each: the camera's projection multiplied into the projection, and its model
    // loaded into the modelview.
    ASSERT_EQ(journal.Count("glMultMatrixf"), 1);
    ASSERT_EQ(journal.Count("glLoadMatrixf"), 1);
    EXPECT_EQ(journal.CallsTo("glMultMatrixf")[0].arguments, Elements(expected.ProjectionMatrix()));
    EXPECT_EQ(journal.CallsTo("glLoadMatrixf")[0].arguments, Elements(IdentityMatrix()));
    CheckGlError("");
    buffer_->MakeCurrent();
}

TEST_F(SceneRendererTest, TheSceneIsTheDrawableSetOrTheRendererItself) {
    RecordingRenderer renderer;
    StateProbe probe;
    GlJournal journal;
    renderer.SetDrawable(&probe);
    renderer.Render(*buffer_, Box2f(0, 0, 1, 1));
    EXPECT_EQ(probe.draws, 1);
    // While a drawable is set, the renderer's own Draw step is never reached, so no "Draw" name is
    // journaled.
    EXPECT_EQ(journal.Count("Draw"), 0);
    EXPECT_EQ(probe.state.depth_test, GL_TRUE);

    // DrawSelf switches the scene back to the renderer, so the probe's count stays at 1.
    renderer.DrawSelf();
    renderer.Render(*buffer_, Box2f(0, 0, 1, 1));
    EXPECT_EQ(probe.draws, 1);
    EXPECT_EQ(journal.Count("Draw"), 1);
}

// Colours of the full view at eye depth 1 for the default camera: the lower
// left, lower right and upper left quarters red, green and blue, the upper
// right white with its own lower left quarter yellow.
class QuarterScene : public GlDrawable {
public:
    void Draw(GlDrawContext&) override {
        // With lighting off, glColor3f alone gives each quad its flat colour, which the pixel
        // checks compare exactly.
        glDisable(GL_LIGHTING);
        Quad(-1, -1, 0, 0, 1, 0, 0);
        Quad(0, -1, 1, 0, 0, 1, 0);
        Quad(-1, 0, 0, 1, 0, 0, 1);
        Quad(0, 0, 1, 1, 1, 1, 1);
        // The yellow quad lies at the same depth as the white one. Under the renderer's GL_LEQUAL
        // depth test the later quad wins.
        Quad(0, 0, 0.5f, 0.5f, 1, 1, 0);
    }

private:
    // A square of normalised device coordinates, one unit ahead of the camera.
    static void Quad(float x0, float y0, float x1, float y1, float r, float g, float b) {
        // tan 15° turns a device coordinate into the eye-space offset at depth 1, the view that
        // the class comment assigns to the default camera.
        const float unit = float(std::tan(15 * M_PI / 180));
        glColor3f(r, g, b);
        glBegin(GL_QUADS);
        // The corners run counter-clockwise in x and y, facing the camera along -z.
        glVertex3f(x0 * unit, y0 * unit, -1);
        glVertex3f(x1 * unit, y0 * unit, -1);
        glVertex3f(x1 * unit, y1 * unit, -1);
        glVertex3f(x0 * unit, y1 * unit, -1);
        glEnd();
    }
};

using Rgb = std::array<int, 3>;

Rgb PixelAt(const std::vector<unsigned char>& pixels, int x, int y) {
    // glReadPixels returns rows from the bottom up at 4 bytes a pixel, so (x, y) starts at byte 4
    // * (y * n + x). Alpha is dropped.
    const unsigned char* p = &pixels[4 * (y * FIXTURE_BUFFER_SIZE + x)];
    return {p[0], p[1], p[2]};
}

std::vector<unsigned char> RenderQuarters(GlBuffer& target, const Box2f& region) {
    // The depth buffer is cleared as well as colour, since the frame's depth test would otherwise
    // compare against the previous case.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GlSceneRenderer renderer;
    QuarterScene scene;
    renderer.SetDrawable(&scene);
    renderer.Render(target, region);
    std::vector<unsigned char> pixels(4 * FIXTURE_BUFFER_SIZE * FIXTURE_BUFFER_SIZE);
    // Reads the whole fixture-sized square, so the target must be current and FIXTURE_BUFFER_SIZE
    // on each side.
    glReadPixels(0, 0, FIXTURE_BUFFER_SIZE, FIXTURE_BUFFER_SIZE, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

TEST_F(SceneRendererTest, ARegionOfTheViewFillsTheTarget) {
    const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255}, yellow{255, 255, 0};
    const int n = FIXTURE_BUFFER_SIZE;
    const struct {
        const char* name;
        Box2f region;
        int x, y;
        Rgb colour;
    } cases[] = {
        {"whole view, lower left", Box2f(0, 0, 1, 1), n / 4, n / 4, red},
        {"whole view, lower right", Box2f(0, 0, 1, 1), 3 * n / 4, n / 4, green},
        {"whole view, upper left", Box2f(0, 0, 1, 1), n / 4, 3 * n / 4, blue},
        {"whole view, upper right", Box2f(0, 0, 1, 1), 7 * n / 8, 7 * n / 8, white},
        {"whole view, yellow", Box2f(0, 0, 1, 1), 5 * n / 8, 5 * n / 8, yellow},
        // Normalised device (0.5, 0.5), the corner of the yellow square,
        // lands in the target's centre.
        {"upper right quarter, below the centre", Box2f(0.5f, 0.5f, 1, 1), n / 2 - 1, n / 2 - 1, yellow},
        {"upper right quarter, above the centre", Box2f(0.5f, 0.5f, 1, 1), n / 2, n / 2, white},
        {"upper right quarter, lower left", Box2f(0.5f, 0.5f, 1, 1), 0, 0, yellow},
        {"upper right quarter, upper left", Box2f(0.5f, 0.5f, 1, 1), 0, n - 1, white},
        {"upper right quarter, lower right", Box2f(0.5f, 0.5f, 1, 1), n - 1, 0, white},
        {"upper right quarter, upper right", Box2f(0.5f, 0.5f, 1, 1), n - 1, n - 1, white},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> pixels = RenderQuarters(*buffer_, c.region);
        EXPECT_EQ(PixelAt(pixels, c.x, c.y), c.colour);
    }

    // Only white and yellow show in the upper right quarter.
    const std::vector<unsigned char> pixels = RenderQuarters(*buffer_, Box2f(0.5f, 0.5f, 1, 1));
    int yellow_pixels = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const Rgb colour = PixelAt(pixels, x, y);
            // ASSERT stops at the first pixel outside the two colours rather than reporting every
            // one.
            ASSERT_TRUE(colour == white || colour == yellow) << x << ", " << y;
            yellow_pixels += colour == yellow;
        }
    // The yellow square spans device coordinates 0..0.5 on both axes, which is half the region
    // each way, so it covers a quarter of the pixels.
    EXPECT_EQ(yellow_pixels, n * n / 4);
    CheckGlError("");
}

TEST_F(SceneRendererTest, AnOwnedUserObjectIsDeletedOnceWhateverStepRaises) {
    // The empty name comes first: a frame with no failure must still delete its owned object
    // exactly once.
    const char* steps[] = {"", "Begin", "ViewCamera", "LoadProjection", "AfterModelviewReset", "LoadView",
                           "Draw", "Overlay"};
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        int deletions = 0;
        RecordingRenderer renderer;
        renderer.fail_in = step;
        renderer.deletions = &deletions;
        EXPECT_EQ(MessageOf([&] { renderer.Render(*buffer_, Box2f(0, 0, 1, 1)); }),
                  *step ? std::string(step) + " failed" : "(no exception)");
        EXPECT_EQ(deletions, 1);
    }
    CheckGlError("");
}

TEST_F(SceneRendererTest, CamerasThatCannotBeLoadedStopTheFrame) {
    Camera zero_field;
    // A zero field of view fails while the projection is loading, leaving only the region factor
    // in the projection matrix.
    zero_field.field_of_view = 0;
    Camera infinite_model;
    // A single infinite element in the model fails later, in LoadView, after the full projection
    // is in place.
    infinite_model.model[3][0] = INFINITY;
    Camera flat;
    // With near equal to far the depth range is empty, and the frustum is rejected.
    flat.near = flat.far = 3;
    const Box2f region(0, 0, 0.5f, 0.5f);
    const struct {
        const char* name;
        Camera camera;
        const char* report;
        GLenum mode;
        bool projection_is_region;  // else the camera's projection was loaded
    } cases[] = {
        {"a field of view 0", zero_field, "GL matrix overflow", GL_PROJECTION, true},
        {"an infinite model", infinite_model, "GL matrix overflow", GL_MODELVIEW, false},
        {"near equal to far", flat, "Bad viewing frustum: projection matrix cannot be computed.", GL_PROJECTION,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int deletions = 0;
        RecordingRenderer renderer;
        renderer.camera = c.camera;
        renderer.deletions = &deletions;
        GlJournal journal;
        // WhatOf returns the text of any std::exception, so the two reports from different sources
        // are compared the same way.
        EXPECT_EQ(WhatOf([&] { renderer.Render(*buffer_, region); }), c.report);
        EXPECT_EQ(deletions, 1);
        // A camera that fails to load stops the frame before any drawing.
        EXPECT_EQ(journal.Count("Draw"), 0);
        GLint mode = 0;
        // The matrix mode is left as the failing step set it: projection for the first and third
        // cases, modelview for the infinite model.
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(GLenum(mode), c.mode);
        GlTransforms expected;
        expected.SetRegion(region);
        // When only the model fails, the camera's projection is already multiplied in and the
        // modelview still holds the reset identity.
        if (!c.projection_is_region) {
            Camera sized = c.camera;
            sized.SetSize(Vector2<int>(FIXTURE_BUFFER_SIZE, FIXTURE_BUFFER_SIZE));
            expected.SetProjection(sized.ProjectionMatrix());
            EXPECT_EQ(MatrixFromGl(GL_MODELVIEW_MATRIX), IdentityMatrix());
        }
        ExpectNear(MatrixFromGl(GL_PROJECTION_MATRIX), expected.Projection(), 1e-5f);
    }
    CheckGlError("");
}

TEST_F(SceneRendererTest, CameraLoadsSetProjectionAndModelview) {
    Camera camera;
    camera.SetSize(Vector2<int>(320, 200));
    camera.field_of_view = 70;
    camera.model = RotationXMatrix(-30) * TranslationMatrix(0, -1, -6);
    // Starting from the texture mode shows that GlLoadCamera selects the matrix modes itself and
    // ends in modelview.
    glMatrixMode(GL_TEXTURE);
    GlLoadCamera(camera);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(MatrixFromGl(GL_PROJECTION_MATRIX), camera.ProjectionMatrix());
    EXPECT_EQ(MatrixFromGl(GL_MODELVIEW_MATRIX), camera.Model());

    const Box2f regions[] = {Box2f(0.5f, 0.5f, 1, 1), Box2f(0, 0, 0.5f, 0.5f), Box2f(0.2f, 0.4f, 0.3f, 0.9f)};
    for (const Box2f& region : regions) {
        GlLoadCameraProjection(camera, region);
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_PROJECTION);
        GlTransforms expected;
        expected.SetProjection(camera.ProjectionMatrix());
        expected.SetRegion(region);
        // The narrow third region scales x by 2 / 0.1 = 20, magnifying float rounding, so the
        // tolerance is looser than in the other tests.
        ExpectNear(MatrixFromGl(GL_PROJECTION_MATRIX), expected.Projection(), 1e-4f);
    }
    CheckGlError("");
}

TEST_F(SceneRendererTest, ADisplayListOwnsItsNameAndReplaysUnderTheCurrentMatrices) {
    GlJournal journal;
    GLuint name = 0;
    {
        GlDisplayList list;
        ASSERT_EQ(journal.Count("glGenLists"), 1);
        // The journal records the name that glGenLists returned as a second argument after the
        // count.
        name = GLuint(journal.CallsTo("glGenLists")[0].arguments[1]);
        EXPECT_EQ(journal.CallsTo("glGenLists")[0].arguments[0], 1);
        EXPECT_NE(name, 0u);

        const auto record = [&](float r, float g, float b) {
            // Each recording uses GL_COMPILE (checked below), so recording draws nothing and
            // overwrites the list's earlier contents.
            list.NewList();
            glColor3f(r, g, b);
            glBegin(GL_QUADS);
            glVertex2f(-1, -1);
            glVertex2f(1, -1);
            glVertex2f(1, 1);
            glVertex2f(-1, 1);
            glEnd();
            list.EndList();
        };
        const auto draw_halved = [&](const std::function<void()>& call) {
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glMatrixMode(GL_MODELVIEW);
            // The identity projection and half-scale modelview put the quad's corners at device
            // ±0.5, so it fills pixels n/4 to 3n/4 on each axis.
            glLoadMatrixf(ScaleMatrix(0.5f, 0.5f, 1).getValue());
            // Only colour is cleared here, so depth testing is switched off to keep stale depth
            // values from rejecting the quad.
            glDisable(GL_DEPTH_TEST);
            call();
            std::vector<unsigned char> pixels(4 * FIXTURE_BUFFER_SIZE * FIXTURE_BUFFER_SIZE);
            glReadPixels(0, 0, FIXTURE_BUFFER_SIZE, FIXTURE_BUFFER_SIZE, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            return pixels;
        };
        const int n = FIXTURE_BUFFER_SIZE;

        record(1, 0, 0);
        // Recording draws nothing.
        std::vector<unsigned char> pixels = draw_halved([] {});
        EXPECT_EQ(PixelAt(pixels, n / 2, n / 2), (Rgb{0, 0, 0}));
        GlDrawContext context(n, n);
        pixels = draw_halved([&] { list.Draw(context); });
        EXPECT_EQ(PixelAt(pixels, n / 2, n / 2), (Rgb{255, 0, 0}));
        // (3n/8, 5n/8) lies inside the central half and (n/8, n/8) lies outside it.
        EXPECT_EQ(PixelAt(pixels, 3 * n / 8, 5 * n / 8), (Rgb{255, 0, 0}));
        EXPECT_EQ(PixelAt(pixels, n / 8, n / 8), (Rgb{0, 0, 0}));

        // A new recording replaces the contents.
        record(0, 0, 1);
        pixels = draw_halved([&] { list.CallList(); });
        EXPECT_EQ(PixelAt(pixels, n / 2, n / 2), (Rgb{0, 0, 255}));
        EXPECT_EQ(PixelAt(pixels, 7 * n / 8, 7 * n / 8), (Rgb{0, 0, 0}));
        EXPECT_EQ(glIsList(name), GL_TRUE);

        for (const auto& call : journal.CallsTo("glNewList"))
            EXPECT_EQ(call.arguments, (std::vector<double>{double(name), GL_COMPILE}));
        EXPECT_EQ(journal.Count("glEndList"), 2);
        for (const auto& call : journal.CallsTo("glCallList"))
            EXPECT_EQ(call.arguments, (std::vector<double>{double(name)}));
        // Both Draw and CallList replay through glCallList with the list's name.
        EXPECT_EQ(journal.Count("glCallList"), 2);
    }
    // Leaving the scope deletes the single name once, after which GL no longer knows it as a list.
    ASSERT_EQ(journal.Count("glDeleteLists"), 1);
    EXPECT_EQ(journal.CallsTo("glDeleteLists")[0].arguments, (std::vector<double>{double(name), 1}));
    EXPECT_EQ(glIsList(name), GL_FALSE);
    CheckGlError("");
}

}  // namespace scene_renderer_test
}  // namespace
}  // namespace Nelo
