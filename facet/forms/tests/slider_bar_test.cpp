// The slider bar and the slider: positions and values, snapping, logarithmic
// spacing, wrapping, slow drags, the default, and what the bar paints.

#include <cfloat>
#include <cmath>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

#include "facet/forms/edit_number.h"
#include "facet/forms/slider.h"
#include "facet/forms/slider_bar.h"
#include "facet/forms/tests/support/value_signals.h"
#include "facet/qt/qt_string.h"

namespace Nelo::Facet {
namespace {
namespace slider_bar_test {

// The expectations below read the log as entries such as f:2.6 and i:3, one per value signal.
template <typename Widget>
using Emitted = testing::ValueSignals<Widget>;

// Sends a mouse event to the widget as Qt would deliver it.
void Mouse(QWidget& widget, QEvent::Type type, Qt::MouseButton button, int x,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // A press carries its button in both fields, a release holds no buttons, and a move names no
    // triggering button, as Qt delivers them. Every event lands at the widget's vertical middle.
    Qt::MouseButtons buttons = button;
    if (type == QEvent::MouseButtonRelease) buttons = Qt::NoButton;
    if (type == QEvent::MouseMove) button = Qt::NoButton;
    const QPointF at(x, widget.height() / 2);
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, buttons, modifiers);
    // sendEvent delivers at once, so the widget has handled the event by the time Mouse returns.
    QApplication::sendEvent(&widget, &event);
}

// Sends a press at the first x, a move to each later x and a release at the last x; a single x
// gives a press and a release on the same spot.
void Drag(QWidget& widget, Qt::MouseButton button, std::initializer_list<int> xs,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    auto x = xs.begin();
    Mouse(widget, QEvent::MouseButtonPress, button, *x, modifiers);
    for (++x; x != xs.end(); ++x) {
        // Moves carry the held button in their buttons.
        const QPointF at(*x, widget.height() / 2);
        QMouseEvent move(QEvent::MouseMove, at, widget.mapToGlobal(at), Qt::NoButton, button, modifiers);
        QApplication::sendEvent(&widget, &move);
    }
    Mouse(widget, QEvent::MouseButtonRelease, button, *(xs.end() - 1), modifiers);
}

struct Bar : SliderBar {
    // With a width of 101, positions 0 to 100 cover the shown range, so on 0..1 each pixel is 0.01
    // and x = 50 gives 0.5.
    explicit Bar(int width, float value = 0, int height = 20) : SliderBar({}, value) { resize(width, height); }
};

TEST(SliderBarTest, APressSetsTheValueAtThePointer) {
    // Without Control the value stays in the shown range, so x = 150 gives 1. With Control the
    // same x continues at 0.01 per pixel into the hard range, reaching 1.5, until the hard bounds
    // clamp it: 100000 gives 200 and −20 gives 0. A hard minimum of FLT_MAX leaves the lower side
    // open, so −50 reaches −0.5.
    const struct {
        Range<float> ui, hard;
        int x;
        bool control;
        float value;
    } cases[] = {
        {{0, 1}, {0, 1}, 0, false, 0},         {{0, 1}, {0, 1}, 50, false, 0.5f},
        {{0, 1}, {0, 1}, 100, false, 1},       {{0, 1}, {0, 1}, 150, false, 1},  // clamped
        {{0, 1}, {0, 200}, 150, true, 1.5f},   {{0, 1}, {0, 200}, 150, false, 1},
        {{0, 1}, {0, 200}, 100000, true, 200}, {{0, 1}, {0, 200}, -20, true, 0},
        {{0, 1}, {FLT_MAX, 5}, -50, true, -0.5f},  // the hard range has no lower bound
    };
    for (const auto& c : cases) {
        Bar bar(101, 0.25f);
        bar.SetRange(c.ui, c.hard);
        Drag(bar, Qt::LeftButton, {c.x}, c.control ? Qt::ControlModifier : Qt::NoModifier);
        EXPECT_FLOAT_EQ(bar.Value(), c.value) << c.x << (c.control ? " with Control" : "");
    }
    // A drag follows the pointer beyond the edge.
    Bar bar(101);
    // The last move, to 300, is past the right end, and the value clamps at 1.
    Drag(bar, Qt::LeftButton, {10, 60, 300});
    EXPECT_EQ(bar.Value(), 1);
}

// Position 40 is 0.4, which snaps to the nearest tick, 0.5, on a 0.25 step. Control keeps 0.4 only
// when the ticks are not forced.
TEST(SliderBarTest, TicksSnapUnlessControlIsHeldOrTheyAreForced) {
    const struct {
        bool force;
        bool control;
        float value;
    } cases[] = {{false, false, 0.5f}, {false, true, 0.4f}, {true, true, 0.5f}, {true, false, 0.5f}};
    for (const auto& c : cases) {
        Bar bar(101);
        bar.SetTicks(0.25f, 1, c.force);
        bar.SetValueFromPosition(40, c.control);
        EXPECT_FLOAT_EQ(bar.Value(), c.value) << c.force << c.control;
    }    // A step of 0 or below does not snap.
    for (float step : {0.0f, -0.25f}) {
        Bar bar(101);
        bar.SetTicks(step, 1, true);
        bar.SetValueFromPosition(40, false);
        EXPECT_FLOAT_EQ(bar.Value(), 0.4f) << step;
    }
}

// Position 100 gives the shown maximum, which is then wrapped into the hard range: 1.25 − 1 =
// 0.25, exactly 1 wraps to 0, and 3 minus two widths of 1..2 is 1. A hard range open at one end
// leaves 1.25 as is.
TEST(SliderBarTest, WrappingTakesTheValueIntoTheHardRange) {
    const struct {
        Range<float> ui, hard;
        float value;
    } cases[] = {
        {{0, 1.25f}, {0, 1}, 0.25f},   // 1.25 wraps to 0.25
        {{0, 1}, {0, 1}, 0},           // exactly 1 wraps to 0
        {{0, 3}, {1, 2}, 1},           // two whole turns above 1
        {{0, 1.25f}, {0, -FLT_MAX}, 1.25f},  // a partly open range leaves the value
    };
    for (const auto& c : cases) {
        Bar bar(101, 0.5f);
        bar.SetRange(c.ui, c.hard);
        bar.SetWrap();
        bar.SetValueFromPosition(100, false);
        EXPECT_FLOAT_EQ(bar.Value(), c.value) << c.ui.max << " in " << c.hard.min << ".." << c.hard.max;
    }
}

// On 0.001..1000 the base-10 logarithm runs from −3 to 3, so 1 (log 0) falls in the middle at
// position 50, and position 100 maps back to 1000.
TEST(SliderBarTest, LogarithmicSpacingHasOneInTheMiddle) {
    Bar bar(101);
    bar.SetRange({0.001f, 1000});
    bar.SetLogSpace();
    EXPECT_EQ(bar.ValueToPosition(1), 50);
    EXPECT_EQ(bar.ValueToPosition(0), 0);  // pinned to the left end
    bar.SetValueFromPosition(50, false);
    EXPECT_FLOAT_EQ(bar.Value(), 1);
    bar.SetValueFromPosition(100, false);
    EXPECT_NEAR(bar.Value(), 1000, 0.01);
    // A bound of 0 or below spaces linearly.
    bar.SetRange({0, 1000});
    // With a lower bound of 0 the spacing is linear: 500 of 1000 is position 50.
    EXPECT_EQ(bar.ValueToPosition(500), 50);
}

// A middle-button drag across the full width moves 5% of the span: 200 pixels on 0..10 add 0.5,
// taking 5 to 5.5.
TEST(SliderBarTest, ASlowDragAcrossTheWidthMovesFivePercentOfTheSpan) {
    Bar bar(200, 5);
    bar.SetRange({0, 10});
    Emitted<SliderBar> emitted(bar);
    Drag(bar, Qt::MiddleButton, {0, 50, 100, 150, 200});
    EXPECT_NEAR(bar.Value(), 5.5f, 1e-5);
    EXPECT_EQ(emitted.log.size(), 8u);
    // Back and beyond the end: clamped to the shown range, or the hard one with Control.
    bar.SetRange({0, 10}, {0, 100});
    bar.SetValue(9.9f);
    // 600 pixels are three widths, or +1.5. From 9.9 that would reach 11.4, but the value clamps
    // to the shown maximum of 10. With Control, the next drag starts from 10 and ends at 11.5,
    // inside the hard range 0..100.
    Drag(bar, Qt::MiddleButton, {0, 200, 400, 600});
    EXPECT_EQ(bar.Value(), 10);
    Drag(bar, Qt::MiddleButton, {0, 200, 400, 600}, Qt::ControlModifier);
    EXPECT_NEAR(bar.Value(), 11.5f, 1e-5);
    // Forced ticks cannot be dragged slowly.
    bar.SetTicks(1, 1, true);
    // With forced ticks the slow drag changes nothing, so the value stays at 11.5.
    Drag(bar, Qt::MiddleButton, {0, 200});
    EXPECT_NEAR(bar.Value(), 11.5f, 1e-5);
}

TEST(SliderBarTest, ARightClickSetsTheDefaultAndSignalsFloatThenRoundedInt) {
    Bar bar(101, 0.7f);
    Emitted<SliderBar> emitted(bar);
    // A right click resets the value to the default, 0 unless one is set, and logs the float and
    // then the rounded int. A second click at an unchanged value logs nothing.
    Mouse(bar, QEvent::MouseButtonPress, Qt::RightButton, 30);
    EXPECT_EQ(bar.Value(), 0);
    EXPECT_EQ(emitted.log, (std::vector<std::string>{"f:0", "i:0"}));
    Mouse(bar, QEvent::MouseButtonPress, Qt::RightButton, 30);
    EXPECT_EQ(emitted.log.size(), 2u);
    // Not clamped: the default may lie outside the range.
    bar.SetDefaultValue(2.6f);
    // The default of 2.6 lies above the range 0..1 and is taken as is, with its int rounded to 3.
    Mouse(bar, QEvent::MouseButtonPress, Qt::RightButton, 30);
    EXPECT_EQ(emitted.log, (std::vector<std::string>{"f:0", "i:0", "f:2.6", "i:3"}));
    // Halves round upward.
    bar.SetRange({-1, 1});
    // On −1..1, position 25 is −0.5, which rounds up to 0.
    bar.SetValueFromPosition(25, false);
    EXPECT_EQ(emitted.log.back(), "i:0");  // -0.5
    // Setters are silent and do not clamp.
    bar.SetValue(7.0f);
    bar.SetRange({0, 1});
    EXPECT_EQ(bar.Value(), 7);
    EXPECT_EQ(emitted.log.size(), 6u);
}

TEST(SliderBarTest, SetterDefaults) {
    // A fresh bar uses navy, with ticks 10% darker. SetBarColour with no colour clears the custom
    // flag but keeps the last colour. SelectInteger forces ticks at step 1, replacing the 0.5 step
    // set before it. SetTicks with no step turns the ticks off.
    Bar bar(101);
    EXPECT_EQ(bar.sizeHint(), QSize(120, 20));
    EXPECT_EQ(bar.minimumSizeHint(), QSize(10, 10));
    EXPECT_EQ(bar.BarColour(), QColor(0, 0, 128));
    EXPECT_EQ(bar.BarTickColour(), QColor(0, 0, 128).darker(110));
    bar.SetBarColour(QColor(200, 0, 0));
    EXPECT_TRUE(bar.CustomBarColour());
    EXPECT_EQ(bar.BarTickColour(), QColor(200, 0, 0).darker(110));
    bar.SetBarColour();
    EXPECT_FALSE(bar.CustomBarColour());
    EXPECT_EQ(bar.BarColour(), QColor(200, 0, 0));
    bar.SetTicks(0.5f);
    bar.SelectInteger();
    EXPECT_TRUE(bar.Ticks());
    EXPECT_TRUE(bar.ForceTicks());
    EXPECT_EQ(bar.TickStep(), 1);
    bar.SetTicks();
    EXPECT_FALSE(bar.Ticks());
}

// The columns of one row that show the colour, between the outline's columns.
std::set<int> ColumnsOf(const QImage& image, int y, const QColor& colour) {
    // Columns 0 and width − 1 are skipped, so the outline never counts.
    std::set<int> columns;
    for (int x = 1; x < image.width() - 1; ++x)
        if (image.pixel(x, y) == colour.rgb()) columns.insert(x);
    return columns;
}

TEST(SliderBarPaintingTest, TicksAtTheStepMajorOnesLonger) {
    // On 0..2 with a step of 0.25 there are seven inner ticks, i = 1 to 7, and the even ones are
    // the majors. The value and the default of 5 lie outside the range, so no mark covers a tick
    // column.
    Bar bar(201, 0, 30);
    bar.SetRange({0, 2});
    bar.SetValue(5.0f);  // no value mark
    bar.SetDefaultValue(5.0f);
    bar.SetTicks(0.25f, 2);
    const QImage image = bar.grab().toImage();
    std::set<int> all, majors;
    for (int i = 1; i <= 7; ++i) {
        all.insert(bar.ValueToPosition(i * 0.25f));
        if (i % 2 == 0) majors.insert(bar.ValueToPosition(i * 0.25f));
    }
    // Row 15, the bar's middle, is crossed by every tick; row 5, a sixth of 30, is reached only by
    // the longer major ticks.
    EXPECT_EQ(ColumnsOf(image, 15, bar.Shade()), all);
    EXPECT_EQ(ColumnsOf(image, 30 / 6, bar.Shade()), majors);
    // A major count below 1 counts as 1: every tick is major.
    bar.SetTicks(0.25f, 0);
    EXPECT_EQ(ColumnsOf(bar.grab().toImage(), 30 / 6, bar.Shade()), all);
    // More ticks than columns, or a step of 0 or below: none.
    for (float step : {1e-6f, 0.0f, -0.25f}) {
        bar.SetTicks(step, 1);
        EXPECT_EQ(ColumnsOf(bar.grab().toImage(), 15, bar.Shade()), std::set<int>()) << step;
    }
}

// With logarithmic spacing only the major ticks are drawn; the expectation places them at 10, 20
// and so on up to 980.
TEST(SliderBarPaintingTest, LogarithmicTicksAreOnlyTheMajorOnes) {
    Bar bar(1001, 0, 30);
    bar.SetRange({0.001f, 1000});
    bar.SetLogSpace();
    bar.SetValue(5000.0f);
    bar.SetDefaultValue(5000.0f);
    bar.SetTicks(1, 10);
    std::set<int> expected;
    for (int i = 10; i <= 980; i += 10) expected.insert(bar.ValueToPosition(float(i)));
    EXPECT_EQ(ColumnsOf(bar.grab().toImage(), 15, bar.Shade()), expected);
}

// On −1..1 at a width of 101, 0 is column 50 and 0.5 is column 75. The zero line uses the tick
// colour, columns 51 to 74 use the bar colour, and column 76 shows the window background. The
// value mark at column 75 is black at the top and white in the middle, and column 0 is the dark
// outline.
TEST(SliderBarPaintingTest, ZeroLineValueMarkAndFilledBar) {
    Bar bar(101, 0.5f);
    bar.SetRange({-1, 1});
    bar.SetBarColour(QColor(200, 0, 0));
    const QImage image = bar.grab().toImage();
    const int zero = bar.ValueToPosition(0), at = bar.ValueToPosition(0.5f);
    ASSERT_EQ(zero, 50);
    ASSERT_EQ(at, 75);
    EXPECT_EQ(image.pixel(zero, 10), bar.BarTickColour().rgb());
    for (int x = zero + 1; x < at; ++x) EXPECT_EQ(image.pixel(x, 10), QColor(200, 0, 0).rgb()) << x;
    EXPECT_EQ(image.pixel(at + 1, 10), bar.palette().color(QPalette::Window).rgb());
    EXPECT_EQ(image.pixel(at, 2), QColor(Qt::black).rgb());
    EXPECT_EQ(image.pixel(at, 10), QColor(Qt::white).rgb());
    EXPECT_EQ(image.pixel(0, 10), bar.palette().color(QPalette::Dark).rgb());
    // A value outside the shown range has no mark.
    bar.SetValue(3.0f);
    EXPECT_EQ(bar.grab().toImage().pixel(at, 2), QColor(200, 0, 0).rgb());
}

TEST(SliderBarPaintingTest, ColourRamps) {
    ColourTile::EditColour colour;
    colour.red = 0.2f;
    colour.green = 0.4f;
    colour.blue = 0.6f;
    colour.saturation = 1;
    colour.brightness = 1;
    // t = 40 / 101 ≈ 0.396, so channel 0 expects red of about 100, while green (0.4) and blue
    // (0.6) stay at 102 and 153. Channel 2 varies blue instead. Channel 3 ramps hue at full
    // saturation and brightness, and channel 5 ramps brightness at hue 0. Each component may
    // differ by 1.
    const int w = 101, x = 40;
    const float t = float(x) / float(w);
    const struct {
        int channel;
        QColor expected;
    } cases[] = {
        {0, QColor(int(t * 255), 102, 153)},
        {2, QColor(51, 102, int(t * 255))},
        {3, [&] {
             const Colour3<float> rgb = HsvToRgb(t, 1, 1);
             return QColor(int(rgb.red * 255), int(rgb.green * 255), int(rgb.blue * 255));
         }()},
        {5, [&] {
             const Colour3<float> rgb = HsvToRgb(0, 1, t);
             return QColor(int(rgb.red * 255), int(rgb.green * 255), int(rgb.blue * 255));
         }()},
    };
    for (const auto& c : cases) {
        // The value and the default of 5 lie outside the bar's range, which keeps the mark off
        // column 40.
        Bar bar(w, 5.0f);
        bar.SetDefaultValue(5.0f);
        bar.SetRamp(c.channel);
        bar.SetRampEditColour(colour);
        const QColor got = bar.grab().toImage().pixelColor(x, 10);
        EXPECT_NEAR(got.red(), c.expected.red(), 1) << c.channel;
        EXPECT_NEAR(got.green(), c.expected.green(), 1) << c.channel;
        EXPECT_NEAR(got.blue(), c.expected.blue(), 1) << c.channel;
    }
    // A channel outside 0..6 draws no ramp.
    Bar bar(w, 5.0f);
    bar.SetDefaultValue(5.0f);
    bar.SetRamp(9);
    bar.SetRampEditColour(colour);
    EXPECT_EQ(bar.grab().toImage().pixel(x, 10), bar.palette().color(QPalette::Window).rgb());
}

TEST(SliderTest, AFloatSliderEmitsItsValueTruncated) {
    Slider slider({}, false, false, 0, "%.3f", true);
    slider.Bar()->resize(101, 20);
    slider.SetRange({0, 5});
    Emitted<Slider> from_slider(slider);
    Emitted<SliderBar> from_bar(*slider.Bar());
    slider.Bar()->SetValue(0.0f);
    // 2.6 from a press on the bar.
    const int x = int(std::lround(2.6 / 5 * (slider.Bar()->width() - 1)));
    slider.Bar()->SetValueFromPosition(x, false);
    const float value = slider.Bar()->Value();
    ASSERT_NEAR(value, 2.6f, 0.02f);
    // The bar's int signal rounds 2.6 to 3, while the slider's int signal truncates it to 2.
    EXPECT_EQ(from_bar.log.back(), "i:3");
    EXPECT_EQ(from_slider.log.back(), "i:2");
    EXPECT_EQ(slider.Value(), value);
    EXPECT_EQ(slider.NumberField()->Value(), value);
    EXPECT_EQ(FromQString(slider.NumberField()->text()), Format("%.3f", double(value)));
    // Silent both ways.
    slider.SetValue(1.5f);
    EXPECT_EQ(slider.Bar()->Value(), 1.5f);
    EXPECT_EQ(FromQString(slider.NumberField()->text()), "1.500");
    EXPECT_EQ(from_slider.log.size(), 2u);
    // The bar and the field are found as children named bar and text.
    EXPECT_EQ(slider.findChild<SliderBar*>("bar"), slider.Bar());
    EXPECT_EQ(slider.findChild<EditNumber*>("text"), slider.NumberField());
}

TEST(SliderTest, AnIntegerSliderPassesWholeNumbers) {
    Slider slider({}, true, true, 0, "", false);
    slider.Bar()->resize(101, 20);
    slider.SetRange({0, 10});
    EXPECT_TRUE(slider.Bar()->IntegerSelection());
    Emitted<Slider> emitted(slider);
    // Text set in the field moves the bar, and the slider emits 7 as both a float and an int.
    slider.NumberField()->setText("7");
    EXPECT_EQ(slider.Bar()->Value(), 7);
    EXPECT_EQ(emitted.log, (std::vector<std::string>{"f:7", "i:7"}));
    // Two pixels right of 3 still selects 3, and the field shows it without decimals.
    slider.Bar()->SetValueFromPosition(slider.Bar()->ValueToPosition(3) + 2, false);
    EXPECT_EQ(FromQString(slider.NumberField()->text()), "3");
    EXPECT_EQ(emitted.log.back(), "i:3");
}

TEST(SliderTest, ARangeWithAHardRangeBoundsTheNumberFieldByIt) {
    // "0.001:3:0.001:200": the bar shows 0.001 to 3 and draws an arrow at its right end only.
    Slider slider({}, false, false, 1, "%.3f", true);
    // The field takes the hard range 0.001..200, while the bar shows 0.001..3.
    slider.SetRange({0.001f, 3}, {0.001f, 200});
    EXPECT_EQ(slider.NumberField()->Bounds(), (Range<float>{0.001f, 200}));
    EXPECT_EQ(slider.Bar()->UiRange(), (Range<float>{0.001f, 3}));
    SliderBar& bar = *slider.Bar();
    // The bar's size is the one the slider's layout gives it.
    const QImage image = bar.grab().toImage();
    // tip is h/4·2 − 2, the row of the arrow's edge measured from the top and from the bottom; a
    // height of 20 would give 8.
    const int right = image.width() - 1, h = image.height(), tip = h / 4 * 2 - 2;
    const QRgb erase = bar.palette().color(QPalette::Window).rgb(), dark = bar.palette().color(QPalette::Dark).rgb();
    // At the right end the top corner is background, next to the arrow, while the left corners
    // keep the plain dark outline.
    EXPECT_EQ(image.pixel(right, 0), erase);
    EXPECT_EQ(image.pixel(right - 1, tip), dark);  // the arrow's edge
    EXPECT_EQ(image.pixel(right - 1, h - 1 - tip), dark);
    EXPECT_EQ(image.pixel(0, 0), dark);  // no arrow: the outline
    EXPECT_EQ(image.pixel(0, h - 1), dark);
}

}  // namespace slider_bar_test
}  // namespace
}  // namespace Nelo::Facet
