#pragma once
// Scenes for the program's tests: a scratch folder that is also HOME (the
// workspaces file, the edit rules), with a RIB scene whose light shaders come
// from the light tests' sources.

#include <string>

#include "base/resources.h"
#include "core/tests/scratch_directory.h"

namespace Nelo::Kestrel::testing {

// The RIB scene text: the shader search path, a camera, a spot light named
// "key" with its "from" given, and the extra lines inside the world.
inline std::string SceneRib(const std::string& world = "", const std::string& light = "spotlight") {
    return "Option \"searchpath\" \"shader\" [\"" NELO_LIGHT_SHADERS "\"]\n"
           "Projection \"perspective\" \"fov\" [45]\n"
           "Translate 0 0 5\n"
           "WorldBegin\n"
           "AttributeBegin\n"
           "Attribute \"identifier\" \"name\" [\"key\"]\n"
           "LightSource \"" +
           light +
           "\" 1 \"from\" [0 1 0]\n"
           "AttributeEnd\n" +
           world + "WorldEnd\n";
}

class SceneFolder {
public:
    SceneFolder() : home_("HOME", scratch_.Path().c_str()) {}

    const Nelo::testing::ScratchDirectory& Scratch() const { return scratch_; }
    std::string operator/(const std::string& name) const { return scratch_ / name; }
    std::string Write(const std::string& name, const std::string& text) const { return scratch_.Write(name, text); }
    // The scene as "scene.rib", with its ".res" when values are given.
    std::string WriteScene(const std::string& rib, const Resources* values = nullptr) const {
        const std::string path = Write("scene.rib", rib);
        if (values != nullptr) values->Save(path + ".res");
        return path;
    }

private:
    Nelo::testing::ScratchDirectory scratch_;
    Nelo::testing::ScopedEnvironment home_;
};

}  // namespace Nelo::Kestrel::testing
