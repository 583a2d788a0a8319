#pragma once
// Cached geometry relit per vertex: a geometry cache drawn through the
// surface shader generated in geometry mode, with the current lights and
// parameter values, in the scene pass when visible and in a shadow pass
// when it casts shadows.

#include <Cg/cg.h>

#include <map>
#include <vector>

#include "apps/lighting/scene/geo_cache.h"
#include "apps/lighting/scene/image_object.h"
#include "apps/lighting/shading/mapping.h"
#include "apps/lighting/shading/relit_drawing.h"
#include "core/owned.h"

namespace Nelo::Kestrel {

class LightObject;
class ShaderObject;
class SurfaceShader;

class GeoCacheObject : public GeometryObject {
public:
    GeoCacheObject();
    ~GeoCacheObject() override;

    // Pass 1 never draws, pass 0 only when visible, pass 2 only when it
    // casts shadows, other passes always. The first draw past that test
    // builds the surface shader and looks up the channel inputs. An error is
    // warned once and this object draws nothing; a shader that failed to
    // generate is not tried again, a failed upload is.
    void Draw(DrawState& state) override;

    Mapping mapping;
    OwnedPointer<GeoCache> cache;
    OwnedPointer<SurfaceShader> surface_shader;
    // The surface and the lights of the moment the object was made; not owned.
    ShaderObject* surface = nullptr;
    std::vector<LightObject*> lights;
    // Channel index to the vertex program's input for it.
    std::map<int, CGparameter> channel_parameters;
    bool visible = true;
    bool shadow = false;

private:
    void DrawCache(DrawState& state);

    bool generation_failed_ = false;
    DrawFailures failures_;
};

}  // namespace Nelo::Kestrel
