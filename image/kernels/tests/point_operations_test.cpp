/*
 * Tests PowerLine, AddLine and MultiplyLine, which take a pixel count, a buffer, a channel count,
 * a component type code, a stride in bytes and a Colour operand, and change the pixels in place.
 * Worked examples pin single pixels. A model test runs each operation over every format through
 * Reference::CheckInPlaceKernel, with a per-pixel model built from Reference Load and Store. A
 * last test checks that unsupported channel counts or type codes leave the buffer untouched.
 */
#include "image/kernels/point_operations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "image/kernels/pixel.h"
#include "image/kernels/tests/line_check.h"

namespace Nelo {
namespace {

using Operation = void (*)(int, void*, int, int, int, const Colour&);

template <typename C>
std::vector<float> Apply(Operation operation, int channels, std::vector<C> pixel, const Colour& operand) {
    // The operation runs on one pixel with the stride equal to its size. ComponentTraits<C>::type
    // supplies the type code, and since the vector is a by-value copy, the components come back
    // raw, as bytes 0..255 for Byte.
    operation(1, pixel.data(), channels, ComponentTraits<C>::type, channels * int(sizeof(C)), operand);
    return std::vector<float>(pixel.begin(), pixel.end());
}

TEST(PointOperations, WorkedExamples) {
    using F = std::vector<float>;
    struct Row {
        F got, expected;
    };
    // PowerLine on byte 64 with exponent 0.5: 64/255 is about 0.251, its root about 0.501, and
    // times 255 about 127.8, giving 128. For the Short grey row, the mean 0.5 times 65535 is
    // 32767.5, rounding to 32768, and alpha 0.125 gives 8191.875, rounding to 8192. Adding -1
    // clamps integers to 0, while float goes negative.
    const Row rows[] = {
        {Apply<Byte>(PowerLine, 1, {64}, Colour(0.5f, 0.5f, 0.5f, 1)), {128}},
        {Apply<Byte>(AddLine, 3, {200, 64, 0}, Colour(0.5f, 0.25f, 0.2f, 0)), {255, 128, 51}},
        {Apply<Byte>(MultiplyLine, 4, {255, 128, 1, 255}, Colour(0.25f, 0.25f, 0.25f, 0.25f)), {64, 32, 0, 64}},
        {Apply<Byte>(AddLine, 4, {255, 128, 1, 255}, Colour(-1, -1, -1, -1)), {0, 0, 0, 0}},
        {Apply<Short>(AddLine, 2, {65535, 7}, Colour(-1, -1, -1, -1)), {0, 0}},
        {Apply<float>(AddLine, 3, {0.25f, 0.5f, 2}, Colour(-1, -1, -1, -1)), {-0.75f, -0.5f, 1}},
        {Apply<Byte>(PowerLine, 4, {0, 1, 128, 255}, Colour(1, 1, 1, 1)), {0, 1, 128, 255}},
        {Apply<Short>(MultiplyLine, 3, {0, 1, 65535}, Colour(1, 1, 1, 1)), {0, 1, 65535}},
        // Grey takes the mean of the colour, alpha the colour's alpha.
        {Apply<Short>(AddLine, 2, {0, 0}, Colour(0.25f, 0.5f, 0.75f, 0.125f)), {32768, 8192}},
        {Apply<half>(MultiplyLine, 4, {half(1.0f), half(2.0f), half(-1.0f), half(0.5f)}, Colour(2, 2, 2, 2)),
         {2, 4, -2, 1}},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(rows[i].got, rows[i].expected) << "row " << i;
}

TEST(PointOperations, EveryFormatMatchesTheReferenceModel) {
    struct Case {
        Operation operation;
        float (*model)(float v, float k);
    };
    // Each model maps one component and its operand as the kernels round: power in single through
    // powf, and sum or product in double, rounded once to single.
    const Case cases[] = {
        {PowerLine, [](float v, float k) { return ::powf(v, k); }},
        {AddLine, [](float v, float k) { return Reference::Single(double(v) + double(k)); }},
        {MultiplyLine, [](float v, float k) { return Reference::Single(double(k) * double(v)); }},
    };
    const Colour operand(0.6f, 1.7f, -0.3f, 0.45f);
    unsigned seed = 40;
    for (const Case& c : cases) {
        for (const Reference::Format& f : Reference::AllFormats()) {
            float k[4] = {operand.red, operand.green, operand.blue, operand.alpha};
            // Grey formats use one colour operand, the mean ((red + green) + blue) times
            // 0.33333334f with each step rounded to single, as Reference::Grey does, plus the
            // alpha operand in slot 1. A single channel never reads slot 1.
            if (f.IsGrey()) {
                const float sum = Reference::Single(double(Reference::Single(double(operand.red) + operand.green)) +
                                                    operand.blue);
                k[0] = Reference::Single(double(sum) * double(0.33333334f));
                k[1] = operand.alpha;
            }
            Reference::CheckInPlaceKernel(
                f,
                [&](int count, void* row, int stride) {
                    c.operation(count, row, f.channels, f.component, stride, operand);
                },
                [&](const unsigned char* before, unsigned char* after) {
                    for (int i = 0; i < f.channels; ++i) {
                        const int at = i * f.ComponentSize();
                        Reference::Store(f.component, c.model(Reference::Load(f.component, before + at), k[i]),
                                         after + at);
                    }
                },
                seed++);
        }
    }
}

TEST(PointOperations, UnknownFormatsChangeNothing) {
    // Pairs of channel count and type code, each with one value outside 1..4 or 0..3.
    const int formats[][2] = {{5, 0}, {0, 1}, {2, 4}, {3, -1}};
    for (const auto& f : formats) {
        std::vector<unsigned char> line(32, 0x42);
        for (Operation operation : {PowerLine, AddLine, MultiplyLine})
            operation(2, line.data(), f[0], f[1], 4, Colour(2, 2, 2, 2));
        // All three operations have run on the line, and its 32 bytes of 0x42 must be intact.
        EXPECT_EQ(line, std::vector<unsigned char>(32, 0x42));
    }
}

}  // namespace
}  // namespace Nelo
