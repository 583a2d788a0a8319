#pragma once
// The document's live manipulators (the handles of the selected objects):
// which of them a left press grabbed, and the forwarding of the view's draw,
// press, drag and release to them.

#include <memory>
#include <vector>

#include "facet/camera/manipulator.h"

class QMouseEvent;

namespace Nelo {

class ManipulatorSystem {
public:
    // The largest window distance in pixels at which a press grabs a handle.
    static constexpr float HANDLE_PICK_LIMIT = 20;

    ManipulatorSystem();
    ManipulatorSystem(const ManipulatorSystem&) = delete;
    ManipulatorSystem& operator=(const ManipulatorSystem&) = delete;
    virtual ~ManipulatorSystem();

    // Every manipulator draws itself, in list order.
    void Draw();
    // A left press: the nearest handle within the limit grabs it; away from
    // every handle the first manipulator takes it with handle -1; with an
    // empty list nothing does.
    void Press(const QMouseEvent& event);
    // Every event of a left drag, the press included, and the release: they
    // go to the manipulator and handle of the last press, if any.
    void Drag(const QMouseEvent& event);
    void Release(const QMouseEvent& event);
    // Deletes every manipulator; nothing is grabbed afterwards.
    void Clear();
    // Clear, then the list holds only this manipulator, which it owns.
    void SetManipulator(Manipulator* manipulator);
    // The mode key: previous_mode takes mode, then mode is inverted.
    void ToggleMode();

    // The window point (x, height - 1 - y) of a Qt mouse position, height
    // being that of the state's camera.
    Vector2<float> Point(const QMouseEvent& event) const;

    Manipulator* Active() const { return active_; }
    // From a press that a manipulator took until its release.
    bool Dragging() const { return dragging_; }
    int Handle() const { return handle_; }
    const std::vector<std::unique_ptr<Manipulator>>& Manipulators() const { return manipulators_; }

    // Mode flags and the camera of the view, which sets it before it draws.
    ManipulatorState state;

private:
    Manipulator* active_ = nullptr;
    int handle_ = -1;
    bool dragging_ = false;
    std::vector<std::unique_ptr<Manipulator>> manipulators_;
};

}  // namespace Nelo
