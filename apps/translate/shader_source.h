#pragma once
// One shading-language source split at its marker statements, from which the
// four shader variants are written: the tokens before the shader, its parsed
// header, the three body sections cut at "VIREO_SURFACE" and "VIREO_MIX", the
// declarations after each marker, and the tokens after the shader. The
// sections stay tokens and are printed back through a small layout printer.
//
// A marker is followed by declarations up to the first ";":
//     C = Cs; VIREO_SURFACE color C; x = 1; VIREO_MIX float k; Ci = C + k;

#include <vector>

#include "base/tokeniser.h"
#include "language/babel/function_definition.h"
#include "core/owned.h"
#include "core/stream.h"
#include "core/string.h"
#include "language/rsl/language.h"
#include "language/rsl/system.h"

namespace Nelo {

class ShaderSource {
public:
    using Token = Tokeniser::Token;
    using Tokens = OwnedVector<Token>;

    // Scans, splits and parses the file. Raises the scanner's and the RSL
    // front end's errors, "Unexpected end of input" when the header or a
    // marker's declarations are not closed, and "No shader definition in " +
    // path when no "light", "surface" or "displacement" starts a shader.
    // The front end's errors are located at the line of the file where it
    // stopped, and end with the part and the file they are in.
    explicit ShaderSource(const String& path);
    // The same from the file's text, read already; messages name the path.
    ShaderSource(const String& path, const String& text);
    ShaderSource(const ShaderSource&) = delete;
    ShaderSource& operator=(const ShaderSource&) = delete;
    ~ShaderSource();

    // The variants. Each starts a fresh layout on the stream. The trick
    // writer rewrites the header's parameters, so a source is written once.
    void WritePlain(OutputStream& output);
    void WriteTrick(OutputStream& output);
    void WriteLightingAov(OutputStream& output);
    void WriteLightingVireo(OutputStream& output);

    // Token printing. Every token is followed by one blank; ";", "{" and "}"
    // end their line, "{" and "}" move the indentation by a tab, open
    // parentheses indent continued lines by four more tabs, and a
    // preprocessor line ends its line and leaves the next token unindented.
    void SetOutput(OutputStream* output) { output_ = output; }
    // At line start, no parenthesis open, at the given brace depth.
    void ResetIndent(int brace_depth = 0);
    void PrintToken(const String& text);
    void PrintToken(const Token& token) { PrintToken(token.text); }
    void PrintTokens(const Tokens& tokens);

    // The whole file: "Could not open input stream: " + path, or "Could not
    // read input stream: " + path (a directory, for one).
    static String ReadSource(const String& path);

    // A local declaration for every variable the declarations declare,
    // standard globals left out.
    void DeclareLocals(const Rsl::System& declarations);
    // One of the 24 predefined shader variables (Cs, Os, P, ... Ci, Oi).
    static bool IsStandardGlobal(const String& name);

    const String& Path() const { return path_; }
    const Tokens& Prologue() const { return prologue_; }
    const Tokens& SurfaceTokens() const { return surface_tokens_; }
    const Tokens& LightingTokens() const { return lighting_tokens_; }
    const Tokens& MixTokens() const { return mix_tokens_; }
    const Tokens& Epilogue() const { return epilogue_; }
    Rsl::System* Header() const { return header_.Raw(); }
    Rsl::System* SurfaceDeclarations() const { return surface_declarations_.Raw(); }
    Rsl::System* MixDeclarations() const { return mix_declarations_.Raw(); }

private:
    // Steps of every writer: the prologue, then the header's shader (which
    // must have its parameters); the header line with the parameter text and
    // any lines after it; the locals; the sections; the closing and the
    // epilogue.
    Babel::UserFunction& BeginVariant(OutputStream& output);
    // The trick variant's lines, when given, follow the header line, then an
    // empty line.
    void WriteHeader(const Babel::UserFunction& shader, const String& parameters, const std::vector<String>* lines);
    void WriteSection(const char* comment, const Tokens& tokens);
    void EndVariant();
    // The text as it stands, whatever the stream's mode.
    void Emit(const String& text);
    // The parameter text of "plain", continued lines indented, followed by
    // one parameter per surface attribute when storage is given.
    String PlainParameterCode(const Babel::UserFunction& shader, const char* attribute_storage = nullptr) const;
    // Moves the uniform parameters of the types that take slots out of the
    // shader's list and returns their lines, each with the value of its
    // default that the scene import reads (a light's, for a light).
    static std::vector<String> ConvertTrickParameters(Babel::ParameterList& parameters, bool light);

    String path_;
    // Before the systems, which refer to it.
    Rsl::Language language_;
    Tokens prologue_;
    OwnedPointer<Rsl::System> header_;
    Tokens surface_tokens_;
    OwnedPointer<Rsl::System> surface_declarations_;
    Tokens lighting_tokens_;
    OwnedPointer<Rsl::System> mix_declarations_;
    Tokens mix_tokens_;
    Tokens epilogue_;

    OutputStream* output_ = nullptr;
    int brace_depth_ = 0;
    bool at_line_start_ = true;
    int open_parentheses_ = 0;
};

}  // namespace Nelo
