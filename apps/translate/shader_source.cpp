#include "apps/translate/shader_source.h"

#include "apps/translate/sl_tokeniser.h"
#include "core/errors.h"
#include "core/file_stream.h"

namespace Nelo {

namespace {

bool IsHeaderKeyword(const String& text) { return text == "light" || text == "surface" || text == "displacement"; }

// A header or a marker list joined from its tokens into the text that the
// RSL front end parses, and where each token stands in that text and in the
// file, so that a failure can be reported at the file's line.
class Rejoined {
public:
    explicit Rejoined(const String& text = String()) { Add(text); }

    const String& Text() const { return text_; }
    bool Empty() const { return pieces_.empty(); }

    // The token's text after one blank, unless nothing of the file was added yet.
    void Append(const Tokeniser::Token& token) {
        if (!pieces_.empty()) Add(" ");
        pieces_.push_back({line_, column_, token.line});
        Add(token.text);
    }
    // Text of its own, not from the file.
    void Add(const String& text) {
        for (char c : text) {
            if (c == '\n') {
                ++line_;
                column_ = 0;
            } else if (c != '\r') {
                ++column_;
            }
        }
        text_ += text;
    }
    // The line of the file of the token that the front end had read last
    // when it stopped at line and column: the last token that starts before
    // that place, else the first.
    int SourceLine(int line, int column) const {
        const Piece* found = pieces_.empty() ? nullptr : &pieces_.front();
        for (const Piece& piece : pieces_)
            if (piece.line < line || (piece.line == line && piece.column < column)) found = &piece;
        return found ? found->source_line : 1;
    }

private:
    struct Piece {
        int line;
        int column;
        int source_line;
    };
    String text_;
    std::vector<Piece> pieces_;
    int line_ = 1;
    int column_ = 0;
};

// A marker's declarations up to and including the first ";". The input must
// not end before the ";".
void ReadDeclarations(SlTokeniser& scanner, Rejoined& declarations) {
    for (;;) {
        Tokeniser::Token token = scanner.Next(true);
        declarations.Append(token);
        if (token.text == ";") return;
    }
}

// A preprocessor line, indented or not, ends its output line.
bool IsPreprocessorLine(const String& text) {
    std::size_t first = text.find_first_not_of(" \t");
    return first != String::npos && text[first] == '#';
}

// Line number of the text, counted from 1; empty past its end.
String LineOf(const String& text, int number) {
    std::size_t start = 0;
    for (int line = 1; line < number; ++line) {
        start = text.find('\n', start);
        if (start == String::npos) return String();
        ++start;
    }
    std::size_t end = text.find('\n', start);
    String line = text.substr(start, end == String::npos ? String::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The front end's message without the place in the rejoined text that it
// ends with.
String WithoutPlace(const SyntaxException& error) {
    const String place =
        " (" + error.File() + " : " + String(error.Line()) + "," + String(error.Column()) + ")";
    const String message = error.Message();
    return message.ends_with(place) ? String(message.substr(0, message.size() - place.size())) : message;
}

// Parses a header or a marker list rejoined from tokens. A syntax error is
// raised again at the line of the file where the front end stopped, with
// that line under it; every failure ends with which part of which file.
Rsl::System* ParseSystem(Rsl::Language& language, const Rejoined& rejoined, const String& part,
                         const SlTokeniser& scanner, const String& source) {
    try {
        return new Rsl::System(&language, rejoined.Text(), false);
    } catch (const SyntaxException& error) {
        const int line = rejoined.SourceLine(error.Line(), error.Column());
        SyntaxException located(WithoutPlace(error) + " (" + scanner.Name() + " : " + String(line) + ",0)", line, 0,
                                scanner.Name());
        located.AddMessage("");
        located.AddMessage(ExpandTabs(LineOf(source, line), 8));
        located.AddMessage("In " + part);
        throw located;
    } catch (Exception& error) {
        error.AddMessage("In " + part);
        throw;
    }
}

}  // namespace

String ShaderSource::ReadSource(const String& path) {
    FileInputStream in(path);
    String text;
    char buffer[FLEX_BUFFER_SIZE];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (in.bad()) Error("Could not read input stream: %s", path.c_str());
    return text;
}

ShaderSource::ShaderSource(const String& path) : ShaderSource(path, ReadSource(path)) {}

ShaderSource::ShaderSource(const String& path, const String& text) : path_(path) {
    SlTokeniser scanner(text, path);
    Token token = scanner.Next(false);
    for (; token.type != SlTokeniser::END && !IsHeaderKeyword(token.text); token = scanner.Next(false))
        if (token.type != SlTokeniser::COMMENT) prologue_.AppendCopy(token);
    if (token.type == SlTokeniser::END) Error("No shader definition in %s", path.c_str());

    // The header up to its "{", closed by an empty body for the parser.
    Rejoined header;
    header.Append(token);
    do {
        token = scanner.Next(true);
        header.Append(token);
    } while (token.text != "{");
    header.Add(" }");
    header_.Set(ParseSystem(language_, header, "the shader header of " + path, scanner, text), true);

    // The body up to the "}" that closes it; markers switch the section.
    Rejoined surface_list("surface dummy(");
    Rejoined mix_list("surface dummy(");
    Tokens* section = &surface_tokens_;
    int depth = 0;
    for (token = scanner.Next(false); token.type != SlTokeniser::END; token = scanner.Next(false)) {
        if (token.text == "{") {
            ++depth;
        } else if (token.text == "}" && --depth < 0) {
            break;
        }
        if (token.text == "VIREO_SURFACE") {
            ReadDeclarations(scanner, surface_list);
            section = &lighting_tokens_;
        } else if (token.text == "VIREO_MIX") {
            ReadDeclarations(scanner, mix_list);
            section = &mix_tokens_;
        } else if (token.type != SlTokeniser::COMMENT) {
            section->AppendCopy(token);
        }
    }
    surface_list.Add("){}");
    mix_list.Add("){}");
    surface_declarations_.Set(
        ParseSystem(language_, surface_list, "the VIREO_SURFACE declarations of " + path, scanner, text), true);
    mix_declarations_.Set(ParseSystem(language_, mix_list, "the VIREO_MIX declarations of " + path, scanner, text),
                          true);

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
