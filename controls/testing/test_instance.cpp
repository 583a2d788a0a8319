/*
 * Scans the new manager before installing it; on destruction it reinstalls the previous manager
 * and deletes whichever one that replaces.
 */
#include "controls/testing/test_instance.h"

#include <memory>

namespace Nelo::Controls::testing {

TestInstance::TestInstance(EventDeviceLayer& layer) {
    auto manager = std::make_unique<ControlsManager>(layer);
    manager->Scan();
    manager_ = manager.get();
    previous_ = ReplaceInstance(manager.release());
}

TestInstance::~TestInstance() { delete ReplaceInstance(previous_); }

}  // namespace Nelo::Controls::testing
