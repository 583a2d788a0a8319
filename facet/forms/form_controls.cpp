/*
 * Dialogue controls that each mirror one text entry of a UiResources store under key_: a radio
 * group, a check box, a fixed combo and an editable combo. A user action reaches XSetValue, which
 * writes the control's text through StoreText and emits SendUpdate(key_). UpdateFromResources
 * reads the entry back through ReadText and selects the matching button or item, doing nothing
 * when the entry cannot be read or matches nothing. Radio and Combo map ids or indices to stored
 * values both ways, filled by Add in order.
 */
#include "facet/forms/form_controls.h"

#include <QtCore/QSignalBlocker>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QRadioButton>

#include "facet/app/ui_resources.h"
#include "facet/qt/qt_string.h"

namespace Nelo::Facet::Dialogue {

// Radio

Radio::Radio(QWidget* parent, UiResources* store, const String& key, const String& label)
    : QWidget(parent), Item(store, key), group_(new QButtonGroup(this)), layout_(new QHBoxLayout(this)),
      title_(label) {
    group_->setExclusive(true);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The strings carry Qt's signal and slot prefixes, 2 for a signal and 1 for a slot, as the
    // SIGNAL and SLOT macros produce.
    ConnectOrRaise(group_, "2idReleased(int)", this, "1XSetValue(int)");
    FollowStore(this);
    // No buttons exist yet, so a stored value finds no id here and nothing is checked.
    UpdateFromResources();
}

Radio::~Radio() = default;

void Radio::XSetValue(int id) {
    const auto found = values_.find(id);
    // An id with no stored value is ignored: nothing is stored and nothing is emitted.
    if (found == values_.end()) return;
    StoreText(found->second);
    Q_EMIT SendUpdate(key_);
}

void Radio::Add(const String& label, const String& value) {
    // Ids count up from 0 in adding order; a value added twice keeps only its last id in ids_.
    const int id = static_cast<int>(values_.size());
    auto* button = new QRadioButton(ToQString(label), this);
    group_->addButton(button, id);
    layout_->addWidget(button);
    values_[id] = value;
    ids_[value] = id;
}

void Radio::ConnectUpdate(QObject* receiver, Slot slot) { ConnectSendUpdate(this, receiver, slot); }

void Radio::UpdateFromResources() {
    String text;
    if (!ReadText(text)) return;
    const auto found = ids_.find(text);
    if (found == ids_.end()) return;
    if (QAbstractButton* button = group_->button(found->second)) button->setChecked(true);
}

// Check

Check::Check(QWidget* parent, UiResources* store, const String& key, const String& label)
    : QCheckBox(ToQString(label), parent), Item(store, key) {
    Bind(this, "2stateChanged(int)", "1XSetValue(int)");
    UpdateFromResources();
}

Check::~Check() = default;

void Check::XSetValue(int state) {
    // Stores "true" or "false"; a partly checked state counts as false.
    StoreText(state == Qt::Checked ? "true" : "false");
    Q_EMIT SendUpdate(key_);
}

void Check::ConnectUpdate(QObject* receiver, Slot slot) { ConnectSendUpdate(this, receiver, slot); }

void Check::UpdateFromResources() {
    String text;
    if (!ReadText(text)) return;
    // Setting the state reports a change, which stores the text again.
    setCheckState(!text.empty() && text[0] == 't' ? Qt::Checked : Qt::Unchecked);
}

// Combo

Combo::Combo(QWidget* parent, UiResources* store, const String& key) : QComboBox(parent), Item(store, key) {
    setEditable(false);
    Bind(this, "2activated(int)", "1XSetValue(int)");
    UpdateFromResources();
}

Combo::~Combo() = default;

void Combo::Add(const String& label, const String& value) {
    const int index = static_cast<int>(values_.size());
    insertItem(index, ToQString(label));
    values_[index] = value;
    labels_[index] = label;
    indices_[value] = index;
}

// The height is one text row plus 2 pixels, in place of QComboBox's own.
QSize Combo::sizeHint() const { return {QComboBox::sizeHint().width(), TextRowHeight(fontMetrics()) + 2}; }

void Combo::XSetValue(int index) {
    const auto found = values_.find(index);
    if (found == values_.end()) return;
    StoreText(found->second);
    Q_EMIT SendUpdate(key_);
}

void Combo::ConnectUpdate(QObject* receiver, Slot slot) { ConnectSendUpdate(this, receiver, slot); }

void Combo::UpdateFromResources() {
    String text;
    if (!ReadText(text)) return;
    const auto found = indices_.find(text);
    if (found == indices_.end()) return;
    // Through the label: entries with equal labels resolve to the first.
    const int index = findText(ToQString(labels_[found->second]), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) setCurrentIndex(index);
}

// EditCombo

EditCombo::EditCombo(QWidget* parent, UiResources* store, const String& key, bool continuous)
    : QComboBox(parent), Item(store, key) {
    setEditable(true);
    // Continuous: every edit of the text is stored. Otherwise only a text the user activates is
    // stored, by Return or a pick from the list.
    Bind(this, continuous ? "2editTextChanged(QString)" : "2textActivated(QString)", "1XSetValue(QString)");
    UpdateFromResources();
}

EditCombo::~EditCombo() = default;

void EditCombo::Add(const String& text) {
    // The first entry becomes the edit text, which a continuous control would
    // store over the value the store holds.
    const QSignalBlocker blocker(this);
    addItem(ToQString(text));
}

QSize EditCombo::sizeHint() const { return {QComboBox::sizeHint().width(), TextRowHeight(fontMetrics()) + 4}; }

void EditCombo::XSetValue(const QString& text) {
    StoreText(FromQString(text));
    Q_EMIT SendUpdate(key_);
}

void EditCombo::ConnectUpdate(QObject* receiver, Slot slot) { ConnectSendUpdate(this, receiver, slot); }

void EditCombo::UpdateFromResources() {
    String text;
    if (!ReadText(text)) return;
    const QString shown = ToQString(text);
    const int index = findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A text in the list selects its entry; any other is put in the edit line, so a value outside
    // the list still shows.
    if (index >= 0)
        setCurrentIndex(index);
    else
        setEditText(shown);
}

}  // namespace Nelo::Facet::Dialogue
