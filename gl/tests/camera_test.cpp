/*
 * Checks Camera against values computed here in double precision, against GL's own glFrustum, and
 * against GLU's project and unproject, then checks how its resources are written and read back.
 * CameraSetup builds a camera from designated initialisers and derives the expected narrowed
 * frustum planes. FRUSTUM_CASES feed both the plain frustum test and the glFrustum comparison, and
 * PROJECTION_CASES with GluMatrices feed both GLU tests, so a case added to a table is checked by
 * every test that walks it.
 */
#include "gl/camera.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <functional>
#include <string>

#include <OpenEXR/IexMathExc.h>
#include <gtest/gtest.h>

#include "base/resources.h"
#include "core/errors.h"
#include "core/tests/scratch_directory.h"
#include "gl/gl_checks.h"
#include "gl/matrix_builders.h"
#include "gl/tests/support/gl_fixture.h"

// After GoogleTest, which has names that Xlib's macros would replace.
#include <GL/gl.h>
#include <GL/glu.h>

namespace Nelo {
namespace {
namespace camera_test {

using testing::MessageOf;
using V2 = Vector2<float>;
using V3 = Vector3<float>;

// The tangent of half the default 30 degree field of view. The default camera's right plane is
// near times this: 0.1 x 0.2679 = 0.02679.
const double TAN_15 = std::tan(15 * M_PI / 180);

// The message of the Iex exception that the action raises, or "(no exception)".
template <typename E>
std::string IexMessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const E& e) {
        return e.what();
    }
    return "(no exception)";
}

void ExpectNear(const V3& actual, const V3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The bound is relative to the larger magnitude, so two zeros must match exactly and a zero
// against a nonzero value always fails. The projection's many zero elements are therefore compared
// exactly.
void ExpectRelativelyNear(double actual, double expected, double relative, const std::string& what) {
    EXPECT_LE(std::fabs(actual - expected), relative * std::max(std::fabs(actual), std::fabs(expected)))
        << what << ": " << actual << " against " << expected;
}

// A camera as its fields say; unnamed fields keep their defaults.
struct CameraSetup {
    // These defaults equal the Camera defaults asserted in TheDefaultsAreThoseOfAViewCamera, so an
    // empty {} builds the default camera.
    float width = 100, height = 100, aspect_ratio = 1, field_of_view = 30;
    bool fit_horizontal = true;
    float lx = 0, ly = 0, hx = 1, hy = 1;
    float near = 0.1f, far = 100;

    Camera Make() const {
        Camera c;
        c.width = width;
        c.height = height;
        c.aspect_ratio = aspect_ratio;
        c.field_of_view = field_of_view;
        c.fit_horizontal = fit_horizontal;
        c.lx = lx;
        c.ly = ly;
        c.hx = hx;
        c.hy = hy;
        c.near = near;
        c.far = far;
        return c;
    }

    // The narrowed frustum's left', right', bottom', top', computed in double
    // from the field of view, the size and the window.
    struct Planes {
        double left, right, bottom, top;
    };
    // aspect is the image's width over its height, times the pixel aspect ratio, and half is near
    // times the tangent of half the field of view. The fitted direction gets half, and the other
    // direction gets half scaled by aspect. For width 200 fitted horizontally: aspect 2, right
    // 0.02679, top 0.01340.
    Planes Expected() const {
        const double aspect = double(width) / height * aspect_ratio;
        const double half = near * std::tan(field_of_view * M_PI / 360);
        const double right = fit_horizontal ? half : half * aspect;
        const double top = fit_horizontal ? half / aspect : half;
        // The window maps 0..1 onto -right..right and -top..top. lx 0.5 gives left = -right +
        // right = 0, and hx 1.5 gives 2 x right, so windows beyond 0..1 are allowed.
        return {-right + 2 * right * lx, -right + 2 * right * hx, -top + 2 * top * ly, -top + 2 * top * hy};
    }
};

struct FrustumCase {
    const char* name;
    CameraSetup setup;
};

// Designated initialisers must follow CameraSetup's field order, and each case names only the
// fields that differ from the default camera.
const FrustumCase FRUSTUM_CASES[] = {
    {"the default camera", {}},
    {"wide, fitted horizontally", {.width = 200}},
    {"wide, fitted vertically", {.width = 200, .fit_horizontal = false}},
    {"tall, fitted vertically", {.height = 300, .field_of_view = 45, .fit_horizontal = false}},
    {"wide pixels", {.aspect_ratio = 2, .field_of_view = 60}},
    {"the upper right quarter", {.lx = 0.5f, .ly = 0.5f}},
    {"the lower left quarter, vertically", {.width = 640, .height = 480, .fit_horizontal = false, .hx = 0.5f, .hy = 0.5f}},
    {"an off-centre strip", {.width = 320, .height = 240, .lx = 0.1f, .ly = 0.7f, .hx = 0.3f, .hy = 0.9f}},
    {"a window beyond the image", {.lx = 0.5f, .hx = 1.5f, .near = 1, .far = 1000}},
};

TEST(CameraTest, TheDefaultsAreThoseOfAViewCamera) {
    const Camera c;
    EXPECT_EQ(c.Model(), IdentityMatrix());
    EXPECT_EQ(c.aspect_ratio, 1);
    EXPECT_EQ(c.field_of_view, 30);
    EXPECT_TRUE(c.fit_horizontal);
    EXPECT_EQ(c.width, 100);
    EXPECT_EQ(c.height, 100);
    EXPECT_EQ(c.near, 0.1f);
    EXPECT_EQ(c.far, 100);
    EXPECT_EQ(Box2f(c.lx, c.ly, c.hx, c.hy), Box2f(0, 0, 1, 1));

    // SetSize takes an integer size and stores it in the float width and height.
    Camera sized;
    sized.SetSize(Vector2<int>(640, 480));
    EXPECT_EQ(sized.width, 640);
    EXPECT_EQ(sized.height, 480);
}

TEST(CameraTest, TheFrustumSpansTheFieldOfViewNarrowedToTheWindow) {
    for (const FrustumCase& c : FRUSTUM_CASES) {
        SCOPED_TRACE(c.name);
        const Imath::Frustum<float> f = c.setup.Make().Frustum();
        const CameraSetup::Planes expected = c.setup.Expected();
        // The tolerance is one millionth of the frustum's width plus its top, so it scales with
        // the planes, which lie near 0.03 for near 0.1.
        const double tolerance = 1e-6 * (std::fabs(expected.right - expected.left) + std::fabs(expected.top));
        EXPECT_NEAR(f.left(), expected.left, tolerance);
        EXPECT_NEAR(f.right(), expected.right, tolerance);
        EXPECT_NEAR(f.bottom(), expected.bottom, tolerance);
        EXPECT_NEAR(f.top(), expected.top, tolerance);
        EXPECT_EQ(f.nearPlane(), c.setup.near);
        EXPECT_EQ(f.farPlane(), c.setup.far);
        EXPECT_FALSE(f.orthographic());
    }
}

// Exact equality rather than closeness: for a square image, top must be the very same float as
// right and left its negation, and a window starting at 0.5 must put the left and bottom planes at
// exactly 0.
TEST(CameraTest, TheFrustumEdgeCasesHoldExactly) {
    const float right = float(0.1 * TAN_15);
    {
        const Imath::Frustum<float> f = Camera().Frustum();
        EXPECT_NEAR(f.right(), right, 1e-9);
        EXPECT_EQ(f.top(), f.right());
        EXPECT_EQ(f.left(), -f.right());
    }
    {
        const Imath::Frustum<float> f = CameraSetup{.width = 200}.Make().Frustum();
        // EXPECT_FLOAT_EQ allows four units in the last place. With aspect 2, top is half of right
        // when fitted horizontally; when fitted vertically, right is twice top and top keeps the
        // unscaled 0.02679.
        EXPECT_FLOAT_EQ(f.top(), f.right() / 2);
        const Imath::Frustum<float> v = CameraSetup{.width = 200, .fit_horizontal = false}.Make().Frustum();
        EXPECT_FLOAT_EQ(v.right(), 2 * v.top());
        EXPECT_NEAR(v.top(), right, 1e-9);
    }
    {
        const Imath::Frustum<float> f = CameraSetup{.lx = 0.5f, .ly = 0.5f}.Make().Frustum();
        EXPECT_EQ(f.left(), 0);
        EXPECT_EQ(f.bottom(), 0);
        EXPECT_NEAR(f.right(), right, 1e-9);
        EXPECT_NEAR(f.top(), right, 1e-9);
    }
}

TEST(CameraTest, FieldsOfViewFollowTheFittedDirection) {
    const struct {
        const char* name;
        CameraSetup setup;
        float vertical;
    } cases[] = {
        {"square, horizontal", {}, 30},
        {"wide, horizontal", {.width = 200}, float(2 * std::atan(TAN_15 / 2) * 180 / M_PI)},
        {"tall, horizontal", {.height = 200, .field_of_view = 90}, float(2 * std::atan(2.0) * 180 / M_PI)},
        // The pixel aspect ratio does not enter.
        {"wide pixels, horizontal", {.aspect_ratio = 3}, 30},
        {"wide, vertical", {.width = 200, .field_of_view = 40, .fit_horizontal = false}, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Camera camera = c.setup.Make();
        EXPECT_NEAR(camera.VerticalFieldOfView(), c.vertical, 1e-4);
        // A horizontal fit returns its stored field of view exactly; a vertical fit raises with
        // the message Unimplemented.
        if (c.setup.fit_horizontal)
            EXPECT_EQ(camera.HorizontalFieldOfView(), c.setup.field_of_view);
        else
            EXPECT_EQ(MessageOf([&] { camera.HorizontalFieldOfView(); }), "Unimplemented");
    }
}

TEST(CameraTest, ScreenAndViewportMatricesMapDeviceCoordinatesToPixels) {
    Camera c;
    c.SetSize(Vector2<int>(640, 480));
    const struct {
        V3 device, screen, viewport;
    } cases[] = {
        {V3(-1, -1, 0.3f), V3(0, 0, 0.3f), V3(0, 0, 0.65f)},
        {V3(1, 1, -0.5f), V3(640, 480, -0.5f), V3(640, 480, 0.25f)},
        {V3(0, 0, -1), V3(320, 240, -1), V3(320, 240, 0)},
        {V3(0.5f, -0.5f, 1), V3(480, 120, 1), V3(480, 120, 1)},
    };
    for (const auto& p : cases) {
        ExpectNear(TransformPoint(p.device, c.ScreenMatrix()), p.screen, 1e-4f);
        ExpectNear(TransformPoint(p.device, c.ViewportMatrix()), p.viewport, 1e-4f);
    }
}

// The cases show the window running from 0.5 - x / width to 1.5 - x / width, and likewise in y.
// Pixel (160, 360) of 640 x 480 gives lx = 0.5 - 0.25 = 0.25 and ly = 0.5 - 0.75 = -0.25, and the
// window stays one image wide and tall.
TEST(CameraTest, AWindowFromAPixelKeepsTheSizeOfTheImage) {
    const struct {
        V2 size, pixel;
        Box2f window;
    } cases[] = {
        {V2(100, 100), V2(50, 50), Box2f(0, 0, 1, 1)},
        {V2(100, 100), V2(0, 50), Box2f(0.5f, 0, 1.5f, 1)},
        {V2(200, 100), V2(200, 0), Box2f(-0.5f, 0.5f, 0.5f, 1.5f)},
        {V2(640, 480), V2(160, 360), Box2f(0.25f, -0.25f, 1.25f, 0.75f)},
    };
    for (const auto& c : cases) {
        Camera camera;
        camera.width = c.size.x;
        camera.height = c.size.y;
        camera.SetWindowFromPixel(c.pixel);
        EXPECT_EQ(Box2f(camera.lx, camera.ly, camera.hx, camera.hy), c.window) << c.pixel.x << ", " << c.pixel.y;
    }
}

// Position is the origin under the inverse model. The axis is the point (0, 0, 1) under the
// inverse, normalised as a point rather than as a difference from the position:
// TranslationMatrix(-1, -2, -3) sends it to (1, 2, 4). When that point lands on the origin, as in
// the last case, the direction is the zero vector.
TEST(CameraTest, PositionAndAxisComeFromTheInverseModel) {
    const struct {
        const char* name;
        Matrix model;
        V3 position, axis;
    } cases[] = {
        {"identity", IdentityMatrix(), V3(0, 0, 0), V3(0, 0, 1)},
        {"moved", TranslationMatrix(-1, -2, -3), V3(1, 2, 3), Normalised(V3(1, 2, 4))},
        {"turned", RotationYMatrix(90), V3(0, 0, 0), V3(-1, 0, 0)},
        // A singular model inverts to the identity, without a report.
        {"singular", ScaleMatrix(0, 0, 0), V3(0, 0, 0), V3(0, 0, 1)},
        {"collapsed onto the origin", TranslationMatrix(0, 0, 1), V3(0, 0, -1), V3(0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Camera camera;
        camera.model = c.model;
        ExpectNear(camera.Position(), c.position, 1e-6f);
        ExpectNear(camera.AxisPointDirection(), c.axis, 1e-6f);
    }
}

// The default camera looks down -Z. The centre pixel of the 100 x 100 image unprojects to the near
// plane at z = -0.1 and to the far plane at -100, where float depth only allows a tolerance of
// 0.01.
TEST(CameraTest, APickRayAtTheCentreRunsAlongTheAxisFromNearToFar) {
    const Camera camera;
    const auto [near, far] = camera.PickRay(V2(50, 50), IdentityMatrix());
    ExpectNear(near, V3(0, 0, -0.1f), 1e-6f);
    ExpectNear(far, V3(0, 0, -100), 1e-2f);

    // In the space of an object moved by (1, 2, 3), the same line.
    const auto [object_near, object_far] = camera.PickRay(V2(50, 50), TranslationMatrix(1, 2, 3));
    // Asking in an object's space subtracts the object's translation (1, 2, 3) from both ends of
    // the ray.
    ExpectNear(object_near, V3(-1, -2, -3.1f), 1e-5f);
    ExpectNear(object_far, V3(-1, -2, -103), 1e-2f);
}

// PixelAxes gives, at a point, the object-space steps that move its screen image one pixel right
// and one pixel up; the checks confirm the steps through to_window.
TEST(CameraTest, PixelAxesMoveTheImageByOnePixel) {
    Camera camera;
    camera.SetSize(Vector2<int>(640, 480));
    camera.model = RotationXMatrix(20) * TranslationMatrix(0.5f, -1, -10);
    const Matrix object = PlacementMatrix(V3(1, 2, 0), 2, V3(10, 20, 30));
    const Matrix to_window = object * camera.WorldToScreen();
    for (const V3& p : {V3(0, 0, 0), V3(1, -1, 0.5f), V3(-2, 1, 1)}) {
        // ObjectPixelAxes must equal PixelAxes taken with the object's matrix times WorldToScreen,
        // bit for bit.
        const auto [x, y] = camera.ObjectPixelAxes(p, object);
        const auto [px, py] = Camera::PixelAxes(p, to_window);
        EXPECT_EQ(x, px);
        EXPECT_EQ(y, py);
        const V3 w0 = TransformPoint(p, to_window);
        const V3 wx = TransformPoint(V3(p.x + x.x, p.y + x.y, p.z + x.z), to_window);
        const V3 wy = TransformPoint(V3(p.x + y.x, p.y + y.y, p.z + y.z), to_window);
        // Perspective bends the step a little.
        EXPECT_NEAR(wx.x - w0.x, 1, 2e-2);
        EXPECT_NEAR(wx.y - w0.y, 0, 2e-2);
        EXPECT_NEAR(wy.x - w0.x, 0, 2e-2);
        EXPECT_NEAR(wy.y - w0.y, 1, 2e-2);

        // The screen-aligned frame: at the point, Z across X and Y, as long as X.
        const Matrix m = camera.ScreenAlignedMatrix(p, object);
        ExpectNear(TransformPoint(V3(0, 0, 0), m), p, 0);
        ExpectNear(TransformPoint(V3(1, 0, 0), m), V3(p.x + x.x, p.y + x.y, p.z + x.z), 1e-6f);
        ExpectNear(TransformPoint(V3(0, 1, 0), m), V3(p.x + y.x, p.y + y.y, p.z + y.z), 1e-6f);
        // Points are row vectors multiplied on the left, so row 3 is where the origin goes and
        // rows 0 to 2 are the images of the unit axes; row 2 is read directly as the frame's Z.
        const V3 z(m[2][0], m[2][1], m[2][2]);
        const float x_length = std::sqrt(x.x * x.x + x.y * x.y + x.z * x.z);
        EXPECT_NEAR(std::sqrt(z.x * z.x + z.y * z.y + z.z * z.z), x_length, 1e-5f * x_length);
        EXPECT_NEAR(z.x * x.x + z.y * x.y + z.z * x.z, 0, 1e-4f * x_length * x_length);
        EXPECT_NEAR(z.x * y.x + z.y * y.y + z.z * y.z, 0, 1e-4f * x_length * x_length);
        // The last column's first three entries must sum to 0 and m[3][3] must be 1.
        EXPECT_EQ(m[0][3] + m[1][3] + m[2][3], 0);
        EXPECT_EQ(m[3][3], 1);
    }
    // Far behind the near plane the step is still one pixel, at any distance.
    for (const float distance : {10.0f, 60.0f, 600.0f, 5000.0f}) {
        Camera far_camera;
        far_camera.SetSize(Vector2<int>(2000, 1500));
        far_camera.far = 10000;
        far_camera.model = RotationYMatrix(20) * TranslationMatrix(0, 0, -distance);
        const Matrix to_world = far_camera.WorldToScreen();
        const V3 p(0.3f * distance, -0.1f * distance, 0);
        // The point sits at 0.3 and -0.1 of the distance, inside the view, and the far plane of
        // 10000 keeps even 5000 inside the frustum. Steps of 10 pixels must scale linearly to
        // within one thousandth.
        const auto [x, y] = Camera::PixelAxes(p, to_world);
        for (const float steps : {1.0f, 10.0f}) {
            const V3 w0 = TransformPoint(p, to_world);
            const V3 wx = TransformPoint(V3(p.x + steps * x.x, p.y + steps * x.y, p.z + steps * x.z), to_world);
            const V3 wy = TransformPoint(V3(p.x + steps * y.x, p.y + steps * y.y, p.z + steps * y.z), to_world);
            EXPECT_NEAR(wx.x - w0.x, steps, 1e-3f * steps) << "distance " << distance;
            EXPECT_NEAR(wx.y - w0.y, 0, 1e-3f * steps) << "distance " << distance;
            EXPECT_NEAR(wy.y - w0.y, steps, 1e-3f * steps) << "distance " << distance;
        }
    }
    // For the default camera looking down -Z at a point ahead, Z points away.
    const Camera ahead;
    const Matrix m = ahead.ScreenAlignedMatrix(V3(0, 0, -5), IdentityMatrix());
    EXPECT_LT(m[2][2], 0);
    EXPECT_GT(m[0][0], 0);
    EXPECT_GT(m[1][1], 0);
}

// The situations of the failure table: which raise in the camera, and what
// GL's matrix check makes of the rest.
TEST(CameraTest, FrustumsThatCannotBeDividedRaise) {
    // The expected camera reports point into this string, which lives through the whole loop.
    // Comparing them with the returned std::string compares text, not pointers.
    const std::string bad_frustum = "Bad viewing frustum: projection matrix cannot be computed.";
    const struct {
        const char* name;
        CameraSetup setup;
        const char* camera_report;
        const char* gl_report;
    } cases[] = {
        {"an empty window off the axis", {.lx = 0.75f, .hx = 0.75f}, bad_frustum.c_str(), nullptr},
        {"an empty window above the axis", {.ly = 0.8f, .hy = 0.8f}, bad_frustum.c_str(), nullptr},
        {"near equal to far", {.near = 5, .far = 5}, bad_frustum.c_str(), nullptr},
        {"a field of view 0", {.field_of_view = 0}, "(no exception)", "GL matrix overflow"},
        {"a field of view 0, vertically", {.field_of_view = 0, .fit_horizontal = false}, "(no exception)",
         "GL matrix overflow"},
        // About the axis the sum is 0 as well: no report, non-finite elements.
        {"an empty window on the axis", {.lx = 0.5f, .hx = 0.5f}, "(no exception)", "GL matrix overflow"},
        {"near and far both 0", {.near = 0, .far = 0}, "(no exception)", "GL matrix overflow"},
        {"a tiny but sound frustum", {.field_of_view = 1e-3f, .near = 1e-3f, .far = 2e-3f}, "(no exception)",
         "(no exception)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Camera camera = c.setup.Make();
        // ProjectionMatrix itself raises DivzeroExc for an empty window off the axis and for near
        // equal to far. For those cases gl_report is null, so CheckGlMatrix is not run. The other
        // cases return a matrix, and CheckGlMatrix must raise OverflowExc or, for the tiny but
        // sound frustum, nothing.
        EXPECT_EQ(IexMessageOf<Iex::DivzeroExc>([&] { camera.ProjectionMatrix(); }), c.camera_report);
        if (c.gl_report) {
            EXPECT_EQ(IexMessageOf<Iex::OverflowExc>([&] { CheckGlMatrix(camera.ProjectionMatrix()); }),
                      c.gl_report);
        }
    }
}

TEST(CameraTest, WorldToScreenAndViewportChainModelProjectionAndPixels) {
    Camera camera;
    camera.SetSize(Vector2<int>(200, 100));
    camera.model = TranslationMatrix(0, 0, -10);
    // In row-vector order, a world point meets the model first, then the projection, then the
    // pixel mapping. The origin, 10 ahead, lands at the centre (100, 50) with depth ((f + n) x 10
    // - 2fn) / ((f - n) x 10) = (1001 - 20) / 999 = 0.982 for near 0.1 and far 100.
    EXPECT_EQ(camera.WorldToScreen(), camera.model * camera.ProjectionMatrix() * camera.ScreenMatrix());
    EXPECT_EQ(camera.WorldToViewport(), camera.model * camera.ProjectionMatrix() * camera.ViewportMatrix());
    // The world origin, 10 ahead, lands in the middle of the image.
    ExpectNear(TransformPoint(V3(0, 0, 0), camera.WorldToScreen()), V3(100, 50, (10 * 100.1f - 20) / (99.9f * 10)),
               1e-4f);
}

// Cameras against GL's own frustum and GLU's projections.
using CameraGlTest = testing::GlFixture;

// glGetFloatv writes the 16 elements in GL's order straight into the Matrix storage, and the
// comparison below indexes both the same way, so it relies on that order matching Matrix's rows.
Matrix MatrixFromGl(GLenum which) {
    Matrix m;
    glGetFloatv(which, m.getValue());
    return m;
}

TEST_F(CameraGlTest, TheProjectionIsGlFrustumOfTheNarrowedPlanes) {
    for (const FrustumCase& c : FRUSTUM_CASES) {
        SCOPED_TRACE(c.name);
        const CameraSetup::Planes planes = c.setup.Expected();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // glFrustum multiplies onto the current matrix, which is why glLoadIdentity comes just
        // before it.
        glFrustum(planes.left, planes.right, planes.bottom, planes.top, c.setup.near, c.setup.far);
        const Matrix gl = MatrixFromGl(GL_PROJECTION_MATRIX);
        // Each of the 16 elements must agree to one part in a million, and GL's zero elements must
        // come out exactly zero.
        const Matrix ours = c.setup.Make().ProjectionMatrix();
        for (int i = 0; i < 16; ++i)
            ExpectRelativelyNear(ours[i / 4][i % 4], gl[i / 4][i % 4], 1e-6, "element " + std::to_string(i));
    }
    CheckGlError("");
}

// A setup plus the camera's model and an object's matrix; the object matrix is applied before the
// model, as in GluMatrices.
struct ProjectionCase {
    const char* name;
    CameraSetup setup;
    Matrix model, object;

    Camera Make() const {
        Camera camera = setup.Make();
        camera.model = model;
        return camera;
    }
};

// None of these cases sets a size, so every camera is the default 100 x 100, which matches the GLU
// viewport in GluMatrices.
const ProjectionCase PROJECTION_CASES[] = {
    {"the default camera", {}, IdentityMatrix(), TranslationMatrix(0, 0, -3)},
    {"a camera moved and turned",
     {.field_of_view = 50},
     RotationYMatrix(-30) * RotationXMatrix(15) * TranslationMatrix(1, -2, -8),
     IdentityMatrix()},
    {"an object placed, a vertical fit",
     {.field_of_view = 40, .fit_horizontal = false},
     TranslationMatrix(0, 0, -6),
     PlacementMatrix(V3(0.5f, 0.25f, -1), 1.5f, V3(30, 45, 60))},
    {"a window off the centre",
     {.lx = 0.2f, .ly = 0.3f, .hx = 0.7f, .hy = 0.9f, .near = 0.5f, .far = 50},
     RotationZMatrix(10) * TranslationMatrix(0.3f, 0.1f, -4),
     ScaleMatrix(0.5f, 2, 1)},
};

const V3 PROJECTED_POINTS[] = {V3(0, 0, 0), V3(0.3f, -0.2f, 0.1f), V3(-0.5f, 0.4f, -0.7f), V3(0.1f, 0.6f, 0.9f)};

// GLU's matrices of a camera and an object: modelview object x model,
// projection the camera's, viewport 0, 0, 100, 100.
struct GluMatrices {
    // GLU takes doubles in GL's element order, so the float matrices are widened element by
    // element in storage order.
    GLdouble modelview[16], projection[16];
    GLint viewport[4] = {0, 0, 100, 100};

    GluMatrices(const Camera& camera, const Matrix& object) {
        // Object first, then the camera model: the modelview GLU sees matches object *
        // WorldToScreen up to the projection.
        const Matrix m = object * camera.Model();
        const Matrix p = camera.ProjectionMatrix();
        for (int i = 0; i < 16; ++i) {
            modelview[i] = m.getValue()[i];
            projection[i] = p.getValue()[i];
        }
    }
};

TEST_F(CameraGlTest, WorldToScreenAndViewportAgreeWithGluProject) {
    for (const ProjectionCase& c : PROJECTION_CASES) {
        SCOPED_TRACE(c.name);
        const Camera camera = c.Make();
        const GluMatrices glu(camera, c.object);
        for (const V3& p : PROJECTED_POINTS) {
            GLdouble x, y, z;
            ASSERT_EQ(gluProject(p.x, p.y, p.z, glu.modelview, glu.projection, glu.viewport, &x, &y, &z), GL_TRUE);
            const V3 screen = TransformPoint(p, c.object * camera.WorldToScreen());
            const V3 viewport = TransformPoint(p, c.object * camera.WorldToViewport());
            EXPECT_NEAR(screen.x, x, 1e-3);
            EXPECT_NEAR(screen.y, y, 1e-3);
            EXPECT_NEAR(viewport.x, x, 1e-3);
            EXPECT_NEAR(viewport.y, y, 1e-3);
            EXPECT_NEAR(viewport.z, z, 1e-5);
            // Screen depth stays in device coordinates, -1..1, so it is twice GLU's 0..1 depth
            // minus 1; the viewport depth equals GLU's depth directly.
            EXPECT_NEAR(screen.z, 2 * z - 1, 2e-5);
        }
    }
}

// Within 1e-4 of the point's size.
void ExpectNearGlu(const V3& actual, const GLdouble (&expected)[3]) {
    // The added 1 keeps the bound at about 1e-4 near the origin and makes it relative for far
    // points, such as the far-plane ends of the rays.
    const double tolerance = 1e-4 * (1 + std::fabs(expected[0]) + std::fabs(expected[1]) + std::fabs(expected[2]));
    EXPECT_NEAR(actual.x, expected[0], tolerance);
    EXPECT_NEAR(actual.y, expected[1], tolerance);
    EXPECT_NEAR(actual.z, expected[2], tolerance);
}

// Window depths 0 and 1 are the near and far planes, so the two gluUnProject results are the ends
// PickRay must give. The window points include both corners of the viewport.
TEST_F(CameraGlTest, PickRaysAgreeWithGluUnProject) {
    const V2 window_points[] = {V2(50, 50), V2(0, 0), V2(100, 100), V2(12.5f, 80), V2(75, 33)};
    for (const ProjectionCase& c : PROJECTION_CASES) {
        SCOPED_TRACE(c.name);
        const Camera camera = c.Make();
        const GluMatrices glu(camera, c.object);
        for (const V2& w : window_points) {
            const auto [near, far] = camera.PickRay(w, c.object);
            GLdouble glu_near[3], glu_far[3];
            ASSERT_EQ(gluUnProject(w.x, w.y, 0, glu.modelview, glu.projection, glu.viewport, &glu_near[0],
                                   &glu_near[1], &glu_near[2]),
                      GL_TRUE);
            ASSERT_EQ(gluUnProject(w.x, w.y, 1, glu.modelview, glu.projection, glu.viewport, &glu_far[0],
                                   &glu_far[1], &glu_far[2]),
                      GL_TRUE);
            ExpectNearGlu(near, glu_near);
            ExpectNearGlu(far, glu_far);
        }
    }
}

// Resources.

Camera SampleCamera() {
    // Every field differs from its default, the window reaches below the image with ly -0.3, and
    // the fit is vertical, so a field dropped or mixed up in the resources would show.
    Camera c;
    c.model = RotationYMatrix(-30) * RotationXMatrix(15) * TranslationMatrix(1.25f, -2.5f, -8.0625f);
    c.aspect_ratio = 1.0925926f;
    c.field_of_view = 37.5f;
    c.fit_horizontal = false;
    c.width = 720;
    c.height = 486;
    c.near = 0.01f;
    c.far = 12345.678f;
    c.lx = 0.125f;
    c.ly = -0.3f;
    c.hx = 1.125f;
    c.hy = 0.7f;
    return c;
}

// The model is compared within a tolerance because its text keeps six decimals; every other field
// must come back exactly.
void ExpectSameFields(const Camera& a, const Camera& b, float model_tolerance) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.model.getValue()[i], b.model.getValue()[i], model_tolerance) << "model element " << i;
    EXPECT_EQ(a.aspect_ratio, b.aspect_ratio);
    EXPECT_EQ(a.field_of_view, b.field_of_view);
    EXPECT_EQ(a.fit_horizontal, b.fit_horizontal);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.near, b.near);
    EXPECT_EQ(a.far, b.far);
    EXPECT_EQ(Box2f(a.lx, a.ly, a.hx, a.hy), Box2f(b.lx, b.ly, b.hx, b.hy));
}

// The model's 16 elements are written with six decimals and rows two spaces apart, so 1e-7 reads
// back as 0.000000. The other floats get enough digits to return the same float, so 0.01f shows
// its stored value 0.00999999978, and whole values have no decimal point.
TEST(CameraResourcesTest, WritesTheTwelveKeysInOrder) {
    Camera c;
    c.model = TranslationMatrix(1.5f, -2, 1e-7f);
    c.near = 0.01f;
    Resources tree;
    c.GetResources(tree);
    const char* keys[] = {"model", "aspect_ratio", "field_of_view", "fit_horizontal", "width", "height",
                          "near",  "far",          "lx",            "ly",             "hx",    "hy"};
    ASSERT_EQ(tree.Entries().Number(), std::size(keys));
    for (std::size_t i = 0; i < std::size(keys); ++i) EXPECT_EQ(tree.Entries()[i]->key, keys[i]);
    EXPECT_EQ(tree.Text("model"),
              "1.000000 0.000000 0.000000 0.000000  0.000000 1.000000 0.000000 0.000000  "
              "0.000000 0.000000 1.000000 0.000000  1.500000 -2.000000 0.000000 1.000000");
    EXPECT_EQ(tree.Text("fit_horizontal"), "true");
    EXPECT_EQ(tree.Text("field_of_view"), "30");
    EXPECT_EQ(tree.Text("near"), "0.00999999978");
    EXPECT_EQ(tree.Text("hx"), "1");
}

// Through the tree, every field but the model comes back exact. The file round trip is compared
// with the tree's result at tolerance 0, so saving and loading add no further loss.
TEST(CameraResourcesTest, ARoundTripKeepsEveryFieldButTheModelsLaterDigits) {
    const Camera original = SampleCamera();
    Resources tree;
    original.GetResources(tree);
    Camera back;
    back.SetResources(tree);
    ExpectSameFields(back, original, 1e-6f);
    EXPECT_NE(back.model, original.model);  // digits beyond the sixth decimal are gone

    // Through a resource file too.
    testing::ScratchDirectory scratch;
    ASSERT_TRUE(scratch.Valid());
    original.SaveResources(scratch / "camera.res");
    Camera loaded;
    loaded.LoadResources(scratch / "camera.res");
    ExpectSameFields(loaded, back, 0);
}

TEST(CameraResourcesTest, NumbersIgnoreTheProcessLocale) {
    // The text is copied because a later setlocale call may overwrite the buffer this call
    // returned.
    const String saved = std::setlocale(LC_ALL, nullptr);
    // This locale uses a comma as the decimal separator. Where it is not installed the test is
    // skipped, and a failed setlocale changes nothing.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    const Camera original = SampleCamera();
    Resources tree;
    original.GetResources(tree);
    const String model = tree.Text("model");
    Camera back;
    back.SetResources(tree);
    Resources typed;
    typed.SetText("model", "2.5 0 0 0 0 2.5 0 0 0 0 2.5 0 0.25 0.5 0.75 1");
    Camera scanned;
    scanned.SetResources(typed);
    // The locale is restored before any expectation, so all the writing and reading above ran
    // under it and nothing after this test does.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(model.find(','), String::npos) << model;
    ExpectSameFields(back, original, 1e-6f);
    // The text must be read as 2.5 and not 2, giving a uniform scale with the translation (0.25,
    // 0.5, 0.75) in row 3.
    EXPECT_EQ(scanned.model, ScaleMatrix(2.5f, 2.5f, 2.5f) * TranslationMatrix(0.25f, 0.5f, 0.75f));
}

// Only a lowercase t as the first character counts, so True and the empty text are false. Each
// text is tried on both starting values, so the key always overwrites the field.
TEST(CameraResourcesTest, FitHorizontalIsTrueForTextsStartingWithT) {
    const struct {
        const char* text;
        bool fit_horizontal;
    } cases[] = {
        {"true", true}, {"t", true},     {"tea", true},   {"false", false},
        {"f", false},   {"yes", false},  {"True", false}, {"", false},
    };
    for (const auto& c : cases) {
        for (bool start : {false, true}) {
            Camera camera;
            camera.fit_horizontal = start;
            Resources tree;
            tree.SetText("fit_horizontal", c.text);
            camera.SetResources(tree);
            EXPECT_EQ(camera.fit_horizontal, c.fit_horizontal) << '"' << c.text << '"';
        }
    }
}

// The tree holds at most one key, and only that key's field may change; the first case, with no
// key, leaves the whole camera as it was.
TEST(CameraResourcesTest, MissingKeysLeaveTheirFields) {
    const Camera original = SampleCamera();
    const struct {
        const char* key;
        const char* text;
        std::function<void(Camera&)> change;
    } cases[] = {
        {nullptr, nullptr, [](Camera&) {}},
        {"near", "2", [](Camera& c) { c.near = 2; }},
        {"hy", "0.5", [](Camera& c) { c.hy = 0.5f; }},
        {"fit_horizontal", "true", [](Camera& c) { c.fit_horizontal = true; }},
        {"model", "1 0 0 0  0 1 0 0  0 0 1 0  4 5 6 1", [](Camera& c) { c.model = TranslationMatrix(4, 5, 6); }},
        // Not a number: strtod's 0.
        {"width", "wide", [](Camera& c) { c.width = 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key ? c.key : "no key");
        Camera camera = original;
        Resources tree;
        if (c.key) tree.SetText(c.key, c.text);
        camera.SetResources(tree);
        Camera expected = original;
        c.change(expected);
        ExpectSameFields(camera, expected, 0);
    }
}

// ScanFloats stops at the first token that is not a number: an x as the fifth token leaves 4 read,
// and 1,5 reads 1 and stops at the comma. Starting from ZERO_MATRIX shows which elements were
// written: the first read elements hold 1, 2 and so on.
TEST(CameraResourcesTest, AModelOfFewerThanSixteenNumbersRaisesItsAssertion) {
    const std::string assertion = "Assert failed: ScanFloats(text, model, 16)==16";
    const struct {
        const char* text;
        int read;
    } cases[] = {
        {"1 2 3 4  5 6 7 8  9 10 11 12  13 14 15", 15},
        {"", 0},
        {"1 2 3 4 x 6 7 8 9 10 11 12 13 14 15 16", 4},
        {"1,5 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Camera camera;
        camera.model = ZERO_MATRIX;
        Resources tree;
        tree.SetText("model", c.text);
        tree.SetFloat("near", 7);
        EXPECT_EQ(MessageOf([&] { camera.SetResources(tree); }), assertion);
        // The elements read before the failure keep their new values.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(camera.model.getValue()[i], i < c.read ? float(i + 1) : 0) << i;
        // near was set to 7 in the tree but stays 0.1, so the failed model read stops SetResources
        // before near is applied, matching the key order written above.
        EXPECT_EQ(camera.near, 0.1f);
    }
}

}  // namespace camera_test
}  // namespace
}  // namespace Nelo
