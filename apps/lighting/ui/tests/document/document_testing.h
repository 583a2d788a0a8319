#pragma once
// A scene document over a RIB fixture copied into a scratch folder, with the
// fixtures' light shaders on the search path and HOME in the scratch folder
// (the edit rules, the workspaces file).

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "apps/lighting/scene/object.h"
#include "apps/lighting/scene/tests/rules_home.h"
#include "apps/lighting/ui/document.h"
#include "facet/data/data_system.h"

namespace Nelo::Kestrel::testing {

// The fixtures: RIB scenes and the light shader they use.
inline std::string DocumentData() { return std::string(NELO_TEST_DATA); }

inline std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DocumentTest : public RulesHomeTest {
protected:
    void SetUp() override {
        RulesHomeTest::SetUp();
        RegisterStandardDataSystems();
    }

    // Copies the fixture into the scratch folder as "scene.rib", after a
    // search path naming the fixtures' folder, and returns its path.
    std::string CopyScene(const std::string& fixture) {
        return scratch_.Write("scene.rib", "Option \"searchpath\" \"shader\" [\"" + DocumentData() + "\"]\n" +
                                               ReadWhole(DocumentData() + "/" + fixture));
    }
    std::string ScenePath() const { return scratch_ / "scene.rib"; }
    std::string ResourcePath() const { return scratch_ / "scene.rib.res"; }
    static Location At(const std::string& path) { return LocationFromUrl("file://" + path); }

    // A new document loaded from the scratch scene.
    std::unique_ptr<Document> Open() {
        auto document = std::make_unique<Document>();
        document->LoadFrom(At(ScenePath()));
        return document;
    }

    // The object of the name; the first one of several.
    static Object* Named(Document& document, const String& name) {
        for (Object* object : document.GetScene().objects)
            if (object->name == name) return object;
        return nullptr;
    }
};

}  // namespace Nelo::Kestrel::testing
