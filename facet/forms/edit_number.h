#pragma once
// The number field that sliders, number controls and the vector and matrix
// editors are built from: one float, or one integer, in a line edit.
//
// Values come in through SetValue, which shows them without a signal, and go
// out through ChangedValue(float) then ChangedValue(int), only when an edit
// of the user's made a real change. A continuous field takes every keystroke;
// any other shows a yellow background while its text and its value disagree,
// and commits that edited text on Return or when it loses the focus. A text
// nobody edited is never read back, so a value the format rounds for showing
// keeps all its digits.

#include <string_view>

#include <QtGui/QColor>
#include <QtWidgets/QLineEdit>

#include "core/range.h"
#include "core/string.h"
#include "facet/qt/widget_arguments.h"

class QFocusEvent;
class QKeyEvent;

namespace Nelo::Facet {

// Whether two numbers differ; a NaN differs from nothing, so it never
// makes a change.
inline bool Differs(float a, float b) { return a < b || a > b; }

// The number clamped by the range: a normal range on both sides; a minimum
// above the maximum bounds from below only, unless the minimum is FLT_MAX (no
// lower bound), when a maximum other than -FLT_MAX bounds from above.
float ClampToRange(float value, const Range<float>& range);

// The one check of a number that a field takes, typed or restored: the
// whole text one number, with a decimal point whatever the locale and no
// group separators, finite and within the float range (no "nan", no "inf",
// no 1e40). False, and the number untouched, for any other text.
bool NumberFromText(std::string_view text, float& number);

// A typed text as a number, blanks around it allowed; a text that
// NumberFromText refuses reads as 0.
float ReadNumber(const QString& text);
// The same, false (and the number untouched) when the text is no number.
bool ReadNumber(const QString& text, float& number);

// Whether the key (Return or Enter) or the focus loss (any but to a popup,
// such as the field's own context menu) commits a field that is not continuous.
bool IsCommitKey(const QKeyEvent& event);
bool IsCommitFocusLoss(const QFocusEvent& event);

// The number truncated toward zero, held within the int range; NaN gives 0.
int TruncateToInt(float value);

// The format, when it is a printf format for one float: literal text, "%%",
// and exactly one conversion made of flags, a width and a precision of at
// most three digits each, and one of e E f F g G a A. Anything else (formats
// come from form descriptions, rules files and shader annotations) gives
// "%.3f".
String CheckedNumberFormat(const String& format);
// The value printed with a format that CheckedNumberFormat passed.
String FormatNumber(const String& checked_format, float value);

// The edited marker of the number and line fields: a yellow base while on,
// the field's own base colour again when off.
class EditedMarker {
public:
    bool On() const { return on_; }
    // Nothing when the state stays; otherwise recolours and repaints.
    void Set(QLineEdit& field, bool on);

private:
    bool on_ = false;
    QColor base_;
};

class EditNumber : public QLineEdit {
    Q_OBJECT

public:
    EditNumber(const WidgetArguments& arguments, bool continuous, float value, bool integer, const String& format);
    ~EditNumber() override;

    float Value() const { return value_; }
    // The format in use, after the check.
    const String& NumberFormat() const { return format_; }
    bool Continuous() const { return continuous_; }
    bool Integer() const { return integer_; }
    bool Edited() const { return edited_.On(); }
    // Takes the text the user edited, as Return does; nothing when the text
    // was not edited. A text that is no number is not taken: the marker
    // stays and the value with it, and the answer is false.
    bool Commit();

    // The bounds typed numbers are clamped to; empty (no bounds) at first.
    // The owner writes them directly: the shown number is not checked.
    const Range<float>& Bounds() const { return range_; }
    void SetBounds(const Range<float>& range) { range_ = range; }

    // The number of characters the field is sized for: the minimum and the
    // preferred count.
    void TextLengths(int& minimum, int& preferred) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private Q_SLOTS:
    void TextChanged(const QString& text);
    // Commits the text: Return or focus loss on a field that is not continuous.
    void Changed();

public Q_SLOTS:
    void SetValue(float value);
    void SetValue(int value);

Q_SIGNALS:
    void ChangedValue(float value);
    void ChangedValue(int value);

protected:
    // Qt's returnPressed and editingFinished skip texts that the validator
    // finds intermediate ("" or "-"), which commit as 0 here.
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ShowText(const String& text);
    void ShowValue();
    void Store(float value);
    QSize HintFor(int characters) const;

    float value_ = 0;
    String format_;
    bool continuous_ = false;
    EditedMarker edited_;
    Range<float> range_;
    bool integer_ = false;
};

}  // namespace Nelo::Facet
