/*
 * Builds a surface shader object from an RSL file: the file is parsed once into a system the
 * object keeps, and each uniform formal of its surface becomes a parameter valued from its
 * constant default. SetCgParameters later walks the same formals and uploads each one's parameter
 * text under the formal's name. Null entries and varying formals are skipped in both passes, so
 * the parameters and the uploaded uniforms cover the same formals.
 */
#include "apps/lighting/scene/shader_object.h"

#include <set>
#include <utility>

#include "apps/lighting/scene/number_text.h"
#include "base/resources.h"
#include "core/errors.h"
#include "core/file_stream.h"
#include "gl/cg_program.h"
#include "language/babel/expression.h"
#include "language/babel/function_definition.h"
#include "language/rsl/constant_default.h"
#include "language/rsl/language.h"
#include "language/rsl/system.h"

namespace Nelo::Kestrel {

namespace {

// Surface shaders parse over a language of their own; light objects have
// another. Built on first use, so that no static order can bite.
Rsl::Language& ShaderLanguage() {
    // A function-local static, built once on first call and shared by every surface shader parsed.
    static Rsl::Language language;
    return language;
}

// The formals of the surface, null entries included.
const OwnedVector<Babel::Parameter>& SurfaceFormals(const Rsl::System& system) {
    Babel::FunctionDefinition* surface = system.Surface();
    // A definition that is null or no UserFunction fails the cast, and the lookup raises.
    auto* function = dynamic_cast<Babel::UserFunction*>(surface);
    if (!function) Error("%s", "Surface not found");
    return function->parameters->parameters;
}

}  // namespace

Rsl::System* ParsedShaderFile(Rsl::Language& language, const String& path) {
    return RefusingIrregularFileAs("Could not open input stream: " + path,
                                   [&] { return new Rsl::System(&language, path, true, FileKinds::REGULAR_ONLY); });
}

void WarnNotConstant(const String& path, const String& parameter) {
    // Keyed by path and formal, so reading the same shader again warns once per formal for the
    // whole process.
    static std::set<std::pair<String, String>> warned;
    if (!warned.emplace(path, parameter).second) return;
    Warning("%s: the default of %s is not a constant; it starts at 0", path.c_str(), parameter.c_str());
}

ShaderObject::ShaderObject() = default;

ShaderObject::ShaderObject(const String& path) : path(path) {
    system.Set(ParsedShaderFile(ShaderLanguage(), path), true);
    for (const Babel::Parameter* formal : SurfaceFormals(*system)) {
        if (!formal || formal->varying) continue;
        // A formal without default gets the empty text, which AddParameter takes as no value; an
        // empty result from a present default marks one that is no constant.
        const String value = formal->default_value.IsNull() ? String() : ConstantDefault(*formal->default_value);
        if (value.empty() && !formal->default_value.IsNull() && IsNumberType(formal->type.name))
            WarnNotConstant(path, formal->name);
        AddParameter(formal->type.name, formal->name, value, "");
    }
}

ShaderObject::~ShaderObject() = default;

void ShaderObject::SetCgParameters(CgProgram& program) const {
    for (const Babel::Parameter* formal : SurfaceFormals(*system)) {
        if (!formal || formal->varying) continue;
        const String& type = formal->type.name;
        if (type == "float") {
            // A default that could not be read stored nothing and starts at
            // 0; a formal without default must have been given a value.
            String value;
            if (!GetText(formal->name, value) && formal->default_value.IsNull())
                value = Text(formal->name, RAISE_ERROR);
            program.SetParameter1f(formal->name, FloatFromText(value));
        } else if (type == "color" || type == "point" || type == "vector" || type == "normal") {
            String value;
            // A formal with no stored text uploads (0, 0, 0); a text beginning with fewer than
            // three numbers raises in ReadTriple.
            const Vector3<float> triple = GetText(formal->name, value) ? ReadTriple(value) : Vector3<float>(0, 0, 0);
            const float colour[3] = {triple.x, triple.y, triple.z};
            program.SetParameter3fv(formal->name, colour);
        }
    }
}

}  // namespace Nelo::Kestrel
