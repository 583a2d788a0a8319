#pragma once
// The glyphs that show lights in the view's overlay: a sphere tinted by the
// light's colour with six red cones along the axes for a light with a
// position only, and with three red arrows along +z for a light that aims at
// a target. Drawn in a unit space whose origin is the light position and
// whose +z axis points at the target; the caller loads that frame, scaled to
// the window, and turns GL lighting on.

#include "core/colour.h"
#include "core/matrix.h"
#include "gl/gl_checks.h"
#include "gl/material.h"

namespace Nelo::Kestrel {

// Pushes the GL modelview matrix and multiplies the frame onto it; the end
// of the scope pops. The frame is tested first, so a frame that GL cannot
// take raises "GL matrix overflow" with nothing pushed.
class PushedFrame {
public:
    explicit PushedFrame(const Matrix& frame);

private:
    static const Matrix& Checked(const Matrix& frame);
    GlPushMultMatrix push_;
};

// The tint of a glyph's body per unit of light colour.
inline constexpr float POINT_GLYPH_TINT = 0.8f;
inline constexpr float DIRECTIONAL_GLYPH_TINT = 0.7f;

// Ambient and diffuse grey + tint x colour (values above 1 stay), no
// specular, no emission, shininess 40.
GlMaterial GlyphBodyMaterial(const Colour& colour, float tint);

// Both apply their materials to both faces and leave the modelview matrix as
// they found it; a frame that GL cannot take raises "GL matrix overflow"
// with the stack as it was.
void DrawPointLightGlyph(const Colour& colour);
void DrawDirectionalLightGlyph(const Colour& colour);

}  // namespace Nelo::Kestrel
