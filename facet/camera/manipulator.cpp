#include "facet/camera/manipulator.h"

#include <algorithm>
#include <array>
#include <optional>

#include <Imath/ImathMatrixAlgo.h>

#include "core/errors.h"
#include "facet/qt/connect.h"
#include "gl/gl_checks.h"
#include "gl/gl_immediate.h"
#include "gl/material.h"
#include "gl/primitives.h"
#include "gl/standard_shapes.h"

namespace Nelo {

namespace {

using gl_immediate::Difference;
using gl_immediate::Scaled;
using gl_immediate::Sum;
using V2 = Vector2<float>;
using V3 = Vector3<float>;

// Member texts: Qt's code digit, then the signature.
constexpr const char* CHANGED_SIGNAL = "2Changed(const String&,const Matrix&)";

// Standard shapes of the arrows.
constexpr int SPHERE_SHAPE = 15;
constexpr int CYLINDER_SHAPE = 19;
constexpr int CONE_SHAPE = 22;

// The handles stay this many pixels long on screen, a tenth of the view's
// height in smaller views.
constexpr float HANDLE_PIXELS = 80;
constexpr float HANDLE_HEIGHT_FRACTION = 0.1f;

constexpr int RING_POINTS = 512;
constexpr int CIRCLE_POINTS = 128;

// Ambient and diffuse colours of the handles, by material index: the centre,
// the X, Y and Z arrows, the handle being dragged.
constexpr int CENTRE_MATERIAL = 0;
constexpr int HIGHLIGHT_MATERIAL = 4;
constexpr float HANDLE_COLOURS[5][4] = {
    {0.6f, 0.6f, 0.6f, 1}, {0.9f, 0.3f, 0.3f, 1}, {0.3f, 0.9f, 0.3f, 1}, {0.3f, 0.3f, 0.9f, 1}, {1, 1, 0, 1}};

GlMaterial HandleMaterial(int index) {
    GlMaterial material;
    std::copy_n(HANDLE_COLOURS[index], 4, material.ambient);
    std::copy_n(HANDLE_COLOURS[index], 4, material.diffuse);
    std::fill_n(material.specular, 4, 0.0f);
    std::fill_n(material.emission, 4, 0.0f);
    material.shininess = 40;
    return material;
}

// The rings turn about X, Y and Z: the coordinates that the cosine and the
// sine of the angle go to, and the colour.
struct Ring {
    int cosine_axis, sine_axis;
    float colour[3];
};
constexpr Ring RINGS[3] = {{1, 2, {1, 0, 0}}, {0, 2, {0, 1, 0}}, {0, 1, {0, 0, 1}}};

V3 AxisVector(int handle) {
    switch (handle) {
        case Manipulator::X_HANDLE: return V3(1, 0, 0);
        case Manipulator::Y_HANDLE: return V3(0, 1, 0);
        case Manipulator::Z_HANDLE: return V3(0, 0, 1);
        default: return V3(0, 0, 0);
    }
}

bool IsAxisHandle(int handle) { return handle >= Manipulator::X_HANDLE && handle <= Manipulator::Z_HANDLE; }

V3 Translation(const Matrix& m) { return V3(m[3][0], m[3][1], m[3][2]); }

void SetTranslation(Matrix& m, const V3& t) {
    m[3][0] = t.x;
    m[3][1] = t.y;
    m[3][2] = t.z;
}

Matrix WithoutTranslation(Matrix m) {
    SetTranslation(m, V3(0, 0, 0));
    return m;
}

float Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(const V3& v) { return std::sqrt(Dot(v, v)); }

// The vector shortened to the length when it is longer.
V2 Limited(const V2& v, float length) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y);
    if (!(l > length)) return v;
    return V2(v.x * (length / l), v.y * (length / l));
}

// A line through the origin along the unit direction.
struct Line {
    V3 origin, direction;
};

Line RayLine(const std::pair<V3, V3>& near_and_far) {
    return Line{near_and_far.first, Normalised(Difference(near_and_far.second, near_and_far.first))};
}

// The point of the first line nearest to the second; none when they are
// parallel (a direction product rounded beyond 1 is parallel too).
std::optional<V3> NearestPointOnFirst(const Line& first, const Line& second) {
    const float b = Dot(first.direction, second.direction);
    if (std::abs(b) >= 1) return std::nullopt;
    const V3 w = Difference(first.origin, second.origin);
    const float d = Dot(first.direction, w);
    const float e = Dot(second.direction, w);
    const float s = (b * e - d) / (1 - b * b);
    return Sum(first.origin, Scaled(first.direction, s));
}

// The unit quaternion of a rotation matrix (row vectors); the identity for
// a quaternion of length 0.
Quaternion RotationOf(const Matrix& rotation) {
    Quaternion q = Imath::extractQuat(rotation);
    const float length = q.length();
    if (!(length > 0)) return Quaternion(1, 0, 0, 0);
    return Quaternion(q.r / length, q.v / length);
}

// Mirrors z, turning a mirrored orientation into a rotation and back.
const Matrix MIRROR_Z = ScaleMatrix(1, 1, -1);

// Strips the member text of its code digit for messages.
const char* Signature(const char* member) {
    if (!member) return "(none)";
    return (member[0] == '1' || member[0] == '2') ? member + 1 : member;
}

}  // namespace

Manipulator::Manipulator(const String& name) : QObject(nullptr), name_(name) {}

Manipulator::~Manipulator() = default;

void Manipulator::Pick(const ManipulatorState&, ManipulatorPicker&) {}
void Manipulator::Draw(const ManipulatorState&) {}
void Manipulator::Press(const ManipulatorState&, int, float, float) {}
void Manipulator::Drag(const ManipulatorState&, int, float, float) {}
void Manipulator::Release(const ManipulatorState&, int, float, float) {}

MatrixManipulator::MatrixManipulator(const String& name, const Matrix& matrix, const QObject* receiver,
                                     const char* slot)
    : MatrixManipulator(name, matrix, IDENTITY_MATRIX, receiver, slot) {}

MatrixManipulator::MatrixManipulator(const String& name, const Matrix& matrix, const Matrix& pivot,
                                     const QObject* receiver, const char* slot)
    : Manipulator(name), pivot_(pivot), matrix_(matrix) {
    // Changes that reach nobody would make the handles look dead.
    if (!Facet::ConnectMember(this, CHANGED_SIGNAL, receiver, slot))
        Error("Could not connect the signal %s to the slot %s", Signature(CHANGED_SIGNAL), Signature(slot));
}

MatrixManipulator::~MatrixManipulator() = default;

float MatrixManipulator::HandleSize(const Camera& camera, const Vector3<float>& centre) {
    const float pixels = std::min(HANDLE_HEIGHT_FRACTION * camera.height, HANDLE_PIXELS);
    return MeanScale(camera.ScreenAlignedMatrix(centre, IDENTITY_MATRIX)) * pixels;
}

void MatrixManipulator::Pick(const ManipulatorState& state, ManipulatorPicker& picker) {
    // In rotate mode every press turns, so no arrow is offered.
    if (!state.mode) return;
    const V3 position = Translation(matrix_);
    for (int handle = X_HANDLE; handle <= Z_HANDLE; ++handle) {
        const V3 end = TransformPoint(Sum(position, Scaled(AxisVector(handle), size_)), pivot_);
        picker.Offer(end, {this, handle});
    }
}

void MatrixManipulator::Draw(const ManipulatorState& state) {
    const V3 centre = TransformPoint(Translation(matrix_), pivot_);
    size_ = HandleSize(state.camera, centre);
    if (state.mode) DrawArrows();
    if (state.previous_mode) DrawRings(state.camera, centre);
}

void MatrixManipulator::DrawArrows() const {
    // The arrows follow the pivot's axes, not the matrix's own rotation.
    GlPushMultMatrix position(PositionMatrix(Translation(matrix_)) * pivot_);
    glEnable(GL_LIGHTING);
    GlPushMultMatrix scale(UniformScaleMatrix(size_));
    HandleMaterial(active_ == CENTRE_HANDLE ? HIGHLIGHT_MATERIAL : CENTRE_MATERIAL).Apply(GL_FRONT_AND_BACK);
    GlDrawShapeAt(SPHERE_SHAPE, false, false, V3(0, 0, 0), 0.1f, 0);
    // Along the frame's +z: the tip from 0.8 to 1.2, radius 0.1; the shaft
    // from 0.1 to 0.9, radius 0.035.
    static const Matrix TIP = ScaleMatrix(0.1f, 0.1f, 0.2f) * TranslationMatrix(0, 0, 1);
    static const Matrix SHAFT = ScaleMatrix(0.035f, 0.035f, 0.4f) * TranslationMatrix(0, 0, 0.5f);
    for (int axis = X_HANDLE; axis <= Z_HANDLE; ++axis) {
        HandleMaterial(active_ == axis ? HIGHLIGHT_MATERIAL : axis).Apply(GL_FRONT_AND_BACK);
        // The +X, +Y and +Z frames of the table.
        GlPushMultMatrix frame(AXIS_ORIENTATIONS[2 * (axis - X_HANDLE)]);
        {
            GlPushMultMatrix tip(TIP);
            GlDrawShape(CONE_SHAPE, false, false);
        }
        GlPushMultMatrix shaft(SHAFT);
        GlDrawShape(CYLINDER_SHAPE, false, false);
    }
}

void MatrixManipulator::DrawRings(const Camera& camera, const Vector3<float>& centre) const {
    const Matrix w = matrix_ * pivot_;
    GlPushMultMatrix frame(w);
    glDisable(GL_LIGHTING);
    // A unit frame at the centre whose x and y follow the window's.
    const Matrix r = RemoveScale(camera.ScreenAlignedMatrix(centre, IDENTITY_MATRIX));
    const Matrix d = r * w.inverse();
    {
        GlPushMultMatrix facing(d);
        glColor3f(0, 0.6f, 0.6f);
        GlDrawCircle(V3(0, 0, 0), 1.1f * size_, CIRCLE_POINTS);
        glColor3f(0.4f, 0.4f, 0.4f);
        GlDrawCircle(V3(0, 0, 0), size_, CIRCLE_POINTS);
    }
    // Only the half of each ring in front of the plane through the centre
    // parallel to the window: negative z in the facing frame, which points
    // away from the viewer unless the frame is mirrored.
    const Matrix to_facing = d.inverse();
    const bool mirrored = IsMirrored(to_facing);
    for (const Ring& ring : RINGS) {
        glColor3f(ring.colour[0], ring.colour[1], ring.colour[2]);
        bool in_strip = false;
        for (int k = 0; k < RING_POINTS; ++k) {
            const float a = gl_immediate::CircleAngle(k, RING_POINTS);
            float p[3] = {0, 0, 0};
            p[ring.cosine_axis] = size_ * std::cos(a);
            p[ring.sine_axis] = size_ * std::sin(a);
            const V3 point(p[0], p[1], p[2]);
            const float depth = TransformPoint(point, to_facing).z;
            const bool shown = mirrored ? depth > 0 : depth < 0;
            if (shown && !in_strip) glBegin(GL_LINE_STRIP);
            if (!shown && in_strip) glEnd();
            in_strip = shown;
            if (shown) gl_immediate::Vertex(point);
        }
        if (in_strip) glEnd();
    }
}

void MatrixManipulator::Press(const ManipulatorState& state, int handle, float x, float y) {
    start_ = matrix_;
    active_ = handle;
    // The grab point turns with the matrix itself; for the centre it is the
    // centre's image.
    const V3 grab = TransformPoint(TransformPoint(TransformPoint(Scaled(AxisVector(handle), size_), matrix_), pivot_),
                                   state.camera.WorldToScreen());
    grab_offset_ = V2(grab.x - x, grab.y - y);
    press_point_ = previous_point_ = V2(x, y);
}

void MatrixManipulator::Drag(const ManipulatorState& state, int handle, float x, float y) {
    const V2 point(x, y);
    // After a release the drag's remaining events change nothing.
    if (active_ != NO_HANDLE) {
        if (handle == CENTRE_HANDLE && state.mode)
            DragInScreenPlane(state.camera, point);
        else if (handle == CENTRE_HANDLE && state.previous_mode)
            DragTrackball(state.camera, point);
        else if (IsAxisHandle(handle))
            DragAlongAxis(state.camera, handle, point);
    }
    previous_point_ = point;
}

void MatrixManipulator::Release(const ManipulatorState&, int, float, float) { active_ = NO_HANDLE; }

void MatrixManipulator::DragInScreenPlane(const Camera& camera, const Vector2<float>& point) {
    // The position follows the pointer pixel for pixel at its own depth.
    const V3 start = Translation(start_);
    const auto [px, py] = camera.ObjectPixelAxes(start, pivot_);
    const float dx = point.x - press_point_.x, dy = point.y - press_point_.y;
    SetTranslation(matrix_, Sum(start, Sum(Scaled(px, dx), Scaled(py, dy))));
    Q_EMIT Changed(name_, matrix_);
}

void MatrixManipulator::DragTrackball(const Camera& camera, const Vector2<float>& point) {
    const V3 start = Translation(start_);
    const float r = size_ / Length(camera.ObjectPixelAxes(start, pivot_).first);  // the arrow length in pixels
    const V3 centre = TransformPoint(TransformPoint(start, pivot_), camera.WorldToScreen());
    const Matrix model = camera.Model();
    const bool flip = IsMirrored(model);
    // The orientation in camera space, as a rotation.
    Matrix orientation = WithoutTranslation(RemoveScale(matrix_ * pivot_ * model));
    if (flip) orientation = MIRROR_Z * orientation;
    const Quaternion q = RotationOf(orientation);
    // A pointer outside the ball acts on its rim.
    const V2 d1 = Limited(V2(point.x - centre.x, point.y - centre.y), r);
    const V2 d0 = Limited(V2(previous_point_.x - centre.x, previous_point_.y - centre.y), r);
    const Quaternion turned = Trackball(r, d1, d0) * q;
    Matrix rotation = turned.toMatrix44();
    if (flip) rotation = MIRROR_Z * rotation;
    const Matrix frame = WithoutTranslation(RemoveScale(pivot_ * model));
    matrix_ = rotation * frame.inverse();
    SetTranslation(matrix_, start);
    Q_EMIT Changed(name_, matrix_);
}

void MatrixManipulator::DragAlongAxis(const Camera& camera, int handle, const Vector2<float>& point) {
    const V3 start = Translation(start_);
    const V3 a0 = TransformPoint(start, pivot_);
    const V3 a1 = TransformPoint(Sum(start, Scaled(AxisVector(handle), size_)), pivot_);
    const Line axis{a0, Normalised(Difference(a1, a0))};
    // Both rays pass through the grab point rather than the pointer, so the
    // arrow does not jump to the pointer on the first move.
    const Line from = RayLine(
        camera.PickRay(V2(press_point_.x + grab_offset_.x, press_point_.y + grab_offset_.y), IDENTITY_MATRIX));
    const Line to = RayLine(camera.PickRay(V2(point.x + grab_offset_.x, point.y + grab_offset_.y), IDENTITY_MATRIX));
    const std::optional<V3> now = NearestPointOnFirst(axis, to);
    const std::optional<V3> then = NearestPointOnFirst(axis, from);
    if (!now || !then) return;
    const Matrix into_pivot = pivot_.inverse();
    SetTranslation(matrix_, Sum(start, Difference(TransformPoint(*now, into_pivot), TransformPoint(*then, into_pivot))));
    Q_EMIT Changed(name_, matrix_);
}

}  // namespace Nelo
