/*
 * Implements the number field and the helpers it shares with the line field: text parsing, range
 * clamping, format checking and the edited marker. TextChanged either stores a clamped value at
 * once (continuous) or only toggles the marker; Commit later reads, clamps and stores the edited
 * text and redraws it from the format. Store emits the float, then the truncated int. ShowText
 * blocks signals, so redrawing never reenters TextChanged.
 */
#include "facet/forms/edit_number.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include <QtCore/QLocale>
#include <QtGui/QFocusEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QValidator>

#include "base/resources.h"
#include "facet/qt/qt_string.h"

namespace Nelo::Facet {
namespace {

constexpr const char* FALLBACK_FORMAT = "%.3f";
constexpr int MAXIMUM_DIGITS = 3;  // of a width or a precision

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Skips the digits at i; false when there are more than MAXIMUM_DIGITS.
bool SkipDigits(const String& text, std::size_t& i) {
    const std::size_t start = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    // Example: "12.3" scanned from i = 0 stops at index 2, a count of 2, within the limit; "1234"
    // counts 4 and fails.
    return i - start <= std::size_t(MAXIMUM_DIGITS);
}

// A validator that leaves a text it cannot take as the user typed it: Qt's
// own "fix" on Return and focus loss drops group separators ("0,5" would
// become 5).
template <typename Validator>
class UnfixedValidator : public Validator {
public:
    using Validator::Validator;
    void fixup(QString&) const override {}
};

bool MinimumSet(const Range<float>& range) { return range.min != FLT_MAX; }
bool MaximumSet(const Range<float>& range) { return range.max != -FLT_MAX; }

// %.9g prints integral floats without a point up to nine digits: 42.0f gives "42", while 1e9f
// gives "1e+09".
String IntegerText(float value) { return Format("%.9g", double(value)); }

// The typed text as a number; the texts the validator lets through on the way
// to a number ("" and "-") read as 0. False when the text is no number.
bool ReadTyped(const QString& text, float& typed) {
    typed = 0;
    // On failure ReadNumber leaves typed untouched, so the empty and "-" cases keep the 0 set
    // above.
    return ReadNumber(text, typed) || text.trimmed().isEmpty() || text == QLatin1String("-");
}

}  // namespace

float ClampToRange(float value, const Range<float>& range) {
    if (range.max >= range.min) {
        if (value < range.min) return range.min;
        if (value >= range.max) return range.max;
        return value;
    }
    // Minimum above maximum: a set minimum bounds from below only, so min 5 and max 2 map 1 to 5
    // and leave 9 as 9.
    if (MinimumSet(range)) return value < range.min ? range.min : value;
    if (MaximumSet(range)) return value > range.max ? range.max : value;
    return value;
}

float ReadNumber(const QString& text) {
    float number = 0;
    return ReadNumber(text, number) ? number : 0.0f;
}

bool NumberFromText(std::string_view text, float& number) {
    // Whatever the locale: Qt's C locale would take a comma for a group
    // separator ("0,5" as 5), strtod under a German locale for the point.
    float read = 0;
    if (!WholeNumberFromText(text, read) || !std::isfinite(read)) return false;
    number = read;
    return true;
}

bool ReadNumber(const QString& text, float& number) { return NumberFromText(text.trimmed().toStdString(), number); }

bool IsCommitKey(const QKeyEvent& event) { return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter; }

bool IsCommitFocusLoss(const QFocusEvent& event) { return event.reason() != Qt::PopupFocusReason; }

int TruncateToInt(float value) {
    if (std::isnan(value)) return 0;
    // float(INT_MAX) rounds up to 2^31, so the >= test catches every float too large for int
    // before the cast.
    if (value >= float(INT_MAX)) return INT_MAX;
    if (value <= float(INT_MIN)) return INT_MIN;
    return int(value);
}

String CheckedNumberFormat(const String& format) {
    int conversions = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // An embedded NUL would cut the format short at c_str() in FormatNumber, so the whole
        // format is refused.
        if (format[i] == '\0') return FALLBACK_FORMAT;
        if (format[i] != '%') continue;
        ++i;
        if (i < format.size() && format[i] == '%') continue;
        while (i < format.size() && String("-+ #0").Contains(format[i])) ++i;
        if (!SkipDigits(format, i)) return FALLBACK_FORMAT;
        if (i < format.size() && format[i] == '.') {
            ++i;
            if (!SkipDigits(format, i)) return FALLBACK_FORMAT;
        }
        // Length modifiers fail here too: "%8.2f" passes, while "%d" and "%5.2lf" give the
        // fallback.
        if (i >= format.size() || !String("eEfFgGaA").Contains(format[i])) return FALLBACK_FORMAT;
        ++conversions;
    }
    // No conversion, or two or more, also gives the fallback: "x = %f, %f" is refused.
    return conversions == 1 ? format : String(FALLBACK_FORMAT);
}

String FormatNumber(const String& checked_format, float value) {
    // Only formats that CheckedNumberFormat passed get here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    return Format(checked_format.c_str(), double(value));
#pragma GCC diagnostic pop
}

void EditedMarker::Set(QLineEdit& field, bool on) {
    if (on == on_) return;
    on_ = on;
    QPalette palette = field.palette();
    if (on) {
        base_ = palette.color(QPalette::Base);
        // The base is saved only when turning on, and the early return above keeps the yellow from
        // ever being saved as the base.
        palette.setColor(QPalette::Base, QColor(255, 255, 0));
    } else {
        palette.setColor(QPalette::Base, base_);
    }
    field.setPalette(palette);
    field.update();
}

EditNumber::EditNumber(const WidgetArguments& arguments, bool continuous, float value, bool integer,
                       const String& format)
    : QLineEdit(arguments.parent),
      value_(value),
      format_(CheckedNumberFormat(format)),
      continuous_(continuous),
      integer_(integer) {
    setObjectName(ToQString(arguments.name));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    QValidator* validator = nullptr;
    if (integer_)
        validator = new UnfixedValidator<QIntValidator>(this);
    else
        validator = new UnfixedValidator<QDoubleValidator>(this);
    // The validator uses the C locale, so its decimal separator is a point whatever the system
    // locale.
    validator->setLocale(QLocale::c());
    setValidator(validator);
    ShowValue();
    connect(this, &QLineEdit::textChanged, this, &EditNumber::TextChanged);
}

EditNumber::~EditNumber() = default;

void EditNumber::ShowText(const String& text) {
    const QSignalBlocker blocker(this);
    setText(ToQString(text));  // also clears Qt's modified flag
}

void EditNumber::ShowValue() { ShowText(integer_ ? IntegerText(value_) : FormatNumber(format_, value_)); }

void EditNumber::Store(float value) {
    value_ = value;
    Q_EMIT ChangedValue(value);
    // Both overloads fire on every store, float first; the int one gets the value truncated, 2.7
    // giving 2 and -2.7 giving -2.
    Q_EMIT ChangedValue(TruncateToInt(value));
}

void EditNumber::TextChanged(const QString& text) {
    float typed = 0;
    const bool number = ReadTyped(text, typed);
    if (!continuous_) {
        // Not continuous: only the marker changes. It goes on for a text that is no number or
        // reads other than value_, and off again when the user types the value back.
        edited_.Set(*this, !number || Differs(typed, value_));
        return;
    }
    if (!number) return;
    const float clamped = ClampToRange(typed, range_);
    if (Differs(clamped, value_)) Store(clamped);
    // When clamping changed the number, the text is redrawn from value_: with bounds 0 to 10,
    // typing 15 stores 10 and shows "10.000" under the fallback format.
    if (Differs(clamped, typed)) ShowValue();
}

bool EditNumber::Commit() {
    // Only what the user typed is taken: the shown text may be the value
    // rounded by the format, and must not replace it.
    if (continuous_) return true;
    if (!edited_.On()) {
        // Redrawing also drops text changes that left the marker off: with value_ 0.5, a typed
        // "0.50" becomes "0.500" again under the fallback format.
        ShowValue();
        return true;
    }
    float typed = 0;
    // Returning before the marker is cleared keeps both the marker and value_, so
    // CommitFocusedField can report the failure.
    if (!ReadTyped(text(), typed)) return false;
    const float clamped = ClampToRange(typed, range_);
    if (Differs(clamped, value_)) Store(clamped);
    ShowValue();
    edited_.Set(*this, false);
    return true;
}

void EditNumber::Changed() { Commit(); }

void EditNumber::keyPressEvent(QKeyEvent* event) {
    if (!continuous_ && IsCommitKey(*event)) Changed();
    QLineEdit::keyPressEvent(event);
}

void EditNumber::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (!continuous_ && IsCommitFocusLoss(*event)) Changed();
}

void EditNumber::SetValue(float value) {
    if (!Differs(value, value_)) return;
    value_ = value;
    ShowText(FormatNumber(format_, value));
    edited_.Set(*this, false);  // the text shows the value again
}

void EditNumber::SetValue(int value) {
    const float number = float(value);
    if (!Differs(number, value_)) return;
    value_ = number;
    ShowText(IntegerText(number));
    edited_.Set(*this, false);
}

void EditNumber::TextLengths(int& minimum, int& preferred) const {
    std::size_t length = 0;
    if (integer_) {
        if (MinimumSet(range_) && MaximumSet(range_)) {
            // Integer field with both bounds: the longer of the two printed as %d, so -100 to 50
            // gives 4.
            for (float bound : {range_.min, range_.max})
                length = std::max(length, Format("%d", TruncateToInt(bound)).size());
        } else {
            length = 3;
        }
    } else if (MinimumSet(range_) || MaximumSet(range_)) {
        if (MinimumSet(range_)) length = FormatNumber(format_, range_.min).size();
        if (MaximumSet(range_)) length = std::max(length, FormatNumber(format_, range_.max).size());
    } else {
        // No bounds: the width of 0 printed with the format, "0.000" or 5 characters with the
        // fallback.
        length = FormatNumber(format_, 0).size();
    }
    const int count = int(length);
    minimum = count == 0 ? 4 : count;
    // The preferred count is kept odd: an even count gets one more, so 6 gives 7 and 5 stays 5.
    preferred = count == 0 ? 8 : (count % 2 == 0 ? count + 1 : count);
}

QSize EditNumber::HintFor(int characters) const {
    return {fontMetrics().horizontalAdvance(QLatin1Char('7')) * characters + 8, QLineEdit::minimumSizeHint().height()};
}

QSize EditNumber::sizeHint() const {
    int minimum = 0, preferred = 0;
    TextLengths(minimum, preferred);
    return HintFor(preferred);
}

QSize EditNumber::minimumSizeHint() const {
    int minimum = 0, preferred = 0;
    TextLengths(minimum, preferred);
    return HintFor(minimum);
}

}  // namespace Nelo::Facet
