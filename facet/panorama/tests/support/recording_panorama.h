#pragma once
// A panorama without a window for the tests: it applies views as the views
// do (constrained, stored) and counts the hooks that the state calls.

#include "facet/panorama/panorama_base.h"

namespace Nelo::testing {

class RecordingPanorama : public Facet::PanoramaBase {
public:
    explicit RecordingPanorama(const Vector2<int>& window_size = {0, 0}) { SetWindowSize(window_size); }

    void SetView(const View& view) override {
        ++set_views;
        StoreView(view);
    }
    void AnimateView(const View& view, float seconds) override {
        ++animations;
        BeginViewAnimation(view, seconds);
    }
    void FinishAnimation() override {
        ++finishes;
        EndViewAnimation();
    }

    // Writes the view as it is: no Constrain, no hook.
    void Store(const View& view) { MutableView() = view; }
    // One tick of the views' animation timer.
    bool Step() { return StepViewAnimation(); }

    int set_views = 0;
    int animations = 0;
    int finishes = 0;
};

}  // namespace Nelo::testing
