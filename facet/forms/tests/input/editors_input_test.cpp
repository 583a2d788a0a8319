// The colour editor under real input: a drag across the tile and a number
// typed into a slider's field. Holds the X input lock.

#include <gtest/gtest.h>

#include "facet/forms/colour_tile.h"
#include "facet/forms/edit_colour.h"
#include "facet/forms/edit_number.h"
#include "facet/forms/slider.h"
#include "facet/qt/qt_string.h"
#include "facet/qt/tests/support/qt_testing.h"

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

}  // namespace editors_input_test
}  // namespace
}  // namespace Nelo::Facet
