/*
 * Composes placement and cube-mapping matrices from the scale, translation and rotation builders
 * of core/matrix.h. It also applies a matrix to a point with the perspective divide. Under the
 * row-vector convention a factor multiplied on the left acts first on the vertex. Each builder
 * therefore prepends its steps in the reverse of the order the vertex meets them.
 */
#include "gl/matrix_builders.h"

#include <cmath>

namespace Nelo {

namespace {

// Translation, then the scale in front of it when the factor is not 1.
Matrix ScaledTranslation(const Vector3<float>& position, float factor) {
    Matrix m = PositionMatrix(position);
    if (factor != 1) m = UniformScaleMatrix(factor) * m;
    return m;
}

}  // namespace

// Example: 0.25 is scaled to 0.5, then moved to -0.5. Likewise 0 goes to -1 and 1 goes to 1.
Matrix UnitToClipMatrix() { return UniformScaleMatrix(2) * TranslationMatrix(-1, -1, -1); }

// Example: -1 is scaled to -0.5, then moved to 0. Likewise 0.5 goes to 0.25, then 0.75.
Matrix ClipToUnitMatrix() { return UniformScaleMatrix(0.5f) * TranslationMatrix(0.5f, 0.5f, 0.5f); }

Matrix PlacementMatrix2D(const Vector3<float>& position, float factor, float degrees) {
    Matrix m = ScaledTranslation(position, factor);
    if (degrees != 0) m = RotationZMatrix(degrees) * m;
    return m;
}

Matrix PlacementMatrix(const Vector3<float>& position, float factor, const Vector3<float>& degrees) {
    Matrix m = ScaledTranslation(position, factor);
    // Y is prepended first, so it ends up applied last of the three rotations. Z is prepended
    // last, so it acts first.
    if (degrees.y != 0) m = RotationYMatrix(degrees.y) * m;
    if (degrees.x != 0) m = RotationXMatrix(degrees.x) * m;
    if (degrees.z != 0) m = RotationZMatrix(degrees.z) * m;
    return m;
}

Vector3<float> TransformPoint(const Vector3<float>& p, const Matrix& m) {
    // w is the dot product of (x, y, z, 1) with the matrix's last column. The identity gives w = 1
    // and leaves the point unchanged.
    const float r = 1 / (p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3]);
    return Vector3<float>((p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0]) * r,
                          (p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1]) * r,
                          (p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]) * r);
}

Vector2<float> Normalised(Vector2<float> v) {
    // The sum of squares in double does not underflow for tiny floats.
    const double length = std::sqrt(double(v.x) * v.x + double(v.y) * v.y);
    // The negated test also catches a NaN length, since NaN fails every comparison.
    if (!(length > 0)) return Vector2<float>(0, 0);
    // Example: (3, 4) has length 5 and reciprocal 0.2, giving (0.6, 0.8).
    const float reciprocal = float(1 / length);
    return Vector2<float>(v.x * reciprocal, v.y * reciprocal);
}

}  // namespace Nelo
