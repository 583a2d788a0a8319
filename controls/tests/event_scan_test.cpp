/*
 * Tests for the event driver's scan of input device paths, driven through a fake device set whose
 * scripts supply identity, name, axes and errors. Each test plugs scripted devices at event
 * numbers, adds known-device descriptions to the manager and calls Scan, then checks the attached
 * devices, the fake's journal of opens and closes, and the number of descriptors left open.
 * Failures are caught as their message text, so each test can assert both the exact error and that
 * nothing stays open afterwards.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "controls/tests/controls_test_support.h"

namespace Nelo::Controls::testing {
namespace {

using ScanTest = ControlsFixture;

TEST_F(ScanTest, WithoutKnownDevicesEveryPresentDeviceIsOpenedAndClosed) {
    // Event32 never shows in the expected journal, so the scan stops at event31; with no known
    // descriptions each present path is opened read-only, identified and closed again.
    for (int number : {0, 3, 31, 32}) fake_.Plug(number, Scripted(PAD_NAME));
    manager_.Scan();
    EXPECT_EQ(fake_.Journal(), (std::vector<String>{"open /dev/input/event0 read", "close /dev/input/event0",
                                                     "open /dev/input/event3 read", "close /dev/input/event3",
                                                     "open /dev/input/event31 read", "close /dev/input/event31"}));
    EXPECT_TRUE(Driver().Devices().Empty());
    EXPECT_EQ(fake_.OpenDescriptors(), 0);
}

TEST_F(ScanTest, ProductIdAndNameMustMatchExactly) {
    struct Case {
        FakeEventDevice script;
        bool attached;
    };
    // Each case after the first changes one thing from the matching script: the name's case, a
    // trailing space, then the bus, vendor, product and version in the order of the
    // "0003:046d:c215:0111" identity.
    const Case cases[] = {
        {Scripted(PAD_NAME), true},
        {Scripted("Pad controller"), false},
        {Scripted("Pad Controller "), false},
        {Scripted(PAD_NAME, 5), false},
        {Scripted(PAD_NAME, 3, 0x46e), false},
        {Scripted(PAD_NAME, 3, 0x46d, 0xc216), false},
        {Scripted(PAD_NAME, 3, 0x46d, 0xc215, 0x110), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.name);
        Rig rig(c.script, OneControl("fire", "BTN_TRIGGER"));
        rig.Scan();
        ASSERT_EQ(rig.Devices().Number(), c.attached ? 1u : 0u);
        if (!c.attached) continue;
        // Devices() hands out base pointers, so the event-driver accessors need the cast.
        auto& device = *static_cast<EventDriver::Device*>(rig.Devices()[0]);
        EXPECT_EQ(device.Name(), "pad");
        EXPECT_EQ(device.ProductId(), PAD_ID);
        EXPECT_EQ(device.ProductName(), PAD_NAME);
        EXPECT_EQ(device.Path(), "/dev/input/event0");
        EXPECT_TRUE(device.Connected());
        EXPECT_EQ(rig.devices.OpenDescriptors(), 1);
    }
}

TEST_F(ScanTest, TheFirstMatchingDescriptionNamesTheDevice) {
    // This description differs from the pad only in the version field, so it is passed over and
    // "first" wins over the later "second" of the same identity.
    manager_.AddKnownDevice(NewKnownDevice("other", PAD_NAME, "0003:046d:c215:0112", {}));
    manager_.AddKnownDevice(NewKnownDevice("first", PAD_NAME, PAD_ID, {}));
    manager_.AddKnownDevice(NewKnownDevice("second", PAD_NAME, PAD_ID, {}));
    fake_.Plug(0, Scripted(PAD_NAME));
    manager_.Scan();
    EXPECT_EQ(Only().Name(), "first");
}

// An open error on event0 and an identity error on event1 each skip that path without failing the
// scan, and neither leaves a descriptor open.
TEST_F(ScanTest, AFailingOpenOrIdentitySkipsThePath) {
    FakeEventDevice closed = Scripted(PAD_NAME);
    closed.open_error = EACCES;
    FakeEventDevice nameless = Scripted(PAD_NAME);
    nameless.id_error = EINVAL;
    fake_.Plug(0, closed);
    fake_.Plug(1, nameless);
    fake_.Plug(2, PadScript());
    manager_.AddKnownDevice(NewPad());
    manager_.Scan();
    EXPECT_EQ(Only().Path(), "/dev/input/event2");
    EXPECT_EQ(fake_.OpenDescriptors(), 1);
}

// The read-only identification works, but the read-write open does not; the device is still
// attached with all seven controls of its description, only without a path or descriptor.
TEST_F(ScanTest, AFailingReadWriteOpenAttachesTheDeviceDisconnected) {
    FakeEventDevice pad = PadScript();
    pad.read_write_open_error = EACCES;
    fake_.Plug(0, pad);
    manager_.AddKnownDevice(NewPad());
    manager_.Scan();
    EXPECT_FALSE(Only().Connected());
    EXPECT_EQ(Only().Path(), "");
    EXPECT_EQ(Only().Descriptor(), -1);
    EXPECT_EQ(Only().Controls().Number(), 7u);
    EXPECT_EQ(fake_.OpenDescriptors(), 0);
    // A later scan tries again.
    fake_.Script(0).read_write_open_error = 0;
    manager_.Scan();
    EXPECT_TRUE(Only().Connected());
    EXPECT_EQ(Only().Path(), "/dev/input/event0");
}

// Unlike an identity error, a name error fails the whole scan, yet the path opened for it is still
// closed.
TEST_F(ScanTest, AFailingNameFailsTheScanAndClosesThePath) {
    FakeEventDevice pad = Scripted(PAD_NAME);
    pad.name_error = EIO;
    fake_.Plug(0, pad);
    EXPECT_EQ(Failure([&] { manager_.Scan(); }), "Assert failed: ioctl(fd,EVIOCGNAME(128),buffer)>=0: Input/output error");
    EXPECT_EQ(fake_.OpenDescriptors(), 0);
}

// The name is read into a 128-byte buffer, so 127 characters remain after the terminator.
TEST_F(ScanTest, LongNamesAreCutTo127Characters) {
    const String long_name(200, 'n');
    fake_.Plug(0, Scripted(long_name));
    manager_.AddKnownDevice(NewKnownDevice("long", long_name.substr(0, 127), PAD_ID, {}));
    manager_.Scan();
    EXPECT_EQ(Only().ProductName(), long_name.substr(0, 127));
}

// A rescan with the pad attached leaves the journal empty: a path already held is neither opened
// nor reported.
TEST_F(ScanTest, AHeldPathIsNotOpenedAgain) {
    AttachPad();
    fake_.ClearJournal();
    manager_.Scan();
    EXPECT_TRUE(fake_.Journal().empty());
}

TEST_F(ScanTest, ADeviceGoneWithNoDeviceComesBackAtAnotherPath) {
    EventDriver::Device& pad = AttachPad();
    Listen(pad);
    // The key event is queued before the error, so the poll delivers "key pad fire 1" first and
    // then drops the descriptor on ENODEV.
    fake_.Queue(0, EV_KEY, BTN_TRIGGER, 1);
    fake_.QueueError(0, ENODEV);
    Driver().Poll();
    EXPECT_FALSE(pad.Connected());
    EXPECT_EQ(pad.Path(), "");
    EXPECT_EQ(pad.Descriptor(), -1);
    EXPECT_EQ(fake_.OpenDescriptors(), 0);

    fake_.Unplug(0);
    fake_.Plug(5, PadScript());
    manager_.Scan();
    // The rescan reuses the same device object at the new path rather than attaching a new one.
    EXPECT_EQ(&Only(), &pad);
    EXPECT_TRUE(pad.Connected());
    EXPECT_EQ(pad.Path(), "/dev/input/event5");
    // Controls keep their values across the disconnection.
    EXPECT_EQ(ControlOf("pad-fire").RawValue(), 1);
    fake_.Queue(5, EV_KEY, BTN_TRIGGER, 0);
    Driver().Poll();
    EXPECT_EQ(messages_, (std::vector<String>{"key pad fire 1", "key pad fire 0"}));
}

// The second identical pad at event1 is ignored while the first is connected; scanning twice shows
// it stays that way and only one descriptor is open.
TEST_F(ScanTest, ASecondDeviceOfTheSameKindLeavesTheFirstWhereItIs) {
    EventDriver::Device& pad = AttachPad();
    fake_.Plug(1, PadScript());
    manager_.Scan();
    manager_.Scan();
    EXPECT_EQ(&Only(), &pad);
    EXPECT_EQ(pad.Path(), "/dev/input/event0");
    EXPECT_EQ(fake_.OpenDescriptors(), 1);
}

// Which event reaches a control made from a code text.
TEST_F(ScanTest, CodeTextsChooseTheKindAndTheCode) {
    struct Case {
        const char* code;
        int type;
        int number;
    };
    const Case cases[] = {
        {"KEY_A", EV_KEY, 30},
        {"BTN_0", EV_KEY, 256},
        {"BTN_MISC", EV_KEY, 256},
        {"Unknown_300", EV_KEY, 300},
        {"REL_Unknown_11", EV_REL, 11},
        {"REL_WHEEL", EV_REL, 8},
        {"ABS_MISC", EV_ABS, 40},
        {"ABS_HAT3Y", EV_ABS, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        FakeEventDevice script = Scripted(PAD_NAME);
        // Axis takes value, minimum and maximum; every case gets an axis because an absolute
        // control without one fails the scan, as the bad-codes test shows.
        script.axes[c.number] = Axis(0, 0, 10);
        const std::vector<String> messages = Rig(script, OneControl("c", c.code)).Scan().Poll({{c.type, c.number, 1}});
        ASSERT_EQ(messages.size(), 1u);
        // The first three characters differ with the event kind, so they are dropped and one
        // expectation fits every case.
        EXPECT_EQ(messages[0].substr(3), " pad c 1");
    }
}

TEST_F(ScanTest, LedCodes) {
    struct Case {
        const char* code;
        int number;
    };
    const Case cases[] = {{"LED_NUML", 0}, {"LED_MISC", 8}, {"LED_Unknown_12", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Rig rig(Scripted(PAD_NAME), OneControl("led", c.code));
        rig.Scan();
        EXPECT_EQ(rig.ControlOf("pad-led").Code(), c.number);
        // An LED listens to nothing.
        EXPECT_TRUE(rig.Poll({{EV_LED, c.number, 1}}).empty());
    }
}

TEST_F(ScanTest, BadCodesFailTheScanAndLeaveNothingOpen) {
    struct Case {
        std::vector<std::pair<String, String>> settings;
        const char* error;
    };
    // Empty settings give a control with no code, reported as the name "0"; REL_RX fails because
    // it is not among the relative names, and ABS_Y because PadScript has no such axis.
    const Case cases[] = {
        {{}, "No such name in enumeration (0)"},
        {{{"code", "KEY_NOPE"}}, "No such name in enumeration (KEY_NOPE)"},
        {{{"code", "ABS_NOPE"}}, "No such name in enumeration (ABS_NOPE)"},
        {{{"code", "REL_RX"}}, "No such name in enumeration (REL_RX)"},
        {{{"code", "LED_NOPE"}}, "No such name in enumeration (LED_NOPE)"},
        // The axis is missing from the device.
        {{{"code", "ABS_Y"}}, "Assert failed: ioctl(fd,EVIOCGABS(n),data)>=0: Invalid argument"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        auto known = OneControl("fire", "BTN_TRIGGER");
        known->controls.Append(NewKnownControl({"bad", c.settings}));
        Rig rig(PadScript(), known);
        // Whatever the bad control, the scan leaves no device attached and no descriptor open.
        EXPECT_EQ(Failure([&] { rig.Scan(); }), c.error);
        EXPECT_TRUE(rig.Devices().Empty());
        EXPECT_EQ(rig.devices.OpenDescriptors(), 0);
    }
}

TEST_F(ScanTest, AFailingAxisCallGivesItsSystemError) {
    FakeEventDevice pad = PadScript();
    pad.absolute_error = EIO;
    fake_.Plug(0, pad);
    manager_.AddKnownDevice(NewPad());
    EXPECT_EQ(Failure([&] { manager_.Scan(); }), "Assert failed: ioctl(fd,EVIOCGABS(n),data)>=0: Input/output error");
}

TEST_F(ScanTest, AxisSettingsShapeTheRange) {
    struct Case {
        std::vector<std::pair<String, String>> settings;
        int min, max;
    };
    // Settings replace the device's minimum and maximum, invert swaps them after that, "t" counts
    // as true, and a max of "junk" reads as 0; the raw value is always the device's 77.
    const Case cases[] = {
        {{}, 10, 200},
        {{{"min", "-3"}}, -3, 200},
        {{{"max", "99"}}, 10, 99},
        {{{"invert", "true"}}, 200, 10},
        {{{"invert", "false"}}, 10, 200},
        {{{"min", "0"}, {"max", "255"}, {"invert", "t"}}, 255, 0},
        {{{"max", "junk"}}, 10, 0},
    };
    for (const Case& c : cases) {
        FakeEventDevice script = Scripted(PAD_NAME);
        script.axes[ABS_THROTTLE] = Axis(77, 10, 200);
        Rig rig(script, OneControl("throttle", "ABS_THROTTLE", c.settings));
        EventDriver::Control& throttle = rig.Scan().ControlOf("pad-throttle");
        EXPECT_EQ(throttle.Min(), c.min);
        EXPECT_EQ(throttle.Max(), c.max);
        EXPECT_EQ(throttle.RawValue(), 77);
    }
}

TEST_F(ScanTest, RelativeAndKeyControlsStartWithTheirRanges) {
    AttachPad();
    struct Case {
        const char* control;
        int min, max;
        bool absolute, wrapped;
    };
    // Keys and relatives all span -1 to 1 with the same offset; only wheel and jog are absolute,
    // and of those only wheel wraps.
    const Case cases[] = {
        {"pad-fire", -1, 1, false, false},
        {"pad-dial", -1, 1, false, false},
        {"pad-wheel", -1, 1, true, true},
        {"pad-jog", -1, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        EventDriver::Control& control = ControlOf(c.control);
        EXPECT_EQ(control.Min(), c.min);
        EXPECT_EQ(control.Max(), c.max);
        EXPECT_EQ(control.Absolute(), c.absolute);
        EXPECT_EQ(control.Wrapped(), c.wrapped);
        EXPECT_EQ(control.Offset(), 2147483647);
    }
    std::vector<String> names;
    for (Nelo::Controls::Control* control : Only().Controls()) names.push_back(control->Name());
    // Controls keep the order of the description.
    EXPECT_EQ(names, (std::vector<String>{"fire", "dial", "wheel", "jog", "stick", "light", "trim-fine"}));
}

TEST_F(ScanTest, ALaterControlOfTheSameCodeTakesTheEvents) {
    fake_.Plug(0, Scripted(PAD_NAME));
    manager_.AddKnownDevice(
        NewKnownDevice("pad", PAD_NAME, PAD_ID, {{"a", {{"code", "KEY_A"}}}, {"b", {{"code", "Unknown_30"}}}}));
    manager_.Scan();
    Listen(Only());
    EXPECT_EQ(Only().Controls().Number(), 2u);
    fake_.Queue(0, EV_KEY, KEY_A, 1);
    Driver().Poll();
    EXPECT_EQ(messages_, std::vector<String>{"key pad b 1"});
}

}  // namespace
}  // namespace Nelo::Controls::testing
