/*
 * Tests of polling scripted devices: queued events become listener messages giving the type, the
 * device name, the control and a value. They also cover raw values and offsets, the shuttle's ring
 * rest rule, read errors and disconnection, reads that are no whole record, value scaling and LED
 * writes. Table rows each build a fresh Rig so that no state carries over between rows. Other
 * tests poll the fixture's pad through PollEvents.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "controls/tests/controls_test_support.h"

namespace Nelo::Controls::testing {
namespace {

class PollTest : public ControlsFixture {
protected:
    // Queues the events on the device at event 0 and polls once.
    void PollEvents(const std::vector<Event>& events) {
        for (const Event& e : events) fake_.Queue(0, e.type, e.code, e.value);
        // One poll is expected to drain everything queued.
        Driver().Poll();
    }
};

// Events polled in one go and the messages they send.
struct EventCase {
    const char* what;
    std::vector<Event> events;
    std::vector<String> messages;
};

TEST_F(PollTest, EventsBecomeMessages) {
    // Keys send every value, repeats included. The dial sends each step. The wrapped wheel's first
    // reading sends nothing and is position 0, then 250 to 5 is a step of +11, forward through 255
    // and 0. The jog sends its first reading, nothing for a repeat, and then the change, 7 - 10 =
    // -3. Events with no control send nothing.
    const EventCase cases[] = {
        {"press, release, repeat",
         {{EV_KEY, BTN_TRIGGER, 1}, {EV_SYN, 0, 0}, {EV_KEY, BTN_TRIGGER, 0}, {EV_KEY, BTN_TRIGGER, 2}},
         {"key pad fire 1", "key pad fire 0", "key pad fire 2"}},
        {"steps accumulate", {{EV_REL, REL_DIAL, 3}, {EV_REL, REL_DIAL, -1}}, {"rel pad dial 3", "rel pad dial -1"}},
        {"a wrapped position starts at 0 and wraps forward",
         {{EV_REL, REL_WHEEL, 250}, {EV_REL, REL_WHEEL, 5}},
         {"rel pad wheel 11"}},
        {"a wrapped position wraps backward",
         {{EV_REL, REL_WHEEL, 5}, {EV_REL, REL_WHEEL, 250}, {EV_REL, REL_WHEEL, 251}},
         {"rel pad wheel -11", "rel pad wheel 1"}},
        {"a position without wrapping sends its changes",
         {{EV_REL, REL_HWHEEL, 10}, {EV_REL, REL_HWHEEL, 10}, {EV_REL, REL_HWHEEL, 7}},
         {"rel pad jog 10", "rel pad jog -3"}},
        {"axes", {{EV_ABS, ABS_X, 200}, {EV_ABS, ABS_X, -4}}, {"abs pad stick 200", "abs pad stick -4"}},
        {"codes and types without a control",
         {{EV_KEY, KEY_B, 1}, {EV_REL, REL_X, 1}, {EV_ABS, ABS_Y, 1}, {EV_MSC, MSC_SERIAL, 1}, {EV_LED, LED_CAPSL, 1},
          {EV_SYN, 0, 0}},
         {}},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh rig per row keeps earlier positions from changing a row's messages.
        EXPECT_EQ(Rig(PadScript(), NewPad()).Scan().Poll(c.events), c.messages);
    }
}

TEST_F(PollTest, RawValuesFollowTheEvents) {
    AttachPad();
    PollEvents({{EV_REL, REL_DIAL, 3}, {EV_REL, REL_DIAL, -1}, {EV_REL, REL_WHEEL, 250}, {EV_REL, REL_WHEEL, 5}});
    // The dial adds up to 3 - 1 = 2; the wheel's raw value 11 is its last reading 5 plus its
    // offset 6.
    EXPECT_EQ(ControlOf("pad-dial").RawValue(), 2);
    EXPECT_EQ(ControlOf("pad-wheel").RawValue(), 11);
    EXPECT_EQ(ControlOf("pad-wheel").Last(), 5);
    EXPECT_EQ(ControlOf("pad-wheel").Offset(), 6);
}

TEST_F(PollTest, ResetMakesTheCurrentPositionZero) {
    Listen(AttachPad());
    PollEvents({{EV_REL, REL_WHEEL, 250}, {EV_REL, REL_WHEEL, 5}});
    // Reset sets the offset to -5 against the last reading 5, so the next reading of 7 is position
    // 2.
    ControlOf("pad-wheel").Reset();
    EXPECT_EQ(ControlOf("pad-wheel").RawValue(), 0);
    EXPECT_EQ(ControlOf("pad-wheel").Offset(), -5);
    PollEvents({{EV_REL, REL_WHEEL, 7}});
    EXPECT_EQ(messages_, (std::vector<String>{"rel pad wheel 11", "rel pad wheel 2"}));
}

TEST_F(PollTest, ListenersHearTheKnownDevicesName) {
    Listen(AttachPad("my pad"));
    PollEvents({{EV_KEY, BTN_TRIGGER, 1}});
    // Messages carry the known device's name, not the name the kernel reports.
    EXPECT_EQ(messages_, std::vector<String>{"key my pad fire 1"});
}

TEST_F(PollTest, ExtremeValuesWrapInsteadOfOverflowing) {
    Listen(AttachPad());
    // The dial's INT_MAX + 1 wraps to INT_MIN. The wheel's first reading sends nothing, so five
    // events give four messages.
    PollEvents({{EV_REL, REL_DIAL, 2147483647}, {EV_REL, REL_DIAL, 1}, {EV_REL, REL_WHEEL, -2147483647 - 1},
                {EV_REL, REL_WHEEL, 2147483647}, {EV_REL, REL_HWHEEL, -2147483647 - 1}});
    EXPECT_EQ(ControlOf("pad-dial").RawValue(), -2147483647 - 1);
    EXPECT_EQ(messages_.size(), 4u);
}

// A shuttle: an outer ring that springs back and an inner dial.
KnownDevice* NewShuttle() {
    return NewKnownDevice("shuttle", "Shuttle", PAD_ID,
                          {{"ring", {{"code", "REL_WHEEL"}, {"absolute", "true"}}},
                           {"dial", {{"code", "REL_DIAL"}, {"absolute", "true"}, {"absolute_wrapped", "true"}}}});
}

class ShuttleTest : public ControlsFixture {
protected:
    void SetUp() override {
        fake_.Plug(0, Scripted("Shuttle"));
        manager_.AddKnownDevice(NewShuttle());
        manager_.Scan();
        // Every shuttle test listens to the one attached shuttle.
        Listen(Only());
    }
};

TEST_F(ShuttleTest, TheRingReportsEveryReadingAndRestsWhenTheDialTurns) {
    // A dial event whose previous event, synchronisation aside, was not a ring reading brings a
    // ring not at rest back to 0, after the dial's own message. The dial is wrapped, so its first
    // reading sends nothing.
    const EventCase cases[] = {
        {"every ring reading is sent",
         {{EV_REL, REL_WHEEL, 5}, {EV_REL, REL_WHEEL, 5}, {EV_REL, REL_WHEEL, 0}},
         {"rel shuttle ring 5", "rel shuttle ring 5", "rel shuttle ring 0"}},
        {"a dial turn right after the ring leaves it",
         {{EV_REL, REL_WHEEL, 3}, {EV_REL, REL_DIAL, 10}},
         {"rel shuttle ring 3"}},
        {"a later dial turn brings the ring to rest",
         {{EV_REL, REL_WHEEL, 3}, {EV_REL, REL_DIAL, 10}, {EV_REL, REL_DIAL, 12}, {EV_REL, REL_DIAL, 13}},
         {"rel shuttle ring 3", "rel shuttle dial 2", "rel shuttle ring 0", "rel shuttle dial 1"}},
        {"synchronisation events do not count as previous events",
         {{EV_REL, REL_WHEEL, 4}, {EV_SYN, 0, 0}, {EV_REL, REL_DIAL, 9}},
         {"rel shuttle ring 4"}},
        {"other events in between do",
         {{EV_REL, REL_WHEEL, 4}, {EV_KEY, KEY_A, 1}, {EV_REL, REL_DIAL, 9}},
         {"rel shuttle ring 4", "rel shuttle ring 0"}},
        {"a ring at rest sends nothing more", {{EV_REL, REL_DIAL, 9}, {EV_REL, REL_DIAL, 9}}, {}},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Rig(Scripted("Shuttle"), NewShuttle()).Scan().Poll(c.events), c.messages);
    }
}

TEST_F(ShuttleTest, TheRestRuleNeedsNoDialControl) {
    // A null description must not disturb matching the others.
    manager_.AddKnownDevice(nullptr);
    fake_.Plug(1, Scripted("Shuttle Pro"));
    // This description has no dial control, yet a REL_DIAL event after an unrelated key event
    // still brings the ring to rest.
    manager_.AddKnownDevice(NewKnownDevice("shuttle", "Shuttle Pro", PAD_ID,
                                           {{"ring", {{"code", "REL_WHEEL"}, {"absolute", "true"}}}}));
    manager_.Scan();
    ASSERT_EQ(Driver().Devices().Number(), 2u);
    std::vector<String> messages;
    Driver().Devices()[1]->Listeners().Add(new Recorder(messages));
    fake_.Queue(1, EV_REL, REL_WHEEL, 6);
    fake_.Queue(1, EV_KEY, KEY_A, 1);
    fake_.Queue(1, EV_REL, REL_DIAL, 1);
    Driver().Poll();
    EXPECT_EQ(messages, (std::vector<String>{"rel shuttle ring 6", "rel shuttle ring 0"}));
}

// Nothing more to read ends a poll quietly, other errors with a failure; the
// events before are sent and those after wait for the next poll.
TEST_F(PollTest, AReadErrorEndsThePoll) {
    const std::pair<int, const char*> cases[] = {
        {EAGAIN, "(no exception)"},
        {EIO, "Event device: Pad Controller: Input/output error"},
        {EINTR, "Event device: Pad Controller: Interrupted system call"},
    };
    for (const auto& [error, failure] : cases) {
        SCOPED_TRACE(error);
        Rig rig(PadScript(), NewPad());
        rig.Scan().devices.Queue(0, EV_KEY, BTN_TRIGGER, 1);
        rig.devices.QueueError(0, error);
        rig.devices.Queue(0, EV_KEY, BTN_TRIGGER, 0);
        EXPECT_EQ(Failure([&] { rig.Poll(); }), failure);
        EXPECT_EQ(rig.messages, std::vector<String>{"key pad fire 1"});
        // After these errors the device stays connected, and the event queued behind the error
        // arrives on the next poll.
        EXPECT_TRUE(static_cast<EventDriver::Device*>(rig.Devices()[0])->Connected());
        EXPECT_EQ(rig.Poll(), (std::vector<String>{"key pad fire 1", "key pad fire 0"}));
    }
}

TEST_F(PollTest, ADisconnectedDeviceReadsNothing) {
    Listen(AttachPad());
    // ENODEV disconnects and closes the device. The event queued after it is never read, and the
    // next poll neither reads nor opens anything.
    fake_.QueueError(0, ENODEV);
    fake_.Queue(0, EV_KEY, BTN_TRIGGER, 1);
    Driver().Poll();
    EXPECT_FALSE(Only().Connected());
    EXPECT_EQ(fake_.Journal().back(), "close /dev/input/event0");
    fake_.ClearJournal();
    Driver().Poll();
    EXPECT_TRUE(messages_.empty());
    EXPECT_TRUE(fake_.Journal().empty());
}

TEST_F(PollTest, ManyEventsAreDrainedInOnePoll) {
    Listen(AttachPad());
    std::vector<Event> events;
    // All 150 must arrive within a single poll.
    for (int i = 0; i < 150; ++i) events.push_back({EV_REL, REL_DIAL, 1});
    PollEvents(events);
    EXPECT_EQ(messages_.size(), 150u);
    EXPECT_EQ(ControlOf("pad-dial").RawValue(), 150);
}

// The kernel hands out whole platform records: 24 bytes on 64-bit machines,
// where the time is two longs.
TEST(EventRecordTest, IsThePlatformsRecord) {
    // Type and code take two bytes each and the value four, making 8, plus the time.
    EXPECT_EQ(sizeof(input_event), 8 + 2 * sizeof(long));
#if defined(__x86_64__)
    EXPECT_EQ(sizeof(input_event), 24u);
#endif
}

TEST_F(PollTest, ReadsThatAreNoWholeNumberOfRecordsFail) {
    // The three sizes are 1 byte, one and a half records, and one record and a byte.
    for (std::size_t bytes : {std::size_t(1), sizeof(input_event) / 2 + sizeof(input_event), sizeof(input_event) + 1}) {
        SCOPED_TRACE(bytes);
        Rig rig(PadScript(), NewPad());
        rig.Scan().devices.QueueBytes(0, bytes);
        EXPECT_EQ(Failure([&] { rig.Poll(); }), "Assert failed: r==sizeof(input_event)");
    }
    // Two zero records are synchronisation events.
    Listen(AttachPad());
    fake_.QueueBytes(0, 2 * sizeof(input_event));
    Driver().Poll();
    EXPECT_TRUE(messages_.empty());
}

TEST(FakeEventDevicesTest, ShortReadsAndWritesFailAsTheKernelsDo) {
    FakeEventDevices devices;
    devices.Plug(0, Scripted(PAD_NAME));
    devices.Queue(0, EV_KEY, KEY_A, 1);
    devices.Queue(0, EV_KEY, KEY_A, 0);
    devices.Queue(0, EV_KEY, KEY_B, 1);
    const int descriptor = devices.Open(FakeEventDevices::Path(0), true);
    char buffer[3 * sizeof(input_event)] = {};
    errno = 0;
    // Sixteen bytes is less than one record, so both calls fail with EINVAL and consume nothing.
    EXPECT_EQ(devices.Read(descriptor, buffer, 16), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(devices.Write(descriptor, buffer, 16), -1);
    EXPECT_EQ(errno, EINVAL);
    // A buffer one byte short of three records takes two whole events, and the third stays queued.
    EXPECT_EQ(devices.Read(descriptor, buffer, sizeof buffer - 1), long(2 * sizeof(input_event)));
    input_event second;
    std::memcpy(&second, buffer + sizeof(input_event), sizeof second);
    EXPECT_EQ(second.code, KEY_A);
    EXPECT_EQ(second.value, 0);
    EXPECT_EQ(devices.Read(descriptor, buffer, sizeof buffer), long(sizeof(input_event)));
    EXPECT_EQ(devices.Read(descriptor, buffer, sizeof buffer), -1);
    EXPECT_EQ(errno, EAGAIN);
    devices.Close(descriptor);
}

TEST_F(PollTest, ValuesAreScaledToTheRange) {
    struct Case {
        const char* what;
        std::vector<std::pair<String, String>> settings;
        int reading;
        float value;
    };
    // The expected values fit 2 * (reading - min) / (max - min) - 1, with min and max defaulting
    // to 0 and 255. For example, 150 in 100 to 200 gives 0, and 254 under a max of 127 gives 3.
    // Inverting negates the result, and an empty range gives -1.
    const Case cases[] = {
        {"at the top", {}, 255, 1},
        {"inverted at the top", {{"invert", "true"}}, 255, -1},
        {"at the bottom", {}, 0, -1},
        {"half way", {{"min", "100"}, {"max", "200"}}, 150, 0},
        {"an empty range", {{"min", "5"}, {"max", "5"}}, 5, -1},
        {"beyond the range", {{"max", "127"}}, 254, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeEventDevice script = Scripted(PAD_NAME);
        script.axes[ABS_X] = Axis(c.reading, 0, 255);
        Rig rig(script, OneControl("stick", "ABS_X", c.settings));
        // No poll happens, so the value comes from the axis reading taken at the scan.
        EXPECT_FLOAT_EQ(rig.Scan().manager.Value("stick"), c.value);
    }
}

TEST_F(PollTest, AKeyControlsValueIsItsRawValue) {
    AttachPad();
    EXPECT_EQ(manager_.Value("fire"), 0.0f);
    PollEvents({{EV_KEY, BTN_TRIGGER, 1}});
    EXPECT_EQ(manager_.Value("fire"), 1.0f);
    PollEvents({{EV_KEY, BTN_TRIGGER, 0}});
    EXPECT_EQ(manager_.Value("fire"), 0.0f);
    // The base control keeps a plain value.
    Nelo::Controls::Control plain("plain", "");
    EXPECT_EQ(plain.Value(), 0.0f);
}

TEST_F(PollTest, LedsSwitchAboveOneHalf) {
    AttachPad();
    // 0.5 writes off and 0.51 writes on, so each LED setting writes one record.
    manager_.SetValue("light", 0.5f);
    manager_.SetValue("light", 0.51f);
    // Other controls take no writes.
    manager_.SetValue("fire", 1.0f);
    const std::vector<std::string>& written = fake_.Written(0);
    ASSERT_EQ(written.size(), 2u);
    for (std::size_t i = 0; i < written.size(); ++i) {
        ASSERT_EQ(written[i].size(), sizeof(input_event));
        input_event event;
        std::memcpy(&event, written[i].data(), sizeof event);
        EXPECT_EQ(event.type, 17);
        EXPECT_EQ(event.code, LED_CAPSL);
        EXPECT_EQ(event.value, int(i));
        // The written record's time fields are zero.
        EXPECT_EQ(event.input_event_sec, 0);
        EXPECT_EQ(event.input_event_usec, 0);
    }
}

TEST_F(PollTest, AnLedOfAClosedDeviceWritesNothing) {
    AttachPad();
    fake_.QueueError(0, ENODEV);
    // ENODEV closes the device, so the later LED setting writes nothing.
    Driver().Poll();
    manager_.SetValue("light", 1.0f);
    EXPECT_TRUE(fake_.Written(0).empty());
}

}  // namespace
}  // namespace Nelo::Controls::testing
