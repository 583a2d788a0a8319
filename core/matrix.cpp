/*
 * Builds 4x4 transforms in row-vector form: the axes and the translation are rows, with the
 * translation in row 3, so a product A * B applies A first. Angles are in degrees, converted
 * through SinCos or the 57.29578 factor, and Imath supplies the Euler extraction. The frame and
 * aim builders make an orthonormal basis with Cross and Normalised and place it with RowsMatrix,
 * and the box maps compose translations and scales. Trackball turns two screen points into a
 * quaternion through TrackballProject.
 */
#include "core/matrix.h"

#include <algorithm>
#include <cmath>

#include <Imath/ImathMatrixAlgo.h>

namespace Nelo {

namespace {

using V3 = Vector3<float>;

V3 Minus(const V3& a, const V3& b) { return V3(a.x - b.x, a.y - b.y, a.z - b.z); }

V3 Cross(const V3& a, const V3& b) {
    return V3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float Length(const V3& v) { return float(std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z)); }

// A matrix from its three axis rows and its translation.
Matrix RowsMatrix(const V3& x, const V3& y, const V3& z, const V3& translation) {
    return Matrix(x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, translation.x, translation.y, translation.z, 1);
}

V3 Row(const Matrix& m, int row) { return V3(m[row][0], m[row][1], m[row][2]); }

void SinCos(float degrees, float& s, float& c) {
    // The factor is pi / 180, computed in double before narrowing to float.
    const float radians = float(degrees * 0.017453292519943295);
    s = std::sin(radians);
    c = std::cos(radians);
}

// The rotation that turns axis a toward axis b: elements (a, a) = c,
// (a, b) = s, (b, a) = -s, (b, b) = c.
Matrix PlaneRotation(float degrees, int a, int b) {
    float s, c;
    SinCos(degrees, s, c);
    Matrix m;
    // For example, RotationZMatrix(90) uses a = 0 and b = 1, so row 0 becomes (0, 1, 0) and the x
    // axis maps onto y.
    m[a][a] = c;
    m[a][b] = s;
    m[b][a] = -s;
    m[b][b] = c;
    return m;
}

}  // namespace

Matrix UniformScaleMatrix(float s) { return ScaleMatrix(s, s, s); }

Matrix ScaleMatrix(float sx, float sy, float sz) {
    return Matrix(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
}

Matrix ScaleMatrix(const Vector3<float>& v) { return ScaleMatrix(v.x, v.y, v.z); }

Matrix ScaleMatrix(const Vector2<float>& v) { return ScaleMatrix(v.x, v.y, 1); }

Matrix TranslationMatrix(float tx, float ty, float tz) {
    return Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, tx, ty, tz, 1);
}

Matrix TranslationMatrix(const Vector2<float>& v) { return TranslationMatrix(v.x, v.y, 0); }

Matrix PositionMatrix(const Vector3<float>& p) { return TranslationMatrix(p.x, p.y, p.z); }

// The axis pairs (1,2), (2,0) and (0,1) keep the cyclic order, so X turns y toward z, Y turns z
// toward x, and Z turns x toward y.
Matrix RotationXMatrix(float degrees) { return PlaneRotation(degrees, 1, 2); }

Matrix RotationYMatrix(float degrees) { return PlaneRotation(degrees, 2, 0); }

Matrix RotationZMatrix(float degrees) { return PlaneRotation(degrees, 0, 1); }

Matrix FrameMatrix(const Vector3<float>& origin, const Vector3<float>& d) {
    // Any vector perpendicular to d, taken from its two largest components.
    const V3 h = (std::fabs(d.z) > std::fabs(d.x) && std::fabs(d.z) > std::fabs(d.y)) ? V3(0, d.z, -d.y)
                                                                                        : V3(d.y, -d.x, 0);
    // Both choices of h have a zero dot product with d. For example, d = (0, 0, 1) picks h = (0,
    // 1, 0) and Cross(h, d) = (1, 0, 0), so the result is the identity basis placed at origin.
    return RowsMatrix(Normalised(Cross(h, d)), Normalised(h), Normalised(d), origin);
}

Matrix FrameMatrixPoint(const Vector3<float>& from, const Vector3<float>& to) {
    return FrameMatrix(from, Minus(to, from));
}

Matrix AimMatrixUp(const Vector3<float>& origin, const Vector3<float>& d, const Vector3<float>& up) {
    // x is perpendicular to both up and d, and y = d x x lies in their plane on the side of up; d
    // = (0, 0, 1) with up = (0, 1, 0) gives x = (1, 0, 0) and y = (0, 1, 0). An up parallel to d
    // leaves x zero.
    const V3 x = Cross(up, d);
    return RowsMatrix(Normalised(x), Normalised(Cross(d, x)), Normalised(d), origin);
}

Matrix AimMatrixSide(const Vector3<float>& origin, const Vector3<float>& d, const Vector3<float>& side) {
    // Here side fixes the x row instead: y = d x side, then x = y x d, so d = (0, 0, 1) with side
    // = (1, 0, 0) gives the identity basis.
    const V3 y = Cross(d, side);
    return RowsMatrix(Normalised(Cross(y, d)), Normalised(y), Normalised(d), origin);
}

Matrix AimMatrixUpPoint(const Vector3<float>& p0, const Vector3<float>& p1, const Vector3<float>& p2) {
    return AimMatrixUp(p0, Minus(p1, p0), Minus(p2, p0));
}

Matrix AimMatrixSidePoint(const Vector3<float>& p0, const Vector3<float>& p1, const Vector3<float>& p2) {
    return AimMatrixSide(p0, Minus(p1, p0), Minus(p2, p0));
}

// In row-vector order, a unit-cube point is first scaled by the box size and then moved to
// box.min.
Matrix UnitToBoxMatrix(const Box3f& box) { return ScaleMatrix(box.Size()) * PositionMatrix(box.min); }

Matrix ClipToBoxMatrix(const Box3f& box) {
    const V3 size = box.Size();
    // On one axis with min 10 and size 4, clip -1 goes to 0, then 0, then 10, and clip 1 goes to
    // 2, then 4, then 14.
    return TranslationMatrix(1, 1, 1) * ScaleMatrix(size.x * 0.5f, size.y * 0.5f, size.z * 0.5f) *
           PositionMatrix(box.min);
}

Matrix ClipToBoxMatrix(const Box2f& box) {
    const Vector2<float> size = box.Size();
    return TranslationMatrix(1, 1, 0) * ScaleMatrix(size.x * 0.5f, size.y * 0.5f, 1) *
           TranslationMatrix(box.min.x, box.min.y, 0);
}

Matrix BoxToUnitMatrix(const Box3f& box) {
    const V3 size = box.Size();
    // The inverse of UnitToBoxMatrix; every box size must be nonzero.
    return TranslationMatrix(-box.min.x, -box.min.y, -box.min.z) * ScaleMatrix(1 / size.x, 1 / size.y, 1 / size.z);
}

Matrix BoxToClipMatrix(const Box3f& box) {
    const V3 size = box.Size();
    // With min 10 and size 4, the value 14 becomes 4, then 2, then 1, the top of the clip range.
    return TranslationMatrix(-box.min.x, -box.min.y, -box.min.z) *
           ScaleMatrix(1 / size.x * 2, 1 / size.y * 2, 1 / size.z * 2) * TranslationMatrix(-1, -1, -1);
}

Matrix BoxToClipMatrix(const Box2f& box) {
    const Vector2<float> size = box.Size();
    return TranslationMatrix(-box.min.x, -box.min.y, 0) * ScaleMatrix(1 / size.x * 2, 1 / size.y * 2, 1) *
           TranslationMatrix(-1, -1, 0);
}

Matrix BoxToBoxMatrix(const Box3f& from, const Box3f& to) {
    const V3 a = from.Size(), b = to.Size();
    // Moves from.min to the origin, scales each axis by the to size over the from size, then moves
    // to to.min.
    return TranslationMatrix(-from.min.x, -from.min.y, -from.min.z) *
           ScaleMatrix(1 / a.x * b.x, 1 / a.y * b.y, 1 / a.z * b.z) * PositionMatrix(to.min);
}

Matrix BoxToBoxMatrix(const Box2f& from, const Box2f& to) {
    const Vector2<float> a = from.Size(), b = to.Size();
    return TranslationMatrix(-from.min.x, -from.min.y, 0) * ScaleMatrix(1 / a.x * b.x, 1 / a.y * b.y, 1) *
           TranslationMatrix(to.min.x, to.min.y, 0);
}

Matrix CleanMatrix(const Matrix& m, float threshold) {
    Matrix result = m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!(std::fabs(result[i][j]) >= threshold)) result[i][j] = 0;
    return result;
}

Matrix RemoveScale(const Matrix& m) {
    // Each axis row is scaled to length 1 and the translation row is kept; the angles between the
    // rows are left as they are.
    return RowsMatrix(Normalised(Row(m, 0)), Normalised(Row(m, 1)), Normalised(Row(m, 2)), Row(m, 3));
}

// The mean of the three axis-row lengths; the constant is 1/3 in float.
float MeanScale(const Matrix& m) { return (Length(Row(m, 0)) + Length(Row(m, 1)) + Length(Row(m, 2))) * 0.33333334f; }

bool IsMirrored(const Matrix& m) {
    // Cofactor expansion of the upper 3x3 along row 0, in double; a negative determinant means the
    // axes form a left-handed set.
    const double determinant = double(m[0][0]) * (double(m[1][1]) * m[2][2] - double(m[1][2]) * m[2][1]) -
                               double(m[0][1]) * (double(m[1][0]) * m[2][2] - double(m[1][2]) * m[2][0]) +
                               double(m[0][2]) * (double(m[1][0]) * m[2][1] - double(m[1][1]) * m[2][0]);
    return determinant < 0;
}

Vector3<float> EulerAnglesXYZ(const Matrix& m) {
    Imath::V3f angles;
    Imath::extractEulerXYZ(m, angles);
    // Imath returns radians, and 57.29578 is 180 / pi.
    return V3(angles.x * 57.29578f, angles.y * 57.29578f, angles.z * 57.29578f);
}

Vector3<float> EulerAnglesZYX(const Matrix& m) {
    Imath::V3f angles;
    Imath::extractEulerZYX(m, angles);
    return V3(angles.x * 57.29578f, angles.y * 57.29578f, angles.z * 57.29578f);
}

Vector3<float> TrackballProject(float r, const Vector2<float>& p) {
    const float d2 = p.x * p.x + p.y * p.y;
    // Inside the distance r / sqrt(2) the point lies on the sphere of radius r, and outside it
    // lies on the sheet z = r^2 / (2 d). Both give z = r / sqrt(2) at the boundary, so the surface
    // has no step; with r = 1 the centre maps to z = 1.
    if (d2 < r * r * 0.5f) return V3(p.x, p.y, std::sqrt(r * r - d2));
    // The hyperbolic sheet meets the sphere at the distance r / sqrt(2).
    const float t = float(r * 0.7071067811865475);
    return V3(p.x, p.y, t * t / std::sqrt(d2));
}

Quaternion Trackball(float r, const Vector2<float>& p1, const Vector2<float>& p2) {
    // Equal points give the identity quaternion, scalar first, and avoid normalising a zero cross
    // product.
    if (p1 == p2) return Quaternion(1, 0, 0, 0);
    const V3 a = TrackballProject(r, p1), b = TrackballProject(r, p2);
    const V3 axis = Normalised(Cross(b, a));
    // s is half the chord between the projections divided by r, clamped into the asin range.
    // atan2(s, sqrt(1 - s^2)) equals asin(s), the half angle, so the rotation turns by twice that
    // angle about the axis.
    const float s = std::clamp(Length(Minus(a, b)) * (1 / (2 * r)), -1.0f, 1.0f);
    const float half = std::atan2(s, std::sqrt(1 - s * s));
    const float sine = std::sin(half);
    return Quaternion(std::cos(half), axis.x * sine, axis.y * sine, axis.z * sine);
}

}  // namespace Nelo
