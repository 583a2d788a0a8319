#pragma once
// The RSL parser: reads the RSL scanner's tokens and builds the Babel tree of
// one source inside a Nelo::Rsl::System, resolving every name and call as it
// goes. The grammar (rsl_grammar.yy) hands its values to the builders below.

#include <iosfwd>
#include <string>
#include <unordered_map>

#include "core/owned.h"
#include "language/rsl/rsl_parser_types.h"
#include "language/rsl/rsl_tokeniser.h"

namespace Nelo {
namespace Rsl {
class Language;
class System;
}  // namespace Rsl
}  // namespace Nelo

namespace yy {

// The parser's interface; Nelo::RslParser supplies the tokens and the lookups.
class RslParserBase {
public:
    explicit RslParserBase(Nelo::RslParser& parser);
    RslParserBase(const RslParserBase&) = delete;
    RslParserBase& operator=(const RslParserBase&) = delete;
    virtual ~RslParserBase();

    // Parses the whole token stream; 0 when the input is accepted. A grammar
    // error or an unresolved name raises a located Nelo::SyntaxException.
    virtual int Parse();
    // Raises the syntax error at the token where the grammar failed.
    [[noreturn]] virtual void Error(const std::string& message);
    virtual std::string Message(int state);
    virtual int Lex() = 0;

    // Tracing of the parse (states, tokens), off unless set.
    int DebugLevel() const { return debug_level_; }
    void SetDebugLevel(int level) { debug_level_ = level; }
    std::ostream& DebugStream() const { return *debug_stream_; }
    void SetDebugStream(std::ostream& stream) { debug_stream_ = &stream; }

protected:
    Nelo::RslParser& parser;

private:
    int debug_level_ = 0;
    std::ostream* debug_stream_;
};

}  // namespace yy

namespace Nelo {

class RslParser : public yy::RslParserBase {
public:
    RslParser();
    ~RslParser() override;

    int Lex() override;
    // The text of the token that Lex returned last; empty at end of input.
    const std::string& TokenText() const { return token_text_; }

    // Scopes from the innermost outwards with exact types, then the language
    // with casts; none is the syntax error "Unknown function: name(types)".
    Babel::FunctionDefinition* FindFunction(const std::string& name, Babel::Arguments* arguments);
    // Innermost scope first; none is the syntax error "Unknown variable: name".
    Babel::VariableDeclaration* FindVariable(const std::string& name);

    // The deepest nesting of expressions, and of statements, that a source
    // may build; one level deeper is the syntax error "Nested too deeply".
    // The trees are walked and destroyed recursively, so this bounds the
    // stack that any later walk needs.
    static constexpr int MAX_NESTING = 1000;

    // Builders of the grammar actions. Each takes ownership of what it is
    // given and returns what it built.
    void Finish(RslStatementListHolder statements);
    RslStatementListHolder NewStatements();
    RslStatementListHolder Append(RslStatementListHolder statements, RslStatementHolder statement);
    RslStatementHolder ExpressionStatement(RslExpressionHolder expression);
    RslStatementHolder Block(RslStatementListHolder statements);
    RslStatementHolder If(RslExpressionHolder condition, RslStatementHolder then_branch,
                          RslStatementHolder else_branch);
    RslStatementHolder Flow(const std::string& keyword, RslArgumentsHolder arguments, RslStatementHolder body);
    Rsl::UserFunction* BeginFunction(const Babel::DataType& kind, const std::string& name,
                                     RslParameterListHolder parameters);
    RslStatementHolder EndFunction(Rsl::UserFunction* function, RslStatementListHolder body);
    // storage: 1 for "uniform", 0 for "varying" or none.
    RslStatementHolder Declare(int storage, const Babel::DataType& type, const std::string& name,
                               RslExpressionHolder initialiser);
    RslArgumentsHolder NewArguments(RslExpressionHolder first);
    RslArgumentsHolder AppendArgument(RslArgumentsHolder arguments, RslExpressionHolder expression);
    RslExpressionHolder Call(const std::string& name, RslArgumentsHolder arguments);
    RslExpressionHolder Call(const std::string& name, RslExpressionHolder operand);
    RslExpressionHolder Call(const std::string& name, RslExpressionHolder left, RslExpressionHolder right);
    // A constructor with a coordinate space, point "shader" (0,0,0): the
    // space name goes last.
    RslExpressionHolder CallInSpace(const Babel::DataType& type, const std::string& literal,
                                    RslArgumentsHolder arguments);
    RslExpressionHolder Use(const std::string& name);
    RslExpressionHolder Number(const std::string& text);
    Babel::DataType Type(const char* name) const;
    RslParameterListHolder NewParameters(RslParameterHolder first);
    RslParameterListHolder AppendParameter(RslParameterListHolder parameters, RslParameterHolder parameter);
    RslParameterListHolder AppendParameters(RslParameterListHolder parameters, RslParameterListHolder group);
    // storage: 1 for "uniform" or none, 0 for "varying".
    void SetGroup(int storage, const Babel::DataType& type);
    RslParameterHolder Parameter(const std::string& name, RslExpressionHolder default_value);

    OwnedPointer<RslTokeniser> tokeniser;
    Rsl::Language* language = nullptr;
    Rsl::System* system = nullptr;
    // Storage and type of the parameter group being read.
    bool group_uniform = true;
    Babel::DataType group_type;

private:
    // Nodes are known by their address as the grammar's holders give it:
    // an expression as Babel::Expression*, a statement as
    // Babel::Statement*, a list as Babel::StatementList*.
    // The nesting level of a node that no parent holds yet: recorded unless
    // it is 1, so a leaf, a plain statement or an unknown node is level 1;
    // an empty list and null are level 0. Taking forgets the node, which its
    // parent now holds; a node may be freed and its address reused afterwards.
    int TakeLevel(const void* node);
    // Records the level, or raises "Nested too deeply" past MAX_NESTING.
    void SetLevel(const void* node, int level);
    // The deepest level of the expressions of a list, taken.
    int TakeArgumentLevels(const Babel::Arguments& arguments);

    std::string token_text_;
    std::unordered_map<const void*, int> levels_;
};

}  // namespace Nelo
