/*
 * Tests for pixel aspect ratios: named ratios with their exact float values and texts, numeric
 * parsing and the texts that are refused, exact read-back of each ratio's text even under a
 * decimal-comma locale, and the ratio chosen for a frame size. Parsing into a ratio holding 7
 * shows whether a parse replaced the value.
 */
#include "image/pixel_aspect_ratio.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <random>

#include "core/tests/scratch_directory.h"

namespace Nelo {
namespace {

using testing::MessageOf;

TEST(PixelAspectRatio, NamedRatios) {
    const struct {
        const char* name;
        float value;
        const char* text;
    } rows[] = {
        {"pal", 16.0f / 15.0f, "1.06666672"},
        {"pal_4_3", 16.0f / 15.0f, "1.06666672"},
        {"pal_16_9", std::nextafter(float(256.0 / 135.0), 2.0f), "1.89629638"},
        {"ntsc", 10.0f / 11.0f, "0.909090936"},
        {"ntsc_4_3", 10.0f / 11.0f, "0.909090936"},
        {"ntsc_16_9", std::nextafter(float(160.0 / 99.0), 2.0f), "1.6161617"},
    };
    for (const auto& row : rows) {
        PixelAspectRatio ratio;
        ParsePixelAspectRatio(row.name, ratio);
        EXPECT_EQ(ratio.Value(), row.value) << row.name;
        EXPECT_EQ(ratio.Text(), row.text) << row.name;
    }
    EXPECT_EQ(PixelAspectRatio().Text(), "1");
    EXPECT_EQ(PixelAspectRatio().Value(), 1.0f);
}

TEST(PixelAspectRatio, ParsesNumbers) {
    const struct {
        const char* text;
        float value;
    } rows[] = {
        {".5", 0.5f}, {"2x", 2.0f}, {"1.06666672", 16.0f / 15.0f}, {"0", 0.0f}, {"1e3", 1000.0f},
        {"3.4028235e38", 3.4028235e38f}, {"1e39", INFINITY}, {"0.000000000000000000000000000000000000000000001", 1.4e-45f},
    };
    for (const auto& row : rows) {
        PixelAspectRatio ratio(7.0f);
        ParsePixelAspectRatio(row.text, ratio);
        EXPECT_EQ(ratio.Value(), row.value) << row.text;
    }
}

TEST(PixelAspectRatio, RefusesOtherTexts) {
    // Case, an empty text, signs and surrounding spaces are all refused.
    for (const char* text : {"PAL", "", "-1", "+1", " 1", "x2", "pal_4_3 ", "%s%n"}) {
        PixelAspectRatio ratio(7.0f);
        EXPECT_EQ(MessageOf([&] { ParsePixelAspectRatio(text, ratio); }),
                  String("Unknown pixel aspect ratio name: ") + text);
        // A refused text leaves the ratio unchanged.
        EXPECT_EQ(ratio.Value(), 7.0f);
    }
}

TEST(PixelAspectRatio, TextReadsBackExactlyInAnyLocale) {
    // A locale with a decimal comma must change neither the text nor the parse.
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.utf8") != nullptr;
    std::mt19937 random(5);
    for (int i = 0; i < 2000; ++i) {
        const float value = std::uniform_real_distribution<float>(0.0f, 4.0f)(random);
        const PixelAspectRatio ratio(value);
        PixelAspectRatio back;
        ParsePixelAspectRatio(ratio.Text(), back);
        EXPECT_EQ(back.Value(), value) << ratio.Text();
    }
    EXPECT_EQ(PixelAspectRatio(0.5f).Text(), "0.5");
    PixelAspectRatio half;
    ParsePixelAspectRatio("0.5", half);
    EXPECT_EQ(half.Value(), 0.5f);
    // Restored before any skip, so later tests see the C locale.
    std::setlocale(LC_NUMERIC, "C");
    if (!german) GTEST_SKIP() << "no German locale to try";
}

TEST(PixelAspectRatio, ForSize) {
    const struct {
        Vector2<int> size;
        float value;
    } rows[] = {
        {{720, 576}, 1.06666672f}, {{720, 480}, 1.0f}, {{576, 720}, 1.0f}, {{0, 0}, 1.0f}, {{1920, 1080}, 1.0f},
    };
    for (const auto& row : rows) EXPECT_EQ(PixelAspectRatio::ForSize(row.size).Value(), row.value);
    PixelAspectRatio ratio;
    ratio = 2.5f;
    EXPECT_EQ(ratio.Value(), 2.5f);
}

}  // namespace
}  // namespace Nelo
