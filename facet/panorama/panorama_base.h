#pragma once
// The view of a two-dimensional canvas shown in a window: pan offset and zoom
// scale of the flat mapping, a spin about the window centre, a tilt into
// perspective about a horizon line, limits and a canvas extent, the mappings
// between window and canvas, the mouse navigation steps and a keyframed view
// animation. The painter and the GL panorama views derive from it beside
// their window class and apply, animate and end views in their own way.

#include <array>
#include <limits>

#include "core/box.h"
#include "core/clock.h"
#include "core/matrix.h"
#include "core/owned.h"
#include "core/vector.h"

namespace Nelo::Facet {

class PanoramaBase {
public:
    // The view of the canvas. Copies, comparisons and animations use all eight
    // floats in this order.
    struct View {
        Vector2f offset{0, 0};  // window pixels of the canvas origin in the flat mapping
        Vector2f scale{1, 1};   // window pixels per canvas unit
        float rotate = 0;       // degrees; positive turns the picture clockwise on screen
        float tilt = 0;         // degrees about the horizon line, held in -85..0
        float field_of_view = 0;
        float height = 0;  // horizon line: window y = (0.5 + 0.5 height) H
        friend bool operator==(const View&, const View&) = default;
    };
    static constexpr int VIEW_FIELDS = 8;

    // A bound on one view field; the default is empty. A minimum at the
    // largest float means no lower bound, a maximum at the lowest float no
    // upper bound; a maximum below a real minimum leaves only the lower bound.
    struct Limit {
        float minimum = std::numeric_limits<float>::max();
        float maximum = std::numeric_limits<float>::lowest();
    };

    struct ViewKey {
        float time = 0;  // seconds after the animation's start
        View view;
        bool smooth = false;    // cubic Hermite to the next key, else straight
        bool flat_in = false;   // zero tangent arriving here
        bool flat_out = false;  // zero tangent leaving here
    };

    // Keys in increasing time, owned, and the start on the program clock.
    struct ViewAnimation {
        OwnedVector<ViewKey> keys;
        Time start;
    };

    PanoramaBase() = default;
    virtual ~PanoramaBase();
    PanoramaBase(const PanoramaBase&) = delete;
    PanoramaBase& operator=(const PanoramaBase&) = delete;

    // Views call this on construction and on every resize.
    void SetWindowSize(const Vector2<int>& size) { window_size_ = size; }
    Vector2<int> WindowSize() const { return window_size_; }
    // The flags and limits are stored; nothing is re-applied.
    void SetFlipY(bool flip) { flip_y_ = flip; }
    void SetKeepAspect(bool keep) { keep_aspect_ = keep; }
    void SetOffsetXRange(const Limit& limit) { limits_[0] = limit; }
    void SetOffsetYRange(const Limit& limit) { limits_[1] = limit; }
    void SetScaleXRange(const Limit& limit) { limits_[2] = limit; }
    void SetScaleYRange(const Limit& limit) { limits_[3] = limit; }
    // The canvas region that the view stays on; applied at once through SetView.
    void SetExtent(const Box2f& extent);

    bool FlipY() const { return flip_y_; }
    bool KeepAspect() const { return keep_aspect_; }
    const View& CurrentView() const { return view_; }
    const ViewAnimation* Animation() const { return animation_.Raw(); }
    Vector2<int> DragTotal() const { return drag_total_; }

    virtual Vector2f Scale() const { return view_.scale; }
    virtual float VerticalScale() const { return view_.scale.y; }

    // The deriving view's hooks: end the animation (the view stays), apply a
    // view (constrained; shown when it differs) and animate to a view.
    virtual void FinishAnimation() = 0;
    virtual void SetView(const View& view) = 0;
    virtual void AnimateView(const View& view, float seconds) = 0;

    // Flat mapping, rounded towards minus infinity; a shift is added after
    // rounding. CanvasToWindowExact does not round.
    Vector2<int> CanvasToWindow(const Vector2f& canvas, const Vector2<int>& shift = {0, 0}) const;
    Vector2<int> CanvasToWindow(const Vector2<int>& canvas, const Vector2<int>& shift = {0, 0}) const;
    Vector2f CanvasToWindowExact(const Vector2f& canvas) const;
    Vector2f WindowToCanvas(const Vector2<int>& window) const { return WindowToCanvas(view_, window); }
    Vector2f WindowToCanvas(const View& view, const Vector2<int>& window) const;
    // The offset that puts the canvas point at the window point.
    Vector2f OffsetFor(const Vector2f& canvas, const Vector2<int>& window) const {
        return OffsetFor(view_, canvas, window);
    }
    Vector2f OffsetFor(const View& view, const Vector2f& canvas, const Vector2<int>& window) const;

    // Canvas to window with spin and tilt (perspective: divide by w).
    static Matrix CanvasToWindowMatrix(const View& view, const Vector2<int>& window_size, bool flip_y);
    Matrix CanvasToWindowMatrix() const { return CanvasToWindowMatrix(view_, window_size_, flip_y_); }
    // The tilt alone, about the horizon line, with the depth compressed tenfold.
    static Matrix TiltMatrix(const View& view, const Vector2<int>& window_size);
    Matrix TiltMatrix() const { return TiltMatrix(view_, window_size_); }
    Vector2f ProjectToWindow(const Vector2f& canvas) const;
    // Where the line through the window point meets the canvas plane.
    Vector2f WindowToCanvasOnPlane(const Vector2<int>& window) const;
    // How the window position of the point moves per unit of offset.
    static Matrix OffsetJacobian(const View& view, const Vector3<float>& canvas, const Vector2<int>& window_size,
                                 bool flip_y);
    Matrix OffsetStep(const Vector2f& canvas) const;
    Matrix FrameAt(const Vector2f& canvas) const;
    // The view with its offset moved so that the canvas point lies at the
    // window point: a fixed 100 damped Newton steps.
    View KeepPointUnder(const View& view, const Vector3<float>& canvas, const Vector2f& window) const;
    void Constrain(View& view) const;
    // Fits the canvas box into the window. An inverted or flat box, or a window
    // without area, changes nothing.
    void ShowBox(const Box2f& box, bool animate);

    // Navigation: each step ends in SetView.
    void BeginDrag(const Vector2<int>& window);
    void PanDrag(const Vector2<int>& window);
    void ZoomDrag(const Vector2<int>& from, const Vector2<int>& to);
    void SpinDrag(const Vector2<int>& delta);
    void TiltDrag(const Vector2<int>& delta);
    void FieldOfViewDrag(const Vector2<int>& delta);
    void HeightDrag(const Vector2<int>& delta);
    void ZoomAt(float factor, const Vector2<int>& window);

    // The view of the running animation now; at or past its last key the
    // animation ends and is forgotten.
    View AnimatedView();
    static View ViewDifference(const View& a, const View& b);

    // The canvas box of a window rectangle: x from the canvas x of the first
    // corner to that of the second, y from the lower to the higher canvas y.
    Box2f CanvasBoxOf(const Vector2<int>& first, const Vector2<int>& second) const;

    // The far cut: 0 unless the depths under the top and the bottom centre of
    // the window differ by more than 10, else the window rows beyond the point
    // between them whose depth is -h/2.
    float FarCut() const;
    // The canvas box under the render region (unit window coordinates, y up)
    // between the far cut and the bottom edge, grown on each side by half its
    // size. A region empty on either axis gives the point under (0, h).
    Box2f RegionCanvasBox(const Box2f& region, float far_cut) const;

protected:
    // The shared parts of the deriving views' hooks. StoreView constrains and
    // stores the view and returns the view it replaced; the changes between two
    // views tell which signals a view emits.
    struct ViewChanges {
        bool any = false;
        bool offset_or_scale = false;
        bool horizontal = false;  // offset.x or scale.x
        bool vertical = false;    // offset.y or scale.y
    };
    static ViewChanges Changes(const View& before, const View& after);
    View StoreView(const View& view);
    // Replaces the animation with the two-key ease from the current view.
    void BeginViewAnimation(const View& target, float seconds);
    void EndViewAnimation();
    // One animation tick: SetView with the animated view; true while an
    // animation remains. Without an animation nothing happens.
    bool StepViewAnimation();
    // The linking slots' updates, without Constrain: true when anything changed.
    bool ChangeOffsetAndScale(const Vector2f& offset, const Vector2f& scale);
    bool ChangeHorizontal(float offset, float scale);
    bool ChangeVertical(float offset, float scale);
    // Writes the fields straight into the view (restoring saved state).
    View& MutableView() { return view_; }
    // On a resize: the canvas box of the window points (0, 0) and (w, h), w the
    // old width when keep_visible_width is set and the new one otherwise, and
    // h likewise, both mapped with the view before the resize.
    Box2f KeptVisibleBox(const Vector2<int>& old_size, const Vector2<int>& new_size) const;

public:
    // Read on resizes and by the panorama-state readers; the framework sets neither.
    bool keep_visible_width = false;
    bool keep_visible_height = false;

private:
    // The window movement of the canvas point when the offset moves by step
    // in x and in y, times scale: forward differences of the mapping.
    static Matrix OffsetDifferences(const View& view, const Vector3<float>& canvas, const Vector2<int>& window_size,
                                    bool flip_y, float step, float scale);

    View view_;
    // Owned: deleted when replaced, ended or destroyed.
    OwnedPointer<ViewAnimation> animation_{nullptr, true};
    bool flip_y_ = false;
    bool keep_aspect_ = true;
    std::array<Limit, VIEW_FIELDS> limits_{};
    std::array<Limit, 2> extent_{};
    Vector2<int> window_size_{0, 0};
    Vector2f drag_start_scale_{0, 0};
    Vector3<float> drag_anchor_{0, 0, 0};
    Vector2f drag_anchor_window_{0, 0};
    Vector2<int> drag_total_{0, 0};
};

}  // namespace Nelo::Facet
