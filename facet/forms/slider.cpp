/*
 * Builds one row holding a SliderBar and an EditNumber, with the number field placed before or
 * after the bar, and connects each one's change signal to a private slot picked by the integer
 * flag. Every slot funnels into Take, which stores the value, pushes it into the other widget and
 * emits both signal forms. SetValue updates both widgets without emitting, and SetRange gives the
 * bar its ranges while bounding the number field. The value_ member is the shared record that lets
 * repeated values stop early.
 */
#include "facet/forms/slider.h"

#include <QtWidgets/QHBoxLayout>

#include "facet/forms/edit_number.h"
#include "facet/forms/slider_bar.h"
#include "facet/qt/qt_string.h"

namespace Nelo::Facet {

Slider::Slider(const WidgetArguments& arguments, bool integer, bool continuous, float value, const String& format,
               bool number_field_first)
    : QWidget(arguments.parent), value_(value), integer_(integer) {
    setObjectName(ToQString(arguments.name));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The lambda lets the number field go before or after the bar in the layout; number_ must
    // exist before the connect calls below use it.
    const auto add_number = [&] {
        number_ = new EditNumber({this, "text"}, continuous, value, integer, format);
        layout->addWidget(number_);
    };
    if (number_field_first) add_number();
    bar_ = new SliderBar({this, "bar"}, value);
    layout->addWidget(bar_);
    if (!number_field_first) add_number();
    // An integer slider connects the int overloads, so only whole values reach Take; otherwise the
    // float ones are connected.
    if (integer) {
        bar_->SelectInteger();
        connect(bar_, qOverload<int>(&SliderBar::ChangedValue), this, qOverload<int>(&Slider::BarChangedValue));
        connect(number_, qOverload<int>(&EditNumber::ChangedValue), this, qOverload<int>(&Slider::TextChangedValue));
    } else {
        connect(bar_, qOverload<float>(&SliderBar::ChangedValue), this, qOverload<float>(&Slider::BarChangedValue));
        connect(number_, qOverload<float>(&EditNumber::ChangedValue), this,
                qOverload<float>(&Slider::TextChangedValue));
    }
}

Slider::~Slider() = default;

void Slider::SetRange(const Range<float>& ui_range) {
    bar_->SetRange(ui_range);
    number_->SetBounds(ui_range);
}

void Slider::SetRange(const Range<float>& ui_range, const Range<float>& hard_range) {
    bar_->SetRange(ui_range, hard_range);
    number_->SetBounds(hard_range);
}

void Slider::Take(float value, bool from_bar) {
    // A value equal to the held one ends here, so neither widget is touched and nothing is
    // emitted.
    if (!Differs(value, value_)) return;
    value_ = value;
    // Only the widget that did not report the value is updated, using the int overload in integer
    // mode.
    if (from_bar) {
        if (integer_)
            number_->SetValue(TruncateToInt(value_));
        else
            number_->SetValue(value_);
    } else {
        if (integer_)
            bar_->SetValue(TruncateToInt(value_));
        else
            bar_->SetValue(value_);
    }
    Q_EMIT ChangedValue(value_);
    // The int form truncates toward zero: 2.7 gives 2 and -2.7 gives -2.
    Q_EMIT ChangedValue(TruncateToInt(value_));
}

void Slider::BarChangedValue(int value) { Take(float(value), true); }
void Slider::BarChangedValue(float value) { Take(value, true); }
void Slider::TextChangedValue(int value) { Take(float(value), false); }
void Slider::TextChangedValue(float value) { Take(value, false); }

// Silent: both widgets are updated, but no ChangedValue is emitted.
void Slider::SetValue(float value) {
    if (!Differs(value, value_)) return;
    value_ = value;
    bar_->SetValue(value);
    number_->SetValue(value);
}

void Slider::SetValue(int value) {
    if (!Differs(float(value), value_)) return;
    value_ = float(value);
    bar_->SetValue(value);
    number_->SetValue(value);
}

}  // namespace Nelo::Facet
