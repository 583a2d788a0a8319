#pragma once
// A manipulator for tests with handles at world points (handle k + 1 at
// points[k]) that writes down every press, drag and release it receives, and
// its deletion, as "<name> <what> <handle> <x> <y>" into a list that outlives it.

#include <string>
#include <vector>

#include "facet/camera/manipulator.h"

namespace Nelo::testing {

class RecordingManipulator : public Manipulator {
public:
    RecordingManipulator(const char* name, std::vector<Vector3<float>> points, std::vector<std::string>& calls)
        : Manipulator(name), points_(std::move(points)), calls_(calls) {}
    ~RecordingManipulator() override { calls_.push_back(name_ + " deleted"); }

    void Pick(const ManipulatorState&, ManipulatorPicker& picker) override {
        for (std::size_t k = 0; k < points_.size(); ++k) picker.Offer(points_[k], {this, int(k) + 1});
    }
    void Press(const ManipulatorState&, int handle, float x, float y) override { Write("Press", handle, x, y); }
    void Drag(const ManipulatorState&, int handle, float x, float y) override { Write("Drag", handle, x, y); }
    void Release(const ManipulatorState&, int handle, float x, float y) override { Write("Release", handle, x, y); }

protected:
    void Write(const char* what, int handle, float x, float y) {
        calls_.push_back(name_ + " " + what + " " + Format("%d %g %g", handle, x, y));
    }

    std::vector<Vector3<float>> points_;
    std::vector<std::string>& calls_;
};

}  // namespace Nelo::testing
