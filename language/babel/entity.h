#pragma once
// The base of every node of a parsed shading-language tree, and the walkers.

#include <set>
#include <vector>

#include "core/owned.h"

namespace Nelo::Babel {

class VariableDeclaration;

class Entity {
public:
    Entity() = default;
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;
    virtual ~Entity() = default;

    // The nodes directly below this one, in order; none by default.
    virtual std::vector<Entity*> Children() const { return {}; }
};

// The children of an entity list, without the null entries.
template <typename T>
std::vector<Entity*> NonNullEntities(const OwnedVector<T>& list) {
    std::vector<Entity*> result;
    result.reserve(list.Number());
    for (T* item : list)
        if (item) result.push_back(item);
    return result;
}

// Every entity reachable from the root, breadth first, each once, the root
// first.
std::vector<Entity*> AllEntities(Entity* root);
// The distinct declarations that the variables reachable from the root refer to.
std::set<VariableDeclaration*> UsedVariables(Entity* root);
// One line per entity on the debug log: four blanks per depth and the class name.
void DumpTree(Entity* root, int depth = 0);

}  // namespace Nelo::Babel
