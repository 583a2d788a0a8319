#include "apps/lighting/shading/flat_object.h"

#include "apps/lighting/scene/light_object.h"
#include "apps/lighting/scene/shader_object.h"
#include "apps/lighting/shading/surface_shader.h"
#include "apps/lighting/drawing/draw_state.h"
#include "core/box.h"
#include "gl/cg_program.h"
#include "gl/gl_texture.h"
#include "gl/primitives.h"
#include "image/image.h"
#include "language/rsl/system.h"

namespace Nelo::Kestrel {

namespace {

// Texels of the layers that the rectangle spans, whatever their size.
constexpr float LAYER_WIDTH = 640;
constexpr float LAYER_HEIGHT = 480;

}  // namespace

FlatObject::Layer::Layer() = default;

FlatObject::Layer::~Layer() {
    // The GL texture object goes before the image it was made from.
    texture.Set(nullptr, false);
    image.Set(nullptr, false);
}

FlatObject::FlatObject() = default;

FlatObject::~FlatObject() {
    surface_shader.Set(nullptr, false);
    layers.Clear();
}

FlatObject::Layer& FlatObject::AddLayer(const String& path) {
    auto* layer = new Layer;
    layer->id = std::to_string(layers.Number());
    layer->path = path;
    layers.Append(layer);
    return *layer;
}

void FlatObject::Draw(DrawState& state) {
    if (state.pass != DrawState::BACKGROUND_PASS || generation_failed_) return;
    failures_.Run(name, [&] { DrawLayers(state); });
}

void FlatObject::DrawLayers(DrawState& state) {
    if (surface_shader.IsNull()) {
        try {
            if (!surface) Error("%s", "Returning a NULL pointer");
            Rsl::System* system = surface->system.Pointer();
            surface_shader.Set(new SurfaceShader(*system, mapping, true, lights), true);
        } catch (...) {
            generation_failed_ = true;
            throw;
        }
    }
    SurfaceShader& shader = *surface_shader.Raw();
    CgProgram& fragment = *shader.fragment_program.Pointer();

    std::vector<Layer*> used;
    for (Layer* layer : layers) {
        if (!layer || !shader.used_source_set.count(layer->id)) continue;
        if (layer->image.IsNull() || layer->texture.IsNull()) {
            // Stored together, so that a failed texture is loaded again.
            OwnedPointer<Image> image(new Image(layer->path, nullptr, nullptr), true);
            OwnedPointer<GlTexture> texture(new GlTexture(layer->path, false, GL_TEXTURE_RECTANGLE_TARGET), true);
            layer->image = std::move(image);
            layer->texture = std::move(texture);
        }
        if (layer->texture.IsNull()) Error("%s", "Tried to dereference NULL pointer");
        used.push_back(layer);
    }

    TextureEnables enables(fragment);
    for (Layer* layer : used) {
        const String sampler = "___" + layer->id + "_texture";
        fragment.SetTextureParameter(sampler, *layer->texture.Raw());
        enables.Enable(sampler);
    }
    surface->SetCgParameters(fragment);
    for (LightObject* light : shader.used_lights) light->SetCgParameters(fragment);
    if (fragment.Parameter("___eye_position", RETURN_NULL)) {
        const float eye[3] = {state.eye_position.x, state.eye_position.y, state.eye_position.z};
        fragment.SetParameter3fv("___eye_position", eye);
    }

    ProgramBinding binding(shader);
    const float width = state.camera.width;
    const float height = state.camera.height;
    GlDrawTexturedBox(Box2f(0, height / 2 - 0.375f * width, width, height / 2 + 0.375f * width),
                      Box2f(0, 0, LAYER_WIDTH, LAYER_HEIGHT));
}

}  // namespace Nelo::Kestrel
