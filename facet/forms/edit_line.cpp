/*
 * Keeps a String value behind a line edit and reports it through ChangedValue only when a user
 * edit changes it. textChanged feeds TextChanged, which in a continuous field stores and emits at
 * once and otherwise only toggles the edited marker. Return, Enter or a focus loss not to a popup
 * then runs Commit. CommitFocusedField commits whichever number or line field holds the focus.
 */
#include "facet/forms/edit_line.h"

#include <QtGui/QFocusEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>

#include "facet/qt/qt_string.h"

namespace Nelo::Facet {

EditLine::EditLine(const WidgetArguments& arguments, bool continuous, const String& value)
    : QLineEdit(arguments.parent), value_(value), continuous_(continuous) {
    setObjectName(ToQString(arguments.name));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setText(ToQString(value_));
    connect(this, &QLineEdit::textChanged, this, &EditLine::TextChanged);
}

EditLine::~EditLine() = default;

void EditLine::TextChanged(const QString& text) {
    const String typed = FromQString(text);
    if (!continuous_) {
        // Not continuous: the marker only shows whether the text differs from the stored value,
        // and nothing is stored until Commit.
        edited_.Set(*this, typed != value_);
        return;
    }
    if (typed == value_) return;
    value_ = typed;
    Q_EMIT ChangedValue(value_);
}

bool EditLine::Commit() {
    if (continuous_) return true;
    if (!edited_.On()) {
        setModified(false);
        return true;
    }
    const String typed = FromQString(text());
    if (typed != value_) {
        value_ = typed;
        Q_EMIT ChangedValue(value_);
    }
    edited_.Set(*this, false);
    setModified(false);
    return true;
}

void EditLine::Changed() { Commit(); }

void EditLine::keyPressEvent(QKeyEvent* event) {
    if (!continuous_ && IsCommitKey(*event)) Changed();
    QLineEdit::keyPressEvent(event);
}

void EditLine::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (!continuous_ && IsCommitFocusLoss(*event)) Changed();
}

void EditLine::SetValue(const String& value) {
    if (value == value_) return;
    value_ = value;
    // Without the blocker, setText would reach TextChanged, which in a continuous field would emit
    // the value just given.
    const QSignalBlocker blocker(this);
    setText(ToQString(value_));
    edited_.Set(*this, false);
}

QSize EditLine::sizeHint() const { return {QLineEdit::sizeHint().width(), QLineEdit::minimumSizeHint().height()}; }

bool CommitFocusedField() {
    QWidget* focus = QApplication::focusWidget();
    if (auto* number = qobject_cast<EditNumber*>(focus)) return number->Commit();
    if (auto* line = qobject_cast<EditLine*>(focus)) return line->Commit();
    return true;
}

}  // namespace Nelo::Facet
