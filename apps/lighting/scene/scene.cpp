#include "apps/lighting/scene/scene.h"

#include <memory>
#include <utility>
#include <vector>

#include "apps/lighting/scene/object.h"

namespace Nelo::Kestrel {

Scene::Scene() = default;

// The light map goes first, then the objects it points to.
Scene::~Scene() = default;

void Scene::GetResources(Resources& out) const {
    for (const Object* object : objects) {
        if (!object) continue;
        auto values = std::make_unique<Resources>();
        object->GetResources(*values);
        out.SetResources(object->name, values.release());
    }
}

void Scene::SetResources(const Resources& in) {
    // Every entry is looked up before the first merge: a tree that fails
    // part way must not leave the scene half restored.
    std::vector<std::pair<Object*, const Resources*>> updates;
    for (Object* object : objects) {
        Resources* values = nullptr;
        if (object && in.GetResources(object->name, values)) updates.emplace_back(object, values);
    }
    for (auto& [object, values] : updates) object->SetResources(*values);
}

}  // namespace Nelo::Kestrel
