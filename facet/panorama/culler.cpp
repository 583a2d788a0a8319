/*
 * Works out, for one render, which part of the object plane can be seen and how big a frame's axes
 * come out in pixels. The constructor takes the clip corners back to object space once; the size
 * queries reuse the copied transforms, each through LongestAxis.
 */
#include "facet/panorama/culler.h"

#include <algorithm>
#include <cmath>

namespace Nelo {

namespace {

// Rows are taken as image rows of a row vector, so row 3 is the frame origin and row 3 plus row k
// is the tip of unit axis k. Each is divided by its own w before measuring. For a pure scale of 2
// with w 1, origin (0,0) and x tip (2,0) give 2.
float LongestAxis(const Matrix& p) {
    const float ox = p[3][0] / p[3][3], oy = p[3][1] / p[3][3];
    float longest = 0;
    for (int k = 0; k < 3; ++k) {
        const float w = p[3][3] + p[k][3];
        const float ex = (p[3][0] + p[k][0]) / w, ey = (p[3][1] + p[k][1]) / w;
        longest = std::max(longest, float(std::hypot(double(ex) - ox, double(ey) - oy)));
    }
    return longest;
}

}  // namespace

Culler::Culler(const GlTransforms& transforms) : transforms_(transforms) {
    const Matrix inverse = transforms_.ObjectToClip().inverse();
    const float* i = inverse.getValue();
    // The flat array multiplies the row vector (x, y, 0, 1), so the z row drops out of every term
    // and w is the fourth column.
    for (const float x : {-1.0f, 1.0f}) {
        for (const float y : {-1.0f, 1.0f}) {
            const float w = x * i[3] + y * i[7] + i[15];
            rect_.ExtendBy(Vector2f((x * i[0] + y * i[4] + i[12]) / w, (x * i[1] + y * i[5] + i[13]) / w));
        }
    }
}

float Culler::ProjectedSize(const Matrix& frame) const { return LongestAxis(frame * transforms_.ObjectToViewport()); }

float Culler::ProjectedRegionSize(const Matrix& frame) const {
    return LongestAxis(frame * transforms_.ObjectToWindow());
}

}  // namespace Nelo
