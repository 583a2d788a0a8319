/*
 * Default call resolution shared by languages and scopes. The Arguments overload reduces a call to
 * its argument types and forwards them through the virtual TypeList overload, so an override of
 * the latter also changes the former. The base itself knows no functions.
 */
#include "language/babel/function_factory.h"

#include "core/errors.h"
#include "language/babel/expression.h"

namespace Nelo::Babel {

FunctionDefinition* FunctionFactory::FindFunction(const std::string& name, Arguments* arguments,
                                                  const OnMissing& policy) {
    // Null arguments resolve as a call with no arguments.
    return FindFunction(name, arguments ? arguments->Types() : TypeList(), policy);
}

FunctionDefinition* FunctionFactory::FindFunction(const std::string& name, const TypeList& types,
                                                  const OnMissing& policy) {
    if (policy == RAISE_ERROR) Error("%s", ("No such function: " + name + "(" + types.Text() + ")").c_str());
    return nullptr;
}

}  // namespace Nelo::Babel
