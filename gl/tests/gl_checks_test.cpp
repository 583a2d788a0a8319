/*
 * Checks the GL error and matrix guards: CheckGlError polls glGetError and raises a message built
 * from its context text, PendingGlError returns that message and WarnGlError prints it.
 * CheckGlMatrix rejects matrices with non-finite or too-large elements, and the checked load,
 * multiply, push scope and transform loaders call it before they touch GL state. GlJournal records
 * GL calls and queues the codes glGetError will return, so tests can count polls and calls. Most
 * tests run in GlFixture's live GL context and end with CheckGlError("") so that nothing stays
 * pending.
 */
#include "gl/gl_checks.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <OpenEXR/IexMathExc.h>
#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/tests/scratch_directory.h"
#include "gl/matrix_builders.h"
#include "gl/tests/support/gl_fixture.h"
#include "gl/tests/support/gl_journal.h"

// After GoogleTest, which has names that Xlib's macros would replace.
#include <GL/gl.h>
#include <GL/glu.h>

namespace Nelo {
namespace {
namespace gl_checks_test {

using testing::GlJournal;
using testing::MessageOf;

// The text of the overflow that the action raises, or "(no exception)".
std::string OverflowOf(const std::function<void()>& action) {
    try {
        // Only Iex::OverflowExc is caught; any other exception propagates and fails the test.
        action();
    } catch (const Iex::OverflowExc& e) {
        return e.what();
    }
    return "(no exception)";
}

Matrix MatrixFromGl(GLenum which) {
    Matrix m;
    // Fills the Matrix's sixteen floats straight from GL state.
    glGetFloatv(which, m.getValue());
    return m;
}

GLint GlInteger(GLenum which) {
    GLint value = 0;
    glGetIntegerv(which, &value);
    return value;
}

void ExpectNear(const Matrix& actual, const Matrix& expected, float tolerance = 1e-6f) {
    // Index i covers row i / 4 and column i % 4.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i / 4][i % 4], expected[i / 4][i % 4], tolerance) << "element " << i;
}

using GlErrorTest = testing::GlFixture;

TEST_F(GlErrorTest, ARealGlErrorRaisesWithTwoBlanks) {
    glEnable(0xFFFF);
    // The message is "GL: ", the context text, a blank and the code's name in brackets, so an
    // empty context leaves two blanks.
    EXPECT_EQ(MessageOf([] { CheckGlError(""); }), "GL:  (GL_INVALID_ENUM)");
    // The first check consumed the error, so a second check finds nothing.
    EXPECT_EQ(MessageOf([] { CheckGlError(""); }), "(no exception)");
    glEnable(0xFFFF);
    EXPECT_EQ(MessageOf([] { CheckGlError("drawing the grid"); }), "GL: drawing the grid (GL_INVALID_ENUM)");
    // The context text is never a format.
    glEnable(0xFFFF);
    EXPECT_EQ(MessageOf([] { CheckGlError("%s%n"); }), "GL: %s%n (GL_INVALID_ENUM)");
}

TEST_F(GlErrorTest, EveryKnownCodeHasItsMessage) {
    const struct {
        unsigned code;
        const char* message;
    } cases[] = {
        {0x0500, "GL:  (GL_INVALID_ENUM)"},     {0x0501, "GL:  (GL_INVALID_VALUE)"},
        {0x0502, "GL:  (GL_INVALID_OPERATION)"}, {0x0503, "GL:  (GL_STACK_OVERFLOW)"},
        {0x0504, "GL:  (GL_STACK_UNDERFLOW)"},  {0x0505, "GL:  (GL_OUT_OF_MEMORY)"},
        {0x8031, "GL:  (GL_TABLE_TOO_LARGE_EXT)"},
    };
    // Each known code is reported after a single poll.
    for (const auto& c : cases) {
        GlJournal journal;
        journal.QueueGlErrors({c.code});
        EXPECT_EQ(MessageOf([] { CheckGlError(""); }), c.message);
        EXPECT_EQ(journal.Count("glGetError"), 1);
    }
}

TEST_F(GlErrorTest, TheQueueIsPolledAsFarAsTheFirstKnownCode) {
    {
        // An empty queue: one look.
        GlJournal journal;
        // With nothing queued, the check polls once and returns.
        CheckGlError("");
        EXPECT_EQ(journal.Count("glGetError"), 1);
    }
    {
        // An unknown code is consumed on the way.
        GlJournal journal;
        journal.QueueGlErrors({0x0506, 0x0501});
        // The unknown code is polled and skipped; the known one behind it raises, for two polls in
        // all.
        EXPECT_EQ(MessageOf([] { CheckGlError(""); }), "GL:  (GL_INVALID_VALUE)");
        EXPECT_EQ(journal.Count("glGetError"), 2);
    }
    {
        // Codes behind the first known one stay queued for the next check.
        GlJournal journal;
        journal.QueueGlErrors({0x0501, 0x0502, 0x1234});
        EXPECT_EQ(MessageOf([] { CheckGlError(""); }), "GL:  (GL_INVALID_VALUE)");
        EXPECT_EQ(MessageOf([] { CheckGlError(""); }), "GL:  (GL_INVALID_OPERATION)");
        EXPECT_EQ(MessageOf([] { CheckGlError(""); }), "(no exception)");
        // 1 poll for 0x0501, 1 for 0x0502, then 2 for the third check (0x1234 and the empty queue)
        // gives 4.
        EXPECT_EQ(journal.Count("glGetError"), 4);
    }
}

TEST_F(GlErrorTest, PendingAndWarnedErrorsRaiseNothing) {
    GlJournal journal;
    journal.QueueGlErrors({0x0503, 0x0504});
    // Returns the message for the first code without raising.
    EXPECT_EQ(PendingGlError("x"), "GL: x (GL_STACK_OVERFLOW)");
    ::testing::internal::CaptureStderr();
    WarnGlError("");
    // The first warning takes the underflow code; the second finds nothing and prints nothing.
    WarnGlError("");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning: GL:  (GL_STACK_UNDERFLOW)\n");
    // An empty string means nothing was pending.
    EXPECT_EQ(PendingGlError(""), "");
}

TEST(GlMatrixTest, ElementsBeyondTheLimitOrNotFiniteFail) {
    const float infinity = std::numeric_limits<float>::infinity();
    const struct {
        int element;
        float value;
        bool passes;
    } cases[] = {
        {7, 1.8e19f, true},      {7, -1.8e19f, true},      {0, 1e19f, true},           {15, 0, true},
        {7, 1.9e19f, false},     {3, -2e19f, false},       {0, infinity, false},       {15, -infinity, false},
        {12, NAN, false},        {5, -NAN, false},         {9, 3.4e38f, false},
        // The next float above the limit.
        {1, std::nextafter(1.8e19f, infinity), false},
    };
    // The limit is 1.8e19f inclusive: 1.8e19f passes and the very next float fails, as do NaN and
    // either infinity, in any element.
    for (const auto& c : cases) {
        Matrix m;
        m[c.element / 4][c.element % 4] = c.value;
        EXPECT_EQ(OverflowOf([&] { CheckGlMatrix(m); }), c.passes ? "(no exception)" : "GL matrix overflow")
            << "element " << c.element << " = " << c.value;
    }
}

using GlMatrixLoadTest = testing::GlFixture;

TEST_F(GlMatrixLoadTest, CheckedLoadsHandTheMatrixAsStoredOrNothing) {
    const Matrix good = PlacementMatrix(Vector3<float>(1, 2, 3), 2, Vector3<float>(10, 20, 30));
    Matrix bad = good;
    bad[1][3] = NAN;
    // Journaled arguments are doubles, and converting floats to double is exact.
    const std::vector<double> stored(good.getValue(), good.getValue() + 16);

    GlJournal journal;
    glMatrixMode(GL_MODELVIEW);
    GlLoadMatrixChecked(good);
    EXPECT_EQ(MatrixFromGl(GL_MODELVIEW_MATRIX), good);
    GlMultMatrixChecked(good);
    // good * good agrees only within 1e-5, since GL multiplies in floats.
    ExpectNear(MatrixFromGl(GL_MODELVIEW_MATRIX), good * good, 1e-5f);
    ASSERT_EQ(journal.Count("glLoadMatrixf"), 1);
    ASSERT_EQ(journal.Count("glMultMatrixf"), 1);
    EXPECT_EQ(journal.CallsTo("glLoadMatrixf")[0].arguments, stored);
    EXPECT_EQ(journal.CallsTo("glMultMatrixf")[0].arguments, stored);

    journal.Clear();
    EXPECT_EQ(OverflowOf([&] { GlLoadMatrixChecked(bad); }), "GL matrix overflow");
    EXPECT_EQ(OverflowOf([&] { GlMultMatrixChecked(bad); }), "GL matrix overflow");
    // Refused matrices cause no GL call at all, so the modelview keeps its earlier value.
    EXPECT_EQ(journal.Count("glLoadMatrixf") + journal.Count("glMultMatrixf"), 0);
    ExpectNear(MatrixFromGl(GL_MODELVIEW_MATRIX), good * good, 1e-5f);
    CheckGlError("");
}

TEST_F(GlMatrixLoadTest, PushMultMatrixPopsOnAnyExitOnceConstructed) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLint depth = GlInteger(GL_MODELVIEW_STACK_DEPTH);
    {
        // The scope pushes the modelview stack and multiplies in the matrix.
        GlPushMultMatrix scope(TranslationMatrix(1, 2, 3));
        EXPECT_EQ(GlInteger(GL_MODELVIEW_STACK_DEPTH), depth + 1);
        EXPECT_EQ(MatrixFromGl(GL_MODELVIEW_MATRIX), TranslationMatrix(1, 2, 3));
    }
    EXPECT_EQ(GlInteger(GL_MODELVIEW_STACK_DEPTH), depth);
    EXPECT_EQ(MatrixFromGl(GL_MODELVIEW_MATRIX), IdentityMatrix());

    // Drawing that raises inside the scope still pops.
    EXPECT_EQ(MessageOf([] {
                  // The scope's destructor pops while Error's exception unwinds.
                  GlPushMultMatrix scope(ScaleMatrix(2, 2, 2));
                  Error("%s", "drawing failed");
              }),
              "drawing failed");
    EXPECT_EQ(GlInteger(GL_MODELVIEW_STACK_DEPTH), depth);

    CheckGlError("");
}

// A placement of NaN redrawn in every paint: more refused matrices than the
// stack is deep leave it as it was, and the next good one still places.
TEST_F(GlMatrixLoadTest, AFailingPushMultMatrixLeavesTheStackUnchanged) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLint depth = GlInteger(GL_MODELVIEW_STACK_DEPTH);
    // Three failing kinds: an infinite scale, a NaN translation and an element beyond the limit.
    const Matrix bad[] = {ScaleMatrix(INFINITY, 1, 1), TranslationMatrix(0, NAN, 0), TranslationMatrix(0, 0, -2e19f)};
    // Twice the maximum depth: if any refused matrix left a push behind, the stack would overflow
    // well before the loop ends.
    for (int frame = 0; frame < 2 * GlInteger(GL_MAX_MODELVIEW_STACK_DEPTH); ++frame) {
        GlJournal journal;
        EXPECT_EQ(OverflowOf([&] { GlPushMultMatrix scope(bad[frame % 3]); }), "GL matrix overflow");
        // The matrix is checked before any push, so a refused one makes no GL call.
        EXPECT_EQ(journal.Calls().size(), 0u);
        ASSERT_EQ(GlInteger(GL_MODELVIEW_STACK_DEPTH), depth) << "frame " << frame;
    }
    {
        GlPushMultMatrix scope(TranslationMatrix(1, 2, 3));
        EXPECT_EQ(MatrixFromGl(GL_MODELVIEW_MATRIX), TranslationMatrix(1, 2, 3));
    }
    EXPECT_EQ(GlInteger(GL_MODELVIEW_STACK_DEPTH), depth);
    EXPECT_EQ(MatrixFromGl(GL_MODELVIEW_MATRIX), IdentityMatrix());
    CheckGlError("");
}

TEST_F(GlMatrixLoadTest, LoadTransformsSetsProjectionAndModelview) {
    GlTransforms identities;
    glMatrixMode(GL_TEXTURE);
    GlLoadTransforms(identities);
    // Loading always ends in modelview mode, whatever mode was set before.
    EXPECT_EQ(GlInteger(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(MatrixFromGl(GL_PROJECTION_MATRIX), IdentityMatrix());
    EXPECT_EQ(MatrixFromGl(GL_MODELVIEW_MATRIX), IdentityMatrix());

    GlTransforms t;
    t.SetObject(ScaleMatrix(2, 3, 4));
    t.SetView(TranslationMatrix(1, -2, 3));
    t.SetProjection(ScaleMatrix(0.5f, 0.25f, -1));
    t.SetRegion(Box2f(0.5f, 0.5f, 1, 1));
    t.SetViewport(64, 64);
    GlLoadTransforms(t);
    // GL's projection and modelview must equal the transforms' Projection() and ModelView().
    ExpectNear(MatrixFromGl(GL_PROJECTION_MATRIX), t.Projection());
    ExpectNear(MatrixFromGl(GL_MODELVIEW_MATRIX), t.ModelView());

    // A failing projection: projection the identity, mode still projection.
    GlTransforms bad_projection = t;
    bad_projection.SetProjection(ScaleMatrix(NAN, 1, 1));
    // Failing at the projection leaves the mode at GL_PROJECTION and the projection at the
    // identity.
    EXPECT_EQ(OverflowOf([&] { GlLoadTransforms(bad_projection); }), "GL matrix overflow");
    EXPECT_EQ(GlInteger(GL_MATRIX_MODE), GL_PROJECTION);
    EXPECT_EQ(MatrixFromGl(GL_PROJECTION_MATRIX), IdentityMatrix());

    // A failing modelview: the new projection in place, modelview the identity.
    GlTransforms bad_view = t;
    bad_view.SetView(TranslationMatrix(2e19f, 0, 0));
    // The projection loads first, so a failing view leaves the new projection loaded and the
    // modelview at the identity.
    EXPECT_EQ(OverflowOf([&] { GlLoadTransforms(bad_view); }), "GL matrix overflow");
    EXPECT_EQ(GlInteger(GL_MATRIX_MODE), GL_MODELVIEW);
    ExpectNear(MatrixFromGl(GL_PROJECTION_MATRIX), t.Projection());
    EXPECT_EQ(MatrixFromGl(GL_MODELVIEW_MATRIX), IdentityMatrix());
    CheckGlError("");
}

TEST_F(GlMatrixLoadTest, WindowTransformsDrawInWindowPixels) {
    const GLint viewport[4] = {0, 0, testing::FIXTURE_BUFFER_SIZE, testing::FIXTURE_BUFFER_SIZE};
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    const struct {
        const char* name;
        Box2f region;
        double window[2], projected[2];
    } cases[] = {
        {"the whole view", Box2f(0, 0, 1, 1), {10, 20}, {10, 20}},
        // The region's lower left corner fills the view from its centre on.
        {"the lower left quarter", Box2f(0, 0, 0.5f, 0.5f), {16, 16}, {32, 32}},
        {"the upper right quarter", Box2f(0.5f, 0.5f, 1, 1), {48, 40}, {32, 16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GlTransforms t;
        // The object scale is never multiplied onto the modelview, which stays the identity.
        t.SetObject(ScaleMatrix(5, 5, 5));  // nothing is multiplied onto the modelview
        t.SetViewport(viewport[2], viewport[3]);
        t.SetRegion(c.region);
        GlLoadWindowTransforms(t);
        EXPECT_EQ(GlInteger(GL_MATRIX_MODE), GL_MODELVIEW);
        EXPECT_EQ(MatrixFromGl(GL_MODELVIEW_MATRIX), IdentityMatrix());

        GLdouble modelview[16], projection[16], x, y, z;
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        // gluProject returns GL_TRUE on success and gives window coordinates through the loaded
        // matrices.
        ASSERT_EQ(gluProject(c.window[0], c.window[1], 0, modelview, projection, viewport, &x, &y, &z), GL_TRUE);
        EXPECT_NEAR(x, c.projected[0], 1e-4);
        // In the upper right quarter, (48, 40) minus the region's corner (32, 32), doubled, gives
        // (32, 16).
        EXPECT_NEAR(y, c.projected[1], 1e-4);
    }

    // A singular viewport inverts to the identity: the projection is the region.
    GlTransforms singular;
    // An all-zero viewport matrix cannot be inverted; the identity takes the place of its inverse,
    // so the projection equals the region matrix.
    singular.SetViewportMatrix(ScaleMatrix(0, 0, 0));
    singular.SetRegion(Box2f(0, 0, 0.5f, 0.5f));
    GlLoadWindowTransforms(singular);
    ExpectNear(MatrixFromGl(GL_PROJECTION_MATRIX), singular.Region());
    CheckGlError("");
}

}  // namespace gl_checks_test
}  // namespace
}  // namespace Nelo
