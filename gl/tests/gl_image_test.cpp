/*
 * Tests GlImage, which maps an Image's pixel format to GL names and moves its pixels to and from
 * the frame buffer and textures. Checks cover the format tables and their errors, and the pixel
 * store state set around each transfer and restored after it. They also cover odd row widths and
 * views whose layout GL cannot address, which are checked against guard bytes around the image
 * memory. Texture uploads either pass the image in place or go through a packed copy. GlImageTest
 * gives each drawing test a black frame buffer with pixel coordinates, and fails any test that
 * leaves a GL error.
 */
#include "gl/gl_image.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/tests/scratch_directory.h"
#include "gl/gl_texture.h"
#include "gl/tests/support/gl_fixture.h"
#include "gl/tests/support/gl_journal.h"
#include "image/image.h"

// After GoogleTest, which has names that Xlib's macros would replace.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace Nelo {
namespace {
namespace gl_image_test {

using testing::GlCall;
using testing::GlJournal;
using testing::MessageOf;

// Tightly packed byte formats of one, three and four channels, the ones these tests draw, read and
// upload.
constexpr PixelFormat GREY_BYTES(1, BYTE_COMPONENT);
constexpr PixelFormat RGB_BYTES(3, BYTE_COMPONENT);
constexpr PixelFormat RGBA_BYTES(4, BYTE_COMPONENT);

// The journal stores arguments as doubles, so pointer arguments are compared in this form.
double Address(const void* pointer) { return double(reinterpret_cast<std::uintptr_t>(pointer)); }

GLint GlInteger(GLenum which) {
    // Starts at -1 so that a query that writes nothing cannot pass for a zero.
    GLint value = -1;
    glGetIntegerv(which, &value);
    return value;
}

// The value of each glPixelStorei of the name, in order.
std::vector<double> PixelStores(const GlJournal& journal, GLenum name) {
    // Keeps the value of each call whose first argument is the requested name, in call order.
    std::vector<double> values;
    for (const GlCall& call : journal.CallsTo("glPixelStorei"))
        if (call.arguments[0] == name) values.push_back(call.arguments[1]);
    return values;
}

// Byte component n of pixel (x, y) of a pattern that differs in every byte
// of a small image.
unsigned char PatternByte(int x, int y, int n) { return static_cast<unsigned char>(1 + x * 37 + y * 11 + n * 71); }

void FillPattern(Image& image) {
    const Vector2<int> size = image.Size();
    const int bytes = image.GetPixelFormat().PixelSize();
    // Writes through PixelAddress one byte at a time, so it fills views with any row and pixel
    // spacing.
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            for (int n = 0; n < bytes; ++n) image.PixelAddress(Vector2<int>(x, y))[n] = PatternByte(x, y, n);
}

// The bytes of the level-0 image of the bound 2-D texture, packed.
std::vector<unsigned char> TextureBytes(const Vector2<int>& size, GLenum format, int pixel_size) {
    // The vector holds width * height * pixel_size bytes with no row padding.
    std::vector<unsigned char> bytes(std::size_t(size.x) * size.y * pixel_size);
    // An alignment of one for the read keeps the packed rows from being padded out to four bytes.
    GlPixelStore alignment(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, bytes.data());
    return bytes;
}

TEST(GlPixelFormatTest, TheSixteenFormatsMapToTheirGlNames) {
    struct Row {
        int channels;
        ComponentType component;
        GLenum format, type, internal_format;
    };
    // The expected format, type and internal format for each of the sixteen channel and component
    // combinations.
    const Row rows[] = {
        {1, BYTE_COMPONENT, GL_LUMINANCE, GL_UNSIGNED_BYTE, 0x8040},
        {1, SHORT_COMPONENT, GL_LUMINANCE, GL_UNSIGNED_SHORT, 0x8042},
        {1, HALF_COMPONENT, GL_LUMINANCE, 0x140B, 0x881E},
        {1, FLOAT_COMPONENT, GL_LUMINANCE, GL_FLOAT, 0x8818},
        {2, BYTE_COMPONENT, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 0x8045},
        {2, SHORT_COMPONENT, GL_LUMINANCE_ALPHA, GL_UNSIGNED_SHORT, 0x8048},
        {2, HALF_COMPONENT, GL_LUMINANCE_ALPHA, 0x140B, 0x881F},
        {2, FLOAT_COMPONENT, GL_LUMINANCE_ALPHA, GL_FLOAT, 0x8819},
        {3, BYTE_COMPONENT, GL_RGB, GL_UNSIGNED_BYTE, 0x8051},
        {3, SHORT_COMPONENT, GL_RGB, GL_UNSIGNED_SHORT, 0x8054},
        {3, HALF_COMPONENT, GL_RGB, 0x140B, 0x8888},
        {3, FLOAT_COMPONENT, GL_RGB, GL_FLOAT, 0x8889},
        {4, BYTE_COMPONENT, GL_RGBA, GL_UNSIGNED_BYTE, 0x8058},
        {4, SHORT_COMPONENT, GL_RGBA, GL_UNSIGNED_SHORT, 0x805B},
        {4, HALF_COMPONENT, GL_RGBA, 0x140B, 0x888A},
        {4, FLOAT_COMPONENT, GL_RGBA, GL_FLOAT, 0x888B},
    };
    for (const Row& row : rows) {
        const PixelFormat format(row.channels, row.component);
        Image image(Vector2<int>(2, 2), format);
        GlImage gl(&image);
        // The trace names the format when a row fails.
        SCOPED_TRACE(format.Text());
        EXPECT_EQ(gl.Format(), row.format);
        EXPECT_EQ(gl.Type(), row.type);
        EXPECT_EQ(gl.InternalFormat(), row.internal_format);
    }
}

TEST(GlPixelFormatTest, FormatsWithoutAGlEquivalentRaise) {
    unsigned char pixels[64] = {};
    struct Row {
        PixelFormat format;
        std::string format_error, type_error, internal_error;
    };
    // Format depends only on the channel count and Type only on the component type, while
    // InternalFormat needs both. A bad type with three channels therefore still yields a format.
    const Row rows[] = {
        {PixelFormat(5, BYTE_COMPONENT), "Unknown number of components for GL (5)", "(no exception)",
         "Unknown number of components for GL (5)"},
        {PixelFormat(0, FLOAT_COMPONENT), "Unknown number of components for GL (0)", "(no exception)",
         "Unknown number of components for GL (0)"},
        {PixelFormat(3, ComponentType(7)), "(no exception)", "Unknown component type for GL (7)",
         "Unknown component type for GL (7)"},
        // With both wrong, the channel count is reported first.
        {PixelFormat(9, ComponentType(-1)), "Unknown number of components for GL (9)",
         "Unknown component type for GL (-1)", "Unknown number of components for GL (9)"},
    };
    for (const Row& row : rows) {
        // Wraps the fixed local array rather than allocating memory for formats that have no GL
        // equivalent.
        Image image(Vector2<int>(1, 1), pixels, 16, 16, row.format);
        GlImage gl(&image);
        EXPECT_EQ(MessageOf([&] { gl.Format(); }), row.format_error);
        EXPECT_EQ(MessageOf([&] { gl.Type(); }), row.type_error);
        EXPECT_EQ(MessageOf([&] { gl.InternalFormat(); }), row.internal_error);
    }
}

class GlImageTest : public testing::GlFixture {
protected:
    void SetUp() override {
        GlFixture::SetUp();
        // Projects in pixels so raster positions and reads use the same coordinates.
        buffer_->Ortho2D();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override {
        // Every test in this group must leave no GL error behind.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        GlFixture::TearDown();
    }
};

TEST_F(GlImageTest, ReadPixelsReadsTheClearColourAndLeavesTheRowLengthAtZero) {
    glClearColor(0.25f, 0.5f, 0.75f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Image image(Vector2<int>(20, 10), RGBA_BYTES);
    GlJournal journal;
    GlImage(&image).ReadPixels(Vector2<int>(3, 5));
    const std::vector<GlCall> reads = journal.CallsTo("glReadPixels");
    ASSERT_EQ(reads.size(), 1u);
    // The read starts at (3, 5) and covers the whole 20 x 10 image in one call.
    EXPECT_EQ(reads[0].arguments, (std::vector<double>{3, 5, 20, 10, GL_RGBA, GL_UNSIGNED_BYTE}));
    // The row length is set to the image width for the read and reset to 0 afterwards.
    EXPECT_EQ(PixelStores(journal, GL_PACK_ROW_LENGTH), (std::vector<double>{20, 0}));
    EXPECT_EQ(GlInteger(GL_PACK_ROW_LENGTH), 0);
    // The pack alignment is back at its default of four after the read.
    EXPECT_EQ(GlInteger(GL_PACK_ALIGNMENT), 4);
    for (auto [x, y] : {std::pair{0, 0}, {19, 9}, {7, 4}}) {
        const unsigned char* pixel = image.PixelAddress(Vector2<int>(x, y));
        EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{64, 128, 191, 255}));
    }
}

// GL's default row alignment of four would take the rows of these images as
// longer than they are: reads would write past the image, draws shear it.
TEST_F(GlImageTest, OddWidthsRoundTripThroughDrawAndReadWithinTheImage) {
    constexpr int GUARD = 64;
    for (PixelFormat format : {RGB_BYTES, GREY_BYTES})
        for (int width : {1, 3, 5, 7}) {
            SCOPED_TRACE(format.Text() + " width " + std::to_string(width));
            const Vector2<int> size(width, 5);
            // Bytes in one row; an RGB row of width 5 holds 15 bytes, which an alignment of four
            // would round up to 16.
            const int line = width * format.PixelSize();
            Image source(size, format);
            FillPattern(source);
            glClear(GL_COLOR_BUFFER_BIT);
            GlImage(&source).DrawPixels(Vector2<int>(4, 6));

            // Tightly packed rows followed by guard bytes; a read that assumed padded rows would
            // overwrite the guard.
            std::vector<unsigned char> memory(std::size_t(line) * size.y + GUARD, 0xA5);
            Image target(size, memory.data(), line, format.PixelSize(), format);
            GlImage(&target).ReadPixels(Vector2<int>(4, 6));
            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < line; ++x) {
                    const int drawn = source.PixelAddress(Vector2<int>(0, y))[x];
                    // Grey is drawn into red, green and blue; GL reads it back as their sum.
                    const int expected = format == GREY_BYTES ? std::min(255, 3 * drawn) : drawn;
                    EXPECT_EQ(target.PixelAddress(Vector2<int>(0, y))[x], expected) << "byte " << x << " of row " << y;
                }
            // The guard bytes after the image must be untouched.
            EXPECT_EQ(std::vector<unsigned char>(memory.end() - GUARD, memory.end()),
                      std::vector<unsigned char>(GUARD, 0xA5));
            // Every pixel store value changed for the transfers is back at its default.
            EXPECT_EQ(GlInteger(GL_PACK_ALIGNMENT), 4);
            EXPECT_EQ(GlInteger(GL_UNPACK_ALIGNMENT), 4);
            EXPECT_EQ(GlInteger(GL_UNPACK_ROW_LENGTH), 0);
        }
}

TEST_F(GlImageTest, DrawPixelsPlacesTheImageAtTheRasterPosition) {
    Image image(Vector2<int>(2, 2), RGBA_BYTES);
    for (int i = 0; i < 4; ++i) {
        unsigned char* pixel = image.PixelAddress(Vector2<int>(i % 2, i / 2));
        pixel[0] = 255, pixel[1] = 0, pixel[2] = 0, pixel[3] = 255;
    }
    GlJournal journal;
    GlImage(&image).DrawPixels(Vector2<float>(10.0f, 20.0f));
    // The position and the data pointer show that a packed image is drawn in place, without a
    // copy.
    EXPECT_EQ(journal.CallsTo("glRasterPos2f")[0].arguments, (std::vector<double>{10, 20}));
    EXPECT_EQ(journal.CallsTo("glDrawPixels")[0].arguments,
              (std::vector<double>{2, 2, GL_RGBA, GL_UNSIGNED_BYTE, Address(image.Data())}));
    unsigned char pixel[4] = {};
    // Pixel (11, 21) lies inside the 2 x 2 image drawn at (10, 20), while (12, 21) lies just
    // outside it.
    glReadPixels(11, 21, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    glReadPixels(12, 21, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);
}

// Views whose rows GL cannot address in place: a vertical flip (rows run
// downwards), a horizontal flip (pixels run leftwards), a rotation (pixels a
// row apart) and a channel subset (pixels wider than their format).
struct ViewKind {
    // Used in the failure trace.
    const char* name;
    // The pixel format the view is expected to have; a channel subset has fewer channels than its
    // source.
    PixelFormat format;
    // Builds the view from the given RGBA image.
    Image (*make)(const Image&);
};
const ViewKind VIEW_KINDS[] = {
    {"flipped vertically", RGBA_BYTES, [](const Image& image) { return image.FlippedVertically(true); }},
    {"flipped horizontally", RGBA_BYTES, [](const Image& image) { return image.FlippedHorizontally(true); }},
    {"rotated", RGBA_BYTES, [](const Image& image) { return image.Rotated(true); }},
    {"red, green and blue of RGBA", RGB_BYTES, [](const Image& image) { return image.Channels(0, 3, true); }},
};

// The bytes of each pixel of an image, row by row.
std::vector<unsigned char> PixelBytes(const Image& image) {
    // Collects each pixel through PixelAddress, so images with different layouts compare equal
    // when their pixels do.
    std::vector<unsigned char> bytes;
    const int pixel_size = image.GetPixelFormat().PixelSize();
    for (int y = 0; y < image.Size().y; ++y)
        for (int x = 0; x < image.Size().x; ++x) {
            const unsigned char* pixel = image.PixelAddress(Vector2<int>(x, y));
            bytes.insert(bytes.end(), pixel, pixel + pixel_size);
        }
    return bytes;
}

// A 16 x 8 RGBA image with guard bytes on both sides of its memory.
class GuardedImage {
public:
    // Bytes of guard on each side of the 16 x 8 RGBA image.
    static constexpr int GUARD = 512;
    // The image covers the 16 * 8 * 4 = 512 bytes between the guards, with rows 64 bytes apart and
    // pixels 4 apart. memory_ is declared before image_, so it exists before image_ points into
    // it.
    GuardedImage() : memory_(GUARD + 16 * 8 * 4 + GUARD, 0xA5), image_(Vector2<int>(16, 8), memory_.data() + GUARD, 16 * 4, 4, RGBA_BYTES) {}
    Image& image() { return image_; }
    bool GuardsIntact() const {
        // Every byte in both guard regions must still hold its 0xA5 fill.
        auto intact = [](auto begin, auto end) { return std::all_of(begin, end, [](unsigned char b) { return b == 0xA5; }); };
        return intact(memory_.begin(), memory_.begin() + GUARD) && intact(memory_.end() - GUARD, memory_.end());
    }

private:
    std::vector<unsigned char> memory_;
    Image image_;
};

TEST_F(GlImageTest, ViewsReadAndDrawThePixelsOfAPackedImageWithinTheirMemory) {
    // A pattern in the frame buffer, different in every pixel.
    Image pattern(Vector2<int>(32, 32), RGB_BYTES);
    FillPattern(pattern);
    GlImage(&pattern).DrawPixels(Vector2<int>(0, 0));
    for (const ViewKind& kind : VIEW_KINDS) {
        SCOPED_TRACE(kind.name);
        GuardedImage guarded;
        Image view = kind.make(guarded.image());
        ASSERT_EQ(view.GetPixelFormat(), kind.format);
        // Reads into the view directly; the guards show that no write left the view's memory.
        GlImage(&view).ReadPixels(Vector2<int>(3, 5));
        EXPECT_TRUE(guarded.GuardsIntact());
        // The same region read into a plain packed image is the reference for the view's pixels.
        Image packed(view.Size(), kind.format);
        GlImage(&packed).ReadPixels(Vector2<int>(3, 5));
        EXPECT_EQ(PixelBytes(view), PixelBytes(packed));

        // Drawn elsewhere and read back packed: the view's own pixels.
        FillPattern(view);
        glClear(GL_COLOR_BUFFER_BIT);
        GlImage(&view).DrawPixels(Vector2<int>(40, 40));
        GlImage(&packed).ReadPixels(Vector2<int>(40, 40));
        Image expected = view.Copy();
        // The frame buffer has no alpha: GL reads it back as one.
        if (kind.format.channels == 4)
            for (int y = 0; y < expected.Size().y; ++y)
                for (int x = 0; x < expected.Size().x; ++x) expected.PixelAddress(Vector2<int>(x, y))[3] = 255;
        EXPECT_EQ(PixelBytes(packed), PixelBytes(expected));
        EXPECT_TRUE(guarded.GuardsIntact());
        // The clear above erased the pattern, so it is drawn again for the next kind.
        GlImage(&pattern).DrawPixels(Vector2<int>(0, 0));
    }
}

class GlImageUploadTest : public GlImageTest {
protected:
    // An owned 2-D texture cleared to zero.
    std::unique_ptr<GlTexture> ZeroTexture(const Vector2<int>& size, GLenum internal_format, GLenum format,
                                           int pixel_size) {
        // An owned texture of the requested size and internal format.
        auto texture = std::make_unique<GlTexture>(size, internal_format, GL_TEXTURE_2D, true);
        // Holds exactly width * height * pixel_size bytes, which matches the transfer only with
        // the alignment of one set below.
        std::vector<unsigned char> zeros(std::size_t(size.x) * size.y * pixel_size, 0);
        GlPixelStore alignment(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.x, size.y, format, GL_UNSIGNED_BYTE, zeros.data());
        return texture;
    }
};

TEST_F(GlImageUploadTest, RowsOfAMultipleOfFourBytesGoDirectlyOthersThroughAPackedCopy) {
    struct Row {
        int width;
        bool direct;
    };
    // Grey rows of 4 and 8 bytes are passed in place; rows of 3 and 5 bytes go through a copy.
    for (Row row : {Row{3, false}, Row{4, true}, Row{5, false}, Row{8, true}}) {
        SCOPED_TRACE("width " + std::to_string(row.width));
        auto texture = ZeroTexture(Vector2<int>(12, 8), GL_LUMINANCE8, GL_LUMINANCE, 1);
        Image image(Vector2<int>(row.width, 3), GREY_BYTES);
        FillPattern(image);
        GlJournal journal;
        // The image goes to texel (2, 1). With the last argument true, the first recorded call
        // binds the texture.
        GlImage(&image).UploadToTexture(texture.get(), Vector2<int>(2, 1), true);
        const std::vector<GlCall> uploads = journal.CallsTo("glTexSubImage2D");
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(std::vector<double>(uploads[0].arguments.begin(), uploads[0].arguments.end() - 1),
                  (std::vector<double>{GL_TEXTURE_2D, 0, 2, 1, double(row.width), 3, GL_LUMINANCE, GL_UNSIGNED_BYTE}));
        // The last argument is the data pointer; it equals the image's own data only for direct
        // uploads.
        EXPECT_EQ(uploads[0].arguments.back() == Address(image.Data()), row.direct);
        // Set to the width rounded up to a multiple of four, then reset to 0. Width 3 gives (3 +
        // 3) / 4 * 4 = 4 and width 5 gives 8.
        EXPECT_EQ(PixelStores(journal, GL_UNPACK_ROW_LENGTH), (std::vector<double>{double((row.width + 3) / 4 * 4), 0}));
        EXPECT_EQ(journal.Names().front(), "glBindTexture");

        const std::vector<unsigned char> texels = TextureBytes(Vector2<int>(12, 8), GL_LUMINANCE, 1);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x) {
                // The uploaded block spans x from 2 to 2 + width and y from 1 to 4; every other
                // texel stays zero.
                const bool inside = x >= 2 && x < 2 + row.width && y >= 1 && y < 4;
                EXPECT_EQ(texels[y * 12 + x], inside ? PatternByte(x - 2, y - 1, 0) : 0) << x << ", " << y;
            }
    }
}

TEST_F(GlImageUploadTest, AnOffsetRegionGoesToTheTexelBox) {
    auto texture = ZeroTexture(Vector2<int>(16, 24), GL_RGBA8, GL_RGBA, 4);
    Image image(Vector2<int>(8, 8), RGBA_BYTES);
    FillPattern(image);
    GlJournal journal;
    // Image pixels from (2, 3) go to the 4 x 4 texel box from (8, 16) to (12, 20). The false
    // argument binds nothing.
    GlImage(&image).UploadToTexture(texture.get(), Vector2<int>(2, 3), Box2i(8, 16, 12, 20), false);
    EXPECT_EQ(journal.Count("glBindTexture"), 0);
    const std::vector<GlCall> uploads = journal.CallsTo("glTexSubImage2D");
    ASSERT_EQ(uploads.size(), 1u);
    // The data pointer is the address of image pixel (2, 3), so the region is uploaded from the
    // image in place.
    EXPECT_EQ(uploads[0].arguments,
              (std::vector<double>{GL_TEXTURE_2D, 0, 8, 16, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE,
                                   Address(image.PixelAddress(Vector2<int>(2, 3)))}));

    const std::vector<unsigned char> texels = TextureBytes(Vector2<int>(16, 24), GL_RGBA, 4);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= 8 && x < 12 && y >= 16 && y < 20;
            for (int n = 0; n < 4; ++n)
                EXPECT_EQ(texels[(y * 16 + x) * 4 + n], inside ? PatternByte(x - 8 + 2, y - 16 + 3, n) : 0)
                    << x << ", " << y << " channel " << n;
        }
}

TEST_F(GlImageUploadTest, RegionsOutsideTheTextureOrTheImageRaiseBeforeAnyGlCall) {
    auto texture = ZeroTexture(Vector2<int>(16, 16), GL_RGBA8, GL_RGBA, 4);
    Image image(Vector2<int>(8, 8), RGBA_BYTES);
    // The texel box is checked before the image region, and both checks come before any GL call.
    const std::string texels_error = "Assert failed: texture->Box().Contains(texels)";
    const std::string image_error = "Assert failed: Box2i(image.Size()).Contains(Box2i(offset,offset+texels.Size()))";
    struct Row {
        Vector2<int> offset;
        Box2i texels;
        std::string error;
    };
    // The first three boxes reach 17, -1 and 17, outside the 16 x 16 texture. The next three image
    // regions reach x = 9, start at y = -1, and reach x = 9 on the 8-wide image.
    const Row rows[] = {
        {{0, 0}, Box2i(12, 0, 17, 4), texels_error},
        {{0, 0}, Box2i(-1, 0, 4, 4), texels_error},
        {{0, 0}, Box2i(0, 10, 4, 17), texels_error},
        {{5, 0}, Box2i(0, 0, 4, 4), image_error},
        {{0, -1}, Box2i(0, 0, 4, 4), image_error},
        {{0, 0}, Box2i(0, 0, 9, 8), image_error},
        {{8, 8}, Box2i(4, 4, 4, 4), "(no exception)"},  // an empty region at the image's far corner
    };
    for (const Row& row : rows) {
        GlJournal journal;
        EXPECT_EQ(MessageOf([&] { GlImage(&image).UploadToTexture(texture.get(), row.offset, row.texels, true); }),
                  row.error);
        // A failed check must leave the journal empty.
        if (row.error != "(no exception)") { EXPECT_TRUE(journal.Calls().empty()); }
    }
    // The whole image placed past the texture's edge.
    EXPECT_EQ(MessageOf([&] { GlImage(&image).UploadToTexture(texture.get(), Vector2<int>(9, 0), true); }),
              texels_error);
}

TEST_F(GlImageUploadTest, TheOverlapFormTakesTheSmallerOfImageAndTexture) {
    struct Row {
        Vector2<int> image_size;
        Vector2<int> uploaded;
    };
    // A 20 x 6 image on the 12 x 10 texture uploads 12 x 6, and a 5 x 30 image uploads 5 x 10.
    for (Row row : {Row{{20, 6}, {12, 6}}, Row{{5, 30}, {5, 10}}, Row{{12, 10}, {12, 10}}}) {
        auto texture = ZeroTexture(Vector2<int>(12, 10), GL_RGBA8, GL_RGBA, 4);
        Image image(row.image_size, RGBA_BYTES);
        FillPattern(image);
        GlJournal journal;
        GlImage(&image).UploadToTexture(texture.get(), true);
        const std::vector<GlCall> uploads = journal.CallsTo("glTexSubImage2D");
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(std::vector<double>(uploads[0].arguments.begin() + 2, uploads[0].arguments.begin() + 6),
                  (std::vector<double>{0, 0, double(row.uploaded.x), double(row.uploaded.y)}));
        const std::vector<unsigned char> texels = TextureBytes(Vector2<int>(12, 10), GL_RGBA, 4);
        // Checks the green byte of the last uploaded texel; for the first row this is texel (11,
        // 5).
        const int x = row.uploaded.x - 1, y = row.uploaded.y - 1;
        EXPECT_EQ(texels[(y * 12 + x) * 4 + 1], PatternByte(x, y, 1));
    }
}

}  // namespace gl_image_test
}  // namespace
}  // namespace Nelo
