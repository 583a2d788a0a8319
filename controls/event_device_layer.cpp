/*
 * Makes the system event layer from direct system calls on the kernel's input event devices, each
 * override passing its arguments and result straight through. SystemEventDevices hands out one
 * function-local instance that lasts until exit.
 */
#include "controls/event_device_layer.h"

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "core/file_system.h"

namespace Nelo::Controls {

EventDeviceLayer::~EventDeviceLayer() = default;

namespace {

class SystemLayer : public EventDeviceLayer {
public:
    bool Exists(const String& path) override { return Nelo::Exists(path); }
    int Open(const String& path, bool read_write) override {
        // With O_NONBLOCK, a read with no event waiting returns -1 with EAGAIN, which ends the
        // driver's poll loop; O_CLOEXEC keeps the descriptors out of child processes.
        return ::open(path.c_str(), (read_write ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
    }
    void Close(int descriptor) override { ::close(descriptor); }
    int GetId(int descriptor, input_id& id) override { return ::ioctl(descriptor, EVIOCGID, &id); }
    int GetName(int descriptor, char (&name)[EVENT_NAME_SIZE]) override {
        return ::ioctl(descriptor, EVIOCGNAME(EVENT_NAME_SIZE), name);
    }
    int GetAbsolute(int descriptor, int axis, input_absinfo& info) override {
        return ::ioctl(descriptor, EVIOCGABS(axis), &info);
    }
    int GetBits(int descriptor, int type, unsigned char (&bits)[EVENT_BITS_SIZE]) override {
        // The kernel fills at most EVENT_BITS_SIZE bytes of the bitmap of codes the device
        // supports for that type.
        return ::ioctl(descriptor, EVIOCGBIT(type, EVENT_BITS_SIZE), bits);
    }
    long Read(int descriptor, void* buffer, std::size_t size) override { return ::read(descriptor, buffer, size); }
    long Write(int descriptor, const void* buffer, std::size_t size) override {
        return ::write(descriptor, buffer, size);
    }
};

}  // namespace

EventDeviceLayer& SystemEventDevices() {
    static SystemLayer layer;
    return layer;
}

}  // namespace Nelo::Controls
