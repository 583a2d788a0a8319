/*
 * Implements DrawFailures' once-per-text warnings and the scope guards that unbind the program
 * pair and disable texture samplers. Each reporting function catches its own exceptions, so a
 * failure while warning never leaves these noexcept functions.
 */
#include "apps/lighting/shading/relit_drawing.h"

#include "apps/lighting/shading/surface_shader.h"
#include "core/errors.h"
#include "gl/cg_program.h"

namespace Nelo::Kestrel {

void DrawFailures::Report(const String& object_name, const Exception& exception) noexcept {
    try {
        String messages;
        // Joins the messages with ": ", so {"a", "b"} gives "a: b"; an empty list gives an empty
        // string.
        for (const String& message : exception.Messages()) messages += (messages.empty() ? "" : ": ") + message;
        Warn(object_name, messages);
    } catch (...) {
        // Out of memory: nothing more can be said.
    }
}

void DrawFailures::Report(const String& object_name, const std::exception& exception) noexcept {
    try {
        Warn(object_name, exception.what());
    } catch (...) {
    }
}

void DrawFailures::Warn(const String& object_name, const String& messages) noexcept {
    try {
        const String text = "Could not draw " + object_name + ": " + messages;
        // insert reports false for a text seen before, so the same object and messages warn once
        // for this DrawFailures' lifetime.
        if (warned_.insert(text).second) Warning("%s", text.c_str());
    } catch (...) {
    }
}

ProgramBinding::ProgramBinding(SurfaceShader& shader) : shader_(shader) {
    try {
        shader_.Bind();
    } catch (...) {
        // Undoes a half-done bind, such as the vertex program bound and the fragment program not;
        // its own error is dropped so the original one is rethrown.
        try {
            shader_.Unbind();
        } catch (...) {
        }
        throw;
    }
}

ProgramBinding::~ProgramBinding() {
    try {
        shader_.Unbind();
    } catch (...) {
        // The programs exist (the bind found them); a Cg error here has been
        // reported by the runtime's callback.
    }
}

void TextureEnables::Enable(const String& sampler) {
    program_.EnableTextureParameter(sampler);
    // Recorded only after the enable returned, so a sampler whose enable threw is not disabled
    // later.
    enabled_.push_back(sampler);
}

TextureEnables::~TextureEnables() {
    for (const String& sampler : enabled_) {
        try {
            // Each disable's error is dropped so the remaining samplers are still disabled.
            program_.DisableTextureParameter(sampler);
        } catch (...) {
        }
    }
}

}  // namespace Nelo::Kestrel
