// The colour tile and the colour editor: channels against Python's colorsys,
// the keep rules, the order and count of the log, drags and the editor's
// alpha.

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include "core/tests/outside_tools.h"
#include "facet/forms/colour_tile.h"
#include "facet/forms/edit_colour.h"
#include "facet/forms/edit_number.h"
#include "facet/forms/slider.h"
#include "facet/forms/slider_bar.h"
#include "facet/qt/qt_string.h"

namespace Nelo::Facet {
namespace {
namespace colour_tile_test {

using Channels = ColourTile::EditColour;

// Runs the colorsys reference on the commands; one line of numbers for each.
std::vector<std::vector<double>> RunColorsys(const std::string& commands) {
    // Writes the commands to a temporary file, runs the reference script with that file as
    // standard input, and parses each output line into numbers. If the file cannot be made, the
    // result is empty, so the caller's size assertion fails. A nonzero exit of the script is a
    // failure that prints its output.
    std::vector<std::vector<double>> answers;
    // mkstemp replaces the trailing X characters in place, so the name must be a writable array.
    char input[] = "/tmp/nelo_colour_reference_XXXXXX";
    const int fd = mkstemp(input);
    if (fd < 0) {
        ADD_FAILURE() << "no temporary file";
        return answers;
    }
    // fdopen takes over the descriptor, and fclose closes both.
    FILE* file = fdopen(fd, "w");
    std::fputs(commands.c_str(), file);
    std::fclose(file);
    const std::string command = std::string("/usr/bin/python3 ") + NELO_COLOUR_REFERENCE + " < " + input;
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    if (pipe) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        EXPECT_EQ(pclose(pipe), 0) << output;
    }
    std::remove(input);
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<double> numbers;
        for (double value; words >> value;) numbers.push_back(value);
        answers.push_back(numbers);
    }
    return answers;
}

// Every signal of the tile, in order, as "<name> <value>".
struct Recorder {
    // Values go through %g, which keeps six significant digits: 1/6 is logged as "0.166667".
    std::vector<std::string> log;
    void Add(const char* name, float value) { log.push_back(std::string(name) + " " + Format("%g", double(value))); }
    // The lambdas capture this, so the tile must be disconnected before a recorder goes out of
    // scope while the tile lives on, as RunSteps does.
    explicit Recorder(ColourTile& tile) {
        QObject::connect(&tile, &ColourTile::ChangedRed, [this](float v) { Add("red", v); });
        QObject::connect(&tile, &ColourTile::ChangedGreen, [this](float v) { Add("green", v); });
        QObject::connect(&tile, &ColourTile::ChangedBlue, [this](float v) { Add("blue", v); });
        QObject::connect(&tile, &ColourTile::ChangedHue, [this](float v) { Add("hue", v); });
        QObject::connect(&tile, &ColourTile::ChangedSaturation, [this](float v) { Add("saturation", v); });
        QObject::connect(&tile, &ColourTile::ChangedBrightness, [this](float v) { Add("brightness", v); });
        QObject::connect(&tile, &ColourTile::ChangedAlpha, [this](float v) { Add("alpha", v); });
        QObject::connect(&tile, &ColourTile::ChangedColour, [this](const Colour& c) {
            log.push_back(Format("colour %g %g %g %g", double(c.red), double(c.green), double(c.blue), double(c.alpha)));
        });
        QObject::connect(&tile, &ColourTile::ChangedEditColour, [this](const Channels&) { log.push_back("edit"); });
    }
};

// Channels are checked in order red, green, blue, hue, saturation, brightness, alpha, within 1e-6;
// expected must hold every channel.
void ExpectChannels(const ColourTile& tile, std::vector<float> expected, const std::string& what) {
    const Channels& held = tile.Channels();
    for (int channel = 0; channel < Channels::CHANNELS; ++channel)
        EXPECT_NEAR(held[channel], expected[channel], 1e-6) << what << ", channel " << channel;
}

TEST(ColourTileTest, ChannelsAgreeWithColorsys) {
    NELO_REQUIRE_PROGRAM("/usr/bin/python3", "python3");
    std::string commands;
    std::vector<Colour> colours;
    // A 5 × 5 × 5 grid gives 125 colours, and three more follow. Each rgb line is answered with h
    // s v and each hsv line with r g b, in command order.
    for (int r = 0; r <= 4; ++r)
        for (int g = 0; g <= 4; ++g)
            for (int b = 0; b <= 4; ++b) colours.emplace_back(r / 4.0f, g / 4.0f, b / 4.0f);
    colours.emplace_back(0.5f, 0.5f, 0.2f);
    colours.emplace_back(0.13f, 0.71f, 0.29f);
    colours.emplace_back(0.9f, 0.05f, 0.6f);
    for (const Colour& c : colours) commands += Format("rgb %.9g %.9g %.9g\n", double(c.red), double(c.green), double(c.blue));
    // And back: HSV to RGB through the tile's HSV setters.
    const float hsv[][3] = {{0.1f, 0.5f, 0.8f}, {0.45f, 1, 1}, {0.7f, 0.3f, 0.6f}, {0.95f, 0.8f, 0.4f}, {0.5f, 0, 0.5f}};
    for (const auto& h : hsv) commands += Format("hsv %.9g %.9g %.9g\n", double(h[0]), double(h[1]), double(h[2]));
    const auto answers = RunColorsys(commands);
    // Stops before indexing the answers if the reference gave too few lines.
    ASSERT_EQ(answers.size(), colours.size() + std::size(hsv));
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const ColourTile tile({}, colours[i]);
        const Colour& c = colours[i];
        const auto& h = answers[i];
        // The expected alpha channel is 0, so the constructor's colour does not set it.
        ExpectChannels(tile, {c.red, c.green, c.blue, float(h[0]), float(h[1]), float(h[2]), 0},
                       Format("rgb %g %g %g", double(c.red), double(c.green), double(c.blue)));
    }
    // From black, hue, saturation and brightness are set in that order, and only the RGB channels
    // are compared.
    for (std::size_t i = 0; i < std::size(hsv); ++i) {
        ColourTile tile({}, Colour(0, 0, 0));
        tile.SetHue(hsv[i][0]);
        tile.SetSaturation(hsv[i][1]);
        tile.SetBrightness(hsv[i][2]);
        const auto& rgb = answers[colours.size() + i];
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(tile.Channels()[channel], rgb[channel], 1e-6) << "hsv case " << i;
    }
}

TEST(ColourTileTest, ARedAndGreenTieGoesToRed) {
    ColourTile tile({}, Colour(0.5f, 0.5f, 0.2f));
    // With red and green both maximal at 0.5 the hue is 1/6; saturation is (0.5 − 0.2) / 0.5 = 0.6
    // and brightness 0.5.
    ExpectChannels(tile, {0.5f, 0.5f, 0.2f, 1 / 6.0f, 0.6f, 0.5f, 0}, "tie");
    const ColourTile red({}, Colour(1, 0, 0, 0.5f));
    ExpectChannels(red, {1, 0, 0, 0, 1, 1, 0}, "red");
    // The paint colour is opaque although the colour had alpha 0.5.
    EXPECT_EQ(red.PaintColour(), QColor(255, 0, 0));
    EXPECT_EQ(red.sizeHint(), QSize(40, 20));
    EXPECT_EQ(red.minimumSizeHint(), QSize(10, 10));
}

// A step on a tile: the setter and its argument.
struct Step {
    void (ColourTile::*set)(float);
    float value;
    std::vector<float> channels;       // after the step
    std::vector<std::string> log;  // emitted by the step, in order
};

// The steps run in sequence on one tile; each gets a fresh recorder so its log holds only that
// step's signals, and disconnect drops the recorder's lambdas before it is destroyed.
void RunSteps(const Colour& start, const std::vector<Step>& steps, const char* what) {
    ColourTile tile({}, start);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        Recorder recorder(tile);
        (tile.*steps[i].set)(steps[i].value);
        const std::string step = Format("%s, step %zu", what, i);
        ExpectChannels(tile, steps[i].channels, step);
        EXPECT_EQ(recorder.log, steps[i].log) << step;
        tile.disconnect();
    }
}

TEST(ColourTileTest, BlackKeepsHueAndSaturationAndGreyKeepsHue) {
    // Setting a hue on black changes no RGB channel. Brightness 1 then gives white with hue 0.5
    // kept, and saturation 1 gives cyan, where only red changes. The log order is changed RGB
    // channels, changed HSV channels, the colour, then edit; the colour signal carries alpha 1.
    RunSteps(Colour(0, 0, 0), {
        {&ColourTile::SetHue, 0.5f, {0, 0, 0, 0.5f, 0, 0, 0}, {"hue 0.5", "edit"}},
        {&ColourTile::SetBrightness, 1, {1, 1, 1, 0.5f, 0, 1, 0},
         {"red 1", "green 1", "blue 1", "brightness 1", "colour 1 1 1 1", "edit"}},
        {&ColourTile::SetSaturation, 1, {0, 1, 1, 0.5f, 1, 1, 0}, {"red 0", "saturation 1", "colour 0 1 1 1", "edit"}},
    }, "from black");
    // Desaturating red gives white but keeps hue 0, so resaturating gives red again.
    RunSteps(Colour(1, 0, 0), {
        {&ColourTile::SetSaturation, 0, {1, 1, 1, 0, 0, 1, 0}, {"green 1", "blue 1", "saturation 0", "colour 1 1 1 1", "edit"}},
        {&ColourTile::SetSaturation, 1, {1, 0, 0, 0, 1, 1, 0}, {"green 0", "blue 0", "saturation 1", "colour 1 0 0 1", "edit"}},
        {&ColourTile::SetRed, 1, {1, 0, 0, 0, 1, 1, 0}, {}},  // the held value: nothing
        {&ColourTile::SetRed, 0.5f, {0.5f, 0, 0, 0, 1, 0.5f, 0}, {"red 0.5", "brightness 0.5", "colour 0.5 0 0 1", "edit"}},
        {&ColourTile::SetAlpha, 0.25f, {0.5f, 0, 0, 0, 1, 0.5f, 0.25f}, {}},  // silent
        {&ColourTile::SetGreen, 0.5f, {0.5f, 0.5f, 0, 1 / 6.0f, 1, 0.5f, 0.25f},
         {"green 0.5", "hue 0.166667", "colour 0.5 0.5 0 1", "edit"}},
        // A grey keeps the hue it had.
        {&ColourTile::SetBlue, 0.5f, {0.5f, 0.5f, 0.5f, 1 / 6.0f, 0, 0.5f, 0.25f},
         {"blue 0.5", "saturation 0", "colour 0.5 0.5 0.5 1", "edit"}},
    }, "from red");
}

TEST(ColourTileTest, SilentSettersAndTheEmittingOne) {
    ColourTile tile({}, Colour(0.2f, 0.4f, 0.6f));
    Recorder recorder(tile);
    // SetColour and SetEditColour change the channels without emitting anything.
    tile.SetColour(Colour(1, 0, 0, 0.3f));
    Channels channels;
    channels.red = 0.1f;
    tile.SetEditColour(channels);
    EXPECT_TRUE(recorder.log.empty());
    ExpectChannels(tile, {0.1f, 0, 0, 0, 1, 0.1f, 0}, "edit colour");
    tile.SetAlpha(0.5f);
    // The RGB equals the held one, so nothing is emitted, and the alpha channel stays 0.5.
    tile.SetColourEmit(Colour(0.1f, 0, 0, 0.9f));  // alpha is not taken
    EXPECT_TRUE(recorder.log.empty());
    tile.SetColourEmit(Colour(0, 0, 0.1f, 0.9f));
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"red 0", "blue 0.1", "hue 0.666667", "colour 0 0 0.1 1", "edit"}));
    EXPECT_EQ(tile.Channels().alpha, 0.5f);
    // Channels outside 0..1 are stored; the paint colour keeps its value.
    const QColor painted = tile.PaintColour();
    tile.SetRed(2);
    EXPECT_EQ(tile.Channels().red, 2);
    EXPECT_EQ(tile.PaintColour(), painted);
    tile.SetColour(Colour(0.5f, 1, 0));
    EXPECT_EQ(tile.PaintColour(), QColor(127, 255, 0));
    // The bottom-right pixel of a 12 × 8 tile shows the paint colour.
    tile.resize(12, 8);
    EXPECT_EQ(tile.grab().toImage().pixel(11, 7), QColor(127, 255, 0).rgb());
}

// Presses and moves are sent at row 5. A release carries no held buttons, and a move names no
// button while still listing the held one.
void SendMouse(QWidget& widget, QEvent::Type type, Qt::MouseButton button, int x) {
    const QPointF at(x, 5);
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(button);
    QMouseEvent event(type, at, widget.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// Left drags red, middle green and right blue. Moving 25 pixels raises the channel by 0.1, and
// each later move counts only from the previous one; far moves clamp to 1 and to 0.
TEST(ColourTileTest, DragsMoveAChannelByAStepAPixel) {
    const struct {
        Qt::MouseButton button;
        int channel;
    } cases[] = {{Qt::LeftButton, 0}, {Qt::MiddleButton, 1}, {Qt::RightButton, 2}};
    for (const auto& c : cases) {
        ColourTile tile({}, Colour(0, 0, 0));
        tile.resize(40, 20);
        Recorder recorder(tile);
        SendMouse(tile, QEvent::MouseButtonPress, c.button, 10);
        SendMouse(tile, QEvent::MouseMove, c.button, 35);
        EXPECT_FLOAT_EQ(tile.Channels()[c.channel], 0.1f) << c.channel;
        SendMouse(tile, QEvent::MouseMove, c.button, 35);
        EXPECT_FLOAT_EQ(tile.Channels()[c.channel], 0.1f) << c.channel;  // measured from the last move
        SendMouse(tile, QEvent::MouseMove, c.button, 1000);
        EXPECT_EQ(tile.Channels()[c.channel], 1) << c.channel;
        const std::size_t emitted = recorder.log.size();
        SendMouse(tile, QEvent::MouseButtonRelease, c.button, 1000);
        EXPECT_EQ(recorder.log.size(), emitted);  // released where the last move was
        SendMouse(tile, QEvent::MouseButtonPress, c.button, 0);
        SendMouse(tile, QEvent::MouseMove, c.button, -1000);
        SendMouse(tile, QEvent::MouseButtonRelease, c.button, -1000);
        EXPECT_EQ(tile.Channels()[c.channel], 0) << c.channel;
    }
}

std::string Text(const Slider* slider) { return FromQString(slider->NumberField()->text()); }

TEST(EditColourTest, SetValueShowsTheColourAndReportsItWithAlphaOne) {
    EditColour editor({}, false, Colour(0, 0, 0, 1));
    EXPECT_EQ(editor.findChild<ColourTile*>("tile"), editor.Tile());
    std::vector<Colour> emitted;
    QObject::connect(&editor, &EditColour::ChangedValue, [&](const Colour& c) { emitted.push_back(c); });
    editor.SetValue(Colour(0.2f, 0.3f, 0.4f, 0.5f));
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_EQ(emitted[0], Colour(0.2f, 0.3f, 0.4f, 1));
    EXPECT_EQ(editor.Value(), Colour(0.2f, 0.3f, 0.4f, 1));
    // For 0.2, 0.3, 0.4, blue is largest: hue = (4 + (0.2 − 0.3) / 0.2) / 6 = 0.583, saturation =
    // 0.2 / 0.4 = 0.5, brightness 0.4.
    const char* texts[6] = {"0.200", "0.300", "0.400", "0.583", "0.500", "0.400"};
    for (int channel = 0; channel < 6; ++channel) EXPECT_EQ(Text(editor.ChannelSlider(channel)), texts[channel]) << channel;
    for (int channel = 0; channel < 6; ++channel)
        EXPECT_FALSE(editor.ChannelSlider(channel)->Bar()->RampEditColour().DiffersFrom(editor.Tile()->Channels()));
    // The same RGB with alpha 1 is not a change, so nothing more is emitted.
    editor.SetValue(Colour(0.2f, 0.3f, 0.4f, 1));
    EXPECT_EQ(emitted.size(), 1u);
    // A slider change goes through the tile to the other sliders and out.
    editor.ChannelSlider(4)->NumberField()->setText("0");
    QTest::keyClick(editor.ChannelSlider(4)->NumberField(), Qt::Key_Return);
    ASSERT_EQ(emitted.size(), 2u);
    EXPECT_EQ(emitted[1], Colour(0.4f, 0.4f, 0.4f, 1));
    EXPECT_EQ(Text(editor.ChannelSlider(0)), "0.400");
    EXPECT_EQ(editor.ChannelSlider(3)->Value(), editor.Tile()->Channels().hue);
    EXPECT_TRUE(editor.ChannelSlider(3)->Bar()->Wrap());
    EXPECT_EQ(editor.ChannelSlider(5)->Bar()->Ramp(), 5);
}

}  // namespace colour_tile_test
}  // namespace
}  // namespace Nelo::Facet
