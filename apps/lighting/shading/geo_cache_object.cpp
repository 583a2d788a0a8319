/*
 * Draws a geometry cache relit per vertex. The first qualifying Draw builds a geometry-mode
 * SurfaceShader from the surface, mapping and lights, and maps each channel it reads to its vertex
 * input. Every draw then uploads the surface's and used lights' values and the eye position if the
 * program declares it. It then draws the cache with the channel inputs while the program pair is
 * bound. Errors go through failures_ so they end only this object's draw.
 */
#include "apps/lighting/shading/geo_cache_object.h"

#include "apps/lighting/drawing/draw_state.h"
#include "apps/lighting/scene/light_object.h"
#include "apps/lighting/scene/shader_object.h"
#include "apps/lighting/shading/surface_shader.h"
#include "gl/cg_program.h"
#include "language/rsl/system.h"

namespace Nelo::Kestrel {

GeoCacheObject::GeoCacheObject() = default;

GeoCacheObject::~GeoCacheObject() {
    surface_shader.Set(nullptr, false);
    cache.Set(nullptr, false);
}

void GeoCacheObject::Draw(DrawState& state) {
    switch (state.pass) {
        case DrawState::BACKGROUND_PASS: return;
        case DrawState::SCENE_PASS:
            if (!visible) return;
            break;
        case DrawState::PREPARE_PASS:
            if (!shadow) return;
            break;
        default: break;
    }
    // Checked before Run, so once generation has failed no further attempt or warning is made for
    // this object.
    if (generation_failed_) return;
    failures_.Run(name, [&] { DrawCache(state); });
}

void GeoCacheObject::DrawCache(DrawState& state) {
    // The shader is built at most once; it is rebuilt only while surface_shader stays null.
    if (surface_shader.IsNull()) {
        try {
            if (!surface) Error("%s", "Returning a NULL pointer");
            Rsl::System* system = surface->system.Pointer();
            // Built in geometry mode (image_mode false), so the surface is shaded in the vertex
            // program and each used source becomes a vertex input.
            OwnedPointer<SurfaceShader> shader(new SurfaceShader(*system, mapping, false, lights, surface->path), true);
            std::map<int, CGparameter> parameters;
            CgProgram& vertex = *shader->vertex_program;
            for (const String& source : shader->used_sources) {
                if (source.empty()) continue;
                // A used source "3" gives key 3 and looks up the input "IN.___3"; RAISE_ERROR
                // makes a missing input abort generation.
                parameters[std::atoi(source.c_str())] = vertex.Parameter("IN.___" + source, RAISE_ERROR);
            }
            // Stored only after every lookup succeeded, so a non-null surface_shader always comes
            // with its channel_parameters.
            surface_shader = std::move(shader);
            channel_parameters = std::move(parameters);
        } catch (...) {
            // Only failures of this generation block set the flag; errors in the upload or draw
            // below leave it clear, so they are retried.
            generation_failed_ = true;
            throw;
        }
    }
    SurfaceShader& shader = *surface_shader.Raw();
    CgProgram& vertex = *shader.vertex_program.Pointer();
    surface->SetCgParameters(vertex);
    for (LightObject* light : shader.used_lights)
        if (light) light->SetCgParameters(vertex);
    // RETURN_NULL: the uniform exists only when the surface reads E or I, and an absent one is
    // skipped instead of raising.
    if (vertex.Parameter("___eye_position", RETURN_NULL)) {
        const float eye[3] = {state.eye_position.x, state.eye_position.y, state.eye_position.z};
        vertex.SetParameter3fv("___eye_position", eye);
    }
    // Unbinds when DrawCache leaves, also when cache->Draw throws.
    ProgramBinding binding(shader);
    if (cache.IsNull()) Error("%s", "Tried to dereference NULL pointer");
    cache->Draw(channel_parameters);
}

}  // namespace Nelo::Kestrel
