/*
 * Parses the restricted Cg source that the translator accepts into a ProgramLayout: the two
 * allowed structures, main's return type and semantic, its uniform and input-structure parameters,
 * and the raw text of its body. Tokenise splits the text into names, numbers and one-character
 * punctuation, each with a line and an offset, and ends with an END token. The Parser first checks
 * that all brackets pair up, then reads top-level declarations by recursive descent. Body
 * statements are only checked coarsely, for refused keywords and duplicate declarations per block,
 * and are skipped to their ';'; translating their expressions is left to the GLSL translator.
 */
#include "platform/cg/cg_layout.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "core/errors.h"

namespace Nelo::CgStandIn {
namespace {

// The types the generated programs use; anything else is refused by name.
const char* const BUILTIN_TYPES[] = {"float", "float2", "float3", "float4", "float4x4", "sampler2D", "samplerRECT"};
// Only structures with these names may be declared.
const char* const STRUCTURE_NAMES[] = {"application_to_vertex", "vertex_to_fragment"};
// Words that would begin a statement the generator never writes.
const char* const UNSUPPORTED_STATEMENTS[] = {"if",      "else",   "for",      "while",   "do",
                                              "switch",  "break",  "continue", "discard", "struct",
                                              "typedef", "static", "const",    "uniform"};
// Every punctuation token is one character, so "==" or "+=" arrive as two tokens.
const char PUNCTUATION[] = "{}()[];,:.=+-*/<>!&|^%?~";
// Blocks are parsed recursively; generated programs nest a few levels.
constexpr std::size_t MAX_NESTING = 1000;

template <std::size_t N>
bool IsOneOf(const String& word, const char* const (&words)[N]) {
    return std::any_of(std::begin(words), std::end(words), [&](const char* w) { return word == w; });
}

[[noreturn]] void Fail(int line, const String& message) { throw SyntaxException(message, line, 0, ""); }

// END has empty text, so it is named in words.
String Quoted(const Token& token) {
    return token.kind == Token::END ? String("end of program") : "'" + token.text + "'";
}

}  // namespace

// Offsets index the text, and lines count from 1. The returned vector always ends with an END
// token whose offset is the text's length; the translator uses that offset as the end of its last
// gap.
std::vector<Token> Tokenise(const String& text) {
    std::vector<Token> tokens;
    int line = 1;
    std::size_t i = 0;
    auto is_name = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    while (i < text.size()) {
        char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
            continue;
        }
        // Newlines are counted above; all other whitespace is skipped.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        Token token;
        token.line = line;
        token.offset = i;
        std::size_t end = i + 1;
        bool digit = std::isdigit(static_cast<unsigned char>(c));
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            token.kind = Token::NAME;
            while (end < text.size() && is_name(text[end])) ++end;
        } else if (digit ||
                   (c == '.' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            // A number starts with a digit, or with '.' followed by a digit, and runs over
            // letters, digits and points, so "2.5f" and "1e3" are single tokens; FloatLiteral
            // checks their form later.
            token.kind = Token::NUMBER;
            while (end < text.size() && (is_name(text[end]) || text[end] == '.')) {
                // An exponent's sign belongs to the number: 1e-3.
                bool exponent = (text[end] == 'e' || text[end] == 'E') && end + 2 < text.size() &&
                                (text[end + 1] == '-' || text[end + 1] == '+') &&
                                std::isdigit(static_cast<unsigned char>(text[end + 2]));
                // For "1e-3" the 'e' and the '-' are taken in one step, and the '3' on the next
                // pass.
                end += exponent ? 2 : 1;
            }
        } else if (c != '\0' && std::strchr(PUNCTUATION, c)) {
            token.kind = Token::PUNCTUATION;
        } else if (std::isprint(static_cast<unsigned char>(c))) {
            Fail(line, Format("unexpected character '%c'", c));
        } else {
            Fail(line, Format("unexpected character 0x%02x", static_cast<unsigned char>(c)));
        }
        token.text = text.substr(i, end - i);
        tokens.push_back(token);
        i = end;
    }
    // Errors at the end of the program are reported at its last token.
    Token end;
    end.line = tokens.empty() ? 1 : tokens.back().line;
    end.offset = text.size();
    tokens.push_back(end);
    return tokens;
}

namespace {

// Reports the first bracket that has no partner, before any grammar is read.
void CheckBrackets(const std::vector<Token>& tokens) {
    // The stack of open brackets: each closer must match the innermost opener.
    static const std::map<String, String> closing = {{"(", ")"}, {"[", "]"}, {"{", "}"}};
    std::vector<const Token*> open;
    for (const Token& token : tokens) {
        if (token.kind != Token::PUNCTUATION) continue;
        if (closing.count(token.text)) {
            // Capping the stack at MAX_NESTING also bounds the recursion of ParseBlock, which runs
            // only after this check.
            if (open.size() == MAX_NESTING)
                Fail(token.line, Format("brackets are nested deeper than %zu", MAX_NESTING));
            open.push_back(&token);
        } else if (token.text == ")" || token.text == "]" || token.text == "}") {
            if (open.empty()) Fail(token.line, Format("'%s' has no opening bracket", token.text.c_str()));
            const Token& opener = *open.back();
            if (closing.at(opener.text) != token.text)
                Fail(token.line, Format("'%s' does not close the '%s' of line %d", token.text.c_str(),
                                        opener.text.c_str(), opener.line));
            open.pop_back();
        }
    }
    // When several brackets are unclosed, the innermost one is reported.
    if (!open.empty()) Fail(open.back()->line, Format("'%s' is never closed", open.back()->text.c_str()));
}

// The names declared in one block, with the line of each declaration.
using Scope = std::map<String, int>;

// Walks tokens_ with the cursor at_, filling layout_. globals_ holds the structure names and main,
// so each can be declared only once. Parse moves layout_ out, so it is meant to run once per
// Parser.
class Parser {
public:
    // Brackets are checked before any grammar is read, so the later steps can rely on every
    // bracket having a partner.
    Parser(const String& text, const String& entry) : text_(text), entry_(entry), tokens_(Tokenise(text)) {
        CheckBrackets(tokens_);
    }

    ProgramLayout Parse() {
        while (Peek().kind != Token::END) {
            const Token& token = Peek();
            if (token.text == "struct")
                ParseStructure();
            else if (token.kind == Token::NAME && IsType(token.text))
                ParseFunction();
            else
                Fail(token.line, "unsupported construct " + Quoted(token) + " at the top level");
        }
        // The entry name is checked only after the whole text has parsed, so syntax errors are
        // reported first.
        if (!have_main_) Fail(Peek().line, "no main function");
        if (entry_ != "main") Fail(Peek().line, "no entry function '" + entry_ + "'; only main is supported");
        return std::move(layout_);
    }

private:
    // Peek and Next never pass the END token, so repeated reads at the end keep returning END.
    const Token& Peek(std::size_t ahead = 0) const { return tokens_[std::min(at_ + ahead, tokens_.size() - 1)]; }
    const Token& Next() {
        const Token& token = Peek();
        if (at_ < tokens_.size() - 1) ++at_;
        return token;
    }
    bool Accept(const char* text) {
        // Only names and punctuation can be accepted; numbers and END never match.
        if (Peek().kind != Token::PUNCTUATION && Peek().kind != Token::NAME) return false;
        if (Peek().text != text) return false;
        Next();
        return true;
    }
    void Expect(const char* text) {
        if (!Accept(text)) Fail(Peek().line, Format("expected '%s' before ", text) + Quoted(Peek()));
    }
    const Token& ExpectName(const char* what) {
        if (Peek().kind != Token::NAME)
            Fail(Peek().line, Format("expected the name of the %s before ", what) + Quoted(Peek()));
        return Next();
    }

    bool IsStructure(const String& name) const {
        return std::any_of(layout_.structures.begin(), layout_.structures.end(),
                           [&](const Structure& s) { return s.name == name; });
    }
    // Only called after IsStructure has found the name.
    const Structure& StructureNamed(const String& name) const {
        return *std::find_if(layout_.structures.begin(), layout_.structures.end(),
                             [&](const Structure& s) { return s.name == name; });
    }
    bool IsType(const String& name) const { return IsOneOf(name, BUILTIN_TYPES) || IsStructure(name); }

    // The first declaration's line is kept, so a second declaration in the same block fails naming
    // both lines.
    static void Declare(Scope& scope, const Token& name) {
        auto [place, added] = scope.emplace(name.text, name.line);
        if (!added)
            Fail(name.line,
                 Format("'%s' is declared twice in one block (first at line %d)", name.text.c_str(), place->second));
    }

    // A member or uniform type: one of the built-in types.
    const Token& ExpectBuiltinType(const char* what) {
        // The type token is consumed before it is checked, so errors are reported at its own line.
        const Token& type = Next();
        if (IsOneOf(type.text, BUILTIN_TYPES)) return type;
        if (IsStructure(type.text))
            Fail(type.line, Format("%s of structure type '%s' are not supported", what, type.text.c_str()));
        Fail(type.line, "unknown type " + Quoted(type));
    }

    // "NAME [: SEMANTIC]" after its type.
    Declaration ParseDeclarator(const Token& type, const char* what, Scope& scope) {
        Declaration declaration;
        declaration.type = type.text;
        const Token& name = ExpectName(what);
        Declare(scope, name);
        declaration.name = name.text;
        declaration.line = name.line;
        if (Accept(":")) declaration.semantic = ExpectName("semantic").text;
        return declaration;
    }

    void ParseStructure() {
        Next();
        const Token& name = ExpectName("structure");
        if (!IsOneOf(name.text, STRUCTURE_NAMES))
            Fail(name.line, "unsupported structure " + Quoted(name) +
                                "; only application_to_vertex and vertex_to_fragment are supported");
        // Declaring the name in globals_ refuses a structure that is defined twice.
        Declare(globals_, name);
        Structure structure;
        structure.name = name.text;
        structure.line = name.line;
        Expect("{");
        Scope members;
        // Members share their own scope, so no two members may share a name; a ';' must follow the
        // closing brace.
        while (!Accept("}")) {
            const Token& type = ExpectBuiltinType("members");
            structure.members.push_back(ParseDeclarator(type, "member", members));
            Expect(";");
        }
        Expect(";");
        layout_.structures.push_back(std::move(structure));
    }

    void ParseFunction() {
        const Token& type = Next();
        const Token& name = ExpectName("function");
        if (name.text != "main") Fail(name.line, "unsupported function " + Quoted(name) + "; only main is supported");
        Declare(globals_, name);
        have_main_ = true;
        layout_.main.type = type.text;
        layout_.main.name = name.text;
        layout_.main.line = name.line;
        Expect("(");
        // As in C, the parameters and the outermost block of the body are one scope.
        Scope scope;
        // An empty list "()" takes no parameters.
        if (!Accept(")")) {
            do ParseParameter(scope);
            while (Accept(","));
            Expect(")");
        }
        if (Accept(":")) layout_.main.semantic = ExpectName("semantic").text;
        const Token& open = Peek();
        Expect("{");
        // The body is the text strictly between main's braces: tokens_[at_ - 1] is the '}' that
        // ParseBlock just accepted. body_line is the line of '{', from which the translator counts
        // the body's lines.
        layout_.body_line = open.line;
        ParseBlock(scope);
        std::size_t start = open.offset + 1;
        layout_.body = text_.substr(start, tokens_[at_ - 1].offset - start);
    }

    void ParseParameter(Scope& scope) {
        if (Accept("uniform")) {
            const Token& type = ExpectBuiltinType("uniforms");
            Declaration uniform = ParseDeclarator(type, "parameter", scope);
            layout_.uniforms.push_back(uniform);
            // Each uniform appears in uniforms and also, in declaration order, in parameters.
            layout_.parameters.push_back({uniform.name, uniform, true});
            return;
        }
        const Token& type = Next();
        // A non-uniform parameter must be an input structure; a built-in type gets its own error
        // naming the parameter.
        if (!IsStructure(type.text)) {
            if (!IsOneOf(type.text, BUILTIN_TYPES)) Fail(type.line, "unknown type " + Quoted(type));
            const Token& name = ExpectName("parameter");
            Fail(name.line, "parameter " + Quoted(name) + " must be uniform or an input structure");
        }
        // Only one input structure is allowed.
        if (!layout_.input.type.empty()) Fail(type.line, "main has a second input structure " + Quoted(type));
        layout_.input = ParseDeclarator(type, "parameter", scope);
        // Each member of the input becomes a parameter named "INPUT.member", such as "IN.pos",
        // carrying the member's semantic.
        for (const Declaration& member : StructureNamed(type.text).members)
            layout_.parameters.push_back({layout_.input.name + "." + member.name, member, false});
    }

    // The statements of a block whose "{" has been read, through its "}".
    void ParseBlock(Scope& scope) {
        while (!Accept("}")) ParseStatement(scope);
    }

    void ParseStatement(Scope& scope) {
        const Token& first = Peek();
        if (Accept("{")) {
            // A nested block gets a new scope, so a name may be declared again inside it, but
            // never twice in one block.
            Scope inner;
            ParseBlock(inner);
            return;
        }
        if (Accept(";")) return;
        if (first.kind == Token::NAME && IsOneOf(first.text, UNSUPPORTED_STATEMENTS))
            Fail(first.line, "unsupported statement " + Quoted(first));
        // A statement starting "TYPE NAME" declares NAME; its initialiser is skipped unchecked,
        // like any other expression.
        if (first.kind == Token::NAME && IsType(first.text) && Peek(1).kind == Token::NAME) {
            Next();
            Declare(scope, Next());
        }
        SkipExpression();
    }

    // The rest of a statement through its ";"; brackets are known to balance.
    void SkipExpression() {
        // Stops after the first ';' outside brackets; a brace at depth 0, or the end of the text,
        // means the ';' is missing.
        int depth = 0;
        for (;;) {
            const Token& token = Peek();
            if (token.kind == Token::END || (depth == 0 && (token.text == "{" || token.text == "}")))
                Fail(token.line, "expected ';' before " + Quoted(token));
            Next();
            if (token.kind != Token::PUNCTUATION) continue;
            if (token.text == "(" || token.text == "[" || token.text == "{") ++depth;
            if (token.text == ")" || token.text == "]" || token.text == "}") --depth;
            if (depth == 0 && token.text == ";") return;
        }
    }

    // A reference to the caller's text, which must outlive the parser.
    const String& text_;
    String entry_;
    std::vector<Token> tokens_;
    // The index of the next token; it never passes the END token.
    std::size_t at_ = 0;
    Scope globals_;
    bool have_main_ = false;
    ProgramLayout layout_;
};

}  // namespace

ProgramLayout ParseProgram(const String& text, const String& entry) { return Parser(text, entry).Parse(); }

}  // namespace Nelo::CgStandIn
