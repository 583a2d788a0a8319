#pragma once
// The top layer of shader generation: one RSL surface and the scene's lights
// as one Cg program pair that relights cached data. In image mode the data
// are screen-aligned image layers read per pixel in the fragment program; in
// geometry mode they are per-vertex channels of a cache, shaded in the vertex
// program. The lights' RSL is inlined wherever the surface calls ambient,
// diffuse or specular.

#include <set>
#include <vector>

#include "apps/lighting/shading/general_shader.h"
#include "core/string.h"

namespace Nelo {

namespace Rsl {
class System;
}

namespace Kestrel {

class LightObject;
class Mapping;

class SurfaceShader : public GeneralShader {
public:
    // Generates both program texts and compiles them: a constructed shader
    // has loaded programs. Every failure of translation, of a light or of
    // the compile leaves the constructor. The mapping and the lights are not
    // owned and must outlive the shader.
    SurfaceShader(Rsl::System& surface, const Mapping& mapping, bool image_mode,
                  const std::vector<LightObject*>& lights);
    ~SurfaceShader() override;

    // "ambient", "diffuse", "specular" and "transmission" inline the lights;
    // every other call is the translation table's.
    String FunctionCode(const Babel::Function* call) const override;

    bool image_mode;
    const Mapping& mapping;
    std::vector<LightObject*> lights;
    // Layer or channel numbers as text, in the order they were first read.
    std::vector<String> used_sources;
    std::set<String> used_source_set;
    std::set<String> declared_globals;
    std::set<String> declared_uniforms;
    std::set<String> light_uniforms;
    // The lights inlined at least once; their values are uploaded per draw.
    std::set<LightObject*> used_lights;
    String indent;
    int temporary_count = 0;

private:
    // The shading program is the fragment program in image mode, the
    // vertex program in geometry mode.
    void AddCode(String text);
    void AddShadingDeclaration(const String& line);
    void AddShadingParameter(const String& type, const String& name, const String& semantic);
    void DeclareSource(const String& source);
    void AddUniform(const String& type, const String& name);
    void DeclareGlobal(const Babel::DataType& type, const String& name);
    // The mapped declaration of a varying formal or global, or "=0".
    void DeclareMapped(const Babel::DataType& type, const String& name);
    void InlineLight(LightObject& light);
    String NewTemporary();

    String Ambient();
    String Diffuse();
    String Specular(const Babel::Function& call);
    String Transmission(const Babel::Function& call);
};

}  // namespace Kestrel
}  // namespace Nelo
