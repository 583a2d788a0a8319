// The four variants of a split shader source.

#include <memory>
#include <vector>

#include "apps/translate/converter.h"
#include "apps/translate/shader_source.h"
#include "core/errors.h"
#include "language/babel/expression.h"
#include "language/rsl/constant_default.h"

namespace Nelo {

namespace {

// The names IsStandardGlobal accepts, split at single blanks on every call; a name with a blank in
// it, such as "Cs Os", never equals one piece.
constexpr const char* STANDARD_GLOBALS =
    "Cs Os P dPdu dPdv N Ng u v du dv s t L Cl Ol E I ncomps time dtime dPdtime Ci Oi";

// The shader of a parsed system with its parameters.
Babel::UserFunction& ShaderOf(const Rsl::System& system) {
    // A system whose definition is not a user function, or has no parameter list, raises the same
    // error text as a null dereference, so callers always get a shader with parameters.
    auto shader = dynamic_cast<Babel::UserFunction*>(system.Definition());
    if (!shader || shader->parameters.IsNull()) Error("%s", "Tried to dereference NULL pointer");
    return *shader;
}

// The parameters of a marker list's dummy shader.
const Babel::ParameterList& DeclaredParameters(const Rsl::System* declarations) {
    // A marker list that was never built is reported the same way as a missing shader.
    if (!declarations) Error("%s", "Tried to dereference NULL pointer");
    return *ShaderOf(*declarations).parameters;
}

// The uniform parameter types that the lighting application reads from a
// trick line, with the slots each takes.
int TrickSlots(const String& type) {
    // Offsets for the trick lines: a float takes one slot and the four triple types take three.
    // Any other type gets 0 and stays in the shader's parameter list, for example a matrix or a
    // string.
    if (type == "float") return 1;
    if (type == "color" || type == "point" || type == "vector" || type == "normal") return 3;
    return 0;
}

}  // namespace

bool ShaderSource::IsStandardGlobal(const String& name) {
    for (const String* global : Split(STANDARD_GLOBALS, " "))
        if (*global == name) return true;
    return false;
}

// Writes one "type name ;" per declared variable through the token printer, so it is indented at
// the current brace depth. Predefined globals are skipped, and null entries are skipped too.
void ShaderSource::DeclareLocals(const Rsl::System& declarations) {
    for (const Babel::Parameter* parameter : DeclaredParameters(&declarations).parameters) {
        if (!parameter || IsStandardGlobal(parameter->name)) continue;
        PrintToken(parameter->type.name);
        PrintToken(parameter->name);
        PrintToken(";");
    }
}

// The output and the layout are reset before the prologue, so every writer starts at line start
// and depth 0. The missing-shader error comes after the prologue has already been printed.
Babel::UserFunction& ShaderSource::BeginVariant(OutputStream& output) {
    SetOutput(&output);
    ResetIndent();
    PrintTokens(prologue_);
    if (header_.IsNull()) Error("No shader definition in %s", path_.c_str());
    return ShaderOf(*header_);
}

void ShaderSource::Emit(const String& text) {
    // Bypasses PrintToken, so no blank is added and no indentation or brace counting happens.
    output_->write(text.data(), static_cast<std::streamsize>(text.size()));
}

void ShaderSource::WriteHeader(const Babel::UserFunction& shader, const String& parameters, const std::vector<String>* lines) {
    // For example, this writes "surface s(float a)\n\t{\n". The brace is emitted rather than
    // printed, so the depth and the line start are set below to what printing "{" would have left.
    Emit(shader.result_type.name + " " + shader.name + "(" + parameters + ")\n\t{\n");
    ++brace_depth_;
    at_line_start_ = true;
    // Only the trick writer passes lines; the other variants get no empty line after the brace.
    if (!lines) return;
    for (const String& line : *lines) Emit("\t" + line + "\n");
    Emit("\n");
}

void ShaderSource::WriteSection(const char* comment, const Tokens& tokens) {
    // The comment strings begin with "\n\t", so each section is preceded by an empty line and its
    // comment is indented one tab.
    Emit(String(comment) + "\n");
    PrintTokens(tokens);
}

void ShaderSource::EndVariant() {
    // Undoes WriteHeader's depth increment, so the epilogue prints at depth 0 from line start.
    Emit("\t}\n\n\n");
    --brace_depth_;
    at_line_start_ = true;
    PrintTokens(epilogue_);
}

String ShaderSource::PlainParameterCode(const Babel::UserFunction& shader, const char* attribute_storage) const {
    // The converter joins parameters with ";\n". Each continued line is indented two tabs so it
    // sits under the header line.
    String code = Rsl::Converter().ParameterListCode(*shader.parameters);
    ReplaceAll(code, "\n", "\n\t\t");
    if (!attribute_storage) return code;
    // Only the surface list becomes parameters. With storage "varying " and attribute color C, the
    // text gains ";\n\t\tvarying color C=0". An empty code string means the shader had no
    // parameters, so no separator is added.
    for (const Babel::Parameter* attribute : DeclaredParameters(surface_declarations_.Raw()).parameters) {
        if (!attribute || IsStandardGlobal(attribute->name)) continue;
        if (!code.empty()) code += ";\n\t\t";
        code += String(attribute_storage) + attribute->type.name + " " + attribute->name + "=0";
    }
    return code;
}

std::vector<String> ShaderSource::ConvertTrickParameters(Babel::ParameterList& parameters, bool light) {
    std::vector<String> lines;
    int slot = 0;
    // i advances only past kept entries, because Remove shifts the next parameter into index i.
    for (std::size_t i = 0; i < parameters.parameters.Number();) {
        const Babel::Parameter* parameter = parameters.parameters[i];
        const int slots = parameter ? TrickSlots(parameter->type.name) : 0;
        // Null entries, varying parameters and slotless types stay in the list. In the test,
        // varying float w and uniform matrix m are kept.
        if (!parameter || parameter->varying || slots == 0) {
            ++i;
            continue;
        }
        const String& type = parameter->type.name;
        // The value the scene import starts the parameter at, so that the
        // renderer starts where the relit preview does.
        const String value =
            parameter->default_value.IsNull() ? String() : ConstantDefault(*parameter->default_value, light);
        lines.push_back("uniform " + type + " " + parameter->name + "=" + type +
                        " kw_vireo_variable(kw_vireo_offset+" + std::to_string(slot) + "); // DEFAULT " + value);
        // slot is the running offset. For float a, vector v, normal n and float b it takes the
        // values 0, 1, 4 and 7.
        slot += slots;
        parameters.parameters.Remove(i);
    }
    // Appended even when nothing was converted, so every trick header ends with the offset
    // parameter. The unique_ptr holds it until the list receives the released pointer.
    auto offset = std::make_unique<Babel::Parameter>(Babel::DataType("float", false), "kw_vireo_offset",
                                                     new Babel::Constant(Babel::DataType("float", false), "1"));
    offset->varying = false;
    parameters.parameters.Append(offset.release());
    return lines;
}

void ShaderSource::WritePlain(OutputStream& output) {
    Babel::UserFunction& shader = BeginVariant(output);
    // Plain keeps every parameter and declares both marker lists as locals.
    WriteHeader(shader, PlainParameterCode(shader), nullptr);
    DeclareLocals(*surface_declarations_);
    DeclareLocals(*mix_declarations_);
    WriteSection("\n\t/* Surface attributes */", surface_tokens_);
    WriteSection("\n\t/* Lighting */", lighting_tokens_);
    WriteSection("\n\t/* Mix */", mix_tokens_);
    EndVariant();
}

void ShaderSource::WriteTrick(OutputStream& output) {
    Babel::UserFunction& shader = BeginVariant(output);
    // The result type "light" selects the light's default reading.
    const std::vector<String> lines = ConvertTrickParameters(*shader.parameters, shader.result_type.name == "light");
    WriteHeader(shader, Rsl::Converter().ParameterListCode(*shader.parameters), &lines);
    DeclareLocals(*surface_declarations_);
    DeclareLocals(*mix_declarations_);
    WriteSection("\n\t/* Surface attributes */", surface_tokens_);
    WriteSection("\n\t/* Lighting */", lighting_tokens_);
    WriteSection("\n\t/* Mix */", mix_tokens_);
    EndVariant();
}

void ShaderSource::WriteLightingAov(OutputStream& output) {
    Babel::UserFunction& shader = BeginVariant(output);
    // Surface attributes become output varying parameters, so only the mix list is declared
    // locally.
    WriteHeader(shader, PlainParameterCode(shader, "output varying "), nullptr);
    DeclareLocals(*mix_declarations_);
    WriteSection("\n\t/* Surface attributes */", surface_tokens_);
    WriteSection("\n\t/* Lighting */", lighting_tokens_);
    WriteSection("\n\t/* Mix */", mix_tokens_);
    EndVariant();
}

void ShaderSource::WriteLightingVireo(OutputStream& output) {
    Babel::UserFunction& shader = BeginVariant(output);
    WriteHeader(shader, PlainParameterCode(shader, "varying "), nullptr);
    DeclareLocals(*mix_declarations_);
    // The surface section is left out; its attributes arrive as varying parameters.
    WriteSection("\n\t/* Lighting */", lighting_tokens_);
    WriteSection("\n\t/* Mix */", mix_tokens_);
    EndVariant();
}

}  // namespace Nelo
