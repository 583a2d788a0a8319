/*
 * Walks entity trees. AllEntities and UsedVariables share one breadth-first walk that visits each
 * reachable entity once, even when several parents share a child. DumpTree recurses depth first
 * and prints a node once for each path that reaches it.
 */
#include "language/babel/entity.h"

#include <deque>
#include <typeinfo>
#include <unordered_set>

#include "core/log.h"
#include "core/type_name.h"
#include "language/babel/expression.h"

namespace Nelo::Babel {

namespace {

// Breadth first from the root, each entity once.
template <typename Visit>
void Walk(Entity* root, Visit visit) {
    std::deque<Entity*> queue{root};
    std::unordered_set<Entity*> visited;
    while (!queue.empty()) {
        Entity* entity = queue.front();
        queue.pop_front();
        // This check is needed besides the one at enqueue: two siblings can queue the same child
        // before it is first visited.
        if (!visited.insert(entity).second) continue;
        visit(entity);
        for (Entity* child : entity->Children())
            if (child && !visited.count(child)) queue.push_back(child);
    }
}

}  // namespace

std::vector<Entity*> AllEntities(Entity* root) {
    std::vector<Entity*> result;
    Walk(root, [&](Entity* entity) { result.push_back(entity); });
    return result;
}

std::set<VariableDeclaration*> UsedVariables(Entity* root) {
    std::set<VariableDeclaration*> result;
    Walk(root, [&](Entity* entity) {
        // Each Variable adds its declaration; the set keeps each declaration once.
        if (auto* variable = dynamic_cast<Variable*>(entity)) result.insert(variable->declaration);
    });
    return result;
}

void DumpTree(Entity* root, int depth) {
    Entity& entity = *root;
    // typeid on the reference gives the most derived class of the node.
    GlobalDebugLog().Write(Repeat("    ", depth) + TypeName(typeid(entity).name(), true));
    for (Entity* child : root->Children())
        if (child) DumpTree(child, depth + 1);
}

}  // namespace Nelo::Babel
