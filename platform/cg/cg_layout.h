#pragma once
// The layout of the Cg programs that the lighting application generates, and
// the parser that reads it. This is not general Cg: the structures
// application_to_vertex and vertex_to_fragment, then main with an input
// structure and uniform parameters, then its body of declarations,
// expression statements and blocks.

#include <vector>

#include "core/string.h"

namespace Nelo::CgStandIn {

// One "TYPE NAME [: SEMANTIC]" of a structure or of main's parameter list.
struct Declaration {
    String type;
    String name;
    String semantic;  // empty when there is none
    int line = 0;
};

struct Structure {
    String name;
    std::vector<Declaration> members;
    int line = 0;
};

// A parameter that a compiled program offers by name: a uniform of main, or
// a member of main's input structure as "IN.member".
struct ProgramParameter {
    String name;
    Declaration declaration;
    bool uniform = false;
};

struct ProgramLayout {
    std::vector<Structure> structures;         // in program order
    Declaration main;                          // the return type, "main" and the return semantic
    Declaration input;                         // the input structure parameter; empty type when main has none
    std::vector<Declaration> uniforms;         // in parameter order, "uniform" dropped
    std::vector<ProgramParameter> parameters;  // in parameter order, input members at the input's place
    String body;                               // the text between main's braces
    int body_line = 0;                         // the line of main's opening brace
};

// One word, number or punctuation character of a program; END closes the list.
struct Token {
    enum Kind { NAME, NUMBER, PUNCTUATION, END };
    Kind kind = END;
    String text;
    int line = 0;            // from 1
    std::size_t offset = 0;  // into the text
};

// Splits a program text; a character outside the language raises a
// SyntaxException at its line.
std::vector<Token> Tokenise(const String& text);

// Parses a program whose entry function is entry. A program outside the
// layout raises a SyntaxException with the line and the text of the
// compiler's message.
ProgramLayout ParseProgram(const String& text, const String& entry);

}  // namespace Nelo::CgStandIn
