#include "core/family_object.h"

#include "core/errors.h"

namespace Nelo {

FamilyObject::FamilyObject(FamilyObject* parent, bool owned) { SetParent(parent, owned); }

FamilyObject::~FamilyObject() {
    SetParent(nullptr, false);
    DeleteChildrenOrDetach();
}

void FamilyObject::SetParent(FamilyObject* parent, bool owned) {
    if (parent_) {
        parent_->owned_children_.erase(this);
        parent_->other_children_.erase(this);
    }
    parent_ = parent;
    if (parent_) (owned ? parent_->owned_children_ : parent_->other_children_).insert(this);
}

void FamilyObject::DeleteOwnedChildren() {
    // A child's destructor may delete or re-parent its siblings, so no
    // position in the set survives a deletion: take the first owned child,
    // detach it and delete it, until none is left.
    while (!owned_children_.empty()) {
        FamilyObject* child = *owned_children_.begin();
        owned_children_.erase(owned_children_.begin());
        child->parent_ = nullptr;
        delete child;
    }
}

void FamilyObject::DeleteChildren() {
    DeleteOwnedChildren();
    if (!other_children_.empty()) Error("Still objects at destruction: %d", static_cast<int>(other_children_.size()));
}

void FamilyObject::DeleteChildrenOrDetach() noexcept {
    DeleteOwnedChildren();
    if (other_children_.empty()) return;
    Warning("Still objects at destruction: %d", static_cast<int>(other_children_.size()));
    for (FamilyObject* child : other_children_) child->parent_ = nullptr;
    other_children_.clear();
}

std::uint64_t Ided::NewId() {
    static std::uint64_t counter = 0;
    return ++counter;
}

void Observer::Notify(const String&) {}

}  // namespace Nelo
