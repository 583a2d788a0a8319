/*
 * Binds each value editor to one text entry of a UiResources store. Each constructor connects the
 * editor's ChangedValue signal to its own XSetValue slot and then calls UpdateFromResources, so
 * the editor starts out showing the stored text. XSetValue formats the value, writes it with
 * StoreText and emits SendUpdate with the key, and ConnectUpdate routes that signal to a receiver.
 * UpdateFromResources returns without change when the key cannot be read; otherwise it parses the
 * text and calls SetValue. Vector, matrix and colour texts that fail their sscanf check raise
 * before SetValue, so the editor keeps the value it had.
 */
#include "facet/forms/value_controls.h"

#include <cstdio>
#include <cstdlib>

#include "base/mime_object.h"
#include "core/errors.h"
#include "facet/app/ui_resources.h"

namespace Nelo::Facet::Dialogue {
namespace {

// The leading number of the text, 0 when there is none.
float ReadFloat(const String& text) { return static_cast<float>(std::strtod(text.c_str(), nullptr)); }
// strtol reads an optional sign and base-10 digits and stops at the first other character, so
// "1.5x" gives 1 and "abc" gives 0.
int ReadInt(const String& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }

}  // namespace

// EditColour

EditColour::EditColour(QWidget* parent, UiResources* store, const String& key, bool continuous)
    : Facet::EditColour(WidgetArguments{parent, String(), {}}, continuous, Colour{0, 0, 0, 1}), Item(store, key) {
    // The "2" and "1" prefixes are the codes that Qt's SIGNAL and SLOT macros put before a
    // signature.
    Bind(this, "2ChangedValue(const Colour&)", "1XSetValue(const Colour&)");
    UpdateFromResources();
}

EditColour::~EditColour() = default;

void EditColour::XSetValue(const Colour& colour) {
    // Each component is written with six decimals, so Colour(1, 0.5, 0, 1) stores "1.000000
    // 0.500000 0.000000 1.000000".
    StoreText(Format("%f %f %f %f", colour.red, colour.green, colour.blue, colour.alpha));
    Q_EMIT SendUpdate(key_);
}

void EditColour::ConnectUpdate(QObject* receiver, Slot slot) { ConnectSendUpdate(this, receiver, slot); }

void EditColour::UpdateFromResources() {
    String text;
    if (!ReadText(text)) return;
    // Starting from zeros means missing components read as 0, so "0 0 1" gives blue with alpha 0.
    // The check below refuses only a count of 0, which sscanf returns when the first token is no
    // number, as in "red".
    Colour result{0, 0, 0, 0};
    // An empty or blank text is no colour at all: zeros, no error.
    Assert(std::sscanf(text.c_str(), "%f %f %f %f", &result.red, &result.green, &result.blue, &result.alpha) != 0,
           "Assert failed: sscanf(value,\"%f %f %f %f\",&result.r,&result.g,&result.b,&result.a)");
    SetValue(result);
}

// EditFloat

EditFloat::EditFloat(QWidget* parent, UiResources* store, const String& key, bool continuous, const String& format)
    : EditNumber(WidgetArguments{parent, String(), {}}, continuous, 0, false, format), Item(store, key) {
    Bind(this, "2ChangedValue(float)", "1XSetValue(float)");
    UpdateFromResources();
}

EditFloat::~EditFloat() = default;

void EditFloat::XSetValue(float value) {
    // Nine significant digits are enough to read any float back unchanged; 0.1f, which a float
    // cannot hold exactly, stores as "0.100000001".
    StoreText(Format("%.9g", value));
    Q_EMIT SendUpdate(key_);
}

void EditFloat::ConnectUpdate(QObject* receiver, Slot slot) { ConnectSendUpdate(this, receiver, slot); }

void EditFloat::UpdateFromResources() {
    String text;
    // A missing key leaves the editor as it is. Any readable text sets a value, and that value is
    // 0 when the text starts with no number.
    if (ReadText(text)) SetValue(ReadFloat(text));
}

// EditInt

EditInt::EditInt(QWidget* parent, UiResources* store, const String& key, bool continuous)
    : EditNumber(WidgetArguments{parent, String(), {}}, continuous, 0, true, "%.3f"), Item(store, key) {
    Bind(this, "2ChangedValue(int)", "1XSetValue(int)");
    UpdateFromResources();
}

EditInt::~EditInt() = default;

void EditInt::XSetValue(int value) {
    // Plain decimal, which ReadInt reads back exactly.
    StoreText(Format("%d", value));
    Q_EMIT SendUpdate(key_);
}

void EditInt::ConnectUpdate(QObject* receiver, Slot slot) { ConnectSendUpdate(this, receiver, slot); }

void EditInt::UpdateFromResources() {
    String text;
    if (ReadText(text)) SetValue(ReadInt(text));
}

// EditLine

EditLine::EditLine(QWidget* parent, UiResources* store, const String& key, bool continuous)
    : Facet::EditLine(WidgetArguments{parent, String(), {}}, continuous, String()), Item(store, key) {
    Bind(this, "2ChangedValue(const String&)", "1XSetValue(const String&)");
    UpdateFromResources();
}

EditLine::~EditLine() = default;

void EditLine::XSetValue(const String& text) {
    StoreText(text);
    Q_EMIT SendUpdate(key_);
}

void EditLine::ConnectUpdate(QObject* receiver, Slot slot) { ConnectSendUpdate(this, receiver, slot); }

void EditLine::UpdateFromResources() {
    Resource* entry = nullptr;
    // Find returns the entry itself, so its kind can be checked before its text is taken. A
    // missing key changes nothing.
    if (!store_->Find(key_, entry)) return;
    switch (entry->Kind()) {
        case MIME_RESOURCES: SetValue("RESOURCES"); break;
        case MIME_MEMORY: SetValue("MEMORY"); break;
        default: SetValue(entry->Text()); break;
    }
}

// EditMatrix

EditMatrix::EditMatrix(QWidget* parent, UiResources* store, const String& key, bool continuous)
    : Facet::EditMatrix(WidgetArguments{parent, String(), {}}, continuous, Matrix(), "%.3f"), Item(store, key) {
    Bind(this, "2ChangedValue(const Matrix&)", "1XSetValue(const Matrix&)");
    UpdateFromResources();
}

EditMatrix::~EditMatrix() = default;

void EditMatrix::XSetValue(const Matrix& m) {
    // The entries go row by row, x[r][0..3] in order, with six decimals each, so a value smaller
    // than 0.0000005 is written as 0.000000. The double blanks between rows are matched by the
    // blanks in the reader's sscanf format.
    StoreText(Format("%f %f %f %f  %f %f %f %f  %f %f %f %f  %f %f %f %f", m.x[0][0], m.x[0][1], m.x[0][2],
                     m.x[0][3], m.x[1][0], m.x[1][1], m.x[1][2], m.x[1][3], m.x[2][0], m.x[2][1], m.x[2][2],
                     m.x[2][3], m.x[3][0], m.x[3][1], m.x[3][2], m.x[3][3]));
    Q_EMIT SendUpdate(key_);
}

void EditMatrix::ConnectUpdate(QObject* receiver, Slot slot) { ConnectSendUpdate(this, receiver, slot); }

void EditMatrix::UpdateFromResources() {
    String text;
    if (!ReadText(text)) return;
    Matrix result;
    // A reference to the array keeps the sixteen sscanf targets short, and they write straight
    // into result.
    float(&x)[4][4] = result.x;
    // All sixteen numbers must convert: "1 2 3" gives 3 and raises before SetValue, while numbers
    // after the sixteenth are ignored.
    Assert(std::sscanf(text.c_str(), "%f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f", &x[0][0], &x[0][1],
                       &x[0][2], &x[0][3], &x[1][0], &x[1][1], &x[1][2], &x[1][3], &x[2][0], &x[2][1], &x[2][2],
                       &x[2][3], &x[3][0], &x[3][1], &x[3][2], &x[3][3]) == 16,
           "Assert failed: sscanf(value,\"%f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f\", "
           "&result.x[0][0],&result.x[0][1],&result.x[0][2],&result.x[0][3], "
           "&result.x[1][0],&result.x[1][1],&result.x[1][2],&result.x[1][3], "
           "&result.x[2][0],&result.x[2][1],&result.x[2][2],&result.x[2][3], "
           "&result.x[3][0],&result.x[3][1],&result.x[3][2],&result.x[3][3])==16");
    SetValue(result);
}

// EditVector

EditVector::EditVector(QWidget* parent, UiResources* store, const String& key, bool continuous)
    : Facet::EditVector(WidgetArguments{parent, String(), {}}, continuous, Vector(0, 0, 0), "%.3f"),
      Item(store, key) {
    Bind(this, "2ChangedValue(const Vector&)", "1XSetValue(const Vector&)");
    UpdateFromResources();
}

EditVector::~EditVector() = default;

void EditVector::XSetValue(const Vector& v) {
    // Three %.9g values, so 1e-10f stores as "1.00000001e-10".
    StoreText(Format("%.9g %.9g %.9g", v.x, v.y, v.z));
    Q_EMIT SendUpdate(key_);
}

void EditVector::ConnectUpdate(QObject* receiver, Slot slot) { ConnectSendUpdate(this, receiver, slot); }

void EditVector::UpdateFromResources() {
    String text;
    if (!ReadText(text)) return;
    float x = 0, y = 0, z = 0;
    // Exactly three conversions are required: "1 2" gives 2 and raises, while "4 5 6 7" gives 3
    // and reads 4 5 6.
    Assert(std::sscanf(text.c_str(), "%f %f %f", &x, &y, &z) == 3,
           "Assert failed: sscanf(value,\"%f %f %f\",&x,&y,&z)==3");
    SetValue(Vector(x, y, z));
}

// FloatSlider

FloatSlider::FloatSlider(QWidget* parent, UiResources* store, const String& key, bool continuous,
                         const String& format, bool number_field_first)
    : Slider(WidgetArguments{parent, String(), {}}, false, continuous, 0, format, number_field_first),
      Item(store, key) {
    Bind(this, "2ChangedValue(float)", "1XSetValue(float)");
    UpdateFromResources();
}

FloatSlider::~FloatSlider() = default;

void FloatSlider::XSetValue(float value) {
    // This is the same nine-digit text as EditFloat, so either control reads the other's value
    // back.
    StoreText(Format("%.9g", value));
    Q_EMIT SendUpdate(key_);
}

void FloatSlider::ConnectUpdate(QObject* receiver, Slot slot) { ConnectSendUpdate(this, receiver, slot); }

void FloatSlider::UpdateFromResources() {
    String text;
    // This uses the same leading-number reading as the number fields, so "12abc" shows 12.
    if (ReadText(text)) SetValue(ReadFloat(text));
}

// IntSlider

IntSlider::IntSlider(QWidget* parent, UiResources* store, const String& key, bool continuous,
                     bool number_field_first)
    : Slider(WidgetArguments{parent, String(), {}}, true, continuous, 0, String(), number_field_first),
      Item(store, key) {
    Bind(this, "2ChangedValue(int)", "1XSetValue(int)");
    UpdateFromResources();
}

IntSlider::~IntSlider() = default;

void IntSlider::XSetValue(int value) {
    StoreText(Format("%d", value));
    Q_EMIT SendUpdate(key_);
}

void IntSlider::ConnectUpdate(QObject* receiver, Slot slot) { ConnectSendUpdate(this, receiver, slot); }

void IntSlider::UpdateFromResources() {
    String text;
    if (ReadText(text)) SetValue(ReadInt(text));
}

}  // namespace Nelo::Facet::Dialogue
