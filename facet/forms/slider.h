#pragma once
// A slider bar and a number field in one row ("bar" and "text"), kept in
// step: a change in either sets the other and is reported once.

#include <QtWidgets/QWidget>

#include "core/range.h"
#include "core/string.h"
#include "facet/qt/widget_arguments.h"

namespace Nelo::Facet {

class EditNumber;
class SliderBar;

class Slider : public QWidget {
    Q_OBJECT

public:
    // The continuous flag and the format go to the number field; an integer
    // slider selects whole numbers on its bar.
    Slider(const WidgetArguments& arguments, bool integer, bool continuous, float value, const String& format,
           bool number_field_first);
    ~Slider() override;

    float Value() const { return value_; }
    bool Integer() const { return integer_; }
    SliderBar* Bar() const { return bar_; }
    EditNumber* NumberField() const { return number_; }

    // The bar's ranges; the number field is bounded by the hard range.
    void SetRange(const Range<float>& ui_range);
    void SetRange(const Range<float>& ui_range, const Range<float>& hard_range);

public Q_SLOTS:
    // Silent.
    void SetValue(int value);
    void SetValue(float value);

private Q_SLOTS:
    void BarChangedValue(int value);
    void BarChangedValue(float value);
    void TextChangedValue(int value);
    void TextChangedValue(float value);

Q_SIGNALS:
    // The int form is truncated toward zero.
    void ChangedValue(float value);
    void ChangedValue(int value);

private:
    // Takes a value that one widget reports, sets the other and emits.
    void Take(float value, bool from_bar);

    float value_ = 0;
    bool integer_ = false;
    SliderBar* bar_ = nullptr;
    EditNumber* number_ = nullptr;
};

}  // namespace Nelo::Facet
