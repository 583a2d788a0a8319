#pragma once
// What one render covers of the object plane: a copy of the draw context's
// transforms and the visible rectangle in object x and y, so that drawing
// code can leave out what lies outside it, and the projected size of a frame
// for choosing a level of detail.

#include "core/box.h"
#include "core/matrix.h"
#include "gl/drawable.h"
#include "gl/transforms.h"

namespace Nelo {

// Held by the draw context as its owned object for one render.
class Culler : public GlUserObject {
public:
    // Copies the transforms; the rectangle is the box, in object x and y, of
    // the clip square's corners at clip depth 0 taken back through the inverse
    // object-to-clip product (a singular product inverts to the identity).
    explicit Culler(const GlTransforms& transforms);

    // Stores the box as it is, inverted or not.
    void SetRect(const Box2f& rect) { rect_ = rect; }
    Box2f Rect() const { return rect_; }

    // The longest window-pixel image of the frame's unit x, y and z axes,
    // never below 0: through object, view, projection and viewport (pixels of
    // the whole window), or with the region too (pixels of the region).
    float ProjectedSize(const Matrix& frame) const;
    float ProjectedRegionSize(const Matrix& frame) const;

private:
    Box2f rect_;
    GlTransforms transforms_;
};

}  // namespace Nelo
