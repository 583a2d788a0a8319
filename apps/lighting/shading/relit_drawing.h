#pragma once
// What the relit objects (image layers, cached geometry) share on their
// drawing path: an error while one object generates or draws its shader is
// warned once and costs only that object's drawing, and the program pair and
// texture samplers enabled for a draw are always disabled again.

#include <exception>
#include <set>
#include <vector>

#include "core/errors.h"
#include "core/string.h"

namespace Nelo {

class CgProgram;

namespace Kestrel {

class SurfaceShader;

// Runs one object's drawing; an exception that leaves it is caught, warned
// once per distinct text ("Could not draw <name>: <messages>"), and ends that
// object's drawing for this paint. True when the drawing ran to its end.
class DrawFailures {
public:
    template <typename Body>
    bool Run(const String& object_name, Body&& body) {
        try {
            body();
            return true;
        } catch (const Exception& exception) {
            Report(object_name, exception);
        } catch (const std::exception& exception) {
            Report(object_name, exception);
        }
        return false;
    }

private:
    void Report(const String& object_name, const Exception& exception) noexcept;
    void Report(const String& object_name, const std::exception& exception) noexcept;
    void Warn(const String& object_name, const String& messages) noexcept;

    std::set<String> warned_;
};

// Binds the pair for a scope; unbinds it when the scope ends, also when the
// bind itself failed halfway.
class ProgramBinding {
public:
    explicit ProgramBinding(SurfaceShader& shader);
    ~ProgramBinding();
    ProgramBinding(const ProgramBinding&) = delete;
    ProgramBinding& operator=(const ProgramBinding&) = delete;

private:
    SurfaceShader& shader_;
};

// The texture samplers enabled through it are disabled, in the order they
// were enabled, when it goes.
class TextureEnables {
public:
    explicit TextureEnables(CgProgram& program) : program_(program) {}
    ~TextureEnables();
    TextureEnables(const TextureEnables&) = delete;
    TextureEnables& operator=(const TextureEnables&) = delete;

    void Enable(const String& sampler);

private:
    CgProgram& program_;
    std::vector<String> enabled_;
};

}  // namespace Kestrel
}  // namespace Nelo
