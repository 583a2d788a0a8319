// Construction, allocation and the ownership of pixel memory. Run under
// AddressSanitizer, a buffer freed twice, used after being freed or never
// freed fails these tests.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <vector>

#include "image/image.h"
#include "image/tests/image_testing.h"

// Oversized allocations must fail as they would without the sanitizer, not
// end the program.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace Nelo {
namespace {

using testing::BYTE_RGBA;
using testing::FLOAT_RGBA;
using testing::MessageOf;
using testing::Numbered;
using testing::SamePixels;

// Tests how an Image owns, shares and hands over its pixel memory: default and allocated states,
// wrapped caller memory, reallocation, refused and failed allocations, release, conversion,
// copies, assignment and moves. Each test takes the Data pointer as the identity of a buffer and
// checks whether a later call keeps it, replaces it or shares another image's memory, while the
// Numbered helper gives pixels that can be compared after the call. WithAttributes and
// ExpectAttributes are used as a pair to prove that attributes and pixel aspect survive an
// operation. The sanitizer option at the top makes an oversized request return null, so the
// failure paths can be reached in a test.
Image WithAttributes(Image image) {
    image.Attributes().SetText("comment", "from the scanner");
    image.SetPixelAspect(2.0f);
    return image;
}

void ExpectAttributes(const Image& image) {
    EXPECT_EQ(image.Attributes().Text("comment", RETURN_NULL), "from the scanner");
    EXPECT_EQ(image.PixelAspect().Value(), 2.0f);
}

// Checks the state that every operation ending in a freshly owned buffer is expected to leave: not
// external, non-null data, contiguous pixels and a positive pixel stride.
void ExpectOwnedPacked(const Image& image) {
    EXPECT_FALSE(image.IsExternal());
    EXPECT_NE(image.Data(), nullptr);
    EXPECT_TRUE(image.IsContiguous());
    EXPECT_GT(image.PixelStride(), 0);
}

TEST(ImageMemory, DefaultAndAllocatedStates) {
    const Image empty;
    EXPECT_EQ(empty.Size(), Vector2<int>(0, 0));
    EXPECT_EQ(empty.GetPixelFormat(), BYTE_RGBA);
    EXPECT_EQ(empty.Data(), nullptr);
    EXPECT_FALSE(empty.IsExternal());
    EXPECT_EQ(empty.PixelAspect().Value(), 1.0f);
    EXPECT_TRUE(empty.Attributes().IsEmpty());

    // A zero-size allocation still yields a non-null buffer, so Data() alone does not tell it
    // apart from a default image; its line stride is 16 bytes times a width of 0.
    const Image none({0, 0}, FLOAT_RGBA);
    EXPECT_NE(none.Data(), nullptr);
    EXPECT_EQ(none.LineStride(), 0);
    EXPECT_EQ(none.PixelStride(), 16);

    // Pixel stride is channels times component bytes (1x1, 2x2 = 4, 3 halves = 6, 4 floats = 16),
    // and line stride is that times the width, so the 5x1 half row gives 30.
    const struct {
        Vector2<int> size;
        PixelFormat format;
        int pixel_stride;
    } rows[] = {
        {{3, 2}, PixelFormat(1, BYTE_COMPONENT), 1}, {{3, 2}, PixelFormat(2, SHORT_COMPONENT), 4},
        {{5, 1}, PixelFormat(3, HALF_COMPONENT), 6}, {{1, 7}, FLOAT_RGBA, 16},
    };
    for (const auto& row : rows) {
        const Image image(row.size, row.format);
        EXPECT_EQ(image.Size(), row.size);
        EXPECT_EQ(image.GetPixelFormat(), row.format);
        EXPECT_EQ(image.PixelStride(), row.pixel_stride);
        EXPECT_EQ(image.LineStride(), row.pixel_stride * row.size.x);
        ExpectOwnedPacked(image);
    }
}

TEST(ImageMemory, WrappedMemoryIsNeverFreed) {
    std::vector<float> pixels(2 * 3 * 4, 0.5f);
    {
        // A 2x3 float RGBA block with 16-byte pixels and 32-byte rows; the image never owns it, so
        // leaving the scope must not free the vector's storage.
        Image image({2, 3}, pixels.data(), 32, 16, FLOAT_RGBA);
        EXPECT_TRUE(image.IsExternal());
        EXPECT_EQ(image.Data(), reinterpret_cast<unsigned char*>(pixels.data()));
        EXPECT_EQ(image.GetPixel({1, 2}), Colour(0.5f, 0.5f, 0.5f, 0.5f));
        image.SetPixel({1, 2}, Colour(1, 2, 3, 4));
    }
    // Pixel (1, 2) starts at float 2*8 + 1*4 = 20 (8 floats per row, 4 per pixel), so its alpha
    // written as 4 is float 23.
    EXPECT_EQ(pixels[2 * 8 + 4 + 3], 4.0f);
}

TEST(ImageMemory, AllocateKeepsAMatchingBuffer) {
    Image image = Numbered({4, 3});
    unsigned char* const buffer = image.Data();
    // Same size and format: the buffer and its pixels are kept.
    image.Allocate({4, 3}, BYTE_RGBA);
    EXPECT_EQ(image.Data(), buffer);
    EXPECT_TRUE(SamePixels(image, Numbered({4, 3})));

    // 3x4 needs the same 48 bytes as 4x3; the new line stride is 3 pixels * 4 bytes = 12.
    image.Allocate({3, 4}, BYTE_RGBA);
    EXPECT_EQ(image.Size(), Vector2<int>(3, 4));
    EXPECT_EQ(image.LineStride(), 12);

    // An external image always gets a buffer of its own; its memory stays.
    std::vector<unsigned char> memory(4 * 3 * 4, 7);
    Image view({4, 3}, memory.data(), 16, 4, BYTE_RGBA);
    // Allocating on a view swaps in an owned buffer and leaves the wrapped vector as it was.
    view.Allocate({4, 3}, BYTE_RGBA);
    EXPECT_FALSE(view.IsExternal());
    EXPECT_NE(view.Data(), memory.data());
    EXPECT_EQ(memory, std::vector<unsigned char>(4 * 3 * 4, 7));
}

TEST(ImageMemory, AllocateRefusesSizesBeforeChangingAnything) {
    const struct {
        Vector2<int> size;
        PixelFormat format;
        const char* message;
    } rows[] = {
        {{-1, 4}, BYTE_RGBA, "Invalid image size (-1x4)"},
        {{4, -2}, BYTE_RGBA, "Invalid image size (4x-2)"},
        {{INT_MAX, INT_MAX}, FLOAT_RGBA, "Image too large (2147483647x2147483647 float[4])"},
        // One row would be more bytes than a line stride holds.
        {{INT_MAX / 8, 1}, FLOAT_RGBA, "Image too large (268435455x1 float[4])"},
        {{2, 2}, PixelFormat(5, BYTE_COMPONENT), "Unsupported pixel format (5 channels of component type 0)"},
        {{2, 2}, PixelFormat(1, ComponentType(4)), "Unsupported pixel format (1 channels of component type 4)"},
    };
    // Every refused request must fail before the old buffer is touched: the pointer and the
    // numbered pixels survive, and the constructor reports the same message.
    for (const auto& row : rows) {
        Image image = Numbered({3, 2});
        unsigned char* const buffer = image.Data();
        EXPECT_EQ(MessageOf([&] { image.Allocate(row.size, row.format); }), row.message);
        EXPECT_EQ(image.Data(), buffer);
        EXPECT_TRUE(SamePixels(image, Numbered({3, 2})));
        EXPECT_EQ(MessageOf([&] { (void)Image(row.size, row.format); }), row.message);
    }
}

TEST(ImageMemory, FailedAllocationLeavesTheImageEmpty) {
    Image image = Numbered({3, 2});
    // 2^28 x 2^28 pixels of four bytes: addressable, but no machine has the memory.
    const Vector2<int> huge(1 << 28, 1 << 28);
    // This size passes the checks that the previous test exercises, so the failure comes from the
    // allocation itself.
    EXPECT_EQ(MessageOf([&] { image.Allocate(huge, BYTE_RGBA); }), "Could not allocate image (268435456x268435456 byte[4])");
    // Unlike a refused size, a failed allocation leaves the image empty: size 0x0, no data, and
    // reads and samples give transparent black.
    EXPECT_EQ(image.Size(), Vector2<int>(0, 0));
    EXPECT_EQ(image.Data(), nullptr);
    EXPECT_FALSE(image.IsExternal());
    EXPECT_EQ(image.GetPixel({0, 0}), Colour(0, 0, 0, 0));
    EXPECT_EQ(image.Sample({0.5f, 0.5f}), Colour(0, 0, 0, 0));
    // Converting keeps the pixels when the new buffer cannot be had.
    Image wide = Numbered({2, 2});
    // Both strides are 0, so every one of the 2^28 x 2^28 pixels reads the same bytes of the small
    // buffer.
    Image view({1 << 28, 1 << 28}, wide.Data(), 0, 0, BYTE_RGBA);
    // The conversion needs a buffer of 2^56 two-byte pixels; when that fails the view keeps its
    // memory and its old format.
    EXPECT_EQ(MessageOf([&] { view.ConvertTo(PixelFormat(1, SHORT_COMPONENT)); }),
              "Could not allocate image (268435456x268435456 short[1])");
    EXPECT_TRUE(view.IsExternal());
    EXPECT_EQ(view.Data(), wide.Data());
    EXPECT_EQ(view.GetPixelFormat(), BYTE_RGBA);
}

TEST(ImageMemory, ReleaseHandsOverTheBuffer) {
    Image owner = WithAttributes(Numbered({3, 2}));
    unsigned char* const buffer = owner.Data();
    {
        // Release hands the buffer to the returned image without copying; it keeps the strides but
        // not the attributes, and frees the buffer once when the scope ends.
        Image released = owner.Release();
        EXPECT_EQ(released.Data(), buffer);
        EXPECT_FALSE(released.IsExternal());
        EXPECT_EQ(released.LineStride(), 12);
        EXPECT_TRUE(released.Attributes().IsEmpty());
        EXPECT_TRUE(SamePixels(released, Numbered({3, 2})));
    }  // the buffer is freed here, once
    // The released-from image keeps its 3x2 size and line stride of 12 but holds no pixels.
    EXPECT_EQ(owner.Data(), nullptr);
    EXPECT_FALSE(owner.IsExternal());
    EXPECT_EQ(owner.Size(), Vector2<int>(3, 2));
    EXPECT_EQ(owner.LineStride(), 12);
    // Copies of an image without pixels have none either.
    const Image copy(owner);
    EXPECT_EQ(copy.Data(), nullptr);
    EXPECT_EQ(owner.Copy().Data(), nullptr);

    Image source = Numbered({3, 2});
    // Releasing a view passes on only the pointer: the result stays external and points into
    // source's buffer, which source still owns.
    Image view = source.View();
    const Image released_view = view.Release();
    EXPECT_TRUE(released_view.IsExternal());
    EXPECT_EQ(released_view.Data(), source.Data());
}

TEST(ImageMemory, MakeOwnedCopiesExternalPixels) {
    Image source = Numbered({4, 3});
    Image view = WithAttributes(source.FlippedVertically(true));
    // The view's flipped pixels are copied into a packed buffer of its own, attributes kept.
    view.MakeOwned();
    ExpectOwnedPacked(view);
    ExpectAttributes(view);
    EXPECT_TRUE(SamePixels(view, source.FlippedVertically(true)));
    // Writing to the owned copy no longer reaches source.
    view.SetPixel({0, 0}, Colour(0, 0, 0, 0));
    EXPECT_TRUE(SamePixels(source, Numbered({4, 3})));

    unsigned char* const buffer = source.Data();
    // An image that already owns its buffer keeps the same pointer.
    source.MakeOwned();
    EXPECT_EQ(source.Data(), buffer);
}

TEST(ImageMemory, ConvertPackAndMakeContiguous) {
    Image image = WithAttributes(Numbered({4, 3}));
    unsigned char* const buffer = image.Data();
    // Converting to the current format, packing a packed image and making a contiguous one
    // contiguous each leave the buffer in place.
    image.ConvertTo(BYTE_RGBA);
    image.Pack();
    image.MakeContiguous();
    EXPECT_EQ(image.Data(), buffer);

    // Byte to float needs four times the bytes, so a new owned buffer is made and the attributes
    // carried over.
    image.ConvertTo(FLOAT_RGBA);
    ExpectOwnedPacked(image);
    ExpectAttributes(image);
    EXPECT_EQ(image.GetPixelFormat(), FLOAT_RGBA);
    EXPECT_TRUE(SamePixels(image, Numbered({4, 3}).Converted(FLOAT_RGBA)));
    // The expected red is the byte 2*16 + 1 = 33 scaled by the same factor used for every
    // byte-to-float value in these tests.
    EXPECT_EQ(image.GetPixel({2, 1}).red, float(2 * 16 + 1) * 0.003921569f);

    // A view ends owning; the memory it viewed is untouched.
    Image source = Numbered({4, 3});
    // A view of the first three channels keeps the 4-byte pixel stride, so it is not packed.
    Image channels = source.Channels(0, 3, true);
    EXPECT_FALSE(channels.IsPacked());
    // Pack copies into 3-byte pixels in an owned buffer.
    channels.Pack();
    ExpectOwnedPacked(channels);
    EXPECT_EQ(channels.PixelStride(), 3);
    EXPECT_TRUE(SamePixels(channels, source.Channels(0, 3, true)));

    Image flipped = source.FlippedVertically(true);
    // The flipped rows already count as packed, so Pack leaves the view external; MakeContiguous
    // does copy it into an owned buffer.
    flipped.Pack();
    EXPECT_TRUE(flipped.IsExternal());  // packed already
    flipped.MakeContiguous();
    ExpectOwnedPacked(flipped);
    EXPECT_TRUE(SamePixels(flipped, source.FlippedVertically(true)));
    EXPECT_TRUE(SamePixels(source, Numbered({4, 3})));
}

TEST(ImageMemory, CopiesShareViewsAndDuplicateOwners) {
    Image owner = WithAttributes(Numbered({4, 3}));
    // Copy construction from an owner duplicates the pixels into a new buffer and gives the copy a
    // new Id.
    const Image deep(owner);
    ExpectOwnedPacked(deep);
    EXPECT_NE(deep.Data(), owner.Data());
    ExpectAttributes(deep);
    EXPECT_TRUE(SamePixels(deep, owner));
    EXPECT_NE(deep.Id(), owner.Id());

    const Image view = owner.Cropped(Box2i(1, 1, 3, 3), true);
    // Copy construction from a view shares the viewed memory and the parent's 16-byte line stride,
    // with a new Id.
    const Image shared(view);
    EXPECT_TRUE(shared.IsExternal());
    EXPECT_EQ(shared.Data(), view.Data());
    EXPECT_EQ(shared.LineStride(), 16);
    ExpectAttributes(shared);
    EXPECT_NE(shared.Id(), view.Id());

    // Copy and Clone of a view both make owned, packed pixels.
    const Image copied = view.Copy();
    ExpectOwnedPacked(copied);
    EXPECT_TRUE(SamePixels(copied, view));
    const auto clone = view.Clone();
    ExpectOwnedPacked(*clone);
    EXPECT_TRUE(SamePixels(*clone, view));
}

TEST(ImageMemory, AssignmentFromViewsAndOwners) {
    Image source = WithAttributes(Numbered({4, 3}));
    Image target = Numbered({4, 3});
    const auto id = target.Id();

    // From an owner of the same size and format: into the same buffer.
    unsigned char* const buffer = target.Data();
    target.SetPixel({0, 0}, Colour(0, 0, 0, 0));
    // Same size and format: pixels and attributes are copied into target's existing buffer, and
    // target keeps its Id.
    target = source;
    EXPECT_EQ(target.Data(), buffer);
    EXPECT_TRUE(SamePixels(target, source));
    ExpectAttributes(target);
    EXPECT_EQ(target.Id(), id);

    // From a view: its memory is shared, the old buffer freed.
    const Image view = source.Rotated(true);
    // Assigning a view makes target share that memory and frees target's own buffer.
    target = view;
    EXPECT_TRUE(target.IsExternal());
    EXPECT_EQ(target.Data(), view.Data());
    EXPECT_EQ(target.Size(), Vector2<int>(3, 4));
    EXPECT_EQ(target.LineStride(), -4);

    // From an owner of another size: a fresh buffer.
    const Image small = Numbered({2, 2});
    // A source of another size gets a fresh buffer, yet target's Id still stays.
    target = small;
    ExpectOwnedPacked(target);
    EXPECT_NE(target.Data(), small.Data());
    EXPECT_TRUE(SamePixels(target, small));
    EXPECT_EQ(target.Id(), id);
}

TEST(ImageMemory, SelfAssignmentChangesNothing) {
    Image image = WithAttributes(Numbered({4, 3}));
    unsigned char* const buffer = image.Data();
    Image& alias = image;
    // Assignment through a reference to itself must keep the buffer, pixels and attributes.
    image = alias;
    EXPECT_EQ(image.Data(), buffer);
    EXPECT_TRUE(SamePixels(image, Numbered({4, 3})));
    ExpectAttributes(image);
}

// A view of the image's own buffer assigned to it, or wrapped by SetExternal,
// is copied before the buffer is freed.
TEST(ImageMemory, AssigningAViewOfTheOwnBufferCopiesFirst) {
    const Image expected = Numbered({4, 3});
    const struct {
        const char* name;
        std::function<Image(const Image&)> view;
    } rows[] = {
        {"crop", [](const Image& i) { return i.Cropped(Box2i(1, 1, 3, 3), true); }},
        {"whole", [](const Image& i) { return i.View(); }},
        {"flip", [](const Image& i) { return i.FlippedVertically(true); }},
        {"rotation", [](const Image& i) { return i.Rotated(true); }},
        {"alpha", [](const Image& i) { return i.Channels(3, 1, true); }},
        {"last row", [](const Image& i) { return i.Row(2, true); }},
        {"empty crop", [](const Image& i) { return i.Cropped(Box2i(2, 0, 2, 3), true); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The wanted pixels come from a separate image, so the aliasing below cannot alter them.
        const Image wanted = row.view(expected).Copy();

        Image image = WithAttributes(Numbered({4, 3}));
        // The view points into the buffer this assignment replaces; every row, including the
        // zero-width crop, must end owned and packed with the view's pixels.
        image = row.view(image);
        ExpectOwnedPacked(image);
        EXPECT_TRUE(SamePixels(image, wanted));
        ExpectAttributes(image);

        Image wrapped = Numbered({4, 3});
        const Image view = row.view(wrapped);
        // SetExternal is handed a pointer into wrapped's own buffer, which must not be read after
        // that buffer goes.
        wrapped.SetExternal(view.Size(), view.Data(), view.LineStride(), view.PixelStride(), view.GetPixelFormat());
        ExpectOwnedPacked(wrapped);
        EXPECT_TRUE(SamePixels(wrapped, wanted));
    }
}

TEST(ImageMemory, SetExternalFreesTheOwnBuffer) {
    std::vector<unsigned char> memory(2 * 2 * 4, 9);
    Image image = Numbered({4, 3});
    // The numbered buffer is freed here; under the sanitizer a leak would fail the test.
    image.SetExternal({2, 2}, memory.data(), 8, 4, BYTE_RGBA);
    EXPECT_TRUE(image.IsExternal());
    EXPECT_EQ(image.Data(), memory.data());
    // Freeing an external image only drops the pointer; the vector's bytes stay as they were.
    image.FreePixels();
    EXPECT_EQ(image.Data(), nullptr);
    EXPECT_FALSE(image.IsExternal());
    EXPECT_EQ(memory, std::vector<unsigned char>(2 * 2 * 4, 9));
}

TEST(ImageMemory, MovingHandsOverTheMemory) {
    Image owner = WithAttributes(Numbered({4, 3}));
    unsigned char* const buffer = owner.Data();
    // Moving passes the owned buffer and attributes on without copying.
    Image moved(std::move(owner));
    EXPECT_EQ(moved.Data(), buffer);
    EXPECT_FALSE(moved.IsExternal());
    ExpectAttributes(moved);
    EXPECT_EQ(owner.Data(), nullptr);  // NOLINT: the moved-from state is specified
}

}  // namespace
}  // namespace Nelo
