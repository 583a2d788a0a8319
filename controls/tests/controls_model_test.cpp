/*
 * Tests of the controls model: finding devices and controls by name, unknown names, the driver
 * list, how ListenerList orders and owns its observers, the resource form of known device
 * descriptions, and installing managers. Most tests run over the fixture's scripted pad. The
 * SystemInstance tests use the process's own manager and the system layer.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

#include "controls/tests/controls_test_support.h"
#include "core/log.h"

namespace Nelo::Controls::testing {
namespace {

using ModelTest = ControlsFixture;

TEST_F(ModelTest, FindControlSplitsAtTheFirstHyphen) {
    AttachPad();
    struct Case {
        const char* text;
        const char* control;  // null: none found
        const char* error;    // under RAISE_ERROR
    };
    // Only the first hyphen splits, so "pad-trim-fine" finds "trim-fine", while "pad-trim" finds
    // nothing although "trim-fine" begins with it. Device names match case-sensitively, and an
    // empty device name is still looked up.
    const Case cases[] = {
        {"pad-fire", "fire", nullptr},
        {"pad-trim-fine", "trim-fine", nullptr},
        {"pad-trim", nullptr, "Control not found (pad-trim)"},
        {"pad", nullptr, "Control not found (pad)"},
        {"pad-", nullptr, "Control not found (pad-)"},
        {"nope-fire", nullptr, "Device not found (nope)"},
        {"-fire", nullptr, "Device not found ()"},
        {"Pad-fire", nullptr, "Device not found (Pad)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Control* found = manager_.FindControl(c.text, RETURN_NULL);
        if (c.control) {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->Name(), c.control);
            // Under RAISE_ERROR the same text must find the same control.
            EXPECT_EQ(manager_.FindControl(c.text, RAISE_ERROR), found);
        } else {
            EXPECT_EQ(found, nullptr);
            // Failure gives the message that was raised, which names the part that was not found.
            EXPECT_EQ(Failure([&] { manager_.FindControl(c.text, RAISE_ERROR); }), c.error);
        }
    }
}

TEST_F(ModelTest, FindDeviceFollowsThePolicy) {
    AttachPad();
    EXPECT_EQ(manager_.FindDevice("pad", RETURN_NULL), &Only());
    EXPECT_EQ(manager_.FindDevice("other", RETURN_NULL), nullptr);
    EXPECT_EQ(Failure([&] { manager_.FindDevice("other", RAISE_ERROR); }), "Device not found (other)");
    // CREATE_IF_MISSING makes no device here; it fails just as RAISE_ERROR does.
    EXPECT_EQ(Failure([&] { manager_.FindDevice("other", CREATE_IF_MISSING); }), "Device not found (other)");
}

TEST_F(ModelTest, ValueAndSetValueOfUnknownNamesDoNothing) {
    AttachPad();
    EXPECT_EQ(manager_.Value("nothing"), 0.0f);
    manager_.SetValue("nothing", 1.0f);
    // Setting an unknown name must not write anything to the pad's device.
    EXPECT_TRUE(fake_.Written(0).empty());
    // A name that only a device has is no control name.
    EXPECT_EQ(manager_.Value("pad"), 0.0f);
}

TEST_F(ModelTest, TheDriverListIsTheEventDriver) {
    // Without a scan or any known device, the manager holds the event driver alone, and that
    // driver has no devices.
    ASSERT_EQ(manager_.Drivers().Number(), 1u);
    EXPECT_EQ(manager_.Drivers()[0]->Name(), "event");
    EXPECT_TRUE(manager_.Drivers()[0]->Devices().Empty());
    EXPECT_TRUE(manager_.KnownDevices().Empty());
}

// Counts the observers deleted.
class Counted : public Recorder {
public:
    Counted(std::vector<String>& messages, int& deleted) : Recorder(messages), deleted_(deleted) {}
    // Each destruction, whether by the list or at the end of a scope, adds one to the shared
    // counter.
    ~Counted() override { ++deleted_; }

private:
    int& deleted_;
};

TEST(ListenerListTest, NotifiesThePrimaryFirstAndOwnsItsObservers) {
    std::vector<String> first, second, primary;
    int deleted = 0;
    {
        ListenerList list;
        auto a = new Counted(first, deleted);
        auto b = new Counted(second, deleted);
        list.Add(a);
        list.Add(b);
        // Passing true hands the primary to the list, which deletes it with itself.
        list.Primary().Set(new Counted(primary, deleted), true);
        list.Notify("one");
        EXPECT_EQ(primary, std::vector<String>{"one"});
        EXPECT_EQ(first, std::vector<String>{"one"});

        // The stranger lives on the stack and is never listed, so Remove must neither delete it
        // nor drop another observer; its own destruction at the end of the block is counted later.
        Counted stranger(first, deleted);
        list.Remove(&stranger);
        EXPECT_EQ(deleted, 0);
        EXPECT_EQ(list.Listed().Number(), 2u);

        // Removing a listed observer deletes it at once, and it hears nothing more.
        list.Remove(a);
        EXPECT_EQ(deleted, 1);
        list.Notify("two");
        EXPECT_EQ(first, std::vector<String>{"one"});
        EXPECT_EQ(second, (std::vector<String>{"one", "two"}));
    }
    // b, the primary and the stranger.
    EXPECT_EQ(deleted, 4);
}

TEST(ListenerListTest, APrimaryNotOwnedOutlivesTheList) {
    std::vector<String> messages;
    int deleted = 0;
    Counted primary(messages, deleted);
    {
        ListenerList list;
        // Passing false leaves the primary with the caller, so the list only notifies it.
        list.Primary().Set(&primary, false);
        list.Notify("x");
    }
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(messages, std::vector<String>{"x"});
}

// Describes a device with three controls.
KnownDevice* ThreeControls() {
    return NewKnownDevice("pad", "Pad Controller", "0003:046d:c215:0111",
                          {{"fire", {{"code", "BTN_TRIGGER"}}},
                           {"dial", {{"code", "REL_DIAL"}, {"min", "-5"}}},
                           {"light", {}}});
}

TEST(KnownDeviceTest, ResourcesNumberTheControlsInOrder) {
    std::unique_ptr<KnownDevice> device(ThreeControls());
    Resources out;
    device->GetResources(out);
    // Controls become item[0] to item[2] in their order, each with type knob as NewKnownControl
    // sets it, and their settings become the extra tree.
    const char* expected =
        "name=pad,product_name=\"Pad Controller\",product_id=0003:046d:c215:0111,"
        "control={item[0]={name=fire,type=knob,extra={code=BTN_TRIGGER}},"
        "item[1]={name=dial,type=knob,extra={code=REL_DIAL,min=-5}},"
        "item[2]={name=light,type=knob,extra={}}}";
    EXPECT_TRUE(Nelo::testing::SameTree(out, Resources(expected, true))) << out.ToString();
}

TEST(KnownDeviceTest, EmptySlotsTakeNoNumber) {
    std::unique_ptr<KnownDevice> device(ThreeControls());
    device->controls.Append(nullptr);
    device->controls.Append(NewKnownControl({"last", {}}));
    Resources out;
    device->GetResources(out);
    // The null slot is skipped without taking a number, so "last" becomes item[3] and there is no
    // item[4].
    EXPECT_EQ(out.Text("control->item[3]->name"), "last");
    Resource* entry = nullptr;
    EXPECT_FALSE(out.Find("control->item[4]", entry));
}

TEST(KnownDeviceTest, ReadsControlEntriesInOrderWhateverTheirKeys) {
    KnownDevice device;
    // Entries under control are read in the order they appear, whatever their keys, so zz comes
    // first; missing fields read as empty text.
    device.SetResources(Resources("name=n,product_id=i,control={zz={name=a},b={name=b,type=t,extra={code=KEY_A}},"
                                  "item[0]={type=only}}",
                                  true));
    EXPECT_EQ(device.name, "n");
    EXPECT_EQ(device.product_id, "i");
    EXPECT_EQ(device.product_name, "");
    ASSERT_EQ(device.controls.Number(), 3u);
    EXPECT_EQ(device.controls[0]->name, "a");
    EXPECT_EQ(device.controls[1]->name, "b");
    EXPECT_EQ(device.controls[1]->type, "t");
    EXPECT_EQ(device.controls[1]->extra.Text("code"), "KEY_A");
    EXPECT_EQ(device.controls[2]->name, "");
    EXPECT_EQ(device.controls[2]->type, "only");
}

TEST(KnownDeviceTest, AMissingControlKeyKeepsTheListAndAnEmptyOneClearsIt) {
    std::unique_ptr<KnownDevice> device(ThreeControls());
    // Keys absent from the tree leave their fields as they were, the control list included.
    device->SetResources(Resources("product_name=other", true));
    EXPECT_EQ(device->name, "pad");
    EXPECT_EQ(device->product_name, "other");
    EXPECT_EQ(device->controls.Number(), 3u);
    // An empty control tree replaces the list with nothing.
    device->SetResources(Resources("control={}", true));
    EXPECT_TRUE(device->controls.Empty());
}

TEST(KnownDeviceTest, AnEntryThatIsNoTreeFailsAndLosesNothing) {
    std::unique_ptr<KnownDevice> device(ThreeControls());
    // The entry "b=text" is no tree, so the read fails, and the list of three from before is still
    // there afterwards.
    EXPECT_EQ(Failure([&] { device->SetResources(Resources("control={a={name=x},b=text}", true)); }),
              "Returning a NULL pointer");
    ASSERT_EQ(device->controls.Number(), 3u);
    EXPECT_EQ(device->controls[0]->name, "fire");
}

TEST(KnownDeviceTest, ResourcesReadBackTheSameDescription) {
    std::unique_ptr<KnownDevice> device(ThreeControls());
    // Writing the description out as text and reading it back must give the same tree.
    std::unique_ptr<Resources> saved(device->NewResources());
    KnownDevice copy;
    copy.SetResources(Resources(saved->ToString(), true));
    Resources again;
    copy.GetResources(again);
    EXPECT_TRUE(Nelo::testing::SameTree(*saved, again));
    // Settings come back as text, sign included.
    EXPECT_EQ(copy.controls[1]->extra.Text("min"), "-5");
}

TEST(TestInstanceTest, InstallsTheManagerAndPutsThePreviousOneBack) {
    FakeEventDevices outer_devices, inner_devices;
    // Only the inner layer has a device, so its journal shows the scan that TestInstance ran: one
    // read-only open and a close.
    inner_devices.Plug(4, Scripted("anything"));
    TestInstance outer(outer_devices);
    EXPECT_EQ(ControlsManager::Instance(), &outer.Manager());
    {
        TestInstance inner(inner_devices);
        EXPECT_EQ(ControlsManager::Instance(), &inner.Manager());
        // Scanned as the process's manager is on creation.
        EXPECT_EQ(inner_devices.Journal(),
                  (std::vector<String>{"open /dev/input/event4 read", "close /dev/input/event4"}));
    }
    // Leaving the inner scope puts the outer manager back.
    EXPECT_EQ(ControlsManager::Instance(), &outer.Manager());
}

}  // namespace
}  // namespace Nelo::Controls::testing

namespace Nelo::Controls::testing {
namespace {

TEST(SystemInstanceTest, IsMadeOnceWithTheEventDriverAndNoKnownDevices) {
    // The test expects the same pointer on each call, a single event driver, and no known or
    // attached devices.
    ControlsManager* manager = ControlsManager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(ControlsManager::Instance(), manager);
    ASSERT_EQ(manager->Drivers().Number(), 1u);
    EXPECT_EQ(manager->Drivers()[0]->Name(), "event");
    EXPECT_TRUE(manager->KnownDevices().Empty());
    EXPECT_TRUE(manager->Drivers()[0]->Devices().Empty());
}

TEST(SystemInstanceTest, TheSystemLayerReachesFilesThatAreNoEventDevices) {
    EventDeviceLayer& system = SystemEventDevices();
    EXPECT_FALSE(system.Exists("/nonexistent/event0"));
    errno = 0;
    // A path that does not exist must fail to open with ENOENT.
    EXPECT_EQ(system.Open("/nonexistent/event0", false), -1);
    EXPECT_EQ(errno, ENOENT);
    // The name ioctl fails on a plain file, so the listing says nothing.
    Nelo::testing::ScratchDirectory scratch;
    const String path = scratch.Write("plain", "not a device");
    EXPECT_TRUE(system.Exists(path));
    std::ostringstream out;
    {
        Log log(&out);
        // The output is read only after the log's scope has ended.
        ListDevices(log, path);
    }
    EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace Nelo::Controls::testing
