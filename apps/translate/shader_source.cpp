#include "apps/translate/shader_source.h"

#include "apps/translate/sl_tokeniser.h"
#include "core/errors.h"

namespace Nelo {

namespace {

bool IsHeaderKeyword(const String& text) { return text == "light" || text == "surface" || text == "displacement"; }

// A marker's declarations up to and including the first ";", added to the
// text of its kind after one blank. The input must not end before the ";".
void ReadDeclarations(SlTokeniser& scanner, String& text) {
    for (;;) {
        Tokeniser::Token token = scanner.Next(true);
        if (!text.empty()) text += " ";
        text += token.text;
        if (token.text == ";") return;
    }
}

// A preprocessor line, indented or not, ends its output line.
bool IsPreprocessorLine(const String& text) {
    std::size_t first = text.find_first_not_of(" \t");
    return first != String::npos && text[first] == '#';
}

// Parses a header or a marker list rejoined from tokens. Its messages name
// the rejoined text, so the failure also says which part of which file it is.
Rsl::System* ParseSystem(Rsl::Language& language, const String& text, const String& part) {
    try {
        return new Rsl::System(&language, text, false);
    } catch (Exception& error) {
        error.AddMessage("In " + part);
        throw;
    }
}

}  // namespace

ShaderSource::ShaderSource(const String& path) : path_(path) {
    SlTokeniser scanner(path, true);
    Token token = scanner.Next(false);
    for (; token.type != SlTokeniser::END && !IsHeaderKeyword(token.text); token = scanner.Next(false))
        if (token.type != SlTokeniser::COMMENT) prologue_.AppendCopy(token);
    if (token.type == SlTokeniser::END) Error("No shader definition in %s", path.c_str());

    // The header up to its "{", closed by an empty body for the parser.
    String header = token.text;
    do {
        token = scanner.Next(true);
        header += " " + token.text;
    } while (token.text != "{");
    header_.Set(ParseSystem(language_, header + " }", "the shader header of " + path), true);

    // The body up to the "}" that closes it; markers switch the section.
    String surface_text;
    String mix_text;
    Tokens* section = &surface_tokens_;
    int depth = 0;
    for (token = scanner.Next(false); token.type != SlTokeniser::END; token = scanner.Next(false)) {
        if (token.text == "{") {
            ++depth;
        } else if (token.text == "}" && --depth < 0) {
            break;
        }
        if (token.text == "VIREO_SURFACE") {
            ReadDeclarations(scanner, surface_text);
            section = &lighting_tokens_;
        } else if (token.text == "VIREO_MIX") {
            ReadDeclarations(scanner, mix_text);
            section = &mix_tokens_;
        } else if (token.type != SlTokeniser::COMMENT) {
            section->AppendCopy(token);
        }
    }
    surface_declarations_.Set(
        ParseSystem(language_, "surface dummy(" + surface_text + "){}", "the VIREO_SURFACE declarations of " + path),
        true);
    mix_declarations_.Set(
        ParseSystem(language_, "surface dummy(" + mix_text + "){}", "the VIREO_MIX declarations of " + path), true);

    // Whatever follows the shader, a second shader included, is carried along.
    if (token.type == SlTokeniser::END) return;
    for (token = scanner.Next(false); token.type != SlTokeniser::END; token = scanner.Next(false))
        if (token.type != SlTokeniser::COMMENT) epilogue_.AppendCopy(token);
}

ShaderSource::~ShaderSource() = default;

void ShaderSource::ResetIndent(int brace_depth) {
    brace_depth_ = brace_depth;
    at_line_start_ = true;
    open_parentheses_ = 0;
}

void ShaderSource::PrintToken(const String& text) {
    if (!output_) Error("%s", "Tried to dereference NULL pointer");
    OutputStream& output = *output_;
    if (text == "{") {
        output.put('\n');
        ++brace_depth_;
        at_line_start_ = true;
    }
    if (at_line_start_) {
        at_line_start_ = false;
        const String indent = Repeat("\t", brace_depth_ + (open_parentheses_ > 0 ? 4 : 0));
        output.write(indent.data(), static_cast<std::streamsize>(indent.size()));
    }
    const String trimmed = Trimmed(text);
    output.write(trimmed.data(), static_cast<std::streamsize>(trimmed.size()));
    output.put(IsPreprocessorLine(text) ? '\n' : ' ');
    if (text == "}" && --brace_depth_ == 0) output.write("\n\n", 2);
    if (text == ";" || text == "{" || text == "}") {
        output.put('\n');
        at_line_start_ = true;
    }
    if (text == "(") {
        ++open_parentheses_;
    } else if (text == ")") {
        --open_parentheses_;
    }
}

void ShaderSource::PrintTokens(const Tokens& tokens) {
    for (const Token* token : tokens)
        if (token) PrintToken(*token);
}

}  // namespace Nelo
