#pragma once
// Pieces of the surface shader tests: RSL surfaces from text, light objects
// from light shader texts written to a scratch folder, and the light
// shaders the tests share.

#include <memory>
#include <string>
#include <vector>

#include "apps/lighting/scene/light_object.h"
#include "core/tests/scratch_directory.h"
#include "language/rsl/language.h"
#include "language/rsl/system.h"
#include "platform/cg/cg_testing.h"
#include "rib/rib_parameter_list.h"

namespace Nelo::Kestrel::testing {

inline const char* const POINT_LIGHT =
    "light pointlight(float intensity = 1; color lightcolor = 1; point from = point \"shader\" (0,0,0);)\n"
    "{ illuminate(from) Cl = intensity * lightcolor / (L . L); }\n";
inline const char* const AMBIENT_LIGHT =
    "light ambientlight(float intensity = 1; color lightcolor = 1;) { Cl = intensity * lightcolor; }\n";
inline const char* const DISTANT_LIGHT =
    "light distantlight(float intensity = 1;)\n"
    "{ solar(vector(0, 0, 1), 0) Cl = intensity; }\n";
inline const char* const TWICE_LIT_LIGHT =
    "light twice(point from = 0;) { illuminate(from) Cl = 1; illuminate(from) Cl += 1; }\n";
inline const char* const SHADOWED_LIGHT =
    "light shadowed(point from = 0;)\n"
    "{ illuminate(from) Cl = transmission(Ps, from) * transmission(Ps, from); }\n";

// The Cg stand-in records for the scope (programs are "compiled" without
// GL, every call journalled); afterwards it is back in GLSL mode.
class CgRecording {
public:
    CgRecording() {
        CgStandIn::SetMode(CgStandIn::Mode::RECORD);
        CgStandIn::ResetJournal();
    }
    ~CgRecording() {
        cgGetError();
        CgStandIn::SetMode(CgStandIn::Mode::GLSL);
        CgStandIn::ResetJournal();
    }
    CgRecording(const CgRecording&) = delete;
    CgRecording& operator=(const CgRecording&) = delete;
};

// Surfaces parsed from text and lights made from shader texts, kept for the
// test's lifetime.
class ShaderMaker {
public:
    Rsl::System& Surface(const std::string& text) {
        surfaces_.push_back(std::make_unique<Rsl::System>(&language_, text, false));
        return *surfaces_.back();
    }
    // A light of the given shader text and handle, with the RIB values.
    LightObject* Light(const std::string& text, const std::string& handle, const RibParameterList& parameters = RibParameterList()) {
        const std::string path = scratch_.Write("light" + std::to_string(lights_.size()) + ".sl", text);
        lights_.push_back(std::make_unique<LightObject>(path, handle, parameters));
        return lights_.back().get();
    }

private:
    Rsl::Language language_;
    Nelo::testing::ScratchDirectory scratch_;
    std::vector<std::unique_ptr<Rsl::System>> surfaces_;
    std::vector<std::unique_ptr<LightObject>> lights_;
};

}  // namespace Nelo::Kestrel::testing
