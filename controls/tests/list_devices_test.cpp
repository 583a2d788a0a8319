/*
 * Tests for ListDevices, which opens one event path, writes its identity line and the supported
 * codes of each event kind to a log, and closes it again. The fixture plugs a script at event2 and
 * captures the log text; each check also asserts that no descriptor is left open.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

#include "controls/tests/controls_test_support.h"
#include "core/log.h"

namespace Nelo::Controls::testing {
namespace {

class ListDevicesTest : public ::testing::Test {
protected:
    std::string List(const FakeEventDevice& script) {
        fake_.Plug(2, script);
        std::ostringstream out;
        {
            Log log(&out);
            ListDevices(log, FakeEventDevices::Path(2), fake_);
        }
        EXPECT_EQ(fake_.OpenDescriptors(), 0);
        return out.str();
    }

    FakeEventDevices fake_;
};

TEST_F(ListDevicesTest, ListsTheSupportedCodesOfEachKind) {
    FakeEventDevice pad = Scripted(PAD_NAME);
    // Index 0 holds the event types; EV_SYN shows as Unknown_0 and 32 is dropped, so types are
    // listed below 32, keys below 512, absolutes below 64 and force codes below 128.
    pad.codes[0] = {EV_SYN, EV_KEY, EV_REL, EV_ABS, EV_LED, 31, 32};
    pad.codes[EV_KEY] = {KEY_A, BTN_0, BTN_TRIGGER, 300, 511, 512};
    pad.codes[EV_REL] = {REL_X, REL_DIAL, REL_WHEEL, 11};
    pad.codes[EV_ABS] = {ABS_X, ABS_MISC, 63, 64};
    pad.codes[EV_LED] = {LED_NUML, LED_CAPSL, 15};
    pad.codes[EV_REP] = {REP_DELAY, REP_PERIOD};
    pad.codes[EV_FF] = {FF_RUMBLE, FF_GAIN, 127, 128};
    EXPECT_EQ(List(pad),
              "0003:046d:c215:0111: Pad Controller\n"
              "        Events: Unknown_0, EV_KEY, EV_REL, EV_ABS, EV_LED, Unknown_31\n"
              "        Keys: KEY_A, BTN_0, BTN_TRIGGER, Unknown_300, Unknown_511\n"
              "        Relative: REL_X, REL_DIAL, REL_WHEEL, Unknown_11\n"
              "        Absolute: ABS_X, ABS_MISC, Unknown_63\n"
              "        Led: LED_NUML, LED_CAPSL, Unknown_15\n"
              "        Rep: REP_DELAY, REP_PERIOD\n"
              "        Force: FF_RUMBLE, FF_GAIN, Unknown_127\n");
}

TEST_F(ListDevicesTest, ADeviceWithoutCodesGivesItsHeaderLine) {
    // The header prints bus, vendor, product and version as four hex digits each, then the name,
    // here empty; kinds without codes get no line.
    FakeEventDevice plain = Scripted("", 0x19, 0, 1, 0);
    plain.codes[EV_MSC] = {MSC_SERIAL};
    plain.codes[EV_SND] = {SND_BELL};
    EXPECT_EQ(List(plain),
              "0019:0000:0001:0000: \n"
              "        Misc: MSC_SERIAL\n"
              "        Sound: SND_BELL\n");
}

// Failures to open or to read the name, and a path with nothing plugged, write nothing at all.
TEST_F(ListDevicesTest, FailuresOfOpenAndNameListNothing) {
    FakeEventDevice closed = Scripted(PAD_NAME);
    closed.open_error = EACCES;
    EXPECT_EQ(List(closed), "");
    FakeEventDevice nameless = Scripted(PAD_NAME);
    nameless.name_error = EINVAL;
    EXPECT_EQ(List(nameless), "");
    std::ostringstream out;
    Log log(&out);
    ListDevices(log, "/dev/input/event9", fake_);
    EXPECT_EQ(out.str(), "");
}

// The identity read comes after the name read and, unlike there, its failure is an assertion
// error.
TEST_F(ListDevicesTest, AFailingIdentityIsASystemError) {
    FakeEventDevice anonymous = Scripted(PAD_NAME);
    anonymous.id_error = EIO;
    EXPECT_EQ(Failure([&] { List(anonymous); }), "Assert failed: ioctl(fd,EVIOCGID,device_id)==0: Input/output error");
    EXPECT_EQ(fake_.OpenDescriptors(), 0);
}

}  // namespace
}  // namespace Nelo::Controls::testing
