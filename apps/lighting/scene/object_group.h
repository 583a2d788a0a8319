#pragma once
// The owning, ordered list of scene objects that passes one call on to every
// member; the scene is one.

#include "core/owned.h"
#include "core/string.h"

namespace Nelo {

template <typename T>
class Picker;

namespace Kestrel {

class DrawState;
class Object;

class ObjectGroup {
public:
    ObjectGroup();
    ObjectGroup(const ObjectGroup&) = delete;
    ObjectGroup& operator=(const ObjectGroup&) = delete;
    // Deletes the objects in list order.
    virtual ~ObjectGroup();

    // Each calls the object's operation for every object in list order;
    // null entries are passed over.
    void Draw(DrawState& state);
    void DrawOverlay(DrawState& state);
    void Prepare(DrawState& state);
    void Pick(Picker<Object*>& picker);
    // Every object idles, also after one has reported work; true when any did.
    bool Idle();

    // The first object of exactly that name. None: under RAISE_ERROR
    // "No such object: " + name, under any other policy null.
    Object* Find(const String& name, const OnMissing& policy = RAISE_ERROR) const;

    // Objects are appended as a scene is read and stay until the group goes.
    OwnedVector<Object> objects;
};

}  // namespace Kestrel
}  // namespace Nelo
