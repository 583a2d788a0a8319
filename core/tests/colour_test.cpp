/*
 * Checks colour conversion and the colour presets. HSV to RGB is checked both as a returned value
 * and as one written into an existing colour, RGB back to HSV with a round trip, then hex text,
 * preset names and indexes, and the preset table against its build rule and, where installed, the
 * system's rgb.txt. Rgb asserts that a parsed colour is opaque before it drops the alpha.
 */
#include "core/colour.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/tests/outside_tools.h"

namespace Nelo {
namespace {
namespace colour_test {

using C3 = Colour3<float>;

// Compares channel by channel so a failure names the channel; the round trips pass a looser
// tolerance than the exact cases.
void ExpectNear(const C3& actual, const C3& expected, float tolerance = 1e-6f) {
    EXPECT_NEAR(actual.red, expected.red, tolerance);
    EXPECT_NEAR(actual.green, expected.green, tolerance);
    EXPECT_NEAR(actual.blue, expected.blue, tolerance);
}

// Scales byte values to fractions, 255 giving about 1.0 and 128 about 0.502, so a case can be
// written as the bytes it was read from.
C3 Bytes(int r, int g, int b) { return C3(r * 0.003921569f, g * 0.003921569f, b * 0.003921569f); }

C3 Rgb(const Colour& c) {
    EXPECT_EQ(c.alpha, 1);
    return C3(c.red, c.green, c.blue);
}

// Hues are turns, not degrees, and wrap by their fraction: 1.25 and 0.25 both give (0.5, 1, 0),
// and -0.25 acts as 0.75. With saturation 0 every channel is the value, whatever the hue.
TEST(ColourTest, HsvToRgb) {
    struct Case {
        float h, s, v;
        C3 expected;
    } cases[] = {
        {0, 1, 1, C3(1, 0, 0)},           {1.0f / 3, 1, 1, C3(0, 1, 0)},     {2.0f / 3, 1, 1, C3(0, 0, 1)},
        {1.25f, 1, 1, C3(0.5f, 1, 0)},    {0.25f, 1, 1, C3(0.5f, 1, 0)},     {-0.25f, 1, 1, C3(0.5f, 0, 1)},
        {0.75f, 1, 1, C3(0.5f, 0, 1)},    {0.4f, 0, 0.3f, C3(0.3f, 0.3f, 0.3f)}, {5.5f / 6, 1, 1, C3(1, 0, 0.5f)},
        {1, 0.5f, 0.8f, C3(0.8f, 0.4f, 0.4f)},
    };
    for (const Case& c : cases) {
        ExpectNear(HsvToRgb(c.h, c.s, c.v), c.expected);
        // Filled with 9s so the check shows that all three channels were written.
        C3 out(9, 9, 9);
        HsvToRgb(out, c.h, c.s, c.v);
        ExpectNear(out, c.expected);
    }
}

// With the fraction at a whole turn no sector matches: the out-parameter form leaves its colour as
// it was, and the returning form gives black, as it does for a NaN hue.
TEST(ColourTest, HueJustBelowAWholeTurnWritesNothing) {
    // In single precision the fraction of -1e-9 is a whole turn.
    const float hue = -1e-9f;
    C3 out(0.1f, 0.2f, 0.3f);
    HsvToRgb(out, hue, 1, 1);
    EXPECT_EQ(out, C3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(HsvToRgb(hue, 1, 1), C3(0, 0, 0));
    EXPECT_EQ(HsvToRgb(NAN, 1, 1), C3(0, 0, 0));
}

// Each result must have a hue in [0, 1) and must turn back into its colour within 1e-5; grey and
// black give hue 0 and saturation 0.
TEST(ColourTest, RgbToHsv) {
    struct Case {
        C3 colour;
        float h, s, v;
    } cases[] = {
        {C3(1, 0, 0), 0, 1, 1},          {C3(1, 1, 0), 1.0f / 6, 1, 1},  {C3(0, 0, 1), 2.0f / 3, 1, 1},
        {C3(1, 0, 1), 5.0f / 6, 1, 1},   {C3(0.5f, 0.5f, 0.5f), 0, 0, 0.5f}, {C3(0, 0, 0), 0, 0, 0},
        {C3(0, 1, 1), 0.5f, 1, 1},       {C3(0.4f, 0.8f, 0.2f), 0.2777778f, 0.75f, 0.8f},
    };
    for (const Case& c : cases) {
        float h = -1, s = -1, v = -1;
        RgbToHsv(c.colour, h, s, v);
        EXPECT_NEAR(h, c.h, 1e-6f);
        EXPECT_NEAR(s, c.s, 1e-6f);
        EXPECT_NEAR(v, c.v, 1e-6f);
        EXPECT_GE(h, 0);
        EXPECT_LT(h, 1);
        ExpectNear(HsvToRgb(h, s, v), c.colour, 1e-5f);
    }
    float h, s, v;
    RgbToHsv(C3(1, 0, 1e-9f), h, s, v);  // a hair below a whole turn
    EXPECT_GE(h, 0);
    EXPECT_LT(h, 1);
}

// Hex digits are read in pairs, one pair per channel. A lone digit gives its value ("#f" is red
// 15), missing pairs give 0, a pair starting with a non-hex character gives 0, and "1g" keeps the
// digit before the g. Case does not matter, and an alpha pair leaves the RGB unchanged.
TEST(ColourTest, FromHexText) {
    struct Case {
        const char* text;
        C3 expected;
    } cases[] = {
        {"#ff8000", Bytes(255, 128, 0)}, {"#FF8000", Bytes(255, 128, 0)},  {"#ff8000ff", Bytes(255, 128, 0)},
        {"#0A0b0C", Bytes(10, 11, 12)},  {"#f", Bytes(15, 0, 0)},          {"#", Bytes(0, 0, 0)},
        {"#zz12", Bytes(0, 18, 0)},      {"#1g2345", Bytes(1, 35, 69)},
    };
    for (const Case& c : cases) {
        ExpectNear(Rgb(Colour(c.text, -1)), c.expected);
        ExpectNear(Rgb(Colour(c.text, 81)), c.expected);  // the index is not used
        ExpectNear(ColourFromText(c.text, -1), c.expected);
    }
    EXPECT_EQ(Colour("#ffffff", -1), Colour::WHITE);
}

// Names are the table's names cut at the first blank, so a cut name can repeat; the lookup then
// gives a later row, as "dark" gives row 747 (139, 0, 0) and not 745. Lookup is case-sensitive,
// and an unknown name has index -1.
TEST(ColourTest, FromPresetNames) {
    struct Case {
        const char* name;
        C3 expected;
    } cases[] = {
        {"GhostWhite", Bytes(248, 248, 255)}, {"blue", Bytes(138, 43, 226)},    {"green", Bytes(173, 255, 47)},
        {"orange", Bytes(255, 69, 0)},        {"lavender", Bytes(255, 240, 245)}, {"dark", Bytes(139, 0, 0)},
        {"light", Bytes(144, 238, 144)},      {"medium", Bytes(147, 112, 219)},  {"pale", Bytes(219, 112, 147)},
        {"deep", Bytes(255, 20, 147)},        {"slate", Bytes(106, 90, 205)},    {"yellow", Bytes(255, 255, 0)},
        {"violet", Bytes(238, 130, 238)},     {"white", Bytes(255, 255, 255)},   {"black", Bytes(0, 0, 0)},
    };
    for (const Case& c : cases) {
        ExpectNear(Rgb(Colour(c.name, -1)), c.expected);
        EXPECT_TRUE(IsColourName(c.name));
    }
    EXPECT_EQ(ColourIndex("blue"), 217);
    EXPECT_EQ(ColourIndex("white"), 0);
    EXPECT_EQ(ColourIndex("GhostWhite"), 3);
    EXPECT_EQ(ColourIndex("nonsense"), -1);
    EXPECT_FALSE(IsColourName("Blue"));
    // With an index of 0 or more the text is ignored and row 81, blue, is taken; -1 asks for a
    // lookup by name.
    ExpectNear(Rgb(Colour("anything", 81)), Bytes(0, 0, 255));
    ExpectNear(ColourFromText("", 81), Bytes(0, 0, 255));
}

TEST(ColourTest, UnknownNamesRaise) {
    for (const char* name : {"ghost white", "Blue", "red ", "", "White"}) {
        try {
            Colour colour(name, -1);
            ADD_FAILURE() << "no error for '" << name << "'";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), String("No such colour preset (") + name + ")");
        }
    }
    // No row has 751 or -2: the checked rows stop at 750, and -1 means a lookup by name.
    EXPECT_THROW(ColourFromText("x", 751), Exception);
    EXPECT_THROW(ColourFromText("x", -2), Exception);
}

// Checks chosen rows by index. Over the whole table, no name holds a blank, "white" appears only
// at row 0, and each of the 695 distinct names maps back to a row of that name.
TEST(ColourTest, PresetTableFollowsTheDatabaseRule) {
    const ColourPreset* presets = ColourPresets();
    struct Row {
        int index;
        const char* name;
        int r, g, b;
    } rows[] = {
        {0, "white", 255, 255, 255},  {1, "snow", 255, 250, 250},      {2, "ghost", 248, 248, 255},
        {3, "GhostWhite", 248, 248, 255}, {4, "WhiteSmoke", 245, 245, 245}, {5, "gainsboro", 220, 220, 220},
        {39, "black", 0, 0, 0},       {81, "blue", 0, 0, 255},         {745, "dark", 139, 0, 139},
        {746, "DarkMagenta", 139, 0, 139}, {747, "dark", 139, 0, 0},   {748, "DarkRed", 139, 0, 0},
        {749, "light", 144, 238, 144}, {750, "LightGreen", 144, 238, 144},
    };
    for (const Row& row : rows) {
        const ColourPreset& preset = presets[row.index];
        EXPECT_STREQ(preset.name, row.name) << row.index;
        EXPECT_EQ(preset.red, row.r) << row.index;
        EXPECT_EQ(preset.green, row.g) << row.index;
        EXPECT_EQ(preset.blue, row.b) << row.index;
    }
    std::set<String> distinct;
    for (int i = 0; i < COLOUR_PRESET_COUNT; ++i) {
        distinct.insert(presets[i].name);
        EXPECT_EQ(String(presets[i].name).find(' '), String::npos) << i;
        if (i > 0) {
            EXPECT_STRNE(presets[i].name, "white") << i;
        }
    }
    EXPECT_EQ(distinct.size(), 695u);
    for (const String& name : distinct) EXPECT_EQ(presets[ColourIndex(name)].name, name);
}

// Rebuilds the table from the system's colour database, when there is one,
// by the rule: file order, names cut at the first blank, the white entries
// left out, one white first. Debian adds DebianRed to the classic file.
TEST(ColourTest, PresetTableMatchesTheSystemDatabase) {
    NELO_REQUIRE_FILE("/usr/share/X11/rgb.txt", "x11-common");
    std::ifstream file("/usr/share/X11/rgb.txt");
    ASSERT_TRUE(file) << "/usr/share/X11/rgb.txt";
    std::vector<ColourPreset> expected{{"white", 255, 255, 255}};
    std::vector<std::string> names;
    // Reserving up front keeps these strings from moving as names are added, so the c_str pointers
    // kept in expected stay valid.
    names.reserve(800);
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        int r, g, b;
        std::string name, rest;
        // Blank lines and '!' comment lines are skipped, as is any line without three numbers and
        // a name; the name is only the first word.
        if (line.empty() || line[0] == '!' || !(fields >> r >> g >> b >> name)) continue;
        std::getline(fields, rest);
        // rest is the text after the first word, so only a line whose whole name is DebianRed
        // matches.
        if (name == "white" || name + rest == "DebianRed") continue;
        names.push_back(name);
        expected.push_back({names.back().c_str(), std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)});
    }
    ASSERT_EQ(expected.size(), std::size_t(COLOUR_PRESET_COUNT));
    const ColourPreset* presets = ColourPresets();
    for (int i = 0; i < COLOUR_PRESET_COUNT; ++i) {
        EXPECT_STREQ(presets[i].name, expected[i].name) << i;
        EXPECT_EQ(presets[i].red, expected[i].red) << i;
        EXPECT_EQ(presets[i].green, expected[i].green) << i;
        EXPECT_EQ(presets[i].blue, expected[i].blue) << i;
    }
}

// Strict byte order also proves the names distinct, and their count matches the table's distinct
// names.
TEST(ColourTest, ColourNamesAreDistinctInTextOrder) {
    const Strings names = ColourNames();
    ASSERT_EQ(names.Number(), 695u);
    EXPECT_EQ(*names[0], "AliceBlue");
    EXPECT_EQ(*names[1], "AntiqueWhite");
    for (std::size_t i = 1; i < names.Number(); ++i) EXPECT_LT(*names[i - 1], *names[i]);
}

}  // namespace colour_test
}  // namespace
}  // namespace Nelo
