/*
 * Translates a parsed Cg vertex or fragment program into GLSL 1.20 text, and rewrites GLSL
 * compiler logs back into Cg listing lines. TranslateProgram runs a Translator. It first checks
 * main's interface, then writes the header and the uniform, attribute and varying declarations,
 * each mapped to a Cg line, and finally rewrites the body token by token. The body keeps every
 * line break of the Cg text: it copies the spacing between tokens and turns dropped text into bare
 * newlines, so each GLSL body line maps to exactly one Cg line. CgListing later uses that line map
 * to report GLSL errors at Cg lines.
 */
#include "platform/cg/cg_glsl.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>

#include "core/errors.h"

namespace Nelo::CgStandIn {
namespace {

// Pairs a Cg type with its GLSL spelling and the component count of one value, which is 16 for the
// matrix.
struct TypeForm {
    const char* cg;
    const char* glsl;
    int components;
};
// The first four rows are ordered by width, so row n - 1 holds the n-component vector that
// VectorType returns.
const TypeForm TYPES[] = {
    {"float", "float", 1},  {"float2", "vec2", 2},          {"float3", "vec3", 3},        {"float4", "vec4", 4},
    {"float4x4", "mat4", 16}, {"sampler2D", "sampler2D", 1}, {"samplerRECT", "sampler2DRect", 1},
};

// Functions that Cg and GLSL share, with the same arguments and meaning.
const char* const SHARED_FUNCTIONS[] = {
    "abs",  "acos",     "asin",  "atan",      "ceil", "clamp",  "cos",  "cross", "degrees", "distance",
    "dot",  "exp",      "exp2",  "floor",     "length", "log",  "log2", "max",   "min",     "normalize",
    "pow",  "radians",  "reflect", "sign",    "sin",  "smoothstep", "sqrt", "step", "tan",
};

// GLSL's words, reserved words and the built-ins that the translation writes:
// a Cg name among them is renamed.
const char* const GLSL_WORDS[] = {
    "attribute", "const", "uniform", "varying", "centroid", "invariant", "in", "out", "inout", "flat", "smooth",
    "noperspective", "layout", "patch", "sample", "subroutine", "precision", "lowp", "mediump", "highp", "break",
    "continue", "do", "for", "while", "if", "else", "switch", "case", "default", "discard", "return", "struct",
    "void", "bool", "int", "uint", "float", "double", "half", "fixed", "long", "short", "unsigned", "vec2",
    "vec3", "vec4", "ivec2", "ivec3", "ivec4", "uvec2", "uvec3", "uvec4", "bvec2", "bvec3", "bvec4", "dvec2",
    "dvec3", "dvec4", "fvec2", "fvec3", "fvec4", "hvec2", "hvec3", "hvec4", "mat2", "mat3", "mat4", "mat2x2",
    "mat2x3", "mat2x4", "mat3x2", "mat3x3", "mat3x4", "mat4x2", "mat4x3", "mat4x4", "sampler1D", "sampler2D",
    "sampler3D", "samplerCube", "sampler1DShadow", "sampler2DShadow", "sampler2DRect", "sampler2DRectShadow",
    "sampler3DRect", "asm", "class", "union", "enum", "typedef", "template", "this", "packed", "goto", "inline",
    "noinline", "volatile", "public", "static", "extern", "external", "interface", "input", "output", "sizeof",
    "cast", "namespace", "using", "superp", "texture2D", "texture2DLod", "texture2DRect", "main",
};

// Exact, case-sensitive match by a linear scan of a fixed word list.
template <std::size_t N>
bool IsOneOf(const String& word, const char* const (&words)[N]) {
    return std::any_of(std::begin(words), std::end(words), [&](const char* w) { return word == w; });
}

const TypeForm* FindType(const String& cg) {
    for (const TypeForm& type : TYPES)
        if (cg == type.cg) return &type;
    return nullptr;
}

bool IsSampler(const String& cg) { return cg == "sampler2D" || cg == "samplerRECT"; }

// The components of a value of the type: 1 to 4, 16 for a matrix, 0 for a
// sampler or an unknown type.
int Components(const String& cg) {
    const TypeForm* type = FindType(cg);
    return type && !IsSampler(cg) ? type->components : 0;
}

// The GLSL vector type of 2 to 4 components.
const char* VectorType(int components) { return TYPES[components - 1].glsl; }

// The length of a swizzle, 0 when the name is none.
int SwizzleLength(const String& name) {
    // Only one to four letters drawn wholly from xyzw or wholly from rgba count: "xy" gives 2,
    // while a mixed "xg" or a five-letter name gives 0.
    if (name.empty() || name.size() > 4) return 0;
    const bool xyzw = name.find_first_not_of("xyzw") == String::npos;
    return xyzw || name.find_first_not_of("rgba") == String::npos ? static_cast<int>(name.size()) : 0;
}

// Every translation error is a SyntaxException carrying the Cg line and column 0.
[[noreturn]] void Fail(int line, const String& message) { throw SyntaxException(message, line, 0, ""); }

// Every run of N underscores as "_N_": no two underscores stay side by side,
// and no two names give one text.
String EncodeUnderscores(const String& name) {
    String text;
    for (std::size_t i = 0; i < name.size();) {
        if (name[i] != '_') {
            text += name[i++];
            continue;
        }
        // Runs are maximal, so "a__b" becomes "a_2_b" and "_x" becomes "_1_x"; the character after
        // a run is never an underscore.
        std::size_t run = 0;
        while (i < name.size() && name[i] == '_') ++i, ++run;
        text += "_" + String(static_cast<unsigned long>(run)) + "_";
    }
    return text;
}

// Both prefix an underscore before encoding, so member "pos" becomes "cga_1_pos" or "cgv_1_pos".
// The vertex and fragment programs derive the same varying name from the same member name, which
// is what links their varyings.
String AttributeName(const String& member) { return "cga" + EncodeUnderscores("_" + member); }
String VaryingName(const String& member) { return "cgv" + EncodeUnderscores("_" + member); }

// "1" -> "1.0"; "0.5f" -> "0.5"; anything that is not a decimal number fails.
String FloatLiteral(const Token& number) {
    // The suffix is dropped before the rest is checked and written.
    String text = number.text;
    if (!text.empty() && std::strchr("fFhH", text.back())) text.pop_back();
    // digits counts mantissa digits on both sides of the point, so a lone "." has none and fails.
    std::size_t i = 0, digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    bool fraction = i < text.size() && text[i] == '.';
    if (fraction) {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    }
    bool exponent = i < text.size() && (text[i] == 'e' || text[i] == 'E');
    if (exponent) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t start = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        // An exponent without digits, as in "1e", zeroes the count so the literal fails below.
        if (i == start) digits = 0;
    }
    // Any leftover character fails as well: "0x10" stops at the x.
    if (digits == 0 || i != text.size()) Fail(number.line, "unsupported number '" + number.text + "'");
    // A bare integer gets ".0" so GLSL reads it as a float: "2" becomes "2.0", while "1e3" and
    // ".5" are kept as written.
    return fraction || exponent ? text : text + ".0";
}

// The line breaks of a text that the translation drops.
String Newlines(const String& text) { return String(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), '\n'); }

// Holds one translation: the body's tokens, the input and output structures, the name of the
// vertex output local, and a stack of scopes giving the component count of each known name. Run
// appends to program_ and moves it out, so it is meant to be called once.
class Translator {
public:
    // layout is held by reference, so it must outlive the Translator.
    Translator(const ProgramLayout& layout, Stage stage)
        : layout_(layout), vertex_(stage == Stage::VERTEX), tokens_(Tokenise(layout.body)) {
        // The body's tokens count lines from main's opening brace.
        for (Token& token : tokens_) token.line += layout.body_line - 1;
    }

    // The order matters: CheckInterface sets output_, input_ and the uniform scope that
    // Parameters, Varyings and Statements read. Every line written before the body goes through
    // Line, and the header lines all map to main's line.
    GlslProgram Run() {
        CheckInterface();
        int header = layout_.main.line;
        Line("#version 120", header);
        Line("#extension GL_ARB_texture_rectangle : enable", header);
        Line("#extension GL_ARB_shading_language_420pack : enable", header);
        Parameters();
        Varyings();
        Line("void main()", header);
        // The body is framed by main's own braces. Because the translated body keeps the Cg line
        // breaks, GLSL body line i maps to Cg line body_line + i, starting at the line of the
        // opening brace.
        String body = "{" + Statements() + "}";
        program_.text += body + "\n";
        int lines = static_cast<int>(std::count(body.begin(), body.end(), '\n')) + 1;
        for (int i = 0; i < lines; ++i) program_.lines.push_back(layout_.body_line + i);
        return std::move(program_);
    }

private:
    const Structure* StructureNamed(const String& name) const {
        for (const Structure& structure : layout_.structures)
            if (structure.name == name) return &structure;
        return nullptr;
    }

    // A vertex program's main must return one of the parsed structures, which becomes output_; a
    // fragment program's main must return float4. The outermost scope is seeded with the uniforms,
    // and samplers count 0 components there.
    void CheckInterface() {
        if (vertex_) {
            output_ = StructureNamed(layout_.main.type);
            if (!output_) Fail(layout_.main.line, "a vertex program's main must return a structure");
        } else if (layout_.main.type != "float4") {
            Fail(layout_.main.line, "a fragment program's main must return float4");
        }
        if (!layout_.input.type.empty()) input_ = StructureNamed(layout_.input.type);
        scopes_.emplace_back();
        for (const ProgramParameter& declared : layout_.parameters)
            if (declared.uniform) scopes_.back()[declared.declaration.name] = Components(declared.declaration.type);
    }

    // Each call adds one GLSL line and its Cg line, keeping program_.lines in step with the text.
    void Line(const String& text, int cg_line) {
        program_.text += text + "\n";
        program_.lines.push_back(cg_line);
    }

    // Used for values that cross stages or come from vertex data: samplers and unknown types fail
    // at the declaration's line.
    const TypeForm& ValueType(const Declaration& declaration, const char* what) {
        const TypeForm* type = FindType(declaration.type);
        if (!type || IsSampler(declaration.type))
            Fail(declaration.line, Format("%s '%s' of type '%s' is not supported", what, declaration.name.c_str(),
                                          declaration.type.c_str()));
        return *type;
    }

    // Builds one GlslParameter per Cg parameter, in declaration order, and emits the uniform and
    // attribute declarations. Uniforms keep their Cg name through GlslName, and samplers also take
    // the next texture unit. Fragment inputs read varyings or gl_FragCoord. Vertex POSITION and
    // TEXCOORD0 inputs read built-in arrays and get no GLSL name. Other vertex inputs become
    // numbered attributes.
    void Parameters() {
        int attributes = 0, samplers = 0;
        for (const ProgramParameter& declared : layout_.parameters) {
            const Declaration& d = declared.declaration;
            GlslParameter parameter;
            parameter.name = declared.name;
            parameter.type = d.type;
            const TypeForm* type = FindType(d.type);
            // The parser accepts only built-in types for uniforms and structure members, and all
            // of them are in TYPES, so type is found here; the uniform line below dereferences it.
            parameter.components = type ? type->components : 1;
            if (declared.uniform) {
                parameter.glsl_name = GlslName(d.name);
                if (IsSampler(d.type)) {
                    parameter.slot = Slot::SAMPLER;
                    parameter.rectangle = d.type == "samplerRECT";
                    // Units count from 0 in a fragment program and from VERTEX_TEXTURE_UNIT_BASE
                    // in a vertex program, so the second vertex sampler gets unit 9.
                    parameter.index = (vertex_ ? VERTEX_TEXTURE_UNIT_BASE : 0) + samplers++;
                }
                Line("uniform " + String(type->glsl) + " " + parameter.glsl_name + ";", d.line);
            } else if (!vertex_) {
                ValueType(d, "fragment input");
                parameter.slot = Slot::VARYING;
                parameter.glsl_name = d.semantic == "POSITION" ? String("gl_FragCoord") : VaryingName(d.name);
            } else if (d.semantic == "POSITION" || d.semantic == "TEXCOORD0") {
                ValueType(d, "vertex input");
                parameter.slot = d.semantic == "POSITION" ? Slot::VERTEX_ARRAY : Slot::TEXCOORD_ARRAY;
            } else {
                const TypeForm& form = ValueType(d, "vertex input");
                parameter.slot = Slot::ATTRIBUTE;
                // Pre-increment makes attribute indices start at 1.
                parameter.index = ++attributes;
                parameter.glsl_name = AttributeName(d.name);
                Line("attribute " + String(form.glsl) + " " + parameter.glsl_name + ";", d.line);
            }
            program_.parameters.push_back(parameter);
        }
    }

    // The structure passed between stages is the output in a vertex program and the input in a
    // fragment program, so both sides declare the same varying names. A POSITION member gets no
    // varying, since it maps to gl_Position or gl_FragCoord.
    void Varyings() {
        const Structure* varyings = vertex_ ? output_ : input_;
        if (!varyings) return;
        for (const Declaration& member : varyings->members) {
            const TypeForm& form = ValueType(member, "varying");
            if (member.semantic != "POSITION") Line("varying " + String(form.glsl) + " " + VaryingName(member.name) + ";", member.line);
        }
    }

    // The text of a member of IN or OUT.
    String MemberText(const Structure* structure, const String& member, bool input, int line) const {
        const Declaration* found = nullptr;
        if (structure)
            for (const Declaration& d : structure->members)
                if (d.name == member) found = &d;
        if (!found) Fail(line, "'" + member + "' is not a member of '" + (structure ? structure->name : String("?")) + "'");
        const TypeForm* type = FindType(found->type);
        static const char* const SWIZZLES[] = {"", ".x", ".xy", ".xyz", ""};
        // The vec4 built-ins are cut to the member's width: a float2 TEXCOORD0 input reads
        // gl_MultiTexCoord0.xy, while a float4 or a wider type takes no swizzle.
        String swizzle = type && type->components <= 4 ? SWIZZLES[type->components] : "";
        if (!vertex_) return found->semantic == "POSITION" ? "gl_FragCoord" + swizzle : VaryingName(member);
        // A vertex output at POSITION writes the whole of gl_Position, without a swizzle.
        if (!input) return found->semantic == "POSITION" ? String("gl_Position") : VaryingName(member);
        if (found->semantic == "POSITION") return "gl_Vertex" + swizzle;
        if (found->semantic == "TEXCOORD0") return "gl_MultiTexCoord0" + swizzle;
        return AttributeName(member);
    }

    // The source text between the end of token k - 1 and the start of token k, whitespace
    // included; for the END token it runs to the end of the body. Copying these gaps is what keeps
    // the Cg line breaks.
    String Gap(std::size_t k) const {
        std::size_t start = k == 0 ? 0 : tokens_[k - 1].offset + tokens_[k - 1].text.size();
        std::size_t end = tokens_[k].kind == Token::END ? layout_.body.size() : tokens_[k].offset;
        return layout_.body.substr(start, end - start);
    }
    // Indices past the end read the END token, so look-ahead beyond the last token returns END
    // rather than leaving the vector.
    const Token& At(std::size_t k) const { return tokens_[std::min(k, tokens_.size() - 1)]; }
    // Numbers and END never match, so a number is never taken for punctuation or a word.
    bool Is(std::size_t k, const char* text) const {
        return At(k).kind != Token::END && At(k).kind != Token::NUMBER && At(k).text == text;
    }

    // The index of the token that ends the statement starting at k: ';', or
    // the '{' or '}' standing there.
    std::size_t StatementEnd(std::size_t k) const {
        // Parentheses are counted so that a ';' inside a call does not end the statement; a brace
        // standing at k returns k itself.
        int depth = 0;
        for (;; ++k) {
            const Token& token = At(k);
            if (token.kind == Token::END) Fail(token.line, "expected ';' at the end of the program");
            if (token.kind != Token::PUNCTUATION) continue;
            if (depth == 0 && (token.text == ";" || token.text == "{" || token.text == "}")) return k;
            if (token.text == "(") ++depth;
            if (token.text == ")") --depth;
        }
    }

    // A brace token is copied as is and pushes or pops a scope; the outermost scope, which holds
    // the uniforms and the body-level locals, is never popped. Every other statement is translated
    // and given back its ';' together with the gap before it.
    String Statements() {
        String out;
        std::size_t k = 0;
        while (At(k).kind != Token::END) {
            std::size_t end = StatementEnd(k);
            if (end == k) {
                if (Is(k, "{")) scopes_.emplace_back();
                if (Is(k, "}") && scopes_.size() > 1) scopes_.pop_back();
                out += Gap(k) + At(k).text;
                ++k;
                continue;
            }
            out += Statement(k, end) + Gap(end) + ";";
            k = end + 1;
        }
        // The trailing gap after the last statement keeps any final line breaks.
        return out + Gap(k);
    }

    // One statement of the tokens [k, end), without its ';'.
    String Statement(std::size_t k, std::size_t end) {
        const Token& first = At(k);
        // In a vertex program the single statement "OUT_TYPE name;" names the output local. It is
        // dropped, leaving only its line breaks, because its members are written as gl_Position
        // and varyings. A second such declaration fails.
        if (vertex_ && first.text == output_->name) {
            if (end != k + 2 || At(k + 1).kind != Token::NAME || !out_name_.empty())
                Fail(first.line, "unsupported use of structure '" + first.text + "'");
            out_name_ = At(k + 1).text;
            return Newlines(Gap(k) + Gap(k + 1));
        }
        // A vertex return must name the output local, which is dropped. A fragment return becomes
        // a block that writes gl_FragColor, so it still stands as one statement before the
        // appended ';'.
        if (first.kind == Token::NAME && first.text == "return") {
            if (vertex_) {
                if (end != k + 2 || out_name_.empty() || At(k + 1).text != out_name_)
                    Fail(first.line, "a vertex program must return its output structure");
                return Gap(k) + "return" + Newlines(Gap(k + 1));
            }
            if (end == k + 1) Fail(first.line, "a fragment program must return a colour");
            return Gap(k) + "{gl_FragColor=" + Expression(k + 1, end) + ";return;}";
        }
        // Cg replicates a scalar given to a vector, GLSL wants it said: a
        // vector declared or assigned from a scalar (float3 x=Kd; x=0;)
        // takes the scalar through the vector's constructor.
        const TypeForm* type = first.kind == Token::NAME ? FindType(first.text) : nullptr;
        // Reached by a declaration such as "float3 c": the name is recorded in the current scope
        // with the type's width, whether or not it is initialised. With "=", Expression writes the
        // type, name and '=', and Assigned writes the initialiser.
        if (type && At(k + 1).kind == Token::NAME && k + 1 < end) {
            Declare(At(k + 1).text, Components(first.text));
            if (Is(k + 2, "=")) return Expression(k, k + 3) + Assigned(Components(first.text), k + 3, end);
        }
        // For "x = ..." the width comes from the scope stack; for "o.member = ..." on the output
        // local it comes from the member's type, and target moves to that '='.
        std::size_t target = k + 1;  // the token after the assigned name
        int components = 0;
        if (first.kind == Token::NAME && Is(k + 1, "=")) {
            components = SymbolComponents(first.text);
        } else if (vertex_ && !out_name_.empty() && first.text == out_name_ && Is(k + 1, ".") &&
                   At(k + 2).kind == Token::NAME && Is(k + 3, "=")) {
            components = MemberComponents(output_, At(k + 2).text);
            target = k + 3;
        }
        // Only vector targets of 2 to 4 components can need a constructor. The check on target + 1
        // skips "x == y", which tokenises as two '=' tokens. Example: "c = 0" with a float3 c
        // becomes "c = vec3(0.0)".
        if (components > 1 && components <= 4 && !Is(target + 1, "="))
            return Expression(k, target + 1) + Assigned(components, target + 1, end);
        return Expression(k, end);
    }

    // The value [k, end) given to a value of the components: a scalar given
    // to a vector goes through the vector's constructor.
    String Assigned(int components, std::size_t k, std::size_t end) {
        String value = Expression(k, end);
        if (components < 2 || components > 4 || ValueComponents(k, end) != 1) return value;
        // The constructor goes after the value's leading gap so spacing and line breaks stay put:
        // " 0.5" becomes " vec3(0.5)". A value of unknown width is left alone.
        const String gap = Gap(k);
        return gap + VectorType(components) + "(" + value.substr(gap.size()) + ")";
    }

    // Declaring a name again in the same scope overwrites its width.
    void Declare(const String& name, int components) { scopes_.back()[name] = components; }

    // Searches from the innermost scope outward, so an inner local shadows an outer one; an
    // unknown name gives 0.
    int SymbolComponents(const String& name) const {
        for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
            auto found = scope->find(name);
            if (found != scope->end()) return found->second;
        }
        return 0;
    }

    static int MemberComponents(const Structure* structure, const String& member) {
        if (structure)
            for (const Declaration& d : structure->members)
                if (d.name == member) return Components(d.type);
        return 0;
    }

    // The components of the value of the tokens [k, end), 0 when that is not
    // known. Sums and products of operands take the widest operand (a scalar
    // with a vector is a vector); anything beyond + - * / is not known.
    int ValueComponents(std::size_t k, std::size_t end) const {
        // Reads operands left to right after skipping leading signs. Each operand is a number (1),
        // a parenthesised value, a call, a member of IN or of the output local, or a name, and a
        // trailing swizzle replaces its width. Example: "Kd*0.5 + IN.n.x" with a float3 Kd gives
        // max(3, 1, 1) = 3.
        int widest = 0;
        while (true) {
            while (k < end && (Is(k, "-") || Is(k, "+"))) ++k;
            if (k >= end) return 0;
            const Token& token = At(k);
            int components = 0;
            if (token.kind == Token::NUMBER) {
                components = 1;
                ++k;
            } else if (Is(k, "(")) {
                const std::size_t close = Closing(k);
                if (close >= end) return 0;
                components = ValueComponents(k + 1, close);
                k = close + 1;
            } else if (token.kind != Token::NAME) {
                return 0;
            } else if (Is(k + 1, "(")) {
                const std::size_t close = Closing(k + 1);
                if (close >= end) return 0;
                components = CallComponents(token.text, k + 1, close);
                k = close + 1;
            } else if ((token.text == layout_.input.name || (vertex_ && token.text == out_name_)) && Is(k + 1, ".") &&
                       k + 2 < end) {
                components = MemberComponents(token.text == layout_.input.name ? input_ : output_, At(k + 2).text);
                k += 3;
            } else {
                components = SymbolComponents(token.text);
                ++k;
            }
            while (k + 1 < end && Is(k, ".") && At(k + 1).kind == Token::NAME) {
                // A swizzle sets the width by its length; a name that is not a swizzle gives 0,
                // which makes the whole value unknown.
                components = SwizzleLength(At(k + 1).text);
                k += 2;
            }
            if (components == 0) return 0;
            widest = std::max(widest, components);
            if (k == end) return widest;
            // Any other operator, such as a comparison or '?', makes the width unknown.
            if (!Is(k, "+") && !Is(k, "-") && !Is(k, "*") && !Is(k, "/")) return 0;
            ++k;
        }
    }

    // The components of a call's value, 0 when that is not known.
    int CallComponents(const String& name, std::size_t open, std::size_t close) const {
        // Fixed widths: dot, length and distance give scalars; tex2D is written with .rgb and so
        // gives 3; texRECT keeps 4. mul and any function outside SHARED_FUNCTIONS are unknown.
        if (FindType(name)) return Components(name);
        if (name == "dot" || name == "length" || name == "distance") return 1;
        if (name == "cross" || name == "tex2D") return 3;
        if (name == "texRECT") return 4;
        if (name == "mul" || !IsOneOf(name, SHARED_FUNCTIONS)) return 0;
        // The others work component by component on their widest argument.
        int widest = 0;
        // Example: max(c, 0.0) with a float3 c gives 3, and a call without arguments gives 0.
        for (auto [first, last] : Arguments(open, close)) {
            const int components = ValueComponents(first, last);
            if (components == 0) return 0;
            widest = std::max(widest, components);
        }
        return widest;
    }

    // The index of the ')' that closes the '(' at k.
    std::size_t Closing(std::size_t k) const {
        // k must be at an opening parenthesis; the depth returns to zero at its partner.
        int depth = 0;
        for (;; ++k) {
            if (At(k).kind == Token::END) Fail(At(k).line, "'(' is never closed");
            if (Is(k, "(")) ++depth;
            if (Is(k, ")") && --depth == 0) return k;
        }
    }

    // A call's arguments between the '(' at open and the ')' at close:
    // token ranges, split at the commas outside brackets.
    std::vector<std::pair<std::size_t, std::size_t>> Arguments(std::size_t open, std::size_t close) const {
        std::vector<std::pair<std::size_t, std::size_t>> arguments;
        // Empty parentheses give no argument ranges.
        if (close == open + 1) return arguments;
        int depth = 0;
        std::size_t start = open + 1;
        for (std::size_t k = open + 1; k < close; ++k) {
            if (Is(k, "(")) ++depth;
            if (Is(k, ")")) --depth;
            if (depth == 0 && Is(k, ",")) {
                arguments.push_back({start, k});
                start = k + 1;
            }
        }
        arguments.push_back({start, close});
        return arguments;
    }

    // name(arguments) with the call's own spacing.
    String Call(const String& name, std::size_t open, std::size_t close) {
        // Writes the call under a new name, copying the gap before '(', each argument's own
        // spacing, and the gaps before each comma and before ')', so the line count is unchanged.
        String text = name + Gap(open) + "(";
        auto arguments = Arguments(open, close);
        for (std::size_t i = 0; i < arguments.size(); ++i)
            text += (i ? Gap(arguments[i].first - 1) + "," : String()) + Expression(arguments[i].first, arguments[i].second);
        return text + Gap(close) + ")";
    }

    // When a call is rebuilt from new text, the gaps before '(', before ')' and before each comma
    // are lost. Their line breaks are therefore collected in dropped and appended after the
    // rebuilt call.
    String CallOf(const Token& function, std::size_t open, std::size_t close) {
        const String& name = function.text;
        auto arguments = Arguments(open, close);
        auto expect = [&](std::size_t count) {
            if (arguments.size() != count)
                Fail(function.line, Format("'%s' takes %zu arguments, not %zu", name.c_str(), count, arguments.size()));
        };
        auto argument = [&](std::size_t i) { return Expression(arguments[i].first, arguments[i].second); };
        String gaps = Gap(open) + Gap(close);
        for (std::size_t i = 1; i < arguments.size(); ++i) gaps += Gap(arguments[i].first - 1);
        String dropped = Newlines(gaps);
        // Vector constructors are renamed to their GLSL types; sampler and float4x4 constructors
        // fail.
        if (const TypeForm* type = FindType(name)) {
            if (IsSampler(name) || type->components == 16) Fail(function.line, "unsupported constructor '" + name + "'");
            return Call(type->glsl, open, close);
        }
        if (name == "mul") {
            expect(2);
            // mul(a, b) becomes the product (a)*(b), with the arguments in their Cg order; the
            // parentheses keep each argument whole.
            return "((" + argument(0) + ")*(" + argument(1) + "))" + dropped;
        }
        // atan2(y, x) maps to GLSL's two-argument atan, with the arguments in the same order.
        if (name == "atan2") return expect(2), Call("atan", open, close);
        if (name == "texRECT") return expect(2), Call("texture2DRect", open, close);
        if (name == "tex2D") {
            expect(2);
            // tex2D yields three components here, so the result is cut to .rgb; a vertex program
            // samples level 0 explicitly through texture2DLod.
            if (!vertex_) return Call("texture2D", open, close) + ".rgb";
            return "texture2DLod(" + argument(0) + "," + argument(1) + ",0.0).rgb" + dropped;
        }
        if (IsOneOf(name, SHARED_FUNCTIONS)) return Call(name, open, close);
        Fail(function.line, "unsupported function '" + name + "'");
    }

    // The tokens [k, end) as a GLSL expression, with the spacing before each.
    String Expression(std::size_t k, std::size_t end) {
        String out;
        while (k < end) {
            const Token& token = At(k);
            // The gap before each token is copied, so the output keeps the Cg spacing.
            out += Gap(k);
            if (token.kind == Token::NUMBER) {
                out += FloatLiteral(token);
                ++k;
            } else if (token.kind == Token::PUNCTUATION) {
                // Array indexing and braced lists have no translation.
                if (token.text == "[" || token.text == "]" || token.text == "{" || token.text == "}")
                    Fail(token.line, "unsupported construct '" + token.text + "'");
                out += token.text;
                ++k;
            } else if (k > 0 && Is(k - 1, ".")) {
                out += token.text;  // a swizzle
                ++k;
            } else if (Is(k + 1, "(") && k + 1 < end) {
                std::size_t close = Closing(k + 1);
                if (close >= end) Fail(token.line, "'(' is never closed");
                out += CallOf(token, k + 1, close);
                k = close + 1;
            } else if (token.text == layout_.input.name || (vertex_ && !out_name_.empty() && token.text == out_name_)) {
                bool input = token.text == layout_.input.name;
                if (!Is(k + 1, ".") || At(k + 2).kind != Token::NAME || k + 2 >= end)
                    Fail(token.line, "unsupported use of '" + token.text + "'");
                out += Newlines(Gap(k + 1) + Gap(k + 2)) +
                       MemberText(input ? input_ : output_, At(k + 2).text, input, token.line);
                k += 3;
            } else if (const TypeForm* type = FindType(token.text)) {
                if (IsSampler(token.text)) Fail(token.line, "unsupported local of type '" + token.text + "'");
                out += type->glsl;
                ++k;
            } else if (StructureNamed(token.text)) {
                Fail(token.line, "unsupported use of structure '" + token.text + "'");
            } else {
                // Any other name passes through GlslName, so a Cg local called "in" is written as
                // "cgx_1_in".
                out += GlslName(token.text);
                ++k;
            }
        }
        return out;
    }

    // Held by reference; the ProgramLayout must outlive the translator.
    const ProgramLayout& layout_;
    bool vertex_;
    // The body's tokens, with lines already shifted to Cg lines; Tokenise always ends the vector
    // with END.
    std::vector<Token> tokens_;
    // Set by CheckInterface: input_ stays null without an input structure, and output_ is set only
    // in a vertex program.
    const Structure* input_ = nullptr;
    const Structure* output_ = nullptr;
    String out_name_;  // the vertex program's output local
    // The components of the uniforms and of the locals declared so far, by
    // name, innermost block last.
    std::vector<std::map<String, int>> scopes_;
    GlslProgram program_;
};

// "0:LINE(COL): kind: text" of a GLSL log line.
bool ReadLogLine(const String& line, int& number, String& kind, String& text) {
    // Example: "0:12(5): error: bad" gives number 12, kind "error" and text "bad".
    std::size_t colon = line.find(':');
    std::size_t open = line.find('(');
    std::size_t close = line.find("): ");
    if (colon == String::npos || open == String::npos || close == String::npos || !(colon < open && open < close))
        return false;
    // Every character before "): " other than the first ':' and '(' must be a digit, or the line
    // is not read.
    for (std::size_t i = 0; i < close; ++i)
        if (i != colon && i != open && !std::isdigit(static_cast<unsigned char>(line[i]))) return false;
    number = std::atoi(line.c_str() + colon + 1);
    String rest = line.substr(close + 3);
    std::size_t separator = rest.find(": ");
    // Only a kind starting with "warning" stays a warning; anything else is reported as an error.
    kind = rest.compare(0, 7, "warning") == 0 ? "warning" : "error";
    text = separator == String::npos ? rest : String(rest.substr(separator + 2));
    return true;
}

}  // namespace

// The "cg" prefix is renamed because the generated names begin with cga, cgv or cgx. Renaming user
// names with that prefix keeps them apart: "cga_1_x" becomes "cgx_1_cga_1_1_1_x".
String GlslName(const String& name) {
    bool rename = name.find("__") != String::npos || name.rfind("gl_", 0) == 0 || name.rfind("cg", 0) == 0 ||
                  IsOneOf(name, GLSL_WORDS);
    return rename ? String("cgx" + EncodeUnderscores("_" + name)) : name;
}

// A fresh Translator serves each call, and its errors propagate as SyntaxException.
GlslProgram TranslateProgram(const ProgramLayout& layout, Stage stage) { return Translator(layout, stage).Run(); }

String CgListing(const String& log, const std::vector<int>& lines, const String& file) {
    String listing;
    std::size_t start = 0;
    while (start < log.size()) {
        // A log without a final newline ends its last line at the log's end.
        std::size_t end = std::min(log.find('\n', start), log.size());
        String line = log.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
        if (line.empty()) continue;
        int number = 0, cg_line = 0;
        String kind = "error", text = line;
        if (ReadLogLine(line, number, kind, text) && number >= 1 && static_cast<std::size_t>(number) <= lines.size())
            cg_line = lines[static_cast<std::size_t>(number) - 1];
        // A line that could not be read but starts with "error: " also loses that prefix, so the
        // kind is not written twice.
        if (text.rfind("error: ", 0) == 0) text = text.substr(7);
        if (!listing.empty()) listing += "\n";
        listing += Format("%s(%d) : %s C0000: ", file.c_str(), cg_line, kind.c_str()) + text;
    }
    return listing;
}

}  // namespace Nelo::CgStandIn
