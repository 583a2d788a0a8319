#include "apps/lighting/shading/flat_object.h"

#include <sys/stat.h>
#include <unistd.h>

#include "apps/lighting/drawing/draw_state.h"
#include "apps/lighting/scene/light_object.h"
#include "apps/lighting/scene/shader_object.h"
#include "apps/lighting/shading/surface_shader.h"
#include "base/resources.h"
#include "core/box.h"
#include "core/errors.h"
#include "core/file_stream.h"
#include "core/string.h"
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

// The channels an image file's colour is read from.
constexpr const char* COLOUR_CHANNELS[] = {"R", "G", "B", "Y"};

FlatObject::Layer::FileStamp StampOf(const String& path) {
    FlatObject::Layer::FileStamp stamp;
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return stamp;
    stamp.exists = true;
    stamp.device = status.st_dev;
    stamp.inode = status.st_ino;
    stamp.size = status.st_size;
    stamp.modified_seconds = status.st_mtim.tv_sec;
    stamp.modified_nanoseconds = status.st_mtim.tv_nsec;
    return stamp;
}

// A file whose channel names are known and hold no colour channel reads as
// black: say so, naming the channels it has.
void WarnWithoutColour(const String& path, const Image& image) {
    String names;
    if (!image.Attributes().GetText("channels", names)) return;
    const Strings channels = Split(names, ",");
    for (const char* colour : COLOUR_CHANNELS)
        for (const String* name : channels)
            if (*name == colour) return;
    const String listed = Join(channels, ", ");
    Warning("%s", ("Layer " + path + " has none of the channels R, G, B and Y it is read by; it has " +
                   (listed.empty() ? String("none") : listed))
                      .c_str());
}

// Decodes the layer's file once, within the largest rectangle texture and
// the pixel budget, and makes its texture from the decoded image.
void LoadLayer(FlatObject::Layer& layer) {
    // The image readers open the path themselves: a FIFO would hold the draw.
    RefusingIrregularFileAs("Could not read layer " + layer.path + ": not a regular file", [&] {
        if (const int descriptor = OpenRegularFile(layer.path); descriptor >= 0) close(descriptor);
    });
    const int largest = GlTexture::LargestSide(GL_TEXTURE_RECTANGLE_TARGET);
    Resources options;
    if (largest > 0) options.SetText("max_side", std::to_string(largest));
    auto image = std::make_unique<Image>(layer.path, nullptr, &options);
    auto texture = std::make_unique<GlTexture>(*image, layer.path, false, GL_TEXTURE_RECTANGLE_TARGET);
    WarnWithoutColour(layer.path, *image);
    layer.image.Set(image.release(), true);
    layer.texture.Set(texture.release(), true);
}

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
            surface_shader.Set(new SurfaceShader(*system, mapping, true, lights, surface->path), true);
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
            // A failure is remembered with the file as it was; the same file
            // would fail the same way.
            const Layer::FileStamp stamp = StampOf(layer->path);
            if (layer->failure && stamp == layer->failed_file) throw *layer->failure;
            try {
                LoadLayer(*layer);
                layer->failure.reset();
            } catch (const Exception& exception) {
                layer->failure = exception;
                layer->failed_file = stamp;
                throw;
            }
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
