/*
 * Default VirtualImage behaviour: GetImage allocates an owned image sized to the box and fills it
 * through Get, whose default, like Set's, raises; VirtualTexture samples as (0, 0, 0, 0).
 */
#include "image/virtual_image.h"

#include "core/errors.h"
#include "image/image.h"

namespace Nelo {

VirtualImage::~VirtualImage() = default;

std::unique_ptr<Image> VirtualImage::GetImage(const Box2i& box) const {
    // Not clipped to Size(): the box's own size is used.
    auto image = std::make_unique<Image>(BoxSize(box), GetPixelFormat());
    Get(box.min, *image);
    return image;
}

void VirtualImage::Get(const Vector2<int>&, Image&) const { Error("Virtual image does not support get access"); }

void VirtualImage::Set(const Vector2<int>&, const Image&) { Error("Virtual image does not support set access"); }

VirtualTexture::~VirtualTexture() = default;

Colour VirtualTexture::SampleTexture(const Vector2<float>&) const { return Colour(0, 0, 0, 0); }

}  // namespace Nelo
