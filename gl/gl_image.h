#pragma once
// Moves pixels between an Image and GL: frame-buffer reads, raster draws and
// texture uploads, and the GL names of the sixteen pixel formats.

#include "core/box.h"
#include "core/vector.h"
#include "image/kernels/pixel_format.h"

namespace Nelo {

class GlTexture;
class Image;

// GL's pixel format, pixel type and texture internal format of a pixel
// format. A channel count outside 1..4 raises "Unknown number of components
// for GL (%d)"; a component type outside byte..float raises "Unknown
// component type for GL (%d)".
unsigned int GlPixelFormat(const PixelFormat& format);
unsigned int GlPixelType(const PixelFormat& format);
unsigned int GlInternalFormat(const PixelFormat& format);
// The internal format to hand to glTexImage*: the NVIDIA float-buffer formats
// become the ARB float formats of the same size where the current context
// lacks GL_NV_float_buffer; every other format is returned as it is.
unsigned int GlStorageFormat(unsigned int internal_format);

// Made on the stack for one transfer; the image is not owned and must
// outlive this object.
class GlImage {
public:
    explicit GlImage(Image* image) : image_(image) {}
    virtual ~GlImage() = default;
    GlImage(const GlImage&) = delete;
    GlImage& operator=(const GlImage&) = delete;

    unsigned int Format() const;
    unsigned int Type() const;
    unsigned int InternalFormat() const;

    // The frame-buffer rectangle at the window position, of the image's size,
    // into the whole image. Images whose rows GL cannot address in place
    // (flipped, rotated or channel-subset views) go through a packed copy.
    void ReadPixels(const Vector2<int>& position) const;
    // The whole image with its lower-left corner at the raster position; any
    // view as for ReadPixels.
    void DrawPixels(const Vector2<float>& position) const;
    void DrawPixels(const Vector2<int>& position) const;

    // The image region of the texel box's size that starts at offset into the
    // texel box of the texture. Raises "Assert failed:
    // texture->Box().Contains(texels)" and "Assert failed:
    // Box2i(image.Size()).Contains(Box2i(offset,offset+texels.Size()))"
    // before any GL call. Rows that are not a multiple of four bytes long go
    // through a packed copy whose width is a multiple of four pixels.
    void UploadToTexture(GlTexture* texture, const Vector2<int>& offset, const Box2i& texels, bool bind) const;
    // The whole image with its pixel (0, 0) at the texture position.
    void UploadToTexture(GlTexture* texture, const Vector2<int>& position, bool bind) const;
    // The overlap of the image and the texture, both from their corner.
    void UploadToTexture(GlTexture* texture, bool bind) const;

private:
    Image* image_;
};

// Sets a GL pixel-store value for one scope and puts the old value back.
class GlPixelStore {
public:
    GlPixelStore(unsigned int name, int value);
    ~GlPixelStore();
    GlPixelStore(const GlPixelStore&) = delete;
    GlPixelStore& operator=(const GlPixelStore&) = delete;

private:
    unsigned int name_;
    int old_value_ = 0;
};

// True when outer holds inner: inner's min is not below outer's min and its
// max not above outer's max on both axes.
bool BoxContains(const Box2i& outer, const Box2i& inner);
// The box clamped into the other as texture uploads clip: when neither is
// inverted and they overlap, each corner coordinate of box is clamped into
// bounds; when they do not overlap, the empty box. Inverted boxes stay.
Box2i ClippedBox(const Box2i& box, const Box2i& bounds);

}  // namespace Nelo
