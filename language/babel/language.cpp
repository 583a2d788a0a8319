/*
 * Holds a language's tables and resolves overloaded calls. Type texts are trimmed and looked up by
 * name in data_types. AddFunction parses a signature through them and appends the definition to
 * functions, and AddCast records a one-parameter definition with its cost. FindFunction filters
 * definitions by name and argument count, returns an exact match at once, and otherwise scores
 * each candidate with CastCost, which sums the per-position costs that FindCast finds. FindCasts
 * then yields the conversion for each argument of the chosen definition.
 */
#include "language/babel/language.h"

#include "core/errors.h"
#include "core/string.h"

namespace Nelo::Babel {

namespace {

const char* const BLANKS = " \t\r\n";

// Blanks are cut from both ends only, so "  float & " becomes "float &"; an all-blank text gives
// an empty string.
std::string Trim(const std::string& text) {
    std::size_t start = text.find_first_not_of(BLANKS);
    if (start == std::string::npos) return std::string();
    return text.substr(start, text.find_last_not_of(BLANKS) - start + 1);
}

void CheckSameCount(const TypeList& have, const TypeList& need) {
    // Assert raises with exactly this message, which the tests expect when a call has the wrong
    // number of arguments.
    Assert(have.type.Number() == need.type.Number(), "Assert failed: have.type.Number()==need.type.Number()");
}

}  // namespace

// The cast entries only point into functions. Clearing them here empties the table before any
// member is destroyed.
Language::~Language() { casts.clear(); }

FunctionDefinition* Language::AddFunction(const std::string& name, const std::string& result_type_text,
                                          const std::string& argument_types_text) {
    auto* definition = new FunctionDefinition(this, name, result_type_text, argument_types_text);
    functions.Append(definition);
    return definition;
}

void Language::AddCast(FunctionDefinition* function_definition, int cost) {
    // FindCast reads only argument_types.type[0], so a cast definition must have exactly that one
    // argument.
    Assert(function_definition->argument_types.type.Number() == 1,
           "Assert failed: function_definition->argument_types.type.Number()==1");
    casts.push_back({function_definition, cost});
}

DataTypeDefinition* Language::FindDataType(const std::string& name, const OnMissing& policy) const {
    for (DataTypeDefinition* definition : data_types)
        if (definition && definition->name == name) return definition;
    if (policy == RAISE_ERROR) Error("%s", ("Data type not found: " + name).c_str());
    return nullptr;
}

DataType Language::ParseType(const std::string& text) const {
    std::string name = Trim(text);
    // For "color &" the trailing '&' is removed and the rest trimmed again, giving the name
    // "color" with reference set.
    bool reference = !name.empty() && name.back() == '&';
    if (reference) {
        name.pop_back();
        name = Trim(name);
    }
    // RAISE_ERROR makes an unknown name raise, so ->name is never reached through null.
    return DataType(FindDataType(name, RAISE_ERROR)->name, reference);
}

TypeList Language::ParseTypeList(const std::string& text) const {
    TypeList list;
    // "float,color&" gives two types: float, and color in its reference form.
    for (const String* piece : Split(text, ","))
        if (piece) list.type.AppendCopy(ParseType(*piece));
    return list;
}

int Language::FindCast(const DataType& from, const DataType& to, FunctionDefinition*& definition) const {
    for (const Cast& cast : casts) {
        const DataType* parameter = cast.definition->argument_types.type[0];
        // The result is compared with full DataType equality, reference flag included. The
        // parameter is compared by name only, so a float& argument can use a cast whose parameter
        // is a plain float.
        if (cast.definition->result_type == to && parameter && parameter->name == from.name) {
            definition = cast.definition;
            return cast.cost;
        }
    }
    // Callers must test the definition and not the cost, because a cast may itself cost 0.
    definition = nullptr;
    return 0;
}

int Language::CastCost(const TypeList& have, const TypeList& need) const {
    CheckSameCount(have, need);
    int total = 0;
    for (std::size_t i = 0; i < have.type.Number(); ++i) {
        // Equal positions add nothing. For have (float&, float) and need (float, float), only the
        // first position looks up a cast; if that cast cost 1, the total would be 1.
        if (*have.type[i] == *need.type[i]) continue;
        FunctionDefinition* cast;
        int cost = FindCast(*have.type[i], *need.type[i], cast);
        if (!cast) return -1;
        total += cost;
    }
    return total;
}

std::vector<FunctionDefinition*> Language::FindCasts(const TypeList& have, const TypeList& need) const {
    CheckSameCount(have, need);
    // One slot for each position; slots whose types already agree stay null.
    std::vector<FunctionDefinition*> result(have.type.Number(), nullptr);
    for (std::size_t i = 0; i < have.type.Number(); ++i) {
        if (*have.type[i] == *need.type[i]) continue;
        FindCast(*have.type[i], *need.type[i], result[i]);
        if (!result[i])
            Error("%s", ("Impossible cast required from " + have.type[i]->Text() + " to " + need.type[i]->Text()).c_str());
    }
    return result;
}

FunctionDefinition* Language::FindFunction(const std::string& name, const TypeList& types, const OnMissing& policy) {
    FunctionDefinition* best = nullptr;
    int best_cost = 0;
    for (FunctionDefinition* definition : functions) {
        // Filtering on count here means CastCost's count check never fires from this loop.
        if (!definition || definition->name != name || definition->argument_types.type.Number() != types.type.Number())
            continue;
        // An exact match wins even after a cheaper cast-based candidate has been seen earlier in
        // the list.
        if (definition->argument_types == types) return definition;
        int cost = CastCost(types, definition->argument_types);
        // Strictly cheaper only: on a tie the earlier definition stays.
        if (cost != -1 && (!best || cost < best_cost)) {
            best = definition;
            best_cost = cost;
        }
    }
    // Under RETURN_NULL a miss simply returns null.
    if (!best && policy == RAISE_ERROR) Error("%s", ("Function not found: " + name).c_str());
    return best;
}

}  // namespace Nelo::Babel
