/*
 * Maps the sixteen pixel formats, four channel counts by four component types, to GL enums through
 * tables indexed by channel count minus one and by component, and moves Image pixels to and from
 * GL. Every GlImage transfer first decides whether GL can address the image's rows in place; when
 * it cannot, the pixels go through a packed Image. The row length is given to GL in whole pixels
 * and set back to 0 afterwards. GlPixelStore sets an alignment for one scope and restores the
 * previous value when it is destroyed.
 */
#include "gl/gl_image.h"

#include <cstring>
#include <limits>

#include "core/errors.h"
#include "gl/gl_texture.h"
#include "image/image.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace Nelo {

namespace {

constexpr GLenum HALF_FLOAT_NV = 0x140B;

// By channel count (rows) and component type (columns).
constexpr GLenum INTERNAL_FORMATS[4][4] = {
    {GL_LUMINANCE8, GL_LUMINANCE16, 0x881E /* LUMINANCE_FLOAT16_ATI */, 0x8818 /* LUMINANCE_FLOAT32_ATI */},
    {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE16_ALPHA16, 0x881F /* LUMINANCE_ALPHA_FLOAT16_ATI */,
     0x8819 /* LUMINANCE_ALPHA_FLOAT32_ATI */},
    {GL_RGB8, GL_RGB16, 0x8888 /* FLOAT_RGB16_NV */, 0x8889 /* FLOAT_RGB32_NV */},
    {GL_RGBA8, GL_RGBA16, 0x888A /* FLOAT_RGBA16_NV */, 0x888B /* FLOAT_RGBA32_NV */},
};
// Indexed by channel count minus one, so three channels give GL_RGB.
constexpr GLenum FORMATS[4] = {GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
// Indexed by the component value itself, in the same column order as INTERNAL_FORMATS.
constexpr GLenum TYPES[4] = {GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT, HALF_FLOAT_NV, GL_FLOAT};

// The NVIDIA float-buffer formats and the ARB formats of the same size.
constexpr struct {
    GLenum nvidia;
    GLenum arb;
} FLOAT_BUFFER_FORMATS[] = {
    {0x8888, GL_RGB16F_ARB},
    {0x8889, GL_RGB32F_ARB},
    {0x888A, GL_RGBA16F_ARB},
    {0x888B, GL_RGBA32F_ARB},
};

void CheckChannels(const PixelFormat& format) {
    if (format.channels < 1 || format.channels > 4)
        Error("Unknown number of components for GL (%d)", int(format.channels));
}

void CheckComponent(const PixelFormat& format) {
    if (format.component < BYTE_COMPONENT || format.component > FLOAT_COMPONENT)
        Error("Unknown component type for GL (%d)", int(format.component));
}

// Needs a current context; without one glGetString gives null and the answer is false.
bool HasExtension(const char* name) {
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!extensions) return false;
    const std::size_t length = std::strlen(name);
    for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + 1, name))
        if ((at == extensions || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
    return false;
}

// GL's row length of an image: its line stride in whole pixels.
GLint RowLength(const Image& image) { return image.LineStride() / image.GetPixelFormat().PixelSize(); }

// Rows that GL can address in place: packed pixels, and rows of whole pixels
// that follow one another upwards without overlapping.
bool GlRows(const Image& image) {
    // For RGB bytes, 3 bytes a pixel, width 5: a stride of 15 or 18 qualifies, 16 fails as not
    // whole pixels, and a negative stride of a flipped view fails.
    const long long pixel_size = image.GetPixelFormat().PixelSize();
    return image.IsPacked() && image.LineStride() > 0 && image.LineStride() % pixel_size == 0 &&
           image.LineStride() >= image.Size().x * pixel_size;
}

}  // namespace

unsigned int GlPixelFormat(const PixelFormat& format) {
    CheckChannels(format);
    return FORMATS[format.channels - 1];
}

unsigned int GlPixelType(const PixelFormat& format) {
    CheckComponent(format);
    return TYPES[format.component];
}

unsigned int GlInternalFormat(const PixelFormat& format) {
    CheckChannels(format);
    CheckComponent(format);
    return INTERNAL_FORMATS[format.channels - 1][format.component];
}

unsigned int GlStorageFormat(unsigned int internal_format) {
    for (const auto& entry : FLOAT_BUFFER_FORMATS)
        if (entry.nvidia == internal_format) return HasExtension("GL_NV_float_buffer") ? entry.nvidia : entry.arb;
    return internal_format;
}

GlPixelStore::GlPixelStore(unsigned int name, int value) : name_(name) {
    // The old value is read first so that the destructor can put it back; both need a current
    // context.
    glGetIntegerv(name_, &old_value_);
    glPixelStorei(name_, value);
}

GlPixelStore::~GlPixelStore() { glPixelStorei(name_, old_value_); }

bool BoxContains(const Box2i& outer, const Box2i& inner) {
    return inner.min.x >= outer.min.x && inner.min.y >= outer.min.y && inner.max.x <= outer.max.x &&
           inner.max.y <= outer.max.y;
}

Box2i ClippedBox(const Box2i& box, const Box2i& bounds) {
    // An inverted box, or inverted bounds, returns box unchanged.
    if (box.IsEmpty() || bounds.IsEmpty()) return box;
    // Touching edges count as overlap: box (5,0)-(8,4) in bounds (0,0)-(5,4) passes, since 5 >= 5,
    // and clamps to (5,0)-(5,4), of zero width.
    const bool overlap = bounds.max.x >= box.min.x && bounds.max.y >= box.min.y && bounds.min.x < box.max.x &&
                         bounds.min.y < box.max.y;
    if (!overlap) return Box2i();
    auto clamp = [](int v, int low, int high) { return v < low ? low : v > high ? high : v; };
    return Box2i(clamp(box.min.x, bounds.min.x, bounds.max.x), clamp(box.min.y, bounds.min.y, bounds.max.y),
                 clamp(box.max.x, bounds.min.x, bounds.max.x), clamp(box.max.y, bounds.min.y, bounds.max.y));
}

unsigned int GlImage::Format() const { return GlPixelFormat(image_->GetPixelFormat()); }

unsigned int GlImage::Type() const { return GlPixelType(image_->GetPixelFormat()); }

unsigned int GlImage::InternalFormat() const { return GlInternalFormat(image_->GetPixelFormat()); }

// Rows of whole pixels without GL's default four-byte row alignment, which
// would take an RGB row of odd width as longer than it is. GL only knows
// packed rows that run upwards: any other view (flipped, rotated, a channel
// subset) goes through a packed copy.
void GlImage::ReadPixels(const Vector2<int>& position) const {
    const GLenum type = Type();
    const GLenum format = Format();
    const Vector2<int> size = image_->Size();
    Image packed;
    // Which image GL writes is decided by whether packed received data here.
    if (!GlRows(*image_)) packed.Allocate(size, image_->GetPixelFormat());
    const Image* target = packed.Data() ? &packed : image_;
    {
        // The inner scope restores the pack alignment before the copy back.
        GlPixelStore alignment(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ROW_LENGTH, RowLength(*target));
        glReadPixels(position.x, position.y, size.x, size.y, format, type, target->PixelAddress(Vector2<int>(0, 0)));
        // A row length of 0 makes GL use the width again.
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    }
    // The packed copy is written back into the view, in its own layout.
    if (target != image_) image_->CopyFrom(packed);
}

void GlImage::DrawPixels(const Vector2<float>& position) const {
    const GLenum type = Type();
    const GLenum format = Format();
    const Vector2<int> size = image_->Size();
    Image packed;
    // The copy is made from the view itself, so GL sees its pixels in packed upward rows.
    if (!GlRows(*image_)) packed = Image(size, image_->GetPixelFormat(), *image_);
    const Image* source = packed.Data() ? &packed : image_;
    glRasterPos2f(position.x, position.y);
    // Restored when the function returns, after the draw.
    GlPixelStore alignment(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, RowLength(*source));
    glDrawPixels(size.x, size.y, format, type, source->PixelAddress(Vector2<int>(0, 0)));
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void GlImage::DrawPixels(const Vector2<int>& position) const {
    DrawPixels(Vector2<float>(float(position.x), float(position.y)));
}

void GlImage::UploadToTexture(GlTexture* texture, const Vector2<int>& offset, const Box2i& texels, bool bind) const {
    Assert(BoxContains(texture->Box(), texels), "Assert failed: texture->Box().Contains(texels)");
    const Vector2<int> size = texels.Size();
    Assert(BoxContains(Box2i(image_->Size()),
                       Box2i(offset, Vector2<int>(offset.x + size.x, offset.y + size.y))),
           "Assert failed: Box2i(image.Size()).Contains(Box2i(offset,offset+texels.Size()))");
    const GLenum type = Type();
    const GLenum format = Format();
    if (bind) texture->Bind();

    const Image* source = image_;
    Image packed;
    // The unpack alignment is not changed here, so rows must start on four-byte bounds: RGB bytes
    // of width 5 have a 15-byte stride and get a packed copy 8 pixels wide, 24 bytes a row.
    if (!image_->IsContiguous() || image_->LineStride() % 4 != 0) {
        // A row of a multiple of four pixels is a multiple of four bytes in
        // every format, so every row starts where GL's alignment expects it.
        const Vector2<int> image_size = image_->Size();
        packed.Allocate(Vector2<int>((image_size.x + 3) / 4 * 4, image_size.y), image_->GetPixelFormat());
        // The padding columns are never read, since the asserted region lies inside the image's
        // own width.
        packed.Paste(*image_, Vector2<int>(0, 0), false, 1.0f);
        source = &packed;
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, RowLength(*source));
    glTexSubImage2D(texture->Target(), 0, texels.min.x, texels.min.y, size.x, size.y, format, type,
                    source->PixelAddress(offset));
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void GlImage::UploadToTexture(GlTexture* texture, const Vector2<int>& position, bool bind) const {
    const Vector2<int> size = image_->Size();
    UploadToTexture(texture, Vector2<int>(0, 0),
                    Box2i(position, Vector2<int>(position.x + size.x, position.y + size.y)), bind);
}

void GlImage::UploadToTexture(GlTexture* texture, bool bind) const {
    // Both boxes start at the origin, so a 256x256 texture and a 300x100 image give
    // (0,0)-(256,100).
    UploadToTexture(texture, Vector2<int>(0, 0), ClippedBox(texture->Box(), Box2i(image_->Size())), bind);
}

}  // namespace Nelo
