#pragma once
// A dense array over a two- or three-dimensional integer index, x fastest.
// The three-dimensional array of colours is the 3D colour look-up table.

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstddef>
#include <limits>
#include <locale>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/errors.h"
#include "core/file_stream.h"
#include "core/stream.h"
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

    // Writes the text form to a file, replacing it; raises when it cannot.
    void Save(const String& path) const;

    // Replaces the elements and extents; for the stream extraction.
    void Adopt(const Index& extents, std::vector<T>&& elements) {
        std::unique_ptr<T[]> adopted = elements.empty() ? nullptr : std::make_unique<T[]>(elements.size());
        std::copy(elements.begin(), elements.end(), adopted.get());
        elements_ = std::move(adopted);
        extents_ = extents;
    }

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

// ---- Text and binary forms ---------------------------------------------------
//
// The extents, separated by blanks, a line feed and an empty line; then the
// elements x fastest, each followed by a blank, a line feed after each row
// and another after each plane. Floats carry 9 significant digits, which
// give every float back. Binary streams carry the same numbers as 32-bit
// values without separators.

namespace detail {
// The float components of an element: one for a number, three for a colour.
template <typename T>
constexpr int ElementComponents() {
    if constexpr (std::is_arithmetic_v<T>) return 1;
    else return 3;
}
template <typename T>
auto* ElementComponent(T& element, int i) {
    if constexpr (std::is_arithmetic_v<T>) return &element;
    else return i == 0 ? &element.red : i == 1 ? &element.green : &element.blue;
}

// One float of the text form: a whole blank-separated word, either a number
// or one of "inf", "-inf", "nan", "-nan" as the writer prints them. Anything
// else, a word that only begins with a number or a name included, sets the
// stream's fail flag.
template <typename V>
void ReadTextFloat(InputStream& stream, V& value) {
    stream >> std::ws;
    String word;
    for (int next = stream.peek(); next != std::char_traits<char>::eof() && !std::isspace(next);
         next = stream.peek())
        word += char(stream.get());
    const bool negative = !word.empty() && word[0] == '-';
    const std::string_view name = std::string_view(word).substr(negative ? 1 : 0);
    if (name == "inf" || name == "nan") {
        const V magnitude =
            name == "inf" ? std::numeric_limits<V>::infinity() : std::numeric_limits<V>::quiet_NaN();
        value = negative ? -magnitude : magnitude;
        return;
    }
    // A number: a sign, then a digit or a point; from_chars takes no plus sign.
    const char* begin = word.data();
    const char* end = begin + word.size();
    const char* digits = begin != end && (*begin == '+' || *begin == '-') ? begin + 1 : begin;
    const bool numeric = digits != end && (std::isdigit(static_cast<unsigned char>(*digits)) || *digits == '.');
    if (begin != end && *begin == '+') ++begin;
    V parsed{};
    const auto [stop, error] = std::from_chars(begin, end, parsed, std::chars_format::general);
    if (!numeric || error != std::errc() || stop != end) {
        stream.setstate(std::ios_base::failbit);
        return;
    }
    value = parsed;
}

// One component of an element: floats of the text form through
// ReadTextFloat, everything else by the stream's own extraction.
template <typename V>
void ReadComponent(InputStream& stream, V& value) {
    if constexpr (std::is_floating_point_v<V>) {
        if (!stream.IsBinary()) return ReadTextFloat(stream, value);
    }
    stream >> value;
}

template <typename Index>
String ExtentsText(const Index& extents) {
    String text;
    for (int extent : IndexComponents(extents)) {
        if (!text.empty()) text += ' ';
        text += String(extent);
    }
    return text;
}
}  // namespace detail

// Reads the array. Raises, leaving the array as it was, for extents that are
// negative, too many to count in an int or (three-dimensional tables) below
// 2, and for a stream that ends or holds something else before every element
// is read. Extents 0 (and a text stream with nothing in it) give the empty array.
template <typename Index, typename T>
InputStream& operator>>(InputStream& stream, MultiArray<Index, T>& array) {
    using Dimensions = decltype(detail::IndexComponents(Index()));
    constexpr int dimensions = int(std::tuple_size_v<Dimensions>);
    if (!stream.IsBinary()) {
        stream >> std::ws;
        if (stream.eof()) {
            array = MultiArray<Index, T>();
            return stream;
        }
    }
    Dimensions extents{};
    for (int& extent : extents) {
        stream >> extent;
        if (stream.fail()) Error("Could not read the array extents in %s", stream.Name().c_str());
    }
    Index index;
    if constexpr (dimensions == 2) index = Index(extents[0], extents[1]);
    else index = Index(extents[0], extents[1], extents[2]);
    const String extentsText = detail::ExtentsText(index);

    const bool empty = std::all_of(extents.begin(), extents.end(), [](int e) { return e == 0; });
    if (std::any_of(extents.begin(), extents.end(), [](int e) { return e < 0; }))
        Error("Negative array extents (%s) in %s", extentsText.c_str(), stream.Name().c_str());
    // A look-up table interpolates between neighbouring nodes along every axis.
    if (dimensions == 3 && !empty && std::any_of(extents.begin(), extents.end(), [](int e) { return e < 2; }))
        Error("Array extents (%s) below 2 in %s", extentsText.c_str(), stream.Name().c_str());
    long long product = 1;
    for (int extent : extents) {
        product *= extent;
        if (product > INT_MAX) Error("Too many array elements (%s) in %s", extentsText.c_str(), stream.Name().c_str());
    }
    const std::size_t count = std::size_t(product);
    constexpr int components = detail::ElementComponents<T>();
    constexpr std::size_t elementBytes = std::size_t(components) * 4;
    if (stream.IsBinary()) {
        const std::int64_t remaining = stream.Remaining();
        if (remaining >= 0 && std::uint64_t(remaining) / elementBytes < count)
            Error("Truncated array data in %s: %zu elements (%s) need %zu bytes, %lld remain", stream.Name().c_str(),
                  count, extentsText.c_str(), count * elementBytes, static_cast<long long>(remaining));
    }

    // The elements arrive before they are stored: memory grows with the data
    // actually read, not with extents that a short file only claims.
    std::vector<T> elements;
    elements.reserve(std::min<std::size_t>(count, 1 << 16));
    for (std::size_t i = 0; i < count; ++i) {
        T element{};
        for (int c = 0; c < components; ++c) {
            detail::ReadComponent(stream, *detail::ElementComponent(element, c));
        }
        if (stream.fail())
            Error("Truncated or corrupt array data in %s: element %zu of %zu (%s) could not be read",
                  stream.Name().c_str(), i, count, extentsText.c_str());
        elements.push_back(element);
    }
    array.Adopt(index, std::move(elements));
    return stream;
}

template <typename Index, typename T>
OutputStream& operator<<(OutputStream& stream, const MultiArray<Index, T>& array) {
    const auto extents = detail::IndexComponents(array.Extents());
    const std::streamsize precision = stream.precision(9);
    for (std::size_t axis = 0; axis < extents.size(); ++axis) {
        if (axis > 0) stream << ' ';
        stream << extents[axis];
    }
    stream << '\n' << '\n';
    const std::size_t count = array.Count();
    const int rowLength = extents[0];
    const int planeRows = extents.size() > 1 ? extents[1] : 1;
    for (std::size_t i = 0; i < count; ++i) {
        T element = array.Data()[i];
        for (int c = 0; c < detail::ElementComponents<T>(); ++c) {
            if (c > 0) stream << ' ';
            stream << *detail::ElementComponent(element, c);
        }
        stream << ' ';
        const std::size_t next = i + 1;
        if (next % std::size_t(rowLength) == 0) {
            stream << '\n';
            if ((next / std::size_t(rowLength)) % std::size_t(planeRows) == 0) stream << '\n';
        }
    }
    stream.precision(precision);
    return stream;
}

template <typename Index, typename T>
MultiArray<Index, T>::MultiArray(const String& path) {
    FileInputStream stream(path);
    stream.imbue(std::locale::classic());
    stream >> *this;
}

template <typename Index, typename T>
void MultiArray<Index, T>::Save(const String& path) const {
    FileOutputStream stream(path, false);
    stream.imbue(std::locale::classic());
    stream << *this;
    stream.flush();
    if (stream.fail()) Error("Could not write the array to %s", path.c_str());
}

}  // namespace Nelo
