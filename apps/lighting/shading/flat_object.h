#pragma once
// A rendered picture relit without rendering it again: image layers that
// hold, per pixel, the data a surface shader reads (normals, positions,
// colours), drawn as one screen-filling rectangle through the surface shader
// generated in image mode, in the background pass of every render.

#include <optional>
#include <vector>

#include "apps/lighting/scene/image_object.h"
#include "apps/lighting/shading/mapping.h"
#include "apps/lighting/shading/relit_drawing.h"
#include "core/errors.h"
#include "core/owned.h"
#include "core/string.h"

namespace Nelo {

class GlTexture;
class Image;

namespace Kestrel {

class LightObject;
class ShaderObject;
class SurfaceShader;

class FlatObject : public ImageObject {
public:
    struct Layer {
        Layer();
        ~Layer();
        Layer(const Layer&) = delete;
        Layer& operator=(const Layer&) = delete;

        // What a file looked like when it was read: a load that failed is
        // not tried again until the file changes.
        struct FileStamp {
            bool exists = false;
            unsigned long long device = 0, inode = 0;
            long long size = 0, modified_seconds = 0, modified_nanoseconds = 0;
            bool operator==(const FileStamp&) const = default;
        };

        // The layer's index as decimal text: its source in the mapping.
        String id;
        String path;
        // Decoded once, on the first draw that reads the layer, then kept;
        // the texture is made from the image.
        OwnedPointer<Image> image;
        OwnedPointer<GlTexture> texture;
        // The last failed load, raised again while the file is as it was then.
        std::optional<Exception> failure;
        FileStamp failed_file;
    };

    FlatObject();
    ~FlatObject() override;

    // In the background pass only: builds the surface shader on the first
    // such draw, loads the layers it reads, uploads the surface's, the used
    // lights' and the eye's values and draws the rectangle. An error is
    // warned once and this object draws nothing; a shader that failed to
    // generate is not tried again, a failed upload is, and a failed load
    // once the layer's file has changed (its size or modification time).
    // A layer is checked against the largest rectangle texture the GL takes
    // and the readers' pixel budget before it is decoded. A file with none
    // of the channels a layer is read by (R, G, B or Y) is warned once.
    void Draw(DrawState& state) override;

    // Appends a layer of the next index for the image file.
    Layer& AddLayer(const String& path);

    // The lights that were on when the object was made; not owned.
    std::vector<LightObject*> lights;
    OwnedVector<Layer> layers;
    Mapping mapping;
    // The surface that was current when the object was made; not owned.
    ShaderObject* surface = nullptr;
    OwnedPointer<SurfaceShader> surface_shader;

private:
    void DrawLayers(DrawState& state);

    bool generation_failed_ = false;
    DrawFailures failures_;
};

}  // namespace Kestrel
}  // namespace Nelo
