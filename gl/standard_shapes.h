#pragma once
// The 24 standard shapes of handles, markers and gizmos, numbered 0 to 23,
// each in a solid and a wire form and with a flag (colours for the axis
// gizmos). Each of the 96 variants is compiled into a display list the first
// time it is drawn, in the GL context current then, and called from then on.
//
//  0 plus               8 axes X Y from -1            16 tetrahedron
//  1 diagonal cross     9 as 8 with letters           17 octahedron
//  2 circle            10 axes X Y Z from the origin  18 cube with cut corners
//  3 square            11 as 10 with letters          19 closed cylinder
//  4 diamond           12 axes X Y Z from -1          20 open cylinder
//  5 triangle          13 as 12 with letters          21 open cone
//  6 axes X Y          14 cube                        22 closed cone
//  7 as 6 with letters 15 sphere                      23 square tube along z

#include <span>

#include "core/vector.h"

namespace Nelo {

inline constexpr int STANDARD_SHAPE_COUNT = 24;

// Draws the variant at the current GL matrices. A shape number outside 0..23
// raises an assertion.
void GlDrawStandardShape(int shape, bool wire, bool flag);
void GlDrawShape(int shape, bool wire, bool flag);

// The shape placed by PlacementMatrix2D (one angle about z, degrees) or
// PlacementMatrix (three angles), multiplied onto the current GL matrix for
// the draw. A placement matrix that GL cannot take raises Iex::OverflowExc
// before anything is drawn, with the GL matrix stack as it was.
void GlDrawShapeAt(int shape, bool wire, bool flag, const Vector3<float>& position, float size, float degrees);
void GlDrawShapeAt(int shape, bool wire, bool flag, const Vector3<float>& position, float size,
                   const Vector3<float>& degrees);
// The shape at every point in order, 2-D points at z = 0.
void GlDrawShapesAt(int shape, bool wire, bool flag, std::span<const Vector2<float>> points, float size,
                    float degrees);
void GlDrawShapesAt(int shape, bool wire, bool flag, std::span<const Vector3<float>> points, float size,
                    float degrees);

namespace detail {
// Sends the variant's geometry in immediate mode, as its list records it.
void DrawStandardShapeGeometry(int shape, bool wire, bool flag);
}  // namespace detail

}  // namespace Nelo
