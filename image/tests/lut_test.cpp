// Film look-up curves: the film log conversion, curve files, the choice a film
// reader makes from its options, and the code tables.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/tests/scratch_directory.h"
#include "image/lut.h"

namespace Nelo {
namespace {

using testing::MessageOf;
using testing::ScopedEnvironment;
using testing::ScratchDirectory;

// Zero-initialised, so entries a Lut leaves unwritten read as 0.
struct Tables {
    CodeTable red{}, green{}, blue{};
};

Tables TablesOf(const Lut& lut) {
    Tables tables;
    lut.MakeCodeTables(tables.red, tables.green, tables.blue);
    return tables;
}

// The film conversion written out in double precision.
double FilmModel(double code, const FilmParameters& f) {
    // Ten raised to a code difference scaled by the two gammas; a difference of 0 gives 1.
    const auto power = [&](double d) {
        return std::pow(10.0, d * 0.002 / f.negativeGamma * f.displayGamma / 1.7);
    };
    // Chosen so white maps to 255 and black to 0: at white power is 1, giving gain - offset = 255;
    // at black gain * p - gain + 255 = -255 + 255 = 0, since gain = 255 / (1 - p).
    const double gain = 255.0 / (1.0 - power(f.black - f.white)), offset = gain - 255.0;
    // With no soft clip the breakpoint is white itself, so every code from white up takes the knee
    // branch.
    const double breakpoint = f.white - f.softClip;
    double v;
    if (code < breakpoint) {
        v = gain * power(code - f.white) - offset;
    } else {
        // With soft clip 0, kneeOffset is 255 and kneeGain 0, so the knee is flat at 255.
        const double kneeOffset = gain * power(-f.softClip) - offset;
        // Scaled so the knee reaches 255 at 5 * softClip above the breakpoint: for soft clip 40
        // that is 645 + 200 = 845, so code 685 lands lower, at 222.
        const double kneeGain = (255.0 - kneeOffset) * std::pow(5.0 * f.softClip, -f.softClip * 0.01);
        v = kneeGain * std::pow(code - breakpoint, f.softClip * 0.01) + kneeOffset;
    }
    // Both branches can leave 0 to 255: codes below black go negative and the knee passes 255.
    return std::clamp(v, 0.0, 255.0);
}

// Every table entry is the model's value truncated, except where the model
// lies within a hair of an integer, where single precision may fall either way.
void ExpectTableFollowsModel(const CodeTable& table, const FilmParameters& f) {
    for (int c = 0; c < 1024; ++c) {
        // Entry 1023 is compared with the model's value at 1022.
        const double model = FilmModel(std::min(c, 1022), f);
        // Near an integer the single-precision table may round to either side, so one unit either
        // way is allowed.
        if (std::abs(model - std::round(model)) < 1e-3) {
            EXPECT_NEAR(table[c], model, 1.0) << "code " << c;
        } else {
            EXPECT_EQ(table[c], int(model)) << "code " << c;
        }
    }
}

// Spot values, equal channels, then every code against the double-precision model.
TEST(FilmLut, FilmCodeTablesFollowTheModel) {
    const struct {
        const char* name;
        FilmParameters film;
        std::vector<std::pair<int, int>> known;  // code, table value
    } cases[] = {
        {"defaults", {}, {{0, 0}, {95, 0}, {445, 38}, {600, 131}, {685, 255}, {900, 255}, {1023, 255}}},
        {"soft clip 40", {95, 685, 40, 1.7f, 0.6f}, {{644, 185}, {645, 186}, {685, 222}, {1023, 255}}},
        {"display gamma 1", {95, 685, 0, 1.0f, 0.6f}, {{95, 0}, {685, 255}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FilmParameters& f = c.film;
        const Tables tables = TablesOf(Lut::FilmToLinear(f.black, f.white, f.softClip, f.displayGamma,
                                                         f.negativeGamma));
        // The default row shows black 95 giving 0 and white 685 giving 255, with everything above
        // held at 255.
        for (const auto& [code, value] : c.known) EXPECT_EQ(tables.red[code], value) << "code " << code;
        EXPECT_EQ(tables.red, tables.green);
        EXPECT_EQ(tables.red, tables.blue);
        ExpectTableFollowsModel(tables.red, f);
    }
}

TEST(FilmLut, FilmLogToLinearPoints) {
    EXPECT_NEAR(FilmLogToLinear(95, 95, 685, 0, 1.7f, 0.6f), 0.0f, 1e-6);
    // Code 20 is below black and clamps to 0, as 1023 above white clamps to 1.
    EXPECT_EQ(FilmLogToLinear(20, 95, 685, 0, 1.7f, 0.6f), 0.0f);
    EXPECT_EQ(FilmLogToLinear(685, 95, 685, 0, 1.7f, 0.6f), 1.0f);
    EXPECT_EQ(FilmLogToLinear(1023, 95, 685, 0, 1.7f, 0.6f), 1.0f);
    // These are the table's 38 and 131 before scaling: 0.1493 * 255 = 38.07 and 0.5156 * 255 =
    // 131.48, truncated.
    EXPECT_NEAR(FilmLogToLinear(445, 95, 685, 0, 1.7f, 0.6f), 0.1493, 1e-4);
    EXPECT_NEAR(FilmLogToLinear(600, 95, 685, 0, 1.7f, 0.6f), 0.5156, 1e-4);
}

TEST(FilmLut, IdentityTables) {
    const Tables tables = TablesOf(Lut::Identity());
    // Integer division: code 511 gives 130305 / 1023, truncated to 127.
    for (int c = 0; c < 1024; ++c) ASSERT_EQ(tables.green[c], 255 * c / 1023) << c;
    EXPECT_EQ(tables.red[511], 127);
    EXPECT_EQ(tables.blue[1023], 255);
    // A Lut with no curves leaves the zeroed tables at 0.
    const Tables empty = TablesOf(Lut());
    EXPECT_EQ(empty.red[700], 0);
}

// 256 lines of "r g b", entry i being (i, 255 - i, value of blue).
std::string CurveFile(int entries, const std::string& extra = "", int blueOfLast = -1) {
    // The header, blank, whitespace-only and comment lines precede the entries; Load must skip
    // them, and the tab, space and CRLF separators must all be accepted.
    std::string text = "Film curve\n\n   \n# comment\n" + extra;
    for (int i = 0; i < entries; ++i)
        text += std::to_string(i) + "\t " + std::to_string(255 - i) + " " +
                std::to_string(i == entries - 1 && blueOfLast >= 0 ? blueOfLast : i) + "\r\n";
    return text;
}

TEST(FilmLut, LoadReadsTheFile) {
    ScratchDirectory scratch;
    // The two extra lines do not count towards the 256 entries, as the size check shows.
    const Lut lut = Lut::Load(scratch.Write("curve.txt", CurveFile(256, "-1 -1 -1\n.5 1 1\n", 300)));
    EXPECT_EQ(lut.red.size(), 256u);
    // Evaluate takes a position from 0 to 1 across the entries and returns entry / 255: green's
    // first entry is 255, giving 1.
    EXPECT_EQ(lut.red.Evaluate(0), 0.0f);
    EXPECT_EQ(lut.green.Evaluate(0), 1.0f);
    EXPECT_FLOAT_EQ(lut.red.Evaluate(1), 1.0f);
    EXPECT_GT(lut.blue.Evaluate(1), 1.0f);  // 300 / 255, not clamped
    const Tables tables = TablesOf(lut);
    // Blue's last entry of 300 is clamped to 255 in the table though not in Evaluate.
    EXPECT_EQ(tables.blue[1023], 255);
    EXPECT_EQ(tables.green[1023], 0);
}

TEST(FilmLut, LoadErrors) {
    ScratchDirectory scratch;
    const struct {
        const char* name;
        std::string content, message;
    } cases[] = {
        {"255 entries", CurveFile(255), "Lut expected 256 entries - found: 255"},
        {"257 entries", CurveFile(257), "Lut expected 256 entries - found: 257"},
        {"two numbers", CurveFile(256, "12 34\n"), "Lut expected three components on line: 12 34"},
        {"commas", CurveFile(256, "1,2,3 \n"), "Lut expected three components on line: 1,2,3"},
        {"per cent", CurveFile(256, "1 %s %n 4\n"), "Lut expected three components on line: 1 %s %n 4"},
    };
    for (const auto& c : cases) {
        const std::string path = scratch.Write("curve.txt", c.content);
        EXPECT_EQ(MessageOf([&] { Lut::Load(path); }), c.message) << c.name;
    }
    // Any raised message passes; only an absent exception fails.
    EXPECT_NE(MessageOf([&] { Lut::Load(scratch / "missing.txt"); }), "(no exception)");
}

// Which curve FromReadOptions picks from the options and the NELO_FILM_LUT variable.
TEST(FilmLut, ChoiceFromReadOptions) {
    ScratchDirectory scratch;
    const std::string flat = scratch / "flat.txt";
    {
        std::string text;
        // Every entry equal, so its tables differ from both the film and identity tables.
        for (int i = 0; i < 256; ++i) text += "51 102 153\n";
        scratch.Write("flat.txt", text);
    }
    const Tables film = TablesOf(Lut::FilmToLinear(95, 685, 0, 1.7f, 0.6f));
    const Tables identity = TablesOf(Lut::Identity());
    const Tables file = TablesOf(Lut::Load(flat));
    // Options as "key=value" items joined by commas, added as texts.
    const auto with = [](const std::string& text) {
        Resources tree;
        for (const String* item : Split(text, ","))
            tree.AddText(item->substr(0, item->find('=')), item->substr(item->find('=') + 1));
        return tree;
    };
    const struct {
        const char* name;
        std::string options;  // "-" for no options at all
        const char* environment;
        const Tables& expected;
    } cases[] = {
        {"no options", "-", nullptr, film},
        {"empty options", "", nullptr, film},
        {"empty variable", "-", "", film},
        {"variable", "-", "flat", file},
        {"log ignores the variable", "log=1", "flat", film},
        {"linear", "linear=0", "flat", identity},
        {"lut before linear", "linear=1,lut=flat", nullptr, file},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string options = c.options;
        // Options name the curve as "flat"; the real scratch path replaces it.
        if (auto at = options.find("flat"); at != std::string::npos) options.replace(at, 4, flat);
        std::string environment = c.environment ? c.environment : "";
        if (environment == "flat") environment = flat;
        // nullptr unsets the variable for the case; an empty string sets it empty.
        ScopedEnvironment variable("NELO_FILM_LUT", c.environment ? environment.c_str() : nullptr);
        const Resources tree = with(options);
        // "-" passes no tree at all, unlike "" which passes an empty one; both give the film
        // curve.
        const Tables tables = TablesOf(Lut::FromReadOptions(c.options == "-" ? nullptr : &tree));
        EXPECT_EQ(tables.red, c.expected.red);
        EXPECT_EQ(tables.blue, c.expected.blue);
    }
}

TEST(FilmLut, FilmParametersFromOptions) {
    // Unset so the variable cannot steer the choice.
    ScopedEnvironment variable("NELO_FILM_LUT", nullptr);
    const struct {
        const char* options;
        FilmParameters film;
    } cases[] = {
        {"black=100,white=700,soft_clip=40,ngamma=0.5", {100, 700, 40, 1.7f, 0.5f}},
        {"gamma=2.2,dgamma=1.0", {95, 685, 0, 1.0f, 0.6f}},
        {"gamma=2.2", {95, 685, 0, 2.2f, 0.6f}},
    };
    for (const auto& c : cases) {
        const Resources options(c.options, true);
        const FilmParameters& f = c.film;
        EXPECT_EQ(TablesOf(Lut::FromReadOptions(&options)).red,
                  TablesOf(Lut::FilmToLinear(f.black, f.white, f.softClip, f.displayGamma, f.negativeGamma)).red)
            << c.options;
    }
}

// With negative gamma 0, code 600 gives (600 - 685) * 0.002 / 0, minus infinity, so its power is
// 0; at white the difference is 0 and 0 / 0 is not a number, which the table turns into 255.
TEST(FilmLut, ValuesThatAreNotNumbersGiveFullTableEntries) {
    // A zero negative gamma: codes below white reach 0, the knee is not a number.
    const Tables tables = TablesOf(Lut::FilmToLinear(95, 685, 0, 1.7f, 0.0f));
    EXPECT_EQ(tables.red[0], 0);
    EXPECT_EQ(tables.red[600], 0);
    EXPECT_EQ(tables.red[700], 255);
    EXPECT_EQ(tables.red[1023], 255);
}

}  // namespace
}  // namespace Nelo
