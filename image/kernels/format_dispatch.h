#pragma once
// The machinery shared by the line kernel families: the sixteen formats as an
// index, constexpr dispatch tables built from a template per format or per
// pair, and the two pixel loops (constant steps for packed lines, the given
// strides otherwise) that every kernel runs.

#include <array>
#include <cstddef>
#include <tuple>
#include <utility>

#include "image/kernels/pixel.h"

namespace Nelo {

inline constexpr int FORMAT_COUNT = 16;

// 0..15 for the sixteen formats (component type times 4 plus channels - 1),
// -1 for anything else.
constexpr int FormatIndex(int channels, int component) {
    return (channels >= 1 && channels <= 4 && component >= 0 && component <= 3) ? component * 4 + channels - 1 : -1;
}

// -1 unless both formats are among the sixteen.
constexpr int FormatPairIndex(int sourceChannels, int sourceComponent, int destinationChannels,
                              int destinationComponent) {
    const int source = FormatIndex(sourceChannels, sourceComponent);
    const int destination = FormatIndex(destinationChannels, destinationComponent);
    return (source < 0 || destination < 0) ? -1 : source * FORMAT_COUNT + destination;
}

template <int Component>
using ComponentAt = std::tuple_element_t<Component, std::tuple<Byte, Short, half, float>>;

// The pixel type of format index I.
template <int I>
using FormatAt = Pixel<ComponentAt<I / 4>, I % 4 + 1>;

namespace detail {
template <template <class> class Entry, std::size_t... I>
constexpr auto MakeFormatTable(std::index_sequence<I...>) {
    return std::array{Entry<FormatAt<int(I)>>::function...};
}
template <template <class, class> class Entry, std::size_t... I>
constexpr auto MakePairTable(std::index_sequence<I...>) {
    return std::array{Entry<FormatAt<int(I) / FORMAT_COUNT>, FormatAt<int(I) % FORMAT_COUNT>>::function...};
}
}  // namespace detail

// A table of Entry<F>::function for the sixteen formats, indexed by FormatIndex.
template <template <class> class Entry>
constexpr auto MakeFormatTable() {
    return detail::MakeFormatTable<Entry>(std::make_index_sequence<FORMAT_COUNT>());
}

// A table of Entry<S, D>::function for the 256 pairs, indexed by FormatPairIndex.
template <template <class, class> class Entry>
constexpr auto MakePairTable() {
    return detail::MakePairTable<Entry>(std::make_index_sequence<FORMAT_COUNT * FORMAT_COUNT>());
}

// Calls body(pixel address) for count pixels of a line, in order. Offsets are
// ptrdiff_t: a column of a large image runs far past what int holds.
template <PixelType F, typename Body>
inline void ForEachPixel(int count, void* row, int stride, Body&& body) {
    if (count <= 0) return;
    unsigned char* const base = static_cast<unsigned char*>(row);
    if (stride == int(sizeof(F))) {
        for (std::ptrdiff_t i = 0; i < count; ++i) body(base + i * std::ptrdiff_t(sizeof(F)));
    } else {
        for (std::ptrdiff_t i = 0; i < count; ++i) body(base + i * std::ptrdiff_t(stride));
    }
}

// Calls body(source pixel address, destination pixel address) for count pairs.
template <PixelType S, PixelType D, typename Body>
inline void ForEachPixelPair(int count, const void* source, int sourceStride, void* destination,
                             int destinationStride, Body&& body) {
    if (count <= 0) return;
    const unsigned char* const from = static_cast<const unsigned char*>(source);
    unsigned char* const to = static_cast<unsigned char*>(destination);
    if (sourceStride == int(sizeof(S)) && destinationStride == int(sizeof(D))) {
        for (std::ptrdiff_t i = 0; i < count; ++i)
            body(from + i * std::ptrdiff_t(sizeof(S)), to + i * std::ptrdiff_t(sizeof(D)));
    } else {
        for (std::ptrdiff_t i = 0; i < count; ++i)
            body(from + i * std::ptrdiff_t(sourceStride), to + i * std::ptrdiff_t(destinationStride));
    }
}

}  // namespace Nelo

// Expands X(A, F) for each of the sixteen format names F, for lists of
// explicit instantiations.
#define NELO_FOR_EACH_FORMAT(X, A)                                                                       \
    X(A, ByteGrey) X(A, ByteGreyAlpha) X(A, ByteRgb) X(A, ByteRgba) X(A, ShortGrey) X(A, ShortGreyAlpha) \
    X(A, ShortRgb) X(A, ShortRgba) X(A, HalfGrey) X(A, HalfGreyAlpha) X(A, HalfRgb) X(A, HalfRgba)      \
    X(A, FloatGrey) X(A, FloatGreyAlpha) X(A, FloatRgb) X(A, FloatRgba)
