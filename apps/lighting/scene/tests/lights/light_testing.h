#pragma once
// Pieces of the light object tests: the fixture shaders, RIB parameter lists
// and the texts of a light's parameters.

#include <initializer_list>
#include <map>
#include <string>
#include <utility>

#include "apps/lighting/scene/light_object.h"
#include "rib/rib_parameter_list.h"

namespace Nelo::Kestrel::testing {

inline std::string DataPath(const std::string& name) { return std::string(NELO_TEST_DATA) + "/" + name; }

inline RibParameterList RibParameters(std::initializer_list<std::pair<const char*, const char*>> entries) {
    RibParameterList list;
    for (const auto& [name, value] : entries) list.Append(new RibParameter{name, value});
    return list;
}

// The light from the fixture shader with handle "1" and the RIB values.
inline std::unique_ptr<LightObject> FixtureLight(const std::string& shader,
                                                 std::initializer_list<std::pair<const char*, const char*>> rib = {}) {
    return std::make_unique<LightObject>(DataPath(shader), "1", RibParameters(rib));
}

// Every parameter's value text by name.
inline std::map<std::string, std::string> Values(const LightObject& light) {
    std::map<std::string, std::string> values;
    for (const auto& [name, type] : light.ParameterTypes()) values[name] = light.Text(name, RETURN_NULL);
    return values;
}

}  // namespace Nelo::Kestrel::testing
