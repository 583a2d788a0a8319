#pragma once
// The form control that binds a value to one control of an input device: a
// button whose menu lists every control of every device that the controls
// manager holds. The binding is stored as the device's name, '-' and the
// control's name, and shown in title case.

#include <memory>

#include <QtWidgets/QPushButton>

#include "facet/forms/form_item.h"

class QMenu;

namespace Nelo::Facet::Dialogue {

// Above this many controls in all, each device's controls go into a submenu.
inline constexpr int CONTROL_MENU_FLAT_LIMIT = 25;

// A menu entry's code: driver << 24 | device << 16 | control, positions from 0.
int ControlCode(int driver, int device, int control);

class Control : public QPushButton, public Item {
    Q_OBJECT

public:
    Control(QWidget* parent, UiResources* store, const String& key);
    ~Control() override;

    // Rescans the manager's devices and builds the menu; each control's entry
    // calls the receiver's slot (an int slot) with its code. The caller owns it.
    static QMenu* BuildControlMenu(QObject* receiver, Slot slot);

    QMenu* Menu() const { return menu_.get(); }

public Q_SLOTS:
    void ConnectUpdate(QObject* receiver, Slot slot) override;
    void UpdateFromResources();
    void SetParameter(int code);

Q_SIGNALS:
    void SendUpdate(const String& key);

private:
    // A top-level pop-up: the control deletes it.
    std::unique_ptr<QMenu> menu_;
};

}  // namespace Nelo::Facet::Dialogue
