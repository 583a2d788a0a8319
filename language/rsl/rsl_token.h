/*
 * Defines the token numbers the scanner hands the parser. They must equal the grammar's terminal
 * numbers, or the parser would read one token as another. RSL_END_OF_INPUT is 0, the value the
 * parser takes as the end of the input.
 */
#pragma once
// Token numbers of the RSL scanner, as the RSL grammar numbers its terminals.

namespace Nelo {

enum RslToken : int {
    RSL_END_OF_INPUT = 0,
    RSL_NUMBER = 258,
    RSL_LITTERAL = 259,
    RSL_CHR_LITERAL = 260,
    RSL_IDENTIFIER = 261,
    RSL_PREPROCESSOR = 263,
    RSL_IF = 265,
    RSL_ELSE = 266,
    RSL_VARYING = 267,
    RSL_UNIFORM = 268,
    RSL_SURFACE = 269,
    RSL_DISPLACEMENT = 270,
    RSL_LIGHT = 271,
    RSL_FLOAT = 272,
    RSL_COLOR = 273,
    RSL_NORMAL = 274,
    RSL_VECTOR = 275,
    RSL_POINT = 276,
    RSL_MATRIX = 277,
    RSL_SEMICOLON = 278,
    RSL_COMMA = 279,
    RSL_OPEN = 280,
    RSL_CLOSE = 281,
    RSL_BEGIN = 282,
    RSL_END = 283,
    RSL_ASSIGN = 284,
    RSL_ASSIGN_ADD = 285,
    RSL_ASSIGN_SUBTRACT = 286,
    RSL_ASSIGN_MULTIPLY = 287,
    RSL_ASSIGN_DIVIDE = 288,
    RSL_PLUS = 289,
    RSL_MINUS = 290,
    RSL_TIMES = 291,
    RSL_DIVIDE = 292,
    RSL_DOT = 293,
    // The keyword of a flow statement such as illuminate or solar. The scanner treats the
    // parentheses that follow it, as it does after RSL_IF, as a header rather than an operand.
    RSL_FLOW = 294,
};

}  // namespace Nelo
