/*
 * Translates one RSL surface and the scene's lights into a Cg vertex and fragment program and
 * compiles them. The constructor first records the surface's top-level variable names and formals.
 * It then declares the globals the surface uses plus P, Ci and Oi, and translates the body
 * statement by statement. At each ambient, diffuse or specular call the matching lights' bodies
 * are inlined into blocks that add into a temporary, and the call becomes that temporary. The sets
 * of declared names make every uniform, source and global appear once, and clashes between names
 * raise.
 */
#include "apps/lighting/shading/surface_shader.h"

#include <algorithm>
#include <functional>
#include <initializer_list>

#include "apps/lighting/scene/light_object.h"
#include "apps/lighting/shading/mapping.h"
#include "core/errors.h"
#include "language/babel/entity.h"
#include "language/babel/expression.h"
#include "language/babel/function_definition.h"
#include "language/babel/statement.h"
#include "language/rsl/system.h"
#include "language/rsl/user_function.h"

namespace Nelo::Kestrel {

namespace {

const Babel::UserFunction& UserDefinition(Babel::FunctionDefinition* definition) {
    // A null definition, or one that is not a user function, raises instead of returning.
    auto* user = dynamic_cast<Babel::UserFunction*>(definition);
    if (!user) Error("%s", "Tried to dereference NULL pointer");
    return *user;
}

const Babel::ParameterList& Formals(const Babel::UserFunction& definition) {
    if (definition.parameters.IsNull()) Error("%s", "Tried to dereference NULL pointer");
    return *definition.parameters.Raw();
}

const Babel::StatementList& Body(const Babel::UserFunction& definition) {
    if (definition.body.IsNull()) Error("%s", "Tried to dereference NULL pointer");
    return *definition.body.Raw();
}

const Rsl::VariableDeclaration* AsGlobal(const Babel::VariableDeclaration* declaration) {
    const auto* rsl = dynamic_cast<const Rsl::VariableDeclaration*>(declaration);
    // Only predeclared globals pass; local variables and other declarations give null.
    return rsl && rsl->global ? rsl : nullptr;
}

// The predeclared globals that the definition refers to, by name so that the
// generated texts do not depend on where the parser allocated them.
std::vector<const Rsl::VariableDeclaration*> UsedGlobals(const Babel::UserFunction& definition) {
    std::vector<const Rsl::VariableDeclaration*> globals;
    // The call takes a non-const pointer, hence the cast.
    for (Babel::VariableDeclaration* used : Babel::UsedVariables(const_cast<Babel::UserFunction*>(&definition)))
        if (const Rsl::VariableDeclaration* global = AsGlobal(used)) globals.push_back(global);
    // The sort leaves any repeated declaration in place; DeclareGlobal's declared_globals check
    // makes the repeat a no-op.
    std::sort(globals.begin(), globals.end(),
              [](const auto* a, const auto* b) { return a->name < b->name; });
    return globals;
}

// The predeclared variables of these names, in this order; the front end
// keeps them in an order of its own.
std::vector<const Rsl::VariableDeclaration*> NamedGlobals(const Babel::UserFunction& definition,
                                                          std::initializer_list<const char*> names) {
    std::vector<const Rsl::VariableDeclaration*> globals;
    // Names drive the outer loop so the result follows the list's order; a name with no global is
    // skipped and the first match is taken.
    for (const char* name : names)
        for (const Babel::VariableDeclaration* variable : definition.variables) {
            const Rsl::VariableDeclaration* global = AsGlobal(variable);
            if (global && global->name == name) {
                globals.push_back(global);
                break;
            }
        }
    return globals;
}

}  // namespace

SurfaceShader::SurfaceShader(Rsl::System& surface, const Mapping& mapping, bool image_mode,
                             const std::vector<LightObject*>& lights, const String& source)
    : image_mode(image_mode), mapping(mapping), lights(lights), source_(source) {
    FillTable();
    const Babel::UserFunction& definition = UserDefinition(surface.Surface());
    // Collects the surface's own top-level names before any global is declared, so DeclareGlobal
    // can detect a clash with a variable the body declares only later.
    for (const Babel::Statement* statement : Body(definition).statements)
        if (const auto* declaration = dynamic_cast<const Babel::DeclarationStatement*>(statement))
            if (declaration->declaration) own_variables_.insert(declaration->declaration->name);

    for (const Babel::Parameter* formal : Formals(definition).parameters) {
        if (!formal) continue;
        // A formal name given twice stops generation.
        if (!formals_.emplace(formal->name, formal).second) DeclaredTwice(formal->name, "as two parameters");
        // A varying formal is read from the mapping, or declared zero when unmapped; a uniform
        // formal becomes a uniform parameter of the shading program.
        if (formal->varying)
            DeclareMapped(formal->type, formal->name);
        else
            AddShadingParameter("uniform " + TypeName(formal->type), formal->name, "");
        // Recorded so that a later top-level declaration of the same name becomes an assignment,
        // checked for the same type.
        top_level_[formal->name] = TypeName(formal->type);
    }
    for (const Rsl::VariableDeclaration* global : UsedGlobals(definition)) DeclareGlobal(global->type, global->name);
    // P, Ci and Oi are declared even when the body does not name them, because the position and
    // output code below reads them. A name already declared by the first loop returns early.
    for (const Rsl::VariableDeclaration* global : NamedGlobals(definition, {"P", "Ci", "Oi"})) DeclareGlobal(global->type, global->name);

    // A vertex parameter in both modes, since the position transform is always in the vertex
    // program.
    AddVertexParameter("uniform float4x4", "model_view_projection", "");
    AddVarying("float4", "HPOS", "POSITION");

    for (const Babel::Statement* statement : Body(definition).statements) {
        if (!statement) continue;
        const auto* declaration = dynamic_cast<const Babel::DeclarationStatement*>(statement);
        // Top-level declarations go through the redeclaration rules; an empty result, a
        // redeclaration without initialiser, adds nothing.
        const String code = declaration ? TopLevelDeclarationCode(*declaration) : StatementCode(statement);
        if (!code.empty()) AddCode(code);
    }

    // Image mode transforms the input position and passes uv on, and the fragment program returns
    // the shaded colour. Geometry mode transforms the shaded P in the vertex program and carries
    // Ci and Oi to the fragment program in ___output. These lines follow the body code, so they
    // read its final values.
    if (image_mode) {
        AddVertexInput("float4", "___0", "POSITION");
        AddVertexCode("OUT.HPOS=mul(model_view_projection,IN.___0);");
        PassVarying("float2", "uv", "TEXCOORD0");
        AddFragmentCode("return(float4(Ci,Oi));");
    } else {
        AddVertexCode("OUT.HPOS=mul(model_view_projection,float4(P,1));");
        AddVarying("float4", "___output", "");
        AddVertexCode("OUT.___output=float4(Ci,Oi);");
        AddFragmentCode("return(IN.___output);");
    }
    // Compiled last: any compile failure leaves the constructor.
    Compile();
}

SurfaceShader::~SurfaceShader() = default;

void SurfaceShader::AddCode(String text) {
    // Every line of the entry gets the current indent: with indent "\t\t", "a;\nb;" becomes
    // "\t\ta;\n\t\tb;".
    ReplaceAll(text, "\n", "\n" + indent);
    text = indent + text;
    if (image_mode)
        AddFragmentCode(text);
    else
        AddVertexCode(text);
}

void SurfaceShader::AddShadingDeclaration(const String& line) {
    if (image_mode)
        AddFragmentDeclaration(line);
    else
        AddVertexDeclaration(line);
}

void SurfaceShader::AddShadingParameter(const String& type, const String& name, const String& semantic) {
    if (image_mode)
        AddFragmentParameter(type, name, semantic);
    else
        AddVertexParameter(type, name, semantic);
}

void SurfaceShader::DeclareSource(const String& source) {
    // Each source is declared once; used_sources keeps the order of first reads, which the
    // geometry cache uses to find the inputs "IN.___<source>".
    if (used_source_set.count(source)) return;
    if (image_mode) {
        AddShadingParameter("uniform samplerRECT", "___" + source + "_texture", "");
        // Source "3" in image mode gives the sampler ___3_texture and a float4 ___3 read at IN.uv;
        // in geometry mode it gives the vertex input ___3.
        AddShadingDeclaration("float4 ___" + source + "=texRECT(___" + source + "_texture,IN.uv);");
    } else {
        AddVertexInput("float4", "___" + source, "");
    }
    used_source_set.insert(source);
    used_sources.push_back(source);
}

void SurfaceShader::AddUniform(const String& type, const String& name) {
    if (declared_uniforms.count(name)) return;
    AddShadingParameter("uniform " + type, name, "");
    declared_uniforms.insert(name);
}

void SurfaceShader::DeclareMapped(const Babel::DataType& type, const String& name) {
    // RETURN_NULL: an unmapped name is declared zero instead of raising.
    const Mapping::Entry* entry = mapping.Find(name, RETURN_NULL);
    if (!entry) {
        AddShadingDeclaration(TypeName(type) + " " + name + "=0;");
        return;
    }
    DeclareSource(entry->source);
    // An entry {N, "2", "xyz"} in geometry mode gives "<type> N=IN.___2.xyz;", and in image mode
    // "<type> N=___2.xyz;".
    AddShadingDeclaration(TypeName(type) + " " + name + (image_mode ? "=___" : "=IN.___") + entry->source + "." +
                          entry->swizzle + ";");
}

void SurfaceShader::DeclaredTwice(const String& name, const char* reason) const {
    // An empty source gives "The surface declares ...".
    const String who = source_.empty() ? String("The surface") : source_;
    Error("%s", (who + " declares " + name + " twice: " + reason + "; rename its own").c_str());
}

String SurfaceShader::TopLevelDeclarationCode(const Babel::DeclarationStatement& statement) {
    if (!statement.declaration) Error("%s", "Tried to dereference NULL pointer");
    const Babel::VariableDeclaration& declared = *statement.declaration;
    const auto formal = formals_.find(declared.name);
    // Only a uniform formal clashes here; a varying formal is in top_level_ already, so its
    // redeclaration falls to the assignment path below.
    if (formal != formals_.end() && !formal->second->varying)
        DeclaredTwice(declared.name, "as a parameter and as its own variable");
    const String type = TypeName(declared.type);
    // added is true for the first declaration of the name, which keeps the full declaration;
    // otherwise found is the existing entry.
    const auto [found, added] = top_level_.emplace(declared.name, type);
    if (added) return StatementCode(&statement);
    // Declared already at this level: the variable is that one, given its value here.
    if (found->second != type) DeclaredTwice(declared.name, "as variables of two types");
    // A redeclaration without an initialiser emits nothing, since the variable exists already.
    if (statement.initialiser.IsNull()) return String();
    return declared.name + "=" + ExpressionCode(statement.initialiser.Raw()) + ";";
}

void SurfaceShader::DeclareGlobal(const Babel::DataType& type, const String& name, GlobalUse use) {
    const auto formal = formals_.find(name);
    // For the surface's own use, a clash with its own variable is settled by
    // TopLevelDeclarationCode instead; for the lights or diffuse() the name would stand for two
    // variables.
    if (use != GlobalUse::SURFACE && own_variables_.count(name))
        DeclaredTwice(name, use == GlobalUse::SET_BY_LIGHTS ? "as its own variable and as the global that the lights use"
                                                             : "as its own variable and as the global that diffuse() reads");
    // A varying formal already declares the name, so after the checks nothing more is emitted.
    if (formal != formals_.end()) {
        // A varying formal is read from the mapping by its name, as the
        // global would be: it stands for it, unless the lights set it.
        if (!formal->second->varying) DeclaredTwice(name, "as a parameter and as the global of that name");
        if (use == GlobalUse::SET_BY_LIGHTS)
            DeclaredTwice(name, "as a parameter and as the global that the lights use");
        if (TypeName(formal->second->type) != TypeName(type))
            DeclaredTwice(name, "as a parameter and as the global of another type");
        declared_globals.insert(name);
        return;
    }
    // A repeat declaration is a no-op. For example, Diffuse declares N once for each light it
    // inlines.
    if (declared_globals.count(name)) return;
    // Ci, Oi and Os start from fixed values that the surface's code overwrites.
    if (name == "Ci") {
        AddShadingDeclaration("float3 Ci=float3(0,0,0);");
    } else if (name == "Oi") {
        AddShadingDeclaration("float Oi=1;");
    } else if (name == "Os") {
        AddShadingDeclaration("float Os=1;");
    } else if (name == "E") {
        // ___eye_position is a uniform; the geometry cache uploads it only when the program
        // declares it.
        AddUniform("float3", "___eye_position");
        AddShadingDeclaration("float3 E=___eye_position;");
    } else if (name == "I") {
        DeclareGlobal(Babel::DataType("point", false), "P");
        AddUniform("float3", "___eye_position");
        AddShadingDeclaration("float3 I=normalize(P-___eye_position);");
    } else if (name == "Ps") {
        DeclareGlobal(Babel::DataType("point", false), "P");
        AddShadingDeclaration("float3 Ps=P;");
    } else {
        DeclareMapped(type, name);
    }
    declared_globals.insert(name);
    // Formals return earlier and are already recorded; this lets a later own declaration of the
    // same name and type become an assignment.
    top_level_[name] = TypeName(type);
}

// Successive calls give ___tmp_0, ___tmp_1, and so on, unique within one shader.
String SurfaceShader::NewTemporary() { return "___tmp_" + std::to_string(temporary_count++); }

void SurfaceShader::InlineLight(LightObject& light) {
    // Prefixes the light's names: handle "1" and formal "from" give "___light_1_from".
    // Transmission reads the prefix while the light's body is translated.
    parameter_prefix = "___light_" + light.handle + "_";
    const Babel::UserFunction& definition = UserDefinition(light.system->Light());
    for (const Babel::Parameter* formal : Formals(definition).parameters) {
        if (!formal) continue;
        if (formal->varying) Error("%s", "Assert failed: !p->varying");
        const String name = parameter_prefix + formal->name;
        // A light inlined at several lighting calls declares its uniforms only once.
        if (light_uniforms.count(name)) continue;
        AddShadingParameter("uniform " + TypeName(formal->type), name, "");
        light_uniforms.insert(name);
    }
    for (const Rsl::VariableDeclaration* global : UsedGlobals(definition))
        DeclareGlobal(global->type, global->name, GlobalUse::SET_BY_LIGHTS);
    for (const Rsl::VariableDeclaration* global : NamedGlobals(definition, {"L", "Cl", "Ol", "Ps"}))
        DeclareGlobal(global->type, global->name, GlobalUse::SET_BY_LIGHTS);
    for (const Babel::Statement* statement : Body(definition).statements)
        if (statement) AddCode(StatementCode(statement));
    // Cleared so the surface's own names and later calls get no light prefix.
    parameter_prefix.clear();
}

// The caller has opened a block. The accumulator is declared in the shading program's
// declarations, then each matching light gets its own nested block, and the outer block is closed.
// The returned temporary replaces the call in the expression. With no light of the kind, the
// blocks are still emitted and the temporary stays zero.
String SurfaceShader::AccumulateLights(bool ambient, const std::function<void(const String&)>& close) {
    indent = "\t";
    const String t = NewTemporary();
    AddShadingDeclaration("float3 " + t + "=0;");
    for (LightObject* light : lights) {
        if (!light || light->IsAmbient() != ambient) continue;
        AddCode("\t{");
        indent = "\t\t";
        InlineLight(*light);
        // The light vector turned to point from the surface to the light.
        if (!ambient) AddCode("L*=-1;");
        close(t);
        // Only inlined lights get their values uploaded at each draw.
        used_lights.insert(light);
    }
    indent.clear();
    AddCode("\t}");
    return t;
}

String SurfaceShader::Ambient() {
    AddCode("\t{");
    // Ends the light's block first, then adds its Cl at the outer block's level.
    return AccumulateLights(true, [this](const String& t) {
        AddCode("}");
        indent = "\t";
        AddCode(t + "+=Cl;");
    });
}

String SurfaceShader::Diffuse() {
    AddCode("\t{");
    return AccumulateLights(false, [this](const String& t) {
        AddCode("}");
        indent = "\t";
        // N is declared only when a non-ambient light is inlined. READ_BY_LIGHTING makes a surface
        // variable named N clash.
        DeclareGlobal(Babel::DataType("normal", false), "N", GlobalUse::READ_BY_LIGHTING);
        // Lambert term: Cl times the cosine between N and the direction to the light, clamped at
        // zero.
        AddCode(t + "+=Cl*max(0,dot(N,normalize(L)));");
    });
}

String SurfaceShader::Specular(const Babel::Function& call) {
    const OwnedVector<Babel::Expression>& arguments = call.arguments.expressions;
    // Fewer than three arguments stop generation. The arguments are translated once, into locals
    // of the outer block that every light's block reads.
    if (arguments.Number() < 3) Error("%s", "Tried to dereference NULL pointer");
    AddCode("\t{");
    AddCode("\tfloat3 ___specular_N=" + ExpressionCode(arguments[0]) + ";");
    AddCode("\tfloat3 ___specular_V=" + ExpressionCode(arguments[1]) + ";");
    AddCode("\tfloat ___specular_roughness=" + ExpressionCode(arguments[2]) + ";");
    return AccumulateLights(false, [this](const String& t) {
        // Unlike ambient and diffuse, the sum is added before the light's block closes, because
        // ___H is local to that block.
        AddCode("float3 ___H=normalize(normalize(L)+___specular_V);");
        // As RSL's illuminance cone around the normal: only a light in front
        // of the surface (dot(N, L) > 0) adds a highlight. The profiles do
        // not branch: 1 - step(d, 0) is 1 exactly where d > 0.
        AddCode(t + "+=Cl*pow(max(0,dot(___specular_N,___H)),1/___specular_roughness)*"
                    "(1-step(dot(___specular_N,L),0));");
        AddCode("}");
        indent = "\t";
    });
}

String SurfaceShader::Transmission(const Babel::Function& call) {
    const OwnedVector<Babel::Expression>& arguments = call.arguments.expressions;
    if (arguments.Number() < 1) Error("%s", "Tried to dereference NULL pointer");
    // Called while a light's body is translated, so the prefix names that light; its shadow matrix
    // and texture are declared once.
    const String m = parameter_prefix + "shadow_matrix";
    if (!light_uniforms.count(m)) {
        AddShadingParameter("uniform float4x4", m, "");
        AddShadingParameter("uniform sampler2D ", parameter_prefix + "shadow_texture", "");
        light_uniforms.insert(m);
    }
    // Projects the point into the shadow map's space and divides by w. The returned expression
    // samples the texture at the resulting xy.
    AddCode("float4 tr=mul(" + m + ",float4(" + ExpressionCode(arguments[0]) + ",1));");
    AddCode("tr/=tr.w;");
    return "tex2D(" + parameter_prefix + "shadow_texture,tr.xy)";
}

String SurfaceShader::FunctionCode(const Babel::Function* call) const {
    if (!call || !call->definition) Error("%s", "Tried to dereference NULL pointer");
    // The translation is const, but the lighting built-ins add their blocks
    // to the programs as they are met; a shader is only translated while it
    // is being constructed, never through a const object.
    auto& self = const_cast<SurfaceShader&>(*this);
    const String& name = call->definition->name;
    // Dispatches on the called definition's name; every other name goes to the inherited
    // translation.
    if (name == "ambient") return self.Ambient();
    if (name == "diffuse") return self.Diffuse();
    if (name == "specular") return self.Specular(*call);
    if (name == "transmission") return self.Transmission(*call);
    return GeneralShader::FunctionCode(call);
}

}  // namespace Nelo::Kestrel
