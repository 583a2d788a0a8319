/*
 * Builds a Scene from a RIB file: ImportRib runs a RibParser with a RibProcessor as its callback
 * target, and the processor turns light sources, surfaces, the world start and geometry calls into
 * objects appended to scene->objects. Lights are also indexed by handle in scene->lights, so later
 * geometry can collect the lights that are on, and each image or cached mesh takes the most recent
 * surface. ray_server geometry makes a renderer object that starts renderers from a renderer scene
 * or a command, and it may read a variables file that adds parameters and objects. A failure
 * inside a file gets that file's path added before it is rethrown.
 */
#include "apps/lighting/import/rib_processor.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "apps/lighting/render/trick_object.h"
#include "apps/lighting/render/trick_parser.h"
#include "apps/lighting/render/trick_variables.h"
#include "apps/lighting/scene/camera_object.h"
#include "apps/lighting/scene/geo_cache.h"
#include "apps/lighting/scene/light_object.h"
#include "apps/lighting/scene/scene.h"
#include "apps/lighting/scene/shader_object.h"
#include "apps/lighting/shading/flat_object.h"
#include "apps/lighting/shading/geo_cache_object.h"
#include "apps/lighting/shading/mapping.h"
#include "base/resources.h"
#include "base/structured_tokeniser.h"
#include "core/errors.h"
#include "core/file_path.h"
#include "core/text_file.h"
#include "rib/rib_parser.h"

namespace Nelo::Kestrel {

namespace {

// Names the file in a failure whose messages do not already name it.
void AddPath(Exception& failure, const String& label, const String& path) {
    // A substring search over every message: if an inner AddPath or the failure itself already
    // names the path, nothing is added, so the path appears only once.
    for (const String& message : failure.Messages())
        if (message.find(path) != String::npos) return;
    failure.AddMessage(label + path);
}

}  // namespace

void ImportRib(Scene& scene, const String& path) {
    RibProcessor processor;
    // The scene and file are set before Parse, because every callback appends to scene and
    // WorldBegin passes file to CameraFieldOfView.
    processor.scene = &scene;
    processor.file = path;
    try {
        RibParser parser(path, &processor, FileKinds::REGULAR_ONLY);
        parser.Parse();
    } catch (Exception& failure) {
        // failure was caught by reference and is rethrown with a bare throw, so callers get the
        // original exception type with the added message.
        AddPath(failure, "In RIB scene: ", path);
        throw;
    }
}

// Walks the quoted items of value. For example, the value "a.tif:r,g" "b.tif" with first 2 gives
// layers 2 for a.tif and 3 for b.tif, and maps channels r and g to key 2. Text outside quotes is
// skipped, and an unmatched last quote ends the scan.
std::vector<ImageLayerItem> ReadImageLayers(const String& value, Mapping& mapping, std::size_t first) {
    std::vector<ImageLayerItem> layers;
    for (std::size_t open = value.find('"'); open != String::npos;) {
        const std::size_t close = value.find('"', open + 1);
        if (close == String::npos) break;
        const String item = value.substr(open + 1, close - open - 1);
        const std::size_t colon = item.find(':');
        // The key counts on from first. An item without a colon keeps its whole text as the file,
        // since substr up to npos takes everything.
        ImageLayerItem layer{Format("%zu", first + layers.size()), item.substr(0, colon)};
        if (colon != String::npos)
            for (const String* channel : Split(item.substr(colon + 1), ",")) mapping.Add(*channel, layer.key, "rgb", 1);
        layers.push_back(layer);
        open = value.find('"', close + 1);
    }
    return layers;
}

RibProcessor::RibProcessor() = default;

RibProcessor::~RibProcessor() = default;

String RibProcessor::FindShader(const String& name) const {
    std::vector<String> directories;
    // Empty entries and the & and @ entries of the search path are dropped; the rest keep their
    // order.
    for (const String* part : Split(CurrentOptions().Get("searchpath:shader", ""), ":"))
        if (!part->empty() && *part != "&" && *part != "@") directories.push_back(*part);
    // LightSource treats an empty result as a shader that was not found.
    return FilePath(directories).Find(name + ".sl", RETURN_NULL);
}

void RibProcessor::NameFromAttributes(Object& object) const {
    // The name is set only when the current attributes have identifier:name, even if its value is
    // empty; otherwise the object keeps the name it already had.
    if (CurrentAttributes().Has("identifier:name"))
        object.name = NameAsKept(CurrentAttributes().Get("identifier:name", ""));
}

void RibProcessor::LightSource(const String& shader, const String& handle, const RibParameterList& parameters) {
    LightPlacingProcessor::LightSource(shader, handle, parameters);
    const String path = FindShader(shader);
    if (path.empty()) Nelo::Error("%s", ("Could not find shader: " + shader).c_str());
    // The handle's warning, if any, before the parameters'.
    const String kept_handle = NameAsKept(handle);
    auto light = std::make_unique<LightObject>(path, kept_handle, ParametersAsKept(parameters, "light"));
    NameFromAttributes(*light);
    // The raw pointer is kept because release hands ownership to scene->objects; PlaceLight and
    // the scene->lights index below both work through it.
    LightObject* made = light.get();
    scene->objects.Append(light.release());
    PlaceLight(*made, shader, handle);
    // The index is keyed by the handle the object holds, which is the one Geometry looks up
    // through WithoutNul.
    scene->lights[made->handle] = made;
}

void RibProcessor::Surface(const String& shader, const RibParameterList& parameters) {
    LightPlacingProcessor::Surface(shader, parameters);
    auto surface = std::make_unique<ShaderObject>(shader);
    for (const RibParameter* parameter : ParametersAsKept(parameters, "surface"))
        surface->SetParameter(parameter->name, parameter->value);
    NameFromAttributes(*surface);
    // Image and surface_attribute_mesh geometry that follows is attached to this surface until the
    // next Surface call replaces it.
    current_surface_ = surface.get();
    scene->objects.Append(surface.release());
}

void RibProcessor::WorldBegin() {
    LightPlacingProcessor::WorldBegin();
    auto camera = std::make_unique<CameraObject>();
    // Only the first sample of the camera transform is used.
    camera->matrix = CurrentOptions().camera_transform.samples[0];
    camera->field_of_view = CameraFieldOfView(CurrentOptions(), file);
    scene->objects.Append(camera.release());
}

void RibProcessor::Geometry(const String& type, const RibParameterList& parameters) {
    LightPlacingProcessor::Geometry(type, parameters);
    const RibParameterList bare = RibBareNames(parameters);
    // The objects of the lights on here, in the order they were declared.
    std::vector<LightObject*> lights;
    // Lights whose handle is missing from scene->lights are skipped without a report.
    for (const Light& light : CurrentAttributes().lights.Get()) {
        const auto entry = scene->lights.find(WithoutNul(light.handle));
        if (entry != scene->lights.end()) lights.push_back(entry->second);
    }

    if (type == "image") {
        auto flat = std::make_unique<FlatObject>();
        for (const RibParameter* parameter : bare) {
            if (parameter->name != "filename") continue;
            // The flat object's current layer count is passed as first, so each filename parameter
            // numbers its layers after those already added.
            for (const ImageLayerItem& item : ReadImageLayers(parameter->value, flat->mapping, flat->layers.Number()))
                flat->AddLayer(item.file);
        }
        // Image geometry requires a Surface call before it.
        if (current_surface_ == nullptr) Nelo::Error("%s", "Assert failed: current_shader");
        NameFromAttributes(*flat);
        flat->surface = current_surface_;
        flat->lights = lights;
        scene->objects.Append(flat.release());
        return;
    }
    if (type == "surface_attribute_mesh") {
        auto cached = std::make_unique<GeoCacheObject>();
        for (const RibParameter* parameter : bare) {
            if (parameter->name == "filename") {
                // Each channel of the cache is mapped with its index as its key: the first is 0,
                // the next 1, and so on.
                cached->cache.Set(new GeoCache(Unquote(parameter->value)), true);
                for (std::size_t i = 0; i < cached->cache->channels.Number(); ++i)
                    cached->mapping.Add(cached->cache->channels[i]->name, std::to_string(i), "rgb", 0);
            } else if (parameter->name == "visible") {
                // Only the exact text 1 turns visible or shadow on; any other value turns it off,
                // and an absent parameter leaves the object's default.
                cached->visible = parameter->value == "1";
            } else if (parameter->name == "shadow") {
                cached->shadow = parameter->value == "1";
            }
        }
        if (current_surface_ == nullptr) Nelo::Error("%s", "Assert failed: current_shader");
        NameFromAttributes(*cached);
        cached->surface = current_surface_;
        cached->lights = lights;
        scene->objects.Append(cached.release());
        // scene->mirror is set for cached meshes and renderer objects, not for images.
        scene->mirror = true;
        return;
    }
    // Any other geometry type adds no object beyond what the base handler did.
    if (type != "ray_server") return;

    // Until it joins the scene the renderer object is ours: a failure deletes
    // it, and with it the renderers it started.
    auto trick = std::make_unique<TrickObject>();
    if (bare.Has("filename")) {
        const String path = Unquote(bare.Text("filename", RAISE_ERROR));
        String text;
        try {
            // The parser is given the scene and the renderer object, and its text is then handed
            // to StartRendererOnRib.
            TrickParser parser(scene, trick.get(), path);
            text = parser.Text();
        } catch (Exception& failure) {
            AddPath(failure, "In renderer scene: ", path);
            throw;
        }
        trick->StartRendererOnRib(text);
    } else {
        StartCommandRenderers(*trick, bare);
    }
    scene->objects.Append(trick.release());
    scene->mirror = true;
}

void RibProcessor::StartCommandRenderers(TrickObject& trick, const RibParameterList& parameters) {
    // command is required. With multiple, each non-empty line of that file is parsed into its own
    // Resources and starts one renderer; without it, one renderer starts with empty resources.
    const String command = Unquote(parameters.Text("command", RAISE_ERROR));
    if (parameters.Has("multiple")) {
        const String path = Unquote(parameters.Text("multiple", RAISE_ERROR));
        try {
            for (const String* line : LoadLines(path, FileKinds::REGULAR_ONLY)) {
                if (line->empty()) continue;
                Resources values;
                values.SetFromText(*line);
                trick.StartRenderer(command, values);
            }
        } catch (Exception& failure) {
            AddPath(failure, "In renderer list: ", path);
            throw;
        }
    } else {
        trick.StartRenderer(command, Resources());
    }
    // The variables file is read for either branch, after the renderers have been started.
    if (parameters.Has("variables")) ReadVariables(trick, Unquote(parameters.Text("variables", RAISE_ERROR)));
}

void RibProcessor::ReadVariables(TrickObject& trick, const String& path) {
    CommandSyntaxList syntaxes;
    // variable commands give a name, type, offset, default and an optional edit_description;
    // object commands give a name and an optional type, and open a block.
    syntaxes.Add(new CommandSyntax("variable", "name,type,offset,default,[edit_description]"));
    syntaxes.Add(new CommandSyntax("object", "name,[type],{"));

    // open is the stack of object blocks now entered. made lists every object created, and their
    // manipulate roles are updated only after the whole file has been read.
    std::vector<Object*> open;
    std::vector<Object*> made;
    try {
        StructuredTokeniser tokens(path, FileKinds::REGULAR_ONLY);
        for (;;) {
            const Command command = tokens.ReadCommand(syntaxes);
            if (command.IsEnd()) {
                // An end with no open block stops the loop, so the file's end or a close at top
                // level ends the reading; otherwise it closes the innermost object.
                if (open.empty()) break;
                open.pop_back();
                continue;
            }
            if (command.Name() == "object") {
                std::unique_ptr<Object> object;
                // The type light makes a LightObject; any other type, or none, makes a
                // ShaderObject.
                if (command.Parameter("type", "shader") == "light")
                    object = std::make_unique<LightObject>();
                else
                    object = std::make_unique<ShaderObject>();
                object->name = KeptWithoutNul(command.Parameter("name", ""), "Object name", path);
                open.push_back(object.get());
                made.push_back(object.get());
                // The object joins the scene at once, so objects made before a later failure stay
                // in the scene.
                scene->objects.Append(object.release());
                continue;
            }
            // A variable outside any block belongs to the renderer object itself; inside a block,
            // it belongs to the innermost open object.
            Object* target = open.empty() ? static_cast<Object*>(&trick) : open.back();
            const String type = command.Parameter("type", "");
            const String name = KeptWithoutNul(command.Parameter("name", ""), "Variable name", path);
            target->AddParameter(type, name,
                                 KeptWithoutNul(command.Parameter("default", ""), "Value of variable " + name, path),
                                 command.Parameter("edit_description", ""));
            auto variable = std::make_unique<TrickObject::Variable>();
            const String offset = command.Parameter("offset", "");
            // strtol reads leading base-10 digits, so 12abc gives 12 and an offset with no digits
            // gives 0. An overflowing offset saturates to LONG_MAX or LONG_MIN, which the range
            // check then rejects.
            const long value = std::strtol(offset.c_str(), nullptr, 10);
            if (value < 0 || value > MAX_VARIABLE_OFFSET)
                Nelo::Error("%s", ("Renderer variable offset out of range: " + offset).c_str());
            variable->offset = static_cast<int>(value);
            // Any type but float, including an empty one, is marked triple.
            variable->triple = type != "float";
            variable->owner = target;
            variable->name = name;
            trick.variables.Append(variable.release());
        }
    } catch (Exception& failure) {
        AddPath(failure, "In variables file: ", path);
        throw;
    }
    // This runs only after a complete read; a failure rethrown above skips it.
    for (Object* object : made) object->UpdateManipulateRoles();
}

}  // namespace Nelo::Kestrel
