/*
 * Paints a horizontal bar and maps between values and pixel columns, linearly or by log10 when log
 * spacing is on and both ends of the ui range are positive. A press or drag turns a column into a
 * value through PositionToValue, then snaps it to ticks, wraps or clamps it, and hands it to
 * ChangeTo, which stores, repaints and emits. The setters store silently and repaint only on a
 * real change, which the Change helpers report. Paint draws in a fixed order so later layers lie
 * on top: ramp, filled bar, ticks, zero and default lines, outline, integer notches, end arrows,
 * value mark.
 */
#include "facet/forms/slider_bar.h"

#include <cmath>

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include "facet/forms/edit_number.h"
#include "facet/qt/paint_guard.h"

namespace Nelo::Facet {
namespace {

constexpr int DARKER = 110;  // the shade and the derived tick colour
// A drag across the full width moves the value by this fraction of the ui span: width 100, span
// 10, dx 20 gives 0.2 × 10 × 0.05 = 0.1.
constexpr float SLOW_DRAG = 0.05f;  // of the shown span per width dragged
// Keeps log10 finite when the value is zero or negative.
constexpr float LOG_FLOOR = 1e-9f;
// Channel indices of EditColour, in the order SetRamp lists them.
constexpr int HUE_CHANNEL = 3, SATURATION_CHANNEL = 4, BRIGHTNESS_CHANNEL = 5, LAST_CHANNEL = 6;

bool RangeDiffers(const Range<float>& a, const Range<float>& b) { return Differs(a.min, b.min) || Differs(a.max, b.max); }

// The value held within 0..1; NaN gives 0.
float Unit(float t) { return t > 1 ? 1.0f : (t > 0 ? t : 0.0f); }

Colour3<float> RgbOf(const ColourTile::EditColour& colour) { return {colour.red, colour.green, colour.blue}; }

// Returns whether the field was altered, so setters call update only on a real change; floats use
// the overload below, which compares with Differs instead of ==.
template <typename T>
bool Change(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    return true;
}

bool Change(float& field, float value) {
    if (!Differs(field, value)) return false;
    field = value;
    return true;
}

}  // namespace

SliderBar::SliderBar(const WidgetArguments& arguments, float value) : Window(arguments), value_(value) {
    // The erase colour, as Qt's widgets fill their background with it.
    setAutoFillBackground(true);
    // The shade comes from the palette at construction, and the tick colour is derived from the
    // default bar colour, so the zero line has a colour before any SetBarColour call.
    shade_ = palette().color(QPalette::Window).darker(DARKER);
    bar_tick_colour_ = bar_colour_.darker(DARKER);
    size_hint_ = QSize(120, 20);
    minimum_size_hint_ = QSize(10, 10);
}

SliderBar::~SliderBar() = default;

// Log spacing needs both ends positive, because log10 of zero or a negative end is not finite;
// otherwise the mapping is linear.
bool SliderBar::LogSpaced() const { return log_space_ && ui_range_.min > 0 && ui_range_.max > 0; }

// The fraction t is pinned to 0..1 by Unit, so out-of-range values land on the end columns. Range
// 0..10, width 101, value 2.5: t = 0.25, column 25. Log range 1..100, value 10: t = (1 − 0) / 2 =
// 0.5. An empty range leaves t at 0.
int SliderBar::ValueToPosition(float value) const {
    float t = 0;
    if (LogSpaced()) {
        const float low = std::log10(ui_range_.min), high = std::log10(ui_range_.max);
        if (low != high) t = (std::log10(std::max(value, LOG_FLOOR)) - low) / (high - low);
    } else if (ui_range_.min != ui_range_.max) {
        t = (value - ui_range_.min) / (ui_range_.max - ui_range_.min);
    }
    return int(std::trunc(Unit(t) * float(width() - 1)));
}

float SliderBar::PositionToValue(int x) const {
    // A one-pixel bar gives t = 0, which avoids dividing by zero. The result is not clamped, so
    // columns past the edges give values outside the range. Range 0..10, width 101, x = 25: value
    // 2.5.
    const float t = width() == 1 ? 0.0f : float(x) / float(width() - 1);
    if (LogSpaced()) {
        const float low = std::log10(ui_range_.min), high = std::log10(ui_range_.max);
        return std::pow(10.0f, low + t * (high - low));
    }
    return ui_range_.min + t * (ui_range_.max - ui_range_.min);
}

float SliderBar::WrapInto(float value, const Range<float>& range) {
    // When min > max the value is returned as it is; a zero span collapses to min. Range 0..1:
    // 1.25 gives 0.25, -0.25 gives 0.75, and 1 itself gives 0.
    if (range.min > range.max) return value;
    const float span = range.max - range.min;
    if (!(span > 0)) return range.min;
    const float u = (value - range.min) / span;
    return range.min + (u - std::floor(u)) * span;
}

void SliderBar::ChangeTo(float value) {
    if (!Change(value_, value)) return;
    update();
    Q_EMIT ChangedValue(value_);
    // The int form rounds halves upward: 2.5 gives 3, but -2.5 gives floor(-2.0) = -2.
    Q_EMIT ChangedValue(TruncateToInt(std::floor(value_ + 0.5f)));
}

void SliderBar::SetValueFromPosition(int x, bool control) {
    float value = PositionToValue(x);
    // Ticks snap unless Control is held, and forced ticks snap even then. Step 0.5, value 1.3:
    // floor(2.6 + 0.5) × 0.5 = 1.5.
    if (((ticks_ && !control) || force_ticks_) && tick_step_ > 0)
        value = std::floor(value / tick_step_ + 0.5f) * tick_step_;
    // Wrapping always uses the hard range; clamping uses the hard range with Control and the ui
    // range otherwise.
    if (wrap_)
        value = WrapInto(value, hard_range_);
    else
        value = ClampToRange(value, control ? hard_range_ : ui_range_);
    ChangeTo(value);
}

void SliderBar::mousePressEvent(QMouseEvent* event) {
    switch (event->button()) {
    case Qt::LeftButton:
        // The drag is registered with DragValue as its slot, then the press point itself sets the
        // value, so a click without a move still jumps.
        StartDrag(this, SLOT(DragValue(QMouseEvent*,QMouseEvent*)), event);
        SetValueFromPosition(event->position().toPoint().x(), StateBefore(*event).Has(Qt::ControlModifier));
        break;
    case Qt::MiddleButton:
        // A middle press only starts the slow drag; the value changes on the following moves.
        StartDrag(this, SLOT(DragSlowly(QMouseEvent*,QMouseEvent*)), event);
        break;
    case Qt::RightButton:
        // A right click restores the default and emits only if that differs from the held value.
        ChangeTo(default_value_);
        break;
    default:
        break;
    }
}

void SliderBar::DragValue(QMouseEvent* event, QMouseEvent*) {
    SetValueFromPosition(event->position().toPoint().x(), StateBefore(*event).Has(Qt::ControlModifier));
}

void SliderBar::DragSlowly(QMouseEvent* event, QMouseEvent* last_event) {
    // Forced ticks disable the slow drag, so the value cannot leave the tick grid this way.
    if (force_ticks_) return;
    const Range<float>& range = StateBefore(*event).Has(Qt::ControlModifier) ? hard_range_ : ui_range_;
    const float dx = float(event->position().toPoint().x() - last_event->position().toPoint().x());
    const float step = dx / float(width());
    float value = 0;
    // In log spacing the move is made on log10 of the value, and the result is clamped, never
    // wrapped. Range 1..100 is a span of 2 decades; a full-width drag adds 0.1 decade.
    if (LogSpaced()) {
        const float span = std::log10(ui_range_.max) - std::log10(ui_range_.min);
        value = ClampToRange(std::pow(10.0f, std::log10(std::max(value_, LOG_FLOOR)) + step * span * SLOW_DRAG), range);
    } else {
        // A reversed range gives a span of zero, so the drag does nothing.
        const float span = ui_range_.min <= ui_range_.max ? ui_range_.max - ui_range_.min : 0.0f;
        value = value_ + step * span * SLOW_DRAG;
        value = wrap_ ? WrapInto(value, range) : ClampToRange(value, range);
    }
    ChangeTo(value);
    // The next move counts from here.
    OverwriteDragEvent(last_event, *event);
}

void SliderBar::SetValue(float value) {
    // Silent and neither clamped nor snapped; only a real change repaints.
    if (Change(value_, value)) update();
}

void SliderBar::SetValue(int value) { SetValue(float(value)); }

void SliderBar::SetRange(const Range<float>& ui_range) { SetRange(ui_range, ui_range); }

void SliderBar::SetRange(const Range<float>& ui_range, const Range<float>& hard_range) {
    bool changed = false;
    // Each range is compared and stored on its own, but at most one repaint follows.
    if (RangeDiffers(ui_range, ui_range_)) changed = true, ui_range_ = ui_range;
    if (RangeDiffers(hard_range, hard_range_)) changed = true, hard_range_ = hard_range;
    if (changed) update();
}

void SliderBar::SetBarColour() {
    // Turns off the custom colour while keeping the stored colours for a later call.
    if (Change(custom_bar_colour_, false)) update();
}

void SliderBar::SetBarColour(QColor bar_colour) { SetBarColour(bar_colour, bar_colour.darker(DARKER)); }

void SliderBar::SetBarColour(QColor bar_colour, QColor bar_tick_colour) {
    // Change sits before "|| changed" so every Change is evaluated; reversing the operands would
    // skip later stores once an earlier one had changed.
    bool changed = Change(custom_bar_colour_, true);
    changed = Change(bar_colour_, bar_colour) || changed;
    changed = Change(bar_tick_colour_, bar_tick_colour) || changed;
    if (changed) update();
}

void SliderBar::SetDefaultValue(float default_value) {
    if (Change(default_value_, default_value)) update();
}

void SliderBar::SetLogSpace() { SetLogSpace(true); }

void SliderBar::SetLogSpace(bool log_space) {
    if (Change(log_space_, log_space)) update();
}

void SliderBar::SetTicks() {
    if (Change(ticks_, false)) update();
}

void SliderBar::SetTicks(float tick_step) { SetTicks(tick_step, 1, false); }

void SliderBar::SetTicks(float tick_step, int tick_major) { SetTicks(tick_step, tick_major, false); }

void SliderBar::SetTicks(float tick_step, int tick_major, bool force_ticks) {
    bool changed = Change(ticks_, true);
    changed = Change(tick_step_, tick_step) || changed;
    changed = Change(tick_major_, tick_major) || changed;
    changed = Change(force_ticks_, force_ticks) || changed;
    if (changed) update();
}

// Sets step 1 and forced ticks, so every mouse value snaps to a whole number, and switches tick
// drawing from lines to notches.
void SliderBar::SelectInteger() {
    bool changed = Change(integer_selection_, true);
    changed = Change(force_ticks_, true) || changed;
    changed = Change(tick_step_, 1.0f) || changed;
    changed = Change(tick_major_, 1) || changed;
    if (changed) update();
}

void SliderBar::SetRamp() { SetRamp(-1); }

void SliderBar::SetRamp(int ramp) {
    if (Change(ramp_, ramp)) update();
}

void SliderBar::SetRampEditColour(const EditColour& edit_colour) {
    if (!edit_colour.DiffersFrom(edit_colour_)) return;
    edit_colour_ = edit_colour;
    update();
}

void SliderBar::SetWrap() { SetWrap(true); }

// No repaint: wrapping affects only mouse input.
void SliderBar::SetWrap(bool wrap) { wrap_ = wrap; }

// Ticks are looked for between columns 1 and w − 2, inside the outline; first and last are tick
// indices. Range 0..10, width 101, step 1: PositionToValue(1) = 0.1 gives first = 1,
// PositionToValue(99) = 9.9 gives last = 9, so ticks 1 to 9 are returned and those on the ends are
// left out.
std::vector<SliderBar::Tick> SliderBar::VisibleTicks() const {
    std::vector<Tick> ticks;
    if (!(tick_step_ > 0) || width() < 3) return ticks;
    const int major = std::max(tick_major_, 1);
    const double first = std::ceil(double(PositionToValue(1)) / tick_step_);
    const double last = std::floor(double(PositionToValue(width() - 2)) / tick_step_);
    if (!(first <= last)) return ticks;
    // With logarithmic spacing only the major ticks are drawn: count and
    // visit the multiples of the major count alone.
    const bool majors_only = LogSpaced();
    const double stride = majors_only ? major : 1;
    const double from = std::ceil(first / stride), to = std::floor(last / stride);
    // More ticks than columns would be unreadable, so none are returned.
    if (!(to - from + 1 <= double(width()))) return ticks;
    for (double j = from; j <= to; ++j) {
        const double i = j * stride;
        // A tick is major when its index is a multiple of the major count.
        ticks.push_back({float(i * tick_step_), std::fmod(i, double(major)) == 0});
    }
    return ticks;
}

void SliderBar::paintEvent(QPaintEvent*) {
    PaintGuarded([&] { Paint(); });
}

void SliderBar::Paint() {
    QPainter painter(this);
    const int w = width(), h = height();
    const QColor erase = palette().color(QPalette::Window);
    const QColor dark = palette().color(QPalette::Dark);
    const auto line = [&](const QColor& colour, int x0, int y0, int x1, int y1) {
        painter.setPen(colour);
        painter.drawLine(x0, y0, x1, y1);
    };
    // The filled bar spans from zero to the value in either direction; inside picks contrasting
    // colours for marks drawn over it.
    const int zero = ValueToPosition(0), at = ValueToPosition(value_);
    const int lo = std::min(zero, at), hi = std::max(zero, at);
    const auto inside = [&](int x) { return x >= lo && x <= hi; };

    // 1. The colour ramp of one channel.
    if (ramp_ >= 0 && ramp_ <= LAST_CHANNEL) {
        QColor colour(0, 0, 0);
        for (int x = 1; x <= w - 2; ++x) {
            // For the hue ramp, hue runs across the bar with saturation and brightness kept.
            const float t = float(x) / float(w);
            Colour3<float> rgb;
            if (ramp_ == HUE_CHANNEL) {
                rgb = HsvToRgb(t, edit_colour_.saturation, edit_colour_.brightness);
            } else {
                // Other channels interpolate in RGB between copies of the colour with that channel
                // set to 0 and to 1; saturation and brightness ends go through HsvToRgb first, and
                // alpha ends share their RGB, so an alpha ramp is flat.
                EditColour ends[2] = {edit_colour_, edit_colour_};
                Colour3<float> end_rgb[2];
                for (int e = 0; e < 2; ++e) {
                    ends[e][ramp_] = float(e);
                    end_rgb[e] = ramp_ == SATURATION_CHANNEL || ramp_ == BRIGHTNESS_CHANNEL
                                     ? HsvToRgb(ends[e].hue, ends[e].saturation, ends[e].brightness)
                                     : RgbOf(ends[e]);
                }
                rgb = {end_rgb[0].red + t * (end_rgb[1].red - end_rgb[0].red),
                       end_rgb[0].green + t * (end_rgb[1].green - end_rgb[0].green),
                       end_rgb[0].blue + t * (end_rgb[1].blue - end_rgb[0].blue)};
            }
            SetRgb(colour, rgb.red, rgb.green, rgb.blue);
            line(colour, x, 1, x, h - 2);
        }
    }
    // 2. The filled bar between 0 and the value.
    if (custom_bar_colour_) painter.fillRect(lo, 1, hi - lo, h - 2, bar_colour_);
    const std::vector<Tick> ticks = ticks_ ? VisibleTicks() : std::vector<Tick>();
    // 3. Ticks.
    if (!integer_selection_) {
        for (const Tick& tick : ticks) {
            const int x = ValueToPosition(tick.value);
            // Major ticks are longer: at h = 20, majors run from row 3 to 16 and minors from row 6
            // to 13.
            const int inset = tick.major ? h / 6 : h / 3;
            line(custom_bar_colour_ && inside(x) ? bar_tick_colour_ : shade_, x, inset, x, h - 1 - inset);
        }
    }
    // 4. The zero line and 5. the default mark.
    line(bar_tick_colour_, zero, 1, zero, h - 2);
    const int mark = ValueToPosition(default_value_);
    line(inside(mark) ? bar_tick_colour_ : shade_, mark, 1, mark, h - 2);
    // 6. The outline.
    painter.setPen(dark);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, w - 1, h - 1);
    // 7. Integer ticks: notches cut into the top and bottom edges.
    if (integer_selection_) {
        // The notch depth is h/6, at most 3. Each tick erases a wedge from both edges and then
        // outlines it with dark points; the -k pass is skipped at k = 0 so the centre column is
        // not drawn twice.
        const int n = std::min(h / 6, 3);
        for (const Tick& tick : ticks) {
            const int x = ValueToPosition(tick.value);
            for (int k = 0; k < n; ++k) {
                for (int dx : {k, -k}) {
                    if (dx == -k && k == 0) continue;
                    line(erase, x + dx, 0, x + dx, n - k - 1);
                    line(erase, x + dx, h - n + k, x + dx, h - 1);
                }
            }
            painter.setPen(dark);
            for (int k = 0; k < n; ++k) {
                for (int dx : {k, -k}) {
                    painter.drawPoint(x + dx, n - k);
                    painter.drawPoint(x + dx, h - n + k - 1);
                }
            }
        }
    }
    // 8. Arrows at the ends that a drag with Control can pass.
    const int q = h / 4, a = 2 * q;
    const auto arrow = [&](int edge, int inward) {
        for (int i = 0; i < q; ++i) {
            const int x = edge + inward * i;
            line(erase, x, 0, x, a - 2 * i - 1);
            line(erase, x, h - a + 2 * i, x, h - 1);
            line(dark, x + inward, a - 2 * i - 2, x + inward, a - 2 * i - 1);
            line(dark, x + inward, h - a + 2 * i + 1, x + inward, h - a + 2 * i);
        }
    };
    if (hard_range_.min < ui_range_.min) arrow(0, 1);
    if (ui_range_.max < hard_range_.max) arrow(w - 1, -1);
    // 9. The value mark.
    if (ui_range_.min <= value_ && value_ <= ui_range_.max) {
        line(Qt::black, at, 1, at, h - 2);
        line(Qt::white, at, 5, at, h - 6);
    }
}

}  // namespace Nelo::Facet
