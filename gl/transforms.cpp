/*
 * Builds the region matrix as clip to unit square, region onto the unit square, unit back to clip,
 * and builds the viewport matrix.
 */
#include "gl/transforms.h"

#include "gl/matrix_builders.h"

namespace Nelo {

void GlTransforms::SetRegion(const Box2f& region) {
    region_ = ClipToUnitMatrix() * BoxToBoxMatrix(region, Box2f(0, 0, 1, 1)) * UnitToClipMatrix();
}

void GlTransforms::SetViewport(int width, int height) {
    viewport_ = ClipToBoxMatrix(Box2f(0, 0, float(width), float(height)));
}

}  // namespace Nelo
