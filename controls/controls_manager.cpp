/*
 * Keeps one process-wide ControlsManager in a function-local slot, which Instance fills on first
 * use over the system event layer and ReplaceInstance swaps. The manager holds its drivers,
 * starting with a single event driver, and its known-device descriptions. Scan asks each driver to
 * attach devices. The lookups walk the drivers, then their devices, then the controls, in order.
 * On a miss, FindDevice and FindControl return null or raise an error, by the caller's policy.
 */
#include "controls/controls_manager.h"

#include <memory>

#include "controls/event_device_layer.h"
#include "controls/event_driver.h"
#include "core/errors.h"

namespace Nelo::Controls {

namespace {

OwnedPointer<ControlsManager>& InstancePlace() {
    // Made first, so that the system layer outlives the manager at exit.
    SystemEventDevices();
    // Function-local, so it is built on first use; it stays empty until Instance or
    // ReplaceInstance fills it.
    static OwnedPointer<ControlsManager> place;
    return place;
}

}  // namespace

ControlsManager::ControlsManager(EventDeviceLayer& layer) { drivers_.Append(new EventDriver(layer)); }

ControlsManager::~ControlsManager() { drivers_.Clear(); }

ControlsManager* ControlsManager::Instance() {
    OwnedPointer<ControlsManager>& place = InstancePlace();
    // Only an empty slot leads to building and scanning, so a manager installed through
    // ReplaceInstance is returned as it was given, unscanned.
    if (place.IsNull()) {
        place.Set(new ControlsManager(SystemEventDevices()), true);
        place->Scan();
    }
    return place.Pointer();
}

ControlsManager* ReplaceInstance(ControlsManager* manager) {
    OwnedPointer<ControlsManager>& place = InstancePlace();
    // A null manager leaves the slot empty, and the next Instance call builds and scans a fresh
    // one.
    ControlsManager* previous = place.Release();
    place.Set(manager, true);
    return previous;
}

void ControlsManager::Scan() {
    for (Driver* driver : drivers_) driver->Scan(*this);
}

Device* ControlsManager::FindDevice(const String& name, const OnMissing& policy) {
    for (Driver* driver : drivers_)
        for (Device* device : driver->Devices())
            if (device->Name() == name) return device;
    if (policy == RETURN_NULL) return nullptr;
    Error("Device not found (%s)", name.c_str());
}

Control* ControlsManager::FindControl(const String& text, const OnMissing& policy) {
    // With no hyphen, npos makes substr take the whole text as the device name and leaves the
    // control name empty; "pad-fire" gives device "pad" and control "fire", and "pad-a-b" gives
    // control "a-b".
    const std::size_t hyphen = text.find('-');
    const String device_name = text.substr(0, hyphen);
    const String control_name = hyphen == String::npos ? String() : String(text.substr(hyphen + 1));
    Device* device = FindDevice(device_name, policy);
    if (!device) return nullptr;
    for (Control* control : device->Controls())
        if (control->Name() == control_name) return control;
    if (policy == RETURN_NULL) return nullptr;
    Error("Control not found (%s)", text.c_str());
}

// Unlike Value, this does not stop at the first match, so every control of that name on every
// device of every driver is written.
void ControlsManager::SetValue(const String& control_name, float value) {
    for (Driver* driver : drivers_)
        for (Device* device : driver->Devices())
            for (Control* control : device->Controls())
                if (control->Name() == control_name) control->Write(value);
}

float ControlsManager::Value(const String& control_name) {
    for (Driver* driver : drivers_)
        for (Device* device : driver->Devices())
            for (Control* control : device->Controls())
                if (control->Name() == control_name) return control->Value();
    return 0;
}

void ControlsManager::AddKnownDevice(KnownDevice* device) { known_devices_.Append(device); }

}  // namespace Nelo::Controls
