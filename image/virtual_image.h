#pragma once
// Interfaces for a source of pixel rectangles and for something that can be
// sampled at a position. Image implements both; code that only reads regions
// or samples is written against these.

#include <memory>

#include "core/box.h"
#include "core/colour.h"
#include "core/family_object.h"
#include "core/vector.h"
#include "image/kernels/pixel_format.h"

namespace Nelo {

class Image;

class VirtualImage : public Ided {
public:
    ~VirtualImage() override;

    virtual Vector2<int> Size() const = 0;
    virtual PixelFormat GetPixelFormat() const = 0;
    // A new image showing the box. By default an image of the box's size in
    // this object's format, filled by Get.
    virtual std::unique_ptr<Image> GetImage(const Box2i& box) const;
    // Copies the region whose low corner is position, and whose size is the
    // image's, into the image, converting to its format. The caller sizes
    // and formats the image. Raises "Virtual image does not support get access".
    virtual void Get(const Vector2<int>& position, Image& image) const;
    // Writes the image into the region whose low corner is position. Raises
    // "Virtual image does not support set access".
    virtual void Set(const Vector2<int>& position, const Image& image);
};

class VirtualTexture {
public:
    virtual ~VirtualTexture();
    // The colour at a position in the texture's own coordinates; (0, 0, 0, 0)
    // by default.
    virtual Colour SampleTexture(const Vector2<float>& position) const;
};

}  // namespace Nelo
