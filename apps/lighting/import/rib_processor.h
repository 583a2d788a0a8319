#pragma once
// Turns a RIB scene into scene objects while the RIB reader parses it: the
// camera at WorldBegin, a light object per LightSource, a surface shader
// object per Surface, and per Geometry the objects this application can
// show: image layers ("image"), cached geometry ("surface_attribute_mesh")
// and the production renderer ("ray_server"). Every other request only keeps
// the graphics state.

#include <vector>

#include "apps/lighting/scene/light_placement.h"
#include "core/string.h"

namespace Nelo::Kestrel {

class LightObject;
class Mapping;
class Object;
class Scene;
class ShaderObject;
class TrickObject;

// One layer of an "image" geometry's "filename" value.
struct ImageLayerItem {
    String key;   // the layer's number among all items, in decimal
    String file;  // the item before its first ':'
};

// Every double-quoted item of the value, in order, numbered from first; text
// outside the quotes is ignored. Each item's channels (after its first ':',
// split at ',') are added to the mapping with the layer's key, "rgb" and flag 1.
std::vector<ImageLayerItem> ReadImageLayers(const String& value, Mapping& mapping, std::size_t first);

// Reads the RIB file into the scene; a failure names the file when its
// messages do not, and the objects made before it stay in the scene.
void ImportRib(Scene& scene, const String& path);

class RibProcessor : public LightPlacingProcessor {
public:
    RibProcessor();
    ~RibProcessor() override;

    // The light shader's source: name + ".sl" along the "searchpath"
    // "shader" option (empty entries, "&" and "@" dropped); a name beginning
    // with "/" or "./" unsearched; empty when none exists.
    String FindShader(const String& name) const;

    // The light's parameters are looked up by their names without inline
    // declarations; every parameter of a Surface request is set on the
    // surface's object by that name. No saved file can hold a NUL byte: a
    // parameter whose name holds one is ignored and a value is kept without
    // them, each with a warning naming the file (ParametersAsKept).
    void LightSource(const String& shader, const String& handle, const RibParameterList& parameters) override;
    void Surface(const String& shader, const RibParameterList& parameters) override;
    void WorldBegin() override;
    void Geometry(const String& type, const RibParameterList& parameters) override;

    // Set by the owner before parsing, with the file; receives and owns
    // every object made.
    Scene* scene = nullptr;

private:
    // The renderer object's renderers and variables, from a command line.
    // The variables file's names and defaults are kept without NUL bytes,
    // as object names are.
    void StartCommandRenderers(TrickObject& trick, const RibParameterList& parameters);
    void ReadVariables(TrickObject& trick, const String& path);
    void NameFromAttributes(Object& object) const;

    // The most recent Surface's object, owned by the scene; AttributeEnd does
    // not bring back an earlier one.
    ShaderObject* current_surface_ = nullptr;
};

}  // namespace Nelo::Kestrel
