#pragma once
// The top layer of shader generation: one RSL surface and the scene's lights
// as one Cg program pair that relights cached data. In image mode the data
// are screen-aligned image layers read per pixel in the fragment program; in
// geometry mode they are per-vertex channels of a cache, shaded in the vertex
// program. The lights' RSL is inlined wherever the surface calls ambient,
// diffuse or specular.

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "apps/lighting/shading/general_shader.h"
#include "core/string.h"

namespace Nelo {

namespace Babel {
class DeclarationStatement;
class Parameter;
}  // namespace Babel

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
    // owned and must outlive the shader. The source names the surface's
    // file in messages.
    //
    // Each name is declared once in the shading program. A variable the
    // surface declares at the top of its body where the name is declared
    // already (a global it uses, a varying formal, an earlier variable of
    // its own) is assigned its value there; a varying formal stands for the
    // global it is mapped as. Where one name would stand for two variables
    // (a uniform formal declared again, a global the lights set or
    // diffuse() reads under a name of the surface's own, two types),
    // generation stops: "<source> declares <name> twice: ...".
    SurfaceShader(Rsl::System& surface, const Mapping& mapping, bool image_mode,
                  const std::vector<LightObject*>& lights, const String& source = String());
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
    // Why a global is declared: for the surface's own code (its references,
    // the program's inputs and output), for diffuse() to read, or for the
    // lights to set.
    enum class GlobalUse { SURFACE, READ_BY_LIGHTING, SET_BY_LIGHTS };

    // The shading program is the fragment program in image mode, the
    // vertex program in geometry mode.
    void AddCode(String text);
    void AddShadingDeclaration(const String& line);
    void AddShadingParameter(const String& type, const String& name, const String& semantic);
    void DeclareSource(const String& source);
    void AddUniform(const String& type, const String& name);
    void DeclareGlobal(const Babel::DataType& type, const String& name, GlobalUse use = GlobalUse::SURFACE);
    // The Cg text of a declaration at the top of the surface's body.
    String TopLevelDeclarationCode(const Babel::DeclarationStatement& declaration);
    [[noreturn]] void DeclaredTwice(const String& name, const char* reason) const;
    // The mapped declaration of a varying formal or global, or "=0".
    void DeclareMapped(const Babel::DataType& type, const String& name);
    void InlineLight(LightObject& light);
    String NewTemporary();

    // One lighting call's accumulator and a block per light of the kind
    // (ambient or not, in list order): the light inlined, its light vector
    // turned unless ambient, then close(accumulator) ends the block.
    String AccumulateLights(bool ambient, const std::function<void(const String&)>& close);
    String Ambient();
    String Diffuse();
    String Specular(const Babel::Function& call);
    String Transmission(const Babel::Function& call);

    String source_;
    // The surface's formals by name, and the names of the variables it
    // declares at the top of its body.
    std::map<String, const Babel::Parameter*> formals_;
    std::set<String> own_variables_;
    // Every name declared at the top level of the shading program, with its
    // Cg type.
    std::map<String, String> top_level_;
};

}  // namespace Kestrel
}  // namespace Nelo
