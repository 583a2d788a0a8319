/*
 * Base behaviour of controls, devices and drivers: constructors store names, and the virtual hooks
 * do nothing except Value, which returns the stored value.
 */
#include "controls/controls.h"

namespace Nelo::Controls {

Control::Control(const String& name, const String& type) : name_(name), type_(type) {}
Control::~Control() = default;
void Control::Reset() {}
float Control::Value() { return value_; }
void Control::Write(float) {}

Device::Device(const String& name) : name_(name) {}
Device::~Device() = default;

Driver::Driver(const String& name) : name_(name) {}
Driver::~Driver() = default;
void Driver::Scan(ControlsManager&) {}
void Driver::Poll() {}

}  // namespace Nelo::Controls
