#pragma once
// Object bases: parent/child ownership trees, unique identities and observers.

#include <cstdint>
#include <set>

#include "core/string.h"

namespace Nelo {

// A node of a parent/child tree in which a parent may own some children.
class FamilyObject {
public:
    explicit FamilyObject(FamilyObject* parent = nullptr, bool owned = false);
    FamilyObject(const FamilyObject&) = delete;
    FamilyObject& operator=(const FamilyObject&) = delete;
    // Leaves the parent and deletes the owned children. Children that are not
    // owned and still attached are detached with a warning: a destructor never throws.
    virtual ~FamilyObject();

    void SetParent(FamilyObject* parent, bool owned);
    FamilyObject* Parent() const { return parent_; }
    std::size_t NumberOfChildren() const { return owned_children_.size() + other_children_.size(); }

    // Deletes the owned children; raises "Still objects at destruction: N"
    // when children that are not owned remain.
    void DeleteChildren();
    // The same, but warns about and detaches the children that are not owned
    // instead of raising: for destructors.
    void DeleteChildrenOrDetach() noexcept;

private:
    void DeleteOwnedChildren();

    FamilyObject* parent_ = nullptr;
    // The children by address, the owned ones apart from the others, so that
    // deleting the owned ones never walks past the others.
    std::set<FamilyObject*> owned_children_;
    std::set<FamilyObject*> other_children_;
};

// A unique 64-bit identity for the life of the process; the first is 1.
class Ided {
public:
    Ided() : id_(NewId()) {}
    virtual ~Ided() = default;
    std::uint64_t Id() const { return id_; }
    static std::uint64_t NewId();

private:
    std::uint64_t id_;
};

// Told by an observed object which key changed (empty: anything may have).
class Observer {
public:
    virtual ~Observer() = default;
    virtual void Notify(const String& key);
};

}  // namespace Nelo
