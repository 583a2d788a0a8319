#include "core/family_object.h"

#include <algorithm>

#include "core/errors.h"

namespace Nelo {

FamilyObject::FamilyObject(FamilyObject* parent, bool owned) { SetParent(parent, owned); }

FamilyObject::~FamilyObject() {
    SetParent(nullptr, false);
    DeleteChildrenOrDetach();
}

void FamilyObject::SetParent(FamilyObject* parent, bool owned) {
    if (parent_) parent_->children_.erase(this);
    parent_ = parent;
    if (parent_) parent_->children_[this] = owned;
}

void FamilyObject::DeleteOwnedChildren() {
    // A child's destructor may delete or re-parent its siblings, so no
    // position in the map survives a deletion: take the first owned child,
    // detach it and delete it, until none is left.
    for (;;) {
        auto owned = std::find_if(children_.begin(), children_.end(), [](const auto& entry) { return entry.second; });
        if (owned == children_.end()) return;
        FamilyObject* child = owned->first;
        children_.erase(owned);
        child->parent_ = nullptr;
        delete child;
    }
}

void FamilyObject::DeleteChildren() {
    DeleteOwnedChildren();
    if (!children_.empty()) Error("Still objects at destruction: %d", static_cast<int>(children_.size()));
}

void FamilyObject::DeleteChildrenOrDetach() noexcept {
    DeleteOwnedChildren();
    if (children_.empty()) return;
    Warning("Still objects at destruction: %d", static_cast<int>(children_.size()));
    for (auto& [child, owned] : children_) child->parent_ = nullptr;
    children_.clear();
}

std::uint64_t Ided::NewId() {
    static std::uint64_t counter = 0;
    return ++counter;
}

void Observer::Notify(const String&) {}

}  // namespace Nelo
