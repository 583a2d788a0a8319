#include "facet/window/window_base.h"

#include <algorithm>
#include <cmath>

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtGui/QTextDocument>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QWidget>

#include "core/errors.h"
#include "facet/help/help_browser.h"
#include "facet/qt/connect.h"
#include "facet/qt/qt_string.h"

namespace Nelo::Facet {
namespace {

constexpr const char* MODE_MOUSE_PRESSED = "2ModeMousePressed(QMouseEvent*)";
constexpr const char* KEY_HELP_SLOT = "1DisplayKeyHelpBubble()";
constexpr int BUBBLE_WIDTH = 200;
constexpr int BUBBLE_EXTRA_HEIGHT = 12;

// Qt 3's modifier bits and Qt's modifiers, in the order of the key help.
struct Qt3Modifier {
    int bit;
    Qt::KeyboardModifier modifier;
};
constexpr Qt3Modifier QT3_MODIFIERS[] = {
    {0x200000, Qt::ShiftModifier},
    {0x400000, Qt::ControlModifier},
    {0x800000, Qt::AltModifier},
    {0x100000, Qt::MetaModifier},
};

// The modifier keys and the modifier that each sets on its own press: X11
// reports that modifier as held already, so a lone modifier key would never
// match its binding. Super is the Meta modifier there.
struct ModifierKey {
    Qt::Key key;
    Qt::KeyboardModifier modifier;
};
constexpr ModifierKey MODIFIER_KEYS[] = {
    {Qt::Key_Shift, Qt::ShiftModifier}, {Qt::Key_Control, Qt::ControlModifier}, {Qt::Key_Alt, Qt::AltModifier},
    {Qt::Key_Meta, Qt::MetaModifier},   {Qt::Key_Super_L, Qt::MetaModifier},    {Qt::Key_Super_R, Qt::MetaModifier},
};

// The modifier names that the key help writes as markers, in that order.
struct KeyMarker {
    const char* name;
    const char* marker;
};
constexpr KeyMarker KEY_MARKERS[] = {{"Shift+", "[SHIFT]"}, {"Ctrl+", "[CTRL]"}, {"Alt+", "[ALT]"}};

// The letters of a mode's help item and their markers, in the order written.
struct ItemLetter {
    char letter;
    const char* marker;
};
constexpr ItemLetter MODIFIER_LETTERS[] = {{'A', "[ALT]"}, {'C', "[CTRL]"}, {'S', "[SHIFT]"}, {'W', "[WINDOWS]"}};
constexpr ItemLetter BUTTON_LETTERS[] = {{'L', "[LEFT]"}, {'M', "[MIDDLE]"}, {'R', "[RIGHT]"}};

// The head up to and including the last ':' and the rest. The head names its
// section and entry in full ("_9" for those it leaves out), so that a ':' in
// what follows it, a key text such as ":", cannot be taken for the end of a
// name when the line is filed.
std::pair<String, String> SplitHead(const String& text) {
    const std::size_t colon = text.rfind(':');
    if (colon == String::npos) return {"_9:_9:", text};
    String head = text.substr(0, colon + 1);
    if (head.find(':') == colon) head += "_9:";
    return {head, text.substr(colon + 1)};
}

String Portable(const QKeySequence& sequence) { return FromQString(sequence.toString(QKeySequence::PortableText)); }

}  // namespace

Key::Key(const String& name, const QKeySequence& sequence, const QObject* receiver, const char* slot,
         const String& help_path)
    : name_(name), sequence_(sequence), help_path_(help_path) {
    ConnectMember(this, "2Activated()", receiver, slot);
}

Key::~Key() = default;

void Key::Activate() { Q_EMIT Activated(); }

Mode::~Mode() = default;

String KeyHelpText(const QKeySequence& sequence) {
    String text = Portable(sequence);
    for (const KeyMarker& marker : KEY_MARKERS) ReplaceAll(text, marker.name, marker.marker);
    return text;
}

String ModeItemMarkers(const String& letters) {
    String markers;
    for (const ItemLetter& letter : MODIFIER_LETTERS)
        if (letters.find(letter.letter) != String::npos) markers += letter.marker;
    if (!markers.empty()) markers += "[HS]";
    for (const ItemLetter& letter : BUTTON_LETTERS)
        if (letters.find(letter.letter) != String::npos) markers += letter.marker;
    return markers;
}

QKeySequence PressedSequence(const QKeyEvent& event) {
    Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
    for (const ModifierKey& own : MODIFIER_KEYS)
        if (event.key() == own.key) modifiers &= ~Qt::KeyboardModifiers(own.modifier);
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(event.key())));
}

QKeyCombination KeyFromQt3(int code) {
    Qt::KeyboardModifiers modifiers;
    for (const Qt3Modifier& modifier : QT3_MODIFIERS)
        if (code & modifier.bit) modifiers |= modifier.modifier;
    int key = code & 0xffff;
    if (key == 0xffff)
        key = Qt::Key_unknown;
    else if (key >= 0x1000)
        key = 0x01000000 | (key & 0x0fff);
    return QKeyCombination(modifiers, static_cast<Qt::Key>(key));
}

WindowBase::WindowBase() = default;

WindowBase::~WindowBase() {
    // A window that goes while a mode lasts leaves it, so that the pointer
    // and the keyboard are free again and the mode's cursor is gone. The
    // window is half destroyed by now: nothing is emitted, and its
    // connections go with it.
    if (InMode()) {
        active_mode_ = -1;
        ReleaseMode();
    }
    bubble_.Set(nullptr, true);
    for (Mode* mode : modes_) delete mode;
    for (Key* key : keys_) delete key;
}

void WindowBase::SetWidget(QWidget* widget) {
    Assert(widget != nullptr, "Assert failed: _widget!=NULL");
    widget_ = widget;
}

void WindowBase::AddKey(Key* key) {
    widget_->setFocusPolicy(Qt::StrongFocus);
    keys_.reserve(keys_.size() + 2);  // so that no push below throws and loses a key
    if (keys_.empty()) keys_.push_back(new Key("help", QKeySequence(Qt::Key_F1), widget_, KEY_HELP_SLOT, "_help"));
    keys_.push_back(key);
}

void WindowBase::AddMode(Mode* mode) {
    widget_->setFocusPolicy(Qt::StrongFocus);
    modes_.reserve(modes_.size() + 1);
    modes_.push_back(mode);
}

void WindowBase::KeyPressEvent(QKeyEvent* event) {
    event->accept();
    if (event->isAutoRepeat() || InMode()) return;
    const QKeySequence sequence = PressedSequence(*event);
    for (std::size_t index = 0; index < modes_.size(); ++index) {
        if (modes_[index]->key.matches(sequence) == QKeySequence::ExactMatch) {
            EnterMode(static_cast<int>(index));
            break;
        }
    }
    for (Key* key : keys_) {
        if (key->Sequence().matches(sequence) == QKeySequence::ExactMatch) {
            key->Activate();
            break;
        }
    }
}

void WindowBase::KeyReleaseEvent(QKeyEvent* event) {
    event->accept();
    if (event->isAutoRepeat()) return;
    if (!bubble_.IsNull()) {
        bubble_.Set(nullptr, true);
        widget_->releaseKeyboard();
    }
    if (InMode()) LeaveMode();
    widget_->releaseKeyboard();
}

void WindowBase::EnterEvent() {
    if (keys_.empty() && modes_.empty()) return;
    // The pointer passing over does not take the keys from a field that is
    // being typed in.
    const auto* field = qobject_cast<const QLineEdit*>(QApplication::focusWidget());
    if (field != nullptr && field->isModified()) return;
    widget_->activateWindow();
    widget_->setFocus(Qt::MouseFocusReason);
}

void WindowBase::LeaveEvent() {}

void WindowBase::MousePressEvent(QMouseEvent* event) {
    if (!InMode()) return;
    Mode* mode = modes_[static_cast<std::size_t>(active_mode_)];
    if (mode->press_receiver)
        EmitModeMousePressed(event);
    else
        StartDrag(mode->drag_receiver, mode->drag_slot.c_str(), event);
}

void WindowBase::EnterMode(int index) {
    if (InMode() || index < 0 || static_cast<std::size_t>(index) >= modes_.size()) return;
    active_mode_ = index;
    Mode* mode = modes_[static_cast<std::size_t>(index)];
    if (mode->press_receiver)
        ConnectMember(widget_, MODE_MOUSE_PRESSED, mode->press_receiver, mode->press_slot.c_str());
    widget_->grabKeyboard();
    widget_->grabMouse();
    QGuiApplication::setOverrideCursor(mode->cursor);
    EmitModeEntered(mode);
}

void WindowBase::LeaveMode() {
    if (!InMode()) return;
    EmitModeLeft(modes_[static_cast<std::size_t>(active_mode_)]);
    active_mode_ = -1;
    QObject::disconnect(widget_, MODE_MOUSE_PRESSED, nullptr, nullptr);
    ReleaseMode();
}

void WindowBase::ReleaseMode() noexcept {
    widget_->releaseKeyboard();
    widget_->releaseMouse();
    QGuiApplication::restoreOverrideCursor();
}

String WindowBase::KeyHelpHtml(int level) const {
    SectionedText sections;
    AddHelp(sections);
    for (const Key* key : keys_) {
        if (key->HelpPath().starts_with("_")) continue;
        const auto [head, description] = SplitHead(key->HelpPath());
        sections.Add(head + "<code>" + KeyHelpText(key->Sequence()) + "</code>[S][S]" + description);
    }
    for (const Mode* mode : modes_) {
        if (mode->help.starts_with("_")) continue;
        const std::size_t bar = mode->help.find('|');
        const auto [head, description] = SplitHead(mode->help.substr(0, bar));
        const String key_text = mode->key.isEmpty() ? String("[NONE]") : Portable(mode->key);
        String entry = head + "<code>" + key_text + "</code>[S][S]" + description;
        for (std::size_t start = bar; start != String::npos;) {
            const std::size_t next = mode->help.find('|', start + 1);
            const String item = mode->help.substr(start + 1, next == String::npos ? String::npos : next - start - 1);
            const std::size_t underscore = item.find('_');
            const String letters = item.substr(0, underscore);
            const String item_description = underscore == String::npos ? String() : item.substr(underscore + 1);
            entry += "</p><p>[T]<code>" + ModeItemMarkers(letters) + "</code>[S][S]" + item_description;
            start = next;
        }
        sections.Add(entry);
    }
    return HelpHtml(sections, level, true);
}

String WindowBase::HelpText(const String& topic) const {
    if (topic == "keys") return KeyHelpHtml(1);
    return HelpBase::HelpText(topic);
}

void WindowBase::DisplayKeyHelpBubble() {
    bubble_.Set(new HelpBubble, true);
    HelpBubble& bubble = *bubble_;
    bubble.SetText("<html><body>" + KeyHelpHtml(0) + "</body></html>");

    // The height that the text needs at the bubble's width, inside its frame.
    const int frame = bubble.frameWidth();
    QTextDocument& document = *bubble.document();
    document.setTextWidth(BUBBLE_WIDTH - 2 * frame);
    const int text_height = static_cast<int>(std::ceil(document.size().height())) + 2 * frame;
    bubble.resize(BUBBLE_WIDTH, text_height + BUBBLE_EXTRA_HEIGHT);

    const QSize size = bubble.size();
    QPoint place =
        widget_->mapToGlobal(QPoint((widget_->width() - size.width()) / 2, (widget_->height() - size.height()) / 2));
    const QSize desktop = (widget_->screen() ? widget_->screen() : QGuiApplication::primaryScreen())->virtualSize();
    place.setX(std::min(std::max(place.x(), 0), desktop.width() - size.width()));
    place.setY(std::min(std::max(place.y(), 0), desktop.height() - size.height()));
    bubble.move(place);
    bubble.show();
    widget_->grabKeyboard();
}

void WindowBase::AddHelp(SectionedText&) const {}

}  // namespace Nelo::Facet
