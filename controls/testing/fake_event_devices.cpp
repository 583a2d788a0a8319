/*
 * Stands in for the kernel's event devices: tests plug scripted devices into numbered slots, and
 * the layer calls answer from those scripts with kernel-like results and errno. Open hands out
 * descriptors from 100 upward, and each descriptor remembers its slot number and the slot's
 * generation at open. Reach checks both, so a descriptor opened before an Unplug or a re-Plug
 * answers ENODEV even when a device is back at the path. Each slot's queue feeds Read in order,
 * mixing events, errors and byte counts, while Open and Close append to the journal.
 */
#include "controls/testing/fake_event_devices.h"

#include <cerrno>
#include <algorithm>
#include <cstring>

#include "core/errors.h"

namespace Nelo::Controls::testing {

FakeEventDevices::FakeEventDevices() = default;
FakeEventDevices::~FakeEventDevices() = default;

String FakeEventDevices::Path(int number) { return Format("/dev/input/event%d", number); }

// operator[] makes an empty, absent slot for a new number, so queueing on an unplugged number or
// asking for its writes never fails.
FakeEventDevices::Slot& FakeEventDevices::SlotOf(int number) { return slots_[number]; }

void FakeEventDevices::Plug(int number, const FakeEventDevice& device) {
    Slot& slot = SlotOf(number);
    slot.script = device;
    slot.present = true;
    // Bumping the generation orphans descriptors opened on the previous device, and clearing the
    // queue drops events scripted for it; the record of writes is kept.
    slot.generation++;
    slot.queue.clear();
}

void FakeEventDevices::Unplug(int number) {
    Slot& slot = SlotOf(number);
    slot.present = false;
    slot.generation++;
    slot.queue.clear();
}

FakeEventDevice& FakeEventDevices::Script(int number) {
    Slot& slot = SlotOf(number);
    if (!slot.present) Error("No scripted device at %s", Path(number).c_str());
    return slot.script;
}

void FakeEventDevices::Queue(int number, int type, int code, int value) {
    input_event event{};
    event.type = static_cast<std::uint16_t>(type);
    event.code = static_cast<std::uint16_t>(code);
    event.value = value;
    // An event item carries no error and no byte count, which is how Read tells it from the other
    // two kinds; its time stays zero.
    SlotOf(number).queue.push_back({event, 0, 0});
}

void FakeEventDevices::QueueError(int number, int error) { SlotOf(number).queue.push_back({{}, error, 0}); }

void FakeEventDevices::QueueBytes(int number, std::size_t bytes) {
    SlotOf(number).queue.push_back({{}, 0, bytes});
}

const std::vector<std::string>& FakeEventDevices::Written(int number) { return SlotOf(number).written; }

int FakeEventDevices::Fail(int error) {
    if (!error) return 0;
    errno = error;
    return -1;
}

FakeEventDevices::Slot* FakeEventDevices::Reach(int descriptor) {
    const auto found = descriptors_.find(descriptor);
    if (found == descriptors_.end()) {
        errno = EBADF;
        return nullptr;
    }
    Slot& slot = SlotOf(found->second.number);
    // A generation mismatch means the device was unplugged or replugged after this descriptor was
    // opened.
    if (!slot.present || slot.generation != found->second.generation) {
        errno = ENODEV;
        return nullptr;
    }
    return &slot;
}

bool FakeEventDevices::Exists(const String& path) {
    for (const auto& [number, slot] : slots_)
        if (slot.present && Path(number) == path) return true;
    return false;
}

int FakeEventDevices::Open(const String& path, bool read_write) {
    // Every attempt is journaled, including ones that then fail or find no device.
    journal_.push_back("open " + path + (read_write ? " read-write" : " read"));
    for (auto& [number, slot] : slots_) {
        // Absent slots are skipped, so an unplugged path falls through to ENOENT.
        if (!slot.present || Path(number) != path) continue;
        if (Fail(slot.script.open_error)) return -1;
        // open_error is checked first; read_write_open_error applies only to read-write opens, so
        // a read-only open still succeeds.
        if (read_write && Fail(slot.script.read_write_open_error)) return -1;
        const int descriptor = next_descriptor_++;
        descriptors_[descriptor] = {number, slot.generation, read_write};
        return descriptor;
    }
    return Fail(ENOENT);
}

void FakeEventDevices::Close(int descriptor) {
    const auto found = descriptors_.find(descriptor);
    if (found == descriptors_.end()) {
        journal_.push_back(Format("close unknown descriptor %d", descriptor));
        return;
    }
    // The path is journaled even when the slot has since been unplugged.
    journal_.push_back("close " + Path(found->second.number));
    descriptors_.erase(found);
}

int FakeEventDevices::GetId(int descriptor, input_id& id) {
    Slot* slot = Reach(descriptor);
    if (!slot) return -1;
    if (Fail(slot->script.id_error)) return -1;
    id = slot->script.id;
    return 0;
}

int FakeEventDevices::GetName(int descriptor, char (&name)[EVENT_NAME_SIZE]) {
    Slot* slot = Reach(descriptor);
    if (!slot) return -1;
    if (Fail(slot->script.name_error)) return -1;
    // As the kernel: the name with its terminating zero, cut to the buffer.
    const std::size_t length = std::min(slot->script.name.size() + 1, sizeof name);
    // For the name "Pad", 4 bytes are copied including the zero; a name of EVENT_NAME_SIZE
    // characters or more fills the buffer without one.
    std::memcpy(name, slot->script.name.c_str(), length);
    return static_cast<int>(length);
}

int FakeEventDevices::GetAbsolute(int descriptor, int axis, input_absinfo& info) {
    Slot* slot = Reach(descriptor);
    if (!slot) return -1;
    if (Fail(slot->script.absolute_error)) return -1;
    const auto found = slot->script.axes.find(axis);
    // Only scripted axes answer; the device's other axes fail with EINVAL.
    if (found == slot->script.axes.end()) return Fail(EINVAL);
    info = found->second;
    return 0;
}

int FakeEventDevices::GetBits(int descriptor, int type, unsigned char (&bits)[EVENT_BITS_SIZE]) {
    Slot* slot = Reach(descriptor);
    if (!slot) return -1;
    if (Fail(slot->script.bits_error)) return -1;
    const auto found = slot->script.codes.find(type);
    // A type with no scripted codes reports 0 bytes and leaves the buffer untouched.
    if (found == slot->script.codes.end()) return 0;
    int highest = -1;
    for (int code : found->second) {
        // Codes that fall outside the buffer's bits are ignored.
        if (code < 0 || code >= static_cast<int>(8 * sizeof bits)) continue;
        bits[code / 8] |= static_cast<unsigned char>(1 << (code % 8));
        highest = std::max(highest, code);
    }
    // The count runs to the byte holding the highest code: codes 1 and 17 set bits in bytes 0 and
    // 2 and return 17 / 8 + 1 = 3.
    return highest / 8 + 1;
}

long FakeEventDevices::Read(int descriptor, void* buffer, std::size_t size) {
    Slot* slot = Reach(descriptor);
    if (!slot) return -1;
    // A buffer smaller than one record is refused before the queue is looked at, so nothing is
    // consumed.
    if (size < sizeof(input_event)) return Fail(EINVAL);
    if (slot->queue.empty()) return Fail(EAGAIN);
    Item front = slot->queue.front();
    // An error or byte item at the front answers this read alone and is consumed by it.
    if (front.error || front.bytes) {
        slot->queue.pop_front();
        if (front.error) return Fail(front.error);
        const std::size_t bytes = std::min(front.bytes, size);
        // The bytes are zeros, capped at the buffer size; two records' worth read as two
        // synchronisation events.
        std::memset(buffer, 0, bytes);
        return static_cast<long>(bytes);
    }
    std::size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    // Copies as many whole events as fit, stopping before an error or byte item so that it answers
    // the next read. With three events queued and a buffer one byte short of three records, two
    // records are returned.
    while (!slot->queue.empty() && done + sizeof(input_event) <= size) {
        const Item& item = slot->queue.front();
        if (item.error || item.bytes) break;
        std::memcpy(out + done, &item.event, sizeof item.event);
        done += sizeof(input_event);
        slot->queue.pop_front();
    }
    return static_cast<long>(done);
}

long FakeEventDevices::Write(int descriptor, const void* buffer, std::size_t size) {
    Slot* slot = Reach(descriptor);
    if (!slot) return -1;
    // Only descriptors opened read-write may write; the map entry exists because Reach just found
    // it.
    if (!descriptors_[descriptor].read_write) return Fail(EBADF);
    if (size < sizeof(input_event)) return Fail(EINVAL);
    // The kernel takes whole records only.
    const std::size_t whole = size - size % sizeof(input_event);
    // A trailing partial record is neither kept nor counted: two and a half records' worth records
    // and returns two.
    slot->written.emplace_back(static_cast<const char*>(buffer), whole);
    return static_cast<long>(whole);
}

}  // namespace Nelo::Controls::testing
