/*
 * Holds the view state shared by the panorama windows and the arithmetic on it: mapping between
 * canvas and window, either flat or through rotation and a perspective tilt, constraining views to
 * limits and an extent, fitting a box, navigation, and keyframe animation. Navigation steps end in
 * the virtual SetView; the windows implement it with StoreView, which applies Constrain, while the
 * ChangeOffsetAndScale family writes the view without it. The drag methods share the anchor and
 * start scale set by BeginDrag, so BeginDrag comes first. AnimatedView interpolates keys field by
 * field and drops the animation once the last key's time has passed.
 */
#include "facet/panorama/panorama_base.h"

#include <algorithm>
#include <cmath>

#include "gl/matrix_builders.h"

namespace Nelo::Facet {

namespace {

// Limits mark a missing bound with these values: a missing minimum is the largest float and a
// missing maximum is the lowest float, and Hold tests for both.
constexpr float LARGEST = std::numeric_limits<float>::max();
constexpr float LOWEST = std::numeric_limits<float>::lowest();

using Fields = std::array<float, PanoramaBase::VIEW_FIELDS>;

// The field order here must match FromFields: offset x, offset y, scale x, scale y, rotate, tilt,
// field_of_view, height.
Fields ToFields(const PanoramaBase::View& v) {
    return {v.offset.x, v.offset.y, v.scale.x, v.scale.y, v.rotate, v.tilt, v.field_of_view, v.height};
}

PanoramaBase::View FromFields(const Fields& f) {
    PanoramaBase::View v;
    v.offset = {f[0], f[1]};
    v.scale = {f[2], f[3]};
    v.rotate = f[4];
    v.tilt = f[5];
    v.field_of_view = f[6];
    v.height = f[7];
    return v;
}

// The field-wise sum of the views, each times its weight.
PanoramaBase::View Combine(std::initializer_list<std::pair<const PanoramaBase::View*, float>> terms) {
    // The sum starts from zero. Weights that add up to 1 therefore interpolate, and weights of 1
    // and -1 give a difference.
    Fields sum{};
    for (const auto& [view, weight] : terms) {
        const Fields f = ToFields(*view);
        for (int i = 0; i < PanoramaBase::VIEW_FIELDS; ++i) sum[i] += f[i] * weight;
    }
    return FromFields(sum);
}

float Hold(float value, const PanoramaBase::Limit& r) {
    // A missing lower bound is tested first, so that an upper bound at the
    // largest float (which is no bound) leaves the value alone.
    if (r.minimum == LARGEST) return r.maximum == LOWEST ? value : std::min(value, r.maximum);
    // With both bounds present the value is clamped. A maximum below the minimum, as a
    // lowest-float maximum is, keeps only the lower bound: minimum 0.5 turns 0.2 into 0.5 and
    // leaves 3 alone.
    if (r.maximum >= r.minimum) return std::clamp(value, r.minimum, r.maximum);
    return std::max(value, r.minimum);
}

Vector3<float> Point(const Vector2f& p) { return Vector3<float>(p.x, p.y, 0); }

// Where the segment from a to b (both taken through m) meets the plane z = 0,
// measured along the segment without clamping; a segment parallel to the
// plane gives its first point.
Vector2f CutWithPlane(const Vector3<float>& a, const Vector3<float>& b, const Matrix& m) {
    const Vector3<float> ma = TransformPoint(a, m), mb = TransformPoint(b, m);
    // t is the fraction of the way from ma to mb at which z reaches 0. For ma.z = 2 and mb.z = -2,
    // t = 0.5 and the midpoint of x and y is returned.
    const float t = ma.z == mb.z ? 0.0f : (0 - ma.z) / (mb.z - ma.z);
    return Vector2f(ma.x + (mb.x - ma.x) * t, ma.y + (mb.y - ma.y) * t);
}

// The tilt about the horizon line in perspective: a viewer 1000 pixels in
// front of the window, w = 1 + 0.001 z.
Matrix HorizonTilt(const PanoramaBase::View& v, const Vector2<int>& size) {
    // The point (w2, horizon) is moved to the origin, tilted about the x axis, given perspective
    // and moved back. Points on the horizon row therefore keep their position while other rows are
    // foreshortened. Height -1, 0 and 1 put that row at 0, half the height and the full height.
    const float w2 = float(size.x / 2);
    const float horizon = (0.5f + 0.5f * v.height) * float(size.y);
    Matrix perspective;
    // A point 1000 units deep gets w = 2 and is drawn at half size.
    perspective[2][3] = 0.001f;
    return TranslationMatrix(-w2, -horizon, 0) * RotationXMatrix(v.tilt) * perspective *
           TranslationMatrix(w2, horizon, 0);
}

}  // namespace

PanoramaBase::~PanoramaBase() = default;

void PanoramaBase::SetExtent(const Box2f& extent) {
    extent_[0] = {extent.min.x, extent.max.x};
    extent_[1] = {extent.min.y, extent.max.y};
    // The current view goes through SetView again, so a window whose SetView constrains applies
    // the new extent at once.
    SetView(view_);
}

Vector2f PanoramaBase::CanvasToWindowExact(const Vector2f& c) const {
    // With flip_y_, window y is the offset minus scale times canvas y: offset.y 300, scale.y 2 and
    // canvas y 10 give row 280.
    const float y = flip_y_ ? view_.offset.y - view_.scale.y * c.y : view_.scale.y * c.y + view_.offset.y;
    return Vector2f(view_.scale.x * c.x + view_.offset.x, y);
}

Vector2<int> PanoramaBase::CanvasToWindow(const Vector2f& canvas, const Vector2<int>& shift) const {
    const Vector2f w = CanvasToWindowExact(canvas);
    // Floors rather than truncates, so a point maps to the pixel that contains it for negative
    // coordinates too: -0.5 goes to -1, not 0.
    return Vector2<int>(int(std::floor(w.x)) + shift.x, int(std::floor(w.y)) + shift.y);
}

Vector2<int> PanoramaBase::CanvasToWindow(const Vector2<int>& canvas, const Vector2<int>& shift) const {
    return CanvasToWindow(Vector2f(float(canvas.x), float(canvas.y)), shift);
}

Vector2f PanoramaBase::WindowToCanvas(const View& v, const Vector2<int>& w) const {
    // The inverse of the flat mapping in CanvasToWindowExact; rotate and tilt are ignored, unlike
    // in WindowToCanvasOnPlane.
    return Vector2f((float(w.x) - v.offset.x) / v.scale.x,
                    (float(w.y) - v.offset.y) / (flip_y_ ? -v.scale.y : v.scale.y));
}

Vector2f PanoramaBase::OffsetFor(const View& v, const Vector2f& c, const Vector2<int>& w) const {
    // The offset that puts canvas point c on window point w at v's scale, solved from the flat
    // mapping.
    return Vector2f(float(w.x) - v.scale.x * c.x,
                    flip_y_ ? float(w.y) + v.scale.y * c.y : float(w.y) - v.scale.y * c.y);
}

Matrix PanoramaBase::CanvasToWindowMatrix(const View& v, const Vector2<int>& size, bool flip_y) {
    const float w2 = float(size.x / 2), h2 = float(size.y / 2);
    const float s = flip_y ? -v.scale.y : v.scale.y;
    // Applied left to right: scale (z takes y's signed scale too), offset, rotation about the
    // window centre, then the horizon tilt. For canvas points on the plane with rotate and tilt at
    // 0, this reduces to CanvasToWindowExact.
    return ScaleMatrix(v.scale.x, s, s) * TranslationMatrix(v.offset.x, v.offset.y, 0) *
           TranslationMatrix(-w2, -h2, 0) * RotationZMatrix(v.rotate) * TranslationMatrix(w2, h2, 0) *
           HorizonTilt(v, size);
}

Matrix PanoramaBase::TiltMatrix(const View& v, const Vector2<int>& size) {
    return HorizonTilt(v, size) * ScaleMatrix(1, 1, 0.1f);
}

Vector2f PanoramaBase::ProjectToWindow(const Vector2f& canvas) const {
    const Vector3<float> p = TransformPoint(Point(canvas), CanvasToWindowMatrix());
    return Vector2f(p.x, p.y);
}

Vector2f PanoramaBase::WindowToCanvasOnPlane(const Vector2<int>& w) const {
    const float x = float(w.x), y = float(w.y);
    // The line through the pixel from window depth 1 to -1 is taken back into canvas space and cut
    // with the canvas plane. With rotation and tilt, the result is the canvas point that is
    // actually drawn under that pixel.
    return CutWithPlane(Vector3<float>(x, y, 1), Vector3<float>(x, y, -1), CanvasToWindowMatrix().inverse());
}

Matrix PanoramaBase::OffsetDifferences(const View& view, const Vector3<float>& canvas, const Vector2<int>& size,
                                       bool flip_y, float step, float scale) {
    // Finite differences: the first two rows hold how canvas's window image moves when offset x or
    // offset y grows by step, times scale, and the current image p0 is the translation.
    // OffsetJacobian (step 10, scale 0.1) gives the change per unit of offset.
    const Vector3<float> p0 = TransformPoint(canvas, CanvasToWindowMatrix(view, size, flip_y));
    View moved = view;
    moved.offset.x += step;
    const Vector3<float> p1 = TransformPoint(canvas, CanvasToWindowMatrix(moved, size, flip_y));
    moved = view;
    moved.offset.y += step;
    const Vector3<float> p2 = TransformPoint(canvas, CanvasToWindowMatrix(moved, size, flip_y));
    return Matrix((p1.x - p0.x) * scale, (p1.y - p0.y) * scale, 0, 0, (p2.x - p0.x) * scale, (p2.y - p0.y) * scale, 0,
                  0, 0, 0, 1, 0, p0.x, p0.y, 0, 1);
}

Matrix PanoramaBase::OffsetJacobian(const View& view, const Vector3<float>& canvas, const Vector2<int>& size,
                                    bool flip_y) {
    return OffsetDifferences(view, canvas, size, flip_y, 10, 0.1f);
}

Matrix PanoramaBase::OffsetStep(const Vector2f& c) const {
    return OffsetDifferences(view_, Point(c), window_size_, flip_y_, 0.1f, 1);
}

Matrix PanoramaBase::FrameAt(const Vector2f& c) const {
    const Vector3<float> p = Point(c);
    const Matrix m = CanvasToWindowMatrix();
    const Matrix n = m.inverse();
    const Vector3<float> q = TransformPoint(p, m);
    // The frame's axes are the canvas displacements for moving 100 window pixels along x and -100
    // along y at the same depth, scaled by 0.01 to per-pixel steps.
    const Vector3<float> a = TransformPoint(Vector3<float>(q.x + 100, q.y, q.z), n);
    const Vector3<float> b = TransformPoint(Vector3<float>(q.x, q.y - 100, q.z), n);
    const Vector3<float> x((a.x - p.x) * 0.01f, (a.y - p.y) * 0.01f, (a.z - p.z) * 0.01f);
    const Vector3<float> y((b.x - p.x) * 0.01f, (b.y - p.y) * 0.01f, (b.z - p.z) * 0.01f);
    // The unit normal of the frame's own two axes.
    const Vector3<float> z = Normalised(Vector3<float>(x.y * y.z - x.z * y.y, x.z * y.x - x.x * y.z,
                                                       x.x * y.y - x.y * y.x));
    return Matrix(x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, c.x, c.y, 0, 1);
}

PanoramaBase::View PanoramaBase::KeepPointUnder(const View& view, const Vector3<float>& canvas,
                                                const Vector2f& target) const {
    View v = view;
    // Each of the 100 rounds solves the linearised mapping for the offset change that would bring
    // canvas onto target, and takes 5% of it. In the flat case an error of 100 pixels shrinks to
    // 100 * 0.95^100, about 0.6 pixels.
    for (int step = 0; step < 100; ++step) {
        const Vector3<float> p = TransformPoint(canvas, CanvasToWindowMatrix(v, window_size_, flip_y_));
        Matrix jacobian = OffsetJacobian(v, canvas, window_size_, flip_y_);
        // The translation row is cleared so that only the linear part is inverted.
        jacobian[3][0] = jacobian[3][1] = jacobian[3][2] = 0;
        const Vector3<float> s =
            TransformPoint(Vector3<float>(target.x - p.x, target.y - p.y, 0), jacobian.inverse());
        v.offset.x += 0.05f * s.x;
        v.offset.y += 0.05f * s.y;
    }
    // If the search moved the offset more than 100000 pixels, the starting offset is kept.
    if (std::hypot(double(v.offset.x) - view.offset.x, double(v.offset.y) - view.offset.y) > 100000)
        v.offset = view.offset;
    return v;
}

void PanoramaBase::Constrain(View& v) const {
    // The scales are averaged for keep_aspect_ and limited first, then the offsets. The extent
    // comes last, so its offset wins over the offset limits.
    if (keep_aspect_) v.scale.x = v.scale.y = (v.scale.x + v.scale.y) / 2;
    v.scale.x = Hold(v.scale.x, limits_[2]);
    v.scale.y = Hold(v.scale.y, limits_[3]);
    v.offset.x = Hold(v.offset.x, limits_[0]);
    v.offset.y = Hold(v.offset.y, limits_[1]);

    const float width = float(window_size_.x), height = float(window_size_.y);
    const float cx0 = -v.offset.x / v.scale.x, cx1 = (width - v.offset.x) / v.scale.x;
    const float top = WindowToCanvas(v, {0, 0}).y, bottom = WindowToCanvas(v, {0, window_size_.y}).y;
    // cx0..cx1 and cy0..cy1 are the canvas span the window shows; with flip_y_ the bottom row has
    // the smaller canvas y.
    const float cy0 = flip_y_ ? bottom : top, cy1 = flip_y_ ? top : bottom;

    v.tilt = std::clamp(v.tilt, -85.0f, 0.0f);

    const Limit& ex = extent_[0];
    const Limit& ey = extent_[1];
    // An x extent whose maximum is below its minimum means there is no extent, and both axes are
    // then skipped.
    if (ex.maximum < ex.minimum) return;
    // When the window shows less than the extent, an edge past the extent is pulled back onto it;
    // otherwise the extent is centred. For extent 0..1000 at scale 1, a 400-wide window with
    // offset 50 shows -50..350, so the offset becomes 0.
    if (cx1 - cx0 <= ex.maximum - ex.minimum) {
        if (cx0 < ex.minimum)
            v.offset.x = -ex.minimum * v.scale.x;
        else if (cx1 > ex.maximum)
            v.offset.x = width - ex.maximum * v.scale.x;
    } else {
        v.offset.x = float(window_size_.x / 2) - (ex.minimum + ex.maximum) / 2 * v.scale.x;
    }
    // The same as for x, with the offset formulas mirrored when flip_y_ is set.
    if (cy1 - cy0 <= ey.maximum - ey.minimum) {
        if (cy0 < ey.minimum)
            v.offset.y = flip_y_ ? height + ey.minimum * v.scale.y : -ey.minimum * v.scale.y;
        else if (cy1 > ey.maximum)
            v.offset.y = flip_y_ ? ey.maximum * v.scale.y : height - ey.maximum * v.scale.y;
    } else {
        const float middle = (ey.minimum + ey.maximum) / 2;
        const float half = float(window_size_.y / 2);
        v.offset.y = flip_y_ ? half + middle * v.scale.y : half - middle * v.scale.y;
    }
}

void PanoramaBase::ShowBox(const Box2f& box, bool animate) {
    // A flat box or a window without area has no scale to show it at.
    if (!(box.max.x > box.min.x) || !(box.max.y > box.min.y)) return;
    if (window_size_.x <= 0 || window_size_.y <= 0) return;
    FinishAnimation();

    Box2f b = box;
    const float width = float(window_size_.x), height = float(window_size_.y);
    // The box grows on its short side, about its centre, to the window's aspect, so both scales
    // come out equal. A 200 x 100 box in a 400 x 400 window grows by 50 above and below, to 200 x
    // 200.
    if (keep_aspect_) {
        const float aspect = width / height;
        const float bw = b.max.x - b.min.x, bh = b.max.y - b.min.y;
        if (aspect <= bw / bh) {
            const float grow = (bw / aspect - bh) / 2;
            b.min.y -= grow;
            b.max.y += grow;
        } else {
            const float grow = (bh * aspect - bw) / 2;
            b.min.x -= grow;
            b.max.x += grow;
        }
    }
    View v = view_;
    v.scale.x = width / (b.max.x - b.min.x);
    v.scale.y = height / (b.max.y - b.min.y);
    v.offset.x = -b.min.x * v.scale.x;
    // With flip_y_, the box's max.y lands on row 0.
    v.offset.y = flip_y_ ? b.max.y * v.scale.y : -b.min.y * v.scale.y;
    // An unchanged view neither animates nor calls SetView.
    if (v == view_) return;
    if (animate)
        AnimateView(v, 0.5f);
    else
        SetView(v);
}

void PanoramaBase::BeginDrag(const Vector2<int>& window) {
    drag_start_scale_ = view_.scale;
    // The anchor is the canvas point under the press on the tilted plane. Pan, zoom, spin and tilt
    // keep it under the pointer or the press point, and the zoom total restarts at zero.
    const Vector2f anchor = WindowToCanvasOnPlane(window);
    drag_anchor_ = Vector3<float>(anchor.x, anchor.y, 0);
    drag_anchor_window_ = Vector2f(float(window.x), float(window.y));
    drag_total_ = {0, 0};
}

void PanoramaBase::PanDrag(const Vector2<int>& window) {
    SetView(KeepPointUnder(view_, drag_anchor_, Vector2f(float(window.x), float(window.y))));
}

void PanoramaBase::ZoomDrag(const Vector2<int>& from, const Vector2<int>& to) {
    const Vector2<int> moved(to.x - from.x, to.y - from.y);
    const float tx = float(drag_total_.x + moved.x), ty = float(drag_total_.y + moved.y);
    View v = view_;
    // The scale comes from the start scale and the total motion since BeginDrag rather than step
    // by step. Moving 200 pixels right doubles it (2^(0.005 * 200)), and moving back restores it
    // exactly. Vertical motion zooms y alone unless keep_aspect_ ties y to x, and flip_y_ reverses
    // its sign.
    v.scale.x = drag_start_scale_.x * std::exp2(0.005f * tx);
    if (keep_aspect_)
        v.scale.y = v.scale.x;
    else
        v.scale.y = drag_start_scale_.y * std::exp2((flip_y_ ? -0.005f : 0.005f) * ty);
    // Keeps the canvas point at the window origin in place.
    v.offset = Vector2f(view_.offset.x / view_.scale.x * v.scale.x, view_.offset.y / view_.scale.y * v.scale.y);
    // Constrain runs before the anchor is fixed, so KeepPointUnder works with the limited scale.
    Constrain(v);
    drag_total_ = Vector2<int>(drag_total_.x + moved.x, drag_total_.y + moved.y);
    SetView(KeepPointUnder(v, drag_anchor_, drag_anchor_window_));
}

void PanoramaBase::SpinDrag(const Vector2<int>& delta) {
    View v = view_;
    // Each pixel of horizontal motion turns the view by 0.1, with the anchor kept under the press
    // point; tilt works the same way with vertical motion.
    v.rotate += 0.1f * float(delta.x);
    SetView(KeepPointUnder(v, drag_anchor_, drag_anchor_window_));
}

void PanoramaBase::TiltDrag(const Vector2<int>& delta) {
    View v = view_;
    v.tilt += 0.1f * float(delta.y);
    SetView(KeepPointUnder(v, drag_anchor_, drag_anchor_window_));
}

void PanoramaBase::FieldOfViewDrag(const Vector2<int>& delta) {
    View v = view_;
    // Unlike spin and tilt, changes to field_of_view and height are not re-anchored.
    v.field_of_view += 0.1f * float(delta.x);
    SetView(v);
}

void PanoramaBase::HeightDrag(const Vector2<int>& delta) {
    View v = view_;
    v.height += 0.1f * float(delta.y);
    SetView(v);
}

void PanoramaBase::ZoomAt(float factor, const Vector2<int>& window) {
    // The canvas point under the pointer is taken before the scale changes. After Constrain,
    // KeepPointUnder moves the view so that this point returns under the pointer.
    const Vector2f c = WindowToCanvasOnPlane(window);
    View v = view_;
    v.scale.x *= factor;
    v.scale.y *= factor;
    Constrain(v);
    v.offset = Vector2f(view_.offset.x / view_.scale.x * v.scale.x, view_.offset.y / view_.scale.y * v.scale.y);
    SetView(KeepPointUnder(v, Vector3<float>(c.x, c.y, 0), Vector2f(float(window.x), float(window.y))));
}

PanoramaBase::View PanoramaBase::AnimatedView() {
    // The animation is cleared when it has no keys or the last key's time has passed, so a null
    // animation tells the caller the animation is over.
    if (animation_.IsNull()) return view_;
    const OwnedVector<ViewKey>& keys = animation_->keys;
    if (keys.Empty()) {
        animation_.Set(nullptr, true);
        return view_;
    }
    const double t = animation_->start.Elapsed();
    if (keys.Last()->time <= t) {
        const View last = keys.Last()->view;
        animation_.Set(nullptr, true);
        return last;
    }
    const std::size_t n = keys.Number();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const ViewKey& a = *keys[i];
        const ViewKey& b = *keys[i + 1];
        // Finds the segment whose start time is at or before t and whose end time is after t.
        if (!(a.time <= t && t < b.time)) continue;
        const float d = b.time - a.time;
        const float u = float((t - a.time) / d);
        if (!a.smooth) return Combine({{&a.view, 1 - u}, {&b.view, u}});
        // Tangents in view units per second.
        View m0, m1;
        // The tangent at a is the slope from the key before a to b, using a itself for the first
        // key; the tangent at b uses b's next key. A flat side gets a zero tangent.
        if (!a.flat_out) {
            const ViewKey& j = *keys[i == 0 ? 0 : i - 1];
            m0 = Combine({{&b.view, 1 / (b.time - j.time)}, {&j.view, -1 / (b.time - j.time)}});
        } else {
            m0 = FromFields(Fields{});
        }
        if (!b.flat_in) {
            const ViewKey& k = *keys[std::min(i + 2, n - 1)];
            m1 = Combine({{&k.view, 1 / (k.time - a.time)}, {&a.view, -1 / (k.time - a.time)}});
        } else {
            m1 = FromFields(Fields{});
        }
        // These are the cubic Hermite weights, with the per-second tangents multiplied by the
        // segment length d. At u = 0 the weights are 1, 0, 0, 0 and at u = 1 they are 0, 1, 0, 0,
        // so the curve passes through both keys.
        const float u2 = u * u, u3 = u2 * u;
        return Combine({{&a.view, 2 * u3 - 3 * u2 + 1},
                        {&b.view, 3 * u2 - 2 * u3},
                        {&m0, d * (u3 - 2 * u2 + u)},
                        {&m1, d * (u3 - u2)}});
    }
    return view_;  // before the first key
}

PanoramaBase::View PanoramaBase::ViewDifference(const View& a, const View& b) {
    return Combine({{&a, 1.0f}, {&b, -1.0f}});
}

Box2f PanoramaBase::CanvasBoxOf(const Vector2<int>& first, const Vector2<int>& second) const {
    const Vector2f c0 = WindowToCanvas(first), c1 = WindowToCanvas(second);
    // y is ordered with min and max because flip_y_ reverses it.
    return Box2f(c0.x, std::min(c0.y, c1.y), c1.x, std::max(c0.y, c1.y));
}

float PanoramaBase::FarCut() const {
    const Matrix tilt = TiltMatrix();
    const Matrix back = tilt.inverse();
    const float w2 = float(window_size_.x / 2), h = float(window_size_.y);
    // The centre column's rows 0 and h are traced back to the plane and forward again through the
    // tilt. The row where depth reaches -h/2, clamped between those two points, is subtracted from
    // h. With no tilt the depths differ by at most 10 and the result is 0.
    const Vector2f r0 = CutWithPlane(Vector3<float>(w2, 0, -h), Vector3<float>(w2, 0, h), back);
    const Vector2f rh = CutWithPlane(Vector3<float>(w2, h, -h), Vector3<float>(w2, h, h), back);
    const Vector3<float> top = TransformPoint(Point(r0), tilt);
    const Vector3<float> bottom = TransformPoint(Point(rh), tilt);
    if (std::fabs(top.z - bottom.z) <= 10) return 0;
    const float c = std::clamp((-0.5f * h - bottom.z) / (top.z - bottom.z), 0.0f, 1.0f);
    return h - (bottom.y + c * (top.y - bottom.y));
}

Box2f PanoramaBase::RegionCanvasBox(const Box2f& region, float far_cut) const {
    const Matrix back = CanvasToWindowMatrix().inverse();
    const float w = float(window_size_.x), h = float(window_size_.y);
    Box2f box;
    for (int i = 0; i < 4; ++i) {
        Vector2f point(0, 0);
        if (!region.IsEmpty())
            point = Vector2f(region.min.x + (region.max.x - region.min.x) * float(i % 2),
                             region.min.y + (region.max.y - region.min.y) * float(i / 2));
        // Region y 1 maps to row far_cut and region y 0 maps to row h; an empty region uses the
        // point (0, 0) for all four corners.
        const float x = w * point.x, y = far_cut + (h - far_cut) * (1 - point.y);
        box.ExtendBy(CutWithPlane(Vector3<float>(x, y, -h), Vector3<float>(x, y, h), back));
    }
    // The box of the four cut points is doubled about its centre.
    const float grow_x = (box.max.x - box.min.x) / 2, grow_y = (box.max.y - box.min.y) / 2;
    return Box2f(box.min.x - grow_x, box.min.y - grow_y, box.max.x + grow_x, box.max.y + grow_y);
}

PanoramaBase::ViewChanges PanoramaBase::Changes(const View& before, const View& after) {
    ViewChanges c;
    c.any = !(before == after);
    // Only offset and scale feed the axis flags; a change to rotate, tilt, field_of_view or height
    // sets only any.
    c.horizontal = before.offset.x != after.offset.x || before.scale.x != after.scale.x;
    c.vertical = before.offset.y != after.offset.y || before.scale.y != after.scale.y;
    c.offset_or_scale = c.horizontal || c.vertical;
    return c;
}

PanoramaBase::View PanoramaBase::StoreView(const View& view) {
    const View old = view_;
    View v = view;
    // Constrain runs on a copy before it is stored; the old view is returned for comparison.
    Constrain(v);
    view_ = v;
    return old;
}

void PanoramaBase::BeginViewAnimation(const View& target, float seconds) {
    // Replaces any running animation with two keys: the current view at time 0 and the target at
    // the given seconds.
    auto* animation = new ViewAnimation;
    animation_.Set(animation, true);
    animation->keys.Append(new ViewKey{0, view_, true, false, true});
    animation->keys.Append(new ViewKey{seconds, target, true, true, true});
}

void PanoramaBase::EndViewAnimation() { animation_.Set(nullptr, true); }

bool PanoramaBase::StepViewAnimation() {
    if (animation_.IsNull()) return false;
    SetView(AnimatedView());
    // True while the animation still runs after this step; the step that reaches the last key sets
    // the final view and returns false.
    return !animation_.IsNull();
}

// No Constrain and no signals; returns true when the offset or the scale differed.
bool PanoramaBase::ChangeOffsetAndScale(const Vector2f& offset, const Vector2f& scale) {
    bool changed = false;
    if (!(view_.offset == offset)) {
        view_.offset = offset;
        changed = true;
    }
    if (!(view_.scale == scale)) {
        view_.scale = scale;
        changed = true;
    }
    return changed;
}

bool PanoramaBase::ChangeHorizontal(float offset, float scale) {
    return ChangeOffsetAndScale(Vector2f(offset, view_.offset.y), Vector2f(scale, view_.scale.y));
}

bool PanoramaBase::ChangeVertical(float offset, float scale) {
    return ChangeOffsetAndScale(Vector2f(view_.offset.x, offset), Vector2f(view_.scale.x, scale));
}

Box2f PanoramaBase::KeptVisibleBox(const Vector2<int>& old_size, const Vector2<int>& new_size) const {
    Box2f box;
    box.ExtendBy(WindowToCanvas({0, 0}));
    // The box runs from the window origin to the old size on axes with keep_visible set, and to
    // the new size otherwise; Panorama's resize fits it into the new size.
    box.ExtendBy(WindowToCanvas(Vector2<int>(keep_visible_width ? old_size.x : new_size.x,
                                             keep_visible_height ? old_size.y : new_size.y)));
    return box;
}

}  // namespace Nelo::Facet
