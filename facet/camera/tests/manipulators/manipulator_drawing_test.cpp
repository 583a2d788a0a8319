// The matrix manipulator drawn into a pbuffer over a known camera: its
// handles where the camera puts them, in their materials, and the GL state it
// leaves.

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <OpenEXR/IexMathExc.h>
#include <gtest/gtest.h>

#include "facet/camera/manipulator.h"
#include "facet/camera/tests/manipulators/manipulator_support.h"
#include "gl/matrix_builders.h"
#include "gl/tests/support/gl_draw_calls.h"
#include "gl/tests/support/gl_fixture.h"

// After GoogleTest, which has names that Xlib's macros would replace.
#include <GL/gl.h>

namespace Nelo {
namespace {
namespace manipulator_drawing_test {

using testing::ChangeJournal;
using testing::SceneCamera;
using testing::StateOf;
using testing::TranslationOf;
using V2 = Vector2<float>;
using V3 = Vector3<float>;
using Rgb = std::array<int, 3>;

constexpr int VIEW_SIZE = 800;  // handles of 80 pixels

// Colours of the handles with the light model's ambient at 1 and no light
// on: each material's ambient colour, as bytes.
constexpr Rgb CENTRE_COLOUR = {153, 153, 153};
constexpr Rgb HIGHLIGHT_COLOUR = {255, 255, 0};
constexpr Rgb AXIS_COLOURS[3] = {{230, 77, 77}, {77, 230, 77}, {77, 77, 230}};
constexpr Rgb RING_COLOURS[3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
constexpr Rgb OUTER_CIRCLE_COLOUR = {0, 153, 153};

Matrix GlMatrix(GLenum which) {
    Matrix m;
    glGetFloatv(which, m.getValue());
    return m;
}

int ModelviewDepth() {
    int depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    return depth;
}

bool SameColour(const Rgb& a, const Rgb& b, int tolerance = 3) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    return true;
}

std::string Describe(const Rgb& c) {
    return std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]);
}

// The pbuffer lives as long as the suite: the standard shapes are display
// lists cached for the process, compiled into the context of their first use.
class ManipulatorDrawingTest : public testing::GlFixture {
protected:
    static void TearDownTestSuite() {
        testing::ReleaseCurrentContext();
        view_.reset();
        shared_buffer_.reset();
        shared_display_.reset();
        GlDisplay::SetCurrent(nullptr);
    }

    void SetUp() override {
        if (!shared_display_) {
            GlFixture::SetUp();
            view_ = ApplicationPbuffer(VIEW_SIZE, VIEW_SIZE);
            shared_display_ = std::move(display_);
            shared_buffer_ = std::move(buffer_);
        }
        view_->MakeCurrent();
        glViewport(0, 0, VIEW_SIZE, VIEW_SIZE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHT0);
        const float ambient[4] = {1, 1, 1, 1};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(camera_.ProjectionMatrix().getValue());
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(camera_.Model().getValue());
    }

    void TearDown() override { testing::ReleaseCurrentContext(); }

    Rgb Pixel(int x, int y) const {
        unsigned char rgb[3] = {0, 0, 0};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        return {rgb[0], rgb[1], rgb[2]};
    }
    // The colour at the window point, or the first pixel of the colour in
    // the 3 x 3 pixels around it (for lines one pixel wide).
    Rgb ColourNear(const V2& p, const Rgb& wanted) const {
        const int x = int(std::lround(p.x)), y = int(std::lround(p.y));
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (SameColour(Pixel(x + dx, y + dy), wanted)) return wanted;
        return Pixel(x, y);
    }
    V2 Window(const V3& world) const {
        const V3 w = TransformPoint(world, camera_.WorldToScreen());
        return V2(w.x, w.y);
    }

    // A view from above and to the side, so that no arrow points at the camera.
    Camera camera_ = SceneCamera(VIEW_SIZE, VIEW_SIZE, 30,
                                 RotationYMatrix(-35) * RotationXMatrix(25) * TranslationMatrix(0, 0, -10));
    static std::unique_ptr<GlDisplay> shared_display_;
    static std::unique_ptr<GlPbuffer> shared_buffer_;
    static std::unique_ptr<GlPbuffer> view_;
};

std::unique_ptr<GlDisplay> ManipulatorDrawingTest::shared_display_;
std::unique_ptr<GlPbuffer> ManipulatorDrawingTest::shared_buffer_;
std::unique_ptr<GlPbuffer> ManipulatorDrawingTest::view_;

const Matrix MOVED = TranslationMatrix(0.5f, -0.3f, 0.2f);
const Matrix TURNED_PIVOT = RotationZMatrix(30) * RotationXMatrix(-20) * TranslationMatrix(-0.4f, 0.2f, 0);

// Window points of the handles: the centre, then halfway along each arrow's
// shaft and the middle of its tip, along the pivot's axes.
struct HandlePoints {
    V2 centre;
    V2 shafts[3], tips[3];
};

TEST_F(ManipulatorDrawingTest, ArrowsAppearWhereTheCameraPutsThemInTheirMaterials) {
    struct Case {
        const char* name;
        Matrix matrix, pivot;
        int pressed;  // the handle of a press before the draw, or none
    };
    const Case cases[] = {
        {"idle", MOVED, IDENTITY_MATRIX, Manipulator::NO_HANDLE},
        {"a turned pivot", MOVED, TURNED_PIVOT, Manipulator::NO_HANDLE},
        {"the matrix's own rotation is not drawn", RotationXMatrix(70) * MOVED, IDENTITY_MATRIX, Manipulator::NO_HANDLE},
        {"dragging the centre", MOVED, IDENTITY_MATRIX, Manipulator::CENTRE_HANDLE},
        {"dragging X", MOVED, IDENTITY_MATRIX, Manipulator::X_HANDLE},
        {"dragging Y", MOVED, TURNED_PIVOT, Manipulator::Y_HANDLE},
        {"dragging Z", MOVED, IDENTITY_MATRIX, Manipulator::Z_HANDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glClear(GL_COLOR_BUFFER_BIT);
        ChangeJournal journal;
        MatrixManipulator manipulator("", c.matrix, c.pivot, &journal, testing::CHANGE_MATRIX_SLOT);
        const ManipulatorState state = StateOf(true, camera_);
        if (c.pressed != Manipulator::NO_HANDLE) manipulator.Press(state, c.pressed, 10, 10);
        manipulator.Draw(state);
        const float size = manipulator.Size();
        const V3 position = TranslationOf(c.matrix);
        EXPECT_NEAR(size, MatrixManipulator::HandleSize(camera_, TransformPoint(position, c.pivot)), 1e-6);

        const auto along = [&](int axis, float t) {
            V3 p = position;
            (axis == 0 ? p.x : axis == 1 ? p.y : p.z) += t * size;
            return Window(TransformPoint(p, c.pivot));
        };
        HandlePoints points{Window(TransformPoint(position, c.pivot)), {}, {}};
        for (int axis = 0; axis < 3; ++axis) {
            points.shafts[axis] = along(axis, 0.5f);
            points.tips[axis] = along(axis, 1.0f);
            // The view keeps the points apart, from the centre sphere too.
            for (const V2& p : {points.shafts[axis], points.tips[axis]})
                ASSERT_GT(std::hypot(p.x - points.centre.x, p.y - points.centre.y), 16);
        }

        const Rgb centre = c.pressed == Manipulator::CENTRE_HANDLE ? HIGHLIGHT_COLOUR : CENTRE_COLOUR;
        EXPECT_TRUE(SameColour(Pixel(std::lround(points.centre.x), std::lround(points.centre.y)), centre))
            << Describe(Pixel(std::lround(points.centre.x), std::lround(points.centre.y)));
        for (int axis = 0; axis < 3; ++axis) {
            const Rgb colour = c.pressed == axis + Manipulator::X_HANDLE ? HIGHLIGHT_COLOUR : AXIS_COLOURS[axis];
            for (const V2& p : {points.shafts[axis], points.tips[axis]}) {
                const Rgb seen = Pixel(std::lround(p.x), std::lround(p.y));
                EXPECT_TRUE(SameColour(seen, colour)) << "axis " << axis << " at " << p.x << " " << p.y << ": "
                                                      << Describe(seen) << ", expected " << Describe(colour);
            }
            // Beyond the tip and beside the shaft there is nothing.
            const V2 beyond = along(axis, 1.35f);
            EXPECT_TRUE(SameColour(Pixel(std::lround(beyond.x), std::lround(beyond.y)), {0, 0, 0})) << "axis " << axis;
        }
    }
}

// The window point of a point in the frame.
V2 WindowOf(const Camera& camera, const V3& p, const Matrix& frame) {
    const V3 w = TransformPoint(TransformPoint(p, frame), camera.WorldToScreen());
    return V2(w.x, w.y);
}

TEST_F(ManipulatorDrawingTest, RingsShowTheFrontFacingCirclesAndOneHalfOfEachRing) {
    struct Case {
        const char* name;
        Matrix matrix, pivot;
    };
    const Case cases[] = {
        {"a plain frame", MOVED, IDENTITY_MATRIX},
        {"a turned matrix under a turned pivot", RotationYMatrix(50) * RotationZMatrix(15) * MOVED, TURNED_PIVOT},
        {"a scaled pivot", MOVED, UniformScaleMatrix(1.5f) * TURNED_PIVOT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glClear(GL_COLOR_BUFFER_BIT);
        ChangeJournal journal;
        MatrixManipulator manipulator("", c.matrix, c.pivot, &journal, testing::CHANGE_MATRIX_SLOT);
        testing::GlJournal calls;
        manipulator.Draw(StateOf(false, camera_));
        const float size = manipulator.Size();
        const Matrix frame = c.matrix * c.pivot;
        const V3 centre = TransformPoint(TranslationOf(c.matrix), c.pivot);
        const V2 centre_image = Window(centre);
        const float radius = size / std::hypot(camera_.ObjectPixelAxes(centre, IDENTITY_MATRIX).first.x,
                                               camera_.ObjectPixelAxes(centre, IDENTITY_MATRIX).first.y,
                                               camera_.ObjectPixelAxes(centre, IDENTITY_MATRIX).first.z);
        EXPECT_NEAR(radius, 80, 0.01);

        // Two circles of 128 points face the viewer, 1.1 and 1 times the
        // arrow length around the centre; then the rings' strips.
        const std::vector<testing::GlBatch> batches = testing::Batches(testing::DrawCalls(calls));
        ASSERT_GE(batches.size(), 5u);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(batches[i].mode, GLenum(GL_LINE_LOOP));
            EXPECT_EQ(batches[i].Vertices().size(), 128u);
        }
        for (const float angle : {0.0f, 1.6f, 3.3f, 4.9f}) {
            const V2 p(centre_image.x + 1.1f * radius * std::cos(angle), centre_image.y + 1.1f * radius * std::sin(angle));
            EXPECT_EQ(ColourNear(p, OUTER_CIRCLE_COLOUR), OUTER_CIRCLE_COLOUR) << "angle " << angle;
        }

        // Each ring: its strips in its colour, the points in its plane at the
        // arrow length, together about half of its 512 points, all on one side
        // of the plane through the centre parallel to the window.
        std::vector<std::vector<V3>> drawn(3);
        std::vector<std::vector<int>> strips(3);
        int ring = -1;
        for (const testing::GlCall& call : testing::DrawCalls(calls)) {
            if (call.name == "glColor3f") {
                for (int r = 0; r < 3; ++r)
                    if (SameColour({int(std::lround(call.arguments[0] * 255)), int(std::lround(call.arguments[1] * 255)),
                                    int(std::lround(call.arguments[2] * 255))},
                                   RING_COLOURS[r], 0))
                        ring = r;
            } else if (call.name == "glBegin" && ring >= 0) {
                EXPECT_EQ(call.arguments[0], GL_LINE_STRIP);
                strips[ring].push_back(0);
            } else if (call.name == "glVertex3f" && ring >= 0) {
                drawn[ring].push_back(testing::PointOf(call));
                ++strips[ring].back();
            }
        }
        // Depths in front of the centre, in camera space (which looks down -z).
        const float centre_depth = TransformPoint(centre, camera_.Model()).z;
        int front = 0, back = 0;
        for (int r = 0; r < 3; ++r) {
            SCOPED_TRACE(::testing::Message() << "ring " << r);
            EXPECT_NEAR(double(drawn[r].size()), 256, 3);
            EXPECT_LE(strips[r].size(), 2u);  // a half, split where the angle wraps
            for (const V3& p : drawn[r]) {
                const float in_plane[3] = {p.x, p.y, p.z};
                EXPECT_NEAR(in_plane[r], 0, 1e-6);
                EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), size, 1e-5 * size);
                const float side = TransformPoint(TransformPoint(p, frame), camera_.Model()).z - centre_depth;
                // Points on the dividing plane itself may fall either way.
                if (side > 1e-3f * size) ++front;
                if (side < -1e-3f * size) ++back;
            }
        }
        EXPECT_TRUE(front == 0 || back == 0) << front << " points in front, " << back << " behind";

        // On screen: for each ring the drawn point farthest from the other
        // rings' points shows the ring's colour.
        for (int r = 0; r < 3; ++r) {
            V2 best;
            float best_gap = -1;
            for (const V3& p : drawn[r]) {
                const V2 image = WindowOf(camera_, p, frame);
                float gap = std::numeric_limits<float>::max();
                for (int other = 0; other < 3; ++other)
                    if (other != r)
                        for (const V3& q : drawn[other]) {
                            const V2 o = WindowOf(camera_, q, frame);
                            gap = std::min(gap, std::hypot(o.x - image.x, o.y - image.y));
                        }
                if (gap > best_gap) {
                    best_gap = gap;
                    best = image;
                }
            }
            ASSERT_GT(best_gap, 4);
            EXPECT_EQ(ColourNear(best, RING_COLOURS[r]), RING_COLOURS[r]) << "ring " << r << " at " << best.x << " "
                                                                          << best.y;
        }
    }
}

TEST_F(ManipulatorDrawingTest, DrawLeavesTheMatricesAsItFoundThem) {
    struct Case {
        const char* name;
        bool mode, previous_mode;
        bool lighting;  // afterwards
    };
    const Case cases[] = {
        {"arrows", true, false, true},
        {"rings", false, true, false},
        {"both", true, true, false},
        {"neither", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glEnable(GL_LIGHTING);
        ChangeJournal journal;
        MatrixManipulator manipulator("", RotationYMatrix(20) * MOVED, TURNED_PIVOT, &journal,
                                      testing::CHANGE_MATRIX_SLOT);
        ManipulatorState state;
        state.mode = c.mode;
        state.previous_mode = c.previous_mode;
        state.camera = camera_;
        const Matrix modelview = GlMatrix(GL_MODELVIEW_MATRIX), projection = GlMatrix(GL_PROJECTION_MATRIX);
        const int depth = ModelviewDepth();
        manipulator.Draw(state);
        EXPECT_EQ(GlMatrix(GL_MODELVIEW_MATRIX), modelview);
        EXPECT_EQ(GlMatrix(GL_PROJECTION_MATRIX), projection);
        EXPECT_EQ(ModelviewDepth(), depth);
        EXPECT_EQ(glIsEnabled(GL_LIGHTING), c.lighting ? GL_TRUE : GL_FALSE);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(ManipulatorDrawingTest, AMatrixHoldingANanRaisesGlMatrixOverflow) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Matrix nan_position = MOVED, nan_rotation = MOVED, nan_pivot = TURNED_PIVOT;
    nan_position[3][1] = nan;
    nan_rotation[1][2] = nan;
    nan_pivot[0][0] = nan;
    struct Case {
        const char* name;
        Matrix matrix, pivot;
        bool translate;
    };
    const Case cases[] = {
        {"arrows at a position of NaN", nan_position, IDENTITY_MATRIX, true},
        {"arrows under a pivot of NaN", MOVED, nan_pivot, true},
        {"rings of a rotation of NaN", nan_rotation, IDENTITY_MATRIX, false},
        {"rings at a position of NaN", nan_position, TURNED_PIVOT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChangeJournal journal;
        MatrixManipulator manipulator("", c.matrix, c.pivot, &journal, testing::CHANGE_MATRIX_SLOT);
        const int depth = ModelviewDepth();
        std::string message = "(no exception)";
        try {
            manipulator.Draw(StateOf(c.translate, camera_));
        } catch (const Iex::OverflowExc& e) {
            message = e.what();
        }
        EXPECT_EQ(message, "GL matrix overflow");
        // A refused placement pushes nothing, and the scopes around it pop
        // what they pushed.
        EXPECT_EQ(ModelviewDepth(), depth);
        while (ModelviewDepth() > depth) glPopMatrix();
    }
}

}  // namespace manipulator_drawing_test
}  // namespace
}  // namespace Nelo
