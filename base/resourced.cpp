/*
 * Gives objects that keep their state in resources trees default behaviour, plus two concrete
 * forms. The base getters and setters do nothing, and the keyed variants forward to the unkeyed
 * ones. Loading, saving and NewResources go through a temporary tree and the virtual GetResources
 * or SetResources, so derived classes decide what is stored. AutoResourced walks its items in the
 * order they were added. ResourcedResources copies itself out and merges trees in.
 */
#include "base/resourced.h"

#include <algorithm>
#include <memory>

namespace Nelo {

Resourced::Resourced() = default;

// The base is rebuilt from scratch, so the copy has no observers and no owned observer.
Resourced::Resourced(const Resourced&) {}

Resourced& Resourced::operator=(const Resourced&) { return *this; }

Resourced::~Resourced() = default;

void Resourced::GetResources(Resources&) const {}

void Resourced::GetResourcesForKey(Resources& out, const String&) const { GetResources(out); }

void Resourced::SetResources(const Resources&) {}

void Resourced::SetResourcesForKey(const Resources& in, const String&) { SetResources(in); }

Resources* Resourced::EditResources() const {
    auto tree = std::make_unique<Resources>();
    // Every edit tree starts with an "_edit" entry that has empty text; overrides add their own
    // entries after it.
    tree->SetText("_edit", String());
    return tree.release();
}

void Resourced::NotifyChanged() {
    if (Observer* owned = owned_observer_.Raw()) owned->Notify(String());
    // Observers may add or remove themselves while they are told.
    const std::vector<Observer*> listed = observers_;
    // Iterating a copy keeps the loop valid when observers change the list: one added now is told
    // on the next change, and one removed now is still told this time.
    for (Observer* observer : listed) observer->Notify(String());
}

void Resourced::AddObserver(Observer* observer) { observers_.push_back(observer); }

void Resourced::RemoveObserver(Observer* observer) {
    auto found = std::find(observers_.begin(), observers_.end(), observer);
    if (found != observers_.end()) observers_.erase(found);
}

void Resourced::SetOwnedObserver(Observer* observer) { owned_observer_.Set(observer, true); }

void Resourced::LoadResources(const String& path) {
    Resources tree;
    // For an AutoResourced this also notifies the observers, once, after all items have read.
    tree.Load(path, false);
    SetResources(tree);
}

void Resourced::SaveResources(const String& path) const {
    Resources tree;
    GetResources(tree);
    tree.Save(path);
}

Resources* Resourced::NewResources() const {
    auto tree = std::make_unique<Resources>();
    GetResources(*tree);
    return tree.release();
}

AutoResourced::Item::Item(const String& key, const String& edit_description)
    : key(key), edit_description(edit_description) {}

AutoResourced::Item::~Item() = default;

AutoResourced::AutoResourced() = default;

AutoResourced& AutoResourced::operator=(const AutoResourced& other) {
    Resourced::operator=(other);
    return *this;
}

AutoResourced::~AutoResourced() = default;

void AutoResourced::GetResources(Resources& out) const {
    for (const Item* item : items_) item->Write(out);
}

void AutoResourced::SetResources(const Resources& in) {
    for (Item* item : items_) item->Read(in);
    // Observers hear one notification for the whole tree, not one per item.
    NotifyChanged();
}

Resources* AutoResourced::EditResources() const {
    std::unique_ptr<Resources> tree(Resourced::EditResources());
    // Each key gets a nested tree built from that item's description.
    for (const Item* item : items_) tree->SetResources(item->key, new Resources(item->edit_description, true));
    return tree.release();
}

void AutoResourced::AddItem(Item* item) {
    // The item is freed if Append throws, so ownership passes in every case.
    std::unique_ptr<Item> held(item);
    items_.Append(held.get());
    held.release();
}

ResourcedResources::ResourcedResources() = default;

ResourcedResources::ResourcedResources(const ResourcedResources& other) : Resources(other), Resourced(other) {}

ResourcedResources& ResourcedResources::operator=(const ResourcedResources& other) {
    Resources::operator=(other);
    Resourced::operator=(other);
    return *this;
}

ResourcedResources::~ResourcedResources() = default;

// This replaces out's contents instead of adding to them.
void ResourcedResources::GetResources(Resources& out) const { out = *this; }

// Nested trees merge entry by entry and other entries are replaced; no notification follows,
// unlike AutoResourced.
void ResourcedResources::SetResources(const Resources& in) { Merge(in); }

}  // namespace Nelo
