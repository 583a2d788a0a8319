/*
 * Attaches the kernel's input event devices that match a known-device description and turns their
 * raw events into control values and listener messages. Scan probes event0 to event31 through the
 * layer. It reopens an attached device with the same product identity and name, or hands a new one
 * to Attach, which builds a control for each description and maps its code by kind: absolute axis,
 * relative axis, LED or key. Poll drains each connected device without blocking, and Dispatch
 * routes events by type and code. ListDevices reports a device's supported codes to a log.
 */
#include "controls/event_driver.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "controls/controls_manager.h"
#include "controls/event_codes.h"
#include "core/errors.h"
#include "core/log.h"

namespace Nelo::Controls {

namespace {

constexpr int EVENT_PATHS = 32;
// Records taken by one read.
constexpr int READ_RECORDS = 64;
// Event values come from the device: sums wrap as the machine's integers do
// instead of overflowing.
int WrappedSum(long long a, long long b) { return static_cast<int>(static_cast<std::uint32_t>(a + b)); }

// A decimal integer setting, clamped to the range of int.
int IntegerSetting(const String& text) {
    // strtol saturates on overflow and gives 0 for text with no digits; where long is wider than
    // int, the clamp then turns "3000000000" into INT_MAX.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int>(value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value);
}

bool StartsWith(const String& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool IsOn(const Resources& settings, const char* key) {
    String text;
    // Only the first letter counts: "true" or "t" switch the setting on, while "True" or "yes" do
    // not; a missing key is off.
    return settings.GetText(key, text) && StartsWith(text, "t");
}

// The code of a control: a name of the table, or the prefix of the unknown
// codes followed by a decimal number.
int CodeNumber(const String& text, const char* unknown_prefix, int number_after, EventCodeTable table) {
    if (StartsWith(text, unknown_prefix)) return IntegerSetting(AfterText(text, "_", number_after, false));
    // A name the table lacks raises an error instead of giving a number.
    return EventCodeNames(table).Number(text, RAISE_ERROR);
}

// The device's name through EVIOCGNAME: "Unknown" until the kernel writes,
// and never more than 127 characters. False when the call fails.
bool ReadName(EventDeviceLayer& layer, int descriptor, String& name) {
    char buffer[EVENT_NAME_SIZE] = "Unknown";
    if (layer.GetName(descriptor, buffer) < 0) return false;
    // Forces a terminator into the last byte in case the kernel filled the whole buffer.
    buffer[EVENT_NAME_SIZE - 1] = 0;
    name = buffer;
    return true;
}

String ProductId(const input_id& id) {
    // The four 16-bit fields as zero-padded hex: bus 3, vendor 0x46d, product 0xc52b and version
    // 0x111 give "0003:046d:c52b:0111"; known devices must match this text exactly.
    return Format("%04x:%04x:%04x:%04x", id.bustype, id.vendor, id.product, id.version);
}

}  // namespace

// The driver.

EventDriver::EventDriver(EventDeviceLayer& layer) : Driver("event"), layer_(layer) {}

EventDriver::~EventDriver() = default;

void EventDriver::Scan(ControlsManager& manager) {
    for (int i = 0; i < EVENT_PATHS; ++i) {
        const String path = Format("/dev/input/event%d", i);
        if (!layer_.Exists(path)) continue;
        bool held = false;
        // A path already held by an attached device is skipped without being opened.
        for (Nelo::Controls::Device* device : devices_)
            if (static_cast<Device*>(device)->path_ == path) held = true;
        if (held) continue;
        // A read-only probe, closed by its holder at each continue and at the end of the
        // iteration; an attached device opens its own read-write descriptor.
        EventDescriptor probe(layer_, layer_.Open(path, false));
        if (!probe.Valid()) continue;
        input_id id{};
        // A path that cannot be opened or identified is skipped quietly and tried again at the
        // next scan.
        if (layer_.GetId(probe.Get(), id) < 0) continue;
        const String product_id = ProductId(id);
        String product_name;
        SystemAssert(ReadName(layer_, probe.Get(), product_name), "Assert failed: ioctl(fd,EVIOCGNAME(128),buffer)>=0");
        Device* same = nullptr;
        for (Nelo::Controls::Device* device : devices_) {
            auto event_device = static_cast<Device*>(device);
            if (event_device->product_id_ == product_id && event_device->product_name_ == product_name) {
                same = event_device;
                break;
            }
        }
        // A device that is still connected elsewhere keeps its path: two
        // devices of one kind would otherwise take turns at every scan.
        if (same) {
            // A disconnected match reopens at this path, whatever event number the kernel has
            // given it this time.
            if (!same->connected_) same->Open(path);
            continue;
        }
        // An unknown product makes Attach return null, so it is probed again at every scan.
        Attach(manager, probe.Get(), path, product_id, product_name);
    }
}

EventDriver::Device* EventDriver::Attach(ControlsManager& manager, int descriptor, const String& path,
                                         const String& product_id, const String& product_name) {
    const KnownDevice* known = nullptr;
    // The first description whose product id and name both match wins; null entries are passed
    // over.
    for (const KnownDevice* candidate : manager.KnownDevices()) {
        if (candidate && candidate->product_id == product_id && candidate->product_name == product_name) {
            known = candidate;
            break;
        }
    }
    if (!known) return nullptr;
    auto device = std::make_unique<Device>(layer_, known->name, product_id, product_name);
    device->Open(path);
    for (const KnownControl* description : known->controls) {
        if (!description) continue;
        auto control = std::make_unique<Control>(description->name, description->type);
        const Resources& settings = description->extra;
        // With no "code" setting, the text "0" falls through to the key branch.
        String code_text = "0";
        settings.GetText("code", code_text);
        String setting;
        if (StartsWith(code_text, "ABS_")) {
            const int code = EventCodeNames(ABSOLUTE_AXES).Number(code_text, RAISE_ERROR);
            input_absinfo axis{};
            SystemAssert(layer_.GetAbsolute(descriptor, code, axis) >= 0,
                         "Assert failed: ioctl(fd,EVIOCGABS(n),data)>=0");
            // The range starts from the kernel's axis limits, "min" and "max" override it, and
            // "invert" swaps the two so that Value runs the other way. The current position comes
            // from the same call, so Value is correct before the first event arrives.
            control->min_ = axis.minimum;
            control->max_ = axis.maximum;
            if (settings.GetText("min", setting)) control->min_ = IntegerSetting(setting);
            if (settings.GetText("max", setting)) control->max_ = IntegerSetting(setting);
            if (IsOn(settings, "invert")) std::swap(control->min_, control->max_);
            control->raw_value_ = axis.value;
            device->absolute_controls_[code] = control.get();
        } else if (StartsWith(code_text, "REL_")) {
            const int code = CodeNumber(code_text, "REL_Unknown_", 1, RELATIVE_AXES);
            // A relative control defaults to -1..1. "absolute" makes its events positions, and
            // "absolute_wrapped" makes them 8-bit positions to be unwrapped.
            control->min_ = -1;
            control->max_ = 1;
            if (settings.GetText("min", setting)) control->min_ = IntegerSetting(setting);
            if (settings.GetText("max", setting)) control->max_ = IntegerSetting(setting);
            control->absolute_ = IsOn(settings, "absolute");
            control->wrapped_ = IsOn(settings, "absolute_wrapped");
            device->relative_controls_[code] = control.get();
        } else if (StartsWith(code_text, "LED_")) {
            // An LED goes into no dispatch map; it is written, not read, so it keeps its device
            // for Write to send to.
            control->code_ = CodeNumber(code_text, "LED_Unknown_", 1, LEDS);
            control->device_ = device.get();
        } else {
            // Any other text names a key, or spells "Unknown_N" for code N.
            const int code = CodeNumber(code_text, "Unknown_", 0, KEYS);
            control->min_ = -1;
            control->max_ = 1;
            device->key_controls_[code] = control.get();
        }
        // Every control, whatever its kind, joins the device's control list; the maps only point
        // at it.
        device->controls_.Append(control.release());
    }
    devices_.Append(device.get());
    return device.release();
}

void EventDriver::Poll() {
    for (Nelo::Controls::Device* device : devices_) static_cast<Device*>(device)->Poll();
}

// Controls.

EventDriver::Control::Control(const String& name, const String& type) : Nelo::Controls::Control(name, type) {}

EventDriver::Control::~Control() = default;

void EventDriver::Control::Reset() {
    raw_value_ = 0;
    // Sets offset to -last_, so that the next wrapped reading equal to last_ comes out as 0; for
    // example, last_ 200 gives offset -200. It also ends the NO_READING state.
    offset_ = WrappedSum(0, -static_cast<long long>(last_));
}

float EventDriver::Control::Value() {
    // Equal limits would make the division below a division by zero.
    if (min_ == max_) return -1;
    const float min = static_cast<float>(min_);
    // A linear map: with min 0 and max 255, raw 0 gives -1, 255 gives +1 and 127 gives about
    // -0.004; swapped limits flip the sign.
    return 2 * (static_cast<float>(raw_value_) - min) / (static_cast<float>(max_) - min) - 1;
}

void EventDriver::Control::Write(float value) {
    if (!device_) return;
    input_event event{};
    event.type = EV_LED;
    event.code = static_cast<std::uint16_t>(code_);
    // An LED event is on or off: 0.6 sends 1, and 0.5 sends 0.
    event.value = value > 0.5f ? 1 : 0;
    device_->WriteEvent(event);
}

// Devices.

EventDriver::Device::Device(EventDeviceLayer& layer, const String& name, const String& product_id,
                            const String& product_name)
    : Nelo::Controls::Device(name), layer_(layer), product_id_(product_id), product_name_(product_name) {}

EventDriver::Device::~Device() {
    if (descriptor_ >= 0) layer_.Close(descriptor_);
}

void EventDriver::Device::Open(const String& path) {
    // A failed open still closes the old descriptor, leaving the device disconnected with an empty
    // path.
    const int descriptor = layer_.Open(path, true);
    if (descriptor_ >= 0) layer_.Close(descriptor_);
    descriptor_ = descriptor;
    connected_ = descriptor >= 0;
    path_ = connected_ ? path : String();
}

void EventDriver::Device::Close() {
    if (descriptor_ >= 0) layer_.Close(descriptor_);
    descriptor_ = -1;
    connected_ = false;
    path_.clear();
}

void EventDriver::Device::WriteEvent(const input_event& event) {
    if (descriptor_ >= 0) layer_.Write(descriptor_, &event, sizeof event);
}

void EventDriver::Device::Poll() {
    input_event events[READ_RECORDS];
    // Reads until the non-blocking descriptor has nothing left, so one Poll drains every waiting
    // record, up to 64 at a time.
    while (connected_) {
        const long r = layer_.Read(descriptor_, events, sizeof events);
        if (r < 0) {
            // ENODEV means the device has gone; it is closed and left for a later Scan to reopen.
            if (errno == ENODEV) {
                Close();
                return;
            }
            if (errno == EAGAIN) return;
            SystemError("Event device: %s", product_name_.c_str());
        }
        // Whole records only, as the kernel hands them out.
        Assert(r > 0 && r % static_cast<long>(sizeof(input_event)) == 0, "Assert failed: r==sizeof(input_event)");
        for (long i = 0; i < r / static_cast<long>(sizeof(input_event)); ++i) {
            Dispatch(events[i]);
            // Type 0 records, the synchronisation markers, are not kept, so the shuttle rule below
            // sees the last real event.
            if (events[i].type != 0) previous_event_ = events[i];
        }
    }
}

void EventDriver::Device::Send(const char* kind, const Nelo::Controls::Control& control, int value) {
    // A message reads like "key pad fire 1": the kind with its trailing space, the device name,
    // the control name and the value.
    listeners_.Notify(Format("%s%s %s %d", kind, name_.c_str(), control.Name().c_str(), value));
}

void EventDriver::Device::Dispatch(const input_event& event) {
    const std::map<int, Control*>* controls = nullptr;
    const char* kind = nullptr;
    switch (event.type) {
    case EV_KEY:
        controls = &key_controls_;
        kind = "key ";
        break;
    case EV_ABS:
        controls = &absolute_controls_;
        kind = "abs ";
        break;
    case EV_REL:
        DispatchRelative(event);
        return;
    default:
        return;
    }
    const auto found = controls->find(event.code);
    // An event whose code has no configured control is dropped.
    if (found == controls->end()) return;
    found->second->raw_value_ = event.value;
    Send(kind, *found->second, event.value);
}

void EventDriver::Device::DispatchRelative(const input_event& event) {
    // A shuttle reports its outer ring on code 8 and its inner dial on 7.
    constexpr int SHUTTLE_RING = 8;
    constexpr int SHUTTLE_DIAL = 7;
    const bool shuttle = name_ == "shuttle";
    const auto found = relative_controls_.find(event.code);
    if (found != relative_controls_.end()) {
        Control& control = *found->second;
        const int old = control.raw_value_;
        // A plain relative axis adds each move into raw_value_, with wrapping, and reports the
        // move itself.
        if (!control.absolute_) {
            control.raw_value_ = WrappedSum(control.raw_value_, event.value);
            Send("rel ", control, event.value);
        } else {
            // The first reading of a position axis becomes its zero: offset is set to -value, so
            // raw_value_ starts at 0.
            if (control.offset_ == Control::NO_READING) {
                control.last_ = event.value;
                control.offset_ = WrappedSum(0, -static_cast<long long>(event.value));
            }
            if (control.wrapped_) {
                // A jump of more than 128 counts as a wrap of an 8-bit counter. For example, a
                // first reading of 250 sets offset to -250 and raw to 0. A next reading of 3 is
                // below 250 - 128, so offset becomes 6 and raw becomes 9, the nine steps taken
                // through the wrap.
                if (event.value < static_cast<long long>(control.last_) - 128)
                    control.offset_ = WrappedSum(control.offset_, 256);
                else if (event.value > static_cast<long long>(control.last_) + 128)
                    control.offset_ = WrappedSum(control.offset_, -256);
                control.last_ = event.value;
                control.raw_value_ = WrappedSum(event.value, control.offset_);
            } else {
                control.raw_value_ = event.value;
            }
            // The shuttle ring reports its position. Every other position axis reports its change,
            // and only when there is one.
            if (shuttle && event.code == SHUTTLE_RING)
                Send("rel ", control, event.value);
            else if (control.raw_value_ != old)
                Send("rel ", control, WrappedSum(control.raw_value_, -static_cast<long long>(old)));
        }
    }
    // A turn of the dial after the ring was let go without a final event
    // brings the ring back to rest.
    if (shuttle && event.code == SHUTTLE_DIAL &&
        !(previous_event_.type == EV_REL && previous_event_.code == SHUTTLE_RING)) {
        const auto ring = relative_controls_.find(SHUTTLE_RING);
        // A 0 is sent only when a ring control is configured and is not already at rest.
        if (ring != relative_controls_.end() && ring->second->raw_value_ != 0) {
            ring->second->raw_value_ = 0;
            Send("rel ", *ring->second, 0);
        }
    }
}

// The listing.

void ListDevices(Log& log, const String& path, EventDeviceLayer& layer) {
    struct Row {
        const char* label;
        int type;
        int last_code;
        EventCodeTable table;
    };
    // Each row asks the kernel for the bitmap of one event type and lists codes 0 to last_code;
    // type 0 gives the bitmap of the supported event types.
    static constexpr Row ROWS[] = {
        {"Events", 0, 31, EVENT_TYPES},       {"Keys", EV_KEY, 511, KEYS},
        {"Relative", EV_REL, 15, RELATIVE_AXES}, {"Absolute", EV_ABS, 63, ABSOLUTE_AXES},
        {"Misc", EV_MSC, 7, MISCELLANEOUS},    {"Led", EV_LED, 15, LEDS},
        {"Sound", EV_SND, 7, SOUNDS},          {"Rep", EV_REP, 1, REPEATS},
        {"Force", EV_FF, 127, FORCE_FEEDBACK},
    };
    EventDescriptor descriptor(layer, layer.Open(path, false));
    if (!descriptor.Valid()) return;
    String name;
    if (!ReadName(layer, descriptor.Get(), name)) return;
    input_id id{};
    SystemAssert(layer.GetId(descriptor.Get(), id) == 0, "Assert failed: ioctl(fd,EVIOCGID,device_id)==0");
    log.WriteString(ProductId(id) + ": " + name + "\n");
    log.PushIndent(8);
    for (const Row& row : ROWS) {
        unsigned char bits[EVENT_BITS_SIZE] = {};
        // The result is not checked; bits stays all zero when the call fails, and the row is then
        // left out.
        layer.GetBits(descriptor.Get(), row.type, bits);
        Strings names;
        for (int code = 0; code <= row.last_code; ++code) {
            // Bit code % 8 of byte code / 8: code 30 tests bit 6 of byte 3.
            if (!(bits[code / 8] & (1 << (code % 8)))) continue;
            String code_name = EventCodeNames(row.table).Name(code, RETURN_NULL);
            // Codes the table does not name are listed as "Unknown_N".
            names.AppendCopy(code_name.empty() ? Format("Unknown_%d", code) : code_name);
        }
        if (!names.Empty()) log.WriteString(String(row.label) + ": " + Join(names, ", ") + "\n");
    }
    log.PopIndent();
}

}  // namespace Nelo::Controls
