#include "core/family_object.h"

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
    // A deleted child leaves this map itself, so step past it first.
    for (auto entry = children_.begin(); entry != children_.end();) {
        auto next = std::next(entry);
        if (entry->second) delete entry->first;
        entry = next;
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
