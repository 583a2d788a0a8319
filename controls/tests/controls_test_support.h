#pragma once
// Known devices, scripted devices and message recording for the controls tests.

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "base/tests/resources_testing.h"
#include "controls/controls_manager.h"
#include "controls/event_driver.h"
#include "controls/testing/fake_event_devices.h"
#include "controls/testing/test_instance.h"

namespace Nelo::Controls::testing {

using Nelo::testing::Failure;

// Keeps every message it is told in a list that outlives it.
class Recorder : public Observer {
public:
    explicit Recorder(std::vector<String>& messages) : messages_(messages) {}
    void Notify(const String& message) override { messages_.push_back(message); }

private:
    std::vector<String>& messages_;
};

struct ControlRow {
    const char* name;
    // The extra settings, key and text.
    std::vector<std::pair<String, String>> settings;
};

inline KnownControl* NewKnownControl(const ControlRow& row) {
    auto control = new KnownControl;
    control->name = row.name;
    control->type = "knob";
    for (const auto& [key, text] : row.settings) control->extra.SetText(key, text);
    return control;
}

inline KnownDevice* NewKnownDevice(const String& name, const String& product_name, const String& product_id,
                                   std::initializer_list<ControlRow> controls) {
    auto device = new KnownDevice;
    device->name = name;
    device->product_name = product_name;
    device->product_id = product_id;
    for (const ControlRow& row : controls) device->controls.Append(NewKnownControl(row));
    return device;
}

// What the pad of the tests reports about itself.
inline const char* const PAD_NAME = "Pad Controller";
inline const char* const PAD_ID = "0003:046d:c215:0111";

inline FakeEventDevice Scripted(const String& name, std::uint16_t bus = 3, std::uint16_t vendor = 0x46d,
                                std::uint16_t product = 0xc215, std::uint16_t version = 0x111) {
    FakeEventDevice device;
    device.id = {bus, vendor, product, version};
    device.name = name;
    return device;
}

inline input_absinfo Axis(int value, int minimum, int maximum) {
    input_absinfo axis{};
    axis.value = value;
    axis.minimum = minimum;
    axis.maximum = maximum;
    return axis;
}

// A pad description with one control of the code and settings.
inline KnownDevice* OneControl(const char* name, const String& code,
                               std::vector<std::pair<String, String>> settings = {}) {
    settings.insert(settings.begin(), {"code", code});
    return NewKnownDevice("pad", PAD_NAME, PAD_ID, {{name, settings}});
}

struct Event {
    int type, code, value;
};

// A manager of its own over one scripted device at event 0, for a row of a table.
class Rig {
public:
    Rig(const FakeEventDevice& script, KnownDevice* known) : manager(devices) {
        devices.Plug(0, script);
        manager.AddKnownDevice(known);
    }
    // Scans and listens to the device attached, if any.
    Rig& Scan() {
        manager.Scan();
        if (!Devices().Empty()) Devices()[0]->Listeners().Add(new Recorder(messages));
        return *this;
    }
    const OwnedVector<Nelo::Controls::Device>& Devices() { return manager.Drivers()[0]->Devices(); }
    EventDriver::Control& ControlOf(const String& text) {
        return *static_cast<EventDriver::Control*>(manager.FindControl(text, RAISE_ERROR));
    }
    // Queues the events and polls once; the messages of all polls so far.
    const std::vector<String>& Poll(const std::vector<Event>& events = {}) {
        for (const Event& e : events) devices.Queue(0, e.type, e.code, e.value);
        manager.Drivers()[0]->Poll();
        return messages;
    }

    FakeEventDevices devices;
    ControlsManager manager;
    std::vector<String> messages;
};

// A manager over scripted devices, with the pad at event 0 described.
class ControlsFixture : public ::testing::Test {
protected:
    ControlsFixture() : manager_(fake_) {}

    // The pad's controls: a trigger, an accumulating dial, a wrapped wheel, a
    // jog that reports positions, a stick and an LED.
    static KnownDevice* NewPad(const String& name = "pad") {
        return NewKnownDevice(name, PAD_NAME, PAD_ID,
                              {{"fire", {{"code", "BTN_TRIGGER"}}},
                               {"dial", {{"code", "REL_DIAL"}}},
                               {"wheel", {{"code", "REL_WHEEL"}, {"absolute", "true"}, {"absolute_wrapped", "true"}}},
                               {"jog", {{"code", "REL_HWHEEL"}, {"absolute", "t"}}},
                               {"stick", {{"code", "ABS_X"}}},
                               {"light", {{"code", "LED_CAPSL"}}},
                               {"trim-fine", {{"code", "KEY_A"}}}});
    }
    static FakeEventDevice PadScript() {
        FakeEventDevice pad = Scripted(PAD_NAME);
        pad.axes[ABS_X] = Axis(128, 0, 255);
        return pad;
    }

    // Plugs the pad at event 0, describes it and scans.
    EventDriver::Device& AttachPad(const String& name = "pad") {
        fake_.Plug(0, PadScript());
        manager_.AddKnownDevice(NewPad(name));
        manager_.Scan();
        return Only();
    }

    EventDriver& Driver() { return *static_cast<EventDriver*>(manager_.Drivers()[0]); }
    // The driver's only device; the test fails when there is another number.
    EventDriver::Device& Only() {
        EXPECT_EQ(Driver().Devices().Number(), 1u);
        return *static_cast<EventDriver::Device*>(Driver().Devices()[0]);
    }
    EventDriver::Control& ControlOf(const String& text) {
        return *static_cast<EventDriver::Control*>(manager_.FindControl(text, RAISE_ERROR));
    }
    void Listen(Nelo::Controls::Device& device) { device.Listeners().Add(new Recorder(messages_)); }

    FakeEventDevices fake_;
    ControlsManager manager_;
    std::vector<String> messages_;
};

}  // namespace Nelo::Controls::testing
