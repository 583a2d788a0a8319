#pragma once
// The GLSL form of a parsed program: GLSL 1.20 with rectangle textures and
// the swizzles of scalars, its line map back to the Cg program, and where
// each Cg parameter lives in GL. No GL call is made here.

#include <vector>

#include "core/string.h"
#include "platform/cg/cg_layout.h"

namespace Nelo::CgStandIn {

enum class Stage { VERTEX, FRAGMENT };

// Where a parameter's values go.
enum class Slot {
    UNIFORM,         // glUniform* at the GLSL name
    SAMPLER,         // a texture unit, set as the sampler uniform's value
    ATTRIBUTE,       // a generic vertex attribute at a fixed index
    VERTEX_ARRAY,    // the POSITION input: gl_Vertex
    TEXCOORD_ARRAY,  // the TEXCOORD0 input: gl_MultiTexCoord0
    VARYING          // a fragment input: written by the vertex program, nothing to set
};

struct GlslParameter {
    String name;       // the Cg name: "Kd", "IN.___0"
    String type;       // the Cg type
    String glsl_name;  // the GLSL name; empty for the built-in inputs
    Slot slot = Slot::UNIFORM;
    int components = 1;     // 1 to 4, 16 for float4x4
    int index = 0;          // the attribute index (from 1) or the texture unit
    bool rectangle = false; // a sampler of rectangle textures
};

struct GlslProgram {
    String text;
    std::vector<int> lines;  // the Cg line of every GLSL line, from GLSL line 1 at index 0
    std::vector<GlslParameter> parameters;  // in the order of ProgramLayout::parameters
};

// Vertex programs number their texture units from here, so that the samplers
// of a vertex and a fragment program never share a unit.
inline constexpr int VERTEX_TEXTURE_UNIT_BASE = 8;

// The GLSL name of a Cg name: unchanged unless it holds "__", begins with
// "gl_" or "cg" or is a GLSL word; those get "cgx" and their underscores
// written as "_N_" for a run of N, which no Cg name keeps.
String GlslName(const String& name);

// Translates a parsed program. A construct that has no GLSL form raises a
// SyntaxException at its Cg line, naming it.
GlslProgram TranslateProgram(const ProgramLayout& layout, Stage stage);

// Rewrites a GLSL compiler or linker log as Cg listing lines: "0:LINE(COL):
// error: text" becomes "FILE(CG LINE) : error C0000: text" through the line
// map (empty for a link log, whose lines get line 0); a line of another
// shape becomes an error line at line 0. Empty lines are dropped.
String CgListing(const String& log, const std::vector<int>& lines, const String& file);

}  // namespace Nelo::CgStandIn
