/*
 * Reads RIB requests from a tokeniser and turns each one into a call on a RibSimpleProcessor.
 * Parse takes one keyword at a time and finds its handler in a table built from the request
 * definitions. Most handlers are Dispatch instances that read each argument kind in order, call
 * the processor member and then return their arrays to the parser's spare pools. The parser owns
 * the tokeniser and holds the last token read in held_, whose text backs the string views it hands
 * out. It also keeps the spare int and float arrays with their byte counts. The constructor
 * registers the tokeniser with the processor, and the destructor unregisters it.
 */
#include "rib/rib_parser.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "core/errors.h"
#include "rib/rib_number.h"

namespace Nelo {

// Lends the parser's spare arrays to the values of a request and takes them
// back once the request is done.
struct RibArrays {
    // An empty pool gives a fresh empty list. Otherwise the list given back most recently is
    // reused, keeping its capacity.
    template <typename List>
    static List Take(std::vector<List>& spares) {
        if (spares.empty()) return List();
        List list = std::move(spares.back());
        spares.pop_back();
        return list;
    }
    static RibInts TakeInts(RibParser& parser) { return Take(parser.spare_ints_); }
    static RibFloats TakeFloats(RibParser& parser) { return Take(parser.spare_floats_); }

    template <typename List>
    static std::size_t Bytes(const List& list) {
        // Capacity rather than size is counted, since a cleared spare still holds its memory.
        return list.capacity() * sizeof(typename List::value_type);
    }
    template <typename List>
    static void GiveBack(RibParser& parser, std::vector<List>& spares, List& list) {
        // The request is charged for the elements it actually used. clear then empties the list
        // but keeps its capacity for the next borrower.
        parser.request_bytes_ += list.size() * sizeof(typename List::value_type);
        list.clear();
        spares.push_back(std::move(list));
    }
    static void GiveBack(RibParser& parser, RibInts& list) { GiveBack(parser, parser.spare_ints_, list); }
    static void GiveBack(RibParser& parser, RibFloats& list) { GiveBack(parser, parser.spare_floats_, list); }

    // Spares go out last in, first out, so over many requests the large
    // arrays of one request drift to the small values of later ones, and more
    // of them stay large than any single request needs. Once a request is
    // done, the largest spares are freed until all of them together hold no
    // more than a few times the largest request.
    static void RequestDone(RibParser& parser) {
        // Example: if the largest request so far used 1000 bytes and the spares hold 5000, the
        // largest spares are freed until at most 4000 remain.
        parser.largest_request_bytes_ = std::max(parser.largest_request_bytes_, parser.request_bytes_);
        parser.request_bytes_ = 0;
        std::size_t total = 0;
        for (const RibInts& list : parser.spare_ints_) total += Bytes(list);
        for (const RibFloats& list : parser.spare_floats_) total += Bytes(list);
        while (total > 4 * parser.largest_request_bytes_) {
            std::size_t freed = FreeLargest(parser);
            // Zero means every spare is already empty of capacity, so nothing more can shrink the
            // total.
            if (freed == 0) break;
            total -= freed;
        }
    }
    // Frees the spare array that holds the most memory and returns its bytes.
    static std::size_t FreeLargest(RibParser& parser) {
        auto by_bytes = [](const auto& a, const auto& b) { return Bytes(a) < Bytes(b); };
        auto ints = std::max_element(parser.spare_ints_.begin(), parser.spare_ints_.end(), by_bytes);
        auto floats = std::max_element(parser.spare_floats_.begin(), parser.spare_floats_.end(), by_bytes);
        std::size_t int_bytes = ints == parser.spare_ints_.end() ? 0 : Bytes(*ints);
        std::size_t float_bytes = floats == parser.spare_floats_.end() ? 0 : Bytes(*floats);
        if (int_bytes == 0 && float_bytes == 0) return 0;
        // On a tie the int spare is freed first.
        if (int_bytes >= float_bytes) {
            parser.spare_ints_.erase(ints);
            return int_bytes;
        }
        parser.spare_floats_.erase(floats);
        return float_bytes;
    }
};

namespace {

using Token = Tokeniser::Token;

bool IsPunctuation(int kind, std::string_view text, char which) {
    return kind == RibTokeniser::PUNCTUATION && text.size() == 1 && text[0] == which;
}
bool IsPunctuation(const Token& token, char which) { return IsPunctuation(token.type, token.text, which); }

// The content of a scanned string: the text between its two quotes.
String Content(std::string_view literal) {
    // Drops exactly the first and last characters. Unlike StripQuotes, quotes inside the text are
    // kept.
    return literal.size() < 2 ? String() : String(literal.substr(1, literal.size() - 2));
}

// The text of the next token, which must be a number; another kind raises
// the tokeniser's "Expected a NUMBER not a ..." error.
std::string_view NumberText(RibParser& parser) {
    std::string_view text;
    // On any other kind the token is pushed back so that NextOfType reports the error with its own
    // message.
    const int kind = parser.NextView(text, true);
    if (kind != RibTokeniser::NUMBER) {
        parser.PushBackView(kind, text);
        parser.Tokens().NextOfType(RibTokeniser::NUMBER);
    }
    return text;
}

// Argument kinds of the request table: each reads one value for the call.
struct Name {
    using Value = String;
    static Value Read(RibParser& parser) { return parser.ReadName(); }
};
struct Handle {
    using Value = String;
    static Value Read(RibParser& parser) { return parser.ReadHandle(); }
};
struct Int {
    using Value = int;
    static Value Read(RibParser& parser) { return parser.ReadInt(); }
};
struct Flag {
    using Value = bool;
    // Any nonzero integer reads as true.
    static Value Read(RibParser& parser) { return parser.ReadInt() != 0; }
};
struct Float {
    using Value = float;
    static Value Read(RibParser& parser) { return parser.ReadFloat(); }
};

// n floats that reach the operation as n arguments.
template <std::size_t N>
struct FloatGroup {
    std::array<float, N> values;
};

template <std::size_t N>
FloatGroup<N> ReadFloats(RibParser& parser) {
    FloatGroup<N> group;
    for (float& value : group.values) value = parser.ReadFloat();
    return group;
}

template <std::size_t N>
struct Floats {
    using Value = FloatGroup<N>;
    static Value Read(RibParser& parser) { return ReadFloats<N>(parser); }
};
template <std::size_t N>
struct BracketFloats {
    using Value = FloatGroup<N>;
    static Value Read(RibParser& parser) {
        // Brackets are optional here: the values are accepted either inside "[" "]" or bare.
        bool opened = parser.OpenBracket();
        Value group = ReadFloats<N>(parser);
        parser.CloseBracket(opened);
        return group;
    }
};
struct Box {
    using Value = RibBox;
    static Value Read(RibParser& parser) {
        bool opened = parser.OpenBracket();
        RibBox box = parser.ReadBound();
        parser.CloseBracket(opened);
        return box;
    }
};
struct MatrixValue {
    using Value = Matrix;
    static Value Read(RibParser& parser) {
        bool opened = parser.OpenBracket();
        Matrix matrix = parser.ReadMatrix();
        parser.CloseBracket(opened);
        return matrix;
    }
};
struct IntArray {
    using Value = RibInts;
    static Value Read(RibParser& parser) {
        RibInts list = RibArrays::TakeInts(parser);
        parser.ReadIntArray(list);
        return list;
    }
};
struct Parameters {
    using Value = RibParameterList;
    static Value Read(RibParser& parser) {
        RibParameterList list;
        parser.ReadParameters(list);
        return list;
    }
};
struct GeometryParameters {
    using Value = RibGeometryParameterList;
    static Value Read(RibParser& parser) {
        RibGeometryParameterList list;
        parser.ReadGeometryParameters(list);
        return list;
    }
};
// "[", strings, "]": other tokens are dropped with a warning.
struct ProceduralArguments {
    using Value = RibTexts;
    static Value Read(RibParser& parser) {
        Tokeniser& tokens = parser.Tokens();
        // Unlike the optional brackets of BracketFloats, this list must open with "[".
        tokens.NextMatching(RibTokeniser::PUNCTUATION, "[");
        RibTexts arguments;
        for (;;) {
            Token token = tokens.Next(true);
            if (IsPunctuation(token, ']')) return arguments;
            if (token.type == RibTokeniser::LITTERAL)
                arguments.push_back(RibParser::StripQuotes(token.text));
            else
                tokens.SyntaxWarning("Expected only literals in argument list");
        }
    }
};
struct ProceduralBound {
    using Value = RibBox;
    static Value Read(RibParser& parser) {
        // Here both brackets are required, unlike in Box.
        parser.Tokens().NextMatching(RibTokeniser::PUNCTUATION, "[");
        RibBox box = parser.ReadBound();
        parser.Tokens().NextMatching(RibTokeniser::PUNCTUATION, "]");
        return box;
    }
};
// The optional tag group of SubdivisionMesh, passed as four arguments.
struct TagGroup {
    RibTexts tags;
    RibInts argument_counts, integer_arguments;
    RibFloats float_arguments;
};
struct SubdivisionTags {
    using Value = TagGroup;
    static Value Read(RibParser& parser) {
        TagGroup group;
        // The token is peeked and pushed back so that ReadLiteralArray still finds its "[".
        // Without the group, all four lists stay empty.
        Token next = parser.Tokens().Next(false);
        parser.Tokens().PushBack(next);
        if (IsPunctuation(next, '[')) {
            parser.ReadLiteralArray(group.tags);
            parser.ReadIntArray(group.argument_counts);
            parser.ReadIntArray(group.integer_arguments);
            parser.ReadFloatArray(group.float_arguments);
        }
        return group;
    }
};

// The operation's arguments from a read value: most values are one argument,
// float groups and the tag group several.
template <typename T>
auto Arguments(const T& value) {
    // std::tie passes references into the values tuple, which stays alive until the call has
    // returned.
    return std::tie(value);
}
template <std::size_t N>
auto Arguments(const FloatGroup<N>& group) {
    // Expands a group into N separate references, so Floats<3> reaches the operation as three
    // float arguments.
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return std::tie(group.values[I]...);
    }(std::make_index_sequence<N>());
}
auto Arguments(const TagGroup& group) {
    return std::tie(group.tags, group.argument_counts, group.integer_arguments, group.float_arguments);
}

// Arrays go back to the parser after the call; other values just die.
template <typename T>
void GiveBack(RibParser&, T&) {}
void GiveBack(RibParser& parser, RibInts& list) { RibArrays::GiveBack(parser, list); }
// Each geometry parameter's float array returns to the float pool; parameter lists of texts are
// not pooled.
void GiveBack(RibParser& parser, RibGeometryParameterList& list) {
    for (RibGeometryParameter* entry : list) RibArrays::GiveBack(parser, entry->values);
}

// Reads the request's values in order, then makes the call; the values die
// right after it.
template <auto Operation, typename... Kinds>
void Dispatch(RibParser& parser, RibSimpleProcessor& processor) {
    // Brace initialisation evaluates its elements left to right, so the arguments are read in file
    // order. A parenthesised constructor call would leave that order unspecified.
    std::tuple<typename Kinds::Value...> values{Kinds::Read(parser)...};  // braces: read left to right
    std::apply(
        [&](const auto&... value) {
            // tuple_cat flattens the argument tuples of all values into one argument list for the
            // processor member.
            std::apply([&](const auto&... argument) { (processor.*Operation)(argument...); },
                       std::tuple_cat(Arguments(value)...));
        },
        values);
    // Arrays are given back only after the call, because the processor received them by reference.
    std::apply([&](auto&... value) { (GiveBack(parser, value), ...); }, values);
    RibArrays::RequestDone(parser);
}

void Conditional(RibParser& parser, RibSimpleProcessor&) {
    // All four conditional keywords share this handler, which raises a syntax error.
    parser.Tokens().SyntaxError("Conditional evaluation not currently supported");
}

// The version number is read and dropped.
void Version(RibParser& parser, RibSimpleProcessor&) { parser.ReadFloat(); }

using Handler = void (*)(RibParser&, RibSimpleProcessor&);

const std::unordered_map<std::string_view, Handler>& Requests() {
    static const std::unordered_map<std::string_view, Handler> requests = {
#define NELO_RIB_REQUEST(name, arguments, ...) {#name, &Dispatch<&RibSimpleProcessor::name __VA_OPT__(, ) __VA_ARGS__>},
#include "rib/rib_requests.def"
#undef NELO_RIB_REQUEST
        {"IfBegin", &Conditional},
        {"ElseIf", &Conditional},
        {"Else", &Conditional},
        {"IfEnd", &Conditional},
        {"version", &Version},
    };
    return requests;
}

}  // namespace

RibParser::RibParser(const String& path, RibSimpleProcessor* processor, FileKinds kinds)
    : tokeniser_(path, kinds), tokens_(&tokeniser_), processor_(processor) {
    Assert(processor_ != nullptr, "Assert failed: processor");
    processor_->SetTokeniser(tokens_);
}

// tokens_ points at the member tokeniser, which dies with the parser, so the processor must not
// keep it.
RibParser::~RibParser() { processor_->SetTokeniser(nullptr); }

void RibParser::Parse() {
    const auto& requests = Requests();
    for (;;) {
        std::string_view text;
        // must_exist is false so that end of input comes back as END instead of raising.
        const int kind = NextView(text, false);
        if (kind == RibTokeniser::END) {
            processor_->EndOfInput();
            return;
        }
        if (kind != RibTokeniser::KEYWORD) {
            // A stray non-keyword or an unknown keyword only warns; Unknown then skips ahead to
            // the next keyword.
            Unknown("Expected a RIB keyword not " + String(text));
        } else if (auto found = requests.find(text); found != requests.end()) {
            found->second(*this, *processor_);
        } else {
            Unknown("Keyword " + String(text));
        }
        RequestDone();
    }
}

int RibParser::NextView(std::string_view& text, bool must_exist) {
    // Fast path: with nothing pushed back and nothing being recorded, the token is scanned
    // straight from the tokeniser without building a Token.
    if (!tokens_->HasPushedBack() && !tokens_->IsRecording()) {
        const int kind = tokeniser_.ScanView(text);
        if (kind != RibTokeniser::END) tokeniser_.Copy(text);
        if (kind != RibTokeniser::END || !must_exist) return kind;
        // When a token is required but input has ended, an empty token is pushed back so that the
        // base's Next raises its own end-of-input error.
        tokens_->PushBack(Token());  // for the base's own end-of-input error
    }
    // The token is kept in held_ so the returned view stays valid until the next call replaces it.
    held_ = tokens_->Next(must_exist);
    text = held_.text;
    return held_.type;
}

void RibParser::PushBackView(int kind, std::string_view text) {
    // The pointer comparison recognises a view of held_'s own text and pushes that token back with
    // its original line. Any other view becomes a new token at the tokeniser's current line.
    if (text.data() == held_.text.data() && kind == held_.type)
        tokens_->PushBack(held_);
    else
        tokens_->PushBack(Token{kind, String(text), tokens_->Line()});
}

void RibParser::Unknown(const String& message) {
    tokens_->SyntaxWarning("RIB Unimplemented: " + message);
    for (;;) {
        // Tokens are dropped until a keyword or the end. That token is pushed back so that Parse
        // reads it as the next request.
        Token token = tokens_->Next(false);
        if (token.type == RibTokeniser::KEYWORD || token.type == RibTokeniser::END) {
            tokens_->PushBack(token);
            return;
        }
    }
}

void RibParser::RequestDone() {}

float RibParser::FloatOf(std::string_view text) const {
    // The tokeniser may hold pre-split parts for a number scanned at this text's address. Exact
    // parts convert directly, and anything else falls back to converting the text.
    const RibPlainNumber* plain = tokeniser_.PlainNumber(text.data());
    return plain && plain->exact ? RibPlainToFloat(*plain) : RibTextToFloat(text);
}

int RibParser::IntOf(std::string_view text) const {
    const RibPlainNumber* plain = tokeniser_.PlainNumber(text.data());
    return plain && plain->exact ? RibPlainToInt(*plain) : RibTextToInt(text);
}

float RibParser::ReadFloat() { return FloatOf(NumberText(*this)); }

int RibParser::ReadInt() { return IntOf(NumberText(*this)); }

String RibParser::ReadName() { return Content(tokens_->NextOfType(RibTokeniser::LITTERAL).text); }

String RibParser::ReadHandle() {
    Token token = tokens_->Next(false);
    // The raw token text is kept in handle_text_, quotes included. A number handle is returned as
    // its text.
    handle_text_ = token.text;
    if (token.type == RibTokeniser::NUMBER) return token.text;
    if (token.type == RibTokeniser::LITTERAL) return StripQuotes(token.text);
    tokens_->SyntaxError("Expected a handle");
}

bool RibParser::OpenBracket() {
    std::string_view text;
    const int kind = NextView(text, false);
    if (IsPunctuation(kind, text, '[')) return true;
    PushBackView(kind, text);
    return false;
}

void RibParser::CloseBracket(bool opened) {
    if (opened) tokens_->NextMatching(RibTokeniser::PUNCTUATION, "]");
}

// Removes every quote anywhere in the text: "a"b" becomes ab.
String RibParser::StripQuotes(const String& text) {
    String result;
    result.reserve(text.size());
    for (char c : text)
        if (c != '"') result += c;
    return result;
}

namespace {

// "[", tokens of one kind, "]", each converted and appended; convert takes
// a token's text, and for numbers also the parts of a plain one.
template <int KIND, typename List, typename Convert>
void ReadArray(RibParser& parser, List& list, const char* expected, Convert convert) {
    // The list is cleared first, because a reused or pooled list may still hold old values.
    list.clear();
    parser.Tokens().NextMatching(RibTokeniser::PUNCTUATION, "[");
    for (;;) {
        std::string_view text;
        if constexpr (KIND == RibTokeniser::NUMBER)
            parser.NextPlainNumbers([&](const RibPlainToken& token) { list.push_back(convert(token)); });
        const int found = parser.NextView(text, false);
        if (found == KIND)
            list.push_back(convert(text));
        else if (IsPunctuation(found, text, ']'))
            return;
        else
            parser.Tokens().SyntaxError(expected);
    }
}

}  // namespace

// The conversions of text need the parser, those of tokens are static: the
// generic lambdas name this-> so that clang 14 sees the capture used.
void RibParser::ReadIntArray(RibInts& list) {
    ReadArray<RibTokeniser::NUMBER>(*this, list, "Expected number or ]",
                                    [this](const auto& token) { return this->IntOf(token); });
}

void RibParser::ReadFloatArray(RibFloats& list) {
    ReadArray<RibTokeniser::NUMBER>(*this, list, "Expected number or ]",
                                    [this](const auto& token) { return this->FloatOf(token); });
}

void RibParser::ReadLiteralArray(RibTexts& list) {
    ReadArray<RibTokeniser::LITTERAL>(*this, list, "Expected literal or ]",
                                      [](std::string_view text) { return StripQuotes(String(text)); });
}

// Sixteen floats in row order: the first four fill row 0.
Matrix RibParser::ReadMatrix() {
    Matrix matrix;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) matrix[row][column] = ReadFloat();
    return matrix;
}

RibBox RibParser::ReadBound() {
    RibBox box;
    // Six floats in RibBox order, x min, x max, y min, y max, z min, z max.
    for (float& value : box) value = ReadFloat();
    return box;
}

namespace {

std::string_view TextOf(std::string_view text) { return text; }
std::string_view TextOf(const RibPlainToken& token) { return token.text; }

// The shared steps of both parameter readers: the name, then a value that
// must be a number, a string or a bracketed group. A keyword is never part
// of a value: where one stands, the value or its "]" is missing, and taking
// it would swallow the next request.
template <typename List, typename Start, typename Single, typename Inside>
void ReadParameterList(RibParser& parser, List& list, Start start, Single single, Inside inside) {
    Tokeniser& tokens = parser.Tokens();
    for (;;) {
        std::string_view text;
        int kind = parser.NextView(text, false);
        // The list ends at a keyword or at end of input. That token is pushed back so that Parse
        // sees the next request.
        if (kind == RibTokeniser::END || kind == RibTokeniser::KEYWORD) {
            parser.PushBackView(kind, text);
            return;
        }
        if (kind != RibTokeniser::LITTERAL) tokens.SyntaxError("Expected a parameter name string");
        // The entry type is taken from the list's element pointer type, so one body serves both
        // list kinds.
        auto entry = std::make_unique<typename std::remove_pointer_t<decltype(list[0])>>();
        entry->name = Content(text);
        start(*entry);
        // must_exist is true because a name without a value is an error.
        kind = parser.NextView(text, true);
        if (IsPunctuation(kind, text, '[')) {
            for (;;) {
                parser.NextPlainNumbers(
                    [&](const RibPlainToken& token) { inside(*entry, RibTokeniser::NUMBER, token); });
                kind = parser.NextView(text, true);
                if (IsPunctuation(kind, text, ']')) break;
                if (kind == RibTokeniser::KEYWORD) tokens.SyntaxError("Expected ] not " + String(text));
                inside(*entry, kind, text);
            }
        } else if (kind == RibTokeniser::NUMBER || kind == RibTokeniser::LITTERAL) {
            single(*entry, text);
        } else {
            tokens.SyntaxError("Expected a value for parameter " + entry->name + " not " + String(text));
        }
        // The list takes ownership of the entry through release.
        list.Append(entry.release());
    }
}

}  // namespace

void RibParser::ReadParameters(RibParameterList& list) {
    ReadParameterList(
        *this, list, [](RibParameter&) {}, [](RibParameter& entry, std::string_view value) { entry.value = String(value); },
        [](RibParameter& entry, int, const auto& element) {
            // Bracketed tokens are joined by single blanks as scanned: "Cs" [1 0 0] stores "1 0
            // 0", and a literal keeps its quotes.
            if (!entry.value.empty()) entry.value += ' ';
            entry.value += TextOf(element);
        });
}

void RibParser::ReadGeometryParameters(RibGeometryParameterList& list) {
    ReadParameterList(
        *this, list, [this](RibGeometryParameter& entry) { entry.values = RibArrays::TakeFloats(*this); },
        [this](RibGeometryParameter& entry, std::string_view value) { entry.values.push_back(FloatOf(value)); },
        [this](RibGeometryParameter& entry, int kind, const auto& element) {
            // Only numbers are stored; other tokens inside the brackets are silently dropped.
            if (kind == RibTokeniser::NUMBER) entry.values.push_back(this->FloatOf(element));
        });
}

}  // namespace Nelo
