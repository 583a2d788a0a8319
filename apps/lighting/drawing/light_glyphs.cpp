#include "apps/lighting/drawing/light_glyphs.h"

#include "core/matrix.h"
#include "gl/standard_shapes.h"

// After the system's headers: GLX brings Xlib's macros.
#include <GL/gl.h>

namespace Nelo::Kestrel {

namespace {

constexpr int SPHERE = 15;
constexpr int CLOSED_CYLINDER = 19;
constexpr int OPEN_CONE = 21;
constexpr int CLOSED_CONE = 22;

constexpr float GREY[4] = {0.3f, 0.3f, 0.3f, 1.0f};
constexpr float SHININESS = 40;
const Vector3<float> ORIGIN(0, 0, 0);

// Ambient and diffuse the colour, no specular, no emission, shininess 40.
GlMaterial MatteMaterial(const float (&colour)[4]) {
    GlMaterial matte;
    for (int i = 0; i < 4; ++i) {
        matte.ambient[i] = matte.diffuse[i] = colour[i];
        matte.specular[i] = matte.emission[i] = 0;
    }
    matte.shininess = SHININESS;
    return matte;
}

constexpr float RED[4] = {0.7f, 0.1f, 0.1f, 1.0f};
const GlMaterial RED_MATERIAL = MatteMaterial(RED);

// The sphere of radius 0.6 at the origin in the body material.
void DrawBody(const Colour& colour, float tint) {
    GlyphBodyMaterial(colour, tint).Apply(GL_FRONT_AND_BACK);
    GlDrawShapeAt(SPHERE, false, false, ORIGIN, 0.6f, 0);
}

}  // namespace

PushedFrame::PushedFrame(const Matrix& frame) : push_(Checked(frame)) {}

const Matrix& PushedFrame::Checked(const Matrix& frame) {
    CheckGlMatrix(frame);
    return frame;
}

GlMaterial GlyphBodyMaterial(const Colour& colour, float tint) {
    const float c[4] = {colour.red, colour.green, colour.blue, colour.alpha};
    float tinted[4];
    for (int i = 0; i < 4; ++i) tinted[i] = GREY[i] + tint * c[i];
    return MatteMaterial(tinted);
}

void DrawPointLightGlyph(const Colour& colour) {
    DrawBody(colour, POINT_GLYPH_TINT);
    RED_MATERIAL.Apply(GL_FRONT_AND_BACK);
    // Cones of base radius 0.3 from 0.2 inside the sphere to a tip at 1 on
    // each axis.
    for (const Matrix& axis : AXIS_ORIENTATIONS) {
        const PushedFrame cone(ScaleMatrix(0.3f, 0.3f, 0.4f) * TranslationMatrix(0, 0, 0.6f) * axis);
        GlDrawShape(OPEN_CONE, false, false);
    }
}

void DrawDirectionalLightGlyph(const Colour& colour) {
    DrawBody(colour, DIRECTIONAL_GLYPH_TINT);
    RED_MATERIAL.Apply(GL_FRONT_AND_BACK);
    // Three arrows at distance 1 from the z axis, 120 degrees apart: a shaft
    // of radius 0.08 from z -0.8 to 0.8 and a head from 0.72 to its tip at 1.08.
    for (int j = 0; j < 3; ++j) {
        const PushedFrame arrow(ScaleMatrix(0.1f, 0.1f, 1) * TranslationMatrix(1, 0, 0) *
                                RotationZMatrix(120.0f * float(j)));
        GlDrawShapeAt(CLOSED_CYLINDER, false, false, ORIGIN, 0.8f, 0);
        const PushedFrame head(ScaleMatrix(2, 2, 0.3f) * TranslationMatrix(0, 0, 0.9f));
        GlDrawShapeAt(CLOSED_CONE, false, false, ORIGIN, 0.6f, 0);
    }
}

}  // namespace Nelo::Kestrel
