/*
 * Parses frame index lists and maps positions in them to frame indices. An IndexList keeps one
 * FrameRange per comma-separated part. Count sums the range counts, and Index walks the ranges,
 * subtracting counts until the position falls inside one. Range arithmetic runs in 64 bits and is
 * saturated back to int. FromIndices goes the other way, packing an index vector into ranges.
 */
#include "movie/index_list.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "core/errors.h"

namespace Nelo {

namespace {

// strtol's reading, held to the range of an int.
int ReadInt(const String& text) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // Where long is wider than int, the clamp turns text such as "99999999999" into INT_MAX rather
    // than a truncated value.
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

int Saturated(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX)); }

}  // namespace

void OptionalInt::Parse(const String& text) {
    // Text of only spaces, tabs or line breaks counts as absent, just as the empty in point of
    // "-5" does.
    present = text.find_first_not_of(" \t\r\n") != String::npos;
    value = present ? ReadInt(text) : 0;
}

String OptionalInt::Text() const { return present ? String(value) : String(); }

FrameRange::FrameRange(int in, int out, int step) : in_{in, true}, out_{out, true}, step_(step) {}

FrameRange::FrameRange(int index) : in_{index, true}, out_{Saturated(std::int64_t{index} + 1), true} {}

FrameRange::FrameRange(const String& text) { Parse(text); }

void FrameRange::Parse(const String& text) {
    step_ = 1;
    String range = text;
    // The step is split off at the first "x" before the dash is looked for: "10-20x5" gives step 5
    // and the range text "10-20".
    const std::size_t x = range.find('x');
    if (x != String::npos) {
        step_ = ReadInt(range.substr(x + 1));
        if (step_ == 0) {
            Warning("Step must not be 0 - using 1");
            step_ = 1;
        }
        range.erase(x);
    }
    const std::size_t dash = range.find('-');
    if (dash == String::npos) {
        const int value = ReadInt(range);
        in_ = {value, true};
        out_ = {Saturated(std::int64_t{value} + 1), true};
        return;
    }
    in_.Parse(range.substr(0, dash));
    out_.Parse(range.substr(dash + 1));
}

void FrameRange::RequireIn() const {
    if (!in_.present) Error("In point of range not valid: %s", Text().c_str());
}

int FrameRange::Count() const {
    RequireIn();
    if (!out_.present) return INT_MAX;
    const std::int64_t d = std::int64_t{out_.value} - in_.value;
    const std::int64_t s = step_;
    // With a positive step this is the ceiling of d / s: in 0, out 10, step 3 gives (10 + 2) / 3 =
    // 4, the indices 0, 3, 6, 9. An out point before the in point gives no indices.
    const std::int64_t count = d >= 0 ? (d + s - 1) / s : d / s;
    return Saturated(std::max<std::int64_t>(0, count));
}

int FrameRange::Index(int n) const {
    RequireIn();
    return Saturated(in_.value + std::int64_t{n} * step_);
}

String FrameRange::Text() const {
    // A one-index range prints as "a", so Parse reads it back as the same range; the 64-bit sum
    // keeps an in point of INT_MAX from overflowing.
    if (in_.present && out_.present && std::int64_t{out_.value} == std::int64_t{in_.value} + 1) return in_.Text();
    String text = in_.Text() + "-" + out_.Text();
    if (step_ != 1) text += "x" + String(step_);
    return text;
}

IndexList::IndexList(const String& text) { Parse(text); }

IndexList::IndexList(const std::vector<int>& indices) { FromIndices(indices); }

IndexList& IndexList::operator=(const String& text) {
    Parse(text);
    return *this;
}

void IndexList::Parse(const String& text) {
    ranges_.clear();
    for (const String* part : Split(text, ",")) ranges_.emplace_back(*part);
}

int IndexList::Count() const {
    std::int64_t total = 0;
    for (const FrameRange& range : ranges_) {
        const int count = range.Count();
        if (count == INT_MAX) return INT_MAX;
        total = std::min<std::int64_t>(total + count, INT_MAX);
    }
    return static_cast<int>(total);
}

int IndexList::Index(int n) const {
    int m = n;
    for (const FrameRange& range : ranges_) {
        const int count = range.Count();
        // For "0-3,10-12", n = 4 passes the first range's 3 indices, leaving m = 1, which gives
        // 11. An endless range counts INT_MAX and takes any m that reaches it.
        if (m < count) return range.Index(m);
        m -= count;
    }
    Error("Invalid index (%d) in index list: %s", n, Text().c_str());
}

String IndexList::Text() const {
    String text;
    for (const FrameRange& range : ranges_) {
        if (&range != &ranges_.front()) text += ",";
        text += range.Text();
    }
    return text;
}

std::vector<int> IndexList::Indices() const {
    std::vector<int> indices;
    for (const FrameRange& range : ranges_) {
        const int count = range.Count();
        if (count == INT_MAX) Error("Can not get indices of infinite list: %s", Text().c_str());
        for (int n = 0; n < count; ++n) indices.push_back(range.Index(n));
    }
    return indices;
}

void IndexList::FromIndices(const std::vector<int>& v) {
    ranges_.clear();
    const std::size_t k = v.size();
    std::size_t i = 0;
    while (i < k) {
        // A run needs three values, the first two rising and the third unlike the second. For 1,
        // 3, 5, 6 the step is 2 and the run takes 1, 3, 5 until 6 differs from the expected 7,
        // giving 1-7x2 and then the single 6.
        if (i + 2 < k && v[i] < v[i + 1] && v[i + 2] != v[i + 1]) {
            const int a = v[i];
            const std::int64_t s = std::int64_t{v[i + 1]} - v[i];
            std::int64_t e = a;
            // A run stops before its end would leave the range of an int.
            while (i < k && v[i] == e && e + s <= INT_MAX) {
                e += s;
                ++i;
            }
            // e ends one step past the run's last value, which makes it the exclusive out point.
            ranges_.emplace_back(a, static_cast<int>(e), static_cast<int>(s));
        } else {
            ranges_.emplace_back(v[i++]);
        }
    }
}

bool IndexList::AllHaveOutPoint() const {
    return std::all_of(ranges_.begin(), ranges_.end(), [](const FrameRange& r) { return r.Out().present; });
}

bool IndexList::AllHaveInPoint() const {
    return std::all_of(ranges_.begin(), ranges_.end(), [](const FrameRange& r) { return r.In().present; });
}

bool IndexList::AllBounded() const { return AllHaveOutPoint() && AllHaveInPoint(); }

void IndexList::SetMissingOutPoints(int value) {
    for (FrameRange& range : ranges_)
        if (!range.Out().present) range.SetOut(value);
}

void IndexList::SetMissingInPoints(int value) {
    for (FrameRange& range : ranges_)
        if (!range.In().present) range.SetIn(value);
}

}  // namespace Nelo
