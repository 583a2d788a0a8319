#pragma once
// Wide 2-D polylines drawn as one GL triangle strip, with bevel, mitre or
// round joins and flat, square or round caps, optionally coloured per point.
// One stroke at a time: begin, colours and points, end; between begin and end
// the caller sends no other GL primitive.

#include <span>

#include "core/vector.h"

namespace Nelo {

class StrokeStyle {
public:
    enum Kind { FLAT = 0, SQUARE = 1, ROUND = 2, BEVEL = 3, MITRE = 4 };

    // Checks and stores the join, then the cap (ROUND, BEVEL or MITRE joins;
    // FLAT, SQUARE or ROUND caps); mitre limit 4, round step 10 degrees.
    StrokeStyle(int join, int cap);
    // A value outside the kinds raises an assertion and keeps the old one.
    void SetJoinStyle(int join);
    void SetCapStyle(int cap);
    // A mitre is drawn whole while |tan(turn / 2)| is below the limit.
    void SetMitreLimit(float limit) { _mitre_limit = limit; }
    // Degrees per segment of round joins and caps.
    void SetRoundStep(float degrees) { _round_step = degrees; }

    int _join_style;
    int _cap_style;
    float _mitre_limit = 4.0f;
    float _round_step = 10.0f;
};

// Starts a stroke of the width: opens the GL_TRIANGLE_STRIP.
void GlStrokeBegin(float width, const StrokeStyle& style);
// The colour of the points added from now on.
void GlStrokeColour(const Colour3<float>& colour);
void GlStrokeColour(const Vector3<float>& colour);
// A point within 0.001 of the last one replaces it.
void GlStrokePoint(const Vector2<float>& point);
// Draws the end cap and closes the strip.
void GlStrokeEnd();
void GlDrawStroke(std::span<const Vector2<float>> points, float width, const StrokeStyle& style);

}  // namespace Nelo
