#pragma once
// A painted horizontal bar that shows one number between the ends of a range
// and sets it with the mouse: a left press jumps to the pointer and a drag
// follows it, a middle drag moves the value slowly (the whole width is 5 % of
// the shown span), a right click restores the default.
//
// Two ranges: the one drawn on the bar, and a hard range that a drag with
// Control may reach. Values may snap to ticks, be spaced logarithmically and
// wrap around; the bar may draw a filled bar, ticks, a default mark and a
// colour ramp of one channel of a colour.

#include <vector>

#include <QtGui/QColor>

#include "core/range.h"
#include "facet/forms/colour_tile.h"
#include "facet/window/window.h"

namespace Nelo::Facet {

class SliderBar : public Window {
    Q_OBJECT

public:
    using EditColour = ColourTile::EditColour;

    SliderBar(const WidgetArguments& arguments, float value);
    ~SliderBar() override;

    float Value() const { return value_; }
    const Range<float>& UiRange() const { return ui_range_; }
    const Range<float>& HardRange() const { return hard_range_; }
    float DefaultValue() const { return default_value_; }
    bool Ticks() const { return ticks_; }
    float TickStep() const { return tick_step_; }
    int TickMajor() const { return tick_major_; }
    bool ForceTicks() const { return force_ticks_; }
    bool IntegerSelection() const { return integer_selection_; }
    bool CustomBarColour() const { return custom_bar_colour_; }
    QColor BarColour() const { return bar_colour_; }
    QColor BarTickColour() const { return bar_tick_colour_; }
    QColor Shade() const { return shade_; }
    int Ramp() const { return ramp_; }
    const EditColour& RampEditColour() const { return edit_colour_; }
    bool Wrap() const { return wrap_; }
    bool LogSpace() const { return log_space_; }

    // The pixel column of a value on the bar, pinned to its ends.
    int ValueToPosition(float value) const;
    // Sets the value from a pixel column, as a press or a drag does: snapped,
    // wrapped or clamped (to the hard range with Control), and signalled
    // when it changed.
    void SetValueFromPosition(int x, bool control);

public Q_SLOTS:
    // Silent, neither clamped nor snapped.
    void SetValue(float value);
    void SetValue(int value);
    // Both ranges.
    void SetRange(const Range<float>& ui_range);
    void SetRange(const Range<float>& ui_range, const Range<float>& hard_range);
    // Without the custom bar colour no filled bar is drawn.
    void SetBarColour();
    void SetBarColour(QColor bar_colour);
    void SetBarColour(QColor bar_colour, QColor bar_tick_colour);
    void SetDefaultValue(float default_value);
    void SetLogSpace();
    void SetLogSpace(bool log_space);
    // No arguments: no ticks.
    void SetTicks();
    void SetTicks(float tick_step);
    void SetTicks(float tick_step, int tick_major);
    void SetTicks(float tick_step, int tick_major, bool force_ticks);
    // Whole numbers only: forced ticks of 1, drawn as notches.
    void SelectInteger();
    // No arguments: no ramp.
    void SetRamp();
    // 0 red, 1 green, 2 blue, 3 hue, 4 saturation, 5 brightness, 6 alpha.
    void SetRamp(int ramp);
    void SetRampEditColour(const EditColour& edit_colour);
    void SetWrap();
    void SetWrap(bool wrap);

private Q_SLOTS:
    void DragValue(QMouseEvent* event, QMouseEvent* last_event);
    void DragSlowly(QMouseEvent* event, QMouseEvent* last_event);

Q_SIGNALS:
    // After a change with the mouse, in this order; the int form rounds
    // halves upward.
    void ChangedValue(float value);
    void ChangedValue(int value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Tick {
        float value;
        bool major;
    };
    bool LogSpaced() const;
    // The value at a pixel column, before snapping and clamping.
    float PositionToValue(int x) const;
    // Wraps the value into a closed range; a partly open one leaves it.
    static float WrapInto(float value, const Range<float>& range);
    void ChangeTo(float value);
    // The ticks the bar shows, none when there would be more than columns.
    std::vector<Tick> VisibleTicks() const;
    void Paint();

    QColor shade_;
    bool custom_bar_colour_ = false;
    QColor bar_colour_{0, 0, 128};
    Range<float> ui_range_{0, 1};
    Range<float> hard_range_{0, 1};
    float value_ = 0;
    bool ticks_ = false;
    float tick_step_ = 1;
    int tick_major_ = 1;
    QColor bar_tick_colour_;
    bool force_ticks_ = false;
    float default_value_ = 0;
    bool integer_selection_ = false;
    int ramp_ = -1;
    EditColour edit_colour_;
    bool wrap_ = false;
    bool log_space_ = false;
};

}  // namespace Nelo::Facet
