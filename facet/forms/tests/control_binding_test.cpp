// The control that binds a value to an input-device control: its menu over
// scripted devices, the entry codes and the stored binding.

#include <gtest/gtest.h>

#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidgetAction>

#include "controls/known_device.h"
#include "controls/testing/fake_event_devices.h"
#include "controls/testing/test_instance.h"
#include "facet/forms/control_binding.h"
#include "facet/forms/tests/forms_testing.h"
#include "facet/qt/qt_string.h"

namespace Nelo::Facet::Dialogue {
namespace {

using Controls::testing::FakeEventDevice;
using Controls::testing::FakeEventDevices;
using Controls::testing::TestInstance;

// Plugs a scripted device at the number with a known-device description of
// the control names, for the manager's next scan.
void Attach(FakeEventDevices& devices, Controls::ControlsManager& manager, int number, const String& name,
            const std::vector<String>& controls) {
    FakeEventDevice device;
    // The product id below spells these same four numbers in hex. Only the third varies, 0xc200
    // plus the number, so each attached device has a different id.
    device.id = {3, 0x46d, static_cast<std::uint16_t>(0xc200 + number), 0x111};
    device.name = "Device " + std::to_string(number);
    devices.Plug(number, device);
    auto known = new Controls::KnownDevice;
    known->name = name;
    known->product_name = device.name;
    known->product_id = Format("0003:046d:%04x:0111", 0xc200 + number);
    for (const String& control : controls) {
        auto item = new Controls::KnownControl;
        item->name = control;
        // Every control gets the same type and code. The tests here look only at the control
        // names, which set the entry texts and their order.
        item->type = "button";
        item->extra.SetText("code", "KEY_A");
        known->controls.Append(item);
    }
    manager.AddKnownDevice(known);
}

// The process's controls manager over scripted devices.
class ControlMenuTest : public ::testing::Test {
protected:
    // Devices are numbered from 0 in the order of the calls, so the first device's codes start at
    // 0 and the second's at 65536.
    void Attach(const String& name, const std::vector<String>& controls) {
        Dialogue::Attach(devices_, instance_.Manager(), next_++, name, controls);
    }
    // Makes names of the form stem plus index. For example, Numbered("b", 3) gives b0, b1 and b2.
    static std::vector<String> Numbered(const char* stem, int count) {
        std::vector<String> names;
        for (int i = 0; i < count; ++i) names.push_back(Format("%s%d", stem, i));
        return names;
    }
    // One line per entry: "[title]", "-", "<text> <code>" or "menu <title>".
    static std::vector<String> Entries(const QMenu& menu) {
        std::vector<String> lines;
        for (QAction* action : menu.actions()) {
            // A widget action carries the device title as a QLabel, and its text is listed in
            // brackets, as in "[Knobs]".
            if (auto* widget = qobject_cast<QWidgetAction*>(action))
                lines.push_back(
                    Format("[%s]", FromQString(qobject_cast<QLabel*>(widget->defaultWidget())->text()).c_str()));
            else if (action->isSeparator())
                lines.push_back("-");
            else if (action->menu())
                lines.push_back("menu " + FromQString(action->text()));
            else
                lines.push_back(FromQString(action->text()) + " " + std::to_string(action->data().toInt()));
        }
        return lines;
    }

    // Declared before instance_, which is built from it, so it is constructed first.
    FakeEventDevices devices_;
    TestInstance instance_{devices_};
    int next_ = 0;
    // Declared before announced_, which is built over it.
    UiResources store_;
    Nelo::testing::Announcements announced_{store_};
};

TEST_F(ControlMenuTest, GroupsControlsBySeparatorsUnderTheirDevicesTitle) {
    Attach("jog_pad", {"abs-x", "abs-y", "key-a", "wheel"});
    Attach("knobs", {"one", "two"});
    Control control(nullptr, &store_, "binding");
    // In the pad, a separator opens each run of controls sharing the part before the dash (abs,
    // then key, then wheel). The knobs' names have no dash, and they get no separator. Each code
    // is the device index times 65536 plus the control index, so the knobs start at 65536.
    EXPECT_EQ(Entries(*control.Menu()),
              (std::vector<String>{"[Jog Pad]", "-", "Abs X 0", "Abs Y 1", "-", "Key A 2", "-", "Wheel 3",
                                   "[Knobs]", "One 65536", "Two 65537"}));
    // The menu() the widget reports is the same object that Menu() builds.
    EXPECT_EQ(control.menu(), control.Menu());
    // With nothing stored, the text is a single space, not an empty string.
    EXPECT_EQ(control.text(), " ");
}

TEST_F(ControlMenuTest, AboveTwentyFiveControlsEachDeviceHasASubmenu) {
    struct Case {
        int second;  // controls of the second device; the first has 20
        std::vector<String> entries;
    };
    // Twenty plus five makes 25 controls and still gives one flat menu with titles. Twenty plus
    // six makes 26 and gives one submenu per device, with nothing else at the top.
    const Case cases[] = {
        {5, {"[Pad]", "[Knobs]"}},
        {6, {"menu Pad", "menu Knobs"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        FakeEventDevices devices;
        TestInstance instance(devices);
        Dialogue::Attach(devices, instance.Manager(), 0, "pad", Numbered("b", 20));
        Dialogue::Attach(devices, instance.Manager(), 1, "knobs", Numbered("k", c.second));
        Control control(nullptr, &store_, "binding");
        std::vector<String> heads;
        for (const String& line : Entries(*control.Menu()))
            if (line[0] == '[' || line.rfind("menu ", 0) == 0) heads.push_back(line);
        EXPECT_EQ(heads, c.entries);
        const auto actions = control.Menu()->actions();
        if (c.second == 6) {
            ASSERT_EQ(actions.size(), 2);
            // The submenu holds just the six controls, with no title and no separator. Its last
            // entry, K5, has code 65536 + 5.
            EXPECT_EQ(Entries(*actions[1]->menu()).size(), 6u);
            EXPECT_EQ(Entries(*actions[1]->menu()).back(), "K5 65541");
        } else {
            // 25 entries plus two titles make 27 actions, so the numbered names add no separators.
            // The last entry, K4, has code 65536 + 4.
            EXPECT_EQ(actions.size(), 27);
            EXPECT_EQ(Entries(*control.Menu()).back(), "K4 65540");
        }
    }
}

TEST_F(ControlMenuTest, TheEntryCodeNamesTheControlThatIsStored) {
    Attach("first", {"a"});
    Attach("pad", {"axis", "wheel", "button_1"});
    store_.SetText("binding", "");
    Control control(nullptr, &store_, "binding");
    // The leading 1 is the form that Qt's SLOT macro gives to a slot signature.
    control.ConnectUpdate(&announced_, "1UpdateResourced(const String &)");
    EXPECT_EQ(control.text(), " ");
    QAction* entry = nullptr;
    for (QAction* action : control.Menu()->actions())
        if (action->data().toInt() == 65538) entry = action;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(ControlCode(0, 1, 2), 65538);
    // Drops what setup logged, so only the trigger's announcements are compared.
    announced_.entries.clear();
    entry->trigger();
    // The binding is stored as the device name, a dash, then the control name. The text shows it
    // title-cased, with underscores and dashes turned into spaces.
    EXPECT_EQ(store_.Text("binding"), "pad-button_1");
    EXPECT_EQ(control.text(), "Pad Button 1");
    // The form hears Changed first, then a send of the binding key.
    EXPECT_EQ(announced_.entries, (std::vector<String>{"Changed", "SendUpdate binding"}));
}

TEST_F(ControlMenuTest, ShowsTheStoredTextInTitleCaseAndABlankForNone) {
    Control control(nullptr, &store_, "binding");
    EXPECT_TRUE(control.Menu()->actions().isEmpty());  // no device attached
    struct Case {
        const char* stored;
        const char* shown;
    };
    // The text comes from the stored string alone, so a device that isn't attached still shows.
    // FIRE becomes Fire, which shows each word is lower-cased before its first letter is raised.
    const Case cases[] = {{"shuttle-ring", "Shuttle Ring"}, {"", " "}, {"gone_pad-FIRE button", "Gone Pad Fire Button"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        store_.SetText("binding", c.stored);
        EXPECT_EQ(control.text(), c.shown);
    }
    store_.SetText("other", "x");
    // With the key gone, the change signal leaves the last shown text in place rather than the
    // blank used for an empty value.
    store_.Clear();
    store_.EmitChanged();
    EXPECT_EQ(control.text(), "Gone Pad Fire Button");
}

}  // namespace
}  // namespace Nelo::Facet::Dialogue
