/*
 * Tests for the VirtualImage defaults: access refused unless overridden, GetImage asking Get for
 * the box, untextured sampling as zero and distinct ids. SizeOnly supplies just the two required
 * members, and Recording adds a Get that records its arguments.
 */
#include "image/virtual_image.h"

#include <gtest/gtest.h>

#include "image/image.h"
#include "image/tests/image_testing.h"

namespace Nelo {
namespace {

using testing::MessageOf;

// Provides only what an implementation must.
class SizeOnly : public VirtualImage {
public:
    Vector2<int> Size() const override { return {4, 4}; }
    PixelFormat GetPixelFormat() const override { return PixelFormat(3, HALF_COMPONENT); }
};

// Records what the default GetImage asks of Get.
class Recording : public SizeOnly {
public:
    // Records instead of copying, so the test sees exactly what GetImage passed.
    void Get(const Vector2<int>& position, Image& image) const override {
        asked_position = position;
        asked_size = image.Size();
        asked_format = image.GetPixelFormat();
    }
    // Mutable because Get is const.
    mutable Vector2<int> asked_position{-1, -1}, asked_size{-1, -1};
    mutable PixelFormat asked_format;
};

// Overrides nothing, so it uses the default SampleTexture.
class Untextured : public VirtualTexture {};

TEST(VirtualImage, DefaultsRefuseAccess) {
    SizeOnly source;
    Image image({1, 1}, PixelFormat(3, HALF_COMPONENT));
    const char* const get = "Virtual image does not support get access";
    EXPECT_EQ(MessageOf([&] { source.GetImage(Box2i(0, 0, 2, 2)); }), get);
    EXPECT_EQ(MessageOf([&] { source.Get({0, 0}, image); }), get);
    EXPECT_EQ(MessageOf([&] { source.Set({0, 0}, image); }), "Virtual image does not support set access");
}

// The default GetImage allocates an image of the box's size in the source's format and calls Get
// at box.min.
TEST(VirtualImage, DefaultGetImageAsksGetForTheBox) {
    const struct {
        Box2i box;
        Vector2<int> size;
    } rows[] = {
        {Box2i(1, 2, 4, 3), {3, 1}},
        {Box2i(3, 3, 1, 1), {0, 0}},  // empty
        {Box2i(2, 0, 2, 4), {0, 4}},
    };
    for (const auto& row : rows) {
        Recording source;
        const auto image = source.GetImage(row.box);
        EXPECT_EQ(source.asked_position, row.box.min);
        EXPECT_EQ(source.asked_size, row.size);
        EXPECT_EQ(source.asked_format, PixelFormat(3, HALF_COMPONENT));
        EXPECT_EQ(image->Size(), row.size);
        EXPECT_FALSE(image->IsExternal());
    }
}

TEST(VirtualImage, UntexturedSamplesAsZero) {
    const Untextured texture;
    for (const Vector2<float> p : {Vector2<float>(0, 0), Vector2<float>(0.5f, 0.5f), Vector2<float>(-3, 7)})
        EXPECT_EQ(texture.SampleTexture(p), Colour(0, 0, 0, 0));
}

// Views, copies, conversions and clones each get a new id, never the source's.
TEST(VirtualImage, EveryImageHasItsOwnId) {
    const SizeOnly first, second;
    EXPECT_NE(first.Id(), second.Id());
    Image image({2, 2}, PixelFormat());
    const Image view = image.View(), copy(image), converted = image.Converted(PixelFormat(1, FLOAT_COMPONENT));
    const auto clone = image.Clone();
    const std::uint64_t ids[] = {first.Id(), second.Id(), image.Id(), view.Id(), copy.Id(), converted.Id(),
                                 clone->Id()};
    for (std::size_t i = 0; i < std::size(ids); ++i)
        for (std::size_t j = i + 1; j < std::size(ids); ++j) EXPECT_NE(ids[i], ids[j]) << i << " " << j;
}

}  // namespace
}  // namespace Nelo
