#pragma once
// The two families of relit scene objects: image-based objects (image
// layers, the renderer's pictures) and geometry objects (cached geometry).
// Neither adds anything to Object; they only group.

#include "apps/lighting/scene/object.h"

namespace Nelo::Kestrel {

class ImageObject : public Object {
public:
    ImageObject() = default;
    ~ImageObject() override = default;
};

class GeometryObject : public Object {
public:
    GeometryObject() = default;
    ~GeometryObject() override = default;
};

}  // namespace Nelo::Kestrel
