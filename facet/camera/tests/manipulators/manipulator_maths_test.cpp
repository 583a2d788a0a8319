// The matrix manipulator's drags against the numpy reference, and the
// properties a user sees: the position follows the pointer, a drag along an
// arrow stays on its axis, the trackball holds at its rim.

#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "core/matrix.h"
#include "facet/camera/manipulator.h"
#include "facet/camera/tests/manipulators/manipulator_support.h"
#include "gl/matrix_builders.h"

namespace Nelo {
namespace {
namespace manipulator_maths_test {

using testing::CameraCommands;
using testing::ChangeJournal;
using testing::MatrixWords;
using testing::NearMatrix;
using testing::Numbers;
using testing::RunReference;
using testing::SceneCamera;
using testing::StateOf;
using testing::TranslationOf;
using V2 = Vector2<float>;
using V3 = Vector3<float>;

// Every manipulator in these tests reports its changes through this slot into a ChangeJournal, and
// the tests count or read journal.changes to see what a press or drag emitted.
constexpr const char* SLOT = testing::CHANGE_MATRIX_SLOT;

// World-to-camera matrices: the world origin 10 units in front; a turned and
// tilted view of it; the first mirrored across x.
const Matrix FRONT = TranslationMatrix(0, 0, -10);
// The origin is shifted off the window centre, turned 30 degrees about y, tilted -20 about x and
// pushed 12 units away, so the arrows are seen at an angle and none points straight at the camera.
const Matrix TURNED =
    TranslationMatrix(-0.5f, 0.3f, 0) * RotationYMatrix(30) * RotationXMatrix(-20) * TranslationMatrix(0, 0, -12);
// Scaling x by -1 flips the handedness of the view. Drags under this camera check that screen
// directions are not assumed to follow a right-handed frame.
const Matrix MIRRORED = ScaleMatrix(-1, 1, 1) * FRONT;

// Pivots and edited matrices with rotations of their own.
const Matrix ROTATED_PIVOT = RotationZMatrix(40) * RotationXMatrix(25) * TranslationMatrix(1, 0.5f, -1);
// A pivot that scales by 2 makes the pivot frame's units differ from world units, so drag results
// must account for the scale as well as the rotation.
const Matrix SCALED_PIVOT = UniformScaleMatrix(2) * RotationYMatrix(-60) * TranslationMatrix(0.2f, 0, 0);
// Its rotation belongs to the edited matrix itself, unlike the pivot's. MOVED_MATRIX below has the
// same translation with no rotation.
const Matrix TURNED_MATRIX = RotationXMatrix(20) * RotationZMatrix(-35) * TranslationMatrix(0.5f, -0.4f, 0.3f);
const Matrix MOVED_MATRIX = TranslationMatrix(0.5f, -0.4f, 0.3f);

// The window image of the matrix's position.
V2 CentreImage(const Camera& camera, const Matrix& matrix, const Matrix& pivot) {
    // The matrix's translation is taken as its position, carried into the world by the pivot and
    // then into window pixels. The window depth in z is dropped.
    const V3 w = TransformPoint(TransformPoint(TranslationOf(matrix), pivot), camera.WorldToScreen());
    return V2(w.x, w.y);
}

// All cases are sent to the reference in one script, one command per line. The reference must
// answer with one line of four numbers per case, in the same order.
TEST(ManipulatorMathsTest, TrackballMatchesTheReference) {
    struct Case {
        const char* name;
        float r;
        V2 p1, p2;
    };
    const Case cases[] = {
        {"a small step right near the centre", 0.8f, {0.1f, 0}, {0, 0}},
        {"a diagonal step on the sphere", 80, {12, -7}, {3, 5}},
        {"both points on the hyperbolic sheet", 80, {70, 40}, {75, 20}},
        {"from the sphere onto the sheet", 80, {60, 10}, {20, 5}},
        {"the same point", 80, {10, 10}, {10, 10}},
        {"a step across the centre", 30, {-5, 2}, {5, -2}},
    };
    // Nine significant digits let each float survive the trip through text, so the reference
    // starts from exactly the values the manipulator gets.
    std::ostringstream commands;
    commands.precision(9);
    for (const Case& c : cases) commands << "trackball " << c.r << ' ' << c.p1.x << ' ' << c.p1.y << ' ' << c.p2.x
                                         << ' ' << c.p2.y << '\n';
    const std::vector<std::string> reference = RunReference(commands.str());
    // A count mismatch means the reference failed or misparsed the script, and indexing
    // reference[i] below would then go wrong.
    ASSERT_EQ(reference.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        // p1 and p2 are offsets from the ball's centre, in the same units as r.
        const Quaternion q = Trackball(cases[i].r, cases[i].p1, cases[i].p2);
        const std::vector<double> expected = Numbers(reference[i]);
        ASSERT_EQ(expected.size(), 4u);
        EXPECT_NEAR(q.r, expected[0], 1e-5);
        EXPECT_NEAR(q.v.x, expected[1], 1e-5);
        EXPECT_NEAR(q.v.y, expected[2], 1e-5);
        EXPECT_NEAR(q.v.z, expected[3], 1e-5);
    }
    // A step of 0.1 to the right on a ball of 0.8 turns 7.18 degrees about +y.
    const Quaternion q = Trackball(0.8f, V2(0.1f, 0), V2(0, 0));
    // The real part is the cosine of half the angle: acos(0.998037) ≈ 0.0627 rad, doubled ≈ 0.1253
    // rad ≈ 7.18 degrees. v.y = 0.062623 is the sine of that half angle, so the axis is pure +y.
    EXPECT_NEAR(q.r, 0.998037, 1e-6);
    EXPECT_NEAR(q.v.x, 0, 1e-7);
    EXPECT_NEAR(q.v.y, 0.062623, 1e-6);
    EXPECT_NEAR(q.v.z, 0, 1e-7);
    EXPECT_NEAR(2 * std::acos(q.r) * 180 / M_PI, 7.18, 0.005);
}

// The table fits a length of a tenth of the window height, capped at 80 pixels: 300 gives 30 and
// 120 gives 12, while 1000 and 2000 both give 80.
TEST(ManipulatorMathsTest, HandlesSpanAFixedNumberOfPixels) {
    struct Case {
        float height;
        float pixels;  // the arrow's length on screen
    };
    const Case cases[] = {{1000, 80}, {300, 30}, {500, 50}, {2000, 80}, {120, 12}};
    // The second centre is off the view axis and at another depth, so the size must follow the
    // local pixel scale, not just the distance to the origin.
    const V3 centres[] = {{0, 0, 0}, {1.5f, -0.8f, 2}};
    std::ostringstream commands;
    commands.precision(9);
    std::vector<float> sizes;
    for (const Case& c : cases) {
        for (const V3& centre : centres) {
            SCOPED_TRACE(::testing::Message() << "height " << c.height << ", centre " << centre.x << " " << centre.y
                                              << " " << centre.z);
            // The width is 1.3 times the height, yet the expected pixels depend on the height
            // alone.
            const Camera camera = SceneCamera(1.3f * c.height, c.height, 30, TURNED);
            const float size = MatrixManipulator::HandleSize(camera, centre);
            sizes.push_back(size);
            commands << CameraCommands(camera) << "handle_size " << centre.x << ' ' << centre.y << ' ' << centre.z
                     << '\n';
            // An arrow end parallel to the window lies the pixels away from the centre.
            const auto [px, py] = camera.ObjectPixelAxes(centre, IDENTITY_MATRIX);
            const float length = std::sqrt(px.x * px.x + px.y * px.y + px.z * px.z);
            const V3 end(centre.x + px.x / length * size, centre.y + px.y / length * size,
                         centre.z + px.z / length * size);
            const V3 a = TransformPoint(centre, camera.WorldToScreen());
            const V3 b = TransformPoint(end, camera.WorldToScreen());
            EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), c.pixels, 0.02);
        }
    }
    const std::vector<std::string> reference = RunReference(commands.str());
    ASSERT_EQ(reference.size(), sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i)
        EXPECT_NEAR(sizes[i], Numbers(reference[i]).at(0), 1e-5 * sizes[i]) << "case " << i;
}

// A press and a run of drags, each offset from the window image of the
// matrix's position.
struct DragCase {
    // The press and each drag are offsets in pixels from the image of the matrix's position, so
    // one case fits any camera. handle is one of the Manipulator handle constants, and translate
    // picks translate mode over rotate mode.
    const char* name;
    Matrix model;
    float field_of_view;
    Matrix matrix, pivot;
    bool translate;
    int handle;
    V2 press;
    std::vector<V2> drags;
};

// Runs the case on the manipulator and the reference; compares every step.
void CheckAgainstReference(const DragCase& c) {
    SCOPED_TRACE(c.name);
    const Camera camera = SceneCamera(400, 300, c.field_of_view, c.model);
    const ManipulatorState state = StateOf(c.translate, camera);
    ChangeJournal journal;
    MatrixManipulator manipulator("case", c.matrix, c.pivot, &journal, SLOT);
    const V2 centre = CentreImage(camera, c.matrix, c.pivot);

    std::ostringstream commands;
    commands.precision(9);
    commands << CameraCommands(camera) << "matrix " << MatrixWords(c.matrix) << "\npivot " << MatrixWords(c.pivot)
             << "\nsize " << manipulator.Size() << "\nmode " << (c.translate ? "translate" : "rotate") << "\npress "
             << c.handle << ' ' << centre.x + c.press.x << ' ' << centre.y + c.press.y << '\n';
    // The press comes first so the manipulator records its starting state; drags without it would
    // be measured from nothing.
    manipulator.Press(state, c.handle, centre.x + c.press.x, centre.y + c.press.y);
    std::vector<Matrix> values;
    std::vector<bool> emitted;
    for (const V2& d : c.drags) {
        commands << "drag " << centre.x + d.x << ' ' << centre.y + d.y << '\n';
        // Whether a drag emitted is judged by growth of the journal, since a drag that changes
        // nothing must send no change.
        const std::size_t before = journal.changes.size();
        manipulator.Drag(state, c.handle, centre.x + d.x, centre.y + d.y);
        values.push_back(manipulator.Value());
        emitted.push_back(journal.changes.size() > before);
    }
    const std::vector<std::string> reference = RunReference(commands.str());
    ASSERT_EQ(reference.size(), c.drags.size());
    for (std::size_t i = 0; i < c.drags.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "drag " << i);
        // "unchanged" is the reference's word for a drag that must neither alter the matrix nor
        // emit.
        if (reference[i] == "unchanged") {
            EXPECT_FALSE(emitted[i]);
            continue;
        }
        EXPECT_TRUE(emitted[i]);
        // A tolerance of 2e-4 per element absorbs float against double differences over the ray
        // and plane arithmetic.
        EXPECT_TRUE(NearMatrix(values[i], Numbers(reference[i]), 2e-4));
    }
    // Every change went out with the name and the matrix as it then was.
    for (const ChangeJournal::Change& change : journal.changes) EXPECT_EQ(change.name, "case");
    // The guard keeps back() off an empty journal when every drag was unchanged.
    if (!journal.changes.empty()) {
        EXPECT_EQ(journal.changes.back().matrix, manipulator.Value());
    }
}

TEST(ManipulatorMathsTest, ScreenPlaneDragsMatchTheReference) {
    const DragCase cases[] = {
        {"in front", FRONT, 30, MOVED_MATRIX, IDENTITY_MATRIX, true, Manipulator::CENTRE_HANDLE, {3, -2}, {{13, -2}, {20, 15}}},
        {"turned view, rotated pivot", TURNED, 45, TURNED_MATRIX, ROTATED_PIVOT, true, Manipulator::CENTRE_HANDLE, {0, 0},
         {{-25, 4}, {7, 30}}},
        {"scaled pivot", TURNED, 20, MOVED_MATRIX, SCALED_PIVOT, true, Manipulator::CENTRE_HANDLE, {5, 5}, {{40, -12}}},
        {"mirrored view", MIRRORED, 30, MOVED_MATRIX, ROTATED_PIVOT, true, Manipulator::CENTRE_HANDLE, {0, 0}, {{10, 0}, {0, 10}}},
    };
    for (const DragCase& c : cases) CheckAgainstReference(c);
}

TEST(ManipulatorMathsTest, AxisDragsMatchTheReferenceAndStayOnTheAxis) {
    const DragCase cases[] = {
        {"X in front", FRONT, 30, MOVED_MATRIX, IDENTITY_MATRIX, true, Manipulator::X_HANDLE, {60, 2}, {{70, 2}, {90, -10}}},
        {"Y in a turned view", TURNED, 30, MOVED_MATRIX, IDENTITY_MATRIX, true, Manipulator::Y_HANDLE, {1, 50}, {{5, 80}, {-3, 20}}},
        {"Z in a turned view", TURNED, 30, MOVED_MATRIX, IDENTITY_MATRIX, true, Manipulator::Z_HANDLE, {-20, -30},
         {{-30, -40}, {0, 0}}},
        {"X under a rotated pivot", TURNED, 30, MOVED_MATRIX, ROTATED_PIVOT, true, Manipulator::X_HANDLE, {30, 30},
         {{50, 40}, {10, 5}}},
        {"Y under a scaled pivot", TURNED, 50, MOVED_MATRIX, SCALED_PIVOT, true, Manipulator::Y_HANDLE, {0, 40}, {{10, 60}}},
        {"Z of a turned matrix under a rotated pivot", TURNED, 30, TURNED_MATRIX, ROTATED_PIVOT, true, Manipulator::Z_HANDLE,
         {10, -40}, {{15, -60}, {20, -20}}},
        {"X in rotate mode", FRONT, 30, MOVED_MATRIX, ROTATED_PIVOT, false, Manipulator::X_HANDLE, {40, 20}, {{55, 25}}},
        {"X in a mirrored view", MIRRORED, 30, MOVED_MATRIX, IDENTITY_MATRIX, true, Manipulator::X_HANDLE, {-60, 0}, {{-80, 3}}},
    };
    // Each case is first run against the reference, then replayed on a fresh manipulator to check
    // the first drag's translation alone.
    for (const DragCase& c : cases) {
        CheckAgainstReference(c);
        // The position moved along the handle's axis of the pivot only.
        const Camera camera = SceneCamera(400, 300, c.field_of_view, c.model);
        ChangeJournal journal;
        MatrixManipulator manipulator("", c.matrix, c.pivot, &journal, SLOT);
        const V2 centre = CentreImage(camera, c.matrix, c.pivot);
        const ManipulatorState state = StateOf(c.translate, camera);
        manipulator.Press(state, c.handle, centre.x + c.press.x, centre.y + c.press.y);
        manipulator.Drag(state, c.handle, centre.x + c.drags[0].x, centre.y + c.drags[0].y);
        const V3 moved = TranslationOf(manipulator.Value()), start = TranslationOf(c.matrix);
        // The deltas are in the edited matrix's own translation, that is along the pivot's axes,
        // before the pivot is applied.
        const float delta[3] = {moved.x - start.x, moved.y - start.y, moved.z - start.z};
        for (int axis = 0; axis < 3; ++axis) {
            // c.handle - 1 maps the X, Y and Z handles to indices 0, 1 and 2 here. Only the
            // dragged axis may move, and it must move by more than 1e-3, so a drag that did
            // nothing fails too.
            if (axis != c.handle - 1) {
                EXPECT_NEAR(delta[axis], 0, 1e-5) << c.name << ", axis " << axis;
            }
        }
        EXPECT_GT(std::abs(delta[c.handle - 1]), 1e-3) << c.name;
    }
}

TEST(ManipulatorMathsTest, TrackballDragsMatchTheReference) {
    const DragCase cases[] = {
        {"one step", FRONT, 30, MOVED_MATRIX, IDENTITY_MATRIX, false, Manipulator::CENTRE_HANDLE, {10, 0}, {{20, 5}}},
        {"the rotation accumulates over the drag", TURNED, 30, TURNED_MATRIX, IDENTITY_MATRIX, false, Manipulator::CENTRE_HANDLE,
         {-15, 10},
         {{-5, 12}, {8, 20}, {30, 4}, {12, -25}}},
        {"a rotated pivot", TURNED, 40, TURNED_MATRIX, ROTATED_PIVOT, false, Manipulator::CENTRE_HANDLE, {20, 20},
         {{10, 30}, {-10, 35}}},
        {"a scaled pivot", FRONT, 30, TURNED_MATRIX, SCALED_PIVOT, false, Manipulator::CENTRE_HANDLE, {0, 30}, {{25, 25}}},
        {"far outside the rings", TURNED, 30, MOVED_MATRIX, IDENTITY_MATRIX, false, Manipulator::CENTRE_HANDLE, {5, 5},
         {{900, 300}, {-400, 800}}},
        {"a mirrored camera", MIRRORED, 30, TURNED_MATRIX, IDENTITY_MATRIX, false, Manipulator::CENTRE_HANDLE, {10, -5},
         {{25, 5}, {30, 30}}},
        {"a mirrored camera and a rotated pivot", MIRRORED, 30, TURNED_MATRIX, ROTATED_PIVOT, false, Manipulator::CENTRE_HANDLE,
         {-10, 0},
         {{-20, 15}}},
    };
    for (const DragCase& c : cases) CheckAgainstReference(c);
}

// The scene of the property tests: a turned view of a turned matrix.
struct Scene {
    Camera camera = SceneCamera(400, 300, 30, TURNED);
    ChangeJournal journal;
    MatrixManipulator manipulator{"", TURNED_MATRIX, &journal, SLOT};
    V2 centre = CentreImage(camera, TURNED_MATRIX, IDENTITY_MATRIX);
};

TEST(ManipulatorMathsTest, ACentreDragMovesThePositionWithThePointerAtAnyZoom) {
    struct Case {
        float field_of_view;
        float distance;
        V2 step;
    };
    // The zooms run from a 5-degree field to a 90-degree one and from 3 units to 60 units away. A
    // screen-plane drag must track the pointer in each of them.
    const Case cases[] = {{30, 10, {10, 0}}, {5, 10, {10, 0}}, {90, 3, {10, 0}}, {30, 60, {10, 0}}, {30, 10, {-4, 7}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "field of view " << c.field_of_view << ", distance " << c.distance);
        const Camera camera = SceneCamera(400, 300, c.field_of_view,
                                          RotationYMatrix(20) * TranslationMatrix(0, 0, -c.distance));
        ChangeJournal journal;
        MatrixManipulator manipulator("", MOVED_MATRIX, ROTATED_PIVOT, &journal, SLOT);
        const ManipulatorState state = StateOf(true, camera);
        const V2 before = CentreImage(camera, MOVED_MATRIX, ROTATED_PIVOT);
        // The press is 2 and 1 pixels off the centre's image, so the test also shows that the grab
        // offset is kept rather than snapping the centre to the pointer.
        manipulator.Press(state, Manipulator::CENTRE_HANDLE, before.x + 2, before.y + 1);
        manipulator.Drag(state, Manipulator::CENTRE_HANDLE, before.x + 2 + c.step.x, before.y + 1 + c.step.y);
        const V2 after = CentreImage(camera, manipulator.Value(), ROTATED_PIVOT);
        // The image of the new position must move by the pointer's step to within a hundredth of a
        // pixel.
        EXPECT_NEAR(after.x - before.x, c.step.x, 0.01);
        EXPECT_NEAR(after.y - before.y, c.step.y, 0.01);
    }
}

TEST(ManipulatorMathsTest, ATrackballDragOutsideTheRingsActsOnTheirRim) {
    // The ball's radius in pixels: the arrow length over one pixel's length.
    Scene far, rim;
    const auto [px, py] = far.camera.ObjectPixelAxes(TranslationOf(TURNED_MATRIX), IDENTITY_MATRIX);
    // Dividing the world length of the arrow by the world length of one pixel gives the ball's
    // radius in pixels. The handle-size cases give 30 for a window 300 high.
    const float r = far.manipulator.Size() / std::sqrt(px.x * px.x + px.y * px.y + px.z * px.z);
    const ManipulatorState state = StateOf(false, far.camera);
    // (0.6, -0.8) has unit length, so the far point 1000 pixels out and the rim point r out lie on
    // the same ray from the centre.
    const V2 direction(0.6f, -0.8f);
    // Both scenes are identical, so both are pressed at far's centre plus (5, 3) and begin from
    // the same point on the ball.
    for (Scene* scene : {&far, &rim}) scene->manipulator.Press(state, Manipulator::CENTRE_HANDLE, far.centre.x + 5, far.centre.y + 3);
    far.manipulator.Drag(state, Manipulator::CENTRE_HANDLE, far.centre.x + 1000 * direction.x, far.centre.y + 1000 * direction.y);
    rim.manipulator.Drag(state, Manipulator::CENTRE_HANDLE, far.centre.x + r * direction.x, far.centre.y + r * direction.y);
    std::vector<double> expected;
    // The 16 elements are flattened row by row: i / 4 is the row and i % 4 the column.
    for (int i = 0; i < 16; ++i) expected.push_back(rim.manipulator.Value()[i / 4][i % 4]);
    EXPECT_TRUE(NearMatrix(far.manipulator.Value(), expected, 1e-5));
    // The rotation must differ from the start by more than 1e-3, so the equality above cannot pass
    // just because neither drag turned anything.
    EXPECT_FALSE(NearMatrix(far.manipulator.Value(), std::vector<double>(TURNED_MATRIX.getValue(),
                                                                         TURNED_MATRIX.getValue() + 16),
                            1e-3));
}

TEST(ManipulatorMathsTest, ATrackballDragBackToItsStartUndoesItsTurn) {
    Scene scene;
    const ManipulatorState state = StateOf(false, scene.camera);
    const V2 p0(scene.centre.x + 10, scene.centre.y - 4);
    scene.manipulator.Press(state, Manipulator::CENTRE_HANDLE, p0.x, p0.y);
    // The path goes out to two points and back through the first to the press point, so the turns
    // of the later steps must cancel those of the earlier ones.
    scene.manipulator.Drag(state, Manipulator::CENTRE_HANDLE, p0.x + 30, p0.y + 20);
    scene.manipulator.Drag(state, Manipulator::CENTRE_HANDLE, p0.x - 15, p0.y + 40);
    scene.manipulator.Drag(state, Manipulator::CENTRE_HANDLE, p0.x + 30, p0.y + 20);
    scene.manipulator.Drag(state, Manipulator::CENTRE_HANDLE, p0.x, p0.y);
    EXPECT_TRUE(NearMatrix(scene.manipulator.Value(),
                           std::vector<double>(TURNED_MATRIX.getValue(), TURNED_MATRIX.getValue() + 16), 1e-5));
    // Each of the four drags moved the pointer, so each emits once, including the last one that
    // restores the matrix.
    EXPECT_EQ(scene.journal.changes.size(), 4u);
}

TEST(ManipulatorMathsTest, AxisRaysParallelToTheAxisChangeNothing) {
    // The camera looks down -z at the origin: the Z arrow points at it, or
    // away from it under a pivot turned half round X.
    struct Case {
        const char* name;
        Matrix pivot;
        V2 drag;  // from the press at the centre's image
    };
    const Case cases[] = {
        {"toward the camera", IDENTITY_MATRIX, {15, 5}},
        {"toward the camera, no move", IDENTITY_MATRIX, {0, 0}},
        {"away from the camera", RotationXMatrix(180), {15, 5}},
        {"away from the camera, no move", RotationXMatrix(180), {0, 0}},
    };
    const Camera camera = SceneCamera(400, 300, 30, FRONT);
    const ManipulatorState state = StateOf(true, camera);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChangeJournal journal;
        MatrixManipulator manipulator("", IDENTITY_MATRIX, c.pivot, &journal, SLOT);
        const V2 centre = CentreImage(camera, IDENTITY_MATRIX, c.pivot);
        // The press at the centre's image puts the pointer on a ray parallel to the Z axis. That
        // ray gives no usable point along the axis, so the drag must be refused.
        manipulator.Press(state, Manipulator::Z_HANDLE, centre.x, centre.y);
        manipulator.Drag(state, Manipulator::Z_HANDLE, centre.x + c.drag.x, centre.y + c.drag.y);
        // The zero-move cases check that a refused press and drag still emit nothing, even when
        // the pointer does not move.
        EXPECT_TRUE(journal.changes.empty());
        EXPECT_EQ(manipulator.Value(), IDENTITY_MATRIX);

        std::ostringstream commands;
        commands << CameraCommands(camera) << "pivot " << MatrixWords(c.pivot) << "\npress " << Manipulator::Z_HANDLE << ' '
                 << centre.x << ' ' << centre.y << "\ndrag " << centre.x + c.drag.x << ' ' << centre.y + c.drag.y
                 << '\n';
        // The reference must give exactly one line, "unchanged", for the single drag.
        EXPECT_EQ(RunReference(commands.str()), std::vector<std::string>{"unchanged"});
    }
}

TEST(ManipulatorMathsTest, AfterReleaseDragsEmitNothing) {
    struct Case {
        const char* name;
        bool translate;
        int handle;
    };
    const Case cases[] = {{"screen plane", true, Manipulator::CENTRE_HANDLE},
                          {"trackball", false, Manipulator::CENTRE_HANDLE},
                          {"X axis", true, Manipulator::X_HANDLE},
                          {"Z axis in rotate mode", false, Manipulator::Z_HANDLE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        const ManipulatorState state = StateOf(c.translate, scene.camera);
        const V2 p(scene.centre.x + 20, scene.centre.y + 10);
        scene.manipulator.Press(state, c.handle, p.x, p.y);
        // Press makes the given handle active, and Release below clears it to NO_HANDLE.
        EXPECT_EQ(scene.manipulator.ActiveHandle(), c.handle);
        scene.manipulator.Drag(state, c.handle, p.x + 12, p.y - 7);
        ASSERT_EQ(scene.journal.changes.size(), 1u);
        const Matrix dragged = scene.manipulator.Value();
        scene.manipulator.Release(state, c.handle, p.x + 12, p.y - 7);
        EXPECT_EQ(scene.manipulator.ActiveHandle(), Manipulator::NO_HANDLE);
        // After release, drags with the old handle or with NO_HANDLE must leave the value and the
        // journal as they were.
        scene.manipulator.Drag(state, c.handle, p.x + 40, p.y + 30);
        scene.manipulator.Drag(state, Manipulator::NO_HANDLE, p.x + 50, p.y + 30);
        EXPECT_EQ(scene.journal.changes.size(), 1u);
        EXPECT_EQ(scene.manipulator.Value(), dragged);
    }
}

TEST(ManipulatorMathsTest, ChangedCarriesTheNameAndTheNewMatrix) {
    const Camera camera = SceneCamera(400, 300, 30, FRONT);
    const ManipulatorState state = StateOf(true, camera);
    for (const char* name : {"", "key_light"}) {
        SCOPED_TRACE(name);
        ChangeJournal journal;
        // The three-argument constructor is used here, and the centre below is computed with the
        // identity pivot to match.
        MatrixManipulator manipulator(name, MOVED_MATRIX, &journal, SLOT);
        EXPECT_EQ(manipulator.Name(), name);
        const V2 centre = CentreImage(camera, MOVED_MATRIX, IDENTITY_MATRIX);
        manipulator.Press(state, Manipulator::CENTRE_HANDLE, centre.x, centre.y);
        manipulator.Drag(state, Manipulator::CENTRE_HANDLE, centre.x + 3, centre.y);
        manipulator.Drag(state, Manipulator::CENTRE_HANDLE, centre.x + 6, centre.y);
        ASSERT_EQ(journal.changes.size(), 2u);
        for (const ChangeJournal::Change& change : journal.changes) EXPECT_EQ(change.name, name);
        EXPECT_EQ(journal.changes.back().matrix, manipulator.Value());
        // The two drags are 3 and 6 pixels from the press, so the two emitted matrices must
        // differ. The last one must equal the manipulator's current value.
        EXPECT_NE(journal.changes.front().matrix, journal.changes.back().matrix);
    }
}

}  // namespace manipulator_maths_test
}  // namespace
}  // namespace Nelo
