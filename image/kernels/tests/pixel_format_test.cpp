/*
 * Tests PixelFormat and ParsePixelFormat: component sizes, the text form type[channels], parsing
 * that form and the errors for bad text. It also round-trips each valid combination through Text
 * and ParsePixelFormat.
 */
#include "image/kernels/pixel_format.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "image/kernels/pixel.h"

namespace Nelo {
namespace {

TEST(PixelFormat, SizesNamesAndText) {
    struct Row {
        PixelFormat format;
        int componentSize;
        const char* text;
    };
    // Component codes outside the known range, here 7 and −1, are expected to report size 1 and
    // the name byte. Pixel size is channels × component size, such as 4 × 4 = 16 for float[4].
    const Row rows[] = {
        {{1, BYTE_COMPONENT}, 1, "byte[1]"},   {{3, BYTE_COMPONENT}, 1, "byte[3]"},
        {{2, SHORT_COMPONENT}, 2, "short[2]"}, {{4, HALF_COMPONENT}, 2, "half[4]"},
        {{4, FLOAT_COMPONENT}, 4, "float[4]"}, {{2, ComponentType(7)}, 1, "byte[2]"},
        {{2, ComponentType(-1)}, 1, "byte[2]"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.format.ComponentSize(), row.componentSize) << row.text;
        EXPECT_EQ(row.format.Text(), row.text);
        EXPECT_EQ(row.format.PixelSize(), row.format.Components() * row.componentSize) << row.text;
    }
    EXPECT_EQ(FloatRgba::format, PixelFormat(4, FLOAT_COMPONENT));
    EXPECT_EQ(ShortGreyAlpha::format, PixelFormat(2, SHORT_COMPONENT));
}

TEST(PixelFormat, ParsesTextForms) {
    struct Row {
        const char* text;
        PixelFormat expected;
    };
    // Parsing accepts text after the closing bracket, a missing bracket, and a space or plus sign
    // before the count. Each row starts from half[1], so every field must be overwritten.
    const Row rows[] = {
        {"float[4]", {4, FLOAT_COMPONENT}}, {"byte[3]xyz", {3, BYTE_COMPONENT}}, {"half[2", {2, HALF_COMPONENT}},
        {"short[ 2]", {2, SHORT_COMPONENT}}, {"short[+1]", {1, SHORT_COMPONENT}}, {"byte[4x]", {4, BYTE_COMPONENT}},
    };
    for (const Row& row : rows) {
        PixelFormat format(1, HALF_COMPONENT);
        ParsePixelFormat(row.text, format);
        EXPECT_EQ(format, row.expected) << row.text;
    }
}

TEST(PixelFormat, RejectsBadTextAndKeepsTheFormat) {
    struct Row {
        const char* text;
        const char* message;
    };
    // The channel count must lie in 1..4, and the parsed number is quoted in the message. The type
    // name is matched case-sensitively and without trimming, so a leading space stays in the
    // message, and printf-style sequences appear verbatim. An empty string fails on the type.
    const Row rows[] = {
        {"byte", "Unsupported pixel format components: 0"},
        {"half[]", "Unsupported pixel format components: 0"},
        {"half[5]", "Unsupported pixel format components: 5"},
        {"byte[-1]", "Unsupported pixel format components: -1"},
        {"Float[4]", "Unknown pixel format component type: Float"},
        {" float[4]", "Unknown pixel format component type:  float"},
        {"Float[9]", "Unknown pixel format component type: Float"},
        {"%s%n[4]", "Unknown pixel format component type: %s%n"},
        {"", "Unknown pixel format component type: "},
    };
    for (const Row& row : rows) {
        PixelFormat format(3, SHORT_COMPONENT);
        try {
            ParsePixelFormat(row.text, format);
            ADD_FAILURE() << "no failure for " << row.text;
        } catch (const Exception& exception) {
            EXPECT_STREQ(exception.what(), row.message);
        }
        // After any failure the target keeps its earlier value, short[3].
        EXPECT_EQ(format, PixelFormat(3, SHORT_COMPONENT)) << row.text;
    }
}

TEST(PixelFormat, TextRoundTripsForEveryFormat) {
    // Component codes 0 to 3 with 1 to 4 channels: each format's text must parse back to the same
    // format.
    for (int component = 0; component < 4; ++component) {
        for (int channels = 1; channels <= 4; ++channels) {
            const PixelFormat format(channels, ComponentType(component));
            PixelFormat parsed;
            ParsePixelFormat(format.Text(), parsed);
            EXPECT_EQ(parsed, format) << format.Text();
        }
    }
}

}  // namespace
}  // namespace Nelo
