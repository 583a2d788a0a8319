#pragma once
// Matrices for drawing: the unit and clip cube maps, the placement of a shape
// at a position with a size and a rotation, and the point transform with the
// homogeneous divide. Row-vector convention as in core/matrix.h, which also
// holds IdentityMatrix and the 2-D box maps ClipToBoxMatrix and BoxToBoxMatrix.

#include "core/matrix.h"
#include "core/vector.h"

namespace Nelo {

// The cube 0..1 onto -1..1 on all three axes: scale 2, then move by -1.
Matrix UnitToClipMatrix();
// The cube -1..1 onto 0..1: scale 0.5, then move by 0.5.
Matrix ClipToUnitMatrix();

// A vertex is rotated about Z by the angle (degrees), scaled by the factor and
// moved to the position. A factor 1 and an angle 0 add no product.
Matrix PlacementMatrix2D(const Vector3<float>& position, float factor, float degrees);
// A vertex is rotated about Z, then X, then Y by the angles (degrees), scaled
// by the factor and moved to the position; neutral steps add no product.
Matrix PlacementMatrix(const Vector3<float>& position, float factor, const Vector3<float>& degrees);

// p x M divided by its w, with one reciprocal; w = 0 gives non-finite coordinates.
Vector3<float> TransformPoint(const Vector3<float>& point, const Matrix& m);

// The vector scaled to length 1; the zero vector when its length is 0 (or not a number).
Vector2<float> Normalised(Vector2<float> vector);

}  // namespace Nelo
