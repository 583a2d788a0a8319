#pragma once
// The process-wide manager of the input controls: the known-device
// descriptions and the drivers that attach matching devices.

#include "controls/controls.h"
#include "controls/known_device.h"
#include "core/owned.h"
#include "core/string.h"

namespace Nelo::Controls {

class EventDeviceLayer;

class ControlsManager {
public:
    // No known devices and one event driver, "event", over the layer, which
    // must outlive the manager. Nothing is scanned yet.
    explicit ControlsManager(EventDeviceLayer& layer);
    ControlsManager(const ControlsManager&) = delete;
    ControlsManager& operator=(const ControlsManager&) = delete;
    // The drivers with their devices go first, then the known devices.
    ~ControlsManager();

    // The process's manager, made over the system's event devices and
    // scanned on first use, destroyed at exit.
    static ControlsManager* Instance();

    // Scan of every driver in order.
    void Scan();
    // The first device of that name over the drivers in order; a missing one
    // is null or "Device not found (name)".
    Device* FindDevice(const String& name, const OnMissing& policy);
    // "device-control", split at the first hyphen; a missing control is null
    // or "Control not found (text)".
    Control* FindControl(const String& text, const OnMissing& policy);
    // Write of every control of that name on every device.
    void SetValue(const String& control_name, float value);
    // Value of the first control of that name, or 0.
    float Value(const String& control_name);

    // Takes ownership; the next Scan looks for the device.
    void AddKnownDevice(KnownDevice* device);

    const OwnedVector<KnownDevice>& KnownDevices() const { return known_devices_; }
    const OwnedVector<Driver>& Drivers() const { return drivers_; }

private:
    OwnedVector<KnownDevice> known_devices_;
    OwnedVector<Driver> drivers_;
};

// Puts a manager in the place of the process's manager and hands back the one
// it replaces (either may be null). Test support installs its managers
// through this; Instance makes a new one when the place is empty.
ControlsManager* ReplaceInstance(ControlsManager* manager);

}  // namespace Nelo::Controls
