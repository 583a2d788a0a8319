#pragma once
// A dense array over a two- or three-dimensional integer index, x fastest.
// The three-dimensional array of colours is the 3D colour look-up table.

#include <array>
#include <climits>
#include <cstddef>
#include <memory>

#include "core/errors.h"
#include "core/string.h"
#include "core/vector.h"

namespace Nelo {

namespace detail {
inline std::array<int, 2> IndexComponents(const Vector2<int>& v) { return {v.x, v.y}; }
inline std::array<int, 3> IndexComponents(const Vector3<int>& v) { return {v.x, v.y, v.z}; }
}  // namespace detail

template <typename Index, typename T>
class MultiArray {
public:
    static constexpr int DIMENSIONS = int(std::tuple_size_v<decltype(detail::IndexComponents(Index()))>);

    // The empty array: no elements, extents all 0.
    MultiArray() = default;
    // Reads the array from a file in the text form (see the stream extraction).
    explicit MultiArray(const String& path);
    virtual ~MultiArray() = default;

    MultiArray(const MultiArray& other) { *this = other; }
    MultiArray& operator=(const MultiArray& other) {
        if (this != &other) {
            std::unique_ptr<T[]> copy = other.elements_ ? std::make_unique<T[]>(other.Count()) : nullptr;
            for (std::size_t i = 0; i < other.Count(); ++i) copy[i] = other.elements_[i];
            elements_ = std::move(copy);
            extents_ = other.extents_;
        }
        return *this;
    }
    MultiArray(MultiArray&&) noexcept = default;
    MultiArray& operator=(MultiArray&&) noexcept = default;

    // Zero-filled elements for the given extents; raises for negative extents
    // or more elements than an int counts, before allocating anything.
    explicit MultiArray(const Index& extents) {
        const std::size_t count = CheckedCount(extents);
        if (count > 0) elements_ = std::make_unique<T[]>(count);
        extents_ = extents;
    }

    const Index& Extents() const { return extents_; }
    // The number of elements, the product of the extents.
    std::size_t Count() const { return elements_ ? ProductOf(extents_) : 0; }
    bool Empty() const { return !elements_; }
    // Null when empty.
    T* Data() { return elements_.get(); }
    const T* Data() const { return elements_.get(); }

    // Element (x, y[, z]); no bounds check.
    T& operator[](const Index& at) { return elements_[Offset(at)]; }
    const T& operator[](const Index& at) const { return elements_[Offset(at)]; }

    // Writes the text form to a file, replacing it.
    void Save(const String& path) const;

    // Trilinear lookup in a 3D colour table (every extent at least 2; a
    // smaller table gives the colour back unchanged). Inputs outside 0..1
    // extrapolate from the edge cells.
    T Interpolate(const T& colour) const;

    // The number of elements for the extents; raises for a negative extent or
    // a product beyond int.
    static std::size_t CheckedCount(const Index& extents) {
        long long product = 1;
        for (int extent : detail::IndexComponents(extents)) {
            if (extent < 0) Error("Negative array extent: %d", extent);
            product *= extent;
            if (product > INT_MAX) Error("Array extents too large: more than %d elements", INT_MAX);
        }
        return std::size_t(product);
    }

private:
    static std::size_t ProductOf(const Index& extents) {
        std::size_t product = 1;
        for (int extent : detail::IndexComponents(extents)) product *= std::size_t(extent);
        return product;
    }
    std::size_t Offset(const Index& at) const {
        const auto i = detail::IndexComponents(at);
        const auto e = detail::IndexComponents(extents_);
        std::size_t offset = 0;
        for (int axis = DIMENSIONS - 1; axis >= 0; --axis) offset = offset * std::size_t(e[axis]) + std::size_t(i[axis]);
        return offset;
    }

    std::unique_ptr<T[]> elements_;
    Index extents_{};
};

// a + t (b - a), component by component.
inline Colour3<float> Lerp(float t, const Colour3<float>& a, const Colour3<float>& b) {
    return Colour3<float>(a.red + t * (b.red - a.red), a.green + t * (b.green - a.green),
                          a.blue + t * (b.blue - a.blue));
}

// The 3D colour look-up table: node (i, j, k) holds the output for the input
// (i / (sx - 1), j / (sy - 1), k / (sz - 1)).
using ColourTable3d = MultiArray<Vector3<int>, Colour3<float>>;

namespace detail {
// The cell below f along an axis of the given extent: truncation, kept
// within 0..extent - 2. Compared in float first: NaN and infinities never
// reach the integer conversion.
inline int LookupCell(float f, int extent) {
    const int last = extent - 2;
    if (!(f > 0.0f)) return 0;
    if (f >= float(last)) return last;
    return static_cast<int>(f);
}
}  // namespace detail

template <typename Index, typename T>
T MultiArray<Index, T>::Interpolate(const T& colour) const {
    static_assert(DIMENSIONS == 3, "Interpolate looks up three-dimensional tables");
    const Vector3<int> e = extents_;
    if (!elements_ || e.x < 2 || e.y < 2 || e.z < 2) return colour;
    const float fx = float(e.x - 1) * colour.red, fy = float(e.y - 1) * colour.green,
                fz = float(e.z - 1) * colour.blue;
    const int ix = detail::LookupCell(fx, e.x), iy = detail::LookupCell(fy, e.y), iz = detail::LookupCell(fz, e.z);
    const float tx = fx - float(ix), ty = fy - float(iy), tz = fz - float(iz);
    auto corner = [&](int dx, int dy, int dz) -> const T& { return (*this)[Index(ix + dx, iy + dy, iz + dz)]; };
    T m[2];
    for (int dx = 0; dx < 2; ++dx) {
        T l[2];
        for (int dy = 0; dy < 2; ++dy) l[dy] = Lerp(tz, corner(dx, dy, 0), corner(dx, dy, 1));
        m[dx] = Lerp(ty, l[0], l[1]);
    }
    return Lerp(tx, m[0], m[1]);
}

}  // namespace Nelo
