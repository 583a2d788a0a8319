#pragma once
// 4x4 transform builders and measurements. Points are row vectors multiplied
// from the left (p' = p x M): rows 0 to 2 are the images of the X, Y and Z
// axes and row 3 (elements 12, 13, 14) is the translation; A x B applies A
// first. Rotation builders take degrees; the space is right-handed.

#include <Imath/ImathMatrix.h>
#include <Imath/ImathQuat.h>

#include "core/box.h"
#include "core/vector.h"

namespace Nelo {

using Matrix = Imath::M44f;
using Quaternion = Imath::Quatf;

inline constexpr Matrix IDENTITY_MATRIX{};
inline constexpr Matrix ZERO_MATRIX(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

// Rotations about Z by 0, 90, 180 and 270 degrees; entries 4 to 7 are the
// same four followed by a rotation of 180 degrees about X.
inline constexpr Matrix SQUARE_ORIENTATIONS[8] = {
    Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
    Matrix(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
    Matrix(-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
    Matrix(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
    Matrix(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1),
    Matrix(0, -1, 0, 0, -1, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1),
    Matrix(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1),
    Matrix(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1),
};

// Rotations that carry +Z onto +X, -X, +Y, -Y, +Z and -Z, in this order.
inline constexpr Matrix AXIS_ORIENTATIONS[6] = {
    Matrix(0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1),
    Matrix(0, -1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0, 0, 0, 1),
    Matrix(-1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1),
    Matrix(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1),
    Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
    Matrix(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1),
};

inline Matrix IdentityMatrix() { return IDENTITY_MATRIX; }

Matrix UniformScaleMatrix(float s);
Matrix ScaleMatrix(float sx, float sy, float sz);
Matrix ScaleMatrix(const Vector3<float>& v);
Matrix ScaleMatrix(const Vector2<float>& v);  // z scale 1
Matrix TranslationMatrix(float tx, float ty, float tz);
Matrix TranslationMatrix(const Vector2<float>& v);  // z offset 0
Matrix PositionMatrix(const Vector3<float>& p);
Matrix RotationXMatrix(float degrees);
Matrix RotationYMatrix(float degrees);
Matrix RotationZMatrix(float degrees);

// The frame at the origin whose Z axis is the direction; X and Y complete an
// orthonormal right-handed frame. A zero direction gives three zero rows.
Matrix FrameMatrix(const Vector3<float>& origin, const Vector3<float>& direction);
// FrameMatrix (from, to - from): the two-point form cannot share the name.
Matrix FrameMatrixPoint(const Vector3<float>& from, const Vector3<float>& to);
// Z along the direction with Y toward the up hint, or X toward the side hint.
Matrix AimMatrixUp(const Vector3<float>& origin, const Vector3<float>& direction, const Vector3<float>& up);
Matrix AimMatrixSide(const Vector3<float>& origin, const Vector3<float>& direction, const Vector3<float>& side);
Matrix AimMatrixUpPoint(const Vector3<float>& p0, const Vector3<float>& p1, const Vector3<float>& p2);
Matrix AimMatrixSidePoint(const Vector3<float>& p0, const Vector3<float>& p1, const Vector3<float>& p2);

// Maps between boxes and the unit cube 0..1 or the clip cube -1..1. The size
// of an empty box is 0, so maps into it collapse onto its minimum corner and
// maps out of it get infinite scales. The 2-D forms leave z unchanged.
Matrix UnitToBoxMatrix(const Box3f& box);
Matrix ClipToBoxMatrix(const Box3f& box);
Matrix ClipToBoxMatrix(const Box2f& box);
Matrix BoxToUnitMatrix(const Box3f& box);
Matrix BoxToClipMatrix(const Box3f& box);
Matrix BoxToClipMatrix(const Box2f& box);
Matrix BoxToBoxMatrix(const Box3f& from, const Box3f& to);
Matrix BoxToBoxMatrix(const Box2f& from, const Box2f& to);

// A copy with every element below the threshold in magnitude (and every NaN) 0.
Matrix CleanMatrix(const Matrix& m, float threshold);
// The axis rows scaled to length 1 (a zero axis stays zero), translation kept.
Matrix RemoveScale(const Matrix& m);

float MeanScale(const Matrix& m);
bool IsMirrored(const Matrix& m);
// Euler angles in degrees, scale ignored. EulerAnglesXYZ (RX x RY x RZ) gives
// (x, y, z); EulerAnglesZYX (RZ x RY x RX) gives (z, y, x).
Vector3<float> EulerAnglesXYZ(const Matrix& m);
Vector3<float> EulerAnglesZYX(const Matrix& m);

// The virtual trackball: a 2-D point lifted onto the ball of radius r (a
// sphere near the centre joined to a hyperbolic sheet), and the rotation that
// a drag from p1 to p2 makes.
Vector3<float> TrackballProject(float r, const Vector2<float>& p);
Quaternion Trackball(float r, const Vector2<float>& p1, const Vector2<float>& p2);

}  // namespace Nelo
