#pragma once
// The values that the RSL grammar's symbols carry: owning holders for the
// nodes not yet attached to a parent, so that a parse that fails part way
// frees what it had built.

#include <memory>

#include "language/babel/function_definition.h"
#include "language/babel/statement.h"

namespace Nelo {

namespace Rsl {
class UserFunction;
}

using RslStatementListHolder = std::unique_ptr<Babel::StatementList>;
using RslStatementHolder = std::unique_ptr<Babel::Statement>;
using RslArgumentsHolder = std::unique_ptr<Babel::Arguments>;
using RslExpressionHolder = std::unique_ptr<Babel::Expression>;
using RslParameterListHolder = std::unique_ptr<Babel::ParameterList>;
using RslParameterHolder = std::unique_ptr<Babel::Parameter>;

class RslParser;

}  // namespace Nelo
