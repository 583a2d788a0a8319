#pragma once
// The fixed part of a shading language: its types, built-in functions and
// casts, and the resolution of overloaded calls. A concrete language fills
// the tables in its constructor; afterwards it is only read.

#include <string>
#include <vector>

#include "core/owned.h"
#include "language/babel/data_type.h"
#include "language/babel/function_definition.h"
#include "language/babel/function_factory.h"

namespace Nelo::Babel {

class Language : public FunctionFactory {
public:
    // An implicit conversion: a one-parameter definition and its cost.
    struct Cast {
        FunctionDefinition* definition;  // owned by functions
        int cost;
    };

    Language() = default;
    Language(const Language&) = delete;
    Language& operator=(const Language&) = delete;
    ~Language() override;

    // Appends a definition parsed from the type texts and returns it.
    FunctionDefinition* AddFunction(const std::string& name, const std::string& result_type_text,
                                    const std::string& argument_types_text);
    // The definition must take exactly one parameter.
    void AddCast(FunctionDefinition* function_definition, int cost);

    // "Data type not found: <name>".
    DataTypeDefinition* FindDataType(const std::string& name, const OnMissing& policy) const;
    // A defined type name, blanks around it ignored, "&" after it for the
    // reference form.
    DataType ParseType(const std::string& text) const;
    // Types separated by ","; empty pieces are dropped.
    TypeList ParseTypeList(const std::string& text) const;

    // The first cast to exactly `to` whose parameter has the name of `from`
    // (the reference flags of `from` and of the parameter are not compared):
    // its cost and definition; 0 and null when there is none.
    int FindCast(const DataType& from, const DataType& to, FunctionDefinition*& definition) const;
    // The summed cost of the casts that turn have into need, -1 when one is
    // missing. Casts never chain.
    int CastCost(const TypeList& have, const TypeList& need) const;
    // The cast for each position, null where the types are equal; raises
    // "Impossible cast required from <have> to <need>".
    std::vector<FunctionDefinition*> FindCasts(const TypeList& have, const TypeList& need) const;

    using FunctionFactory::FindFunction;
    // An exact match wherever it stands; otherwise the cheapest definition
    // reachable through casts, the earlier one on a tie; "Function not found: <name>".
    FunctionDefinition* FindFunction(const std::string& name, const TypeList& types,
                                     const OnMissing& policy) override;

    // Declared in this order so that the cast table goes first, then the
    // functions, then the types.
    OwnedVector<DataTypeDefinition> data_types;
    OwnedVector<FunctionDefinition> functions;
    std::vector<Cast> casts;
};

}  // namespace Nelo::Babel
