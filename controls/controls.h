#pragma once
// The model every driver shares: a driver attaches devices, a device holds
// named controls and the listeners of its messages.

#include "base/resourced.h"
#include "controls/listener_list.h"
#include "core/owned.h"
#include "core/string.h"

namespace Nelo::Controls {

class ControlsManager;

class Control : public Resourced {
public:
    Control(const String& name, const String& type);
    ~Control() override;

    // Re-centres the control so that its current position counts as zero.
    virtual void Reset();
    // The control's value; the base gives its stored value.
    virtual float Value();
    // Outputs a value to the control.
    virtual void Write(float value);

    const String& Name() const { return name_; }
    const String& Type() const { return type_; }

protected:
    String name_;
    String type_;
    float value_ = 0;
};

class Device {
public:
    explicit Device(const String& name);
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    virtual ~Device();

    const String& Name() const { return name_; }
    const OwnedVector<Control>& Controls() const { return controls_; }
    ListenerList& Listeners() { return listeners_; }

protected:
    String name_;
    OwnedVector<Control> controls_;
    ListenerList listeners_;
};

class Driver {
public:
    explicit Driver(const String& name);
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;
    virtual ~Driver();

    // Attaches devices that match the manager's known devices; devices
    // already attached stay.
    virtual void Scan(ControlsManager& manager);
    // Sends the devices' waiting input to their listeners as messages.
    virtual void Poll();

    const String& Name() const { return name_; }
    const OwnedVector<Device>& Devices() const { return devices_; }

protected:
    String name_;
    OwnedVector<Device> devices_;
};

}  // namespace Nelo::Controls
