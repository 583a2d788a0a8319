/*
 * Makes and sets up GL texture objects: empty ones of a size and internal format, 2-D ones filled
 * from an image file through GlImage, and 3-D ones filled from an OldImage. The file constructors
 * check the size against this GL's limit before any name is made, and the error queue after the
 * upload, deleting the name when GL refused it. owned_ decides whether a name is generated, bound
 * and deleted; an unowned texture acts on whatever is bound to its target. Most setters take a
 * bind flag: with it they bind first, without it they change the texture that is bound now.
 */
#include "gl/gl_texture.h"

#include <memory>

#include "core/errors.h"
#include "gl/camera.h"
#include "gl/gl_checks.h"
#include "gl/gl_image.h"
#include "image/image.h"
#include "imageformats/legacy/old_image.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace Nelo {

namespace {

// Depth formats need depth-typed data when their storage is allocated.
bool IsDepthFormat(unsigned int internal_format) {
    return internal_format == GL_DEPTH_COMPONENT16 || internal_format == GL_DEPTH_COMPONENT24 ||
           internal_format == GL_DEPTH_COMPONENT32;
}

GLint GlInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

}  // namespace

int GlTexture::LargestSide(unsigned int target) {
    if (target == GL_TEXTURE_RECTANGLE_TARGET) return GlInteger(GL_MAX_RECTANGLE_TEXTURE_SIZE_ARB);
    if (target == GL_TEXTURE_3D) return GlInteger(GL_MAX_3D_TEXTURE_SIZE);
    if (target == GL_TEXTURE_CUBE_MAP) return GlInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    return GlInteger(GL_MAX_TEXTURE_SIZE);
}

// GL makes an empty texture of a size it does not take, and says so only
// through its error queue: the file and its size are named before any
// texture is made.
void GlTexture::CheckFileSize(const String& file_name, const Vector3<int>& size, unsigned int target) {
    const int largest = LargestSide(target);
    const bool volume = target == GL_TEXTURE_3D;
    // With a limit of 4096, a 5000x100 image raises naming "5000x100"; the depth is tested only on
    // the 3-D target.
    if (size.x > largest || size.y > largest || (volume && size.z > largest))
        Error("Image too large for a texture: %s is %s, this GL takes at most %d on each side", file_name.c_str(),
              volume ? Format("%dx%dx%d", size.x, size.y, size.z).c_str() : Format("%dx%d", size.x, size.y).c_str(),
              largest);
}

// A file texture that GL refused (a format or parameter the target does not
// take) fails where it is made, not at the next unrelated check; its name
// goes with it.
void GlTexture::CheckFileTexture(const String& file_name) {
    const String message = PendingGlError(file_name.c_str());
    if (message.empty()) return;
    // The constructors call this, and a throwing constructor runs no destructor, so the name is
    // released here or never.
    if (owned_) glDeleteTextures(1, &name_);
    owned_ = false;
    name_ = 0;
    Error("%s", message.c_str());
}

GlTexture::GlTexture(const Vector2<int>& size, unsigned int internal_format, unsigned int target, bool create) {
    Allocate(size, internal_format, target, create);
}

GlTexture::GlTexture(const String& file_name, bool mipmaps, unsigned int target)
    : GlTexture(Image(file_name, nullptr, nullptr), file_name, mipmaps, target) {}

GlTexture::GlTexture(const Image& image, const String& file_name, bool mipmaps, unsigned int target) {
    CheckFileSize(file_name, Vector3<int>(image.Size().x, image.Size().y, 1), target);
    // With create true Allocate binds the new name, so the parameters and the upload below act on
    // it.
    Allocate(image.Size(), GlInternalFormat(image.GetPixelFormat()), target, true);
    if (mipmaps) {
        // Generation is on before the pixels arrive, so the upload builds the levels.
        Parameter(GL_GENERATE_MIPMAP, 1);
        Parameter(GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        Parameter(GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        Parameter(GL_TEXTURE_BASE_LEVEL, 0);
        Parameter(GL_TEXTURE_MAX_LEVEL, 10);
    }
    // The upload only reads the image.
    GlImage(const_cast<Image*>(&image)).UploadToTexture(this, true);
    // The upload is checked too, so a format GL refuses raises with the file's name.
    CheckFileTexture(file_name);
}

GlTexture::GlTexture(const Vector3<int>& size, const String& file_name, unsigned int target)
    : width_(size.x), height_(size.y), target_(target), owned_(true) {
    // Loaded before the name is made, so that a file that fails leaves no name behind.
    const OldImage image(file_name);
    // In long long because the product can pass int: 1024x1024x4096 is 2^32.
    const long long needed = static_cast<long long>(size.x) * size.y * size.z;
    const long long held = static_cast<long long>(image.Width()) * image.Height();
    // A negative size raises here as well, before any GL call.
    if (size.x < 0 || size.y < 0 || size.z < 0 || held < needed)
        Error("Image file too small for a 3-D texture: %s holds %lld pixels, %dx%dx%d needs %lld", file_name.c_str(),
              held, size.x, size.y, size.z, needed);
    CheckFileSize(file_name, size, target);
    glGenTextures(1, &name_);
    glBindTexture(target_, name_);
    // GL reads x*y*z RGBA byte pixels starting at pixel (0, 0).
    glTexImage3D(target_, 0, GL_RGBA8, size.x, size.y, size.z, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.ConstPixel(0, 0));
    Parameter(GL_TEXTURE_BASE_LEVEL, 0);
    // With only level 0 the linear filters below need no mipmaps.
    Parameter(GL_TEXTURE_MAX_LEVEL, 0);
    Parameter(GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    Parameter(GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    CheckFileTexture(file_name);
}

GlTexture::~GlTexture() {
    if (owned_) glDeleteTextures(1, &name_);
}

void GlTexture::Allocate(const Vector2<int>& size, unsigned int internal_format, unsigned int target, bool create) {
    // Without create no name is made and glTexImage2D below fills whatever texture is bound to the
    // target; Bind then does nothing.
    owned_ = create;
    target_ = target;
    width_ = size.x;
    height_ = size.y;
    internal_format_ = internal_format;
    if (create) {
        glGenTextures(1, &name_);
        glBindTexture(target_, name_);
    }
    const bool depth = IsDepthFormat(internal_format);
    // Null data only allocates storage, which receives the storage format while internal_format_
    // keeps the requested one; the depth or RGBA format and type merely describe the absent data.
    glTexImage2D(target_, 0, GLint(GlStorageFormat(internal_format)), width_, height_, 0,
                 depth ? GL_DEPTH_COMPONENT : GL_RGBA, depth ? GL_UNSIGNED_INT : GL_UNSIGNED_BYTE, nullptr);
    // Unowned textures and rectangle textures keep their parameters as they are.
    if (owned_ && target_ != GL_TEXTURE_RECTANGLE_TARGET) {
        Parameter(GL_TEXTURE_BASE_LEVEL, 0);
        Parameter(GL_TEXTURE_MAX_LEVEL, 0);
        Parameter(GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        Parameter(GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
}

void GlTexture::Bind() {
    if (owned_) glBindTexture(target_, name_);
}

void GlTexture::BindIf(bool bind) {
    if (bind) Bind();
}

void GlTexture::Parameter(unsigned int name, float value) { glTexParameterf(target_, name, value); }

void GlTexture::Enable(bool bind) {
    BindIf(bind);
    glEnable(target_);
}

void GlTexture::Disable() { glDisable(target_); }

void GlTexture::SetMatrixFromCamera(const Camera& camera) {
    // Only stored in matrix_; nothing is sent to GL here.
    matrix_ = camera.Model() * camera.ProjectionMatrix() * ScaleMatrix(0.5f, 0.5f, 0.5f) *
              TranslationMatrix(0.5f, 0.5f, 0.5f);
}

void GlTexture::SetBaseLevel(int level, bool bind) {
    BindIf(bind);
    Parameter(GL_TEXTURE_BASE_LEVEL, float(level));
}

void GlTexture::SetMaxLevel(int level, bool bind) {
    BindIf(bind);
    Parameter(GL_TEXTURE_MAX_LEVEL, float(level));
}

void GlTexture::SetGenerateMipmap(bool on, bool bind) {
    BindIf(bind);
    Parameter(GL_GENERATE_MIPMAP, on ? 1 : 0);
}

// Without levels the base and maximum level stay as they were.
void GlTexture::SetMipmapping(bool bind, bool levels) {
    BindIf(bind);
    Parameter(GL_GENERATE_MIPMAP, 1);
    Parameter(GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    Parameter(GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (levels) {
        Parameter(GL_TEXTURE_BASE_LEVEL, 0);
        Parameter(GL_TEXTURE_MAX_LEVEL, 12);
    }
}

void GlTexture::SetMipmapping(int base, int max, bool bind) {
    BindIf(bind);
    Parameter(GL_GENERATE_MIPMAP, 1);
    Parameter(GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    Parameter(GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    Parameter(GL_TEXTURE_BASE_LEVEL, float(base));
    Parameter(GL_TEXTURE_MAX_LEVEL, float(max));
}

// Takes no bind flag: it changes the texture bound now.
void GlTexture::SetDepthCompare() {
    Parameter(GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
    Parameter(GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    Parameter(GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    Parameter(GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    Parameter(GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    Parameter(GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void GlTexture::Upload(const Image& image, const Box2i& requested, bool bind) {
    const Box2i box = ClippedBox(requested, Box());
    // A box clipped to nothing returns without binding or calling GL.
    if (!(box.max.x > box.min.x && box.max.y > box.min.y)) return;
    const Vector2<int> size = box.Size();
    const Vector2<int> image_size = image.Size();
    // GL reads the box's texels as rows of its width from the image's first
    // pixel on: an image with fewer pixels would be read past its end.
    if (static_cast<long long>(image_size.x) * image_size.y < static_cast<long long>(size.x) * size.y)
        Error("Image too small for texture upload: %dx%d pixels for a box of %dx%d", image_size.x, image_size.y,
              size.x, size.y);
    BindIf(bind);
    // A contiguous copy, so GL can read the box's rows one after another from its first pixel.
    const Image contiguous = image.Contiguous();
    const PixelFormat format = contiguous.GetPixelFormat();
    const GLenum gl_type = GlPixelType(format);
    const GLenum gl_format = GlPixelFormat(format);
    // Restored when the function returns, after the upload.
    GlPixelStore alignment(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(target_, 0, box.min.x, box.min.y, size.x, size.y, gl_format, gl_type,
                    contiguous.PixelAddress(Vector2<int>(0, 0)));
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void GlTexture::Upload(const OldImage& image, const Vector2<int>& position, const Box2i& box, bool bind) {
    const Vector2<int> size = box.Size();
    // GL reads rows of the box's width at the image's stride from the position.
    const bool inside = size.x == 0 || size.y == 0 ||
                        (position.x >= 0 && position.y >= 0 &&
                         static_cast<long long>(position.x) + size.x <= image.Width() &&
                         static_cast<long long>(position.y) + size.y <= image.Height());
    // A box of zero width or height passes from any position; a 64x64 image with 8 columns from x
    // 60 raises, since 68 > 64.
    if (!inside)
        Error("Texture upload outside the image: %dx%d pixels from (%d, %d) of a %dx%d image", size.x, size.y,
              position.x, position.y, image.Width(), image.Height());
    BindIf(bind);
    // GL counts the row length in pixels, so each row starts one stride further.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, image.Stride());
    glTexSubImage2D(target_, 0, box.min.x, box.min.y, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE,
                    image.ConstPixel(position.x, position.y));
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void GlTexture::Upload(const OldImage& image, const Box2i& box, bool bind) {
    Upload(image, Vector2<int>(0, 0), box, bind);
}

// The texture's whole box, read from the image's corner.
void GlTexture::Upload(const OldImage& image, bool bind) { Upload(image, Vector2<int>(0, 0), Box(), bind); }

void GlTexture::CopyFromFrameBuffer(const Vector2<int>& offset, const Box2i& window_box, bool bind) {
    BindIf(bind);
    const Vector2<int> size = window_box.Size();
    // The window box is not checked against the texture: GL gets its corner and size as they are.
    glCopyTexSubImage2D(target_, 0, offset.x, offset.y, window_box.min.x, window_box.min.y, size.x, size.y);
}

void GlTexture::CopyFromFrameBuffer(const Vector2<int>& offset, bool bind) {
    // The texture's own box serves as the window rectangle.
    CopyFromFrameBuffer(offset, Box(), bind);
}

}  // namespace Nelo
