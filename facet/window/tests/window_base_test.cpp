// Key bindings, input modes and the key help of Facet windows, driven by
// events sent straight to a window that is not shown.

#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

#include "core/errors.h"
#include "facet/help/help_base.h"
#include "facet/window/tests/support/window_probe.h"
#include "facet/window/window.h"
#include "facet/window/window_base.h"

namespace Nelo {
namespace {

using Facet::Key;
using Facet::Mode;
using testing::WindowProbe;

// A window base on a plain widget, for what needs no window signals.
class BareWindowBase : public Facet::WindowBase {
public:
    // Never starts a drag. The emit hooks below do nothing, since this base has no signals to
    // send.
    bool StartDrag(const QObject*, const char*, QMouseEvent*) override { return false; }

protected:
    void EmitModeMousePressed(QMouseEvent*) override {}
    void EmitModeEntered(Mode*) override {}
    void EmitModeLeft(Mode*) override {}
};

// A window with help of its own, as a camera window adds its navigation.
class HelpfulWindow : public Facet::Window {
public:
    using Facet::Window::Window;
    // When not empty, this one line is added to the key help's sections by AddHelp.
    String own_help;

protected:
    void AddHelp(SectionedText& sections) const override {
        if (!own_help.empty()) sections.Add(own_help);
    }
};

// Each key made here goes straight to AddKey.
Key* NewKey(const char* name, const QKeySequence& sequence, const QObject* receiver, const char* slot,
            const char* help_path) {
    return new Key(name, sequence, receiver, slot, help_path);
}

// The mode gets only a key, help and cursor, with no press or drag receiver. Such modes never
// deliver mouse presses.
Mode* NewMode(const QKeySequence& key, const char* help, Qt::CursorShape shape = Qt::CrossCursor) {
    auto* mode = new Mode;
    mode->key = key;
    mode->help = help;
    mode->cursor = QCursor(shape);
    return mode;
}

// The HTML that HelpHtml makes of the lines, for comparing whole pages.
String ExpectedHtml(const std::vector<String>& lines, int level) {
    SectionedText sections;
    for (const String& line : lines) sections.Add(line);
    // The lines go through the same HelpHtml with the same level, so each test compares a whole
    // page against the expected lines.
    return Facet::HelpHtml(sections, level, true);
}

void Press(QWidget& widget, int key, Qt::KeyboardModifiers modifiers, bool auto_repeat = false) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), auto_repeat);
    // The event is ignored before sending, so isAccepted afterwards shows the window accepted it.
    // Every press here is expected accepted, whether or not it matched a key.
    event.ignore();
    QCoreApplication::sendEvent(&widget, &event);
    EXPECT_TRUE(event.isAccepted());
}

void Release(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool auto_repeat = false) {
    QKeyEvent event(QEvent::KeyRelease, key, modifiers, QString(), auto_repeat);
    // The same acceptance check as Press, applied to key releases.
    event.ignore();
    QCoreApplication::sendEvent(&widget, &event);
    EXPECT_TRUE(event.isAccepted());
}

TEST(WindowBaseTest, SetWidgetWithoutAWidgetFails) {
    BareWindowBase base;
    try {
        // A null widget is expected to throw with the assert message and leave Widget() null.
        base.SetWidget(nullptr);
        FAIL() << "no error";
    } catch (const Exception& exception) {
        EXPECT_EQ(exception.Message(), "Assert failed: _widget!=NULL");
    }
    EXPECT_EQ(base.Widget(), nullptr);
}

TEST(WindowBaseTest, TheFirstKeyBringsTheHelpKeyOnF1) {
    Facet::Window window(nullptr);
    WindowProbe probe;
    // A window starts with NoFocus. The first key switches it to StrongFocus and puts the F1 help
    // key at index 0, ahead of it.
    EXPECT_EQ(window.focusPolicy(), Qt::NoFocus);
    window.AddKey(NewKey("save", QKeySequence(Qt::CTRL | Qt::Key_S), &probe, SLOT(Activated()), "File:save"));
    ASSERT_EQ(window.Keys().size(), 2u);
    EXPECT_EQ(window.focusPolicy(), Qt::StrongFocus);
    const Key& help = *window.Keys()[0];
    EXPECT_EQ(help.Name(), "help");
    EXPECT_EQ(help.Sequence(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(help.HelpPath(), "_help");
    EXPECT_EQ(window.Keys()[1]->Name(), "save");

    // The second key is appended after the first. No second help key is added, so the count is 3.
    window.AddKey(NewKey("open", QKeySequence(Qt::Key_O), &probe, SLOT(Activated()), "File:open"));
    ASSERT_EQ(window.Keys().size(), 3u);
    EXPECT_EQ(window.Keys()[2]->Name(), "open");
    EXPECT_EQ(window.Keys()[0]->Name(), "help");
}

TEST(WindowBaseTest, AModeAloneSetsStrongFocusAndAddsNoKey) {
    Facet::Window window(nullptr);
    // A mode alone gives strong focus but adds no keys, not even the help key. ActiveMode reads -1
    // while no mode is active.
    window.AddMode(NewMode(QKeySequence(Qt::Key_Space), "View:spin:turn"));
    EXPECT_EQ(window.focusPolicy(), Qt::StrongFocus);
    EXPECT_TRUE(window.Keys().empty());
    EXPECT_EQ(window.Modes().size(), 1u);
    EXPECT_FALSE(window.InMode());
    EXPECT_EQ(window.ActiveMode(), -1);
}

TEST(WindowBaseTest, KeyTextsAndTheSequenceOfAPress) {
    struct Case {
        QKeySequence sequence;
        const char* text;
    };
    const Case cases[] = {
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X), "[CTRL][SHIFT]X"},
        {QKeySequence(Qt::ALT | Qt::Key_F1), "[ALT]F1"},
        {QKeySequence(Qt::Key_9), "9"},
        {QKeySequence(Qt::META | Qt::Key_A), "Meta+A"},  // no marker for Meta
        {QKeySequence(Qt::SHIFT | Qt::Key_Left), "[SHIFT]Left"},
        {QKeySequence(), ""},
    };
    // Ctrl, Shift and Alt become bracket markers, while Meta falls back to Qt's own text. The
    // empty sequence gives empty text.
    for (const Case& c : cases) EXPECT_EQ(Facet::KeyHelpText(c.sequence), c.text) << c.text;

    // The key with the modifiers held, the keypad flag left out.
    QKeyEvent ctrl_shift(QEvent::KeyPress, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Facet::PressedSequence(ctrl_shift), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X));
    QKeyEvent keypad(QEvent::KeyPress, Qt::Key_8, Qt::KeypadModifier);
    // The keypad flag is dropped, so a keypad 8 matches a binding of plain 8.
    EXPECT_EQ(Facet::PressedSequence(keypad), QKeySequence(Qt::Key_8));
}

TEST(WindowBaseTest, AModifierKeyAloneMatchesItsOwnPress) {
    // X11 reports a modifier key's press with its own modifier held; the
    // binding of the key alone must match it all the same.
    struct Case {
        QKeySequence binding;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool matches;
    };
    const Case cases[] = {
        {QKeySequence(Qt::Key_Shift), Qt::Key_Shift, Qt::ShiftModifier, true},
        {QKeySequence(Qt::Key_Shift), Qt::Key_Shift, Qt::NoModifier, true},
        {QKeySequence(Qt::Key_Alt), Qt::Key_Alt, Qt::AltModifier, true},
        {QKeySequence(Qt::Key_Control), Qt::Key_Control, Qt::ControlModifier, true},
        {QKeySequence(Qt::Key_Meta), Qt::Key_Meta, Qt::MetaModifier, true},
        {QKeySequence(Qt::Key_Super_L), Qt::Key_Super_L, Qt::MetaModifier, true},
        // Only the key's own modifier is left out.
        {QKeySequence(Qt::Key_Shift), Qt::Key_Shift, Qt::ShiftModifier | Qt::ControlModifier, false},
        {QKeySequence(Qt::CTRL | Qt::Key_Shift), Qt::Key_Shift, Qt::ShiftModifier | Qt::ControlModifier, true},
        {QKeySequence(Qt::SHIFT | Qt::Key_Alt), Qt::Key_Alt, Qt::AltModifier | Qt::ShiftModifier, true},
        {QKeySequence(Qt::Key_Alt), Qt::Key_Alt, Qt::AltModifier | Qt::ShiftModifier, false},
        {QKeySequence(Qt::Key_Alt), Qt::Key_Shift, Qt::ShiftModifier | Qt::AltModifier, false},
        // Other keys keep every modifier held.
        {QKeySequence(Qt::Key_X), Qt::Key_X, Qt::ShiftModifier, false},
        {QKeySequence(Qt::SHIFT | Qt::Key_X), Qt::Key_X, Qt::ShiftModifier, true},
        {QKeySequence(Qt::ALT | Qt::Key_F1), Qt::Key_F1, Qt::AltModifier, true},
    };
    // Each case binds the same sequence to both a key and a mode. A match must activate the key
    // and enter the mode, and a miss must do neither.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binding.toString().toStdString() + " by " + QKeySequence(c.key).toString().toStdString() + " " +
                     std::to_string(c.modifiers.toInt()));
        Facet::Window window(nullptr);
        WindowProbe probe;
        QObject::connect(&window, &Facet::Window::ModeEntered, &probe, &WindowProbe::Entered);
        window.AddKey(NewKey("k", c.binding, &probe, SLOT(Activated()), "A:b"));
        window.AddMode(NewMode(c.binding, "A:m:x"));
        // For a modifier key, only its own modifier is removed from the press. So Shift pressed
        // with Shift and Ctrl held reads as Ctrl+Shift, which does not match a binding of Shift
        // alone.
        Press(window, c.key, c.modifiers);
        EXPECT_EQ(probe.activated, c.matches ? 1 : 0);
        EXPECT_EQ(probe.entered.size(), c.matches ? 1u : 0u);
        // The release ends any mode the press entered, so each case leaves the window outside a
        // mode.
        Release(window, c.key);
        EXPECT_FALSE(window.InMode());
    }
}

TEST(WindowBaseTest, Qt3KeyCodesBecomeQtKeysAndModifiers) {
    struct Case {
        int code;
        QKeyCombination key;
    };
    const Case cases[] = {
        {0x1030, QKeyCombination(Qt::Key_F1)},
        {0x58 + 0x400000 + 0x200000, QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_X)},
        {0x800000 + 0x1031, QKeyCombination(Qt::AltModifier, Qt::Key_F2)},
        {0x100000 + 0x41, QKeyCombination(Qt::MetaModifier, Qt::Key_A)},
        {0x1000, QKeyCombination(Qt::Key_Escape)},
        {0x1012, QKeyCombination(Qt::Key_Left)},
        {0x20, QKeyCombination(Qt::Key_Space)},
    };
    // Each code is a key code with modifier bits added. The expected result splits these into
    // QKeyCombination's modifiers and key. std::hex prints a failing code in hex.
    for (const Case& c : cases) EXPECT_EQ(Facet::KeyFromQt3(c.code), c.key) << std::hex << c.code;
}

TEST(WindowBaseTest, APressActivatesTheFirstMatchingKeyOnly) {
    Facet::Window window(nullptr);
    WindowProbe probe;
    window.AddKey(NewKey("first", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X), &probe, SLOT(Activated()), "A:b"));
    // first and second share Ctrl+Shift+X. Only the first in list order is expected to react.
    window.AddKey(NewKey("second", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X), &probe, SLOT(OtherActivated()), "A:c"));
    window.AddKey(NewKey("plain", QKeySequence(Qt::Key_X), &probe, SLOT(OtherActivated()), "A:d"));

    Press(window, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(probe.activated, 1);
    EXPECT_EQ(probe.other_activated, 0);
    // Ctrl+X matches none of the three keys, yet Press still expects the event to be accepted.
    Press(window, Qt::Key_X, Qt::ControlModifier);  // no key has Ctrl+X
    EXPECT_EQ(probe.activated, 1);
    EXPECT_EQ(probe.other_activated, 0);
    Press(window, Qt::Key_X, Qt::NoModifier);
    EXPECT_EQ(probe.other_activated, 1);
    // An auto-repeat is accepted and activates nothing.
    Press(window, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier, true);
    EXPECT_EQ(probe.activated, 1);
    // The keypad flag does not keep a key from matching.
    Press(window, Qt::Key_X, Qt::KeypadModifier);
    EXPECT_EQ(probe.other_activated, 2);
}

TEST(WindowBaseTest, AKeyOfAModeEntersTheModeAndActivatesTheKey) {
    Facet::Window window(nullptr);
    WindowProbe probe;
    QObject::connect(&window, &Facet::Window::ModeEntered, &probe, &WindowProbe::Entered);
    QObject::connect(&window, &Facet::Window::ModeLeft, &probe, &WindowProbe::Left);
    window.AddMode(NewMode(QKeySequence(Qt::Key_A), "View:other:x"));
    window.AddMode(NewMode(QKeySequence(Qt::Key_Space), "View:spin:turn", Qt::SizeAllCursor));
    window.AddMode(NewMode(QKeySequence(Qt::Key_Space), "View:never:y"));
    window.AddKey(NewKey("space", QKeySequence(Qt::Key_Space), &probe, SLOT(Activated()), "View:space"));

    // Modes are searched in list order, so of the two Space modes the one at index 1 is entered.
    // The Space key is activated by the same press.
    Press(window, Qt::Key_Space, Qt::NoModifier);
    EXPECT_EQ(window.ActiveMode(), 1);
    EXPECT_EQ(probe.activated, 1);
    ASSERT_EQ(probe.entered.size(), 1u);
    EXPECT_EQ(probe.entered[0], window.Modes()[1]);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SizeAllCursor);

    // In a mode key presses do nothing; any key's release ends it.
    Press(window, Qt::Key_Space, Qt::NoModifier);
    Press(window, Qt::Key_A, Qt::NoModifier);
    EXPECT_EQ(probe.activated, 1);
    EXPECT_EQ(probe.entered.size(), 1u);
    Release(window, Qt::Key_Space, Qt::NoModifier, true);  // an auto-repeat release does not
    EXPECT_TRUE(window.InMode());
    // Q is bound to nothing, yet its release ends the mode.
    Release(window, Qt::Key_Q);
    EXPECT_FALSE(window.InMode());
    ASSERT_EQ(probe.left.size(), 1u);
    EXPECT_EQ(probe.left[0], window.Modes()[1]);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(WindowBaseTest, EnterModeOnlyFromNoModeAndOnlyForAModeOfTheList) {
    Facet::Window window(nullptr);
    WindowProbe probe;
    QObject::connect(&window, &Facet::Window::ModeEntered, &probe, &WindowProbe::Entered);
    QObject::connect(&window, &Facet::Window::ModeLeft, &probe, &WindowProbe::Left);
    window.AddMode(NewMode(QKeySequence(Qt::Key_A), "View:a:x", Qt::CrossCursor));
    window.AddMode(NewMode(QKeySequence(Qt::Key_B), "View:b:y", Qt::WaitCursor));

    // Indexes outside 0..1, negative or too large, are ignored. The slots are reached by name
    // through the meta-object system.
    for (int outside : {-1, 2, 100, -7}) {
        EXPECT_TRUE(QMetaObject::invokeMethod(&window, "EnterMode", Q_ARG(int, outside)));
        EXPECT_FALSE(window.InMode()) << outside;
    }
    // With no mode active, LeaveMode emits no ModeLeft.
    EXPECT_TRUE(QMetaObject::invokeMethod(&window, "LeaveMode"));  // none active: nothing
    EXPECT_TRUE(probe.left.empty());

    EXPECT_TRUE(QMetaObject::invokeMethod(&window, "EnterMode", Q_ARG(int, 1)));
    EXPECT_EQ(window.ActiveMode(), 1);
    // Entering a mode while another is active is ignored. The active mode stays 1, and there is
    // still only one ModeEntered.
    EXPECT_TRUE(QMetaObject::invokeMethod(&window, "EnterMode", Q_ARG(int, 0)));  // ignored
    EXPECT_EQ(window.ActiveMode(), 1);
    EXPECT_EQ(probe.entered.size(), 1u);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_TRUE(QMetaObject::invokeMethod(&window, "LeaveMode"));
    EXPECT_FALSE(window.InMode());
    EXPECT_EQ(probe.left.size(), 1u);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(WindowBaseTest, TheModeCursorGoesOnTopOfAnOverrideCursorAndComesOff) {
    Facet::Window window(nullptr);
    window.AddMode(NewMode(QKeySequence(Qt::Key_A), "View:a:x", Qt::CrossCursor));
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    // Qualified calls reach WindowBase's own EnterMode and LeaveMode. The mode's cursor goes on
    // top of the Busy one already set, and leaving takes off only that cursor.
    window.Facet::WindowBase::EnterMode(0);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    window.Facet::WindowBase::LeaveMode();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    // Pops the test's own cursor so later tests start with no override cursor.
    QGuiApplication::restoreOverrideCursor();
}

TEST(WindowBaseTest, AWindowDestroyedInAModeLeavesItQuietly) {
    // The window is half destroyed when its window base goes: the mode ends
    // there without a ModeLeft, and frees the pointer, the keyboard and the
    // cursor all the same.
    for (bool with_press_receiver : {false, true}) {
        SCOPED_TRACE(with_press_receiver);
        // The Busy cursor underneath shows that deletion took off exactly one cursor, the mode's.
        QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
        WindowProbe probe;
        // Heap-allocated so the window can be deleted while still in the mode.
        auto* window = new HelpfulWindow(nullptr);
        QObject::connect(window, &Facet::Window::ModeLeft, &probe, &WindowProbe::Left);
        Mode* mode = NewMode(QKeySequence(Qt::Key_Space), "View:spin:turn", Qt::SizeAllCursor);
        if (with_press_receiver) {
            mode->press_receiver = &probe;
            mode->press_slot = SLOT(ModePressed(QMouseEvent*));
        }
        window->AddMode(mode);
        Press(*window, Qt::Key_Space, Qt::NoModifier);
        ASSERT_TRUE(window->InMode());
        EXPECT_EQ(QWidget::keyboardGrabber(), window);
        EXPECT_EQ(QWidget::mouseGrabber(), window);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SizeAllCursor);

        delete window;
        EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        // Exactly the mode's cursor came off.
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
        QGuiApplication::restoreOverrideCursor();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // No ModeLeft reaches the probe, and no press reaches it either.
        EXPECT_TRUE(probe.left.empty());
        EXPECT_EQ(probe.mode_presses, 0);
    }
    // A window that goes outside a mode takes no cursor off.
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    {
        // Here the mode ends by a key release before the window goes out of scope. The Busy cursor
        // pushed above must still be on top afterwards.
        Facet::Window window(nullptr);
        window.AddMode(NewMode(QKeySequence(Qt::Key_Space), "View:spin:turn"));
        Press(window, Qt::Key_Space, Qt::NoModifier);
        Release(window, Qt::Key_Space);
    }
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    QGuiApplication::restoreOverrideCursor();
}

TEST(WindowBaseTest, KeyHelpListsKeysWithMarkersUnderTheirSections) {
    struct Case {
        const char* help_path;
        QKeySequence sequence;
        const char* line;  // what the key help holds for it before conversion
    };
    const Case cases[] = {
        {"Manipulators:toggle type", QKeySequence(Qt::Key_T), "Manipulators:_9:<code>T</code>[S][S]toggle type"},
        {"Edit:cut:cut all", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X),
         "Edit:cut:<code>[CTRL][SHIFT]X</code>[S][S]cut all"},
        {"Edit:paste", QKeySequence(Qt::ALT | Qt::Key_V), "Edit:_9:<code>[ALT]V</code>[S][S]paste"},
        {"no section", QKeySequence(Qt::Key_N), "_9:_9:<code>N</code>[S][S]no section"},
        {"View:Presets:1:first", QKeySequence(Qt::Key_1), "View:Presets:1:<code>1</code>[S][S]first"},
        // A ':' in the key text stays in the text, under the head's names.
        {"Edit:command line", QKeySequence(Qt::Key_Colon), "Edit:_9:<code>:</code>[S][S]command line"},
        {"Edit:cmd:command line", QKeySequence(Qt::Key_Colon), "Edit:cmd:<code>:</code>[S][S]command line"},
        {"command line", QKeySequence(Qt::Key_Colon), "_9:_9:<code>:</code>[S][S]command line"},
        {"Edit:ex", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Colon), "Edit:_9:<code>[CTRL][SHIFT]:</code>[S][S]ex"},
    };
    // A line reads section:subsection:<code>key text</code>[S][S]text, with "_9" filling a missing
    // section or subsection. So "Edit:paste" gives "Edit:_9:...", and "View:Presets:1:first" keeps
    // "View:Presets:1" as its head.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.help_path);
        Facet::Window window(nullptr);
        WindowProbe probe;
        window.AddKey(NewKey("k", c.sequence, &probe, SLOT(Activated()), c.help_path));
        EXPECT_EQ(window.KeyHelpHtml(0), ExpectedHtml({c.line}, 0));
        // The same line is compared at levels 0 and 2.
        EXPECT_EQ(window.KeyHelpHtml(2), ExpectedHtml({c.line}, 2));
    }
}

TEST(WindowBaseTest, KeysWhoseHelpPathStartsWithAnUnderscoreAreBoundButNotListed) {
    Facet::Window window(nullptr);
    WindowProbe probe;
    // All six paths, down to a bare "_", bind S but are left out of the help.
    for (const char* path : {"_8Window:snapshot", "_8Window:record movie", "_7Camera:Presets:1", "_7Camera:Presets:4",
                             "_", "_anything at all"})
        window.AddKey(NewKey(path, QKeySequence(Qt::Key_S), &probe, SLOT(Activated()), path));
    window.AddKey(NewKey("shown", QKeySequence(Qt::Key_Z), &probe, SLOT(Activated()), "Window:zoom"));
    EXPECT_EQ(window.KeyHelpHtml(0), ExpectedHtml({"Window:_9:<code>Z</code>[S][S]zoom"}, 0));
    // S is bound six times, but only the first match activates, so activated is 1.
    Press(window, Qt::Key_S, Qt::NoModifier);
    EXPECT_EQ(probe.activated, 1);  // bound all the same
    // A window without keys or modes has an empty key help.
    Facet::Window empty(nullptr);
    // A window with no keys or modes gives the page of no lines.
    EXPECT_EQ(empty.KeyHelpHtml(0), ExpectedHtml({}, 0));
}

TEST(WindowBaseTest, ModeHelpGivesOneLinePerItemWithItsMarkers) {
    struct Case {
        const char* help;
        QKeySequence key;
        const char* line;
    };
    const Case cases[] = {
        {"Camera:tumble:turn the view|AS_spin|L_drag", QKeySequence(Qt::Key_Space),
         "Camera:tumble:<code>Space</code>[S][S]turn the view"
         "</p><p>[T]<code>[ALT][SHIFT][HS]</code>[S][S]spin</p><p>[T]<code>[LEFT]</code>[S][S]drag"},
        {"Camera:tumble:turn the view|SA_spin|L_drag", QKeySequence(Qt::Key_Space),
         "Camera:tumble:<code>Space</code>[S][S]turn the view"
         "</p><p>[T]<code>[ALT][SHIFT][HS]</code>[S][S]spin</p><p>[T]<code>[LEFT]</code>[S][S]drag"},
        {"View:all:every one|WSCARML_all_of_it", QKeySequence(Qt::CTRL | Qt::Key_V),
         "View:all:<code>Ctrl+V</code>[S][S]every one"
         "</p><p>[T]<code>[ALT][CTRL][SHIFT][WINDOWS][HS][LEFT][MIDDLE][RIGHT]</code>[S][S]all_of_it"},
        {"View:bare:no key|R", QKeySequence(), "View:bare:<code>[NONE]</code>[S][S]no key</p><p>[T]<code>[RIGHT]</code>[S][S]"},
        {"View:plain", QKeySequence(Qt::Key_P), "View:_9:<code>P</code>[S][S]plain"},
        {"View:empty item:x|", QKeySequence(Qt::Key_E), "View:empty item:<code>E</code>[S][S]x</p><p>[T]<code></code>[S][S]"},
        // A ':' in the key text or in an item stays in the text.
        {"View:colon", QKeySequence(Qt::Key_Colon), "View:_9:<code>:</code>[S][S]colon"},
        {"View:turn|L_drag: freely", QKeySequence(Qt::Key_T),
         "View:_9:<code>T</code>[S][S]turn</p><p>[T]<code>[LEFT]</code>[S][S]drag: freely"},
        {"turn|L_drag", QKeySequence(Qt::Key_Colon), "_9:_9:<code>:</code>[S][S]turn</p><p>[T]<code>[LEFT]</code>[S][S]drag"},
    };
    // A mode's help is head|item|item. Each item opens its own "[T]" paragraph, with markers made
    // from the letters before '_' and text after it. An item with no '_', such as "R", is all
    // markers. The mode's key shows in Qt's own text, "Ctrl+V", and an empty key shows "[NONE]".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.help);
        Facet::Window window(nullptr);
        window.AddMode(NewMode(c.key, c.help));
        EXPECT_EQ(window.KeyHelpHtml(1), ExpectedHtml({c.line}, 1));
    }
    // Marker order is fixed, not taken from the letters, so "AS" and "SA" match. Letters with no
    // marker give nothing.
    EXPECT_EQ(Facet::ModeItemMarkers("AS"), Facet::ModeItemMarkers("SA"));
    EXPECT_EQ(Facet::ModeItemMarkers("L"), "[LEFT]");
    EXPECT_EQ(Facet::ModeItemMarkers("xyz"), "");

    Facet::Window hidden(nullptr);
    // A leading underscore hides a mode's help just as it hides a key's.
    hidden.AddMode(NewMode(QKeySequence(Qt::Key_H), "_View:hidden:x|L_drag"));
    EXPECT_EQ(hidden.KeyHelpHtml(0), ExpectedHtml({}, 0));
}

TEST(WindowBaseTest, TheWindowsOwnHelpComesFirstAndAllIsSorted) {
    HelpfulWindow window(nullptr);
    WindowProbe probe;
    window.own_help = "Navigation:orbit:Alt and drag";
    window.AddKey(NewKey("b", QKeySequence(Qt::Key_B), &probe, SLOT(Activated()), "Beta:b key"));
    window.AddKey(NewKey("a", QKeySequence(Qt::Key_A), &probe, SLOT(Activated()), "Alpha:a key"));
    // The window's own line is added first, but the page comes out sorted by section: Alpha, Beta,
    // Navigation.
    const String html = window.KeyHelpHtml(0);
    EXPECT_EQ(html, ExpectedHtml({"Navigation:orbit:Alt and drag", "Beta:_9:<code>B</code>[S][S]b key",
                                  "Alpha:_9:<code>A</code>[S][S]a key"},
                                 0));
    const std::size_t alpha = html.find("Alpha"), beta = html.find("Beta"), navigation = html.find("Navigation");
    ASSERT_NE(alpha, String::npos);
    EXPECT_LT(alpha, beta);
    EXPECT_LT(beta, navigation);
    EXPECT_NE(html.find("<code>"), String::npos);
    // The [S] markers are converted, so none remain in the HTML.
    EXPECT_EQ(html.find("[S]"), String::npos);  // markers converted
}

TEST(WindowBaseTest, TheTopicKeysIsTheKeyHelpAtLevelOne) {
    Facet::Window window(nullptr);
    WindowProbe probe;
    window.AddKey(NewKey("a", QKeySequence(Qt::Key_A), &probe, SLOT(Activated()), "Alpha:a key"));
    window.HelpSections().Add("Menu:File:open");
    // The "keys" topic is the key help at level 1, and "menus" is the help sections rendered with
    // false. Any other topic gives empty text.
    EXPECT_EQ(window.HelpText("keys"), window.KeyHelpHtml(1));
    EXPECT_EQ(window.HelpText("menus"), Facet::HelpHtml(window.HelpSections(), 1, false));
    EXPECT_EQ(window.HelpText("other"), "");
}

TEST(WindowBaseTest, PressesInAModeGoToThePressReceiverOrStartTheDrag) {
    Facet::Window window(nullptr);
    window.resize(100, 100);
    WindowProbe presses, drags;
    auto* pressing = NewMode(QKeySequence(Qt::Key_P), "View:press:x");
    pressing->press_receiver = &presses;
    pressing->press_slot = SLOT(ModePressed(QMouseEvent*));
    auto* dragging = NewMode(QKeySequence(Qt::Key_D), "View:drag:y");
    dragging->drag_receiver = &drags;
    dragging->drag_slot = SLOT(Dragged(QMouseEvent*,QMouseEvent*));
    window.AddMode(pressing);
    window.AddMode(dragging);

    // Sends a press at a window point, with the global point mapped from it.
    auto press_at = [&](QPoint at) {
        QMouseEvent event(QEvent::MouseButtonPress, at, window.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    };
    auto release_at = [&](QPoint at) {
        QMouseEvent event(QEvent::MouseButtonRelease, at, window.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    };

    // With no mode active, a press reaches neither receiver.
    press_at({5, 6});  // no mode: nothing reaches either
    release_at({5, 6});
    EXPECT_EQ(presses.mode_presses, 0);
    EXPECT_TRUE(drags.steps.empty());

    Press(window, Qt::Key_P, Qt::NoModifier);
    // In the pressing mode, a press goes to press_receiver at its window position.
    press_at({10, 20});
    EXPECT_EQ(presses.mode_presses, 1);
    EXPECT_EQ(presses.mode_press_position, QPoint(10, 20));
    Release(window, Qt::Key_P);
    // After the mode ends, the press no longer reaches the press receiver.
    press_at({11, 21});  // the connection went with the mode
    EXPECT_EQ(presses.mode_presses, 1);

    Press(window, Qt::Key_D, Qt::NoModifier);
    // In the dragging mode, a press starts a drag on drag_receiver instead of calling any press
    // slot.
    press_at({30, 40});
    EXPECT_EQ(presses.mode_presses, 1);
    release_at({31, 41});
    // There is no move between press and release, so the only step is the release, and it carries
    // the press point 30,40.
    ASSERT_EQ(drags.steps.size(), 1u);
    EXPECT_EQ(drags.steps[0].type, QEvent::MouseButtonRelease);
    EXPECT_EQ(drags.steps[0].last_position, QPoint(30, 40));
    // Releasing D ends the dragging mode before the window is destroyed.
    Release(window, Qt::Key_D);
}

}  // namespace
}  // namespace Nelo
