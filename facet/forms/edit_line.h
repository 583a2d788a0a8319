#pragma once
// One line of text, with the number field's rules: a silent SetValue, a
// ChangedValue only on a real change, continuous or committed on Return and
// focus loss with the edited marker in between.

#include <QtWidgets/QLineEdit>

#include "core/string.h"
#include "facet/forms/edit_number.h"
#include "facet/qt/widget_arguments.h"

namespace Nelo::Facet {

class EditLine : public QLineEdit {
    Q_OBJECT

public:
    EditLine(const WidgetArguments& arguments, bool continuous, const String& value);
    ~EditLine() override;

    const String& Value() const { return value_; }
    bool Continuous() const { return continuous_; }
    bool Edited() const { return edited_.On(); }
    // Takes the edited text, as Return does; nothing when it was not edited.
    bool Commit();

    QSize sizeHint() const override;

private Q_SLOTS:
    void TextChanged(const QString& text);
    void Changed();

public Q_SLOTS:
    void SetValue(const String& value);

Q_SIGNALS:
    void ChangedValue(const String& value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    String value_;
    bool continuous_ = false;
    EditedMarker edited_;
};

// Commits the number or line field that has the keyboard focus, when its text
// was edited: what a save, a quit or a closing window does first, so that a
// value typed without Return is not lost. False when the field holds a text
// that is no number (it keeps its marker and its old value).
bool CommitFocusedField();

}  // namespace Nelo::Facet
