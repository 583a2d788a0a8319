/*
 * Implements the legacy packed-word image: allocation, copy and move that track whether the block
 * is owned, box views and pasting, and fixed-point filters and averaging. Owned blocks come from
 * malloc and are freed only while external_ is false, so a view never frees the memory it looks
 * at. The filters split each word into four byte channels and weight them in 64-bit sums of 16.16
 * fixed-point numbers. They then write the clamped integer parts into a fresh owning image.
 */
#include "imageformats/legacy/old_image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "core/errors.h"

namespace Nelo {

namespace {

// A block of width x height words from malloc, or null when the size does
// not fit the address space or the allocation fails.
std::uint32_t* AllocateWords(int width, int height) {
    const std::size_t w = static_cast<std::size_t>(std::max(width, 0));
    const std::size_t h = static_cast<std::size_t>(std::max(height, 0));
    // Tests for overflow before multiplying, since w*h*4 must fit in size_t. A zero width skips
    // the test and still gets one word.
    if (w && h > std::numeric_limits<std::size_t>::max() / sizeof(std::uint32_t) / w) return nullptr;
    // At least one word: malloc(0) may answer null.
    return static_cast<std::uint32_t*>(std::malloc(std::max<std::size_t>(w * h, 1) * sizeof(std::uint32_t)));
}

std::uint32_t* AllocateCleared(int width, int height) {
    std::uint32_t* data = AllocateWords(width, height);
    Assert(data != nullptr, "Assert failed: data!=NULL");
    // Clears width x height words, which is zero bytes for an empty image even though one word was
    // allocated.
    std::memset(data, 0, static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0) * sizeof(std::uint32_t));
    return data;
}

// Weights in fixed point with 16 fractional bits, truncated towards zero.
// Weights beyond what 32 bits hold are clamped first; a NaN weighs nothing.
std::vector<std::int64_t> FixedWeights(std::span<const float> kernel) {
    std::vector<std::int64_t> weights;
    weights.reserve(kernel.size());
    for (const float w : kernel) {
        // For example, a weight of 0.25 becomes 16384 and -0.5 becomes -32768.
        const float scaled = w * 65536.0f;
        weights.push_back(std::isnan(scaled) ? 0
                                             : static_cast<std::int64_t>(std::clamp(scaled, -2147483648.0f, 2147483648.0f)));
    }
    return weights;
}

// Bits 16 to 23 of a sum that stays in range; sums beyond it clamp to the
// nearest end rather than wrapping.
std::uint32_t ChannelOf(std::int64_t sum) {
    // Example: a channel of 200 times weight 0.5 (32768) sums to 6553600, and shifting right by 16
    // gives 100. A negative sum gives 0, and any sum of 256<<16 or more gives 255.
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(sum >> 16, 0, 255));
}

// Byte c of the word: 0 is red, 1 green, 2 blue, 3 alpha.
std::uint32_t Channel(std::uint32_t word, int c) { return (word >> (8 * c)) & 0xff; }

// An output size that a short source makes empty rather than negative.
int OutputLength(int length, int factor) { return std::max(length, 0) / factor; }

}  // namespace

OldImage::OldImage(int width, int height) : width_(width), height_(height), stride_(width) {
    Assert(width >= 0 && height >= 0, "Assert failed: width>=0 && height>=0");
    data_ = AllocateCleared(width, height);
}

OldImage::OldImage(int width, int height, std::uint32_t* data, int stride)
    : data_(data), external_(true), width_(width), height_(height), stride_(stride) {}

OldImage::OldImage(const OldImage& other)
    : data_(other.data_), external_(other.external_), width_(other.width_), height_(other.height_),
      stride_(other.stride_) {
    // A copied view points at the same memory, and an empty owning image keeps its null block.
    // Only an owning image with pixels gets a fresh block, packed with stride equal to width.
    if (external_ || !other.data_) return;
    stride_ = width_;
    data_ = AllocateWords(width_, height_);
    Assert(data_ != nullptr, "Assert failed: data!=NULL");
    CopyFrom(other);
}

OldImage::OldImage(OldImage&& other) noexcept
    : data_(other.data_), external_(other.external_), width_(other.width_), height_(other.height_),
      stride_(other.stride_) {
    // The source is left empty and not a view, so its destructor frees only null.
    other.data_ = nullptr;
    other.external_ = false;
    other.width_ = other.height_ = other.stride_ = 0;
}

OldImage& OldImage::operator=(const OldImage& other) {
    // The temporary copy is built before the old block is released, then the move assignment frees
    // the old block and takes over the new one.
    if (this != &other) *this = OldImage(other);
    return *this;
}

OldImage& OldImage::operator=(OldImage&& other) noexcept {
    if (this == &other) return *this;
    Reset();
    data_ = other.data_;
    external_ = other.external_;
    width_ = other.width_;
    height_ = other.height_;
    stride_ = other.stride_;
    other.data_ = nullptr;
    other.external_ = false;
    other.width_ = other.height_ = other.stride_ = 0;
    return *this;
}

OldImage::~OldImage() {
    if (!external_) std::free(data_);
}

void OldImage::Reset() {
    if (!external_) std::free(data_);
    data_ = nullptr;
    external_ = false;
    width_ = height_ = stride_ = 0;
}

// Reset frees any earlier owned block and clears external_, so the adopted block is owned and
// freed later.
void OldImage::Adopt(std::uint32_t* block, int width, int height) {
    Reset();
    data_ = block;
    width_ = width;
    height_ = height;
    stride_ = width;
}

void OldImage::AllocatePixels(int width, int height) {
    data_ = AllocateWords(width, height);
    Assert(data_ != nullptr, "Assert failed: data!=NULL");
}

void OldImage::CopyFrom(const OldImage& source) {
    Assert(width_ == source.width_ && height_ == source.height_,
           "Assert failed: width==source->width && height==source->height");
    // With zero width no row has bytes to copy, so the row addresses are never formed.
    if (width_ <= 0) return;
    for (int y = 0; y < height_; ++y)
        std::memmove(Pixel(0, y), source.ConstPixel(0, y), static_cast<std::size_t>(width_) * 4);
}

OldImage OldImage::SubImage(int x0, int y0, int x1, int y1) const {
    // The view keeps the parent's stride, so moving one row in the view moves one full row of the
    // parent.
    return OldImage(x1 - x0, y1 - y0, const_cast<std::uint32_t*>(ConstPixel(x0, y0)), stride_);
}

void OldImage::Paste(const OldImage& source, Vector2<int> position) {
    // Clips the pasted box to this image. Example: a 4x4 source at (-1, 2) in a 10x5 image fills x
    // 0..3 and y 2..5, taken from the source box (1,0)-(4,3).
    const int x0 = std::clamp(position.x, 0, width_);
    const int y0 = std::clamp(position.y, 0, height_);
    const int x1 = std::clamp(position.x + source.width_, 0, width_);
    const int y1 = std::clamp(position.y + source.height_, 0, height_);
    // A source that is empty or lies wholly outside leaves the image untouched.
    if (x1 <= x0 || y1 <= y0) return;
    OldImage destination = SubImage(x0, y0, x1, y1);
    destination.CopyFrom(
        source.SubImage(x0 - position.x, y0 - position.y, x1 - position.x, y1 - position.y));
}

std::unique_ptr<OldImage> OldImage::FilterRows(const OldImage& source, std::span<const float> kernel, int factor,
                                               bool whole) {
    Assert(factor >= 1, "Assert failed: factor>=1");
    const std::vector<std::int64_t> weights = FixedWeights(kernel);
    const int taps = static_cast<int>(weights.size());
    // Example: a 10-pixel row with 3 taps and factor 2 gives (10-3+1)/2 = 4 outputs. In whole mode
    // it gives 10/2 = 5, and the last output reads pixels 8, 9 and 9 again.
    const int width = OutputLength(whole ? source.width_ : source.width_ - taps + 1, factor);
    auto result = std::make_unique<OldImage>(width, source.height_);
    const int last = source.width_ - 1;
    for (int y = 0; y < source.height_; ++y) {
        const std::uint32_t* row = source.ConstPixel(0, y);
        std::uint32_t* out = result->data_ + static_cast<std::ptrdiff_t>(y) * result->stride_;
        for (int i = 0; i < width; ++i) {
            std::int64_t sums[4] = {0, 0, 0, 0};
            for (int k = 0; k < taps; ++k) {
                // The cap only matters past the row's end, which only whole mode reaches.
                const std::uint32_t word = row[std::min(i * factor + k, last)];
                for (int c = 0; c < 4; ++c) sums[c] += Channel(word, c) * weights[k];
            }
            std::uint32_t word = 0;
            for (int c = 0; c < 4; ++c) word |= ChannelOf(sums[c]) << (8 * c);
            out[i] = word;
        }
    }
    return result;
}

std::unique_ptr<OldImage> OldImage::FilterColumns(const OldImage& source, std::span<const float> kernel,
                                                  int factor) {
    Assert(factor >= 1, "Assert failed: factor>=1");
    const std::vector<std::int64_t> weights = FixedWeights(kernel);
    const int taps = static_cast<int>(weights.size());
    const int width = source.width_;
    const int height = OutputLength(source.height_ - taps + 1, factor);
    auto result = std::make_unique<OldImage>(width, height);
    // One 64-bit sum per channel per column, so each source row is read once per output row.
    std::vector<std::int64_t> sums(static_cast<std::size_t>(std::max(width, 0)) * 4);
    for (int r = 0; r < height; ++r) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int k = 0; k < taps; ++k) {
            // Output row r uses source rows r*factor through r*factor+taps-1; for example, with
            // factor 2 and 3 taps, row 1 reads rows 2, 3 and 4.
            const std::uint32_t* row = source.ConstPixel(0, r * factor + k);
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 4; ++c) sums[4 * x + c] += Channel(row[x], c) * weights[k];
        }
        std::uint32_t* out = result->data_ + static_cast<std::ptrdiff_t>(r) * result->stride_;
        for (int x = 0; x < width; ++x) {
            std::uint32_t word = 0;
            for (int c = 0; c < 4; ++c) word |= ChannelOf(sums[4 * x + c]) << (8 * c);
            out[x] = word;
        }
    }
    return result;
}

std::unique_ptr<OldImage> OldImage::Average(std::span<const OldImage* const> images) {
    Assert(!images.empty(), "Assert failed: images.size()>0");
    const int width = images[0]->width_, height = images[0]->height_;
    for (const OldImage* image : images)
        Assert(image->width_ >= width && image->height_ >= height,
               "Assert failed: image->width>=width && image->height>=height");
    auto result = std::make_unique<OldImage>(width, height);
    // Example: channel values 10, 11 and 12 sum to 33 and give 11, while 10 and 11 give 21/2 = 10.
    const auto count = static_cast<std::uint32_t>(images.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint64_t sums[4] = {0, 0, 0, 0};
            for (const OldImage* image : images) {
                // Each image is read through its own stride, so views and larger images are
                // sampled over the first image's box.
                const std::uint32_t word = *image->ConstPixel(x, y);
                for (int c = 0; c < 4; ++c) sums[c] += Channel(word, c);
            }
            std::uint32_t word = 0;
            for (int c = 0; c < 4; ++c) word |= static_cast<std::uint32_t>(sums[c] / count) << (8 * c);
            result->data_[x + static_cast<std::ptrdiff_t>(y) * result->stride_] = word;
        }
    return result;
}

}  // namespace Nelo
