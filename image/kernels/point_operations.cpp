/*
 * Runs a per-channel operation in place along a line: each public function picks a kernel by
 * format index from a compile-time table for its operation, and the kernel turns the colour
 * operand into per-channel operands once, then reads each channel as a fraction, applies the
 * operation and stores it back with the format's rounding.
 */
#include "image/kernels/point_operations.h"

#include <cmath>

#include "image/kernels/format_dispatch.h"

namespace Nelo {

namespace {
struct Power {
    // A negative fraction with a non-integer k gives NaN, which integer formats store as their
    // maximum and half and float keep.
    static float Apply(float v, float k) { return ::powf(v, k); }
};
struct Add {
    static float Apply(float v, float k) { return v + k; }
};
struct Multiply {
    static float Apply(float v, float k) { return k * v; }
};

// The operand of each channel of F, converted once per line.
template <PixelType F>
FloatRgba ChannelOperands(const Colour& colour) {
    FloatRgba operands{};
    if constexpr (F::isGrey) {
        // For example red 0.2, green 0.4 and blue 0.9 give (0.6 + 0.9) times 1/3, about 0.5.
        operands.c[0] = ((colour.red + colour.green) + colour.blue) * ONE_THIRD;
        if constexpr (F::hasAlpha) operands.c[1] = colour.alpha;
    } else {
        operands = AsPixel(colour);
    }
    return operands;
}

template <PixelType F, class Operation>
void PointLine(int count, void* row, int stride, const Colour& operand) {
    const FloatRgba k = ChannelOperands<F>(operand);
    ForEachPixel<F>(count, row, stride, [&k](unsigned char* address) {
        F pixel = LoadPixel<F>(address);
        // A byte 128 under Add 0.5 reads as 0.50196, becomes 1.00196, times 255 is 255.5 and
        // clamps to 255.
        for (int i = 0; i < F::channels; ++i)
            ComponentFromFloat(pixel.c[i], Operation::Apply(ComponentToFloat(pixel.c[i]), k.c[i]));
        StorePixel(address, pixel);
    });
}

using PointKernel = void (*)(int, void*, int, const Colour&);

template <class Operation>
struct ForOperation {
    template <class F>
    struct Entry {
        static constexpr PointKernel function = &PointLine<F, Operation>;
    };
    static constexpr auto table = MakeFormatTable<Entry>();
};

template <class Operation>
void Dispatch(int count, void* row, int channels, int component, int stride, const Colour& operand) {
    const int format = FormatIndex(channels, component);
    if (format >= 0) ForOperation<Operation>::table[format](count, row, stride, operand);
}
}  // namespace

void PowerLine(int count, void* row, int channels, int component, int stride, const Colour& operand) {
    Dispatch<Power>(count, row, channels, component, stride, operand);
}

void AddLine(int count, void* row, int channels, int component, int stride, const Colour& operand) {
    Dispatch<Add>(count, row, channels, component, stride, operand);
}

void MultiplyLine(int count, void* row, int channels, int component, int stride, const Colour& operand) {
    Dispatch<Multiply>(count, row, channels, component, stride, operand);
}

}  // namespace Nelo
