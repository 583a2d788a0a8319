#pragma once
// Objects whose state is saved to and restored from a resources tree, with
// the change notification that views and forms listen to.

#include <vector>

#include "base/resources.h"
#include "core/family_object.h"
#include "core/owned.h"

namespace Nelo {

class Resourced {
public:
    Resourced();
    // A copy starts with no observers: they were added to the original, and
    // an owned observer may have only one owner.
    Resourced(const Resourced& other);
    // Copies nothing: observers stay with the object they were added to.
    Resourced& operator=(const Resourced& other);
    // Deletes the owned observer; listed observers belong to their callers.
    virtual ~Resourced();

    // Adds the object's state to out.
    virtual void GetResources(Resources& out) const;
    virtual void GetResourcesForKey(Resources& out, const String& key) const;
    // Takes the object's state from in.
    virtual void SetResources(const Resources& in);
    virtual void SetResourcesForKey(const Resources& in, const String& key);
    // How an editor presents the object; the caller owns the tree.
    virtual Resources* EditResources() const;

    // Notifies the owned observer, then every listed one, with the empty key.
    void NotifyChanged();
    // The same observer may be added twice and is then notified twice.
    void AddObserver(Observer* observer);
    // Removes the first occurrence only.
    void RemoveObserver(Observer* observer);
    // The observer the user-interface layer creates on demand; the object
    // owns it from then on.
    Observer* OwnedObserver() const { return owned_observer_.Raw(); }
    void SetOwnedObserver(Observer* observer);

    // The whole file is read before SetResources sees anything.
    void LoadResources(const String& path);
    void SaveResources(const String& path) const;
    // A new tree filled by GetResources; the caller owns it.
    Resources* NewResources() const;

private:
    std::vector<Observer*> observers_;
    OwnedPointer<Observer> owned_observer_;
};

// An object whose state is a list of items, each binding one member to one key.
class AutoResourced : public Resourced {
public:
    // Ties one member of the owning object to one key.
    class Item {
    public:
        Item(const String& key, const String& edit_description);
        virtual ~Item();
        // Writes the member's current value into out under the key.
        virtual void Write(Resources& out) const = 0;
        // Reads the member's value from in.
        virtual void Read(const Resources& in) = 0;

        String key;
        // How an editor presents the member, in the structured text form.
        String edit_description;
    };

    AutoResourced();
    // Items bind the members of one object: a copy would either share them
    // with the original or silently lose them. Assignment keeps each
    // object's own items.
    AutoResourced(const AutoResourced&) = delete;
    AutoResourced& operator=(const AutoResourced& other);
    ~AutoResourced() override;

    void GetResources(Resources& out) const override;
    // Reads every item, then notifies the observers.
    void SetResources(const Resources& in) override;
    Resources* EditResources() const override;

protected:
    // Takes ownership of item.
    void AddItem(Item* item);

private:
    OwnedVector<Item> items_;
};

// An object that is its own resources tree.
class ResourcedResources : public Resources, public Resourced {
public:
    ResourcedResources();
    ResourcedResources(const ResourcedResources& other);
    ResourcedResources& operator=(const ResourcedResources& other);
    ~ResourcedResources() override;

    using Resources::GetResources;
    using Resources::SetResources;
    // out becomes a copy of this tree.
    void GetResources(Resources& out) const override;
    // Merges in into this tree, without notifying.
    void SetResources(const Resources& in) override;
};

}  // namespace Nelo
