/*
 * BuildControlMenu rescans the controls manager and lists each control of each device as a menu
 * entry. Each entry carries a code that packs the driver, device and control positions. All
 * entries trigger through one QSignalMapper, which calls the receiver's int slot with that code.
 * Control owns such a menu, with SetParameter as the slot. SetParameter unpacks the code, checks
 * the positions, stores "device-control" text under the item's key and emits SendUpdate.
 * UpdateFromResources shows the stored text on the button.
 */
#include "facet/forms/control_binding.h"

#include <QtCore/QSignalMapper>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidgetAction>

#include "controls/controls.h"
#include "controls/controls_manager.h"
#include "core/errors.h"
#include "facet/app/ui_resources.h"
#include "facet/qt/qt_string.h"

namespace Nelo::Facet::Dialogue {
namespace {

// Totals controls over all drivers and devices, to choose between flat and submenu layout.
int CountControls(const Controls::ControlsManager& manager) {
    int count = 0;
    for (const Controls::Driver* driver : manager.Drivers())
        for (const Controls::Device* device : driver->Devices()) count += static_cast<int>(device->Controls().Number());
    return count;
}

// The part of the name before its last '-', or the empty text.
String GroupOf(const String& name) {
    // "stick-x" gives "stick", "a-b-c" gives "a-b", and "trigger" gives the empty text.
    const auto hyphen = name.rfind('-');
    return hyphen == String::npos ? String() : name.substr(0, hyphen);
}

// A title entry that cannot be chosen.
void AddTitle(QMenu& menu, const String& title) {
    // The menu parents both the action and its label, so they go with it.
    auto* action = new QWidgetAction(&menu);
    action->setDefaultWidget(new QLabel(ToQString(title), &menu));
    menu.addAction(action);
}

}  // namespace

// ControlCode(1, 2, 3) is 0x01020003, which is 16908291. The device is cut to 8 bits and the
// control to 16.
int ControlCode(int driver, int device, int control) {
    return static_cast<int>(static_cast<unsigned>(driver) << 24 | static_cast<unsigned>(device & 0xff) << 16 |
                            static_cast<unsigned>(control & 0xffff));
}

Control::Control(QWidget* parent, UiResources* store, const String& key) : QPushButton(parent), Item(store, key) {
    FollowStore(this);
    // The string is the SLOT() form, where a leading '1' marks a slot.
    menu_.reset(BuildControlMenu(this, "1SetParameter(int)"));
    setMenu(menu_.get());
    // A single space stands for no binding, both here and in UpdateFromResources.
    setText(" ");
    UpdateFromResources();
}

Control::~Control() {
    // The button must not keep a menu that is gone.
    setMenu(nullptr);
}

QMenu* Control::BuildControlMenu(QObject* receiver, Slot slot) {
    Controls::ControlsManager& manager = *Controls::ControlsManager::Instance();
    // The rescan makes the menu list the devices present now.
    manager.Scan();
    auto menu = std::make_unique<QMenu>();
    // The entries' codes reach the slot through one mapper, a child of the menu.
    auto* mapper = new QSignalMapper(menu.get());
    ConnectOrRaise(mapper, "2mappedInt(int)", receiver, slot);
    const bool submenus = CountControls(manager) > CONTROL_MENU_FLAT_LIMIT;
    const auto& drivers = manager.Drivers();
    for (int d = 0; d < static_cast<int>(drivers.Number()); ++d) {
        const auto& devices = drivers[d]->Devices();
        for (int v = 0; v < static_cast<int>(devices.Number()); ++v) {
            const Controls::Device& device = *devices[v];
            const String title = TitleCase(device.Name());
            QMenu* target = menu.get();
            if (submenus) {
                target = new QMenu(ToQString(title), menu.get());
                menu->addMenu(target);
            } else {
                AddTitle(*menu, title);
            }
            // The group restarts empty for each device. With "pad-a", "pad-b", "x", separators go
            // before "pad-a" and "x" but not "pad-b".
            String group;
            const auto& controls = device.Controls();
            for (int c = 0; c < static_cast<int>(controls.Number()); ++c) {
                const String& name = controls[c]->Name();
                const String control_group = GroupOf(name);
                if (control_group != group) {
                    group = control_group;
                    target->addSeparator();
                }
                QAction* entry = target->addAction(ToQString(TitleCase(name)));
                // The code names positions, so SetParameter resolves it back through the same
                // lists.
                const int code = ControlCode(d, v, c);
                entry->setData(code);
                mapper->setMapping(entry, code);
                // '2' marks the signal and '1' the slot; every entry feeds the one mapper.
                ConnectOrRaise(entry, "2triggered()", mapper, "1map()");
            }
        }
    }
    // Ownership passes to the caller.
    return menu.release();
}

void Control::ConnectUpdate(QObject* receiver, Slot slot) { ConnectSendUpdate(this, receiver, slot); }

void Control::UpdateFromResources() {
    String text;
    if (!ReadText(text)) return;
    setText(text.empty() ? QString(" ") : ToQString(TitleCase(text)));
}

void Control::SetParameter(int code) {
    const unsigned bits = static_cast<unsigned>(code);
    // The inverse of ControlCode.
    const unsigned driver = bits >> 24, device = (bits >> 16) & 0xff, control = bits & 0xffff;
    const Controls::ControlsManager& manager = *Controls::ControlsManager::Instance();
    // Menu codes name positions that exist (lists only grow); anything else is refused.
    const auto& drivers = manager.Drivers();
    Assert(driver < drivers.Number(), "Assert failed: driver<manager->drivers.Number()");
    const auto& devices = drivers[driver]->Devices();
    Assert(device < devices.Number(), "Assert failed: device<driver->devices.Number()");
    const auto& controls = devices[device]->Controls();
    Assert(control < controls.Number(), "Assert failed: control<device->controls.Number()");
    // Device "Pad" with control "stick-x" stores "Pad-stick-x".
    StoreText(devices[device]->Name() + "-" + controls[control]->Name());
    Q_EMIT SendUpdate(key_);
}

}  // namespace Nelo::Facet::Dialogue
