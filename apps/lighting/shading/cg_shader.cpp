/*
 * Builds one Cg vertex program and one Cg fragment program from lists of text. The Add methods and
 * PassVarying append declarations and body lines to protected lists, and the two Text methods join
 * those lists into a fixed layout. Compile turns both texts into CgProgram objects inside one
 * context that every shader shares. Bind and Unbind then switch the pair on and off around
 * drawing, so the lists must be filled before Compile, and Compile must run before Bind.
 */
#include "apps/lighting/shading/cg_shader.h"

#include "gl/cg_program.h"

namespace Nelo::Kestrel {

namespace {

// One context for every program of every shader, made by the first compile
// and deleted at exit (the Cg stand-in outlives static holders).
OwnedPointer<CgContext>& ContextHolder() {
    // A function-local static, so the holder exists from the first call. Compile and SharedContext
    // both reach the same context through it.
    static OwnedPointer<CgContext> holder;
    return holder;
}

String DeclarationText(const String& type, const String& name, const String& semantic) {
    String text = type + " " + name;
    // ("float3", "N", "TEXCOORD1") gives "float3 N : TEXCOORD1", and an empty semantic gives just
    // "float3 N".
    if (!semantic.empty()) text += " : " + semantic;
    return text;
}

// The non-empty entries, each between before and after.
String EntriesText(const OwnedVector<String>& entries, const char* before, const char* after) {
    String text;
    for (const String* entry : entries)
        if (entry && !entry->empty()) text += before + *entry + after;
    return text;
}

}  // namespace

CgShader::CgShader() = default;

CgShader::~CgShader() = default;

void CgShader::AddVertexInput(const String& type, const String& name, const String& semantic) {
    vertex_inputs.AppendCopy(DeclarationText(type, name, semantic));
}

void CgShader::AddVertexParameter(const String& type, const String& name, const String& semantic) {
    vertex_parameters.AppendCopy(DeclarationText(type, name, semantic));
}

void CgShader::AddVarying(const String& type, const String& name, const String& semantic) {
    varyings.AppendCopy(DeclarationText(type, name, semantic));
}

void CgShader::AddFragmentParameter(const String& type, const String& name, const String& semantic) {
    fragment_parameters.AppendCopy(DeclarationText(type, name, semantic));
}

void CgShader::AddVertexDeclaration(const String& line) { vertex_declarations.AppendCopy(line); }

void CgShader::AddVertexCode(const String& line) { vertex_code.AppendCopy(line); }

void CgShader::AddFragmentDeclaration(const String& line) { fragment_declarations.AppendCopy(line); }

void CgShader::AddFragmentCode(const String& line) { fragment_code.AppendCopy(line); }

// ("float3", "N", "NORMAL") adds the input "float3 N : NORMAL", the varying "float3 N" and the
// vertex line "OUT.N=IN.N;".
void CgShader::PassVarying(const String& type, const String& name, const String& semantic) {
    AddVertexInput(type, name, semantic);
    AddVarying(type, name, "");
    AddVertexDeclaration("OUT." + name + "=IN." + name + ";");
}

String CgShader::VaryingStructText() const {
    // Both program texts embed this same struct, so the vertex program's OUT and the fragment
    // program's IN share one layout.
    return "struct vertex_to_fragment\n\t{\n" + EntriesText(varyings, "\t", ";\n") + "\t};";
}

String CgShader::VertexProgramText() const {
    // Declarations come before code, so the IN-to-OUT copies from PassVarying run ahead of the
    // vertex code lines.
    return "struct application_to_vertex\n\t{\n" + EntriesText(vertex_inputs, "\t", ";\n") + "\t};\n\n\n" +
           VaryingStructText() + "\n\n\n" + "vertex_to_fragment main(application_to_vertex IN" +
           EntriesText(vertex_parameters, ",\n\t\t\t", "") + ")\n" + "\t{\n" + "\tvertex_to_fragment OUT;\n" +
           "\n" + EntriesText(vertex_declarations, "\t", "\n") + EntriesText(vertex_code, "\t", "\n") + "\n" +
           "\treturn OUT;\n" + "\t}\n";
}

String CgShader::FragmentProgramText() const {
    // The function returns float4 with the COLOR semantic, and no return line is appended here as
    // it is in the vertex program.
    return VaryingStructText() + "\n\n\n" + "float4 main(vertex_to_fragment IN" +
           EntriesText(fragment_parameters, ",\n\t\t\t", "") + ") : COLOR\n" + "\t{\n" +
           EntriesText(fragment_declarations, "\t", "\n") + EntriesText(fragment_code, "\t", "\n") + "\t}\n";
}

void CgShader::Compile() {
    OwnedPointer<CgContext>& context = ContextHolder();
    // The context is created only when the holder is still empty, so every later Compile of any
    // shader reuses it.
    if (context.IsNull()) context.Set(new CgContext(true), true);
    // A program that fails to compile leaves the one it would replace.
    vertex_program.Set(new CgProgram(context.Raw(), CgSourceText{VertexProgramText()}, CG_PROFILE_VP30, false),
                       true);
    // The fragment program is compiled only after the vertex program's Set has finished.
    fragment_program.Set(
        new CgProgram(context.Raw(), CgSourceText{FragmentProgramText()}, CG_PROFILE_FP30, false), true);
}

void CgShader::Bind() {
    // Both are checked first, so that a failure binds nothing.
    CgProgram& vertex = *vertex_program;
    // Both dereferences happen before any Bind call.
    CgProgram& fragment = *fragment_program;
    vertex.Bind();
    vertex.EnableProfile();
    fragment.Bind();
    fragment.EnableProfile();
}

void CgShader::Unbind() {
    CgProgram& vertex = *vertex_program;
    CgProgram& fragment = *fragment_program;
    // Only the two profiles are disabled; nothing here undoes the program binds.
    vertex.DisableProfile();
    fragment.DisableProfile();
}

CgContext* CgShader::SharedContext() { return ContextHolder().Raw(); }

}  // namespace Nelo::Kestrel
