#pragma once
// The process's controls manager, made over a given layer for as long as a
// test needs it.

#include "controls/controls_manager.h"

namespace Nelo::Controls {
class EventDeviceLayer;
}

namespace Nelo::Controls::testing {

// Installs a new manager over the layer as ControlsManager::Instance, scanned
// as Instance scans the one it makes; the manager it replaced comes back when
// this goes. The layer must outlive it.
class TestInstance {
public:
    explicit TestInstance(EventDeviceLayer& layer);
    TestInstance(const TestInstance&) = delete;
    TestInstance& operator=(const TestInstance&) = delete;
    ~TestInstance();

    ControlsManager& Manager() { return *manager_; }

private:
    ControlsManager* manager_;
    ControlsManager* previous_;
};

}  // namespace Nelo::Controls::testing
