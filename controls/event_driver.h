#pragma once
// The driver of the Linux input event devices "/dev/input/event0" to
// "/dev/input/event31": attaches the known ones, reads their events without
// blocking and sends them to the device's listeners as "key", "abs" and "rel"
// messages, and switches their LEDs.

#include <linux/input.h>

#include <map>

#include "controls/controls.h"
#include "controls/event_device_layer.h"
#include "controls/known_device.h"

namespace Nelo {
class Log;
}

namespace Nelo::Controls {

class EventDriver : public Driver {
public:
    class Device;
    class Control;

    // The layer must outlive the driver.
    explicit EventDriver(EventDeviceLayer& layer);
    ~EventDriver() override;

    // Attaches the known devices found at the event paths and reconnects
    // attached devices that came back.
    void Scan(ControlsManager& manager) override;
    void Poll() override;

private:
    // The device that matches what a path reports, or null.
    Device* Attach(ControlsManager& manager, int descriptor, const String& path, const String& product_id,
                   const String& product_name);

    EventDeviceLayer& layer_;
};

class EventDriver::Control : public Nelo::Controls::Control {
public:
    Control(const String& name, const String& type);
    ~Control() override;

    // The raw value becomes 0 and a wrapped control's current position reads 0.
    void Reset() override;
    // The raw value scaled from min..max to -1..+1; -1 when min equals max.
    float Value() override;
    // Switches an LED on for values above 0.5 and off otherwise, while its
    // device is open; other controls ignore it.
    void Write(float value) override;

    int Min() const { return min_; }
    int Max() const { return max_; }
    int RawValue() const { return raw_value_; }
    int Last() const { return last_; }
    int Offset() const { return offset_; }
    int Code() const { return code_; }
    bool Absolute() const { return absolute_; }
    bool Wrapped() const { return wrapped_; }

private:
    friend class EventDriver;
    friend class EventDriver::Device;

    // The offset before a wrapped control's first reading.
    static constexpr int NO_READING = 2147483647;

    int min_ = 0;
    int max_ = 255;
    int raw_value_ = 0;
    int last_ = 0;
    int offset_ = NO_READING;
    // The LED number, for LED controls.
    int code_ = 0;
    // The LED's device, for LED controls; not owned.
    EventDriver::Device* device_ = nullptr;
    // For relative controls: the axis reports positions, which wrap at 8 bits.
    bool absolute_ = false;
    bool wrapped_ = false;
};

class EventDriver::Device : public Nelo::Controls::Device {
public:
    Device(EventDeviceLayer& layer, const String& name, const String& product_id, const String& product_name);
    // Closes the device file when it is open.
    ~Device() override;

    // Opens the path for reading and writing without blocking; on failure the
    // device is left closed and disconnected.
    void Open(const String& path);
    void Close();
    // Reads and dispatches every waiting event.
    void Poll();
    // Writes one record to the device file when it is open; the result is not examined.
    void WriteEvent(const input_event& event);

    int Descriptor() const { return descriptor_; }
    const String& Path() const { return path_; }
    const String& ProductId() const { return product_id_; }
    const String& ProductName() const { return product_name_; }
    bool Connected() const { return connected_; }

private:
    friend class EventDriver;

    void Dispatch(const input_event& event);
    void DispatchRelative(const input_event& event);
    void Send(const char* kind, const Nelo::Controls::Control& control, int value);

    EventDeviceLayer& layer_;
    int descriptor_ = -1;
    String path_;
    String product_id_;
    String product_name_;
    bool connected_ = false;
    // By event code; the controls belong to the control list.
    std::map<int, Control*> key_controls_;
    std::map<int, Control*> relative_controls_;
    std::map<int, Control*> absolute_controls_;
    // The last event read whose type was not 0.
    input_event previous_event_{};
};

// Writes the identity, the name and the supported codes of the event device
// at path to the log; nothing when it cannot be opened.
void ListDevices(Log& log, const String& path, EventDeviceLayer& layer = SystemEventDevices());

}  // namespace Nelo::Controls
