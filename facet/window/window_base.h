#pragma once
// The part of every Facet window that is not a widget: named keys bound to
// Qt slots, input modes entered while their key is held, and the window's
// key help, as a help page and as a bubble shown while F1 is held.
//
// The window that mixes it in forwards its key, enter and leave events,
// provides the signals ModeMousePressed(QMouseEvent*), ModeEntered(Mode*),
// ModeLeft(Mode*) and the slots EnterMode(int), LeaveMode() and
// DisplayKeyHelpBubble(), and calls SetWidget with itself before anything
// else.

#include <vector>

#include <QtCore/QObject>
#include <QtGui/QCursor>
#include <QtGui/QKeySequence>

#include "core/owned.h"
#include "core/string.h"
#include "facet/help/help_base.h"

class QKeyEvent;
class QMouseEvent;
class QWidget;

namespace Nelo::Facet {

class HelpBubble;

// One key binding: pressing the sequence in the window emits Activated(),
// which is connected to the receiver's slot.
class Key : public QObject {
    Q_OBJECT

public:
    // The slot is a member text as Qt's SLOT macro gives it ("1Save()").
    // The help path is "section:entry:description" or
    // "section:description"; one that starts with "_" keeps the key out of
    // the key help.
    Key(const String& name, const QKeySequence& sequence, const QObject* receiver, const char* slot,
        const String& help_path);
    ~Key() override;

    const String& Name() const { return name_; }
    const QKeySequence& Sequence() const { return sequence_; }
    const String& HelpPath() const { return help_path_; }

    // Emits Activated().
    void Activate();

Q_SIGNALS:
    void Activated();

private:
    String name_;
    QKeySequence sequence_;
    String help_path_;
};

// One input mode: while its key is held, the window grabs keyboard and
// mouse, shows the cursor, and sends mouse presses to the press receiver, or
// when there is none starts a drag to the drag receiver.
class Mode {
public:
    Mode() = default;
    Mode(const Mode&) = delete;
    Mode& operator=(const Mode&) = delete;
    virtual ~Mode();

    QKeySequence key;
    QCursor cursor;
    // "section:entry:description", then items "|" + letters + "_" +
    // description; the letters A, C, S, W name the modifiers Alt, Ctrl,
    // Shift and Windows, L, M, R the mouse buttons. A text that starts with
    // "_" keeps the mode out of the key help.
    String help;
    const QObject* press_receiver = nullptr;
    String press_slot;  // member text, as for keys
    const QObject* drag_receiver = nullptr;
    String drag_slot;
};

// The key text of the key help: the sequence as Qt writes it portably, with
// "Shift+", "Ctrl+" and "Alt+" written as the help markers "[SHIFT]",
// "[CTRL]" and "[ALT]".
String KeyHelpText(const QKeySequence& sequence);
// The modifier markers of a mode's help item from its letters (see Mode).
String ModeItemMarkers(const String& letters);
// The sequence that a key press gives: its key with its modifiers, the
// keypad flag left out, and for a modifier key without the modifier that it
// sets itself.
QKeySequence PressedSequence(const QKeyEvent& event);
// A key code of Qt 3 (the key in the low 16 bits, special keys from 0x1000,
// Shift 0x200000, Ctrl 0x400000, Alt 0x800000, Meta 0x100000) as Qt's key
// and modifiers.
QKeyCombination KeyFromQt3(int code);

class WindowBase : public HelpBase {
public:
    WindowBase();
    ~WindowBase() override;

    // The widget that grabs, takes the focus, shows cursors and sends the
    // signals; not owned. Null raises "Assert failed: _widget!=NULL".
    void SetWidget(QWidget* widget);
    QWidget* Widget() const { return widget_; }

    // Takes ownership. The first key of a window brings the key "help" on F1
    // with it, bound to the widget's DisplayKeyHelpBubble().
    void AddKey(Key* key);
    // Takes ownership.
    void AddMode(Mode* mode);

    const std::vector<Key*>& Keys() const { return keys_; }
    const std::vector<Mode*>& Modes() const { return modes_; }
    bool InMode() const { return active_mode_ != -1; }
    // The index of the active mode; -1 for none.
    int ActiveMode() const { return active_mode_; }
    // The key-help bubble while it is shown; else null.
    HelpBubble* Bubble() const { return bubble_.Raw(); }

    // The window's event handlers call these.
    void KeyPressEvent(QKeyEvent* event);
    void KeyReleaseEvent(QKeyEvent* event);
    void EnterEvent();
    void LeaveEvent();
    // For a window without a press handler of its own: in a mode, the press
    // goes to the mode's press receiver or starts its drag.
    void MousePressEvent(QMouseEvent* event);

    // Enters the mode with that index unless a mode is active; an index
    // outside the mode list does nothing.
    void EnterMode(int index);
    void LeaveMode();

    // The key help at the heading level: the window's own help (AddHelp),
    // then its keys and modes, sorted by section and entry.
    String KeyHelpHtml(int level) const;
    // "keys" gives the key help at level 1; other topics go to HelpBase.
    String HelpText(const String& topic) const override;
    // Shows the key help in a bubble over the window, kept on the screen,
    // and grabs the keyboard until a key is released.
    void DisplayKeyHelpBubble();

protected:
    // Adds the window's own help to the key help; nothing by default.
    virtual void AddHelp(SectionedText& sections) const;
    virtual void EmitModeMousePressed(QMouseEvent* event) = 0;
    virtual void EmitModeEntered(Mode* mode) = 0;
    virtual void EmitModeLeft(Mode* mode) = 0;

public:
    // Begins a drag whose moves and release go to the receiver's slot (a
    // member text); whether the connection was made.
    virtual bool StartDrag(const QObject* receiver, const char* slot, QMouseEvent* press) = 0;

private:
    // Releases the keyboard and the mouse and takes the mode's cursor off.
    void ReleaseMode() noexcept;

    std::vector<Key*> keys_;
    std::vector<Mode*> modes_;
    int active_mode_ = -1;
    OwnedPointer<HelpBubble> bubble_{nullptr, true};
    QWidget* widget_ = nullptr;
};

}  // namespace Nelo::Facet
