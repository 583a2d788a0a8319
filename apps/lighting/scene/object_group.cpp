/*
 * Passes each draw, overlay, prepare, pick and idle call on to the group's objects in list order,
 * and finds an object by its name field.
 */
#include "apps/lighting/scene/object_group.h"

#include "apps/lighting/scene/object.h"
#include "core/errors.h"

namespace Nelo::Kestrel {

ObjectGroup::ObjectGroup() = default;

ObjectGroup::~ObjectGroup() = default;

void ObjectGroup::Draw(DrawState& state) {
    for (Object* object : objects)
        if (object) object->Draw(state);
}

void ObjectGroup::DrawOverlay(DrawState& state) {
    for (Object* object : objects)
        if (object) object->DrawOverlay(state);
}

void ObjectGroup::Prepare(DrawState& state) {
    for (Object* object : objects)
        if (object) object->Prepare(state);
}

void ObjectGroup::Pick(Picker<Object*>& picker) {
    for (Object* object : objects)
        if (object) object->Pick(picker);
}

bool ObjectGroup::Idle() {
    bool worked = false;
    for (Object* object : objects)
        if (object && object->Idle()) worked = true;
    return worked;
}

Object* ObjectGroup::Find(const String& name, const OnMissing& policy) const {
    for (Object* object : objects)
        if (object && object->name == name) return object;
    if (policy == RAISE_ERROR) Error("No such object: %s", name.c_str());
    return nullptr;
}

}  // namespace Nelo::Kestrel
