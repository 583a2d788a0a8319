/*
 * Checks the typed pixel operations (format conversion, scaling, adding, half encoding and
 * decoding, colour extraction, load and store) against hand-worked values and against the scalar
 * model in Reference. Make, Values and Converted let a case write a pixel as a list of raw
 * component values and compare whole pixels as float vectors, so bytes read 0..255 and shorts
 * 0..65535 rather than fractions. Half decoding is swept over all 65536 bit patterns and byte
 * addition over every byte pair. Shorts and random floats are sampled.
 */
#include "image/kernels/pixel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "image/kernels/tests/pixel_reference.h"

namespace Nelo {
namespace {
namespace pixel_test {

// Pixels written as lists of component values, compared the same way.
template <PixelType P>
P Make(std::initializer_list<float> values) {
    P p;
    int i = 0;
    // Each value is converted straight to the component type, so for integer formats the list
    // holds the stored integer and not a fraction.
    for (float v : values) p.c[i++] = typename P::Component(v);
    return p;
}

template <PixelType P>
std::vector<float> Values(const P& p) {
    std::vector<float> values;
    // The cast gives the raw component: a byte 128 reads back as 128, a half as its value.
    for (int i = 0; i < P::channels; ++i) values.push_back(static_cast<float>(p.c[i]));
    return values;
}

template <PixelType S, PixelType D>
std::vector<float> Converted(std::initializer_list<float> source) {
    D d;
    // ConvertPixel takes the destination first and the source second.
    ConvertPixel(d, Make<S>(source));
    return Values(d);
}

using Floats = std::vector<float>;
constexpr float INF = std::numeric_limits<float>::infinity();

TEST(Pixel, ConvertsByTheChannelMapAndRounding) {
    struct Row {
        Floats got, expected;
    };
    // Grey from RGB is the rounded mean: {255, 0, 0} gives 85, while {2, 0, 0} gives 2/3 of a
    // step, about 0.667, which rounds to 1. Shorts 128 and 129 straddle half a byte step (about
    // 0.498 and 0.502 of one). A missing alpha is filled with the destination's maximum. Grey
    // spreads to all three colour channels, clamped for integers, and NaN into an integer gives
    // its maximum.
    const Row rows[] = {
        {Converted<ByteRgb, ByteGrey>({255, 0, 0}), {85}},
        {Converted<ByteRgb, ByteGrey>({2, 0, 0}), {1}},
        {Converted<ByteRgb, ByteGrey>({1, 1, 0}), {1}},
        {Converted<ByteRgba, ByteGreyAlpha>({255, 255, 0, 77}), {170, 77}},
        {Converted<ShortGrey, ByteGrey>({257}), {1}},
        {Converted<ShortGrey, ByteGrey>({32768}), {128}},
        {Converted<ShortGrey, ByteGrey>({128}), {0}},
        {Converted<ShortGrey, ByteGrey>({129}), {1}},
        {Converted<ByteGrey, ShortGrey>({1}), {257}},
        {Converted<ByteGrey, ShortGrey>({128}), {32896}},
        {Converted<ByteGrey, ShortGrey>({255}), {65535}},
        {Converted<ByteGrey, HalfGrey>({128}), {0.501953125f}},
        {Converted<HalfGrey, ByteGrey>({1.5f}), {255}},
        {Converted<HalfGrey, ByteGrey>({-0.25f}), {0}},
        {Converted<HalfGrey, ByteGrey>({0.5f}), {128}},
        {Converted<FloatRgba, ByteRgba>({0.5f, 1.2f, -0.1f, 0.25f}), {128, 255, 0, 64}},
        {Converted<FloatRgba, ByteRgb>({0.5f, 1.2f, -0.1f, 0.25f}), {128, 255, 0}},
        {Converted<FloatGreyAlpha, ByteRgba>({2, -1}), {255, 255, 255, 0}},
        {Converted<ByteGrey, ByteGreyAlpha>({7}), {7, 255}},
        {Converted<ShortRgb, ShortRgba>({1, 2, 3}), {1, 2, 3, 65535}},
        {Converted<ByteGrey, HalfRgba>({255}), {1, 1, 1, 1}},
        {Converted<FloatGrey, FloatRgba>({0.7f}), {0.7f, 0.7f, 0.7f, 1}},
        {Converted<FloatRgba, FloatGreyAlpha>({1, 0, 0.5f, 2}), {0.5f, 2}},
        {Converted<FloatGrey, ShortGrey>({0.5f}), {32768}},
        {Converted<FloatGrey, ByteGrey>({0.5f}), {128}},
        {Converted<FloatGrey, HalfGrey>({70000}), {INF}},
        // 0.49999997 must not round up, whatever a naive "+ 0.5" would do.
        {Converted<FloatGrey, ByteGrey>({0.49999997f / 255.0f}), {0}},
        {Converted<FloatGrey, ByteGrey>({std::nanf("")}), {255}},
        {Converted<FloatGrey, ShortGrey>({std::nanf("")}), {65535}},
        {Converted<FloatGrey, ShortGrey>({-INF}), {0}},
        {Converted<FloatGrey, ByteGrey>({INF}), {255}},
        {Converted<FloatGrey, ByteGrey>({1e30f}), {255}},
    };
    // Vectors compare exactly, float for float, and the row index names the failing case.
    for (std::size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(rows[i].got, rows[i].expected) << "row " << i;
}

TEST(Pixel, ByteToShortIsTimes257AndBackIsExact) {
    // Each byte times 257 spans the short range exactly (255 * 257 = 65535), and converting back
    // must return the same byte.
    for (int v = 0; v < 256; ++v) {
        ShortGrey s;
        ConvertPixel(s, ByteGrey{{Byte(v)}});
        EXPECT_EQ(s.c[0], v * 257);
        ByteGrey b;
        ConvertPixel(b, s);
        EXPECT_EQ(b.c[0], v);
    }
}

TEST(Pixel, SameComponentCopiesKeepBits) {
    // Negative zero and NaN payloads survive channel copies within half.
    HalfRgb source;
    source.c[0].setBits(0x8000);
    source.c[1].setBits(0x7c01);
    source.c[2].setBits(0xfe37);
    HalfRgba d;
    // Half to half is expected to keep bits: negative zero and both NaN patterns must come through
    // unchanged, as Reference::Move models with a byte copy. The added alpha is expected to be
    // half 1.0.
    ConvertPixel(d, source);
    EXPECT_EQ(d.c[0].bits(), 0x8000);
    EXPECT_EQ(d.c[1].bits(), 0x7c01);
    EXPECT_EQ(d.c[2].bits(), 0xfe37);
    EXPECT_EQ(d.c[3].bits(), 0x3c00);
}

TEST(Pixel, HalfRoundsToNearestEven) {
    struct Row {
        float value;
        float expected;
    };
    // The spacing of half values in [1, 2).
    const float step = std::ldexp(1.0f, -10);
    // 65519.99 is below the halfway point between 65504 and the next step, so it rounds down.
    // 2^-25 is half the smallest subnormal and ties to the even zero, and 3 * 2^-25 is 1.5 steps
    // and ties to 2 steps, 2^-23.
    const Row rows[] = {
        {1.0f + step / 2, 1.0f},                   // halfway, to the even 1.0
        {1.0f + 3 * step / 2, 1.0f + 2 * step},    // halfway, to the even neighbour above
        {1.0f + step / 2 + step / 64, 1.0f + step},  // above halfway
        {65504.0f, 65504.0f},
        {65519.99f, 65504.0f},
        {65520.0f, INF},  // halfway to the next power: even is infinity
        {-65520.0f, -INF},
        {std::ldexp(1.0f, -25), 0.0f},                      // halfway to the smallest subnormal
        {std::ldexp(3.0f, -25), std::ldexp(1.0f, -23)},     // 1.5 subnormal steps to 2
        {std::ldexp(1.0f, -25) * 1.0001f, std::ldexp(1.0f, -24)},
    };
    // The encoder under test is read back as a float so each row compares values.
    for (const Row& row : rows) EXPECT_EQ(static_cast<float>(ComponentFromFloat<half>(row.value)), row.expected) << row.value;
    // Every half bit pattern reads back as the reference decoder says, and a
    // spread of floats encodes as the reference encoder does.
    for (unsigned bits = 0; bits < 0x10000; ++bits) {
        half h;
        h.setBits(static_cast<unsigned short>(bits));
        const float value = ComponentToFloat(h);
        const float expected = Reference::HalfValue(static_cast<std::uint16_t>(bits));
        // A NaN is checked only for being NaN, since NaN never compares equal. ASSERT stops at the
        // first wrong pattern.
        if (std::isnan(expected)) EXPECT_TRUE(std::isnan(value));
        else ASSERT_EQ(value, expected) << bits;
    }
    std::mt19937 random(7);
    for (int i = 0; i < 200000; ++i) {
        // A value in (-1, 1) times a power from 2^-30 to 2^15 reaches subnormals and zero but
        // stays below 32768, so overflow is covered only by the rows above.
        const float value = std::ldexp(std::uniform_real_distribution<float>(-1, 1)(random), int(random() % 46) - 30);
        // Raw bits are compared, so the sign of zero counts too.
        ASSERT_EQ(half(value).bits(), Reference::HalfBits(value)) << value;
    }
}

TEST(Pixel, ScaleAddAccumulate) {
    EXPECT_EQ(Values(ScalePixel(ByteGrey{{200}}, 0.5f)), Floats{100});
    // Integer scaling rounds halves away from zero: 101 * 0.5 = 50.5 gives 51. Integer results
    // clamp, so 255 * 2 and 40000 * 2 saturate and 100 * -1 gives 0, while half and float keep
    // negatives.
    EXPECT_EQ(Values(ScalePixel(ByteGrey{{101}}, 0.5f)), Floats{51});
    EXPECT_EQ(Values(ScalePixel(ByteGrey{{255}}, 2.0f)), Floats{255});
    EXPECT_EQ(Values(ScalePixel(ByteGrey{{100}}, -1.0f)), Floats{0});
    EXPECT_EQ(Values(ScalePixel(Make<HalfRgba>({1, 2, -1, 0.5f}), 0.5f)), (Floats{0.5f, 1, -0.5f, 0.25f}));
    EXPECT_EQ(Values(ScalePixel(ShortGrey{{40000}}, 2.0f)), Floats{65535});
    // Byte addition saturates per channel: 200 + 100 becomes 255.
    EXPECT_EQ(Values(AddPixel(Make<ByteRgb>({200, 100, 0}), Make<ByteRgb>({100, 100, 255}))), (Floats{255, 200, 255}));
    EXPECT_EQ(Values(AddPixel(ShortGrey{{60000}}, ShortGrey{{10000}})), Floats{65535});
    HalfRgba a = Make<HalfRgba>({1, 0.5f, 0, 1});
    // AccumulatePixel adds into its first argument and returns it, which the address check
    // confirms.
    HalfRgba& result = AccumulatePixel(a, Make<HalfRgba>({1, 0.5f, -1, 1}));
    EXPECT_EQ(&result, &a);
    EXPECT_EQ(Values(a), (Floats{2, 1, -1, 2}));
    EXPECT_EQ(Values(AddPixel(FloatGrey{{2}}, FloatGrey{{-3.5f}})), Floats{-1.5f});
}

TEST(Pixel, IntegerSumsEqualTheSumOfFractions) {
    // The saturating integer sum is what ComponentFromFloat of the summed
    // fractions gives, for every pair of bytes and a spread of shorts.
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            ASSERT_EQ(AddPixel(ByteGrey{{Byte(a)}}, ByteGrey{{Byte(b)}}).c[0],
                      ComponentFromFloat<Byte>(ComponentToFloat(Byte(a)) + ComponentToFloat(Byte(b))));
    // Shorts are sampled with a every 7 and b every 4099, starting at a % 13.
    for (int a = 0; a < 65536; a += 7)
        for (int b = a % 13; b < 65536; b += 4099)
            ASSERT_EQ(AddPixel(ShortGrey{{Short(a)}}, ShortGrey{{Short(b)}}).c[0],
                      ComponentFromFloat<Short>(ComponentToFloat(Short(a)) + ComponentToFloat(Short(b))));
}

TEST(Pixel, ComponentOperations) {
    half h(1.0f);
    MultiplyComponent(h, 0.5f);
    EXPECT_EQ(float(h), 0.5f);
    Short s = 40000;
    // MultiplyComponent and AddComponent change the component in place within its own type: 40000
    // * 2 saturates at 65535, and adding -1.0 (a whole range) to byte 200 clamps to 0.
    MultiplyComponent(s, 2.0f);
    EXPECT_EQ(s, 65535);
    Byte b = 200;
    AddComponent(b, -1.0f);
    EXPECT_EQ(b, 0);
    float f = 0.25f;
    AddComponent(f, 2.0f);
    EXPECT_EQ(f, 2.25f);
    // roundf semantics on the scaled value: halves away from zero, nothing
    // just below a half rounds up.
    EXPECT_EQ(detail::RoundToInteger<Byte>(0.49999997f), 0);
    // RoundToInteger takes an already scaled value. Here 0.5 to 1 and 65534.5 to 65535 tell
    // rounding halves away from zero apart from ties to even, which would give 0 and 65534, and
    // -0.5 clamps to 0.
    EXPECT_EQ(detail::RoundToInteger<Byte>(0.5f), 1);
    EXPECT_EQ(detail::RoundToInteger<Byte>(253.5f), 254);
    EXPECT_EQ(detail::RoundToInteger<Byte>(254.49998f), 254);
    EXPECT_EQ(detail::RoundToInteger<Short>(65534.5f), 65535);
    EXPECT_EQ(detail::RoundToInteger<Short>(-0.5f), 0);
}

TEST(Pixel, OverSourceAlphaColourAndClear) {
    ByteGreyAlpha d;
    // The grey is written as is and the given alpha 0.5 becomes 127.5, which rounds to 128.
    OverSourcePixel(d, ByteGrey{{9}}, 0.5f);
    EXPECT_EQ(Values(d), (Floats{9, 128}));
    OverSourcePixel(d, ByteGrey{{9}}, 1.0f);
    EXPECT_EQ(Values(d), (Floats{9, 255}));
    ByteRgb rgb;
    // With no alpha argument and no alpha in the destination, the grey 0.5 spreads to three
    // channels as 128.
    OverSourcePixel(rgb, FloatGrey{{0.5f}});
    EXPECT_EQ(Values(rgb), (Floats{128, 128, 128}));

    // PixelAlpha gives the alpha as a fraction computed in float with the byte reciprocal
    // 0.003921569f, so exact equality holds.
    EXPECT_EQ(PixelAlpha(ByteGreyAlpha{{0, 128}}), 128 * 0.003921569f);
    Colour colour;
    // A pixel without alpha takes the alpha passed in, while the ByteGreyAlpha below uses its own.
    PixelToColour(colour, ByteGrey{{51}}, 0.5f);
    const float fifth = 51 * 0.003921569f;  // 0.2 to within a unit in the last place
    EXPECT_EQ(colour, Colour(fifth, fifth, fifth, 128 * 0.003921569f));
    PixelToColour(colour, ByteGreyAlpha{{51, 102}});
    EXPECT_EQ(colour, Colour(fifth, fifth, fifth, 102 * 0.003921569f));
    PixelToColour(colour, ShortRgb{{65535, 0, 32768}}, 1.0f);
    EXPECT_EQ(colour, Colour(1, 0, 32768 * 0.000015259022f, 1));
    // Float components pass through unclamped, alpha 7 included.
    PixelToColour(colour, Make<FloatRgb>({2, -1, 0.5f}), 7.0f);
    EXPECT_EQ(colour, Colour(2, -1, 0.5f, 7));
    // PixelToColour3 keeps the three colours and drops alpha.
    const Colour3<float> c3 = PixelToColour3(ByteRgba{{255, 0, 51, 9}});
    EXPECT_EQ(c3, Colour3<float>(1, 0, fifth));

    // Twenty bytes hold a 16-byte FloatRgba. After ClearPixel zeroes every component, StorePixel
    // must write exactly the first 16 bytes and leave the four 0xee guard bytes.
    unsigned char memory[20];
    std::memset(memory, 0xee, sizeof memory);
    FloatRgba pixel = LoadPixel<FloatRgba>(memory);
    ClearPixel(pixel);
    StorePixel(memory, pixel);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(memory[i], 0);
    for (int i = 16; i < 20; ++i) EXPECT_EQ(memory[i], 0xee);
}

}  // namespace pixel_test
}  // namespace
}  // namespace Nelo
