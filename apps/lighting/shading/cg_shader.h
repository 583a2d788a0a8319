#pragma once
// The bottom layer of shader generation: the pieces of one Cg vertex and one
// Cg fragment program as lists of text, the two program texts assembled in a
// fixed layout, compiled with the vp30 and fp30 profiles, and the pair bound
// for drawing. It knows nothing of RSL: subclasses fill the lists.

#include "core/owned.h"
#include "core/string.h"

namespace Nelo {

class CgContext;
class CgProgram;

namespace Kestrel {

class CgShader {
public:
    CgShader();
    CgShader(const CgShader&) = delete;
    CgShader& operator=(const CgShader&) = delete;
    virtual ~CgShader();

    // Declarations: type + " " + name, and " : " + semantic unless the
    // semantic is empty.
    void AddVertexInput(const String& type, const String& name, const String& semantic);
    void AddVertexParameter(const String& type, const String& name, const String& semantic);
    void AddVarying(const String& type, const String& name, const String& semantic);
    void AddFragmentParameter(const String& type, const String& name, const String& semantic);

    // Body lines, kept as given: no indentation and no ";" is added. Only the
    // first line of a multi-line entry is indented in the program text.
    void AddVertexDeclaration(const String& line);
    void AddVertexCode(const String& line);
    void AddFragmentDeclaration(const String& line);
    void AddFragmentCode(const String& line);

    // A vertex attribute passed on to the fragment program under its own
    // name: the input with the semantic, the varying without one, and the
    // copy from IN to OUT.
    void PassVarying(const String& type, const String& name, const String& semantic);

    // The assembled texts; empty entries of every list are skipped.
    String VaryingStructText() const;
    String VertexProgramText() const;
    String FragmentProgramText() const;

    // Creates both programs from the current lists in the process's one Cg
    // context, which the first compile of any shader creates with error
    // reporting on. A compile failure prints the listing and raises "Cg
    // error: <error>".
    void Compile();
    // The vertex program is bound and its profile enabled, then the fragment
    // program's. Before Compile: "Tried to dereference NULL pointer".
    void Bind();
    // Disables the vertex profile, then the fragment profile.
    void Unbind();

    // The process's Cg context; null until the first Compile.
    static CgContext* SharedContext();

    // The drawing objects set uniforms on these directly.
    OwnedPointer<CgProgram> vertex_program;
    OwnedPointer<CgProgram> fragment_program;

protected:
    OwnedVector<String> vertex_inputs;
    OwnedVector<String> vertex_parameters;
    OwnedVector<String> vertex_declarations;
    OwnedVector<String> vertex_code;
    OwnedVector<String> varyings;
    OwnedVector<String> fragment_parameters;
    OwnedVector<String> fragment_declarations;
    OwnedVector<String> fragment_code;
};

}  // namespace Kestrel
}  // namespace Nelo
