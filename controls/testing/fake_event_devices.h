#pragma once
// Scripted event devices in the place of the kernel's, for tests: devices at
// "/dev/input/event%d" with their identity, name, axes and supported codes,
// queued events and failures, and a record of what was opened, closed and
// written. Reads and writes answer as the kernel's event devices do.

#include <linux/input.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "controls/event_device_layer.h"

namespace Nelo::Controls::testing {

struct FakeEventDevice {
    input_id id{};
    String name;
    // EVIOCGABS answers by axis; other axes fail with EINVAL.
    std::map<int, input_absinfo> axes;
    // EVIOCGBIT answers: the supported codes by event type.
    std::map<int, std::vector<int>> codes;
    // The errno of a failing open or ioctl; 0 lets the call succeed.
    int open_error = 0;
    // The errno of read-write opens only, as for a device without write permission.
    int read_write_open_error = 0;
    int id_error = 0;
    int name_error = 0;
    int absolute_error = 0;
    int bits_error = 0;
};

class FakeEventDevices : public EventDeviceLayer {
public:
    FakeEventDevices();
    ~FakeEventDevices() override;

    // "/dev/input/event<number>".
    static String Path(int number);

    // Puts a device at the path, replacing one that was there.
    void Plug(int number, const FakeEventDevice& device);
    // The path disappears; descriptors still open on it answer ENODEV.
    void Unplug(int number);
    // The script of a plugged device, to change it in place.
    FakeEventDevice& Script(int number);

    // What the next reads of the device give, in order: events, a failure
    // with the errno, or a read of that many bytes.
    void Queue(int number, int type, int code, int value);
    void QueueError(int number, int error);
    void QueueBytes(int number, std::size_t bytes);

    // "open <path> read", "open <path> read-write", "close <path>", in order.
    const std::vector<String>& Journal() const { return journal_; }
    void ClearJournal() { journal_.clear(); }
    int OpenDescriptors() const { return static_cast<int>(descriptors_.size()); }
    // The bytes of every write that reached the device, one string a write.
    const std::vector<std::string>& Written(int number);

    bool Exists(const String& path) override;
    int Open(const String& path, bool read_write) override;
    void Close(int descriptor) override;
    int GetId(int descriptor, input_id& id) override;
    int GetName(int descriptor, char (&name)[EVENT_NAME_SIZE]) override;
    int GetAbsolute(int descriptor, int axis, input_absinfo& info) override;
    int GetBits(int descriptor, int type, unsigned char (&bits)[EVENT_BITS_SIZE]) override;
    long Read(int descriptor, void* buffer, std::size_t size) override;
    long Write(int descriptor, const void* buffer, std::size_t size) override;

private:
    struct Item {
        input_event event;
        int error;
        std::size_t bytes;
    };
    struct Slot {
        FakeEventDevice script;
        bool present = false;
        // Counts plugs, so that a descriptor knows when its device went away.
        int generation = 0;
        std::deque<Item> queue;
        std::vector<std::string> written;
    };
    struct Descriptor {
        int number;
        int generation;
        bool read_write;
    };

    Slot& SlotOf(int number);
    // The slot of an open descriptor whose device is still there; null with
    // errno set otherwise.
    Slot* Reach(int descriptor);
    // -1 with errno set to error when error is not 0, else 0.
    static int Fail(int error);

    std::map<int, Slot> slots_;
    std::map<int, Descriptor> descriptors_;
    int next_descriptor_ = 100;
    std::vector<String> journal_;
};

}  // namespace Nelo::Controls::testing
