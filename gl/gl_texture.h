#pragma once
// One GL texture object: its name, size, target and internal format, whether
// this object made (and so owns) the name, and a texture matrix kept for
// projective texturing. Every operation is a plain GL call on the current
// context; none checks GL errors.

#include "core/box.h"
#include "core/matrix.h"
#include "core/string.h"
#include "core/vector.h"

namespace Nelo {

class Camera;
class Image;
class OldImage;

// GL_TEXTURE_RECTANGLE_NV: the target of rectangle textures, which keep GL's
// default parameters.
inline constexpr unsigned int GL_TEXTURE_RECTANGLE_TARGET = 0x84F5;

class GlTexture {
public:
    // Allocate with the arguments.
    GlTexture(const Vector2<int>& size, unsigned int internal_format, unsigned int target, bool create);
    // The image file read into an owned texture of the image's internal
    // format, bound afterwards; with mipmaps, generated levels 0..10 built
    // from the upload. Read failures propagate. An image wider or taller
    // than the target takes raises "Image too large for a texture: ..."
    // before any texture is made; a GL error at the end raises "GL: <file>
    // (<error>)" and deletes the name.
    GlTexture(const String& file_name, bool mipmaps, unsigned int target);
    // The same from an image already read from the file, which the messages
    // name.
    GlTexture(const Image& image, const String& file_name, bool mipmaps, unsigned int target);
    // A volume of width x height x depth texels, RGBA8, from the legacy
    // image file's pixels in memory order. A file with fewer pixels raises
    // "Image file too small for a 3-D texture: ..." and a size beyond what
    // the target takes "Image too large for a texture: ..." before any
    // texture is made; GL errors as for the 2-D file form. Only width and
    // height are kept; the internal format stays 0.
    GlTexture(const Vector3<int>& size, const String& file_name, unsigned int target);
    // When owned, deletes the name; a context sharing the texture must be current.
    ~GlTexture();
    GlTexture(const GlTexture&) = delete;
    GlTexture& operator=(const GlTexture&) = delete;

    // The largest width and height (and depth, for 3-D) of a texture of the
    // target that the current context takes.
    static int LargestSide(unsigned int target);

    // Defines the storage, with no pixels. create makes and binds a name of
    // the texture's own; without it the storage goes to whatever texture is
    // bound to the target. Depth internal formats take depth components.
    // An owned texture that is not a rectangle gets base and max level 0 and
    // linear filters.
    void Allocate(const Vector2<int>& size, unsigned int internal_format, unsigned int target, bool create);

    // Binds only a texture that owns its name.
    void Bind();
    void Enable(bool bind);
    void Disable();

    unsigned int Name() const { return name_; }
    unsigned int Target() const { return target_; }
    bool IsOwned() const { return owned_; }
    unsigned int InternalFormat() const { return internal_format_; }
    Vector2<int> Size() const { return Vector2<int>(width_, height_); }
    Box2i Box() const { return Box2i(0, 0, width_, height_); }

    Nelo::Matrix Matrix() const { return matrix_; }
    void SetMatrix(const Nelo::Matrix& matrix) { matrix_ = matrix; }
    // The camera's model and projection followed by the map of -1..1 onto
    // 0..1: a world point times this matrix, divided by its w, has x, y and
    // depth in 0..1 inside the camera's view volume.
    void SetMatrixFromCamera(const Camera& camera);

    // Sampling parameters; bind binds an owned texture first.
    void SetBaseLevel(int level, bool bind);
    void SetMaxLevel(int level, bool bind);
    void SetGenerateMipmap(bool on, bool bind);
    // Generated mipmaps with trilinear filtering; levels also sets base 0 and max 12.
    void SetMipmapping(bool bind, bool levels);
    void SetMipmapping(int base, int max, bool bind);
    // Depth comparison for shadow maps, on whatever is bound; never binds.
    void SetDepthCompare();

    // The image's pixels into the box clipped to the texture, row after row
    // from the image's pixel (0, 0): pass an image of the box's size. An
    // inverted box or one outside the texture makes no GL call. An image with
    // fewer pixels than the clipped box raises "Image too small for texture
    // upload: ..." before any GL call.
    void Upload(const Image& image, const Box2i& box, bool bind);

    // The legacy image's pixels from the position on into the box, rows at the
    // image's stride; no clipping to the texture. A region reaching outside
    // the image raises "Texture upload outside the image: ..." before any GL call.
    void Upload(const OldImage& image, const Vector2<int>& position, const Box2i& box, bool bind);
    void Upload(const OldImage& image, const Box2i& box, bool bind);
    // The texture's own box from the image's corner.
    void Upload(const OldImage& image, bool bind);

    // The box's texels copied from the frame buffer: the window box's corner
    // goes to the texture offset.
    void CopyFromFrameBuffer(const Vector2<int>& offset, const Box2i& window_box, bool bind);
    void CopyFromFrameBuffer(const Vector2<int>& offset, bool bind);

private:
    static void CheckFileSize(const String& file_name, const Vector3<int>& size, unsigned int target);
    void CheckFileTexture(const String& file_name);
    void BindIf(bool bind);
    void Parameter(unsigned int name, float value);

    unsigned int name_ = 0;
    int width_ = 0;
    int height_ = 0;
    unsigned int target_ = 0;
    Nelo::Matrix matrix_;
    unsigned int internal_format_ = 0;
    bool owned_ = false;
};

}  // namespace Nelo
