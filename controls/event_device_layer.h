#pragma once
// The calls through which the event driver reaches the kernel's input event
// devices. The system layer makes them; tests put a scripted layer in its place.

#include <cstddef>

#include "core/string.h"

// The kernel's records, from <linux/input.h>, whose macros stay out of the
// files that include this one.
struct input_id;
struct input_absinfo;

namespace Nelo::Controls {

// The kernel reports a device name into a buffer of this size.
inline constexpr std::size_t EVENT_NAME_SIZE = 128;
// The supported codes of an event type are asked for with a buffer of this size.
inline constexpr std::size_t EVENT_BITS_SIZE = 1000;

class EventDeviceLayer {
public:
    virtual ~EventDeviceLayer();

    virtual bool Exists(const String& path) = 0;
    // Opens without blocking; a descriptor, or -1 with errno set.
    virtual int Open(const String& path, bool read_write) = 0;
    virtual void Close(int descriptor) = 0;
    // The ioctls: the kernel's result, -1 with errno set on failure.
    virtual int GetId(int descriptor, input_id& id) = 0;
    virtual int GetName(int descriptor, char (&name)[EVENT_NAME_SIZE]) = 0;
    virtual int GetAbsolute(int descriptor, int axis, input_absinfo& info) = 0;
    virtual int GetBits(int descriptor, int type, unsigned char (&bits)[EVENT_BITS_SIZE]) = 0;
    // Bytes transferred, or -1 with errno set.
    virtual long Read(int descriptor, void* buffer, std::size_t size) = 0;
    virtual long Write(int descriptor, const void* buffer, std::size_t size) = 0;
};

// The layer over the kernel; it lives as long as the process.
EventDeviceLayer& SystemEventDevices();

// Holds a descriptor of a layer and closes it when the holder goes.
class EventDescriptor {
public:
    EventDescriptor(EventDeviceLayer& layer, int descriptor) : layer_(layer), descriptor_(descriptor) {}
    EventDescriptor(const EventDescriptor&) = delete;
    EventDescriptor& operator=(const EventDescriptor&) = delete;
    ~EventDescriptor() {
        if (descriptor_ >= 0) layer_.Close(descriptor_);
    }
    int Get() const { return descriptor_; }
    bool Valid() const { return descriptor_ >= 0; }

private:
    EventDeviceLayer& layer_;
    int descriptor_;
};

}  // namespace Nelo::Controls
