/*
 * Turns a stream of 2-D points into the vertices of one GL triangle strip, emitting a left and a
 * right edge vertex in turn so that consecutive pairs form the quads of the wide line. A single
 * file-scope Stroker holds all state: GlStrokeBegin resets it and opens the strip, each
 * GlStrokePoint goes through Add, and GlStrokeEnd closes the last segment, adds the end cap and
 * calls glEnd. Geometry at a point is emitted only once the following point fixes the direction
 * out of it. A colour given with GlStrokeColour becomes the colour of the next point added and is
 * set with glColor3f before that point's geometry.
 */
#include "gl/stroke.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

#include <GL/gl.h>

#include "core/errors.h"
#include "gl/matrix_builders.h"

namespace Nelo {

namespace {

constexpr float PI = std::numbers::pi_v<float>;

// 2-D arithmetic for the stroke geometry.
struct P {
    float x = 0, y = 0;
    P() = default;
    P(float x_, float y_) : x(x_), y(y_) {}
    P(const Vector2<float>& v) : x(v.x), y(v.y) {}
    friend P operator+(P a, P b) { return P(a.x + b.x, a.y + b.y); }
    friend P operator-(P a, P b) { return P(a.x - b.x, a.y - b.y); }
    friend P operator*(float s, P a) { return P(s * a.x, s * a.y); }
};

void Emit(P p) { glVertex2f(p.x, p.y); }
void EmitAll(std::initializer_list<P> points) {
    for (P p : points) Emit(p);
}

// State of the stroke in progress. count goes up for the first point and for each point that
// starts a new segment; a point that only replaces the last one leaves it unchanged. d, n and
// length describe the last segment drawn, and the next join and the end cap use them.
struct Stroker {
    int count = 0;
    float hw = 0;
    StrokeStyle style{StrokeStyle::BEVEL, StrokeStyle::SQUARE};
    bool coloured = false;
    // pending is the colour from the latest GlStrokeColour. point_colour is the colour of the
    // point held in last: it is copied from pending when that point is added and used for the
    // geometry emitted at it.
    Colour3<float> pending, point_colour;
    P last;  // P, the last point
    P d;     // unit direction of the last drawn segment
    P n;     // its left normal
    float length = 0;  // the length of the last drawn segment

    // The step of round joins and caps in radians.
    float RoundStep() const { return float(style._round_step * std::numbers::pi / 180); }
    // A quarter turn divided by the round step: the default 10 degrees gives 9 segments, which is
    // 10 vertex pairs per cap, and there are never fewer than 2 segments.
    int CapSegments() const { return std::max(2, int((PI / 2) / RoundStep())); }

    // Vertex pairs at the first point, behind the first segment. SQUARE moves both corners hw back
    // along -u. ROUND sweeps g from 0, where both vertices sit at the tip p - hw*u, to a quarter
    // turn, where they reach p ± hw*normal, so the strip fills a half disc.
    void StartCap(P p, P u, P normal) const {
        switch (style._cap_style) {
        case StrokeStyle::FLAT:
            Emit(p + hw * normal);
            Emit(p - hw * normal);
            break;
        case StrokeStyle::SQUARE:
            Emit(p + hw * (normal - u));
            Emit(p - hw * (normal + u));
            break;
        default: {
            const int m = CapSegments();
            for (int i = 0; i <= m; ++i) {
                const float g = float(i) * (PI / 2) / float(m);
                Emit(p + hw * (std::sin(g) * normal - std::cos(g) * u));
                Emit(p - hw * (std::sin(g) * normal + std::cos(g) * u));
            }
        }
        }
    }

    // Mirrors StartCap at the last point using the last segment's d and n. The round cap starts at
    // q ± hw*n and closes both vertices onto the tip q + hw*d.
    void EndCap(P q) const {
        switch (style._cap_style) {
        case StrokeStyle::FLAT:
            Emit(q + hw * n);
            Emit(q - hw * n);
            break;
        case StrokeStyle::SQUARE:
            Emit(q + hw * (n + d));
            Emit(q - hw * (n - d));
            break;
        default: {
            const int m = CapSegments();
            for (int i = 0; i <= m; ++i) {
                const float g = float(i) * (PI / 2) / float(m);
                Emit(q + hw * (std::cos(g) * n + std::sin(g) * d));
                Emit(q + hw * (std::sin(g) * d - std::cos(g) * n));
            }
        }
        }
    }

    // The join at p from the last segment (d, n) to the new one (u, normal),
    // which is next_length long.
    void Join(P p, P u, P normal, float next_length) const {
        // a is the signed turn from the last direction to the new one, wrapped into [-pi, pi], and
        // is positive for a left turn. t = tan(a/2) is how many half widths along u the inside
        // edges meet: a left quarter turn from (1,0) to (0,1) gives t = 1 and inner_left = p +
        // hw*(-1,0) + hw*(0,1).
        float a = std::atan2(u.y, u.x) - std::atan2(d.y, d.x);
        while (a < -PI) a += 2 * PI;
        while (a > PI) a -= 2 * PI;
        const float t = std::tan(a / 2);
        // Where the edges meet runs away without bound as the turn nears a
        // reversal: the inner corner goes no further along the segments
        // than the shorter of the two is long.
        float inner = t;
        if (hw > 0) {
            const float reach = std::min(length, next_length) / hw;
            inner = std::clamp(t, -reach, reach);
        }
        // For t > 0, inner_left is the inner corner and inner_right the outer mitre tip; for t < 0
        // the roles swap. The clamp shortens both points alike.
        const P inner_left = p + hw * (normal + inner * u);   // I
        const P inner_right = p - hw * (normal + inner * u);  // J
        switch (style._join_style) {
        // The inner corner is repeated between the outer end of the last segment and the outer
        // start of the new one, so the outer corner is cut by one triangle. A straight join (t =
        // 0) takes the second branch.
        case StrokeStyle::BEVEL:
            if (t > 0)
                EmitAll({inner_left, p - hw * n, inner_left, p - hw * normal});
            else
                EmitAll({p + hw * n, inner_right, p + hw * normal, inner_right});
            break;
        case StrokeStyle::MITRE: {
            const float limit = style._mitre_limit;
            // With the default limit 4, the whole mitre is kept while a/2 stays below atan 4,
            // about 76 degrees, which means turns under about 152 degrees. Beyond that, both outer
            // edges are extended by limit half widths (c equals the limit there) and bevelled.
            if (std::abs(t) < limit) {
                EmitAll({inner_left, inner_right});
            } else if (t > 0) {
                const float c = std::min(t, limit);
                EmitAll({inner_left, p - hw * n + c * hw * d, inner_left, p - hw * normal - c * hw * u});
            } else {
                const float c = std::max(t, -limit);
                EmitAll({p + hw * n - c * hw * d, inner_right, p + hw * normal + c * hw * u, inner_right});
            }
            break;
        }
        default: {
            // f runs from a down to 0, so the outer vertex sweeps from the last segment's outer
            // edge (f = a gives hw*n) to the new segment's (f = 0 gives hw*normal). Each outer
            // vertex is paired with the inner corner, and there are at least 3 pairs.
            const int m = std::max(2, int(std::abs(a) / RoundStep()));
            for (int i = 0; i <= m; ++i) {
                const float f = float(m - i) * a / float(m);
                const P edge = hw * (std::cos(f) * normal + std::sin(f) * u);
                if (t > 0)
                    EmitAll({inner_left, p - edge});
                else
                    EmitAll({p + edge, inner_right});
            }
        }
        }
    }

    void ColourOfPoint() const {
        if (coloured) glColor3f(point_colour.red, point_colour.green, point_colour.blue);
    }

    // Each call draws at last, not at p, because only p fixes the direction out of last: the start
    // cap when last is the first point, otherwise the join. The first point is only recorded.
    void Add(P p) {
        if (count > 0) {
            const P e = p - last;
            const float segment = std::sqrt(e.x * e.x + e.y * e.y);
            if (segment <= 0.001f) {
                // The point replaces the last one and does not count, so the
                // first segment still starts with a cap.
                last = p;
                point_colour = pending;
                return;
            }
            const Vector2<float> unit = Normalised(Vector2<float>(e.x, e.y));
            const P u(unit), normal(-unit.y, unit.x);
            // Sets the colour of the segment's start point before the first vertices at that
            // point.
            ColourOfPoint();
            if (count == 1)
                StartCap(last, u, normal);
            else
                Join(last, u, normal, segment);
            n = normal;
            d = u;
            length = segment;
        }
        last = p;
        ++count;
        point_colour = pending;
    }
};

Stroker stroker;

// Subtracting ROUND and comparing as unsigned accepts only 2, 3 and 4; anything below ROUND wraps
// round to a large value and fails.
void CheckJoin(int join) {
    Assert(unsigned(join - StrokeStyle::ROUND) <= 2,
           "Assert failed: _join_style==BEVEL || _join_style==MITRE || _join_style==ROUND");
}

void CheckCap(int cap) {
    // A negative cap wraps round to a large unsigned value, so this single comparison accepts only
    // 0, 1 and 2.
    Assert(unsigned(cap) <= 2, "Assert failed: _cap_style==FLAT || _cap_style==SQUARE || _cap_style==ROUND");
}

}  // namespace

StrokeStyle::StrokeStyle(int join, int cap) {
    CheckJoin(join);
    _join_style = join;
    CheckCap(cap);
    _cap_style = cap;
}

void StrokeStyle::SetJoinStyle(int join) {
    CheckJoin(join);
    _join_style = join;
}

void StrokeStyle::SetCapStyle(int cap) {
    CheckCap(cap);
    _cap_style = cap;
}

void GlStrokeBegin(float width, const StrokeStyle& style) {
    stroker.count = 0;
    stroker.coloured = false;
    // Edges lie hw to each side of the centre line.
    stroker.hw = 0.5f * width;
    stroker.style = style;
    // No direction carries over from an earlier stroke.
    stroker.d = P();
    stroker.n = P();
    stroker.length = 0;
    glBegin(GL_TRIANGLE_STRIP);
}

void GlStrokeColour(const Colour3<float>& colour) {
    stroker.pending = colour;
    stroker.coloured = true;
}

void GlStrokeColour(const Vector3<float>& colour) { GlStrokeColour(Colour3<float>(colour.x, colour.y, colour.z)); }

void GlStrokePoint(const Vector2<float>& point) { stroker.Add(P(point)); }

// Adding a point one unit further along the last direction makes Add draw a straight join at q,
// which ends the last segment with its two edge vertices. With a single point, d is still zero
// from GlStrokeBegin, so the extra point coincides and is absorbed. The count then passes 2 only
// when a segment was drawn (two points give 3), and only then does the end cap follow.
void GlStrokeEnd() {
    const P q = stroker.last;
    stroker.Add(q + stroker.d);
    if (stroker.count > 2) {
        stroker.ColourOfPoint();
        stroker.EndCap(q);
    }
    glEnd();
}

void GlDrawStroke(std::span<const Vector2<float>> points, float width, const StrokeStyle& style) {
    GlStrokeBegin(width, style);
    for (const Vector2<float>& p : points) GlStrokePoint(p);
    GlStrokeEnd();
}

}  // namespace Nelo
