// The value editors under real input: a drag across the colour tile, numbers
// typed into fields, and the focus passing through fields. Holds the X input
// lock.

#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "facet/forms/colour_tile.h"
#include "facet/forms/edit_colour.h"
#include "facet/forms/edit_number.h"
#include "facet/forms/slider.h"
#include "facet/qt/qt_string.h"
#include "facet/qt/tests/support/qt_testing.h"
#include "facet/window/window.h"

namespace Nelo::Facet {
namespace {
namespace editors_input_test {

using testing::PointInto;
using testing::WaitUntil;
using testing::Xdotool;

TEST(EditColourInputTest, DraggingTheTileAndTypingANumber) {
    EditColour editor({}, false, Colour(0, 0, 0, 1));
    editor.resize(400, 80);
    ASSERT_TRUE(testing::ShowAt(editor, 100, 100));
    std::vector<Colour> emitted;
    QObject::connect(&editor, &EditColour::ChangedValue, [&](const Colour& c) { emitted.push_back(c); });

    // 25 pixels to the right with the left button: red 0.1.
    ColourTile& tile = *editor.Tile();
    ASSERT_TRUE(PointInto(tile, {5, tile.height() / 2}));
    ASSERT_TRUE(Xdotool({"mousedown", "1"}));
    ASSERT_TRUE(WaitUntil([&] { return tile.PressEvent() != nullptr; }));
    ASSERT_TRUE(Xdotool({"mousemove_relative", "--", "25", "0"}));
    EXPECT_TRUE(WaitUntil([&] { return tile.Channels().red > 0.09f; }));
    ASSERT_TRUE(Xdotool({"mouseup", "1"}));
    ASSERT_TRUE(WaitUntil([&] { return tile.PressEvent() == nullptr; }));
    EXPECT_FLOAT_EQ(tile.Channels().red, 0.1f);
    ASSERT_FALSE(emitted.empty());
    EXPECT_FLOAT_EQ(emitted.back().red, 0.1f);
    EditNumber& red = *editor.ChannelSlider(0)->NumberField();
    EXPECT_EQ(FromQString(red.text()), "0.100");

    // Typed into the green field and committed with Return: clamped to 1.
    EditNumber& green = *editor.ChannelSlider(1)->NumberField();
    ASSERT_TRUE(PointInto(green, {green.width() / 2, green.height() / 2}));
    ASSERT_TRUE(Xdotool({"click", "1"}));
    ASSERT_TRUE(WaitUntil([&] { return green.hasFocus(); }));
    ASSERT_TRUE(Xdotool({"key", "ctrl+a"}));
    ASSERT_TRUE(Xdotool({"type", "5"}));
    ASSERT_TRUE(WaitUntil([&] { return green.Edited(); }));
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    EXPECT_TRUE(WaitUntil([&] { return !green.Edited(); }));
    EXPECT_EQ(FromQString(green.text()), "1.000");
    EXPECT_EQ(tile.Channels().green, 1);
    EXPECT_EQ(emitted.back(), Colour(0.1f, 1, 0, 1));
}

// Clicks into the field (its middle) and waits for the focus.
bool ClickInto(QWidget& field) {
    return PointInto(field, {field.width() / 2, field.height() / 2}) && Xdotool({"click", "1"}) &&
           WaitUntil([&] { return field.hasFocus(); });
}

// Two number fields side by side in one window, as a form holds them.
struct TwoFields {
    QWidget window;
    EditNumber* first;
    EditNumber* second;
    std::vector<float> sent;

    TwoFields(float value, const char* format)
        : first(new EditNumber({&window, "first"}, false, value, false, format)),
          second(new EditNumber({&window, "second"}, false, 1, false, "%.3f")) {
        second->move(0, 40);
        window.resize(200, 80);
        QObject::connect(first, qOverload<float>(&EditNumber::ChangedValue), [this](float v) { sent.push_back(v); });
    }
};

// A value the format shows rounded keeps its digits when the focus only
// passes through its field.
TEST(EditNumberInputTest, AFocusPassKeepsTheValueTheFormatRounds) {
    TwoFields fields(0.45f, "%.1f");
    ASSERT_TRUE(testing::ShowAt(fields.window, 100, 100));
    EXPECT_EQ(FromQString(fields.first->text()), "0.4");
    ASSERT_TRUE(ClickInto(*fields.first));
    ASSERT_TRUE(ClickInto(*fields.second));
    ASSERT_TRUE(ClickInto(*fields.first));
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    ASSERT_TRUE(ClickInto(*fields.second));
    EXPECT_EQ(fields.first->Value(), 0.45f);
    EXPECT_TRUE(fields.sent.empty());
    EXPECT_FALSE(fields.first->Edited());
}

// A text that is no number (a decimal comma) is not taken, on Return nor on
// focus loss: the marker stays on, the value stays and nothing is sent. The
// number typed after it is.
TEST(EditNumberInputTest, TextThatIsNoNumberIsNotTaken) {
    TwoFields fields(12, "%.3f");
    ASSERT_TRUE(testing::ShowAt(fields.window, 100, 100));
    ASSERT_TRUE(ClickInto(*fields.first));
    ASSERT_TRUE(Xdotool({"key", "ctrl+a"}));
    ASSERT_TRUE(Xdotool({"type", "0,5"}));
    ASSERT_TRUE(WaitUntil([&] { return fields.first->Edited(); }));
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    ASSERT_TRUE(ClickInto(*fields.second));
    EXPECT_TRUE(fields.first->Edited());
    EXPECT_EQ(fields.first->Value(), 12.0f);
    EXPECT_TRUE(fields.sent.empty());

    ASSERT_TRUE(ClickInto(*fields.first));
    ASSERT_TRUE(Xdotool({"key", "ctrl+a"}));
    ASSERT_TRUE(Xdotool({"type", "0.5"}));
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    EXPECT_TRUE(WaitUntil([&] { return !fields.first->Edited(); }));
    EXPECT_EQ(fields.first->Value(), 0.5f);
    EXPECT_EQ(fields.sent, std::vector<float>{0.5f});
}

// Clicking through the hue and saturation fields of the colour editor leaves
// the colour as it was.
TEST(EditColourInputTest, AFocusPassThroughTheHsvFieldsKeepsTheColour) {
    const Colour colour(1, 0.95f, 0.9f, 1);
    EditColour editor({}, false, colour);
    editor.resize(400, 80);
    ASSERT_TRUE(testing::ShowAt(editor, 100, 100));
    std::vector<Colour> emitted;
    QObject::connect(&editor, &EditColour::ChangedValue, [&](const Colour& c) { emitted.push_back(c); });
    for (int channel : {3, 4, 5, 0}) ASSERT_TRUE(ClickInto(*editor.ChannelSlider(channel)->NumberField()));
    EXPECT_TRUE(emitted.empty());
    EXPECT_EQ(editor.Value(), colour);
}

// The pointer drifting over a window with keys, between two keystrokes, does
// not take the focus from the field being typed in: both digits arrive, and
// the field commits once.
TEST(EditNumberInputTest, ThePointerDriftingOverAViewLeavesTheFocusInTheField) {
    TwoFields fields(5, "%.3f");
    fields.window.resize(400, 300);
    Window view(&fields.window);
    view.setGeometry(0, 100, 400, 200);
    view.AddKey(new Key("zoom", QKeySequence(Qt::Key_Z), &view, SLOT(update()), "View:zoom:zoom in"));
    ASSERT_TRUE(testing::ShowAt(fields.window, 100, 100));
    ASSERT_TRUE(ClickInto(*fields.first));
    ASSERT_TRUE(Xdotool({"key", "ctrl+a"}));
    ASSERT_TRUE(Xdotool({"type", "1"}));
    ASSERT_TRUE(WaitUntil([&] { return fields.first->Edited(); }));
    ASSERT_TRUE(PointInto(view, {200, 100}));
    QTest::qWait(200);
    EXPECT_TRUE(fields.first->hasFocus());
    ASSERT_TRUE(Xdotool({"type", "2"}));
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    EXPECT_TRUE(WaitUntil([&] { return !fields.first->Edited(); }));
    EXPECT_EQ(fields.sent, std::vector<float>{12});

    // Once committed, the pointer takes the focus into the view as before.
    ASSERT_TRUE(PointInto(*fields.second, {5, 5}));
    ASSERT_TRUE(PointInto(view, {100, 100}));
    EXPECT_TRUE(WaitUntil([&] { return view.hasFocus(); }));
    testing::PointAway();
}

}  // namespace editors_input_test
}  // namespace
}  // namespace Nelo::Facet
