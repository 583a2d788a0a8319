/*
 * Routes the view's left-button events to the document's manipulators. Press has each manipulator
 * offer its handles to a picker at the flipped window point, then keeps the winner in active_ and
 * handle_. Drag and Release go to that pair until Clear or SetManipulator drops it. Every call
 * passes the shared state.
 */
#include "apps/lighting/drawing/manipulator_system.h"

#include <QtGui/QMouseEvent>

namespace Nelo {

ManipulatorSystem::ManipulatorSystem() = default;

// The manipulators go before the state that they were drawn with.
ManipulatorSystem::~ManipulatorSystem() { manipulators_.clear(); }

void ManipulatorSystem::Draw() {
    for (const auto& manipulator : manipulators_) manipulator->Draw(state);
}

Vector2<float> ManipulatorSystem::Point(const QMouseEvent& event) const {
    const QPointF position = event.position();
    // Qt's y grows downwards from the top and the window point's y grows upwards from the bottom:
    // with a camera height of 120, Qt y 40 becomes 79.
    return {float(position.x()), state.camera.height - 1 - float(position.y())};
}

void ManipulatorSystem::Press(const QMouseEvent& event) {
    const Vector2<float> point = Point(event);
    ManipulatorPicker picker(point.x, point.y, state.camera.WorldToScreen(), HANDLE_PICK_LIMIT);
    for (const auto& manipulator : manipulators_) manipulator->Pick(state, picker);
    if (picker.found) {
        active_ = picker.best.first;
        handle_ = picker.best.second;
    } else {
        active_ = nullptr;
        // No handle lay within the limit, so the first manipulator takes the press on its centre
        // handle.
        if (!manipulators_.empty()) {
            active_ = manipulators_.front().get();
            handle_ = Manipulator::CENTRE_HANDLE;
        }
    }
    dragging_ = active_ != nullptr;
    if (active_) active_->Press(state, handle_, point.x, point.y);
}

void ManipulatorSystem::Drag(const QMouseEvent& event) {
    if (!active_) return;
    const Vector2<float> point = Point(event);
    active_->Drag(state, handle_, point.x, point.y);
}

void ManipulatorSystem::Release(const QMouseEvent& event) {
    if (!active_) return;
    dragging_ = false;
    const Vector2<float> point = Point(event);
    active_->Release(state, handle_, point.x, point.y);
}

void ManipulatorSystem::Clear() {
    active_ = nullptr;
    dragging_ = false;
    manipulators_.clear();
}

void ManipulatorSystem::SetManipulator(Manipulator* manipulator) {
    // The pointer is put into a unique_ptr first, so from this line on the list owns it and
    // deletes it with the rest.
    std::unique_ptr<Manipulator> owned(manipulator);
    Clear();
    manipulators_.push_back(std::move(owned));
}

void ManipulatorSystem::ToggleMode() {
    state.previous_mode = state.mode;
    state.mode = !state.mode;
}

}  // namespace Nelo
