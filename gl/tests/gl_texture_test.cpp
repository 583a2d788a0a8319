/*
 * Tests GlTexture against a live GL context from GlFixture. A GlJournal records GL calls so each
 * test can check which calls a constructor or method makes, in what order and with which
 * arguments, then query GL state to check the result. The tests cover allocation, the
 * sampling-parameter setters, uploads from Image and OldImage with clipping and bounds checks,
 * framebuffer copies, mipmap generation, textures built from files, and the texture matrix derived
 * from a Camera. Each journal is created or cleared just before the action under test, so only
 * that action's calls are compared. The fixture's TearDown fails any test that leaves a GL error
 * queued.
 */
#include "gl/gl_texture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <OpenEXR/ImfRgbaFile.h>
#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/tests/scratch_directory.h"
#include "gl/camera.h"
#include "gl/gl_image.h"
#include "gl/tests/support/gl_fixture.h"
#include "gl/tests/support/gl_journal.h"
#include "gl/matrix_builders.h"
#include "image/image.h"
#include "imageformats/legacy/old_image.h"

// After GoogleTest, which has names that Xlib's macros would replace.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace Nelo {
namespace {
namespace gl_texture_test {

using testing::GlCall;
using testing::GlJournal;
using testing::MessageOf;

// Rows of three one-byte components make a row length that is not a multiple of four, which is how
// the unpack-alignment test gets its 9-byte rows.
constexpr PixelFormat RGB_BYTES(3, BYTE_COMPONENT);
constexpr PixelFormat RGBA_BYTES(4, BYTE_COMPONENT);

// Reads a parameter of the texture currently bound to target. The -1 start means a query GL
// rejects, which leaves the output untouched, cannot pass for a real value.
GLint TextureInteger(GLenum target, GLenum name) {
    GLint value = -1;
    glGetTexParameteriv(target, name, &value);
    return value;
}

// Same as TextureInteger, but for one mip level of the bound texture.
GLint LevelInteger(GLenum target, int level, GLenum name) {
    GLint value = -1;
    glGetTexLevelParameteriv(target, level, name, &value);
    return value;
}

// The (name, value) pairs of the glTexParameterf calls, in order.
std::vector<std::pair<double, double>> Parameters(const GlJournal& journal) {
    // Each argument is stored as a double, so GL enums compare against the constants after
    // conversion; index 0 is the target and is left out.
    std::vector<std::pair<double, double>> parameters;
    for (const GlCall& call : journal.CallsTo("glTexParameterf"))
        parameters.emplace_back(call.arguments[1], call.arguments[2]);
    return parameters;
}

// Gives the first position of name, or -1, so tests can compare the order of calls.
int IndexOf(const std::vector<std::string>& names, const std::string& name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return int(i);
    return -1;
}

class GlTextureTest : public testing::GlFixture {
protected:
    // The error queue is checked before the base teardown, so a GL error left by any test fails
    // that test.
    void TearDown() override {
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        GlFixture::TearDown();
    }
};

// With a name of its own, the constructor generates and binds the name, allocates level 0 with no
// pixel data (the trailing 0 is the data pointer), and then limits sampling to that one level with
// linear filtering. Depth formats are allocated as GL_DEPTH_COMPONENT with GL_UNSIGNED_INT.
TEST_F(GlTextureTest, ADepthTextureDefinesDepthStorageAndLinearLevelZero) {
    GlJournal journal;
    auto texture = std::make_unique<GlTexture>(Vector2<int>(256, 128), GL_DEPTH_COMPONENT24, GL_TEXTURE_2D, true);
    const GLuint name = texture->Name();
    EXPECT_NE(name, 0u);
    EXPECT_EQ(journal.Names(), (std::vector<std::string>{"glGenTextures", "glBindTexture", "glTexImage2D",
                                                         "glTexParameterf", "glTexParameterf", "glTexParameterf",
                                                         "glTexParameterf"}));
    EXPECT_EQ(journal.CallsTo("glBindTexture")[0].arguments, (std::vector<double>{GL_TEXTURE_2D, double(name)}));
    EXPECT_EQ(journal.CallsTo("glTexImage2D")[0].arguments,
              (std::vector<double>{GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 256, 128, 0, GL_DEPTH_COMPONENT,
                                   GL_UNSIGNED_INT, 0}));
    // The base and max levels are both 0, so the texture is complete without mipmaps even though
    // no mipmap filter is set.
    EXPECT_EQ(Parameters(journal), (std::vector<std::pair<double, double>>{{GL_TEXTURE_BASE_LEVEL, 0},
                                                                           {GL_TEXTURE_MAX_LEVEL, 0},
                                                                           {GL_TEXTURE_MIN_FILTER, GL_LINEAR},
                                                                           {GL_TEXTURE_MAG_FILTER, GL_LINEAR}}));
    // These queries read the texture the constructor left bound.
    EXPECT_EQ(LevelInteger(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 256);
    EXPECT_EQ(LevelInteger(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT), 128);
    EXPECT_EQ(LevelInteger(GL_TEXTURE_2D, 0, GL_TEXTURE_DEPTH_SIZE), 24);
    EXPECT_EQ(TextureInteger(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL), 0);
    EXPECT_EQ(TextureInteger(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(texture->InternalFormat(), unsigned(GL_DEPTH_COMPONENT24));
    EXPECT_EQ(texture->Box(), Box2i(0, 0, 256, 128));

    // Clearing here means only the destructor's calls remain to check.
    journal.Clear();
    texture.reset();
    EXPECT_EQ(journal.Names(), std::vector<std::string>{"glDeleteTextures"});
    // The journal records the count and the deleted name itself, not the pointer passed to
    // glDeleteTextures.
    EXPECT_EQ(journal.Calls()[0].arguments, (std::vector<double>{1, double(name)}));
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
}

TEST_F(GlTextureTest, ARectangleTextureKeepsGlDefaults) {
    GlJournal journal;
    GlTexture texture(Vector2<int>(256, 128), GL_DEPTH_COMPONENT24, GL_TEXTURE_RECTANGLE_TARGET, true);
    EXPECT_EQ(journal.Count("glTexImage2D"), 1);
    // No parameters are set on rectangle targets; the linear minification checked next is GL's
    // default for rectangle textures.
    EXPECT_EQ(journal.Count("glTexParameterf"), 0);
    EXPECT_EQ(TextureInteger(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(LevelInteger(GL_TEXTURE_RECTANGLE_ARB, 0, GL_TEXTURE_WIDTH), 256);
}

TEST_F(GlTextureTest, ATextureWithoutItsOwnNameWorksOnTheBoundOne) {
    GLuint bound = 0;
    glGenTextures(1, &bound);
    glBindTexture(GL_TEXTURE_2D, bound);
    {
        GlJournal journal;
        // Passing false means no name is made. Every call then acts on whatever texture is bound
        // to the target, which here is the one generated above.
        GlTexture texture(Vector2<int>(8, 4), GL_RGBA8, GL_TEXTURE_2D, false);
        // A name of 0 marks a texture that does not own a GL name.
        EXPECT_EQ(texture.Name(), 0u);
        texture.Bind();
        texture.Enable(true);
        texture.SetMipmapping(true, true);
        texture.Disable();
        EXPECT_EQ(journal.Count("glGenTextures"), 0);
        EXPECT_EQ(journal.Count("glBindTexture"), 0);
        EXPECT_EQ(journal.CallsTo("glEnable")[0].arguments, std::vector<double>{GL_TEXTURE_2D});
        // No parameters of its own at allocation; those of SetMipmapping went to the bound texture.
        EXPECT_EQ(journal.Count("glTexParameterf"), 5);
        EXPECT_EQ(LevelInteger(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 8);
        // Max level 12 is what SetMipmapping(true, true) leaves on the bound texture, read back
        // from GL rather than from the journal.
        EXPECT_EQ(TextureInteger(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL), 12);
        journal.Clear();
        // The destructor leaves the bound texture alone.
    }
    EXPECT_EQ(glIsTexture(bound), GL_TRUE);
    // The test made this name, so it deletes it here to keep GL state clean for TearDown.
    glDeleteTextures(1, &bound);
}

TEST_F(GlTextureTest, SamplingParametersGoInTheirOrderAfterTheBind) {
    GlTexture texture(Vector2<int>(16, 16), GL_RGBA8, GL_TEXTURE_2D, true);
    // Unbinding means the texture is bound again only by a row whose setter binds. A row that does
    // not bind writes to whatever the previous row bound, so the order of the rows matters.
    glBindTexture(GL_TEXTURE_2D, 0);
    using Pairs = std::vector<std::pair<double, double>>;
    // action is the call under test, binds says whether it must bind first, and parameters is the
    // exact glTexParameterf sequence expected.
    struct Row {
        std::function<void()> action;
        bool binds;
        Pairs parameters;
    };
    const Row rows[] = {
        {[&] { texture.SetBaseLevel(2, true); }, true, Pairs{{GL_TEXTURE_BASE_LEVEL, 2}}},
        {[&] { texture.SetMaxLevel(5, false); }, false, Pairs{{GL_TEXTURE_MAX_LEVEL, 5}}},
        {[&] { texture.SetGenerateMipmap(false, true); }, true, Pairs{{GL_GENERATE_MIPMAP, 0}}},
        {[&] { texture.SetMipmapping(true, false); }, true,
         Pairs{{GL_GENERATE_MIPMAP, 1}, {GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR}, {GL_TEXTURE_MAG_FILTER, GL_LINEAR}}},
        {[&] { texture.SetMipmapping(1, 3, true); }, true,
         Pairs{{GL_GENERATE_MIPMAP, 1},
               {GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR},
               {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
               {GL_TEXTURE_BASE_LEVEL, 1},
               {GL_TEXTURE_MAX_LEVEL, 3}}},
        {[&] { texture.SetDepthCompare(); }, false,
         Pairs{{GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE},
               {GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL},
               {GL_TEXTURE_MIN_FILTER, GL_NEAREST},
               {GL_TEXTURE_MAG_FILTER, GL_NEAREST},
               {GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE},
               {GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE}}},
    };
    for (const Row& row : rows) {
        GlJournal journal;
        row.action();
        EXPECT_EQ(Parameters(journal), row.parameters);
        EXPECT_EQ(journal.Count("glBindTexture"), row.binds ? 1 : 0);
        // The bind has to come first, or the parameters would land on another texture.
        if (row.binds) { EXPECT_EQ(journal.Names().front(), "glBindTexture"); }
    }
    // The last rows win: SetDepthCompare set LEQUAL, and the max level 5 from the second row was
    // replaced by 3 from SetMipmapping(1, 3, true).
    EXPECT_EQ(TextureInteger(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC), GL_LEQUAL);
    EXPECT_EQ(TextureInteger(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL), 3);
}

// Box2i takes corner coordinates, not a size. For example, Box2i(100, 90, 164, 154) on a 128 x 128
// texture clips to x 100..128 and y 90..154 clipped to 128, so 28 x 38 texels are sent at (100,
// 90).
TEST_F(GlTextureTest, UploadsAreClippedToTheTextureAndSkipEmptyBoxes) {
    GlTexture texture(Vector2<int>(128, 128), GL_RGBA8, GL_TEXTURE_2D, true);
    Image image(Vector2<int>(64, 64), RGBA_BYTES);
    struct Row {
        Box2i box;
        std::vector<double> upload;  // x, y, width, height; empty: no GL call at all
    };
    // A box with no overlap, or with zero or negative extent, makes no GL call at all, not even
    // the bind.
    const Row rows[] = {
        {Box2i(0, 0, 64, 64), {0, 0, 64, 64}},
        {Box2i(-10, 0, 54, 64), {0, 0, 54, 64}},
        {Box2i(100, 90, 164, 154), {100, 90, 28, 38}},
        {Box2i(128, 0, 192, 64), {}},   // beside the texture
        {Box2i(-64, -64, 0, 0), {}},    // touches the corner only
        {Box2i(10, 10, 5, 20), {}},     // inverted
        {Box2i(10, 10, 10, 20), {}},    // flat
    };
    for (const Row& row : rows) {
        GlJournal journal;
        texture.Upload(image, row.box, true);
        if (row.upload.empty()) {
            // GoogleTest evaluates the streamed message only on failure, which happens only when
            // there are calls, so front() has a call to return.
            EXPECT_TRUE(journal.Calls().empty()) << journal.Names().front();
            continue;
        }
        const std::vector<GlCall> uploads = journal.CallsTo("glTexSubImage2D");
        // ASSERT stops the row before uploads[0] would be read from an empty vector.
        ASSERT_EQ(uploads.size(), 1u);
        // Arguments 2 to 5 of glTexSubImage2D are the x and y offsets, then the width and height.
        EXPECT_EQ(std::vector<double>(uploads[0].arguments.begin() + 2, uploads[0].arguments.begin() + 6), row.upload);
        EXPECT_EQ(journal.Names().front(), "glBindTexture");
    }
}

TEST_F(GlTextureTest, AnUploadReadsTheImageRowsWithoutPaddingAndNeverPastIt) {
    GlTexture texture(Vector2<int>(8, 8), GL_RGBA8, GL_TEXTURE_2D, true);
    // Three-byte pixels in rows of 3: GL's default alignment would read rows of 12 bytes.
    Image image(Vector2<int>(3, 2), RGB_BYTES);
    // The 18 bytes are 10, 20, up to 180, so every channel has a distinct value that fits in a
    // byte.
    for (int i = 0; i < 18; ++i) image.Data()[i] = static_cast<unsigned char>(10 * (i + 1));
    texture.Upload(image, Box2i(0, 0, 3, 2), true);
    std::vector<unsigned char> texels(8 * 8 * 4);
    // The texture is read back as RGBA, so texel (x, y) channel n sits at ((y * 8 + x) * 4 + n).
    // The image's RGB pixel 1 of row 1 is bytes 12 to 14, holding 130, 140 and 150.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int n = 0; n < 3; ++n)
                EXPECT_EQ(texels[(y * 8 + x) * 4 + n], 10 * ((y * 3 + x) * 3 + n + 1)) << x << ", " << y;
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // The upload must restore GL's default unpack alignment of 4 after its call.
    EXPECT_EQ(alignment, 4);

    // An image with fewer pixels than the box would be read past its end.
    GlJournal journal;
    // The size check comes before any GL call, as the empty journal below shows.
    EXPECT_EQ(MessageOf([&] { texture.Upload(image, Box2i(0, 0, 4, 4), true); }),
              "Image too small for texture upload: 3x2 pixels for a box of 4x4");
    EXPECT_TRUE(journal.Calls().empty());
}

TEST_F(GlTextureTest, LegacyImagesUploadRowsAtTheirStride) {
    GlTexture texture(Vector2<int>(16, 16), GL_RGBA8, GL_TEXTURE_2D, true);
    std::vector<unsigned char> zeros(16 * 16 * 4, 0);
    // Zeroing the texture first lets the check below expect zeros everywhere outside the uploaded
    // box.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, zeros.data());
    OldImage image(8, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            for (int n = 0; n < 4; ++n) image.Pixel(x, y)[n] = static_cast<unsigned char>(1 + x * 29 + y * 13 + n * 61);
    const OldImage view = image.SubImage(2, 1, 6, 5);  // 4 x 4 at a stride of 8

    GlJournal journal;
    // The source starts at (1, 1) inside the view, which is pixel (3, 2) of the parent image
    // because the view starts at (2, 1). The 3 x 3 destination box starts at texel (4, 5).
    texture.Upload(view, Vector2<int>(1, 1), Box2i(4, 5, 7, 8), true);
    EXPECT_EQ(journal.Names(), (std::vector<std::string>{"glBindTexture", "glPixelStorei", "glTexSubImage2D",
                                                         "glPixelStorei"}));
    // The row length is the parent's stride of 8 pixels, not the view's width of 4.
    EXPECT_EQ(journal.Calls()[1].arguments, (std::vector<double>{GL_UNPACK_ROW_LENGTH, 8}));
    EXPECT_EQ(journal.Calls()[2].arguments,
              (std::vector<double>{GL_TEXTURE_2D, 0, 4, 5, 3, 3, GL_RGBA, GL_UNSIGNED_BYTE,
                                   double(reinterpret_cast<std::uintptr_t>(view.ConstPixel(1, 1)))}));
    // The row length is set back to 0, so later unpacks read tightly packed rows again.
    EXPECT_EQ(journal.Calls()[3].arguments, (std::vector<double>{GL_UNPACK_ROW_LENGTH, 0}));
    std::vector<unsigned char> texels(16 * 16 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= 4 && x < 7 && y >= 5 && y < 8;
            // Texel (x, y) inside the box maps back to image pixel (x - 4 + 3, y - 5 + 2). For
            // example, texel (4, 5) holds image pixel (3, 2).
            const unsigned char* expected = inside ? image.Pixel(x - 4 + 3, y - 5 + 2) : zeros.data();
            EXPECT_EQ(std::vector<int>(&texels[(y * 16 + x) * 4], &texels[(y * 16 + x) * 4] + 4),
                      std::vector<int>(expected, expected + 4))
                << x << ", " << y;
        }

    // The short forms start at the image's corner; the whole-texture form takes the texture's box.
    journal.Clear();
    // Passing false skips the bind, which is safe here because the texture is still bound from the
    // upload above.
    texture.Upload(image, Box2i(0, 0, 8, 6), false);
    texture.Upload(image, Box2i(5, 5, 2, 2), false);  // inverted: nothing to send
    const std::vector<GlCall> uploads = journal.CallsTo("glTexSubImage2D");
    // The inverted box still makes a glTexSubImage2D call, with width and height 0, unlike the
    // Image overload, which makes no call.
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].arguments[8], double(reinterpret_cast<std::uintptr_t>(image.ConstPixel(0, 0))));
    EXPECT_EQ(std::vector<double>(uploads[1].arguments.begin() + 4, uploads[1].arguments.begin() + 6),
              (std::vector<double>{0, 0}));

    // A region reaching past the image would be read past its memory.
    journal.Clear();
    // The whole-texture form reads 16 x 16 pixels from the image's corner, more than the 8 x 6
    // image holds, so it throws.
    EXPECT_EQ(MessageOf([&] { texture.Upload(image, true); }),
              "Texture upload outside the image: 16x16 pixels from (0, 0) of a 8x6 image");
    // The 1-pixel offset plus 4 columns reaches column 5 of a 4-wide view.
    EXPECT_EQ(MessageOf([&] { texture.Upload(view, Vector2<int>(1, 0), Box2i(0, 0, 4, 4), true); }),
              "Texture upload outside the image: 4x4 pixels from (1, 0) of a 4x4 image");
    EXPECT_TRUE(journal.Calls().empty());
}

TEST_F(GlTextureTest, AVolumeTakesTheLegacyImagesPixelsInMemoryOrder) {
    testing::ScratchDirectory scratch;
    OldImage slices(4, 6);  // three 4 x 2 slices
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x)
            for (int n = 0; n < 4; ++n) slices.Pixel(x, y)[n] = static_cast<unsigned char>(3 + x * 31 + y * 17 + n * 53);
    const std::string path = scratch / "volume.sgi";
    // The six rows of the 4 x 6 image are read back as three 4 x 2 slices.
    slices.Save(path);

    GlJournal journal;
    // This constructor checks glGetError after setting parameters, which is why glGetError ends
    // the expected call list.
    GlTexture volume(Vector3<int>(4, 2, 3), path, GL_TEXTURE_3D);
    EXPECT_EQ(journal.Names(), (std::vector<std::string>{"glGenTextures", "glBindTexture", "glTexImage3D",
                                                         "glTexParameterf", "glTexParameterf", "glTexParameterf",
                                                         "glTexParameterf", "glGetError"}));
    // The last argument is the pixel pointer, which changes from run to run, so it is dropped from
    // the comparison.
    const std::vector<double> storage = journal.CallsTo("glTexImage3D")[0].arguments;
    EXPECT_EQ(std::vector<double>(storage.begin(), storage.end() - 1),
              (std::vector<double>{GL_TEXTURE_3D, 0, GL_RGBA8, 4, 2, 3, 0, GL_RGBA, GL_UNSIGNED_BYTE}));
    // Size reports only width and height, and this constructor leaves InternalFormat at 0 even
    // though GL_RGBA8 is allocated.
    EXPECT_EQ(volume.Size(), Vector2<int>(4, 2));
    EXPECT_EQ(volume.InternalFormat(), 0u);
    EXPECT_EQ(TextureInteger(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    std::vector<unsigned char> texels(4 * 2 * 3 * 4);
    glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // Texel i of the volume is image pixel (i % 4, i / 4): x varies fastest, then the rows run on
    // across slice boundaries.
    for (int i = 0; i < 24; ++i) {
        const unsigned char* pixel = slices.Pixel(i % 4, i / 4);
        EXPECT_EQ(std::vector<int>(&texels[4 * i], &texels[4 * i] + 4), std::vector<int>(pixel, pixel + 4)) << i;
    }

    // Four slices would need 32 pixels of the 24 the file holds.
    journal.Clear();
    // The volume's size is checked against the file's pixel count before any GL call.
    EXPECT_EQ(MessageOf([&] { GlTexture(Vector3<int>(4, 2, 4), path, GL_TEXTURE_3D); }),
              "Image file too small for a 3-D texture: " + path + " holds 24 pixels, 4x2x4 needs 32");
    EXPECT_TRUE(journal.Calls().empty());
}

TEST_F(GlTextureTest, CopyFromFrameBufferTakesTheWindowBox) {
    GlTexture texture(Vector2<int>(32, 16), GL_RGBA8, GL_TEXTURE_2D, true);
    GlJournal journal;
    // Arguments are the destination offset (2, 3), the window corner (5, 6), and the box's size of
    // 10 x 4.
    texture.CopyFromFrameBuffer(Vector2<int>(2, 3), Box2i(5, 6, 15, 10), true);
    texture.CopyFromFrameBuffer(Vector2<int>(0, 0), false);
    texture.CopyFromFrameBuffer(Vector2<int>(0, 0), Box2i(5, 6, 4, 10), false);
    const std::vector<GlCall> copies = journal.CallsTo("glCopyTexSubImage2D");
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies[0].arguments, (std::vector<double>{GL_TEXTURE_2D, 0, 2, 3, 5, 6, 10, 4}));
    // Without a box, the whole texture size of 32 x 16 is copied from the window's origin.
    EXPECT_EQ(copies[1].arguments, (std::vector<double>{GL_TEXTURE_2D, 0, 0, 0, 0, 0, 32, 16}));
    // An inverted box becomes a 0 x 0 copy rather than no call.
    EXPECT_EQ(copies[2].arguments, (std::vector<double>{GL_TEXTURE_2D, 0, 0, 0, 5, 6, 0, 0}));
    // Only the first copy asked to bind.
    EXPECT_EQ(journal.Count("glBindTexture"), 1);
}

TEST_F(GlTextureTest, AMipmappedFileTextureGeneratesLevelsFromItsUpload) {
    testing::ScratchDirectory scratch;
    Image picture(Vector2<int>(16, 8), RGBA_BYTES);
    // Every pixel is 200 in each colour channel and opaque, so any mip level averages back to 200.
    for (int i = 0; i < 16 * 8 * 4; ++i) picture.Data()[i] = static_cast<unsigned char>(i % 4 == 3 ? 255 : 200);
    const std::string path = scratch / "picture.png";
    picture.Save(path, nullptr, nullptr);

    GlJournal journal;
    GlTexture texture(path, true, GL_TEXTURE_2D);
    const std::vector<std::string> names = journal.Names();
    EXPECT_EQ(texture.InternalFormat(), unsigned(GL_RGBA8));
    EXPECT_EQ(texture.Size(), Vector2<int>(16, 8));
    using Pairs = std::vector<std::pair<double, double>>;
    // The first four pairs are the constructor's single-level defaults, and the rest come from
    // turning mipmapping on. So BASE_LEVEL, MAX_LEVEL and both filters are each set twice, and the
    // later value is the one that holds.
    EXPECT_EQ(Parameters(journal), (Pairs{{GL_TEXTURE_BASE_LEVEL, 0},
                                          {GL_TEXTURE_MAX_LEVEL, 0},
                                          {GL_TEXTURE_MIN_FILTER, GL_LINEAR},
                                          {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                                          {GL_GENERATE_MIPMAP, 1},
                                          {GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR},
                                          {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                                          {GL_TEXTURE_BASE_LEVEL, 0},
                                          {GL_TEXTURE_MAX_LEVEL, 10}}));
    // Generation is on before the pixels arrive.
    const int upload = IndexOf(names, "glTexSubImage2D");
    ASSERT_GE(upload, 0);
    int last_parameter = -1;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == "glTexParameterf") last_parameter = int(i);
    // GL_GENERATE_MIPMAP builds the levels when level 0 is written, so it has to be set before
    // glTexSubImage2D, or the lower levels would not be generated.
    EXPECT_LT(last_parameter, upload);
    EXPECT_EQ(TextureInteger(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL), 10);
    EXPECT_EQ(TextureInteger(GL_TEXTURE_2D, GL_GENERATE_MIPMAP), GL_TRUE);
    // The generated level 3 (2 x 1) holds the picture's colour.
    EXPECT_EQ(LevelInteger(GL_TEXTURE_2D, 3, GL_TEXTURE_WIDTH), 2);
    // Level 3 of 16 x 8 is 16 >> 3 by 8 >> 3, which is 2 x 1; level[4] is the red channel of its
    // second texel.
    unsigned char level[2 * 1 * 4] = {};
    glGetTexImage(GL_TEXTURE_2D, 3, GL_RGBA, GL_UNSIGNED_BYTE, level);
    // The tolerance of 1 allows for rounding in the generated averages.
    EXPECT_NEAR(level[4], 200, 1);
}

TEST_F(GlTextureTest, AFileThatCannotBeReadRaisesAndMakesNoTexture) {
    testing::ScratchDirectory scratch;
    GlJournal journal;
    // The test asks only that some exception is thrown, whatever its message.
    EXPECT_NE(MessageOf([&] { GlTexture texture(scratch / "missing.png", false, GL_TEXTURE_2D); }),
              "(no exception)");
    // The file is read before any GL name is made, so a failed read leaves nothing to delete.
    EXPECT_EQ(journal.Count("glGenTextures"), 0);
}

// Reads one integer limit of the current context, such as the largest texture side.
GLint GlInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// GL makes an empty texture of a size it does not take, or refuses a
// parameter the target lacks, and says so only through its error queue: the
// file texture fails where it is made, naming the file, and leaves neither
// a name nor an error behind.
TEST_F(GlTextureTest, FileTexturesThatGlRefusesRaiseNamingTheFileAndTheCause) {
    // The two limits are read from this context, so the oversized images below are one past
    // whatever the driver allows.
    testing::ScratchDirectory scratch;
    const int largest = GlInteger(GL_MAX_TEXTURE_SIZE);
    const int largest_volume = GlInteger(GL_MAX_3D_TEXTURE_SIZE);
    Image wide(Vector2<int>(largest + 1, 4), RGB_BYTES);
    std::fill(wide.Data(), wide.Data() + std::size_t(largest + 1) * 4 * 3, 7);
    const std::string wide_path = scratch / "wide.png";
    wide.Save(wide_path, nullptr, nullptr);
    Image small(Vector2<int>(8, 4), RGB_BYTES);
    std::fill(small.Data(), small.Data() + 8 * 4 * 3, 7);
    const std::string small_path = scratch / "small.png";
    small.Save(small_path, nullptr, nullptr);
    const std::string slices_path = scratch / "slices.sgi";
    // A single row of largest_volume + 1 pixels is read as that many 1 x 1 slices.
    OldImage(largest_volume + 1, 1).Save(slices_path);

    // names_made is 0 when the size is rejected before GL is touched, and 1 when GL refuses after
    // a name exists; that name must then be deleted.
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string message;
        int names_made;
    };
    const Case cases[] = {
        {"an image wider than GL takes", [&] { GlTexture(wide_path, false, GL_TEXTURE_2D); },
         "Image too large for a texture: " + wide_path + " is " + std::to_string(largest + 1) +
             "x4, this GL takes at most " + std::to_string(largest) + " on each side",
         0},
        {"a volume deeper than GL takes",
         [&] { GlTexture(Vector3<int>(1, 1, largest_volume + 1), slices_path, GL_TEXTURE_3D); },
         "Image too large for a texture: " + slices_path + " is 1x1x" + std::to_string(largest_volume + 1) +
             ", this GL takes at most " + std::to_string(largest_volume) + " on each side",
         0},
        {"a mipmapped rectangle texture", [&] { GlTexture(small_path, true, GL_TEXTURE_RECTANGLE_TARGET); },
         "GL: " + small_path + " (GL_INVALID_ENUM)", 1},
        {"a volume on a 2-D target", [&] { GlTexture(Vector3<int>(1, 1, 1), slices_path, GL_TEXTURE_2D); },
         "GL: " + slices_path + " (GL_INVALID_ENUM)", 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        GlJournal journal;
        EXPECT_EQ(MessageOf(row.make), row.message);
        EXPECT_EQ(journal.Count("glGenTextures"), row.names_made);
        EXPECT_EQ(journal.Count("glDeleteTextures"), row.names_made);
        // Whatever GL reported must have been taken off the queue by the constructor.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // The largest size GL takes still loads.
    Image widest(Vector2<int>(largest, 1), RGB_BYTES);
    std::fill(widest.Data(), widest.Data() + std::size_t(largest) * 3, 7);
    const std::string widest_path = scratch / "widest.png";
    widest.Save(widest_path, nullptr, nullptr);
    // A side exactly equal to the limit is accepted, so the limit itself counts as allowed.
    GlTexture texture(widest_path, false, GL_TEXTURE_2D);
    EXPECT_EQ(LevelInteger(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), largest);
}

// A half RGBA layer as the application loads its image layers: a rectangle
// texture that keeps values beyond 1.
TEST_F(GlTextureTest, AHalfRgbaExrLayerLoadsAsARectangleTextureAndSamplesItsValues) {
    testing::ScratchDirectory scratch;
    const std::string path = scratch / "layer.exr";
    constexpr int WIDTH = 4, HEIGHT = 2;
    {
        std::vector<Imf::Rgba> pixels;
        // Red steps 0, 0.25, 0.5, 0.75 across each row. Blue is 2.5 on the file's top row, beyond
        // what a byte format could keep, and 0.75 on the other row.
        for (int i = 0; i < WIDTH * HEIGHT; ++i) pixels.emplace_back(0.25f * (i % 4), 0.5f, i < WIDTH ? 2.5f : 0.75f, 1.0f);
        Imf::RgbaOutputFile file(path.c_str(), WIDTH, HEIGHT, Imf::WRITE_RGBA);
        // One pixel between columns and WIDTH pixels between rows describe the tightly packed
        // vector.
        file.setFrameBuffer(pixels.data(), 1, WIDTH);
        file.writePixels(HEIGHT);
    }
    GlTexture texture(path, false, GL_TEXTURE_RECTANGLE_TARGET);
    EXPECT_EQ(texture.InternalFormat(), 0x888Au);  // GL_FLOAT_RGBA16_NV
    EXPECT_EQ(LevelInteger(GL_TEXTURE_RECTANGLE_ARB, 0, GL_TEXTURE_RED_TYPE), GL_FLOAT);
    EXPECT_EQ(LevelInteger(GL_TEXTURE_RECTANGLE_ARB, 0, GL_TEXTURE_RED_SIZE), 16);

    // The file's top row is the image's row 1.
    std::vector<float> texels(WIDTH * HEIGHT * 4);
    // The float readback shows the values beyond 1 are kept in the texture, before any clamping at
    // draw time.
    glGetTexImage(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA, GL_FLOAT, texels.data());
    for (int x = 0; x < WIDTH; ++x) {
        EXPECT_FLOAT_EQ(texels[(WIDTH + x) * 4 + 0], 0.25f * x);
        EXPECT_FLOAT_EQ(texels[(WIDTH + x) * 4 + 2], 2.5f);
        EXPECT_FLOAT_EQ(texels[x * 4 + 2], 0.75f);
    }

    // Sampled on a quad, texel coordinates in texels.
    buffer_->Ortho2D();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Nearest filtering makes each read pixel one texel's exact value, with no blending between
    // texels.
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Replace mode writes the texel colour without modulating it by the current vertex colour.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    texture.Enable(true);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(0, 0);
    // Rectangle textures take coordinates in texels, so the far edge is (WIDTH, HEIGHT) and not
    // (1, 1).
    glTexCoord2f(WIDTH, 0), glVertex2f(40, 0);
    glTexCoord2f(WIDTH, HEIGHT), glVertex2f(40, 20);
    glTexCoord2f(0, HEIGHT), glVertex2f(0, 20);
    glEnd();
    texture.Disable();
    unsigned char pixel[4] = {};
    // Texel (3, 0) is red 0.75 and blue 0.75, written to bytes as 191. Green 0.5 becomes 128.
    glReadPixels(35, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);  // texel (3, 0)
    EXPECT_EQ(std::vector<int>(pixel, pixel + 3), (std::vector<int>{191, 128, 191}));
    // Texel (1, 1) comes from the file's top row: red 0.25 gives 64, and blue 2.5 is clamped to 1,
    // which gives 255.
    glReadPixels(15, 15, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);  // texel (1, 1), blue clamped from 2.5
    EXPECT_EQ(std::vector<int>(pixel, pixel + 3), (std::vector<int>{64, 128, 255}));
}

TEST_F(GlTextureTest, TheCameraMatrixMapsItsViewVolumeOntoZeroToOne) {
    Camera camera;
    // The near plane then lies at z = 3 - 1 = 2 and the far plane at z = 3 - 21 = -18.
    camera.model = TranslationMatrix(-1, -2, -3);  // the camera at (1, 2, 3) looking down -z
    camera.near = 1;
    camera.far = 21;
    GlTexture texture(Vector2<int>(1, 1), GL_RGBA8, GL_TEXTURE_2D, false);
    // A new texture starts with the identity matrix.
    EXPECT_EQ(texture.Matrix(), Matrix());
    texture.SetMatrixFromCamera(camera);
    const float half_width = std::tan(15 * float(M_PI) / 180);  // a 30 degree horizontal field of view
    struct Row {
        Vector3<float> world;
        Vector3<float> expected;
    };
    // Points are placed at distance d in front of the camera, offset by multiples of d times
    // half_width. For example, at d = 5, an offset of -5 * half_width in x reaches the left edge
    // at 0, and +2.5 * half_width in y reaches 0.5 + 0.25 = 0.75.
    const Row rows[] = {
        {{1, 2, -7}, {0.5f, 0.5f, -1}},  // on the axis; depth not checked
        {{1, 2, 2}, {0.5f, 0.5f, 0}},    // on the near plane
        {{1, 2, -18}, {0.5f, 0.5f, 1}},  // on the far plane
        {{1 + 10 * half_width, 2 - 10 * half_width, -7}, {1, 0, -1}},
        {{1 - 5 * half_width, 2 + 2.5f * half_width, -2}, {0, 0.75f, -1}},
    };
    for (const Row& row : rows) {
        const Vector3<float> mapped = TransformPoint(row.world, texture.Matrix());
        EXPECT_NEAR(mapped.x, row.expected.x, 1e-5f);
        EXPECT_NEAR(mapped.y, row.expected.y, 1e-5f);
        // A negative expected depth marks rows whose depth is not compared exactly; for every row
        // the depth must still fall within 0 to 1.
        if (row.expected.z >= 0) { EXPECT_NEAR(mapped.z, row.expected.z, 1e-5f); }
        EXPECT_GE(mapped.z, 0.0f);
        EXPECT_LE(mapped.z, 1.0f + 1e-6f);
    }
}

}  // namespace gl_texture_test
}  // namespace
}  // namespace Nelo
